/*
 * Pins how the rules of a saved query are judged and combined. The fixture's holds functions send
 * a single rule to matchesNoteRule or matchesTaskRule, depending on whether a note or a task is
 * passed, and the last test runs whole queries through execute. A task rule asked of a note is
 * answered through the tasks of that note, so rows must be linked and kept alive before a rule is
 * tested. Times are measured from the fixture's moment in its own calendar, which is why a time
 * zone has to be set before a Fixture is made.
 */
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHQueryExecutor.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;
using Moment = QHQueryExecutor::Moment;

// Notes and tasks in memory, with the moment the rules are measured from: 2024-03-05 12:00 local.
// A note holds its tasks and tags weakly, so the fixture keeps every row it makes.
struct Fixture {
    QList<std::shared_ptr<void>> rows;
    QHCalendar calendar = QHCalendar::current();
    QDate today { 2024, 3, 5 };
    // Initialised through at(), which reads calendar and today, so both must stay declared above
    // it.
    Moment moment { at(0, 12), calendar };

    QDateTime at(int dayOffset, int hour, int minute = 0) const
    {
        return *calendar.moment(today.addDays(dayOffset), QTime(hour, minute));
    }
    std::shared_ptr<QHNote> note(const QStringList &tags = {})
    {
        auto note = QHNote::create("Note");
        rows.append(note);
        for (const QString &text : tags) {
            auto tag = QHTag::create(text);
            rows.append(tag);
            note->addTag(tag);
        }
        return note;
    }
    // Unlike the tags, a task changes counters on its note, which are set by hand here: one open
    // and one complete task give active 1 and done 1. The note must not be null.
    std::shared_ptr<QHTask> task(const std::shared_ptr<QHNote> &note, bool complete = false)
    {
        auto task = QHTask::create(QUuid::createUuid(), "task", 0);
        rows.append(task);
        // Completion is held in two fields, the flag and the raw status, and both are set so that
        // they agree.
        task->setIsComplete(complete);
        task->setStatusRaw(complete ? 2 : 0);
        task->setNote(note);
        note->setActiveTaskCount(note->activeTaskCount() + (complete ? 0 : 1));
        note->setDoneTaskCount(note->doneTaskCount() + (complete ? 1 : 0));
        // Follows the open tasks alone, so a note with nothing but complete tasks has false here.
        note->setHasActiveTasks(note->activeTaskCount() > 0);
        return task;
    }
    // The type of the last argument picks the overload, so the same rule can be asked of a note
    // and of one of its tasks.
    bool holds(Field field, Operator op, const QString &value, const QHNote &note) const
    {
        return QHQueryExecutor::matchesNoteRule({ field, op, value }, note, moment);
    }
    bool holds(Field field, Operator op, const QString &value, const QHTask &task) const
    {
        return QHQueryExecutor::matchesTaskRule({ field, op, value }, task, moment);
    }
};

// The group is optional: without one, the rules alone decide.
QHSavedQuery query(QHSavedQuery::Combiner combiner, const QList<QHQueryRule> &rules,
    const std::optional<QHTaskRuleGroup> &group = std::nullopt)
{
    QHSavedQuery q(QUuid::createUuid(), "q", combiner, rules, QDateTime::currentDateTimeUtc());
    q.taskGroup = group;
    return q;
}

} // namespace

TEST(QHQueryExecutor, TagRulesCompareExactlyAndByHierarchy)
{
    Fixture f;
    const auto work = f.note({ "Work" });
    const auto nested = f.note({ "work/client" });
    const auto untagged = f.note();
    struct Case {
        Operator op;
        QString value;
        bool work, nested, untagged;
    };
    // Comparing with is and isNot respects case, so "work" is not the tag "Work" and isNot holds
    // for all three notes. The hierarchy operators ignore case and trim the value, so "  Work"
    // with a tab behind it still covers Work and work/client. A tag is not under a value deeper
    // than itself, as work/client/x shows, and contains holds for no note here, not even for the
    // exact tag text.
    for (const Case &c : {
             Case { Operator::is, "work", false, false, false },
             Case { Operator::is, "Work", true, false, false },
             Case { Operator::isNot, "work", true, true, true },
             Case { Operator::isUnder, "work", true, true, false },
             Case { Operator::isUnder, "  Work\t", true, true, false },
             Case { Operator::notUnder, "work", false, false, true },
             Case { Operator::isUnder, "work/client/x", false, false, false },
             Case { Operator::contains, "Work", false, false, false },
         }) {
        const QString label = QHQueryRule::rawValue(c.op) + " " + c.value;
        EXPECT_EQ(f.holds(Field::tag, c.op, c.value, *work), c.work) << label.toStdString();
        EXPECT_EQ(f.holds(Field::tag, c.op, c.value, *nested), c.nested) << label.toStdString();
        EXPECT_EQ(f.holds(Field::tag, c.op, c.value, *untagged), c.untagged) << label.toStdString();
    }
}

TEST(QHQueryExecutor, ProjectIsUnderReadsTheSlashHierarchy)
{
    struct Case {
        std::optional<QString> text;
        QString prefix;
        bool under;
    };
    // The prefix is trimmed but the project text is not: " work " covers "work/Client A/Q3", while
    // the project " work" is not under "work". A blank prefix covers nothing rather than
    // everything, and a prefix has to end at a slash or at the end of the text, which rules out
    // "Workshop".
    for (const Case &c : {
             Case { QString("Work"), "work", true },
             Case { QString("work/Client A/Q3"), " work ", true },
             Case { QString("Workshop"), "work", false },
             Case { QString("work"), "", false },
             Case { QString("work"), " \t", false },
             Case { std::nullopt, "work", false },
             Case { QString(""), "work", false },
             Case { QString(" work"), "work", false },
         }) {
        EXPECT_EQ(QHQueryExecutor::projectIsUnder(c.text, c.prefix), c.under)
            << c.text.value_or("(none)").toStdString() << " under " << c.prefix.toStdString();
    }
}

TEST(QHQueryExecutor, SizesReadUnitsAndFallBackToZero)
{
    struct Case {
        QString text;
        qint64 bytes;
    };
    // Units are powers of 1024 and case is ignored, so "1.5 MB" is 1.5 * 1024 * 1024 = 1572864.
    // Fractions of a byte are cut off, 12.7 to 12. Text without a leading number gives 0, as does
    // "nan", which a number parser may accept. A value too large for qint64 stops at its maximum
    // instead of overflowing.
    for (const Case &c : {
             Case { "10", 10 },
             Case { "-5", -5 },
             Case { "2k", 2048 },
             Case { "1.5 MB", 1572864 },
             Case { "3 m", 3145728 },
             Case { " 1 GB\t", 1073741824 },
             Case { "12.7", 12 },
             Case { "7b", 7 },
             Case { "kb", 0 },
             Case { "abc", 0 },
             Case { "", 0 },
             Case { "1e300gb", std::numeric_limits<qint64>::max() },
             Case { "nan", 0 },
         }) {
        EXPECT_EQ(QHQueryExecutor::parseSizeBytes(c.text), c.bytes) << c.text.toStdString();
    }
    Fixture f;
    auto note = f.note();
    // One byte above 1 kb holds and exactly 1 kb does not, so the comparison is strict.
    note->setSize(1025);
    EXPECT_TRUE(f.holds(Field::size, Operator::greaterThan, "1 kb", *note));
    note->setSize(1024);
    EXPECT_FALSE(f.holds(Field::size, Operator::greaterThan, "1 kb", *note));
    // "abc" reads as 0, so the rule asks whether 1024 is less than 0.
    EXPECT_FALSE(f.holds(Field::size, Operator::lessThan, "abc", *note));
}

TEST(QHQueryExecutor, TextRulesContainIgnoringCaseButNotAccents)
{
    Fixture f;
    auto note = f.note();
    note->setText(QString::fromUtf8("Caf\u0065\u0301 notes")); // "é" decomposed
    note->setTitle("Meeting");
    // The text spells the accented letter as two characters and the value as one, yet they match,
    // so canonically equivalent spellings count as equal.
    EXPECT_TRUE(f.holds(Field::content, Operator::contains, QString::fromUtf8("CAFÉ"), *note));
    // Without its accent the word is a different one.
    EXPECT_FALSE(f.holds(Field::content, Operator::contains, "cafe notes", *note));
    // An empty value is contained in nothing, so contains fails and its negation below holds.
    EXPECT_FALSE(f.holds(Field::content, Operator::contains, "", *note));
    EXPECT_TRUE(f.holds(Field::content, Operator::doesNotContain, "", *note));
    EXPECT_TRUE(f.holds(Field::title, Operator::contains, "meet", *note));
    // The word is in the text of the note but not in its title, and this rule reads the title
    // alone.
    EXPECT_TRUE(f.holds(Field::title, Operator::doesNotContain, "notes", *note));
    // The title does not answer to is, even when the value equals it exactly.
    EXPECT_FALSE(f.holds(Field::title, Operator::is, "Meeting", *note));
}

TEST(QHQueryExecutor, NoteDatesUseLocalDaysInAnyZone)
{
    for (const char *zone : { qhFarEastZone, qhFarWestZone }) {
        QHScopedTimeZone scope(zone);
        Fixture f;
        auto note = f.note();
        // Sets the date and hands back the one shared note, so an expectation can name its date
        // inline. The date stays set until the next call.
        const auto modifiedAt = [&](const QDateTime &date) {
            note->setModifiedDate(date);
            return note;
        };
        // 2024-03-04 23:59 and 2024-03-05 00:00 local around "before 2024-03-05".
        const QDate day(2024, 3, 5);
        const QDateTime lateOn4th = *f.calendar.moment(day.addDays(-1), QTime(23, 59));
        const QDateTime startOf5th = f.calendar.startOfDay(day);
        const QDateTime startOf6th = f.calendar.startOfDay(day.addDays(1));
        EXPECT_TRUE(f.holds(Field::dateModified, Operator::before, "2024-03-05", *modifiedAt(lateOn4th))) << zone;
        EXPECT_FALSE(f.holds(Field::dateModified, Operator::before, "2024-03-05", *modifiedAt(startOf5th))) << zone;
        // The last second of 5 March is not after that day; after begins with the start of the
        // next one. A moment within the day is therefore neither before nor after it.
        EXPECT_FALSE(f.holds(Field::dateModified, Operator::after, "2024-03-05", *modifiedAt(startOf6th.addSecs(-1))));
        EXPECT_TRUE(f.holds(Field::dateModified, Operator::after, "2024-03-05", *modifiedAt(startOf6th))) << zone;
        // A value that is no valid date makes both operators fail, so after is not simply the
        // negation of before.
        for (const char *bad : { "5 March", "2024-13-40", "" }) {
            EXPECT_FALSE(f.holds(Field::dateModified, Operator::before, bad, *modifiedAt(lateOn4th))) << bad;
            EXPECT_FALSE(f.holds(Field::dateModified, Operator::after, bad, *modifiedAt(startOf6th))) << bad;
        }

        // within last N days: the value as stored, 7 when it is no whole number; no upper bound.
        note->setCreationDate(f.at(-5, 12));
        // The note is five days old. "abc" falls back to 7 days, which covers it.
        EXPECT_TRUE(f.holds(Field::dateCreated, Operator::withinLastDays, "abc", *note));
        // "+3" is a whole number and gives 3 days, too few for five.
        EXPECT_FALSE(f.holds(Field::dateCreated, Operator::withinLastDays, "+3", *note));
        // The leading space is not trimmed, so " 3" is no whole number and falls back to 7.
        EXPECT_TRUE(f.holds(Field::dateCreated, Operator::withinLastDays, " 3", *note));
        note->setCreationDate(f.at(30, 0));
        EXPECT_TRUE(f.holds(Field::dateCreated, Operator::withinLastDays, "1", *note));
        // The extreme 64-bit counts hold for nothing, even though a huge positive one might be
        // expected to reach back over every date.
        EXPECT_FALSE(f.holds(Field::dateCreated, Operator::withinLastDays, "-9223372036854775808", *note));
        EXPECT_FALSE(f.holds(Field::dateCreated, Operator::withinLastDays, "9223372036854775807", *note));
    }
}

TEST(QHQueryExecutor, NoteFlagRules)
{
    Fixture f;
    auto note = f.note();
    note->setIsTrashed(true);
    EXPECT_TRUE(f.holds(Field::isTrashed, Operator::isTrue, "", *note));
    // A trashed note meets both isTrue and isFalse on this field, so isFalse does not keep trashed
    // notes out of a result.
    EXPECT_TRUE(f.holds(Field::isTrashed, Operator::isFalse, "", *note));
    EXPECT_TRUE(f.holds(Field::isArchived, Operator::isFalse, "", *note));
    // The status is compared with its case: "Archived" is not archived.
    note->setStatus(QString("Archived"));
    EXPECT_FALSE(f.holds(Field::isArchived, Operator::isTrue, "", *note));
    note->setStatus(QString("archived"));
    EXPECT_TRUE(f.holds(Field::isArchived, Operator::isTrue, "", *note));
    EXPECT_FALSE(f.holds(Field::isFavourite, Operator::isTrue, "", *note));
    EXPECT_FALSE(f.holds(Field::isFavourite, Operator::is, "", *note));
    EXPECT_FALSE(f.holds(Field::isDailyNote, Operator::isTrue, "", *note));
    // A daily note is recognised by having a daily date; no separate flag is set here.
    note->setDailyDate(f.at(0, 0));
    EXPECT_TRUE(f.holds(Field::isDailyNote, Operator::isTrue, "", *note));
    EXPECT_FALSE(f.holds(Field::hasTasks, Operator::isTrue, "", *note));
    // The one task is complete, so hasTasks counts complete tasks as well.
    f.task(note, true);
    EXPECT_TRUE(f.holds(Field::hasTasks, Operator::isTrue, "", *note));
}

TEST(QHQueryExecutor, DueDateRulesOnNotesAndTasks)
{
    for (const char *zone : { qhFarEastZone, qhFarWestZone }) {
        QHScopedTimeZone scope(zone);
        Fixture f;
        // A note whose only task is complete and due today.
        auto doneToday = f.note();
        f.task(doneToday, true)->setDateDue(f.at(0, 9));
        // Asked of a note, isToday passes over complete tasks, while the before operators below do
        // count them.
        EXPECT_FALSE(f.holds(Field::taskDueDate, Operator::isToday, "", *doneToday)) << zone;
        EXPECT_TRUE(f.holds(Field::taskDueDate, Operator::before, "2024-03-06", *doneToday)) << zone;
        // The limit is the start of the day that many days from today: with 1 it is 6 March 00:00,
        // and today's 09:00 lies before it. With 0 it is 5 March 00:00, and the task is no longer
        // before it.
        EXPECT_TRUE(f.holds(Field::taskDueDate, Operator::beforeDaysFromToday, "1", *doneToday)) << zone;
        EXPECT_FALSE(f.holds(Field::taskDueDate, Operator::beforeDaysFromToday, "0", *doneToday)) << zone;

        // Windows: six days ahead is this week, seven days ahead is next week.
        auto ahead = f.note();
        auto task = f.task(ahead);
        task->setDateDue(f.at(6, 23, 59));
        // A week here starts with today rather than on a fixed weekday: 5 to 11 March is this
        // week, and 12 March 00:00 opens the next.
        EXPECT_TRUE(f.holds(Field::taskDueDate, Operator::isThisWeek, "", *ahead)) << zone;
        EXPECT_FALSE(f.holds(Field::taskDueDate, Operator::isNextWeek, "", *ahead)) << zone;
        task->setDateDue(f.at(7, 0));
        EXPECT_FALSE(f.holds(Field::taskDueDate, Operator::isThisWeek, "", *ahead)) << zone;
        EXPECT_TRUE(f.holds(Field::taskDueDate, Operator::isNextWeek, "", *ahead)) << zone;

        // Within the last days: due between now minus N days and now, complete or not.
        auto yesterday = f.note();
        auto done = f.task(yesterday, true);
        done->setDateDue(f.at(-1, 9));
        // The span runs from 27 February 12:00 to 5 March 12:00, and 4 March 09:00 lies inside.
        EXPECT_TRUE(f.holds(Field::taskDueDate, Operator::withinLastDays, "7", *done)) << zone;
        EXPECT_TRUE(f.holds(Field::taskDueDate, Operator::before, "2024-03-05", *done)) << zone;
        // This task from the block above is still due seven days ahead. Unlike the creation date
        // of a note, a due date in the future is not within the last days.
        EXPECT_FALSE(f.holds(Field::taskDueDate, Operator::withinLastDays, "7", *task)) << zone;

        // Overdue from 17:00 on the due day, open tasks only.
        auto open = f.note();
        auto dueNine = f.task(open);
        dueNine->setDateDue(f.at(0, 9));
        // Moments of their own, because the fixture's stays at noon and would not reach the 17:00
        // limit.
        Moment beforeFive { f.at(0, 16, 59), f.calendar };
        Moment atFive { f.at(0, 17), f.calendar };
        const QHQueryRule overdue { Field::taskDueDate, Operator::isOverdue, {} };
        EXPECT_FALSE(QHQueryExecutor::matchesTaskRule(overdue, *dueNine, beforeFive)) << zone;
        EXPECT_TRUE(QHQueryExecutor::matchesTaskRule(overdue, *dueNine, atFive)) << zone;
        EXPECT_FALSE(QHQueryExecutor::matchesNoteRule(overdue, *open, beforeFive)) << zone;
        EXPECT_TRUE(QHQueryExecutor::matchesNoteRule(overdue, *open, atFive)) << zone;
        // The raw status stays 0 here, so the completion flag alone is enough to stop a task from
        // being overdue.
        dueNine->setIsComplete(true);
        EXPECT_FALSE(QHQueryExecutor::matchesTaskRule(overdue, *dueNine, atFive)) << zone;

        // A scheduled day holds at any time of that local day.
        auto planned = f.note();
        auto scheduled = f.task(planned);
        scheduled->setDateScheduled(f.at(0, 23, 30));
        EXPECT_TRUE(f.holds(Field::taskScheduledDate, Operator::is, "2024-03-05", *planned)) << zone;
        EXPECT_FALSE(f.holds(Field::taskScheduledDate, Operator::is, "2024-03-06", *planned)) << zone;
        EXPECT_FALSE(f.holds(Field::taskScheduledDate, Operator::isNone, "", *planned)) << zone;
        // isNot does not hold for a scheduled date, although the day differs from the value.
        EXPECT_FALSE(f.holds(Field::taskScheduledDate, Operator::isNot, "2024-03-06", *planned)) << zone;
        // This task from the week block never got a scheduled date.
        EXPECT_TRUE(f.holds(Field::taskScheduledDate, Operator::isNone, "", *task)) << zone;
    }
}

TEST(QHQueryExecutor, ProjectContextAndPriorityRules)
{
    Fixture f;
    // Three notes for the table below: one without tasks, one whose task has neither project nor
    // contexts, and one whose task has project, context and priority set.
    auto none = f.note();
    auto noProject = f.note();
    auto bare = f.task(noProject);
    auto homeNote = f.note();
    auto home = f.task(homeNote);
    home->setProject(QString("home"));
    home->setContexts({ "office" });
    home->setPriority(2);

    struct Case {
        Field field;
        Operator op;
        QString value;
        bool withoutTasks, withoutProject, home;
    };
    // A note meets a task rule through one of its tasks, so the note without tasks fails every
    // row, the negative ones included. The bare task meets the negative project and context rules,
    // since it has nothing that could match. Priority differs: "x" is no number and matches the
    // task without a priority, and isNot leaves that task out, so isNot "2" holds for none of the
    // three notes. Text comparisons ignore case.
    for (const Case &c : {
             Case { Field::taskProject, Operator::isNot, "Home", false, true, false },
             Case { Field::taskProject, Operator::doesNotContain, "x", false, true, true },
             Case { Field::taskProject, Operator::notUnder, "home", false, true, false },
             Case { Field::taskProject, Operator::isNone, "", false, true, false },
             Case { Field::taskProject, Operator::is, "HOME", false, false, true },
             Case { Field::taskProject, Operator::contains, "OM", false, false, true },
             Case { Field::taskProject, Operator::isUnder, "home", false, false, true },
             Case { Field::taskContext, Operator::is, "Office", false, false, true },
             Case { Field::taskContext, Operator::isNot, "office", false, true, false },
             Case { Field::taskContext, Operator::doesNotContain, "x", false, true, true },
             Case { Field::taskContext, Operator::contains, "FFI", false, false, true },
             Case { Field::taskContext, Operator::isNone, "", false, true, false },
             Case { Field::taskPriority, Operator::is, "2", false, false, true },
             Case { Field::taskPriority, Operator::is, "x", false, true, false },
             Case { Field::taskPriority, Operator::isNot, "2", false, false, false },
             Case { Field::taskPriority, Operator::isNot, "3", false, false, true },
         }) {
        const std::string label = (QHQueryRule::rawValue(c.field) + " " + QHQueryRule::rawValue(c.op)).toStdString();
        EXPECT_EQ(f.holds(c.field, c.op, c.value, *none), c.withoutTasks) << label;
        EXPECT_EQ(f.holds(c.field, c.op, c.value, *noProject), c.withoutProject) << label;
        EXPECT_EQ(f.holds(c.field, c.op, c.value, *homeNote), c.home) << label;
    }
    // A task without a project or contexts meets the negative rules on its own.
    EXPECT_TRUE(f.holds(Field::taskProject, Operator::isNot, "home", *bare));
    EXPECT_TRUE(f.holds(Field::taskContext, Operator::doesNotContain, "x", *bare));
    // An empty project text counts as no project.
    home->setProject(QString(""));
    EXPECT_TRUE(f.holds(Field::taskProject, Operator::isNone, "", *home));
    // A note field asked of a task never holds.
    EXPECT_FALSE(f.holds(Field::tag, Operator::isNot, "x", *home));
}

TEST(QHQueryExecutor, QueriesCombineRulesAndTaskGroups)
{
    Fixture f;
    // This note has one task that is in the project and due today. The note split below has the
    // same two properties spread over two tasks, which is what separates a task group from two
    // single rules.
    auto sameTask = f.note({ "a" });
    auto both = f.task(sameTask);
    both->setProject(QString("home"));
    both->setDateDue(f.at(0, 10));
    auto split = f.note();
    f.task(split)->setProject(QString("Home"));
    f.task(split)->setDateDue(f.at(0, 10));
    auto withoutTasks = f.note({ "a" });
    const QList<std::shared_ptr<QHNote>> notes { sameTask, split, withoutTasks };
    // Gives the selected notes as positions in notes, so 0 is sameTask, 1 is split and 2 is
    // withoutTasks.
    const auto run = [&](const QHSavedQuery &q) {
        QList<std::shared_ptr<QHNote>> selected = QHQueryExecutor::execute(q, notes, f.moment);
        QList<int> indexes;
        for (const auto &note : selected)
            indexes.append(notes.indexOf(note));
        return indexes;
    };
    using C = QHSavedQuery::Combiner;
    // A single task has to meet all rules of the group. The task of sameTask does; in split one
    // task has the project and another the date, so no task has both.
    const QHTaskRuleGroup group { { { Field::taskProject, Operator::is, "Home" },
        { Field::taskDueDate, Operator::isToday, "" } } };
    const QHQueryRule tagA { Field::tag, Operator::is, "a" };
    const QHQueryRule tagB { Field::tag, Operator::is, "b" };

    // Without rules, all keeps every note and any keeps none, since no rule is there to hold.
    EXPECT_EQ(run(query(C::all, {})), (QList<int> { 0, 1, 2 }));
    EXPECT_EQ(run(query(C::any, {})), QList<int> {});
    EXPECT_EQ(run(query(C::all, {}, group)), QList<int> { 0 });
    // A group without rules beside it decides by itself, so the empty list does not make any fail
    // here.
    EXPECT_EQ(run(query(C::any, {}, group)), QList<int> { 0 });
    // The group is required on top of the rules and is not one more alternative for any: note 0
    // meets the group, but no rule holds for it.
    EXPECT_EQ(run(query(C::any, { tagB }, group)), QList<int> {});
    // Tag a selects notes 0 and 2, and the group then drops 2, which has no tasks.
    EXPECT_EQ(run(query(C::any, { tagB, tagA }, group)), QList<int> { 0 });
    EXPECT_EQ(run(query(C::any, { tagB, tagA })), (QList<int> { 0, 2 }));
    EXPECT_EQ(run(query(C::all, { tagB, tagA })), QList<int> {});
    // A tag rule inside a group is asked of tasks, and a note field does not hold for a task, so
    // nothing is left.
    EXPECT_EQ(run(query(C::all, {}, QHTaskRuleGroup { { tagA } })), QList<int> {});
    // A group without rules demands nothing, not even that a note has a task: note 2 stays in.
    EXPECT_EQ(run(query(C::all, {}, QHTaskRuleGroup {})), (QList<int> { 0, 1, 2 }));

    // Blank rules are tested like any other, and the input's order and repeats are kept.
    EXPECT_EQ(QHQueryExecutor::execute(query(C::all, { { Field::content, Operator::contains, "" } }), notes).size(), 0);
    EXPECT_EQ(QHQueryExecutor::execute(query(C::all, {}), { split, sameTask, split }),
        (QList<std::shared_ptr<QHNote>> { split, sameTask, split }));
    // execute does not drop trashed notes by itself, so a caller that wants them gone has to leave
    // them out of its input.
    auto trashed = f.note();
    trashed->setIsTrashed(true);
    EXPECT_EQ(
        QHQueryExecutor::execute(query(C::all, { { Field::isTrashed, Operator::isFalse, "" } }), { trashed }).size(),
        1);
}
