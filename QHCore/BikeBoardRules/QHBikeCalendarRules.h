#pragma once
// The rules of the Bike Board's calendar, which shows the board's rows on the days of their due
// dates in week rows from a year back to a year ahead: the weeks, which one is at the top of a
// scroll offset, the rows of each day and the signature that tells whether a day changed, where
// the pane, the day cells and their chips go, the chips' tones, the scroll of a drag held near an
// edge, the size of a day's list and the check every computed frame passes. Frames are in Qt's
// coordinates (origin at the top left). Pure but for the check's log line; callers pass today.

#include "QHCore/NoteFiles/QHBikeTaskScanner.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace QHBikeCalendar {

using Rows = QList<QHBikeTaskEntry>;
// The selected row: its file path and row id.
using Key = std::pair<QString, QString>;

inline constexpr int paneWidth = 440;
inline constexpr int weekRowHeight = 88;
inline constexpr int weekRowSpacing = 1;
inline constexpr int rowPitch = weekRowHeight + weekRowSpacing;
inline constexpr int dayCellHeight = rowPitch - 2;
inline constexpr int chipPitch = 28;
inline constexpr int popoverWidth = 280;
inline constexpr int popoverChipWidth = 260;
inline constexpr int popoverMaxHeight = 420;
inline constexpr int scrollMilliseconds = 250;
// Weeks begin on Monday, as in the daily-notes calendar of the sidebar, in every locale.
inline constexpr Qt::DayOfWeek firstWeekday = Qt::Monday;

// ---- Weeks ----
QDate weekStart(QDate day);
// From the week holding the day a year before today to the last week starting at most a year
// after it, one start a week, ascending.
QList<QDate> weekStartDates(QDate today);
std::optional<qsizetype> weekIndex(const QList<QDate> &weekStarts, QDate day);
// The week row at the top for a scroll offset (0 at the top of the weeks): the row that holds the
// offset plus half a row; the first week when that is out of range; none without weeks.
std::optional<QDate> topVisibleWeekStart(const QList<QDate> &weekStarts, qreal offset);
// The offset that brings the week row to the top, as far as the weeks scroll.
qreal scrollTarget(qsizetype weekIndex, qreal documentHeight, qreal visibleHeight);
// The day a month step from the top week lands on (its week is then scrolled to).
QDate monthStep(QDate topWeekStart, int months);

// ---- Texts, in the user's locale ----
// "MMMM yyyy" of the week's fourth day.
QString monthTitle(QDate weekStart);
// The day of the month; on the first "1 Mar" ("MMM").
QString dayNumberText(QDate day);
// "EEEE, d MMMM", heading the list of a day's rows.
QString dayListTitle(QDate day);
// The very short stand-alone names of the weekdays, in the order of the week rows.
QStringList weekdayInitials();

// ---- Rows and days ----
// "done" and "canceled" exactly.
bool isClosed(const QString &status);
bool isOverdue(QDate day, QDate today, const QString &status);
// The day holds a row that is not closed and lies before today.
bool dayIsOverdue(QDate day, QDate today, const Rows &rows);
bool selectionMatches(const std::optional<Key> &key, const QHBikeTaskEntry &row);
// The rows under the local day of their "data-due" value, in the given order; rows without a
// value that is exactly a "yyyy-MM-dd" day are left out.
QHash<QDate, Rows> entriesByDay(const Rows &rows);
// Of what a day cell shows: its rows' ids (or words), statuses, due values and words, whether it
// holds the selected row and whether it is today. Stable within one run only.
size_t daySignature(const Rows &rows, bool containsSelection, bool isToday);

// ---- Frames ----
// The rectangle when every component is finite; else an empty one, and the first failure of each
// key in the run is logged with qWarning.
QRectF finiteFrame(const QString &key, const QRectF &rect);
// The frame on whole pixels, its edges rounded, so neighbours keep their gaps.
QRect pixelFrame(const QRectF &frame);

struct PaneLayout {
    QRectF previousMonth;
    QRectF nextMonth;
    QRectF today;
    QRectF title;
    std::array<QRectF, 7> weekdays;
    QRectF scroll;
};
// None when the pane is no wider than its 10-point insets.
std::optional<PaneLayout> paneLayout(qreal width, qreal height);
// The grid is laid out again only for a usable width that moved by more than half a point.
bool gridNeedsLayout(qreal contentWidth, qreal lastWidth);
qreal documentHeight(qsizetype weeks);
QRectF dayCellFrame(qsizetype week, int weekday, qreal contentWidth);

struct DayCellLayout {
    QRectF dayNumber;
    // The frames of the chips shown, from the top; the others are hidden.
    QList<QRectF> chips;
    // Rows without a shown chip, counted under them as "+N".
    qsizetype rest = 0;
    QRectF overflow;
};
DayCellLayout dayCellLayout(qreal width, qreal height, qsizetype chips);
QRectF chipLabelFrame(qreal width, qreal height);

// ---- Chips ----
enum class ChipTone { red, green, gray, blue };
ChipTone chipTone(const QString &status, bool overdue);
qreal chipFillAlpha(bool selected);

// ---- Dragging ----
// The offset after one dragging update at y (0 at the top of the visible weeks): 12 points up
// within 30 of the top, down within 30 of the bottom, kept inside the weeks; none when it stays.
std::optional<qreal> autoscrollOffset(qreal y, qreal visibleHeight, qreal offset, qreal documentHeight);

// ---- A day's list ----
struct DayListSize {
    int width = popoverWidth;
    int height = 0;
    bool scrolls = false;
};
DayListSize dayListSize(qsizetype rows);

} // namespace QHBikeCalendar
