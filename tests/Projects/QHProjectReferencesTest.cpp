// What refers to a project, gathered from a real index: tags and tasks in any letter case,
// sub-projects only when asked, archived and trashed notes, long texts, the rows and the summary.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Projects/QHProjectReferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace QHProjectReferences;

// Builds notes, tags and tasks in a real index and checks which of them are gathered as references
// to a project. note() and task() only insert; groups() saves them and collects through a second
// context, so it has to come after the last change to a note. The collected groups then feed
// items(), which lays out the rows, and subtitle(), which words the summary. Some tests skip the
// index and build groups or tasks by hand.
class ProjectReferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        context = QHModelContainer::shared().newContext();
        // Notes and tags already in the index would show up as extra groups, so they are removed
        // and the removal saved before a test adds its own.
        for (const auto &note : context->fetch<QHNote>())
            context->remove(note);
        for (const auto &tag : context->fetch<QHTag>())
            context->remove(tag);
        context->save();
    }
    void TearDown() override { QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt); }

    std::shared_ptr<QHNote> note(const QString &title, const QStringList &tags = {}, int minutesAgo = 0)
    {
        auto made = QHNote::create(title);
        made->setId(QUuid::createUuid());
        made->setTitle(title);
        // A larger minutesAgo means an older note. The groups are expected newest first, so this
        // number sets a note's place in the result.
        made->setModifiedDate(base.addSecs(-60 * minutesAgo));
        context->insert(made);
        for (const QString &text : tags) {
            std::shared_ptr<QHTag> &tag = tagsByText[text];
            if (!tag) {
                tag = QHTag::create(text);
                context->insert(tag);
            }
            made->addTag(tag);
        }
        return made;
    }
    void task(const std::shared_ptr<QHNote> &owner, const QString &project, qint64 line, int status = 0,
        const QString &text = QStringLiteral("t"), std::optional<QDateTime> due = std::nullopt)
    {
        auto made = QHTask::create(QUuid::createUuid(), text, line);
        made->setProject(project);
        made->setStatusRaw(status);
        made->setDateDue(due);
        made->setNote(owner);
        context->insert(made);
    }
    QList<NoteGroup> groups(const QString &project, bool subtree)
    {
        context->save();
        // Reading through a new context checks the saved state, not the objects the test still
        // holds in its own context.
        auto reading = QHModelContainer::shared().newContext();
        return collectGroups(*reading, project, subtree, QHProjectTermsSnapshot::defaultSnapshot());
    }
    static QStringList titles(const QList<NoteGroup> &groups)
    {
        QStringList found;
        // Gives the title and the number of gathered tasks, such as "Tagged 2", so one comparison
        // covers order, membership and task count.
        for (const NoteGroup &group : groups)
            found.append(group.note.title + u' ' + QString::number(group.tasks.size()));
        return found;
    }

    QTemporaryDir root;
    std::unique_ptr<QHModelContext> context;
    QHash<QString, std::shared_ptr<QHTag>> tagsByText;
    // A fixed moment keeps the order of notes independent of the clock, and two notes with the
    // same minutesAgo get exactly equal dates.
    const QDateTime base = QDateTime(QDate(2025, 6, 2), QTime(12, 0), Qt::UTC);
};

TEST_F(ProjectReferences, NothingReferringGivesTheSafeToDeleteRow)
{
    note(QStringLiteral("Elsewhere"), { QStringLiteral("projects/Other") });
    const QList<NoteGroup> none = groups(QStringLiteral("Alpha"), true);
    EXPECT_TRUE(none.isEmpty());
    // With the first argument true, an empty list of groups still gives one message row; with
    // false it gives no rows.
    const QList<Item> rows = items(true, none, std::nullopt);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(std::get<Message>(rows.first()).text, QStringLiteral("No references — safe to delete."));
    EXPECT_TRUE(items(false, none, std::nullopt).isEmpty());
}

TEST_F(ProjectReferences, TagsAndTasksInAnyCaseSubProjectsOnlyWhenAsked)
{
    const auto tagged = note(QStringLiteral("Tagged"), { QStringLiteral("projects/alpha") }, 1);
    task(note(QStringLiteral("Tasks"), {}, 2), QStringLiteral("ALPHA"), 3);
    note(QStringLiteral("Below"), { QStringLiteral("Projects/Alpha/Beta") }, 3);
    task(note(QStringLiteral("Deep"), {}, 4), QStringLiteral("Alpha/Beta/Gamma"), 0);
    // "Alphabet" begins with "Alpha" but has no slash after it, so it is neither the project nor a
    // sub-project and stays out even when sub-projects are asked for.
    note(QStringLiteral("Alphabet"), { QStringLiteral("projects/Alphabet") }, 5);
    task(tagged, QStringLiteral("alpha"), 7);
    task(tagged, QStringLiteral("alpha"), 2, 2);

    const QList<NoteGroup> own = groups(QStringLiteral("Alpha"), false);
    EXPECT_EQ(titles(own), QStringList({ "Tagged 2", "Tasks 1" }));
    EXPECT_TRUE(own[0].note.hasBodyTag);
    EXPECT_FALSE(own[1].note.hasBodyTag);
    EXPECT_EQ(own[0].tasks[0].paragraphIndex, 2) << "tasks in line order";
    // "Below" is found by its tag alone and forms a group with 0 tasks; "Deep" is found by a task
    // two levels down.
    EXPECT_EQ(titles(groups(QStringLiteral("Alpha"), true)), QStringList({ "Tagged 2", "Tasks 1", "Below 0", "Deep 1" }));
}

TEST_F(ProjectReferences, ArchivedTrashedUntitledLongAndTiedNotes)
{
    const auto archived = note(QStringLiteral("Archived"), { QStringLiteral("projects/A") }, 1);
    archived->setStatus(QStringLiteral("archived"));
    // An archived note is still listed for its tag, but this task is not gathered, hence "Archived
    // 0" below.
    task(archived, QStringLiteral("A"), 1);
    note(QStringLiteral("Trashed"), { QStringLiteral("projects/A") }, 1)->setIsTrashed(true);
    // The text has 254 UTF-16 units: 249 letters and one joined emoji of 2 + 1 + 2. shownText()
    // gives the first 200 units, while text keeps them all.
    const QString longText = QString(249, u'x') + QStringLiteral("\U0001F469\u200D\U0001F4BB");
    task(note(QString(), {}, 2), QStringLiteral("A"), 0, 0, longText);
    // Equal dates: by title, then by id.
    note(QStringLiteral("Zed"), { QStringLiteral("projects/A") }, 5);
    note(QStringLiteral("Ann"), { QStringLiteral("projects/A") }, 5);

    const QList<NoteGroup> found = groups(QStringLiteral("A"), false);
    // The trashed note is gone altogether. Ann comes before Zed although it was inserted later,
    // because their dates are equal and the title decides.
    EXPECT_EQ(titles(found), QStringList({ "Archived 0", "Untitled 1", "Ann 0", "Zed 0" }));
    const TaskRef &kept = found[1].tasks[0];
    EXPECT_EQ(kept.text, longText) << "the whole text is kept";
    EXPECT_EQ(kept.shownText(), QString(200, u'x'));
    // The word "Untitled" is put in for the group's note only; the task keeps the empty title.
    EXPECT_EQ(kept.noteTitle, QString());
}

TEST_F(ProjectReferences, RowsCommentsAndTheSummary)
{
    const QHCalendar berlin(QTimeZone("Europe/Berlin"));
    const QDateTime due = QDateTime(QDate(2025, 6, 2), QTime(0, 0), QTimeZone("Europe/Berlin"));
    NoteGroup group;
    group.note.title = QStringLiteral("N");
    TaskRef overdue;
    overdue.id = QUuid::createUuid();
    overdue.due = due;
    overdue.comments = { QStringLiteral("one"), QStringLiteral("two") };
    TaskRef open;
    open.statusRaw = 1;
    TaskRef done;
    done.statusRaw = 2;
    done.due = due;
    group.tasks = { overdue, open, done };

    // The seven rows are the note, the overdue task, its comments "one" and "two", a draft, and
    // the other two tasks. The last argument names the task that gets the draft row. The draft's
    // offset is the number of existing comments, here 2.
    const QList<Item> rows = items(true, { group }, overdue.id);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(std::get<CommentRef>(rows[3]).offset, 1);
    EXPECT_TRUE(std::get<CommentRef>(rows[4]).isDraft);
    EXPECT_EQ(std::get<CommentRef>(rows[4]).offset, 2);

    // A task due on 2 June turns overdue at 17:00 that day in the calendar's zone: 16:59 gives
    // none and one minute later gives one. The done task has the same due date and is not counted.
    const QDateTime beforeFive = QDateTime(QDate(2025, 6, 2), QTime(16, 59), QTimeZone("Europe/Berlin"));
    // Notes are counted by hasBodyTag, not by group, so this group adds its three tasks but no
    // note. Statuses 0 and 1 count as open, status 2 does not.
    EXPECT_EQ(subtitle({ group }, true, beforeFive, berlin), QStringLiteral("0 notes · 3 tasks · 2 open · archived"));
    EXPECT_EQ(subtitle({ group }, true, beforeFive.addSecs(60), berlin),
        QStringLiteral("0 notes · 3 tasks · 2 open · 1 overdue · archived"));
    group.note.hasBodyTag = true;
    group.tasks = { done };
    // Parts that would be zero, here open and overdue, are left out, and a count of one takes the
    // singular.
    EXPECT_EQ(subtitle({ group }, false, beforeFive, berlin), QStringLiteral("1 note · 1 task"));
}

TEST(ProjectReferenceWords, DueDatesPrioritiesAndNoteDates)
{
    const QTimeZone zone("Europe/Berlin");
    const QHCalendar berlin(zone);
    const QDateTime noon(QDate(2025, 6, 2), QTime(12, 0), zone);
    // An invalid now stands for noon. The result is dereferenced at once, which holds only because
    // a due date is set here; a task without one gives nullopt, as checked further down.
    const auto words = [&](int daysFromToday, int status = 0, QDateTime now = QDateTime()) {
        TaskRef task;
        task.statusRaw = status;
        task.due = QDateTime(QDate(2025, 6, 2).addDays(daysFromToday), QTime(0, 0), zone);
        return dueWords(task, now.isValid() ? now : noon, berlin, QStringLiteral("en_US_POSIX"))->text;
    };
    EXPECT_EQ(words(-1), QStringLiteral("Overdue 1d"));
    EXPECT_EQ(words(-10), QStringLiteral("Overdue 10d"));
    EXPECT_EQ(words(0), QStringLiteral("Today"));
    // The due day itself is not over at 17:00, yet the count starts at 1, the same words as for a
    // task due the day before.
    EXPECT_EQ(words(0, 0, QDateTime(QDate(2025, 6, 2), QTime(17, 0), zone)), QStringLiteral("Overdue 1d"));
    EXPECT_EQ(words(1), QStringLiteral("Tomorrow"));
    EXPECT_EQ(words(3), QStringLiteral("5 Jun"));
    EXPECT_EQ(words(-1, 2), QStringLiteral("1 Jun")) << "a done task shows its date";
    EXPECT_EQ(dueWords(TaskRef {}, noon, berlin, QStringLiteral("en_US_POSIX")), std::nullopt);
    EXPECT_EQ(priorityWord(3), QStringLiteral("High"));
    EXPECT_EQ(priorityWord(0), QString());
    // 5 gives an empty word just as 0 does, so a number without a word does not fail.
    EXPECT_EQ(priorityWord(5), QString());
    EXPECT_EQ(noteDate(noon.addDays(-3), noon, berlin, QStringLiteral("en_US_POSIX")), QStringLiteral("30 May"));
    // The year appears only when it differs from that of now: 30 May has none, while the same day
    // a year earlier shows 2024.
    EXPECT_EQ(noteDate(noon.addYears(-1), noon, berlin, QStringLiteral("en_US_POSIX")), QStringLiteral("2 Jun 2024"));
}

} // namespace
