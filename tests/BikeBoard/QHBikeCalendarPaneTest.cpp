// The Bike Board's calendar offscreen over the board's fixture: the pane beside the board with the
// rows on their days, refills only of days that changed, a selected card's week scrolled into
// view, a card dropped on a day (into the file, or into the open editor in one undo step), a chip
// dropped on a lane, drops from outside refused, the day list and its chips.

#include "QHBikeBoardTestCase.h"

#include "QHCore/BikeBoardRules/QHBikeCalendarRules.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/BikeBoard/QHBikeBoardLanes.h"
#include "Quillhive/BikeBoard/QHBikeCalendarDayCell.h"
#include "Quillhive/BikeBoard/QHBikeCalendarPane.h"
#include "Quillhive/BikeBoard/QHBikeCardView.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

using QHBikeBoardFixture::ids;
using QHBikeBoardFixture::scannedRow;

// The drop of what a drag from the source carries, as the target takes it when the drag ends.
bool dropOn(QWidget *source, const QHBikeTaskEntry &row, QHBikeCalendarDayCell *cell)
{
    const std::unique_ptr<QMimeData> data(QHBikeBoardDrops::mimeData(row));
    return cell->takeDrop(data.get(), source);
}

class BikeBoardCalendar : public BikeBoard {
protected:
    QHBikeCalendarPane *pane() const { return board->calendarPane(); }
    void showCalendar()
    {
        if (!board->isCalendarVisible())
            board->calendarToggle()->click();
        QHEventWait::wait(20);
    }
    QHBikeCalendarDayCell *cell(int offset) const { return pane()->dayCell(QDate::currentDate().addDays(offset)); }
};

} // namespace

TEST_F(BikeBoardCalendar, ThePaneShowsBesideTheBoardWithEachRowOnItsDay)
{
    EXPECT_TRUE(board->calendarToggle()->isEnabled());
    EXPECT_EQ(
        board->calendarToggle()->toolTip(), QStringLiteral("Calendar — drop a card on a day to set its due date"));
    EXPECT_FALSE(pane()->isVisible());
    // Hidden, the pane takes no room and the board reaches to 10 points from the edge.
    QScrollArea *boardScroll = board->findChild<QScrollArea *>(QStringLiteral("bikeBoardScroll"));
    ASSERT_TRUE(boardScroll);
    EXPECT_EQ(boardScroll->geometry().right() + 1, board->width() - 10);

    showCalendar();
    ASSERT_TRUE(pane()->isVisible());
    EXPECT_EQ(pane()->width(), 440);
    EXPECT_EQ(pane()->geometry().right() + 1, board->width() - 10);
    EXPECT_EQ(boardScroll->geometry().right() + 1, pane()->x());
    EXPECT_EQ(pane()->dayCellCount(), pane()->weekStartDates().size() * 7);
    EXPECT_GE(pane()->dayCellCount(), 728);
    // Opened on the current week, its month in the title.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(pane()->topVisibleWeekStart(), QHBikeCalendar::weekStart(today));
    EXPECT_EQ(pane()->titleLabel()->text(), QHBikeCalendar::monthTitle(QHBikeCalendar::weekStart(today)));
    EXPECT_EQ(cell(0)->height(), 87);

    // Today: p2, p26 and the garden's g1; one chip, the rest counted; the today border.
    QHBikeCalendarDayCell *todayCell = cell(0);
    ASSERT_TRUE(todayCell);
    EXPECT_TRUE(todayCell->isToday());
    ASSERT_EQ(todayCell->chips().size(), 3);
    EXPECT_TRUE(todayCell->chips().at(0)->isVisible());
    EXPECT_FALSE(todayCell->chips().at(1)->isVisible());
    EXPECT_EQ(todayCell->overflowText(), QStringLiteral("+2"));
    // Yesterday's open p1 is overdue: red number, red chip; p4, done a week on, is green.
    QHBikeCalendarDayCell *yesterday = cell(-1);
    ASSERT_EQ(yesterday->chips().size(), 1);
    EXPECT_EQ(yesterday->dayColor(), QHEditorColors::systemRed());
    EXPECT_EQ(yesterday->chips().first()->tone(), QHBikeCalendar::ChipTone::red);
    EXPECT_EQ(yesterday->chips().first()->toolTip(),
        Qt::convertFromPlainText("Sketch the beds — Plan", Qt::WhiteSpaceNormal));
    ASSERT_EQ(cell(7)->chips().size(), 1);
    EXPECT_EQ(cell(7)->chips().first()->tone(), QHBikeCalendar::ChipTone::green);
    EXPECT_TRUE(cell(1)->chips().isEmpty());
    EXPECT_EQ(cell(1)->overflowText(), QString());

    // Month steps and Today move the weeks, and the title follows.
    pane()->navButtons().at(1)->click();
    ASSERT_TRUE(QHEventWait::until([&] { return !pane()->isScrollAnimating(); }, 2000));
    const QDate stepped = QHBikeCalendar::monthStep(QHBikeCalendar::weekStart(today), 1);
    EXPECT_EQ(pane()->topVisibleWeekStart(), QHBikeCalendar::weekStart(stepped));
    EXPECT_EQ(pane()->titleLabel()->text(), QHBikeCalendar::monthTitle(QHBikeCalendar::weekStart(stepped)));
    pane()->todayButton()->click();
    ASSERT_TRUE(QHEventWait::until([&] { return !pane()->isScrollAnimating(); }, 2000));
    EXPECT_EQ(pane()->topVisibleWeekStart(), QHBikeCalendar::weekStart(today));

    // A resize under half a point lays nothing out again; hiding gives the room back.
    const int layouts = pane()->gridLayoutCount();
    window.resize(window.width(), window.height() + 30);
    QHEventWait::wait(20);
    EXPECT_EQ(pane()->gridLayoutCount(), layouts);
    board->calendarToggle()->click();
    EXPECT_FALSE(pane()->isVisible());
    EXPECT_EQ(boardScroll->geometry().right() + 1, board->width() - 10);
}

TEST_F(BikeBoardCalendar, TheSameRowsAgainRefillNoDayAndAChangedRowRefillsOnlyItsDay)
{
    showCalendar();
    const QList<QHBikeCalendarChip *> chips = cell(0)->chips();
    const int refills = pane()->refilledCellCount();
    board->rebuildBoard();
    EXPECT_EQ(pane()->refilledCellCount(), refills);
    EXPECT_EQ(cell(0)->chips(), chips);

    // p1, yesterday's, done: only yesterday is filled again, and no longer red.
    board->dropCard({ QStringLiteral("p1"), QStringLiteral("todo"), folder.plan() }, QStringLiteral("done"));
    waitForRewrite();
    EXPECT_EQ(pane()->refilledCellCount(), refills + 1);
    EXPECT_EQ(cell(-1)->chips().first()->tone(), QHBikeCalendar::ChipTone::green);
    EXPECT_EQ(cell(-1)->dayColor(), QHTheme::shared().bodyText());
    EXPECT_EQ(cell(0)->chips(), chips);
}

TEST_F(BikeBoardCalendar, SelectingACardDueNextWeekShowsThatWeekAndMarksItsChip)
{
    ASSERT_FALSE(pane()->isVisible());
    QHBikeCardView *card = board->card(QStringLiteral("p4"));
    ASSERT_TRUE(card);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    EXPECT_TRUE(board->isCalendarVisible());
    EXPECT_TRUE(pane()->isVisible());
    ASSERT_TRUE(QHEventWait::until([&] { return !pane()->isScrollAnimating(); }, 2000));
    const QDate due = QDate::currentDate().addDays(7);
    EXPECT_EQ(pane()->topVisibleWeekStart(), QHBikeCalendar::weekStart(due));
    ASSERT_EQ(cell(7)->chips().size(), 1);
    EXPECT_TRUE(cell(7)->chips().first()->isSelected());
    EXPECT_TRUE(board->card(QStringLiteral("p4"))->isSelected());

    // Another selection refills the two days it touches, no more.
    const int refills = pane()->refilledCellCount();
    QHBikeCardView *other = board->card(QStringLiteral("p1"));
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    EXPECT_EQ(pane()->refilledCellCount(), refills + 2);
    EXPECT_FALSE(cell(7)->chips().first()->isSelected());
    EXPECT_TRUE(cell(-1)->chips().first()->isSelected());
}

TEST_F(BikeBoardCalendar, ACardDraggedOntoADayBecomesDueThatDayInItsFile)
{
    showCalendar();
    const QDate tenth = QDate::currentDate().addMonths(1).addDays(10 - QDate::currentDate().addMonths(1).day());
    pane()->scrollTo(tenth, false);
    QHBikeCalendarDayCell *target = pane()->dayCell(tenth);
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->visibleRegion().boundingRect().contains(target->rect().center()));
    const QSet<QString> before = ids(folder.plan());
    QHBikeCardView *card = board->card(QStringLiteral("p6"));
    ASSERT_TRUE(card);
    QSignalSpy beeps(board, &QHBikeBoardViewController::beeped);
    EXPECT_TRUE(dropOn(card, card->entry(), target));
    waitForRewrite();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    EXPECT_EQ(beeps.size(), 0);
    EXPECT_EQ(scannedRow(folder.plan(), QStringLiteral("p6"))->due(), tenth.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(ids(folder.plan()), before);
    EXPECT_TRUE(QHBikeBoardFixture::wellFormed(folder.plan()));
    ASSERT_EQ(pane()->dayCell(tenth)->chips().size(), 1);
    EXPECT_EQ(pane()->dayCell(tenth)->chips().first()->entry().bikeRowID, QStringLiteral("p6"));
}

TEST_F(BikeBoardCalendar, WithTheOutlineOpenADayDropChangesTheEditorInOneUndoStep)
{
    openPlanInEditor();
    showCalendar();
    QSignalSpy rewrites(board, &QHBikeBoardViewController::rewriteFinished);
    QHUndoManager *undo = editor->textView()->undoManager();
    ASSERT_FALSE(undo->canUndo());
    const QDate day = QDate::currentDate().addDays(2);
    board->dropCardOnDay({ QStringLiteral("p6"), QStringLiteral("todo"), folder.plan() }, day);
    EXPECT_EQ(QHBikeBoard::row(board->entries(), folder.plan(), QStringLiteral("p6"))->due(),
        day.toString(QStringLiteral("yyyy-MM-dd")));
    ASSERT_EQ(cell(2)->chips().size(), 1);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(undo->canUndo());
    QHEventWait::wait(300);
    EXPECT_EQ(rewrites.size(), 0);
}

TEST_F(BikeBoardCalendar, AChipDraggedOntoALaneMovesItsRowLikeACard)
{
    showCalendar();
    QHBikeCalendarChip *chip = cell(-1)->chips().first();
    ASSERT_EQ(chip->entry().bikeRowID, QStringLiteral("p1"));
    QHBikeColumnDropView *done = board->column(QStringLiteral("Done"));
    ASSERT_TRUE(done);
    const std::unique_ptr<QMimeData> data(QHBikeBoardDrops::mimeData(chip->entry()));
    EXPECT_TRUE(done->takeDrop(data.get(), chip));
    waitForRewrite();
    EXPECT_EQ(scannedRow(folder.plan(), QStringLiteral("p1"))->status, QStringLiteral("done"));
    EXPECT_TRUE(QHBikeBoardFixture::wellFormed(folder.plan()));
}

TEST_F(BikeBoardCalendar, DropsOnADayFromOutsideOrOfUnknownRowsBeepAndWriteNothing)
{
    showCalendar();
    const QByteArray plan = QHTest::readFile(folder.plan());
    QSignalSpy beeps(board, &QHBikeBoardViewController::beeped);
    // The board's own text, but from no drag of this process.
    QMimeData data;
    data.setData(QHBikeBoard::cardMimeType,
        QHBikeBoard::CardDragPayload { QStringLiteral("p2"), QStringLiteral("todo"), folder.plan() }.text().toUtf8());
    QDropEvent drop(QPointF(20, 20), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject *>(cell(3))->event(&drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(beeps.size(), 1);
    // A row the board does not have.
    board->dropCardOnDay({ QStringLiteral("p999"), QStringLiteral("todo"), folder.plan() }, QDate::currentDate());
    board->dropCardOnDay({ QStringLiteral("p2"), QStringLiteral("todo"), folder.path(QStringLiteral("Other.bike")) },
        QDate::currentDate());
    EXPECT_EQ(beeps.size(), 3);
    QHEventWait::wait(200);
    EXPECT_EQ(QHTest::readFile(folder.plan()), plan);
}

TEST_F(BikeBoardCalendar, AClickOnADayListsItsRowsAndADoubleClickOnAChipOpensIt)
{
    showCalendar();
    QList<QHBikeTaskEntry> opened;
    pane()->onOpenEntry = [&](const QHBikeTaskEntry &row) { opened.append(row); };
    // An empty day opens nothing.
    QTest::mouseClick(cell(1), Qt::LeftButton, {}, QPoint(40, 80));
    EXPECT_FALSE(pane()->dayPopover());

    QHBikeCalendarDayCell *todayCell = cell(0);
    QTest::mouseClick(todayCell, Qt::LeftButton, {}, QPoint(todayCell->width() / 2, 80));
    QHPopover *list = pane()->dayPopover();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->contentSize(), QSize(280, 3 * 32 + 44));
    const QList<QHBikeCalendarChip *> listed = list->findChildren<QHBikeCalendarChip *>();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.first()->size(), QSize(260, 28));
    EXPECT_FALSE(list->findChild<QScrollArea *>());
    QTest::mouseDClick(listed.first(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().bikeRowID, todayCell->cellEntries().first().bikeRowID);
    QHEventWait::wait(20);
    EXPECT_FALSE(pane()->dayPopover() && pane()->dayPopover()->isVisible());

    // A double-click on a chip of the cell opens the row and lists nothing.
    QTest::mouseDClick(todayCell->chips().first(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_FALSE(pane()->dayPopover() && pane()->dayPopover()->isVisible());

    // Twelve rows on one day: the list scrolls at 420.
    QList<QHBikeTaskEntry> many;
    for (int i = 0; i < 12; ++i) {
        QHBikeTaskEntry entry;
        entry.fileURL = folder.plan();
        entry.bikeRowID = QStringLiteral("m%1").arg(i);
        entry.text = entry.bikeRowID.value();
        entry.status = QStringLiteral("todo");
        entry.isTask = true;
        many.append(entry);
    }
    pane()->showDay(QDate::currentDate(), many, todayCell);
    ASSERT_TRUE(pane()->dayPopover());
    EXPECT_EQ(pane()->dayPopover()->contentSize(), QSize(280, 420));
    EXPECT_TRUE(pane()->dayPopover()->findChild<QScrollArea *>());
    // New rows from the board close the list.
    board->rebuildBoard();
    EXPECT_FALSE(pane()->dayPopover() && pane()->dayPopover()->isVisible());
}

TEST_F(BikeBoardCalendar, ACardHeldNearTheEdgeOfTheWeeksScrollsThemAndLightsItsDay)
{
    showCalendar();
    QScrollBar *bar = pane()->scrollArea()->verticalScrollBar();
    QWidget *viewport = pane()->scrollArea()->viewport();
    const int start = bar->value();
    QMimeData data;
    data.setData(QHBikeBoard::cardMimeType, QByteArray("p2\ntodo\n") + folder.plan().toUtf8());
    const auto hover = [&](QHBikeCalendarDayCell *over, int viewportY) {
        const QPoint at = over->mapFrom(viewport, QPoint(over->mapTo(viewport, QPoint(0, 0)).x() + 5, viewportY));
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(over, &move);
    };
    QHBikeCalendarDayCell *bottom = cell(0);
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bottom, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(bottom->isHighlighted());
    // Within 30 points of the bottom: 12 points a dragging update; in the middle: none.
    hover(bottom, viewport->height() - 10);
    EXPECT_EQ(bar->value(), start + 12);
    hover(bottom, viewport->height() - 10);
    EXPECT_EQ(bar->value(), start + 24);
    hover(bottom, viewport->height() / 2);
    EXPECT_EQ(bar->value(), start + 24);
    // Near the top back up, never above the first week.
    bar->setValue(5);
    hover(bottom, 10);
    EXPECT_EQ(bar->value(), 0);
    hover(bottom, 10);
    EXPECT_EQ(bar->value(), 0);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(bottom, &leave);
    EXPECT_FALSE(bottom->isHighlighted());
}
