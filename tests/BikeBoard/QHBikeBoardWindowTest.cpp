// The whole board window as the application shows it: the View menu's "Bike Board", enabled only
// while an external folder is registered, goes through the command router to one "Bike Board"
// window over the registered folder, whose Refresh scans again and whose calendar shows the
// grid of days beside the board.

#include "QHBikeBoardFixture.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/BikeBoard/QHBikeBoardViewController.h"
#include "Quillhive/BikeBoard/QHBikeBoardWindowController.h"
#include "Quillhive/BikeBoard/QHBikeCalendarPane.h"
#include "Quillhive/BikeBoard/QHBikeCardView.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/MainWindow/QHApplicationCommands.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "tests/Launch/QHEventWait.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(BikeBoardWindow, TheViewMenusCommandShowsTheBoardOfTheRegisteredFolders)
{
    QHUserDefaults::standard().setBool(QHBikeBoardViewController::noticeSeenKey, true);
    QHBikeBoardFixture::Folder folder;
    QHApplicationCommands commands;
    QHBikeBoardWindowController::registerCommands(&commands);
    QMainWindow main;
    QHMainMenu::setDefaultCollectionCheck([] { return true; });
    QHMainMenu *menu = QHMainMenu::install(&main);
    QHNotificationCenter::defaultCenter().post(qhCollectionDidSwitch);
    QAction *item = nullptr;
    for (QAction *candidate : menu->menu(QStringLiteral("View"))->actions())
        if (candidate->text() == QStringLiteral("Bike Board"))
            item = candidate;
    ASSERT_TRUE(item);

    QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
    for (const QHExternalFolder &registered : QList<QHExternalFolder>(store.folders()))
        store.removeFolder(registered.id);
    EXPECT_FALSE(QHCommandRouter::validate(item, &main));
    ASSERT_TRUE(store.addFolder(folder.root));
    EXPECT_TRUE(QHCommandRouter::validate(item, &main));

    item->trigger();
    QHBikeBoardWindowController *window = QHBikeBoardWindowController::shared();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bike Board"));
    EXPECT_GE(window->width(), 640);
    EXPECT_GE(window->height(), 400);
    QHBikeBoardViewController *board = window->boardVC();
    ASSERT_TRUE(QHEventWait::until([&] { return !board->isScanning() && !board->cards().isEmpty(); }, 5000));
    EXPECT_EQ(board->summaryText(), QStringLiteral("40 rows in 2 outlines"));
    const QImage grab = window->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 60; y < grab.height(); y += 7)
        for (int x = 0; x < grab.width(); x += 7)
            colours.insert(grab.pixel(x, y));
    EXPECT_GT(colours.size(), 10); // cards, their words and chips, not a blank board
    const QString artifacts
        = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(artifacts);
    grab.save(artifacts + QStringLiteral("/BikeBoard-window.png"));

    // Refresh reads the folder again: a row added since shows.
    QHTest::writeFile(folder.garden(),
        QHTest::readFile(folder.garden()).replace(R"(<li id="g2"><p>)", R"(<li id="g2" data-type="task"><p>)"));
    QSignalSpy applied(board, &QHBikeBoardViewController::scanApplied);
    board->refreshButton()->click();
    EXPECT_TRUE(board->isScanning());
    ASSERT_TRUE(applied.wait(5000));
    EXPECT_EQ(board->summaryText(), QStringLiteral("41 rows in 2 outlines"));

    // With the calendar shown, the pane beside the board holds the grid of days.
    board->calendarToggle()->click();
    ASSERT_TRUE(board->calendarPane()->isVisible());
    QHEventWait::wait(50);
    const QImage withCalendar = window->grab().toImage();
    withCalendar.save(artifacts + QStringLiteral("/BikeBoard-calendar.png"));
    const QRect paneArea = board->calendarPane()->geometry().translated(board->mapTo(window, QPoint()));
    QSet<QRgb> paneColours;
    for (int y = paneArea.top() + 50; y < paneArea.bottom(); y += 3)
        for (int x = paneArea.left(); x < paneArea.right(); x += 3)
            paneColours.insert(withCalendar.pixel(x, y));
    EXPECT_GT(paneColours.size(), 3); // cells, their numbers and chips, the today border
    QSet<QRgb> allColours;
    for (int y = 0; y < withCalendar.height(); y += 9)
        for (int x = 0; x < withCalendar.width(); x += 9)
            allColours.insert(withCalendar.pixel(x, y));
    EXPECT_GT(allColours.size(), 1);
    board->calendarToggle()->click();

    // Closing hides the one window; the command brings the same one back.
    window->close();
    EXPECT_FALSE(window->isVisible());
    item->trigger();
    EXPECT_EQ(QHBikeBoardWindowController::shared(), window);
    EXPECT_TRUE(window->isVisible());
    QHEventWait::until([&] { return !board->isScanning(); }, 5000);
    window->hide();
    store.removeFolder(store.folders().first().id);
    QHMainMenu::setDefaultCollectionCheck({});
}
