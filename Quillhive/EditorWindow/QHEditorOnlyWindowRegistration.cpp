/*
 * Answers the documents' requests for stand-alone editor windows by passing each one to the window
 * controller's static functions. Both lookups build a window key and share windowOf, which turns
 * the controller found into its main window.
 */
#include "Quillhive/EditorWindow/QHEditorOnlyWindowRegistration.h"

#include "Quillhive/Documents/QHDocumentWindowOpeners.h"
#include "Quillhive/EditorWindow/QHEditorOnlyWindowController.h"

#include <QMainWindow>

namespace {

class EditorOnlyWindows final : public QHEditorOnlyWindowOpener {
public:
    void openWindow(QHDocument &document, const QString &path) override
    {
        QHEditorOnlyWindowController::openWindow(document, path);
    }
    QWidget *windowForExternalFile(const QString &path) override
    {
        return windowOf(QHEditorOnlyWindowController::WindowKey::external(path));
    }
    QWidget *windowForNote(const QUuid &noteID) override
    {
        return windowOf(QHEditorOnlyWindowController::WindowKey::note(noteID));
    }

private:
    // A key that no window is registered under gives null, which tells the caller that none is
    // open.
    static QWidget *windowOf(const QHEditorOnlyWindowController::WindowKey &key)
    {
        const QHEditorOnlyWindowController *controller = QHEditorOnlyWindowController::windowFor(key);
        return controller ? controller->mainWindow() : nullptr;
    }
};

} // namespace

namespace QHEditorOnlyWindowRegistration {

void registerOpener()
{
    QHEditorOnlyWindowOpener::setRegistered(std::make_shared<EditorOnlyWindows>());
}

} // namespace QHEditorOnlyWindowRegistration
