/*
 * Evaluates saved queries against notes and their tasks. Each rule is first turned into a
 * PreparedRule, which parses its value and works out its day bounds from one Moment; a
 * PreparedQuery holds these for the rules and for the task group, and asks the group before the
 * rules. Note rules that concern tasks go down to the task rules and ask whether some task of the
 * note passes, or, for negated project and context rules, whether none does. A rule whose operator
 * does not suit its field fails rather than being skipped. The public functions are thin entries
 * to this path, and those without a Moment take the current one.
 */
#include "QHQueryExecutor.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHDecimalInteger.h"
#include "QHCore/Tasks/QHTaskDue.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;
using Moment = QHQueryExecutor::Moment;

// About 27,000 years: day counts beyond it name no day the calendar can reach.
constexpr qint64 kMaxDays = 10'000'000;

// An invalid QDate stands for "no such day" and passes through, so callers check the result once
// instead of each step.
QDate addDays(QDate day, qint64 days)
{
    if (!day.isValid() || days > kMaxDays || days < -kMaxDays)
        return {};
    return day.addDays(days);
}

// The start of the day so many days after today; the start of today when there is no such day.
QDateTime startOfDayFromToday(const QHCalendar &calendar, QDate today, qint64 days)
{
    const QDate day = addDays(today, days);
    return calendar.startOfDay(day.isValid() ? day : today);
}

// The same wall-clock time so many calendar days before the moment; none when out of reach.
std::optional<QDateTime> daysBefore(const Moment &moment, qint64 days)
{
    // The smallest 64-bit number has no positive counterpart, so negating it below would overflow.
    if (days == std::numeric_limits<qint64>::min())
        return std::nullopt;
    const QDate day = addDays(moment.calendar.day(moment.now), -days);
    if (!day.isValid())
        return std::nullopt;
    // Going through the wall clock keeps the time of day when the clocks change within the span,
    // which subtracting multiples of 24 hours would not.
    return moment.calendar.moment(day, moment.calendar.wallClock(moment.now).time());
}

// Case-insensitive containment under canonical equivalence; an empty needle is in no text.
bool containsText(const QString &haystack, const QString &canonicalNeedle)
{
    // QString finds an empty string in every text, so without this an unfilled "contains" rule
    // would select everything. The negated rules turn the answer round: "does not contain" with an
    // empty value holds for every title and text.
    if (canonicalNeedle.isEmpty())
        return false;
    return QHUnicode::canonical(haystack).contains(canonicalNeedle, Qt::CaseInsensitive);
}

// Only the first text is canonicalised here; the second must come in canonical form already, which
// PreparedRule does once for its value.
bool equalIgnoringCase(const QString &a, const QString &canonicalB)
{
    return QHUnicode::canonical(a).compare(canonicalB, Qt::CaseInsensitive) == 0;
}

bool isOpen(const QHTask &task)
{
    return !task.isComplete();
}

// A rule with its value read once, so that a run over many notes reads it only once; every
// reading is the one the rule's field and operator call for.
struct PreparedRule {
    // Reads the value according to the operator, and for size and priority also according to the
    // field. Bounds that the operator doesn't need stay empty or invalid, so a test may only use
    // those that its own operator fills here.
    explicit PreparedRule(const QHQueryRule &rule, const Moment &moment)
        : field(rule.field)
        , op(rule.op)
        , value(rule.value)
        , canonicalValue(QHUnicode::canonical(rule.value))
        , lowerValue(QHUnicode::canonical(rule.value.toLower()))
        , now(moment.now)
        , calendar(moment.calendar)
    {
        const QDate today = calendar.day(now);
        switch (op) {
        case Operator::withinLastDays:
            // A value that is no whole number counts as 7 days.
            lastDaysFrom = daysBefore(moment, QHDecimalInteger::parse(value).value_or(7));
            break;
        case Operator::before:
        case Operator::after:
        case Operator::is:
            // These operators also serve fields without dates, such as tags and projects. A value
            // that names no day leaves both bounds empty, and the date tests then fail.
            dayStart = QHQueryExecutor::ruleDayStart(value);
            dayEnd = QHQueryExecutor::ruleDayEnd(value);
            break;
        case Operator::isToday:
            windowStart = calendar.startOfDay(today);
            windowEnd = startOfDayFromToday(calendar, today, 1);
            break;
        case Operator::isThisWeek:
            windowStart = calendar.startOfDay(today);
            // A rolling week: on 10 March this covers the 10th to the 16th, and next week below
            // covers the 17th to the 23rd, so the two meet without a gap or an overlap.
            windowEnd = startOfDayFromToday(calendar, today, 7);
            break;
        case Operator::isNextWeek:
            windowStart = startOfDayFromToday(calendar, today, 7);
            windowEnd = startOfDayFromToday(calendar, today, 14);
            break;
        case Operator::beforeDaysFromToday:
            // Has an end but no start, so it must be tested against windowEnd directly and not
            // through inWindow. With a day count of 3 on 10 March the end is the start of the
            // 13th.
            windowEnd = startOfDayFromToday(calendar, today, rule.dayCount());
            break;
        default:
            break;
        }
        if (field == Field::size)
            sizeBytes = QHQueryExecutor::parseSizeBytes(value);
        // An unreadable priority counts as 0.
        if (field == Field::taskPriority)
            number = QHDecimalInteger::parse(value).value_or(0);
    }

    // The end is exclusive, so midnight between two windows belongs to the later one alone.
    bool inWindow(const QDateTime &date) const { return windowStart <= date && date < windowEnd; }

    Field field;
    Operator op;
    QString value;
    QString canonicalValue;
    // For whole contexts: lowercased first and then made canonical. holdsContext makes the task's
    // contexts canonical but doesn't lowercase them, so one matches only if it is in lower case
    // already.
    QString lowerValue;
    QDateTime now;
    QHCalendar calendar;
    // The earliest moment that withinLastDays accepts; none when the day count leads out of reach,
    // and then the rule holds for nothing.
    std::optional<QDateTime> lastDaysFrom;
    // The first moment of the day named by the value, and in dayEnd the first moment after it.
    // "Before" compares with the start and "after" with the end, so the named day itself is in
    // neither.
    std::optional<QDateTime> dayStart;
    std::optional<QDateTime> dayEnd;
    QDateTime windowStart;
    QDateTime windowEnd;
    qint64 sizeBytes = 0;
    qint64 number = 0;
};

// Hands over the value as written, since projectIsUnder trims and canonicalises it itself.
bool isUnder(const std::optional<QString> &text, const PreparedRule &rule)
{
    return QHQueryExecutor::projectIsUnder(text, rule.value);
}

bool holdsContext(const QHTask &task, const PreparedRule &rule)
{
    const QStringList contexts = task.contexts();
    return std::any_of(contexts.begin(), contexts.end(),
        [&](const QString &context) { return QHUnicode::canonical(context) == rule.lowerValue; });
}

bool someContextContains(const QHTask &task, const PreparedRule &rule)
{
    const QStringList contexts = task.contexts();
    return std::any_of(contexts.begin(), contexts.end(),
        [&](const QString &context) { return containsText(context, rule.canonicalValue); });
}

// Looks at the operator and never at the field, so it can be called for a rule directly.
bool scheduledRuleHolds(const PreparedRule &rule, const QHTask &task)
{
    const std::optional<QDateTime> scheduled = task.dateScheduled();
    // Has to come before the test for a missing date, because this is the one operator that a task
    // without a scheduled date can pass.
    if (rule.op == Operator::isNone)
        return !scheduled;
    if (!scheduled)
        return false;
    switch (rule.op) {
    case Operator::is:
        return rule.dayStart && rule.dayEnd && *rule.dayStart <= *scheduled && *scheduled < *rule.dayEnd;
    case Operator::before:
        return rule.dayStart && *scheduled < *rule.dayStart;
    case Operator::after:
        return rule.dayEnd && *scheduled >= *rule.dayEnd;
    case Operator::isToday:
    case Operator::isThisWeek:
    case Operator::isNextWeek:
        // The relative windows are for work still to do, so completed tasks drop out; the fixed
        // dates above accept them.
        return isOpen(task) && rule.inWindow(*scheduled);
    default:
        return false;
    }
}

// The rule as it stands, or with another operator: the negative project and context rules of a
// note are the note-wide negation of a positive task rule.
bool taskRuleHolds(const PreparedRule &rule, const QHTask &task, std::optional<Operator> asOperator = std::nullopt)
{
    const Operator op = asOperator.value_or(rule.op);
    switch (rule.field) {
    case Field::taskDueDate: {
        const std::optional<QDateTime> due = task.dateDue();
        if (!due)
            return false;
        switch (op) {
        case Operator::withinLastDays:
            // Bounded by now as well, so a due date still ahead is not within the last days.
            return rule.lastDaysFrom && *rule.lastDaysFrom <= *due && *due <= rule.now;
        case Operator::before:
            return rule.dayStart && *due < *rule.dayStart;
        case Operator::after:
            return rule.dayEnd && *due >= *rule.dayEnd;
        case Operator::isOverdue:
            return isOpen(task) && QHTaskDue::isOverdue(*due, rule.now, rule.calendar);
        case Operator::isToday:
        case Operator::isThisWeek:
        case Operator::isNextWeek:
            return isOpen(task) && rule.inWindow(*due);
        case Operator::beforeDaysFromToday:
            // There is no lower bound and no test for completion: long past due dates and
            // completed tasks pass too.
            return *due < rule.windowEnd;
        default:
            return false;
        }
    }
    case Field::taskScheduledDate:
        // Goes by the rule's own operator and ignores asOperator, which noteRuleHolds passes for
        // project and context rules alone.
        return scheduledRuleHolds(rule, task);
    case Field::taskPriority:
        if (op == Operator::is)
            return isOpen(task) && task.priority() == rule.number;
        // Tasks at priority 0 are left out of the negation: for the value 2, open tasks of
        // priority 1 or 3 pass, those of 0 or 2 do not.
        if (op == Operator::isNot)
            return isOpen(task) && task.priority() > 0 && task.priority() != rule.number;
        return false;
    case Field::taskCompletion:
        if (op == Operator::isTrue)
            return task.isComplete();
        if (op == Operator::isFalse)
            return !task.isComplete();
        return false;
    case Field::taskProject: {
        const std::optional<QString> project = task.project();
        switch (op) {
        case Operator::is:
            return project && equalIgnoringCase(*project, rule.canonicalValue);
        case Operator::isNot:
            // A task without a project passes the negative rules, as it does in the two further
            // negations below.
            return !project || !equalIgnoringCase(*project, rule.canonicalValue);
        case Operator::contains:
            return project && containsText(*project, rule.canonicalValue);
        case Operator::doesNotContain:
            return !project || !containsText(*project, rule.canonicalValue);
        case Operator::isUnder:
            return isUnder(project, rule);
        case Operator::notUnder:
            return !isUnder(project, rule);
        case Operator::isNone:
            return !project || project->isEmpty();
        default:
            return false;
        }
    }
    case Field::taskContext:
        switch (op) {
        case Operator::is:
            return holdsContext(task, rule);
        case Operator::isNot:
            return !holdsContext(task, rule);
        case Operator::contains:
            return someContextContains(task, rule);
        case Operator::doesNotContain:
            return !someContextContains(task, rule);
        case Operator::isNone:
            return task.contexts().isEmpty();
        default:
            return false;
        }
    default:
        return false;
    }
}

// False for an empty list, so a note without tasks passes no rule that asks for some task.
template <typename Test> bool someTask(const QList<std::shared_ptr<QHTask>> &tasks, Test test)
{
    return std::any_of(tasks.begin(), tasks.end(), [&](const std::shared_ptr<QHTask> &task) { return test(*task); });
}

// The negative task rules of a note: the note has tasks and none of them has the property.
template <typename Test> bool hasTasksAndNone(const QList<std::shared_ptr<QHTask>> &tasks, Test test)
{
    return !tasks.isEmpty() && !someTask(tasks, test);
}

// For a note's own dates. Unlike the due date of a task, withinLastDays has no upper bound here,
// so a date after now passes.
bool dateRuleHolds(const PreparedRule &rule, const QDateTime &date)
{
    switch (rule.op) {
    case Operator::withinLastDays:
        return rule.lastDaysFrom && date >= *rule.lastDaysFrom;
    case Operator::before:
        return rule.dayStart && date < *rule.dayStart;
    case Operator::after:
        return rule.dayEnd && date >= *rule.dayEnd;
    default:
        return false;
    }
}

bool booleanRuleHolds(const PreparedRule &rule, bool flag)
{
    if (rule.op == Operator::isTrue)
        return flag;
    if (rule.op == Operator::isFalse)
        return !flag;
    return false;
}

bool noteRuleHolds(const PreparedRule &rule, const QHNote &note)
{
    switch (rule.field) {
    case Field::tag: {
        // Held in a local because the tests below refer to the list and run it more than once in
        // form, but each rule uses it through a single call.
        const auto tags = note.tags();
        const auto some = [&](auto test) {
            return std::any_of(tags.begin(), tags.end(), [&](const std::shared_ptr<QHTag> &tag) { return test(*tag); });
        };
        // Case counts for the whole tag, whereas the "under" test ignores it.
        const auto equal = [&](const QHTag &tag) { return QHUnicode::canonical(tag.text()) == rule.canonicalValue; };
        const auto under = [&](const QHTag &tag) { return isUnder(tag.text(), rule); };
        switch (rule.op) {
        case Operator::is:
            return some(equal);
        case Operator::isNot:
            // A note without tags passes the negative tag rules; the negative project and context
            // rules further down demand at least one task.
            return !some(equal);
        case Operator::isUnder:
            return some(under);
        case Operator::notUnder:
            return !some(under);
        default:
            return false;
        }
    }
    case Field::content:
    case Field::title: {
        const QString text = rule.field == Field::content ? note.text() : note.title();
        if (rule.op == Operator::contains)
            return containsText(text, rule.canonicalValue);
        if (rule.op == Operator::doesNotContain)
            return !containsText(text, rule.canonicalValue);
        return false;
    }
    case Field::dateModified:
        return dateRuleHolds(rule, note.modifiedDate());
    case Field::dateCreated:
        return dateRuleHolds(rule, note.creationDate());
    case Field::isFavourite:
        return booleanRuleHolds(rule, note.isFavourite());
    case Field::hasTasks:
        return booleanRuleHolds(rule, note.activeTaskCount() + note.doneTaskCount() > 0);
    case Field::isDailyNote:
        return booleanRuleHolds(rule, note.dailyDate().has_value());
    case Field::isTrashed:
        // The caller decided by targetsTrashedNotes whether it hands in trashed notes.
        return rule.op == Operator::isTrue || rule.op == Operator::isFalse;
    case Field::isArchived:
        return booleanRuleHolds(rule, note.status() == QStringLiteral("archived"));
    case Field::size:
        if (rule.op == Operator::greaterThan)
            return note.size() > rule.sizeBytes;
        if (rule.op == Operator::lessThan)
            return note.size() < rule.sizeBytes;
        return false;
    case Field::taskDueDate:
        if (rule.op == Operator::isOverdue) {
            // The count on the note settles the answer without loading its tasks when none is
            // active.
            if (note.activeTaskCount() < 1)
                return false;
            return someTask(note.tasks(), [&](const QHTask &task) { return task.isOverdue(rule.now); });
        }
        return someTask(note.tasks(), [&](const QHTask &task) { return taskRuleHolds(rule, task); });
    case Field::taskCompletion:
        // Answered by the note itself, without going through its tasks.
        if (rule.op == Operator::isFalse)
            return note.hasActiveTasks();
        return someTask(note.tasks(), [&](const QHTask &task) { return taskRuleHolds(rule, task); });
    case Field::taskScheduledDate:
    case Field::taskPriority:
        return someTask(note.tasks(), [&](const QHTask &task) { return taskRuleHolds(rule, task); });
    case Field::taskProject:
    case Field::taskContext: {
        const auto tasks = note.tasks();
        // Builds the positive test to be negated over the whole note. Say a note has one task in
        // project "a" and one in "b": for "is not a" the positive test finds the first task, so
        // the note fails. Asking each task for "is not a" would let it pass because of the second.
        const auto holds = [&rule](Operator op) {
            return [&rule, op](const QHTask &task) { return taskRuleHolds(rule, task, op); };
        };
        switch (rule.op) {
        case Operator::isNot:
            return hasTasksAndNone(tasks, holds(Operator::is));
        case Operator::doesNotContain:
            return hasTasksAndNone(tasks, holds(Operator::contains));
        case Operator::notUnder:
            return hasTasksAndNone(tasks, holds(Operator::isUnder));
        default:
            return someTask(tasks, [&](const QHTask &task) { return taskRuleHolds(rule, task); });
        }
    }
    }
    return false;
}

// A whole query with its rules read once.
class PreparedQuery {
public:
    // Both lists are filled here and stay as they are, so one object can be asked about many
    // notes. A missing task group and one without rules both leave m_group empty.
    PreparedQuery(const QHSavedQuery &query, const Moment &moment)
        : m_combiner(query.combiner)
    {
        for (const QHQueryRule &rule : query.rules)
            m_rules.append(PreparedRule(rule, moment));
        if (query.taskGroup) {
            for (const QHQueryRule &rule : query.taskGroup->rules)
                m_group.append(PreparedRule(rule, moment));
        }
    }

    bool matches(const QHNote &note) const
    {
        if (!passesGroup(note))
            return false;
        // The group alone decides when there are no other rules. Without this, the "any" combiner
        // would reject every note, since any_of over an empty list is false. With neither rules
        // nor a group, "any" selects nothing and the other combiner selects every note.
        if (!m_group.isEmpty() && m_rules.isEmpty())
            return true;
        const auto holds = [&note](const PreparedRule &rule) { return noteRuleHolds(rule, note); };
        if (m_combiner == QHSavedQuery::Combiner::any)
            return std::any_of(m_rules.begin(), m_rules.end(), holds);
        return std::all_of(m_rules.begin(), m_rules.end(), holds);
    }

    bool passesGroup(const QHNote &note) const
    {
        if (m_group.isEmpty())
            return true;
        // One and the same task must pass all the rules of the group. For "due today" and
        // "priority 2", a note with one task due today and another of priority 2 fails. Negative
        // operators are asked of the single task here, not of the whole note.
        return someTask(note.tasks(), [this](const QHTask &task) {
            return std::all_of(m_group.begin(), m_group.end(),
                [&task](const PreparedRule &rule) { return taskRuleHolds(rule, task); });
        });
    }

private:
    QHSavedQuery::Combiner m_combiner;
    QList<PreparedRule> m_rules;
    QList<PreparedRule> m_group;
};

// A decimal floating-point number and nothing else; none for anything else.
std::optional<double> floatingPoint(const QString &text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// Truncated toward zero; a result that is not finite is 0 and one beyond 64 bits is clamped.
qint64 truncatedBytes(double bytes)
{
    if (std::isnan(bytes))
        return 0;
    // The bound is 2 to the power of 63, one more than the largest qint64. Converting a double
    // from there on to an integer is undefined, so the clamp must come before the cast.
    if (bytes >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (bytes <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(bytes));
}

// Reads the tags and tasks that the rules will ask for of every note in one go, rather than one
// query per note.
void prefetchRelationships(const QHSavedQuery &query, const QList<std::shared_ptr<QHNote>> &notes)
{
    // The first note's context serves the whole list, so the notes are expected to share one.
    // Notes without a context have nothing to prefetch from.
    if (notes.isEmpty() || !notes.first()->context())
        return;
    bool tags = false;
    bool tasks = query.taskGroup && !query.taskGroup->isEmpty();
    for (const QHQueryRule &rule : query.rules) {
        tags = tags || rule.field == Field::tag;
        tasks = tasks || QHQueryRule::isTaskScoped(rule.field);
    }
    QHModelContext &context = *notes.first()->context();
    try {
        if (tags)
            context.prefetch(notes, QStringLiteral("tags"));
        if (tasks)
            context.prefetch(notes, QStringLiteral("tasks"));
    } catch (const QHModelError &) {
        // Each note then reads its own rows, as it would without this.
    }
}

} // namespace

// The instant is kept in UTC; which day it falls on is asked of the calendar that travels with it.
QHQueryExecutor::Moment QHQueryExecutor::Moment::current()
{
    return Moment { QDateTime::currentDateTimeUtc(), QHCalendar::current() };
}

// The prefix itself or anything below it, ignoring case: "work" takes "Work" and "work/site" but
// not "workshop". An empty text or a prefix of mere white space is under nothing. Serves tags as
// well as projects.
bool QHQueryExecutor::projectIsUnder(const std::optional<QString> &text, const QString &prefix)
{
    if (!text || text->isEmpty())
        return false;
    const QString trimmed = QHUnicode::trimmedWhitespace(prefix);
    if (trimmed.isEmpty())
        return false;
    if (equalIgnoringCase(*text, QHUnicode::canonical(trimmed)))
        return true;
    // The slash is added after trimming, so that a name merely beginning with the prefix doesn't
    // count as lying below it.
    return text->toLower().startsWith(trimmed.toLower() + u'/');
}

qint64 QHQueryExecutor::parseSizeBytes(const QString &text)
{
    const QString lowered = QHUnicode::trimmedWhitespace(text).toLower();
    if (lowered.isEmpty())
        return 0;
    // Whole numbers skip floating point, which could not hold each value above 2 to the power of
    // 53 exactly.
    if (const std::optional<qint64> whole = QHDecimalInteger::parse(lowered))
        return *whole;
    // Units are binary, and the text is lowercased by now, so "MB" and "mb" read alike.
    static const std::pair<QStringView, double> units[] = {
        { u"gb", 1073741824.0 },
        { u"g", 1073741824.0 },
        { u"mb", 1048576.0 },
        { u"m", 1048576.0 },
        { u"kb", 1024.0 },
        { u"k", 1024.0 },
        { u"b", 1.0 },
    };
    for (const auto &[suffix, bytes] : units) {
        if (!lowered.endsWith(suffix))
            continue;
        const QString front = QHUnicode::trimmedWhitespace(lowered.chopped(suffix.size()));
        // For "1.5 MB" the front is "1.5", and 1.5 times 1048576 gives 1572864 bytes. If what is
        // left is not a number, the remaining suffixes are tried, then the text as a plain number,
        // and in the end the size is 0.
        if (const std::optional<double> number = floatingPoint(front))
            return truncatedBytes(*number * bytes);
    }
    return truncatedBytes(floatingPoint(lowered).value_or(0));
}

std::optional<QDateTime> QHQueryExecutor::ruleDayStart(const QString &value)
{
    return QHDateOnly::localDate(value);
}

std::optional<QDateTime> QHQueryExecutor::ruleDayEnd(const QString &value)
{
    const std::optional<QDateTime> start = ruleDayStart(value);
    if (!start)
        return std::nullopt;
    const QHCalendar calendar = QHCalendar::current();
    // Takes the start of the next calendar day instead of adding 24 hours, since a day on which
    // the clocks change is shorter or longer.
    const QDate next = calendar.day(*start).addDays(1);
    if (!next.isValid())
        return std::nullopt;
    return calendar.startOfDay(next);
}

bool QHQueryExecutor::matchesNoteRule(const QHQueryRule &rule, const QHNote &note)
{
    return matchesNoteRule(rule, note, Moment::current());
}

// Prepares the rule anew for each call. For many notes, execute does this once.
bool QHQueryExecutor::matchesNoteRule(const QHQueryRule &rule, const QHNote &note, const Moment &moment)
{
    return noteRuleHolds(PreparedRule(rule, moment), note);
}

// The rule's field is not looked at: whatever it says, the operator is applied to the scheduled
// date.
bool QHQueryExecutor::matchesScheduledRule(
    const QHQueryRule &rule, const QHTask &task, const QDateTime &now, const QHCalendar &calendar)
{
    return scheduledRuleHolds(PreparedRule(rule, Moment { now, calendar }), task);
}

bool QHQueryExecutor::matchesTaskRule(const QHQueryRule &rule, const QHTask &task)
{
    return matchesTaskRule(rule, task, Moment::current());
}

bool QHQueryExecutor::matchesTaskRule(const QHQueryRule &rule, const QHTask &task, const Moment &moment)
{
    return taskRuleHolds(PreparedRule(rule, moment), task);
}

bool QHQueryExecutor::matchesTaskGroup(const std::optional<QHTaskRuleGroup> &group, const QHNote &note)
{
    // Wraps the group in a query without rules and asks for the group alone, so a missing or empty
    // group holds for every note.
    QHSavedQuery query;
    query.taskGroup = group;
    return PreparedQuery(query, Moment::current()).passesGroup(note);
}

bool QHQueryExecutor::matches(const QHNote &note, const QHSavedQuery &query)
{
    return matches(note, query, Moment::current());
}

bool QHQueryExecutor::matches(const QHNote &note, const QHSavedQuery &query, const Moment &moment)
{
    return PreparedQuery(query, moment).matches(note);
}

QList<std::shared_ptr<QHNote>> QHQueryExecutor::execute(
    const QHSavedQuery &query, const QList<std::shared_ptr<QHNote>> &notes)
{
    return execute(query, notes, Moment::current());
}

QList<std::shared_ptr<QHNote>> QHQueryExecutor::execute(
    const QHSavedQuery &query, const QList<std::shared_ptr<QHNote>> &notes, const Moment &moment)
{
    // Comes before the matching so that the tags and tasks are at hand when the rules ask for
    // them. It affects the number of reads, not the selection.
    prefetchRelationships(query, notes);
    // One moment for the whole run, so that notes on either side of a day's end are measured alike.
    const PreparedQuery prepared(query, moment);
    QList<std::shared_ptr<QHNote>> selected;
    // Keeps the input order. Trashed notes are not sorted out here: a rule on isTrashed holds
    // either way, so the caller must hand in the right ones.
    for (const std::shared_ptr<QHNote> &note : notes) {
        if (prepared.matches(*note))
            selected.append(note);
    }
    return selected;
}

qint64 QHQueryExecutor::countMatchingNotes(const QHSavedQuery &query, QHModelContext &context)
{
    QList<std::shared_ptr<QHNote>> notes;
    try {
        // Makes the choice between trashed and other notes that the rules leave to the caller.
        notes = context.fetch<QHNote>(
            { QHPredicate::equal(QStringLiteral("isTrashed"), query.targetsTrashedNotes()), {}, {} });
        // Inside the try as well, so a model error thrown while notes are matched also ends in 0.
        // A caller can't tell that from a query without matches.
        return execute(query, notes).size();
    } catch (const QHModelError &) {
        return 0;
    }
}
