// The whole board window as the application shows it: the View menu's "Bike Board", enabled only
// while an external folder is registered, goes through the command router to one "Bike Board"
// window over the registered folder, whose Refresh scans again.

#include "QHBikeBoardFixture.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/BikeBoard/QHBikeBoardViewController.h"
#include "Quillhive/BikeBoard/QHBikeBoardWindowController.h"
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
