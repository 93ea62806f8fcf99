/*
 * Turns the snapshot's tasks into two dated sections and paints them with their click areas. On
 * each paint, layout sorts the tasks into sections by the view's clock, shares the family's rows
 * between them and works out the header counts. From that result paintContent draws either an
 * empty state or the sections, moving a y position down the page through the header helper and
 * paintRow. Both add to the same list of hits, so what can be clicked matches what was drawn. No
 * layout is kept between paints, which is why a repaint alone moves a task to Overdue.
 */
#include "TasksEntryView.h"

#include "QHSectionHeader.h"
#include "QHWidgetStyle.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>

namespace {

constexpr int kOverdueHour = 17;

// Gives an invalid time for a task without a date, so callers check dateDue first.
QDateTime localDue(const WidgetTask &task)
{
    return task.dateDue ? task.dateDue->toLocalTime() : QDateTime();
}

} // namespace

QString TasksWidget::displayName()
{
    return QCoreApplication::translate("TasksWidget", "Tasks");
}

QString TasksWidget::description()
{
    return QCoreApplication::translate(
        "TasksWidget", "Overdue and upcoming tasks, with what is due today at the top of Upcoming.");
}

QList<QHWidgetFamily> TasksWidget::supportedFamilies()
{
    return { QHWidgetFamily::medium, QHWidgetFamily::large, QHWidgetFamily::extraLarge,
        QHWidgetFamily::extraLargePortrait };
}

// Only the local day of the due date counts, not its hour: tasks due at 09:00 and at 23:00 on 3
// March both turn overdue at 17:00 that day.
QDateTime TasksWidgetView::cutoff(const QDateTime &dateDue)
{
    // A time the zone skips comes out as the next time that exists, a repeated one as its first.
    const QDateTime cut(dateDue.toLocalTime().date(), QTime(kOverdueHour, 0), Qt::LocalTime);
    return cut.isValid() ? cut : dateDue;
}

TasksWidgetView::Sections TasksWidgetView::sectionTasks(const QList<WidgetTask> &tasks, const QDateTime &now)
{
    // Today and the seven days after it fit in: at any hour of 3 March the horizon is 11 March
    // 00:00, so a task due late on 10 March is still listed and one due at that midnight is not.
    const QDateTime horizon = now.toLocalTime().date().addDays(8).startOfDay();
    const QDateTime end = horizon.isValid() ? horizon : now;
    Sections sections;
    for (const WidgetTask &task : tasks) {
        if (!task.dateDue)
            continue;
        // The cut-off is tested first and has no lower limit, so a task weeks old stays in
        // Overdue. The section comes from the date and the clock, not from the task's isOverdue
        // flag.
        if (now >= cutoff(*task.dateDue))
            sections.overdue.append(task);
        else if (*task.dateDue < end)
            sections.upcoming.append(task);
    }
    // Dated tasks go before undated ones and two undated ones count as equal, which keeps the
    // order consistent for the sort even though the loop above lets no undated task through.
    const auto earlier = [](const WidgetTask &a, const WidgetTask &b) {
        if (!a.dateDue || !b.dateDue)
            return a.dateDue && !b.dateDue;
        return *a.dateDue < *b.dateDue;
    };
    std::stable_sort(sections.overdue.begin(), sections.overdue.end(), earlier);
    std::stable_sort(sections.upcoming.begin(), sections.upcoming.end(), earlier);
    return sections;
}

// With 4 rows, 5 overdue and 1 upcoming, Overdue is first held to 2, Upcoming takes its 1, and the
// spare row goes back, giving 3 and 1. With 1 overdue and 9 upcoming the result is 1 and 3.
TasksWidgetView::RowSplit TasksWidgetView::rowSplit(int budget, qsizetype overdue, qsizetype upcoming)
{
    const qsizetype rows = qMax(0, budget);
    if (overdue == 0)
        return { 0, int(qMin(rows, upcoming)) };
    if (upcoming == 0)
        return { int(qMin(rows, overdue)), 0 };
    // A single row goes to Overdue. With no rows at all this is still 1, so the subtraction below
    // can reach -1, and the lower bounds of zero turn that into an empty split.
    const qsizetype half = qMax<qsizetype>(1, (rows + 1) / 2);
    const qsizetype first = qMin(half, overdue);
    const qsizetype shownUpcoming = qMax<qsizetype>(0, qMin(rows - first, upcoming));
    const qsizetype shownOverdue = qMax<qsizetype>(0, qMin(rows - shownUpcoming, overdue));
    return { int(shownOverdue), int(shownUpcoming) };
}

// Here listed is the length of the whole section, before it is cut to the rows. With 3 listed, a
// total of 7 gives 7, while a total of 2 or none gives 3.
qint64 TasksWidgetView::overdueHeaderCount(const QHWidgetData &data, qsizetype listed)
{
    return data.overdueCount && *data.overdueCount > listed ? *data.overdueCount : qint64(listed);
}

qint64 TasksWidgetView::upcomingHeaderCount(const QHWidgetData &data, qsizetype listed)
{
    // The section holds today's tasks as well, so both totals are added and a missing one counts
    // as zero: 2 today and 5 upcoming against 4 listed gives 7.
    const qint64 total = data.todayCount.value_or(0) + data.upcomingCount.value_or(0);
    return total > listed ? total : qint64(listed);
}

std::optional<QString> TaskRowView::dueCaption(const WidgetTask &task, bool showsDay, const QDateTime &now)
{
    if (!task.dateDue || (!task.isOverdue && !showsDay))
        return std::nullopt;
    const QDate due = localDue(task).date();
    const QDate today = now.toLocalTime().date();
    // Tested before the overdue flag, because a task can be marked overdue on the very day it is
    // due.
    if (due == today)
        return QStringLiteral("Today");
    if (task.isOverdue) {
        if (due == today.addDays(-1))
            return QStringLiteral("Yesterday");
        return QLocale().toString(due, QStringLiteral("d MMM"));
    }
    if (due == today.addDays(1))
        return QStringLiteral("Tomorrow");
    // A weekday is clear enough because the section ends seven days ahead: on a Wednesday, the one
    // date that shares the weekday name is next Wednesday, as today has its own word.
    return QLocale().toString(due, QStringLiteral("ddd"));
}

TasksEntryView::TasksEntryView(QHWidgetFamily family, QWidget *parent)
    : QHWidgetView(QString::fromLatin1(TasksWidget::kind), family, parent)
{
}

int TasksEntryView::rowBudget(QHWidgetFamily family)
{
    // There is no default label, so a compiler can warn when a family is added without a budget.
    // Small is named for that reason, though the widget does not offer it.
    switch (family) {
    case QHWidgetFamily::large:
        return 10;
    case QHWidgetFamily::extraLarge:
        return 12;
    case QHWidgetFamily::extraLargePortrait:
        return 18;
    case QHWidgetFamily::small:
    case QHWidgetFamily::medium:
        break;
    }
    return 4;
}

TasksEntryView::Layout TasksEntryView::layout() const
{
    const QHWidgetData &data = entry().data;
    Layout layout;
    if (data.dueSoonTasks.isEmpty())
        return layout;
    const TasksWidgetView::Sections sections = TasksWidgetView::sectionTasks(data.dueSoonTasks, now());
    const TasksWidgetView::RowSplit split
        = TasksWidgetView::rowSplit(rowBudget(family()), sections.overdue.size(), sections.upcoming.size());
    layout.overdueRows = sections.overdue.mid(0, split.overdue);
    layout.upcomingRows = sections.upcoming.mid(0, split.upcoming);
    // The counts use the full sections, not the rows cut from them: 6 overdue and 3 upcoming at
    // medium show 2 rows each under headers of at least 6 and 3.
    layout.overdueCount = TasksWidgetView::overdueHeaderCount(data, sections.overdue.size());
    layout.upcomingCount = TasksWidgetView::upcomingHeaderCount(data, sections.upcoming.size());
    // Every budget is at least 4, so an empty split means that both sections are empty: the
    // snapshot has tasks, but they are undated or lie beyond the horizon.
    layout.state = split.overdue == 0 && split.upcoming == 0 ? Layout::State::nothingDue : Layout::State::sections;
    return layout;
}

void TasksEntryView::paintContent(QPainter &painter, const QRect &content, QList<QHWidgetHit> &hits)
{
    const QPalette colours = palette();
    const Layout shown = layout();
    // Draws a header at y and returns the y just below it. When the header reports a pencil
    // rectangle, that area becomes the new-note hit.
    const auto header = [&](const QHSectionHeader &row, int y) {
        if (const std::optional<QRect> pencil
            = row.paint(painter, QRect(content.left(), y, content.width(), 0), colours))
            hits.append({ *pencil, QHSectionHeader::newNoteLink(), QHSectionHeader::newNoteHelp() });
        return y + QHSectionHeader::kHeight;
    };
    // An empty state: its texts in the middle of what the header leaves.
    const auto emptyState = [&](const QList<std::pair<QString, QFont>> &lines) {
        const int top = header({ TasksWidget::displayName(), std::nullopt, true }, content.top());
        int height = 0;
        for (const auto &line : lines)
            height += QHWidgetStyle::lineHeight(line.second);
        // QRect's bottom is the last row inside, hence the 1. With the header ending at 40, the
        // content at 140 and 30 of text, the text starts at 40 + 70 / 2 = 75.
        int y = top + (content.bottom() + 1 - top - height) / 2;
        for (int i = 0; i < lines.size(); ++i) {
            const int lineHeight = QHWidgetStyle::lineHeight(lines[i].second);
            QHWidgetStyle::drawLine(painter, QRect(content.left(), y, content.width(), lineHeight), lines[i].second,
                i == 0 ? QHWidgetStyle::secondary(colours) : QHWidgetStyle::tertiary(colours), lines[i].first);
            y += lineHeight;
        }
    };

    switch (shown.state) {
    case Layout::State::noTasks:
        emptyState(
            { { QCoreApplication::translate("TasksWidget", "No tasks yet"), QHWidgetStyle::font(12, QFont::Medium) },
                { QCoreApplication::translate("TasksWidget", "Open Quillhive to refresh"), QHWidgetStyle::font(11) } });
        return;
    case Layout::State::nothingDue:
        emptyState({ { QCoreApplication::translate("TasksWidget", "Nothing due in the next week"),
            QHWidgetStyle::font(12) } });
        return;
    case Layout::State::sections:
        break;
    }

    int y = content.top();
    if (!shown.overdueRows.isEmpty()) {
        y = header({ QStringLiteral("Overdue"), shown.overdueCount, true }, y) + 6;
        // Nothing below checks that a row still fits in the content, so the row budget is what
        // limits the height.
        for (const WidgetTask &task : shown.overdueRows)
            y = paintRow(painter, content, y, task, false, hits);
    }
    if (!shown.upcomingRows.isEmpty()) {
        // Without an Overdue section above, this header starts at the top with no 12-pixel gap.
        // The flag also goes to the header, so just one header per layout gets true.
        const bool first = shown.overdueRows.isEmpty();
        y = header({ QStringLiteral("Upcoming"), shown.upcomingCount, first }, first ? y : y + 12) + 6;
        for (const WidgetTask &task : shown.upcomingRows)
            y = paintRow(painter, content, y, task, true, hits);
    }
}

// Paints the dot, the text and a second line with note title and caption, and returns the y where
// the next row starts. The 3 pixels added at each end leave a gap of 6 between the click areas of
// neighbouring rows.
int TasksEntryView::paintRow(
    QPainter &painter, const QRect &content, int y, const WidgetTask &task, bool showsDay, QList<QHWidgetHit> &hits)
{
    const QPalette colours = palette();
    const QFont textFont = QHWidgetStyle::font(14);
    const QFont noteFont = QHWidgetStyle::font(12);
    const QFont captionFont = QHWidgetStyle::font(12, QFont::DemiBold);
    const int textHeight = QHWidgetStyle::lineHeight(textFont);
    // Title and caption use different weights, so the taller one sets the height of the line they
    // share.
    const int secondHeight = qMax(QHWidgetStyle::lineHeight(noteFont), QHWidgetStyle::lineHeight(captionFont));
    y += 3;
    const int top = y;
    const QColor mark = task.isOverdue ? QHWidgetStyle::overdueRed() : QHWidgetStyle::secondary(colours);
    QHWidgetStyle::paintDot(painter, QRectF(content.left(), top, 10, 18), 8, task.isOverdue, mark);
    const int left = content.left() + 10 + 6;
    const int width = content.right() + 1 - left;
    QHWidgetStyle::drawLine(
        painter, QRect(left, top, width, textHeight), textFont, QHWidgetStyle::primary(colours), task.text);
    const int second = top + textHeight + 2;
    const std::optional<QString> caption = TaskRowView::dueCaption(task, showsDay, now());
    // The caption keeps its room; the note title is cut first.
    const int captionWidth = caption ? qMin(width, QHWidgetStyle::width(captionFont, *caption)) : 0;
    // With a width of 200 and a caption of 60, the title has 135: a title of 180 is cut to that
    // and the caption runs from 140 to 200, while a title of 50 puts the caption at 55.
    const int noteRoom = qMax(0, width - (caption ? captionWidth + 5 : 0));
    const int noteWidth = qMin(noteRoom, QHWidgetStyle::width(noteFont, task.noteTitle));
    QHWidgetStyle::drawLine(painter, QRect(left, second, noteWidth, secondHeight), noteFont,
        QHWidgetStyle::secondary(colours), task.noteTitle);
    if (caption) {
        const int captionLeft = left + noteWidth + (noteWidth > 0 ? 5 : 0);
        QHWidgetStyle::drawLine(painter, QRect(captionLeft, second, captionWidth, secondHeight), captionFont,
            task.isOverdue ? QHWidgetStyle::overdueRed() : widgetAccent(), *caption);
    }
    // The dot's box is 18 high, so the row is never shorter than that, even with small fonts.
    const int bottom = qMax(second + secondHeight, top + 18);
    hits.append({ QRect(content.left(), top, content.width(), bottom - top), widgetTaskLink(task) });
    return bottom + 3;
}
