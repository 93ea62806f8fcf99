// The Bike Board calendar's rules as tables: the range of weeks, the top week of a scroll offset,
// month steps, the rows of each day and their signatures, the frames of the pane, the grid, a day
// cell and its chips, chip tones, the scroll of a drag near an edge, the size of a day's list, the
// texts in a fixed locale and the frame check's one log line per key.

#include "QHCore/BikeBoardRules/QHBikeCalendarRules.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace QHBikeCalendar;

// Every row has the same fileURL, so the selection tests can tell rows apart only by bikeRowID. A
// due of nullopt leaves data-due out of the attributes, while an empty string puts an empty value
// in, and the tests treat these as two separate inputs.
QHBikeTaskEntry row(const QString &id, const QString &status, const std::optional<QString> &due)
{
    QHBikeTaskEntry entry;
    entry.fileURL = QStringLiteral("/o/Plan.bike");
    entry.bikeRowID = id;
    entry.text = QStringLiteral("Row ") + id;
    entry.status = status;
    entry.isTask = true;
    if (due)
        entry.attributes.insert(QStringLiteral("data-due"), *due);
    return entry;
}

// This sits at namespace scope because Qt takes the message handler as a plain function pointer,
// which can't capture a local list. The test that uses it clears it first.
QStringList messages;
void record(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages.append(message);
}

} // namespace

TEST(BikeCalendarRules, WeeksRunFromTheWeekOfADayAYearBackToAYearAhead)
{
    // 29 February 2024 has no counterpart a year away, so addMonths gives 28 February on both
    // sides. The expectations use the same addMonths calls, so they hold for that clamped day too.
    for (const QDate today : { QDate(2026, 3, 10), QDate(2026, 2, 28), QDate(2024, 2, 29), QDate(2026, 12, 31) }) {
        const QList<QDate> weeks = weekStartDates(today);
        ASSERT_FALSE(weeks.isEmpty());
        // Two years are 730 or 731 days, which is 104 weeks and 2 or 3 days, so a part week at
        // either end keeps the count within these bounds.
        EXPECT_GE(weeks.size(), 104) << today.toString(Qt::ISODate).toStdString();
        EXPECT_LE(weeks.size(), 106);
        const QDate back = today.addMonths(-12);
        // These two checks together say that the first week contains the day a year back: it
        // starts on or before that day and ends after it. The next two say the same of the last
        // week.
        EXPECT_LE(weeks.first(), back);
        EXPECT_GT(weeks.first().addDays(7), back);
        EXPECT_LE(weeks.last(), today.addMonths(12));
        EXPECT_GT(weeks.last().addDays(7), today.addMonths(12));
        for (qsizetype i = 0; i < weeks.size(); ++i) {
            EXPECT_EQ(weeks.at(i).dayOfWeek(), Qt::Monday);
            if (i > 0) {
                EXPECT_EQ(weeks.at(i - 1).daysTo(weeks.at(i)), 7);
            }
        }
    }
    const QList<QDate> weeks = weekStartDates(QDate(2026, 3, 10));
    // 10 March 2025 is itself a Monday, so it opens week 0, and Sunday the 16th still belongs to
    // it. 10 March 2026 is a Tuesday in the week of the 9th, 364 days or 52 weeks later. The
    // Sunday before the first week has no index.
    EXPECT_EQ(weeks.first(), QDate(2025, 3, 10));
    EXPECT_EQ(weekIndex(weeks, QDate(2025, 3, 16)), 0);
    EXPECT_EQ(weekIndex(weeks, QDate(2026, 3, 10)), 52);
    EXPECT_EQ(weekIndex(weeks, QDate(2025, 3, 9)), std::nullopt);
    EXPECT_EQ(weekIndex(weeks, QDate(2028, 1, 1)), std::nullopt);
    EXPECT_EQ(weekIndex({}, QDate(2026, 3, 10)), std::nullopt);
}

TEST(BikeCalendarRules, TheTopWeekOfAScrollOffsetAndMonthSteps)
{
    const QList<QDate> weeks = weekStartDates(QDate(2026, 3, 10));
    const struct {
        qreal offset;
        // Weeks are 89 points apart and the top week changes half way: 44 / 89 is 0.49 and stays
        // at week 0, while 45 / 89 is 0.51 and gives week 1. In the same way 133 is still week 1
        // and 134 is week 2. Offsets outside the document, below zero or far past the end, give
        // week 0.
        qsizetype week;
    } cases[] = { { 0, 0 }, { 44, 0 }, { 45, 1 }, { 89, 1 }, { 133, 1 }, { 134, 2 }, { 89 * 52, 52 }, { -45, 0 },
        { 1e7, 0 } };
    for (const auto &c : cases)
        EXPECT_EQ(topVisibleWeekStart(weeks, c.offset), weeks.at(c.week)) << c.offset;
    EXPECT_EQ(topVisibleWeekStart({}, 0), std::nullopt);

    // A month on from the week starting 28 April is the week of 28 May; back from it, 28 March's.
    const qsizetype april = *weekIndex(weeks, QDate(2025, 4, 28));
    EXPECT_EQ(weeks.at(april), QDate(2025, 4, 28));
    // monthStep need not return a Monday, so the two days are compared by their week. 28 May 2025
    // is a Wednesday in the week of the 26th, and 28 March a Friday in the week of the 24th.
    EXPECT_EQ(weekIndex(weeks, monthStep(weeks.at(april), 1)), weekIndex(weeks, QDate(2025, 5, 28)));
    EXPECT_EQ(weekStart(monthStep(weeks.at(april), 1)), QDate(2025, 5, 26));
    EXPECT_EQ(weekStart(monthStep(weeks.at(april), -1)), QDate(2025, 3, 24));

    // Week 10 starts at 10 * 89 = 890. Week 104 would start at 9256, which is cut to the largest
    // offset, 9000 - 500 = 8500. A document shorter than the view would give a negative limit, so
    // the target stays 0.
    EXPECT_EQ(scrollTarget(10, 9000, 500), 890);
    EXPECT_EQ(scrollTarget(104, 9000, 500), 8500);
    EXPECT_EQ(scrollTarget(3, 200, 500), 0);
}

TEST(BikeCalendarRules, RowsGoOnTheLocalDayOfAPlainDueDate)
{
    // Only a and f carry a plain, real date. The others have a time, free text, an empty value, no
    // attribute and a day that doesn't exist, 30 February.
    const QList<QHBikeTaskEntry> rows { row("a", "todo", "2025-03-05"), row("b", "todo", "2025-03-05T10:00"),
        row("c", "todo", "5 March 2025"), row("d", "todo", ""), row("e", "todo", std::nullopt),
        row("f", "done", "2025-03-05"), row("g", "todo", "2025-02-30") };
    const QHash<QDate, Rows> days = entriesByDay(rows);
    // A count of one also shows that the unreadable dates were not gathered under an invalid QDate
    // key.
    ASSERT_EQ(days.size(), 1);
    const Rows march5 = days.value(QDate(2025, 3, 5));
    ASSERT_EQ(march5.size(), 2);
    EXPECT_EQ(march5.at(0).bikeRowID, QStringLiteral("a"));
    EXPECT_EQ(march5.at(1).bikeRowID, QStringLiteral("f"));

    // Past days with an open row are overdue; closed rows never are.
    const QDate today(2025, 3, 10);
    // The open row a makes the day overdue, although f on the same day is done. The day itself
    // must lie before today, so today with the same rows is not overdue.
    EXPECT_TRUE(dayIsOverdue(QDate(2025, 3, 5), today, march5));
    EXPECT_FALSE(dayIsOverdue(QDate(2025, 3, 5), today, { row("x", "done", {}), row("y", "canceled", {}) }));
    EXPECT_FALSE(dayIsOverdue(today, today, march5));
    // The status is matched by its exact spelling: only "canceled" with one l closes a row, so
    // "cancelled" counts as open.
    EXPECT_TRUE(isOverdue(QDate(2025, 3, 5), today, QStringLiteral("cancelled")));
    EXPECT_FALSE(isOverdue(QDate(2025, 3, 5), today, QStringLiteral("canceled")));

    // A key matches on file and row id together. Row f is in the same file but has another id, a
    // row without an id can't be matched, and no key matches nothing.
    const std::optional<Key> key = Key { QStringLiteral("/o/Plan.bike"), QStringLiteral("a") };
    EXPECT_TRUE(selectionMatches(key, march5.at(0)));
    EXPECT_FALSE(selectionMatches(key, march5.at(1)));
    QHBikeTaskEntry noID = march5.at(0);
    noID.bikeRowID.reset();
    EXPECT_FALSE(selectionMatches(key, noID));
    EXPECT_FALSE(selectionMatches(std::nullopt, march5.at(0)));
}

TEST(BikeCalendarRules, ADaySignatureChangesWithWhatTheCellShows)
{
    const Rows rows { row("a", "todo", "2025-03-05"), row("b", "done", "2025-03-05") };
    const size_t base = daySignature(rows, false, false);
    EXPECT_EQ(daySignature(Rows(rows), false, false), base);
    Rows restated = rows;
    restated[0].status = QStringLiteral("started");
    Rows reworded = rows;
    reworded[1].text = QStringLiteral("Other words");
    Rows reordered { rows.at(1), rows.at(0) };
    // Each variant differs from the base in one respect: a status, a text, the order, the first
    // flag, the second flag or the number of rows.
    for (const size_t other : { daySignature(restated, false, false), daySignature(reworded, false, false),
             daySignature(reordered, false, false), daySignature(rows, true, false), daySignature(rows, false, true),
             daySignature({ rows.at(0) }, false, false) })
        EXPECT_NE(other, base);
    // The last flag only flips the lowest bit of the number, so switching it on and off leads back
    // to the same signature.
    EXPECT_EQ(daySignature(rows, false, true), base ^ 1);
}

TEST(BikeCalendarRules, PaneGridAndCellFrames)
{
    // Margins of 10 leave 420 points, which gives seven weekday columns of 60, the last at 10 + 6
    // * 60 = 370. The right-hand items are placed from the right edge: the next button ends at 430
    // and the today button 6 points before it begins.
    const std::optional<PaneLayout> pane = paneLayout(440, 600);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->previousMonth, QRectF(10, 4, 18, 18));
    EXPECT_EQ(pane->nextMonth, QRectF(412, 4, 18, 18));
    EXPECT_EQ(pane->today, QRectF(354, 5, 52, 18));
    EXPECT_EQ(pane->title, QRectF(28, 4, 318, 18));
    EXPECT_EQ(pane->weekdays.at(0), QRectF(10, 28, 60, 12));
    EXPECT_EQ(pane->weekdays.at(6), QRectF(370, 28, 60, 12));
    EXPECT_EQ(pane->scroll, QRectF(10, 42, 420, 552));
    // The scroll area starts at 42, below the bottom of a pane 30 high, so its height is held at 0
    // instead of going negative. A width of 20 is used up by the two margins and gives no layout.
    EXPECT_EQ(paneLayout(440, 30)->scroll.height(), 0);
    EXPECT_FALSE(paneLayout(20, 600));

    // The first argument is the present width and the second the one last laid out. A change of
    // 0.4 is ignored and one of 0.6 counts, while a width with no room for columns asks for
    // nothing.
    EXPECT_TRUE(gridNeedsLayout(420, 0));
    EXPECT_FALSE(gridNeedsLayout(420.4, 420));
    EXPECT_TRUE(gridNeedsLayout(420.6, 420));
    EXPECT_FALSE(gridNeedsLayout(20, 0));
    EXPECT_EQ(documentHeight(105), 105 * 89 - 1);
    EXPECT_EQ(documentHeight(0), 0);
    // Seven columns 2 apart across 426 points.
    const QRectF cell = dayCellFrame(1, 2, 426);
    // Six gaps of 2 leave 414 points, and 414 / 7 = 59.14 is taken as 59. Columns are therefore 61
    // apart, so column 2 starts at 122, and row 1 starts at 89.
    EXPECT_EQ(cell, QRectF(122, 89, 59, 87));
    // QRect::right() is the last pixel inside the rectangle, so a gap of 2 between cells shows as
    // 61 - 58 = 3.
    EXPECT_EQ(pixelFrame(dayCellFrame(0, 1, 426)).left() - pixelFrame(dayCellFrame(0, 0, 426)).right(), 3);
    // The edges are rounded, not the size: 0.4 goes to 0 and the right edge 10.6 to 11, so the
    // width is 11 although 10.2 alone would round to 10.
    EXPECT_EQ(pixelFrame(QRectF(0.4, 0.6, 10.2, 5)), QRect(0, 1, 11, 5));

    const struct {
        qreal height;
        qsizetype rows;
        qsizetype chips;
        // A height of 87 takes two chips, as they start at 17, are 26 high and 28 apart. If the
        // rows don't all fit, one chip place is given up for the overflow text, so three rows show
        // one chip and "+2". At 40 the first chip would end at 43, so even a single row becomes
        // "+1".
        QString overflow;
    } cells[] = { { 87, 0, 0, "" }, { 87, 1, 1, "" }, { 87, 2, 2, "" }, { 87, 3, 1, "+2" }, { 87, 7, 1, "+6" },
        { 40, 1, 0, "+1" }, { 40, 0, 0, "" }, { 120, 3, 3, "" }, { 120, 5, 2, "+3" } };
    for (const auto &c : cells) {
        const DayCellLayout layout = dayCellLayout(120, c.height, c.rows);
        EXPECT_EQ(layout.chips.size(), c.chips) << c.height << " " << c.rows;
        // With nothing left over the expected text is empty, and Qt compares a null QString equal
        // to an empty one.
        EXPECT_EQ(layout.rest >= 1 ? QStringLiteral("+%1").arg(layout.rest) : QString(), c.overflow);
    }
    const DayCellLayout two = dayCellLayout(120, 87, 3);
    EXPECT_EQ(two.dayNumber, QRectF(3, 2, 114, 13));
    EXPECT_EQ(two.chips.at(0), QRectF(2, 17, 116, 26));
    EXPECT_EQ(dayCellLayout(120, 87, 2).chips.at(1), QRectF(2, 45, 116, 26));
    EXPECT_EQ(two.overflow, QRectF(2, 76, 116, 10));
    EXPECT_EQ(chipLabelFrame(260, 28), QRectF(3, 1, 254, 26));
}

TEST(BikeCalendarRules, ChipTonesAutoscrollAndTheDayList)
{
    const struct {
        QString status;
        bool overdue;
        ChipTone tone;
    } tones[] = { { "done", false, ChipTone::green }, { "canceled", false, ChipTone::gray },
        { "todo", false, ChipTone::blue }, { "waiting", false, ChipTone::blue }, { "todo", true, ChipTone::red },
        { "", false, ChipTone::blue } };
    for (const auto &c : tones)
        EXPECT_EQ(chipTone(c.status, c.overdue), c.tone) << c.status.toStdString();
    EXPECT_EQ(chipFillAlpha(true), 0.3);
    EXPECT_EQ(chipFillAlpha(false), 0.2);

    // A drag within 30 points of an edge moves 12 points that way, never past either end.
    const struct {
        qreal y;
        qreal offset;
        // Here nullopt means that the offset doesn't change. The limit is 9000 - 500 = 8500, so
        // 8495 moves by only 5 and 8500 not at all, and from 5 the step of 12 stops at 0.
        std::optional<qreal> moved;
    } drags[] = { { 10, 100, 88 }, { 29, 100, 88 }, { 30, 100, std::nullopt }, { 250, 100, std::nullopt },
        { 471, 100, 112 }, { 495, 100, 112 }, { 10, 5, 0 }, { 10, 0, std::nullopt }, { 495, 8495, 8500 },
        { 495, 8500, std::nullopt } };
    for (const auto &c : drags)
        EXPECT_EQ(autoscrollOffset(c.y, 500, c.offset, 9000), c.moved) << c.y << " " << c.offset;
    // A document shorter than the view has no room to scroll, so a drag at the edge moves nothing.
    EXPECT_EQ(autoscrollOffset(495, 500, 0, 300), std::nullopt);

    EXPECT_EQ(dayListSize(11).height, 396);
    EXPECT_FALSE(dayListSize(11).scrolls);
    // Eleven rows are shown in full at 396 points. With twelve the height is 420 and the list
    // scrolls.
    EXPECT_EQ(dayListSize(12).height, 420);
    EXPECT_TRUE(dayListSize(12).scrolls);
    EXPECT_EQ(dayListSize(12).width, 280);
}

TEST(BikeCalendarRules, TextsInTheUsersLocale)
{
    // A default-constructed QLocale is the current default, kept here because setDefault changes
    // it for the whole process and later tests must find it as it was.
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    // The week of 28 April 2025 runs to 4 May and has four days in May, so it is titled May. The
    // week before ends on 27 April and stays in April.
    EXPECT_EQ(monthTitle(QDate(2025, 4, 28)), QStringLiteral("May 2025"));
    EXPECT_EQ(monthTitle(QDate(2025, 4, 21)), QStringLiteral("April 2025"));
    EXPECT_EQ(dayNumberText(QDate(2025, 3, 1)), QStringLiteral("1 Mar"));
    EXPECT_EQ(dayNumberText(QDate(2025, 3, 2)), QStringLiteral("2"));
    EXPECT_EQ(dayListTitle(QDate(2025, 3, 5)), QStringLiteral("Wednesday, 5 March"));
    EXPECT_EQ(weekdayInitials(), QStringList({ "M", "T", "W", "T", "F", "S", "S" }));
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(monthTitle(QDate(2025, 4, 21)), QStringLiteral("April 2025"));
    // Only the first of a month carries the month's name, and its short form comes from the
    // locale, here with the German full stop.
    EXPECT_EQ(dayNumberText(QDate(2025, 10, 1)), QStringLiteral("1 Okt."));
    QLocale::setDefault(previous);
}

TEST(BikeCalendarRules, ANonFiniteFrameIsEmptyAndLoggedOncePerKey)
{
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(record);
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    EXPECT_EQ(finiteFrame(QStringLiteral("testA"), QRectF(1, 2, 3, 4)), QRectF(1, 2, 3, 4));
    // Both bad frames under testA come back empty, but only the first is logged, so with testB's
    // one there are two messages. The finite frame before them passes unchanged and logs nothing.
    EXPECT_EQ(finiteFrame(QStringLiteral("testA"), QRectF(nan, 2, 3, 4)), QRectF());
    EXPECT_EQ(finiteFrame(QStringLiteral("testA"), QRectF(1, 2, inf, 4)), QRectF());
    EXPECT_EQ(finiteFrame(QStringLiteral("testB"), QRectF(1, 2, 3, nan)), QRectF());
    // The handler goes back before the ASSERT, which can leave the test early and would otherwise
    // keep record installed for later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("QHBikeBoard GEOMETRY: non-finite frame from testA: {{")))
        << messages.at(0).toStdString();
    EXPECT_TRUE(messages.at(1).startsWith(QStringLiteral("QHBikeBoard GEOMETRY: non-finite frame from testB: ")));
}
