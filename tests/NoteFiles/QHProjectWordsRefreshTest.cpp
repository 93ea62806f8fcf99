// A collection whose project words are its own: the index reads its notes with them.

#include "QHNoteServiceTestSupport.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFiles/QHNoteCacheRefresh.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Projects/QHProjectTermsFile.h"

TEST(QHProjectWordsRefresh, TaskRowsTakeTheProjectsTheCollectionsWordsName)
{
    QHTestCollection c;
    // The test folder serves as the documents directory, and the words file is written before the
    // source is set, so the words are there whenever they are read.
    QHCollectionPath::setOverrideDocumentsDirectory(c.folder.path());
    c.write(QStringLiteral(".config/terminology.json"), "{\"plural\": \"areas\", \"singular\": \"area\"}");
    QHProjectTerms::shared().setSource(std::make_shared<QHProjectTermsFile>());

    const QUuid id = QUuid::createUuid();
    const QString body
        = QStringLiteral("Notes #areas/Acme\n- [ ] call area:Acme\n- [ ] inherit\n- [ ] old project:Legacy\n");
    // The qh-tasks line holds paragraphIndex:ID pairs joined by commas, derived from the same body
    // that goes into the file.
    QStringList taskField;
    for (const auto &e : QHFileFrontMatter::deriveTaskEntries(body, {}))
        taskField << QStringLiteral("%1:%2").arg(e.paragraphIndex).arg(e.id.toString(QUuid::WithoutBraces).toUpper());
    c.write(QStringLiteral("N.md"),
        QHTestCollection::note(id, body, QStringLiteral("qh-tasks: %1\n").arg(taskField.join(u','))));
    auto context = c.context();
    auto note = QHNote::create(QStringLiteral("N"));
    note->setId(id);
    context->insert(note);
    context->save();

    ASSERT_TRUE(QHNoteCacheRefresh::afterOwnWrite(*note, c.path(QStringLiteral("N.md")), *context));
    context->save();
    // The suffix marks a project that a task takes from its note, here the tag #areas/Acme for
    // "inherit". Sorting makes the check independent of the order of tasks().
    QStringList projects;
    for (const auto &task : note->tasks())
        projects.append(
            task->project().value_or(QString()) + (task->projectIsInherited() ? QStringLiteral(" (note)") : QString()));
    projects.sort();
    EXPECT_EQ(projects, (QStringList { "Acme", "Acme (note)", "Legacy" })) << "the built-in word stays recognised";

    const QHash<QString, QHProjectReferenceCounts> counts
        = QHProjectStore::shared().referenceCounts(QHProjectIndexUse::read(*context, QHProjectTerms::current()));
    EXPECT_EQ(counts.value(QStringLiteral("Acme")).notes, 1);
    // The task that names Acme and the one that inherits it both count.
    EXPECT_EQ(counts.value(QStringLiteral("Acme")).tasks, 2);

    // Both settings outlive the test, so they are put back for the tests that run after it in this
    // process.
    QHProjectTerms::shared().setSource(nullptr);
    QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
}
