// The "Collection Graph" window and the inspector's Note Graph tab offscreen: the window's size on
// a screen, one window while it is open, a new one after it was closed, a collection switch
// closing it as a panel, and the tab's graph following the editor's note.

#include "Quillhive/GraphView/QHGraphInspectorTab.h"
#include "Quillhive/GraphView/QHGraphViewController.h"
#include "Quillhive/GraphView/QHVaultGraphWindowController.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

TEST(VaultGraphWindow, FrameIsEightTenthsOfTheScreenAtMostTwoThousandByFifteenHundredCentred)
{
    const struct {
        QRect available;
        QRect frame;
    } cases[] = {
        { { 0, 0, 1440, 900 }, { 144, 90, 1152, 720 } },
        { { 0, 0, 3000, 2000 }, { 500, 250, 2000, 1500 } },
        { { 100, 30, 1000, 600 }, { 200, 90, 800, 480 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHVaultGraphWindowController::frameOn(c.available), c.frame);
}

TEST(VaultGraphWindow, ShowRaisesTheOpenWindowAndMakesANewOneOnceClosed)
{
    QHVaultGraphWindowController::show();
    QPointer<QHVaultGraphWindowController> first = QHVaultGraphWindowController::current();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Collection Graph"));
    EXPECT_EQ(first->minimumSize(), QSize(400, 300));
    EXPECT_EQ(first->graphVC()->scope(), GraphScope::global);
    EXPECT_TRUE(first->graphVC()->filterBar());
    EXPECT_TRUE(first->isVisible());
    first->resize(700, 500);
    QHVaultGraphWindowController::show();
    EXPECT_EQ(QHVaultGraphWindowController::current(), first.data());
    EXPECT_EQ(first->size(), QSize(700, 500));

    // A collection switch closes it with the other panels; the next show makes a new window.
    EXPECT_TRUE(QHCollectionWindows::windows(QHCollectionWindows::Kind::panel).contains(first.data()));
    QHCollectionWindows::closeAll(QHCollectionWindows::Kind::panel);
    EXPECT_FALSE(first->isVisible());
    QHVaultGraphWindowController::show();
    EXPECT_NE(QHVaultGraphWindowController::current(), first.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
    delete QHVaultGraphWindowController::current();
}

TEST(GraphInspectorTab, RegisteredTabShowsTheNoteNeighbourhood)
{
    QHGraphInspectorTab::registerWithInspector();
    ASSERT_TRUE(QHInspectorViewController::isTabAvailable(QHInspectorTab::graph));
    auto tab = std::make_unique<QHGraphInspectorTab>();
    tab->graphVC()->setScope(GraphScope::global);
    tab->showLocalScope();
    EXPECT_EQ(tab->graphVC()->scope(), GraphScope::local);
    const QUuid note = QUuid::createUuid();
    tab->setCurrentNote(note);
    EXPECT_EQ(tab->graphVC()->currentNoteID(), note);
    QHInspectorViewController::unregisterTab(QHInspectorTab::graph);
}
