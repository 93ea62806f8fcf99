// Quillhive: notes kept as plain Markdown files.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHDeviceVersionNoteWriter.h"
#include "QHCore/Collections/QHSharedContainer.h"
#include "QHCore/Collections/QHSharedDefaults.h"
#include "QHCore/Collections/QHTimeZoneFollower.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHCrashHandler.h"
#include "Quillhive/Launch/QHCrashReporter.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Launch/QHQuitSignals.h"
#include "Quillhive/Launch/QHSingleInstance.h"
#include "Quillhive/Launch/QHUpdateManager.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"
#include "Quillhive/MainWindow/QHMainWindow.h"
#include "Quillhive/SidebarOutline/QHSidebarSources.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/DocList/QHExternalFileListViewController.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Launch/QHNoteActions.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>

namespace {

// The sidebar's update pill follows the application's update manager.
class QHApplicationSidebarSources final : public QHSidebarSources {
public:
    bool updateIsAvailable() override
    {
        const QHUpdateManager *manager = QHUpdateManager::current();
        return manager && manager->updateIsAvailable();
    }
    void checkForUpdates(QObject *sender) override
    {
        if (QHUpdateManager *manager = QHUpdateManager::current())
            manager->checkForUpdates(sender);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // First of all, so that a crash anywhere after this leaves a report.
    QHCrashHandler::install(QHCrashReporter::crashesDirectory());
    // Web pages can only use the scheme when it is known before the application object exists.
    QHAttachmentSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillhive"));
    QApplication::setOrganizationName(QStringLiteral("Quillhive"));
    QApplication::setApplicationVersion(QStringLiteral(QH_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillhive"));
    QHQuitSignals::install();
    // The one delegate of the run, alive until the event loop returns.
    AppDelegate delegate;
    // Before launching finishes: every note document is opened, held and saved through it.
    QHDocumentController documentController;
    pipeLog(QStringLiteral("app.didFinishLaunching"));
    // Before anything reads a preference.
    QHEditorSettings::registerDefaults();
    // The note list trashes through the note commands and shows their report on its window.
    QHDocListViewController::setDefaultTrasher([](const QList<QUuid> &noteIDs, QWidget *window) {
        const QHNoteWriteReport report = QHNoteActions::trash(noteIDs);
        QHNoteActions::showReport(report, window);
        return report;
    });
    // The note list's middle pane shows a folder outside the collections through the file list.
    QHDocListContainerViewController::setExternalListFactory(
        [](QWidget *parent) -> QHExternalFileListPane * { return new QHExternalFileListViewController(parent); });
    // Relative links of an outside file open only inside a registered folder, with the feature on.
    macOSDocumentModel::setExternalFolderCheck([](const QString &filePath) {
        return QHExternalFoldersStore::isFeatureEnabled()
            && QHExternalFoldersStore::shared().folderAndRelativePath(filePath).has_value();
    });

    // One running copy per user: a later copy hands its links and files to the running one and
    // quits before it touches any folder of the collection.
    QHSingleInstance instance;
    if (const std::optional<qint64> elder = instance.findElderInstance()) {
        pipeError(QStringLiteral("SINGLE-INSTANCE \u2014 duplicate launch"),
            QStringLiteral("elder pid=%1 survives; this instance terminating").arg(*elder));
        delegate.terminatingAsDuplicate = true;
        const QHSingleInstance::Handover handover
            = QHSingleInstance::fromArguments(QApplication::arguments().mid(1), QDir::currentPath());
        if (!QHSingleInstance::handOver(handover, 5000)) {
            std::fprintf(
                stderr, "Quillhive is already running but did not answer within 5 seconds; nothing was opened.\n");
            return 1;
        }
        return 0;
    }
    instance.listen([](const QHSingleInstance::Handover &handover) {
        pipeLog(QStringLiteral("SINGLE-INSTANCE \u2014 handover received"),
            QStringLiteral("%1 URL(s), %2 file(s) %3")
                .arg(handover.urls.size())
                .arg(handover.files.size())
                .arg(handover.urls.join(QLatin1Char(' '))));
        if (!handover.activationToken.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", handover.activationToken.toUtf8());
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->isWindow()) {
                window->raise();
                window->activateWindow();
            }
        }
    });

    QHTimeZoneFollower::start();
    // Whenever the shared folder becomes known, the registry and the shared settings are
    // mirrored there for quillhive-intents and the widget.
    QHSharedContainer::setDidResolveHandler([] {
        QHCollectionStore::shared().writeGroupMirror();
        QHSharedDefaults::copyToSuite();
    });
    QHSharedContainer::prepare();
    QHSharedDefaults::startMirroringFromStandard();

    QHSidebarSources::setRegistered(std::make_shared<QHApplicationSidebarSources>());
    // Tag rows take their icons from the collection's icon file.
    QHTagIconSource::setRegistered(QHTagIconStore::sharedPointer());
    QHCollectionStore &collections = QHCollectionStore::shared();
    collections.ensureDefaultCollection();
    // The index store is the active collection's.
    QHModelContainer::setActiveCollectionProvider([]() -> std::optional<QUuid> {
        if (const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection())
            return active->id;
        return std::nullopt;
    });
    // A run that did not reach the end of its event loop (a crash, a kill, a power loss) leaves
    // the flag false: this run rebuilds the index and looks for a crash report. A first start
    // takes the same branch.
    QHUserDefaults &defaults = QHUserDefaults::standard();
    const bool previousRunEndedCleanly = defaults.boolForKey(QStringLiteral("qhCleanShutdown"));
    defaults.setBool(QStringLiteral("qhCleanShutdown"), false);
    pipeLog(QStringLiteral("CLEAN-SHUTDOWN check"),
        previousRunEndedCleanly ? QStringLiteral("previous run ended cleanly")
                                : QStringLiteral("previous run did not end cleanly; forcing index rebuild"));
    if (!previousRunEndedCleanly)
        QHModelContainer::shared().forceRebuildOnNextSync();
    if (const std::optional<QHCollectionRecord> active = collections.activeCollection())
        collections.startAccessingCollection(*active);

    // The stored theme first, then the desktop's choice when the user follows it.
    QHTheme &theme = QHTheme::shared();
    theme.applyWindowAppearance();
    theme.startFollowingSystemAppearance();

    // A report the last run left behind is offered a moment after the window is up.
    if (!previousRunEndedCleanly)
        QHCrashReporter::checkOnLaunch();
    // The widget's snapshot follows the index each time the application comes to the front.
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            writeWidgetSnapshot();
    });

    QHMainWindow window;
    window.show();
    delegate.launchFinishedAt = QDateTime::currentDateTimeUtc();
    // The first window's note, then the pipeline that brings up the collection: the engine, the
    // index (warm or cold) and the newest note. Once the pipeline settles, this installation's
    // version note is left in the collection when the application has been quiet a while; once
    // the first sync is done, the shared settings files of its ".config" are followed.
    delegate.restoreFirstNote();
    delegate.startLaunchPipeline();
    QHDeviceVersionNoteWriter::shared().quietTime = 30;
    QHUpdateManager::shared();
    const int status = app.exec();
    defaults.setBool(QStringLiteral("qhCleanShutdown"), true);
    collections.stopAccessingCurrentCollection();
    return status;
}
