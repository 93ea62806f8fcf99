// The project names and counts the registry and the index's notes and tasks give together.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "tests/support/QHTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Counts = QHProjectReferenceCounts;

// Runs the shared project store against a temporary documents folder and fills an index context
// with notes, tags and tasks, then checks what the two give together. A test registers names in
// the store, makes its notes and tasks, and calls use() last, because use() saves the context
// before reading it. The reading is then handed to the store, which merges it with the registered
// names into lists and reference counts.
class ProjectNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        // The store is one object shared by the whole process, so a list cached from an earlier
        // folder has to be dropped after the folder changes.
        store.invalidateCache();
        context = QHModelContainer::shared().newContext();
    }
    void TearDown() override
    {
        store.invalidateCache();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }
    std::shared_ptr<QHNote> note(bool trashed = false, const QStringList &tags = {})
    {
        auto made = QHNote::create(QStringLiteral("n"));
        made->setIsTrashed(trashed);
        context->insert(made);
        for (const QString &text : tags) {
            // The reference points into the hash, so assigning it fills the slot and a later note
            // with the same text reuses the tag. Keys differ by case: "Projects/beta" and
            // "projects/Beta" become two tags.
            std::shared_ptr<QHTag> &tag = tagsByText[text];
            if (!tag) {
                tag = QHTag::create(text);
                context->insert(tag);
            }
            made->addTag(tag);
        }
        return made;
    }
    void task(const std::shared_ptr<QHNote> &owner, const QString &project, int status = 0, bool inherited = false)
    {
        auto made = QHTask::create(QUuid::createUuid(), QStringLiteral("t"), 0);
        made->setProject(project);
        made->setStatusRaw(status);
        made->setProjectIsInherited(inherited);
        made->setNote(owner);
        context->insert(made);
    }
    QHProjectIndexUse use()
    {
        context->save();
        return QHProjectIndexUse::read(*context, QHProjectTermsSnapshot::defaultSnapshot());
    }

    QTemporaryDir root;
    QHProjectStore &store = QHProjectStore::shared();
    std::unique_ptr<QHModelContext> context;
    QHash<QString, std::shared_ptr<QHTag>> tagsByText;
};

} // namespace

TEST_F(ProjectNames, ArchivedProjectsLeaveOutEverythingBelowThem)
{
    store.add(QStringLiteral("Work"), QHProjectEntry::Origin::manual);
    store.add(QStringLiteral("Work/Alpha"), QHProjectEntry::Origin::manual);
    store.add(QStringLiteral("Home"), QHProjectEntry::Origin::manual);
    store.archive(QStringLiteral("Work"));
    // This name is not registered. It lies under the archived "Work" only when case is ignored.
    task(note(), QStringLiteral("work/beta"));
    task(note(true), QStringLiteral("Trashed"));
    task(note(), QString());
    note(true, { QStringLiteral("projects/OnlyTrashed") });
    const QHProjectIndexUse index = use();

    // Only "Work" itself is archived, so "Work/Alpha" is still among the active names passed in.
    // The fold "work" then removes both it and "work/beta", which leaves "Home".
    EXPECT_EQ(QHProjectStore::knownNames(store.activeProjectNames(), store.archivedNameFolds(), index),
        QStringList { "Home" });
    EXPECT_EQ(QHProjectStore::knownNames(store.activeProjectNames(), {}, index),
        (QStringList { "Home", "Work/Alpha", "work/beta" }))
        << "including archived: an archived registered name nothing uses is not listed";
    EXPECT_EQ(store.allKnownNames(), QStringList { "Home" }) << "the shared index gives the same";

    const QHash<QString, Counts> counts = store.referenceCounts(index);
    // The four are Home, Work, Work/Alpha and work/beta. The task with an empty project adds no
    // key.
    EXPECT_EQ(counts.keys().size(), 4) << "registered names and work/beta; nothing of trashed notes";
    // "Work" counts as unused although "work/beta" has a task, so counts are not carried up from a
    // sub-project to its parent.
    EXPECT_TRUE(counts.value(QStringLiteral("Work")).isOrphan());
    EXPECT_EQ(counts.value(QStringLiteral("work/beta")).tasks, 1);
    EXPECT_FALSE(counts.contains(QStringLiteral("Trashed")));
    EXPECT_FALSE(counts.contains(QStringLiteral("OnlyTrashed")));
}

TEST_F(ProjectNames, OneProjectPerFoldUnderTheRegistrysSpellingElseTheFirstMet)
{
    store.add(QStringLiteral("Alpha"), QHProjectEntry::Origin::manual);
    // "ideas" lacks the projects/ prefix and names no project, while the prefix itself is accepted
    // in either case.
    const auto tagged = note(false,
        { QStringLiteral("projects/ALPHA"), QStringLiteral("Projects/beta"), QStringLiteral("projects/Beta"),
            QStringLiteral("ideas") });
    task(tagged, QStringLiteral("alpha"), 1);
    task(tagged, QStringLiteral("Beta"), 2, true);
    task(tagged, QStringLiteral("Beta"), 3);
    task(tagged, QStringLiteral("Beta"), 0);
    const QHProjectIndexUse index = use();

    EXPECT_EQ(QHProjectStore::knownNames(store.activeProjectNames(), {}, index), (QStringList { "Alpha", "Beta" }))
        << "lists take tasks' spellings before tags'";
    const QHash<QString, Counts> counts = store.referenceCounts(index);
    EXPECT_EQ(counts.keys().size(), 2);
    // The registered "Alpha" is the key, although the tag says "ALPHA" and the task "alpha".
    EXPECT_EQ(counts.value(QStringLiteral("Alpha")), (Counts { 1, 1, 1, 1, 0, 0 }));
    // The leading 2 is the pair of tag spellings and the 3 is the three tasks, inherited one
    // included; total() adds these to 5.
    EXPECT_EQ(counts.value(QStringLiteral("beta")), (Counts { 2, 3, 2, 1, 1, 1 }))
        << "counts take tags' spellings first; two tags of one note in other cases count twice";
    EXPECT_EQ(counts.value(QStringLiteral("beta")).total(), 5);
}
