// The Bike Board offscreen over its fixture: the board and its grab, drops that write into the
// outline file or into the open editor, drops that are refused, the status circle, moving
// undeclared values, a failed write, the card budget and the live rows of an open outline.

#include "QHBikeBoardTestCase.h"

#include "QHCore/Bike/QHBikeMarkdown.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/BikeBoard/QHBikeBoardLanes.h"
#include "Quillhive/BikeBoard/QHBikeBoardOpenOutlines.h"
#include "Quillhive/BikeBoard/QHBikeBoardViewController.h"
#include "Quillhive/BikeBoard/QHBikeCardView.h"
#include "Quillhive/BikeBoard/QHBikeOutlineFilterPopover.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Documents/QHDocumentTestSupport.h"
#include "tests/Launch/QHEventWait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using QHBikeBoardFixture::ids;
using QHBikeBoardFixture::scannedRow;

// Drives a real board over a scanned copy of the fixture, which the test class builds anew for
// each TEST_F. A drop starts from a payload made out of the board's own entries. With the outline
// closed, the change goes to the file and a rescan follows, so tests wait for that scan and then
// compare the file with the board. With the outline open, the change lands in the editor and no
// rewrite runs. Refusals are counted as beeps and failures are read from the recorded alerts. The
// helper reads each column's title from a dynamic property, in board order.
QStringList columnTitles(const QHBikeBoardViewController &board)
{
    QStringList titles;
    for (const QHBikeColumnDropView *column : board.columns())
        titles.append(column->property("columnTitle").toString());
    return titles;
}

} // namespace

TEST_F(BikeBoard, ShowsEveryRowOfTheOutlinesAsCardsInColumns)
{
    EXPECT_EQ(board->summaryText(), QStringLiteral("40 rows in 2 outlines"));
    // Values are not merged by spelling: "Canceled" and "cancelled" stay separate columns, and
    // rows without a status come last.
    EXPECT_EQ(
        columnTitles(*board), QStringList({ "Todo", "Started", "Done", "Canceled", "cancelled", "waiting", "None" }));
    EXPECT_EQ(board->cards().size(), 40);
    EXPECT_FALSE(board->isEmptyStateShown());
    QHBikeCardView *card = board->card(QStringLiteral("p7"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->words(), QStringLiteral("Paint the shed"));
    EXPECT_EQ(card->footer(), QStringLiteral("Plan ▸ Allotment"));
    QStringList chips;
    for (const QHBikeBoard::Chip &chip : card->chips())
        chips.append(chip.text);
    EXPECT_EQ(chips, QStringList({ "1h30m" }));

    board->setGroupBy(QHBikeBoard::GroupBy::of(QHBikeBoard::GroupBy::Kind::due));
    EXPECT_EQ(columnTitles(*board), QStringList({ "Overdue", "Today", "This Week", "Later", "No Date" }));
    // Collects row ids from the card widgets inside a column, so it checks what is laid out and
    // not just the grouping. The id is dereferenced unchecked, which holds because the fixture's
    // rows carry ids.
    const auto cardsIn = [&](const QString &title) {
        QStringList list;
        for (const QHBikeCardView *card : board->column(title)->findChildren<QHBikeCardView *>())
            list.append(*card->entry().bikeRowID);
        return list;
    };
    // The fixture's dates are today −1, 0, +6 and +7. Six days ahead still falls in This Week, and
    // seven is the first day of Later.
    EXPECT_EQ(cardsIn("Overdue"), QStringList({ "p1" }));
    EXPECT_EQ(cardsIn("Today").size(), 3); // p2, p26 and the garden's g1
    EXPECT_EQ(cardsIn("This Week"), QStringList({ "p3" }));
    EXPECT_EQ(cardsIn("Later"), QStringList({ "p4" }));

    // Back to the status columns, so that the saved picture shows the default board.
    board->setGroupBy(QHBikeBoard::GroupBy::of(QHBikeBoard::GroupBy::Kind::status));
    const QString artifacts
        = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(artifacts);
    EXPECT_TRUE(window.grab().save(artifacts + QStringLiteral("/BikeBoard-board.png")));

    board->setOutlineFilter(QSet<QString> { folder.garden() });
    EXPECT_EQ(board->summaryText(), QStringLiteral("1 row in Garden — 40 total"));
    EXPECT_FALSE(board->outlineSectionToggle()->isEnabled());
    EXPECT_FALSE(board->clearFilterButton()->isHidden());
    // An empty set is a filter that lets nothing through, not the absence of a filter, so the
    // board goes to its empty state.
    board->setOutlineFilter(QSet<QString> {});
    EXPECT_TRUE(board->isEmptyStateShown());
    EXPECT_EQ(board->emptyStateText(), QStringLiteral("No outlines are selected."));
}

TEST_F(BikeBoard, ATaskDroppedOnDoneIsDoneInItsFileWithEveryIdKept)
{
    // Taken before the drop, so that the comparison below shows the rewrite neither lost, added
    // nor renamed a row id.
    const QSet<QString> before = ids(folder.plan());
    board->dropCard(payload(QStringLiteral("p1")), QStringLiteral("done"));
    waitForRewrite();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    // scannedRow parses the file afresh, so this checks what reached the disk; the last check of
    // this drop looks at the board's own entries after the rescan.
    EXPECT_EQ(scannedRow(folder.plan(), QStringLiteral("p1"))->status, QStringLiteral("done"));
    EXPECT_EQ(ids(folder.plan()), before);
    EXPECT_TRUE(QHBikeBoardFixture::wellFormed(folder.plan()));
    EXPECT_EQ(QHBikeBoard::row(board->entries(), folder.plan(), QStringLiteral("p1"))->status, QStringLiteral("done"));

    // A row that is not a task takes the column's value as its status attribute.
    board->dropCard(payload(QStringLiteral("p23")), QStringLiteral("done"));
    waitForRewrite();
    EXPECT_EQ(
        scannedRow(folder.plan(), QStringLiteral("p23"))->attributes.value("data-status"), QStringLiteral("done"));
}

TEST_F(BikeBoard, DropsThatCannotApplyBeepAndWriteNothing)
{
    const QByteArray plan = QHTest::readFile(folder.plan());
    QSignalSpy beeps(board, &QHBikeBoardViewController::beeped);
    // A payload naming a file that is not among the board's rows.
    const QString other = folder.path(QStringLiteral("Other.bike"));
    // Written after the scan, so the file exists and holds a p1, yet the board has no entries for
    // it. The refusal therefore rests on the board's rows and not on a missing file.
    QHTest::writeFile(other, plan);
    board->dropCard({ QStringLiteral("p1"), QStringLiteral("todo"), other }, QStringLiteral("done"));
    EXPECT_EQ(beeps.size(), 1);
    // A task on "None", a row on "This Week".
    board->dropCard(payload(QStringLiteral("p2")), std::nullopt);
    EXPECT_EQ(beeps.size(), 2);
    board->setGroupBy(QHBikeBoard::GroupBy::of(QHBikeBoard::GroupBy::Kind::due));
    board->dropCard(payload(QStringLiteral("p2")), QStringLiteral("week"));
    EXPECT_EQ(beeps.size(), 3);

    // A drop that no drag of this process started: the same text from another program.
    QHBikeColumnDropView *later = board->column(QStringLiteral("Later"));
    ASSERT_TRUE(later);
    QMimeData data;
    data.setData(QHBikeBoard::cardMimeType, payload(QStringLiteral("p2")).text().toUtf8());
    // The event keeps a pointer to data, which must outlive it. The cast below is needed because
    // event() is public in QObject but protected in QWidget.
    QDropEvent drop(QPointF(20, 20), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the lane: the application routes drops only while a drag runs.
    static_cast<QObject *>(later)->event(&drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(beeps.size(), 4);
    // Writes finish asynchronously, so a write started by mistake gets time to reach the disk
    // before the bytes are compared.
    QHEventWait::wait(200);
    EXPECT_EQ(QHTest::readFile(folder.plan()), plan);
    EXPECT_EQ(QHTest::readFile(other), plan);
}

TEST_F(BikeBoard, WithTheOutlineOpenTheDropChangesTheEditorInOneUndoStep)
{
    openPlanInEditor();
    QSignalSpy rewrites(board, &QHBikeBoardViewController::rewriteFinished);
    QHUndoManager *undo = editor->textView()->undoManager();
    // The undo stack must start empty: only then does one undo that empties it again prove that
    // the drop made a single step.
    ASSERT_FALSE(undo->canUndo());
    board->dropCard(payload(QStringLiteral("p2")), QStringLiteral("started"));
    // Checked without any wait, because the board takes over a change to an open outline within
    // the drop itself.
    EXPECT_EQ(
        QHBikeBoard::row(board->entries(), folder.plan(), QStringLiteral("p2"))->status, QStringLiteral("started"));
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(undo->canUndo());

    // The same kind of drop now sets another attribute: a column's value is read according to the
    // current grouping, so "1" is a priority here.
    board->setGroupBy(QHBikeBoard::GroupBy::of(QHBikeBoard::GroupBy::Kind::priority));
    board->dropCard(payload(QStringLiteral("p6")), QStringLiteral("1"));
    EXPECT_EQ(QHBikeBoard::row(board->entries(), folder.plan(), QStringLiteral("p6"))->priority(), QStringLiteral("1"));
    EXPECT_TRUE(undo->canUndo());
    // Leaves time for a late file rewrite to be signalled before the count is checked.
    QHEventWait::wait(300);
    EXPECT_EQ(rewrites.size(), 0); // the editor saves the outline itself
}

TEST_F(BikeBoard, TheCircleStepsATasksStatus)
{
    QHBikeCardView *card = board->card(QStringLiteral("p5"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->entry().status, QStringLiteral("canceled"));
    // The circle's rectangle is in the card's own coordinates, which is what mouseClick expects.
    QTest::mouseClick(card, Qt::LeftButton, {}, card->circleRect().center().toPoint());
    waitForRewrite();
    EXPECT_EQ(scannedRow(folder.plan(), QStringLiteral("p5"))->status, QStringLiteral("todo"));
    EXPECT_TRUE(QHBikeBoardFixture::wellFormed(folder.plan()));
}

TEST_F(BikeBoard, UndeclaredValuesMoveInBulk)
{
    QHPropertyDefinition stage;
    stage.id = QUuid::createUuid();
    stage.name = QStringLiteral("Stage");
    stage.type = QHPropertyType::singleSelect;
    stage.options = { "Idea", "Draft", "Review", "Edit", "Proof", "Layout", "Print", "Ship", "Archive" };
    // "Someday" is missing from the options above but present in the fixture, so it gets a column
    // of its own behind the declared ones.
    board->setGroupBy(QHBikeBoard::GroupBy::ofProperty(stage));
    EXPECT_EQ(columnTitles(*board).last(), QStringLiteral("Someday"));
    EXPECT_FALSE(board->unsetToggle()->isHidden());
    EXPECT_EQ(board->cards().size(), 10); // rows without the property are left off

    // The caller owns the menu, so it is held in a smart pointer and deleted when the test ends.
    std::unique_ptr<QMenu> menu(board->undeclaredMenu(QStringLiteral("Someday")));
    ASSERT_TRUE(menu);
    QAction *move = nullptr;
    QStringList items;
    for (QAction *item : menu->actions()) {
        items.append(item->text());
        if (item->text() == QStringLiteral("Move 1 row to “Idea”"))
            move = item;
    }
    EXPECT_EQ(items.first(), QStringLiteral("“Someday” is not one of Stage’s values"));
    EXPECT_EQ(items.last(), QStringLiteral("Remove Stage from these rows"));
    // Fatal, because a null action would be triggered next; on failure it prints the menu's items,
    // which shows how the wording differs.
    ASSERT_TRUE(move) << items.join(u'\n').toStdString();
    move->trigger();
    waitForRewrite();
    // Polls the file itself for up to three seconds. The result is not checked here, since the
    // comparison after it reports the actual value if time runs out.
    QHEventWait::until(
        [&] { return scannedRow(folder.plan(), "p18")->attributes.value("data-qh-stage") == "Idea"; }, 3000);
    EXPECT_EQ(
        scannedRow(folder.plan(), QStringLiteral("p18"))->attributes.value("data-qh-stage"), QStringLiteral("Idea"));
}

TEST_F(BikeBoard, AFailedWriteSaysSoAndScansAgain)
{
    // The row is gone from the file since the scan.
    QHTest::writeFile(folder.plan(), QHTest::readFile(folder.plan()).replace(R"(<li id="p3")", R"(<li id="px")"));
    // The payload can still be built because the board holds the entry from the earlier scan,
    // while the file now has px in place of p3. The write thus finds no row to change.
    board->dropCard(payload(QStringLiteral("p3")), QStringLiteral("done"));
    waitForRewrite();
    ASSERT_EQ(alerts.size(), 1);
    // The presenter joins title and text with a bar. Only the start is compared, up to the bracket
    // that opens the variable detail.
    EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("Couldn't update the row|The outline may have changed since "
                                                         "the last scan. Refresh and try again.\n\n(")));
    // p3 disappears from the board only if the failure is followed by a new scan.
    EXPECT_FALSE(QHBikeBoard::row(board->entries(), folder.plan(), QStringLiteral("p3")));
}

TEST_F(BikeBoard, TheCardBudgetHoldsBackRowsPastTwoHundredAColumn)
{
    // Entries are made by hand and handed over directly, with no disk involved. All 250 share one
    // status and one file, so they land in a single column: 200 cards are built and the notice
    // accounts for the other 50.
    QHBikeFolderScan scan;
    for (int i = 0; i < 250; ++i) {
        QHBikeTaskEntry entry;
        entry.fileURL = folder.plan();
        entry.bikeRowID = QStringLiteral("r%1").arg(i);
        entry.text = entry.bikeRowID.value();
        entry.status = QStringLiteral("todo");
        entry.isTask = true;
        entry.lineIndex = i;
        scan.entries.append(entry);
    }
    scan.scannedFiles = 1;
    board->applyScan(scan);
    EXPECT_EQ(board->cards().size(), 200);
    const QList<QLabel *> notices
        = board->column(QStringLiteral("Todo"))->findChildren<QLabel *>(QStringLiteral("bikeBoardHiddenCards"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first()->text(), QStringLiteral("+ 50 more — use the filters above to narrow the board"));
    EXPECT_EQ(board->summaryText(), QStringLiteral("250 rows in 1 outline · 50 not shown"));
}

TEST_F(BikeBoard, TypingInAnOpenOutlineShowsOnTheBoardHalfASecondLater)
{
    openPlanInEditor();
    QHEditorTextView *view = editor->textView();
    const qsizetype at = line(QStringLiteral("Order seeds"));
    ASSERT_GE(at, 0);
    // Finds the card anew at each call, so the check does not depend on the same widget surviving
    // an update.
    const auto words = [&] { return board->card(QStringLiteral("p2"))->words(); };
    view->setFocus();
    // Each paragraph's text includes its line feed, so the sum up to the line ends just past it,
    // and starting at −1 steps back over it. With "ab" and "cd" as the first two lines, −1 + 3 + 3
    // = 5 is the offset of the second line feed, and typing there extends "cd".
    qsizetype end = -1; // before the line's own line feed
    for (qsizetype i = 0; i <= at; ++i)
        end += view->core()->paragraphs().at(i).text.value_or(QString()).size();
    view->setSelectedRange({ end, 0 });
    QTest::keyClicks(view, QStringLiteral(" now"));
    EXPECT_TRUE(board->isLiveReflectPending());
    // Well short of the half second, so the old words must still be there; the wait after it then
    // allows up to three seconds for the update.
    QHEventWait::wait(250);
    EXPECT_EQ(words(), QStringLiteral("Order seeds"));
    ASSERT_TRUE(QHEventWait::until([&] { return words() == QStringLiteral("Order seeds now"); }, 3000));

    // A hidden board does not follow.
    window.hide();
    // The editor is a window of its own, so it still takes keys while the board is hidden.
    QTest::keyClicks(view, QStringLiteral("!"));
    EXPECT_FALSE(board->isLiveReflectPending());
}

TEST_F(BikeBoard, TheOutlineFilterNarrowsTheBoardToOneOutlineAndTheCrossClearsIt)
{
    ASSERT_TRUE(board->outlineFilterButton()->isEnabled());
    board->outlineFilterButton()->click();
    QHBikeOutlineFilterPopover *popover = board->outlineFilterPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->contentWidget()->width(), QHBikeOutlineFilterPopover::popoverWidth);
    EXPECT_EQ(popover->countLabel()->text(), QStringLiteral("All 2"));
    auto *model = qobject_cast<QStandardItemModel *>(popover->listView()->model());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->item(0)->text(), QStringLiteral("Garden"));
    // The path is expected in escaped rich-text form, so that characters such as & or < in a
    // folder name show as they are.
    EXPECT_EQ(model->item(0)->toolTip(), Qt::convertFromPlainText(folder.garden()));
    // A click on one outline while all are ticked keeps that one alone.
    model->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(popover->countLabel()->text(), QStringLiteral("1 of 2"));
    EXPECT_EQ(board->summaryText(), QStringLiteral("1 row in Garden — 40 total"));
    EXPECT_EQ(board->outlineFilterButton()->text(), QStringLiteral("Garden"));
    EXPECT_FALSE(board->outlineSectionToggle()->isEnabled());
    EXPECT_FALSE(board->clearFilterButton()->isHidden());
    // The search ignores case and outer spaces: " PLA " leaves Plan and drops Garden from the
    // list.
    popover->searchField()->setText(QStringLiteral(" PLA "));
    EXPECT_EQ(model->rowCount(), 1);
    // Pressed while the search lists only Plan, yet Garden, the one ticked outline, is cleared
    // too: the button acts on the whole selection and not on the listed part.
    popover->noneButton()->click();
    EXPECT_EQ(board->emptyStateText(), QStringLiteral("No outlines are selected."));
    popover->close();

    board->clearFilterButton()->click();
    EXPECT_EQ(board->outlineFilterButton()->text(), QStringLiteral("All Outlines"));
    EXPECT_EQ(board->summaryText(), QStringLiteral("40 rows in 2 outlines"));
    EXPECT_TRUE(board->clearFilterButton()->isHidden());
    EXPECT_TRUE(board->outlineSectionToggle()->isEnabled());
}

TEST(BikeBoardCard, ARowsWordsShowInItsToolTipAsTextNeverAsMarkup)
{
    QHBikeTaskEntry entry;
    entry.fileURL = QStringLiteral("/outlines/Plan.bike");
    entry.text = QStringLiteral("<b>Paint</b> <img src=x> the shed");
    entry.isTask = true;
    entry.status = QStringLiteral("todo");
    entry.attributes.insert(QStringLiteral("data-flagged"), QStringLiteral("red"));
    QHBikeCardView card(entry);
    // Qt guesses whether a tool tip is rich text, so a row's words must be escaped to appear
    // literally.
    EXPECT_TRUE(card.toolTip().contains(QStringLiteral("&lt;b&gt;Paint&lt;/b&gt; &lt;img src=x&gt; the shed")))
        << card.toolTip().toStdString();
    EXPECT_FALSE(card.toolTip().contains(QStringLiteral("<b>")));
}
