// Quillhive: notes kept as plain Markdown files.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHConfigWatcher.h"
#include "QHCore/Collections/QHDeviceVersionNoteWriter.h"
#include "QHCore/Collections/QHSharedContainer.h"
#include "QHCore/Collections/QHSharedDefaults.h"
#include "QHCore/Collections/QHTimeZoneFollower.h"
#include "Quillhive/Launch/QHQuitSignals.h"
#include "Quillhive/MainWindow/QHMainWindow.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillhive"));
    QApplication::setOrganizationName(QStringLiteral("Quillhive"));
    QApplication::setApplicationVersion(QStringLiteral(QH_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillhive"));
    QHQuitSignals::install();
    // Before anything reads a preference.
    QHEditorSettings::registerDefaults();

    QHTimeZoneFollower::start();
    // Whenever the shared folder becomes known, the registry and the shared settings are
    // mirrored there for quillhive-intents and the widget.
    QHSharedContainer::setDidResolveHandler([] {
        QHCollectionStore::shared().writeGroupMirror();
        QHSharedDefaults::copyToSuite();
    });
    QHSharedContainer::prepare();
    QHSharedDefaults::startMirroringFromStandard();

    QHCollectionStore &collections = QHCollectionStore::shared();
    collections.ensureDefaultCollection();
    if (const std::optional<QHCollectionRecord> active = collections.activeCollection())
        collections.startAccessingCollection(*active);

    // Once the collection is in place: follow the shared settings files of its ".config" and
    // leave this installation's version note there when the application has been quiet a while.
    QHConfigWatcher::shared().start(QHCollectionPath::activeDocumentsDirectory());
    QHDeviceVersionNoteWriter &deviceNote = QHDeviceVersionNoteWriter::shared();
    deviceNote.quietTime = 30;
    deviceNote.appSettled();

    // The stored theme first, then the desktop's choice when the user follows it.
    QHTheme &theme = QHTheme::shared();
    theme.applyWindowAppearance();
    theme.startFollowingSystemAppearance();

    QHMainWindow window;
    window.show();
    const int status = app.exec();
    collections.stopAccessingCurrentCollection();
    return status;
}
