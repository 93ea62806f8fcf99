/*
 * Checks how an index row is brought in line with a file on disk: text, digest, status, tags,
 * tasks, link paragraphs and user properties. Each test writes a file, inserts a row that differs
 * from it, calls afterOwnWrite and looks at the row. A false result does not mean that nothing
 * changed, as the second test shows.
 */
#include "QHNoteServiceTestSupport.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFiles/QHNoteCacheRefresh.h"

TEST(QHNoteCacheRefresh, RefreshesFieldsTagsTasksAndLinkParagraphs)
{
    QHTestCollection c;
    const QUuid id = QUuid::createUuid();
    const QString body = QStringLiteral("Intro #work\n- [ ] task\n\tsee [[Other]] here  ");
    // The ids derived here are written into the file's own task field, so the refresh finds a
    // stored identity for the task and can return true.
    const auto entries = QHFileFrontMatter::deriveTaskEntries(body, {});
    QStringList taskField;
    for (const auto &e : entries)
        taskField << QStringLiteral("%1:%2").arg(e.paragraphIndex).arg(e.id.toString(QUuid::WithoutBraces).toUpper());
    c.write(QStringLiteral(".trash/N.md"),
        QHTestCollection::note(id, body, QStringLiteral("qh-tasks: %1\n").arg(taskField.join(u','))));

    auto context = c.context();
    auto note = QHNote::create(QStringLiteral("N"));
    note->setId(id);
    note->setStatus(QStringLiteral("archived"));
    context->insert(note);
    auto link = QHBackLink::create(QStringLiteral("old line"), 7, std::nullopt, QStringLiteral("Other"));
    link->setNote(note);
    context->insert(link);
    context->save();

    EXPECT_TRUE(QHNoteCacheRefresh::afterOwnWrite(*note, c.path(QStringLiteral(".trash/N.md")), *context));
    EXPECT_TRUE(note->isTrashed());
    // The row began as archived; the file lies in ".trash" and is not marked archived, so the
    // refresh clears the status.
    EXPECT_FALSE(note->status());
    EXPECT_EQ(note->text(), body);
    EXPECT_EQ(note->fileDigest(), QHFileFrontMatter::computeRawDigest(c.bytes(QStringLiteral(".trash/N.md"))));
    ASSERT_EQ(note->tags().size(), 1);
    EXPECT_EQ(note->tags()[0]->text(), QStringLiteral("work"));
    ASSERT_EQ(note->tasks().size(), 1);
    EXPECT_EQ(note->tasks()[0]->id(), entries[0].id);
    EXPECT_EQ(link->sourceParagraph(), QStringLiteral("see [[Other]] here"));
    // Only the paragraph's text is refreshed, trimmed of its tab and trailing spaces. The stored
    // index stays 7, although the body has just three lines.
    EXPECT_EQ(link->sourceParagraphIndex(), 7);
    context->save();
}

TEST(QHNoteCacheRefresh, TaskWithoutStoredIdentityGivesFalseAndKeepsTaskRows)
{
    QHTestCollection c;
    const QUuid id = QUuid::createUuid();
    c.write(QStringLiteral("N.md"), QHTestCollection::note(id, QStringLiteral("- [ ] new task #home")));
    auto context = c.context();
    auto note = QHNote::create(QStringLiteral("N"));
    note->setId(id);
    // A date this old would show up any new date that the refresh put on the row.
    const QDateTime modified(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    note->setModifiedDate(modified);
    context->insert(note);
    context->save();

    // Text and tags are taken over even though the result is false; only the task rows are left
    // alone, because the file gives the task no id.
    EXPECT_FALSE(QHNoteCacheRefresh::afterOwnWrite(*note, c.path(QStringLiteral("N.md")), *context));
    EXPECT_EQ(note->text(), QStringLiteral("- [ ] new task #home"));
    EXPECT_EQ(note->tags().size(), 1);
    EXPECT_TRUE(note->tasks().isEmpty());
    EXPECT_EQ(note->modifiedDate(), modified);

    EXPECT_FALSE(QHNoteCacheRefresh::afterOwnWrite(*note, c.path(QStringLiteral("missing.md")), *context));
}

TEST(QHNoteCacheRefresh, ABlockAnotherApplicationWroteRefreshesUnderTheRowsId)
{
    QHTestCollection c;
    // Its own date is no date of ours, so the block stays another application's after a save.
    c.write(QStringLiteral("N.md"),
        QByteArray(
            "---\nid: 20230105\ncreated: 2023-01-05\ntags: [release, \"#work\"]\nstatus: done\n---\nBody #home\n"));
    auto context = c.context();
    auto note = QHNote::create(QStringLiteral("N"));
    const QUuid id = note->id();
    const QDateTime born(QDate(2023, 1, 5), QTime(9, 0), Qt::UTC);
    note->setCreationDate(born);
    context->insert(note);
    context->save();

    // The block's id is no UUID and its date has no time, so the row keeps its own id and creation
    // date. Tags come from both places, with the "#" of "#work" removed.
    EXPECT_TRUE(QHNoteCacheRefresh::afterOwnWrite(*note, c.path(QStringLiteral("N.md")), *context));
    EXPECT_EQ(note->id(), id);
    EXPECT_EQ(note->creationDate(), born);
    EXPECT_EQ(note->userProperties().value(QStringLiteral("status")), QStringLiteral("done"));
    QStringList tags;
    for (const auto &tag : note->tags())
        tags << tag->text();
    tags.sort();
    EXPECT_EQ(tags, (QStringList { "home", "release", "work" }));
    context->save();
}
