// Import Files in the real main window with the core's importers: the open panel answered by the
// test, the confirmation, the report and the note list showing the imported notes.

#include "tests/Import/QHImportTestSupport.h"

#include "QHCore/Import/QHImportEngineServices.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHDocListModel.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Import/QHImportFlows.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QCheckBox>
#include <QMessageBox>

// The flow runs as it would for a user, but its three dialogs are answered by presenters set
// below, so nothing blocks on a real window. The test sends the menu command and then waits on the
// event loop for the effects.
TEST(ImportMainWindow, ImportFilesConfirmsImportsReportsAndReloads)
{
    // The target is made before the window because its constructor switches the active collection
    // and the index container, and the window is built on both.
    QHImportTarget target;
    QHImportEngineServices::registerShared();
    QHDocumentWindowController window;
    window.resize(900, 600);
    window.show();
    QHDocListViewController *list = window.rootSplitView()->docListVC();
    ASSERT_TRUE(list);
    // The baseline row count is only usable once the list has finished loading. Rows that arrived
    // later would otherwise be taken for imported notes.
    ASSERT_TRUE(QHEventWait::until([&] { return !list->isSpinnerRunning(); }, 10000));
    const int before = list->model()->rowCount();

    QStringList panels;
    // Recording the message on each call lets the test check afterwards that the panel opened
    // exactly once.
    QHImportFlows::setPanelPresenter([&panels](const QHImportFlows::PanelRequest &request) {
        panels << request.message;
        return QStringList { importFixture(QStringLiteral("Files/Windows.md")),
            importFixture(QStringLiteral("Files/Garden.bike")),
            importFixture(QStringLiteral("Files/Trip.textbundle")) };
    });
    QStringList confirmations;
    // Returning 0 lets the import go ahead, while the next test returns -1 and nothing is
    // imported. The box must carry a check box, since it is ticked here without a null test.
    QHImportFlows::setConfirmationPresenter([&confirmations](QMessageBox *box) {
        confirmations << box->text();
        box->checkBox()->setChecked(true);
        return 0;
    });
    QList<QHAlert> alerts;
    // The alert is stored by value, so its texts can be read after the flow has moved on.
    QHAlert::setPresenter([&alerts](const QHAlert &alert) {
        alerts << alert;
        return 0;
    });

    // All four import commands must be enabled with this window as their target before one of them
    // is sent.
    for (const QString &command : { QStringLiteral("importFiles:"), QStringLiteral("importFromBear:"),
             QStringLiteral("importFromObsidian:"), QStringLiteral("importFromCapacities:") })
        EXPECT_TRUE(QHCommandRouter::isEnabled(command, &window)) << command.toStdString();

    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("importFiles:"), &window));
    // The command returns before the import is done. The report is the first alert expected, so
    // its arrival marks the end of the run.
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.isEmpty(); }, 30000));
    EXPECT_EQ(panels.size(), 1);
    EXPECT_EQ(confirmations, QStringList({ QStringLiteral("Import 3 Files?") }));
    EXPECT_EQ(alerts.first().messageText, QStringLiteral("Import Partially Complete"));
    // Trip.textbundle counts on both sides: its note is among the 3 imported files, and the zip
    // inside it is the 1 skipped item. That single skip turns the title into the partial one.
    EXPECT_EQ(alerts.first().informativeText,
        QStringLiteral("Imported 3 files.\n\n1 file skipped:\n  1. Trip.textbundle: Skipped asset archive.zip — zip "
                       "files cannot be added to a collection. Open the original in Bike to view it."));
    // The list reloads on its own schedule after the report, so the new count is waited for
    // instead of read at once. Three files give three more rows.
    EXPECT_TRUE(QHEventWait::until([&] { return list->model()->rowCount() == before + 3; }, 10000))
        << list->model()->rowCount();
    EXPECT_FALSE(QHImportActivity::isActive());

    // The presenters are shared by the whole program and hold references to locals of this test,
    // so they must be cleared before the locals go away. Clearing the shared services undoes
    // registerShared for the next test.
    QHImportFlows::setPanelPresenter({});
    QHImportFlows::setConfirmationPresenter({});
    QHAlert::setPresenter({});
    QHImportServices::setShared({});
    // Without a sync engine the window imports into the default notes folder.
    for (const QString &name : { QStringLiteral("Garden.md"), QStringLiteral("Trip.md"), QStringLiteral("Windows.md") })
        QFile::remove(QDir(QHDocument::defaultNotesFolder()).filePath(name));
}

// Both flows scan real fixtures and are then turned down, so the test checks the numbers put to
// the user and that a refusal leaves the collection unchanged.
TEST(ImportMainWindow, ObsidianAndCapacitiesConfirmFromRealScans)
{
    QHImportTarget target;
    // The daily note must be in the index before the Capacities scan, which reports the days
    // already taken. It lies in a subfolder, so noteNames, which lists only the top folder, does
    // not show it.
    target.addDailyNote(QStringLiteral(".daily/20240305.md"), QDate(2024, 3, 5), QStringLiteral("Mine.\n"), false);
    QHImportEngineServices::registerShared();
    QHDocumentWindowController window;
    window.resize(900, 600);
    window.show();

    QString chosen;
    // The presenter reads the variable when it is called, so one presenter serves both commands as
    // long as the path is set before each is sent.
    QHImportFlows::setPanelPresenter([&chosen](const QHImportFlows::PanelRequest &) { return QStringList { chosen }; });
    QStringList confirmations;
    QHImportFlows::setConfirmationPresenter([&confirmations](QMessageBox *box) {
        confirmations << box->text() + u'|' + box->informativeText();
        return -1;
    });
    QList<QHAlert> alerts;
    // The answer 3 makes the daily note question end the flow, as the checks at the end show.
    QHAlert::setPresenter([&alerts](const QHAlert &alert) {
        alerts << alert;
        return 3;
    });
    // A window without a flows object yet counts as not idle, so the waits below go on until the
    // object exists and has stopped.
    const auto idle = [&window] {
        const QHImportFlows *flows = window.findChild<QHImportFlows *>();
        return flows && !flows->isRunning();
    };

    chosen = importFixture(QStringLiteral("Obsidian/vault"));
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("importFromObsidian:"), &window));
    // The confirmation is recorded while the flow is still running. Waiting for idle as well keeps
    // the next command from meeting an unfinished flow.
    ASSERT_TRUE(QHEventWait::until([&] { return !confirmations.isEmpty() && idle(); }, 30000));
    // The vault holds five pictures, of which its notes use four, which gives the 4 to copy and
    // the 1 left behind.
    EXPECT_EQ(confirmations.value(0),
        QStringLiteral("Import 6 Notes from Obsidian?|8 tags detected from directory names and front matter will be "
                       "appended to the end of each note.\n\n4 attachments used by these notes will be copied to "
                       ".attachments/ (1 not used by any note will be left behind).\n\nCopies will be created in your "
                       "Quillhive library. Original files will not be altered."));

    // One day of the export has a daily note already: the user is asked, and cancels.
    chosen = importFixture(QStringLiteral("Capacities"));
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("importFromCapacities:"), &window));
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.isEmpty() && idle(); }, 30000));
    // Being the first alert also shows that the refused Obsidian import raised none.
    EXPECT_EQ(alerts.first().messageText, QStringLiteral("1 Daily Note Already Exist"));
    // The count is still the one from Obsidian: the cancelled question comes before the Capacities
    // confirmation would be shown.
    EXPECT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(target.noteNames().isEmpty());
    EXPECT_FALSE(QHImportActivity::isActive());

    QHImportFlows::setPanelPresenter({});
    QHImportFlows::setConfirmationPresenter({});
    QHAlert::setPresenter({});
    QHImportServices::setShared({});
}
