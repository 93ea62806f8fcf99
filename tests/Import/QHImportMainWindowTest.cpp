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

TEST(ImportMainWindow, ImportFilesConfirmsImportsReportsAndReloads)
{
    QHImportTarget target;
    QHImportEngineServices::registerShared();
    QHDocumentWindowController window;
    window.resize(900, 600);
    window.show();
    QHDocListViewController *list = window.rootSplitView()->docListVC();
    ASSERT_TRUE(list);
    ASSERT_TRUE(QHEventWait::until([&] { return !list->isSpinnerRunning(); }, 10000));
    const int before = list->model()->rowCount();

    QStringList panels;
    QHImportFlows::setPanelPresenter([&panels](const QHImportFlows::PanelRequest &request) {
        panels << request.message;
        return QStringList { importFixture(QStringLiteral("Files/Windows.md")),
            importFixture(QStringLiteral("Files/Garden.bike")),
            importFixture(QStringLiteral("Files/Trip.textbundle")) };
    });
    QStringList confirmations;
    QHImportFlows::setConfirmationPresenter([&confirmations](QMessageBox *box) {
        confirmations << box->text();
        box->checkBox()->setChecked(true);
        return 0;
    });
    QList<QHAlert> alerts;
    QHAlert::setPresenter([&alerts](const QHAlert &alert) {
        alerts << alert;
        return 0;
    });

    // Obsidian vaults and Capacities exports wait for importers of their own.
    EXPECT_TRUE(QHCommandRouter::isEnabled(QStringLiteral("importFiles:"), &window));
    EXPECT_TRUE(QHCommandRouter::isEnabled(QStringLiteral("importFromBear:"), &window));
    EXPECT_FALSE(QHCommandRouter::isEnabled(QStringLiteral("importFromObsidian:"), &window));
    EXPECT_FALSE(QHCommandRouter::isEnabled(QStringLiteral("importFromCapacities:"), &window));

    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("importFiles:"), &window));
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.isEmpty(); }, 30000));
    EXPECT_EQ(panels.size(), 1);
    EXPECT_EQ(confirmations, QStringList({ QStringLiteral("Import 3 Files?") }));
    EXPECT_EQ(alerts.first().messageText, QStringLiteral("Import Partially Complete"));
    EXPECT_EQ(alerts.first().informativeText,
        QStringLiteral("Imported 3 files.\n\n1 file skipped:\n  1. Trip.textbundle: Skipped asset archive.zip — zip "
                       "files cannot be added to a collection. Open the original in Bike to view it."));
    EXPECT_TRUE(QHEventWait::until([&] { return list->model()->rowCount() == before + 3; }, 10000))
        << list->model()->rowCount();
    EXPECT_FALSE(QHImportActivity::isActive());

    QHImportFlows::setPanelPresenter({});
    QHImportFlows::setConfirmationPresenter({});
    QHAlert::setPresenter({});
    QHImportServices::setShared({});
    // Without a sync engine the window imports into the default notes folder.
    for (const QString &name : { QStringLiteral("Garden.md"), QStringLiteral("Trip.md"), QStringLiteral("Windows.md") })
        QFile::remove(QDir(QHDocument::defaultNotesFolder()).filePath(name));
}
