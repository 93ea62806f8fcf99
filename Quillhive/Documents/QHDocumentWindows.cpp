// Notes without a file yet, the name a document shows, the save panel, and the window a document
// is shown in.

#include "QHDocument.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHXdgFolders.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/QHDocumentWindowOpeners.h"
#include "Quillhive/Documents/QHWindowController.h"
#include "Quillhive/Trace/QHLaunchTrace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include <mutex>

namespace {

std::mutex &notesFolderLock()
{
    static std::mutex lock;
    return lock;
}

// Empty until the folder is first asked for and again after a collection switch; touch it only
// while holding notesFolderLock().
std::optional<QString> &cachedNotesFolder()
{
    static std::optional<QString> folder;
    return folder;
}

QString titleOrBlank(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("(blank)") : title;
}

void bringToFront(QWidget *window)
{
    if (!window)
        return;
    // A window must be visible before it can become the active one, so showing it comes first.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// ---- Untitled documents ----

QString QHDocument::defaultNotesFolder()
{
    static std::once_flag observing;
    std::call_once(observing, [] {
        // A collection switch may change where new notes belong.
        if (QCoreApplication *app = QCoreApplication::instance())
            QHNotificationCenter::defaultCenter().addObserver(qhCollectionDidSwitch, app,
                QHNotificationCenter::Delivery::postingThread, [](const QHNotification &) { forgetDefaultNotesFolder(); });
    });
    // The mutex is not recursive and forgetDefaultNotesFolder(), which the observer calls, takes
    // it too, so nothing run while it is held may reach that method.
    std::lock_guard guard(notesFolderLock());
    std::optional<QString> &folder = cachedNotesFolder();
    if (!folder) {
        // With /home/u/Documents as the documents directory this gives
        // /home/u/Documents/Quillhive. The folder is made only when the cache is filled, not on
        // each call.
        folder = QDir::cleanPath(QHXdgFolders::documentsDirectory() + QStringLiteral("/Quillhive"));
        // A folder that cannot be made fails the save that needs it, with the system's reason.
        QDir().mkpath(*folder);
    }
    return *folder;
}

// Only empties the cache; the next defaultNotesFolder() works out the path and makes the folder
// again.
void QHDocument::forgetDefaultNotesFolder()
{
    std::lock_guard guard(notesFolderLock());
    cachedNotesFolder().reset();
}

// Returns a plain path and does not look whether a file is there: "Plan" gives Plan.md in the
// notes folder each time.
QString QHDocument::fileURLForNoteNamed(const QString &name, const QUuid &id)
{
    // A link's text becomes a file name here: cleaned as a typed title, it holds no "/" and no
    // leading dot, so it never names a place outside the folder.
    QString base = QHNoteFilename::sanitize(name);
    // A name with nothing left after cleaning falls back to the id, in the same upper-case form
    // without braces that fileURLForSaving() uses.
    if (base.isEmpty())
        base = id.toString(QUuid::WithoutBraces).toUpper();
    return defaultNotesFolder() + u'/' + base + QStringLiteral(".md");
}

void QHDocument::saveIfUntitled()
{
    if (!fileURL())
        saveUntitledIntoNotesFolder();
}

void QHDocument::saveUntitledIntoNotesFolder(SaveCompletion completion)
{
    const QString path = fileURLForSaving();
    // Set before the save starts, so a saveIfUntitled() arriving meanwhile finds a file and does
    // not start a second save.
    setFileURL(path);
    saveToURL(path, fileType().isEmpty() ? QHDocumentTypes::markdown : fileType(), SaveOperation::save,
        std::move(completion));
}

// More than a getter: for a document without a file it may assign the note's id, and it marks the
// note as created here.
QString QHDocument::fileURLForSaving()
{
    if (const std::optional<QString> file = fileURL())
        return *file;
    // The id stays in the document, so repeated calls give the same path and writeNote() puts the
    // id from the file name into the front matter.
    if (!noteID)
        noteID = QUuid::createUuid();
    isNewNoteCreatedHere = true;
    return defaultNotesFolder() + u'/' + noteID->toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".md");
}

// Autosave shares the path of an explicit save, so an untitled note ends up in one file whichever
// comes first.
std::optional<QString> QHDocument::untitledAutosaveURL()
{
    return fileURLForSaving();
}

void QHDocument::runModalSavePanel(SaveOperation operation, SaveCompletion completion)
{
    // An untitled note is never asked for a place: it goes straight into the notes folder as an
    // ordinary save, and the operation passed in is not used.
    if (!fileURL()) {
        saveUntitledIntoNotesFolder(std::move(completion));
        return;
    }
    QWidget *parent = nullptr;
    if (const QList<QHWindowController *> controllers = windowControllers(); !controllers.isEmpty())
        parent = controllers.first()->window();
    QFileDialog panel(parent);
    prepareSavePanel(panel);
    // Accepting without a selected file counts as cancelling: nothing is written, and the
    // completion is still called, with null, so its caller is not left waiting.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        if (completion)
            completion(nullptr);
        return;
    }
    saveToURL(panel.selectedFiles().first(), QHDocumentTypes::markdown, operation, std::move(completion));
}

void QHDocument::prepareSavePanel(QFileDialog &panel) const
{
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilters({ QStringLiteral("Markdown (*.md)") });
    panel.setDefaultSuffix(QStringLiteral("md"));
    // The name selected below carries no folder, so the panel starts here even when the document's
    // own file lies elsewhere.
    panel.setDirectory(defaultNotesFolder());
    // The name field starts with the document's name, as the platform's panel does.
    const QString name = displayName();
    panel.selectFile(name.isEmpty() || name == u"Untitled" ? QStringLiteral("Untitled.md") : name + QStringLiteral(".md"));
}

QString QHDocument::displayName() const
{
    if (const std::optional<QString> file = fileURL())
        return QHNoteFilename::displayName(*file);
    return QHBaseDocument::displayName();
}

// ---- Windows ----

void QHDocument::makeWindowControllers()
{
    pipeLog(QStringLiteral("QHDocument.makeWindowControllers"), titleOrBlank(noteTitle));
    const std::optional<QString> file = fileURL();

    if ((isExternalBike || isExternalPlain) && file) {
        pipeLog(QStringLiteral("QHDocument.makeWindowControllers"),
            QStringLiteral("external file → editor-only window · ") + noteTitle);
        if (const std::shared_ptr<QHEditorOnlyWindowOpener> opener = QHEditorOnlyWindowOpener::registered())
            opener->openWindow(*this, QHPath::standardized(*file));
        // Called on each of the three ways out of this method, whether or not an opener was there
        // to make a window; a new early return needs it too.
        observeConflictResolutions();
        return;
    }

    const std::shared_ptr<QHMainWindowOpener> opener = QHMainWindowOpener::registered();
    // The launch window is tried first, and only for a document with a file; an untitled one goes
    // on to a new main window.
    if (file && opener && opener->attachToLaunchWindow(*this)) {
        // The opener's answer alone is not enough: without a controller the document would have no
        // window, so it falls through to makeDocumentWindow().
        if (!windowControllers().isEmpty()) {
            pipeLog(QStringLiteral("QHDocument.makeWindowControllers"),
                QStringLiteral("launch file attached into the launch window · ") + noteTitle);
            observeConflictResolutions();
            return;
        }
        pipeError(QStringLiteral("QHDocument.makeWindowControllers"),
            QStringLiteral("launch-window attach did not take → own window · ") + noteTitle);
    }
    if (opener)
        opener->makeDocumentWindow(*this);
    observeConflictResolutions();
}

void QHDocument::showWindows()
{
    const std::optional<QString> file = fileURL();
    // Only a document with a file but no controllers needs a window found or made; in other cases
    // the base class does all the work.
    if (windowControllers().isEmpty() && file) {
        QWidget *shown = nullptr;
        if (isExternalBike || isExternalPlain) {
            const QString path = QHPath::standardized(*file);
            const std::shared_ptr<QHEditorOnlyWindowOpener> opener = QHEditorOnlyWindowOpener::registered();
            // Null here means either no open window or no registered opener, which is why the
            // other branch tests the opener again.
            if (QWidget *open = opener ? opener->windowForExternalFile(path) : nullptr) {
                pipeLog(QStringLiteral("QHDocument.showWindows"),
                    QStringLiteral("external, window already open → front · ") + noteTitle);
                shown = open;
            } else {
                pipeLog(QStringLiteral("QHDocument.showWindows"),
                    QStringLiteral("external, no window → editor-only window again · ") + noteTitle);
                if (opener)
                    opener->openWindow(*this, path);
            }
        } else if (const std::shared_ptr<QHMainWindowOpener> opener = QHMainWindowOpener::registered()) {
            shown = opener->openInFirstMainWindow(*file);
            if (shown)
                pipeLog(QStringLiteral("QHDocument.showWindows"),
                    QStringLiteral("note, no window → into the workspace · ") + noteTitle);
        }
        // Still null when an editor-only window was just made, since its controller now belongs to
        // the document and the base call below shows it.
        bringToFront(shown);
    }
    QHBaseDocument::showWindows();
}
