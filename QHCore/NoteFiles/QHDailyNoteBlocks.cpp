// The generated blocks of a daily note and the search for them in a note's text: pure text
// work over index rows the caller fetched.

#include "QHCore/NoteFiles/QHDailyNoteService.h"

#include "QHPlatform/QHDateTemplate.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Tasks/QHTaskDue.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>

namespace {

QString titleOrUntitled(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

// One day later by the calendar, at the same wall-clock time; the start itself when that moment
// does not exist.
QDateTime dayAfter(const QDateTime &start, const QHCalendar &calendar)
{
    const QDateTime wall = calendar.wallClock(start);
    const std::optional<QDateTime> next = calendar.moment(wall.date().addDays(1), wall.time());
    return next ? *next : start;
}

// Half-open: the start belongs to the interval and the end does not, so an instant at midnight
// counts for one day only, and an interval whose end equals its start holds nothing.
bool lies(const QDateTime &instant, const QDateTime &start, const QDateTime &end)
{
    return instant >= start && instant < end;
}

// Code-point order of the canonical forms, as titles are compared everywhere else; UTF-16 order
// would put characters beyond the first plane before U+E000 to U+FFFF.
void sortTitles(QStringList &titles)
{
    // Stable, so titles with the same canonical form keep the order in which they were collected.
    std::stable_sort(titles.begin(), titles.end(), [](const QString &a, const QString &b) {
        return QHUnicode::toScalars(QHUnicode::canonical(a)) < QHUnicode::toScalars(QHUnicode::canonical(b));
    });
}

// The lines bring their own line feeds, hence the empty joiner; the extra one leaves a blank line
// before whatever follows. "## Overdue" with the line "- a\n" gives "## Overdue\n\n- a\n\n".
QString section(const QString &heading, const QStringList &lines)
{
    return heading + QStringLiteral("\n\n") + lines.join(QString()) + u'\n';
}

// "\r\n" is one character, not a line feed, as the editor's text sees it.
bool isLineFeedAt(const QString &text, qsizetype index)
{
    return index >= 0 && index < text.size() && text[index] == u'\n' && (index == 0 || text[index - 1] != u'\r');
}

} // namespace

// Overdue is measured against the current moment, "due today" against the day of the date, so for
// the note of another day the two lists speak of different times. Both keep the caller's order of
// tasks.
QString QHDailyNoteService::taskSections(const QDateTime &date, const QList<std::shared_ptr<QHTask>> &activeTasks)
{
    const QHCalendar calendar = QHCalendar::current();
    const QDateTime dayStart = calendar.startOfDay(date);
    const QDateTime nextDay = calendar.startOfDay(calendar.day(date).addDays(1));
    // Without a valid next day the interval is empty: nothing counts as due that day, while
    // overdue tasks are still listed.
    const QDateTime dayEnd = nextDay.isValid() ? nextDay : dayStart;
    const QDateTime current = now();

    QStringList overdue;
    QStringList dueToday;
    for (const auto &task : activeTasks) {
        const std::optional<QDateTime> due = task->dateDue();
        const std::shared_ptr<QHNote> note = task->note();
        if (!due || !note || note->isTrashed() || note->status() == QStringLiteral("archived"))
            continue;
        const QString line = QStringLiteral("- ") + task->text() + QStringLiteral(" — [[")
            + titleOrUntitled(note->title()) + QStringLiteral("]]\n");
        // Asked first, so a task that is both overdue and due on this day is listed once, under
        // the overdue heading.
        if (QHTaskDue::isOverdue(*due, current, calendar))
            overdue.append(line);
        else if (lies(*due, dayStart, dayEnd))
            dueToday.append(line);
    }
    if (overdue.isEmpty() && dueToday.isEmpty())
        return {};

    // Both sections share one pair of markers, and a heading follows the opening marker at once.
    // That is the shape generatedBlockRange looks for; the heading is "## Due Today" when nothing
    // is overdue, which is why both headings have to be searched for.
    QString block = noIndexOpen + u'\n';
    if (!overdue.isEmpty())
        block += section(taskBlockHeading, overdue);
    if (!dueToday.isEmpty())
        block += section(dueTodayHeading, dueToday);
    return block + noIndexClose + QStringLiteral("\n\n");
}

// Gives a block even when no note qualifies, with a placeholder line in place of the lists. It
// ends with the closing marker and no line feed; the caller adds that.
QString QHDailyNoteService::activityBlock(const QDateTime &dayStart, const QList<std::shared_ptr<QHNote>> &notes,
    const std::optional<QUuid> &excluding, const QDateTime &now)
{
    const QHCalendar calendar = QHCalendar::current();
    // By the calendar and not by a fixed 24 hours, so a day on which the clocks change is covered
    // to its end.
    const QDateTime dayEnd = dayAfter(dayStart, calendar);

    QStringList created;
    QStringList modified;
    for (const auto &note : notes) {
        if ((excluding && note->id() == *excluding) || note->dailyDate() || note->isTrashed())
            continue;
        // A note both created and modified on this day appears under Created only.
        if (lies(note->creationDate(), dayStart, dayEnd))
            created.append(titleOrUntitled(note->title()));
        else if (lies(note->modifiedDate(), dayStart, dayEnd))
            modified.append(titleOrUntitled(note->title()));
    }
    sortTitles(created);
    sortTitles(modified);

    // The empty string becomes the blank line after the heading once the lines are joined; addList
    // closes each list in the same way.
    QStringList lines { noIndexOpen, activityBlockHeading, QString() };
    const auto addList = [&lines](const QString &heading, const QStringList &titles) {
        if (titles.isEmpty())
            return;
        lines.append(heading);
        for (const QString &title : titles)
            lines.append(QStringLiteral("- [[") + title + QStringLiteral("]]"));
        lines.append(QString());
    };
    addList(QStringLiteral("### Created"), created);
    addList(QStringLiteral("### Modified"), modified);
    if (created.isEmpty() && modified.isEmpty())
        lines << QStringLiteral("*No note activity on this day.*") << QString();
    // The formatter runs in UTC because wallClock has already applied the time zone; a formatter
    // in the user's zone would shift the time twice.
    const QHDateFormatter time
        = QHDateFormatter::withPattern(QStringLiteral("h:mm a"), QHDateTemplate::currentLocaleName(), QTimeZone::utc());
    lines.append(QStringLiteral("*Activity summary — updated ") + time.format(calendar.wallClock(now)) + u'*');
    lines.append(noIndexClose);
    return lines.join(u'\n');
}

QString QHDailyNoteService::startingBody(const QDateTime &date, DailySeed seed,
    const QList<std::shared_ptr<QHTask>> &activeTasks, const QList<std::shared_ptr<QHNote>> &notes,
    const QString &blankSuffix)
{
    const QString heading = headingText(date);
    switch (seed) {
    case DailySeed::blank:
        return heading + blankSuffix;
    case DailySeed::overdueTasks:
        return defaultInitialBody(date, activeTasks);
    case DailySeed::overdueTasksAndActivity: {
        QString body = defaultInitialBody(date, activeTasks);
        if (!body.endsWith(QStringLiteral("\n\n")))
            body += u'\n';
        // Counted from the start of the day, as activityBlock takes the instant it is given as the
        // beginning: a date at 15:00 would leave out the morning and run into the next afternoon.
        return body + activityBlock(QHCalendar::current().startOfDay(date), notes, std::nullopt, now()) + u'\n';
    }
    }
    return heading;
}

// Ends in a blank line with or without tasks, since taskSections gives either nothing or text that
// ends in one.
QString QHDailyNoteService::defaultInitialBody(const QDateTime &date, const QList<std::shared_ptr<QHTask>> &activeTasks)
{
    return headingText(date) + QStringLiteral("\n\n") + taskSections(date, activeTasks);
}

// The heading must stand on the line right after the opening marker. The list's order wins over
// the position in the text: with taskBlockHeadings, a block that opens with "## Overdue" is
// returned even when one that opens with "## Due Today" comes earlier.
std::optional<QHRange> QHDailyNoteService::generatedBlockRange(const QString &text, const QStringList &headings)
{
    for (const QString &heading : headings) {
        const QString opening = noIndexOpen + u'\n' + heading;
        const qsizetype start = text.indexOf(opening);
        if (start < 0)
            continue;
        const qsizetype close = text.indexOf(noIndexClose, start + opening.size());
        // The closing marker belongs to the block: found at 50 for a block that starts at 10, its
        // 18 units give an end of 68 and a length of 58. A block that is not closed reaches to the
        // end of the text.
        const qsizetype end = close < 0 ? text.size() : close + noIndexClose.size();
        return QHRange { start, end - start };
    }
    return std::nullopt;
}

std::optional<QHRange> QHDailyNoteService::noIndexBlockRange(const QString &text, const QString &heading)
{
    return generatedBlockRange(text, { heading });
}

QHRange QHDailyNoteService::removalRange(const QHRange &block, const QString &text)
{
    // The block must start within the text, since std::clamp needs its lower bound not to exceed
    // the upper; an end beyond the text is drawn back to it.
    qsizetype end = std::clamp(block.end(), block.location, text.size());
    qsizetype taken = 0;
    while (isLineFeedAt(text, end)) {
        ++end;
        ++taken;
    }
    // Keep one line feed where the block sat in the middle of a line, so that what stood before
    // it and what follows do not end up on one line.
    const bool stoppedInText = end < text.size();
    // For "a", the block, two line feeds and "b", one line feed stays and "a\nb" is left. With
    // "a\n" before the block both go, and the result is the same.
    if (stoppedInText && taken > 0 && block.location > 0 && !isLineFeedAt(text, block.location - 1))
        --end;
    return { block.location, end - block.location };
}
