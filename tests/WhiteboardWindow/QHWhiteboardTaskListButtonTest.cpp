// The board window's task-list button offscreen: a Today card at the centre of the view as one
// undoable step, disabled on a read-only board; and a task edit that fails shows its report.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "tests/WhiteboardWindow/QHWhiteboardWindowTesting.h"
#include "tests/support/QHTestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

} // namespace

TEST(WhiteboardTaskListButton, AddsATodayCardAtTheCentreOfTheViewAsOneStep)
{
    QTemporaryDir dir;
    QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
    const QString path = dir.filePath(QStringLiteral("Week.canvas"));
    QHTest::writeFile(path, R"({"nodes":[],"edges":[]})");
    QHWhiteboardWindowController *window = QHWhiteboardWindowController::open(QHWhiteboardFile::at(path));
    window->resize(1200, 800);
    settle();
    QHWhiteboardViewController *view = window->boardView();
    QHWhiteboardController &controller = window->session().controller();
    // Half scale and a shifted offset make view and board coordinates differ, so a card placed by
    // view coordinates would miss. A view point maps to the board as (point − offset) / scale:
    // (600, 400) would be ((600 − 100) / 0.5, (400 − 40) / 0.5) = (1000, 720).
    controller.setView(0.5, QPointF(100, 40), true);

    QToolButton *button = view->taskListButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Add a task list: Today, or any list in the Tasks view"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The lists are keyed by the id of the card that shows them, so the key leads back to the
    // node. There is no settle here: the click has to add the card before it returns.
    const QHash<QString, QHCanvasTaskList> lists = controller.taskLists();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.cbegin()->tab, QStringLiteral("today"));
    EXPECT_EQ(lists.cbegin()->project, std::nullopt);
    const QHCanvasNode *card = controller.document().node(lists.cbegin().key());
    const QPointF centre = controller.toBoard(QRectF(view->canvas()->rect()).center());
    // x and y are the card's top left corner, so half its size is added to get the centre. Half a
    // point of difference leaves room for rounding.
    EXPECT_NEAR(card->x + card->width / 2, centre.x(), 0.5);
    EXPECT_NEAR(card->y + card->height / 2, centre.y(), 0.5);
    ASSERT_TRUE(window->undoManager());
    EXPECT_EQ(window->undoManager()->undoActionName(), QStringLiteral("Add Task List"));

    // A failed task edit is shown on the board's window.
    QList<QString> shown;
    QHDocumentServices::shared().showReport
        = [&shown](const QHNoteWriteReport &report, QWidget *) { shown.append(report.action()); };
    QHNoteWriteReport report(QStringLiteral("delete a task in"));
    report.fail(QUuid::createUuid(), QStringLiteral("Errands"), QStringLiteral("the note could not be written."));
    // Called by hand in place of a real failed edit. The handler fills the local list by
    // reference, so it is taken out again before the test ends.
    controller.taskActions().onFailure(report);
    EXPECT_EQ(shown, QList<QString> { QStringLiteral("delete a task in") });
    QHDocumentServices::shared().showReport = nullptr;

    // The flag is set directly on the controller, so refreshChrome is called to bring the button
    // in line.
    controller.isReadOnly = true;
    view->refreshChrome();
    EXPECT_FALSE(button->isEnabled());
    window->close();
    settle();
    QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
}
