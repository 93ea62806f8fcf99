// The first start on an empty home, as main() starts the application, offscreen: the welcome note
// it makes is in the note list, the sidebar, the widgets' snapshot and the registry's count in
// that same session, and the built-in queries are under Queries.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHPlatform/QHXdgFolders.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "WidgetExtension/QHWidgetData.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/MainWindow/QHWindowProbes.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "Quillhive/DocList/QHDocListView.h"

#include <gtest/gtest.h>

namespace {

// Reads and decodes the file afresh on each call, so a caller that polls sees the latest write. A
// snapshot that doesn't decode gives an empty list, which makes the poll go on instead of failing.
QStringList snapshotTitles()
{
    const std::optional<QHWidgetData> data = QHWidgetData::decode(
        QHCollectionTest::readBytes(QHXdgFolders::groupDirectory() + QStringLiteral("/widget-data.json")));
    QStringList titles;
    if (data)
        for (const WidgetNote &note : data->recentNotes)
            titles.append(note.title);
    return titles;
}

// The names under the sidebar's Queries row, as shown.
QStringList queryRows(const QHContainerOutlineViewController &sidebar)
{
    const QModelIndex queries = sidebar.indexOf(SidebarItem::simple(SidebarItem::Kind::favourites));
    QStringList names;
    // Without the row there is no index to count children under, and a default-made index has a
    // null model, so the loop below must not be reached.
    if (!queries.isValid())
        return names;
    const QAbstractItemModel *model = queries.model();
    for (int row = 0; row < model->rowCount(queries); ++row)
        names.append(model->index(row, 0, queries).data(Qt::DisplayRole).toString());
    return names;
}

// The note count the registry file holds for its active collection.
qint64 registeredNoteCount()
{
    // Bytes that are not JSON parse to an empty object, so the loop finds no record and the result
    // is -1. A record without an integer noteCount also gives -1, which keeps both cases apart
    // from a true count of 0.
    const QJsonObject registry
        = QJsonDocument::fromJson(QHCollectionTest::readBytes(QHCollectionTest::registryPath())).object();
    for (const QJsonValue &record : registry.value(QStringLiteral("collections")).toArray())
        if (record.toObject().value(QStringLiteral("id")) == registry.value(QStringLiteral("activeCollectionID")))
            return record.toObject().value(QStringLiteral("noteCount")).toInteger(-1);
    return -1;
}

} // namespace

TEST(FirstStart, TheWelcomeNoteIsListedSnapshottedAndCountedAtOnceBesideTheBuiltInQueries)
{
    QStringList alerts;
    // Answers each alert with 0 instead of showing it, so nothing blocks the launch, and keeps its
    // text for the check at the end that none came up.
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText);
        return 0;
    });
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    QHRootSplitViewController *root = nullptr;
    // Each poll looks the window up again, and the null test comes first because shownFile() takes
    // a reference. Waiting for launchSyncHasFinished as well keeps the checks below from running
    // in the middle of the launch's sync.
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
            root = windows.isEmpty() ? nullptr : windows.first()->rootSplitView();
            return root && shownFile(*root) == QStringLiteral("Welcome") && delegate.launchSyncHasFinished;
        },
        30000));
    QHDocListViewController &list = *root->docListVC();
    // Holds only when the list has exactly one title and exactly one row, row 0, is selected. It
    // is used again after All Notes is chosen.
    const auto welcomeSelected = [&] {
        const QModelIndexList selected = list.tableView()->selectionModel()->selectedRows();
        return listedTitles(list) == QStringList { QStringLiteral("Welcome") } && selected.size() == 1
            && selected.first().row() == 0;
    };
    // The title list is built for the message only on failure, so it shows the state after the
    // wait ran out. EXPECT lets the later checks and the closing steps run anyway.
    EXPECT_TRUE(QHEventWait::until(welcomeSelected, 10000)) << listedTitles(list).join(u',').toStdString();
    EXPECT_TRUE(QHEventWait::until([] { return snapshotTitles() == QStringList { QStringLiteral("Welcome") }; }, 10000))
        << snapshotTitles().join(u',').toStdString();
    // List equality counts order too: the same three names in another order would fail.
    const QStringList builtIn { QStringLiteral("Overdue"), QStringLiteral("Due Today"),
        QStringLiteral("Due This Week") };
    EXPECT_TRUE(QHEventWait::until([&] { return queryRows(*root->containerVC()) == builtIn; }, 10000))
        << queryRows(*root->containerVC()).join(u',').toStdString();
    EXPECT_TRUE(QHEventWait::until([] { return registeredNoteCount() == 1; }, 10000)) << registeredNoteCount();

    // Choosing All Notes keeps the welcome note open.
    root->containerVC()->selectAllNotes();
    // A fixed wait, not a poll: the conditions below already held before the choice, so a poll
    // would succeed at once and miss a change that comes late.
    QHEventWait::wait(1000);
    EXPECT_EQ(shownFile(*root).toStdString(), "Welcome");
    EXPECT_TRUE(welcomeSelected()) << listedTitles(list).join(u',').toStdString();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    // The delegate ends while the presenter is still set. The presenter is then cleared because it
    // refers to the local alerts list, which dies with this test.
    delegate.applicationWillTerminate();
    QHAlert::setPresenter({});
}
