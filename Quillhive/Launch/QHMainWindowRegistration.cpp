/*
 * Connects the launch and document code to the real main windows through two adapters.
 * WindowAccess takes plain widgets, casts them back to main windows and passes each call on,
 * mostly to the window's root split view. WindowOpener shows documents in the first main window.
 * Neither adapter keeps state: the window list is fetched again whenever it is needed, so windows
 * may come and go between calls. registerAccess() has to run before other code can find the
 * adapters.
 */
#include "QHMainWindowRegistration.h"

#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentWindowOpeners.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"

#include <QApplication>


namespace {

// The cast gives null for a null pointer as well as for another kind of widget, which lets the
// methods below take any widget.
QHDocumentWindowController *mainWindowOf(QWidget *window)
{
    return qobject_cast<QHDocumentWindowController *>(window);
}

// Null when the widget is not a main window or when that window has no root split view, so callers
// test this one result for both cases.
QHRootSplitViewController *rootOf(QWidget *window)
{
    QHDocumentWindowController *main = mainWindowOf(window);
    return main ? main->rootSplitView() : nullptr;
}

class WindowAccess : public QHMainWindowAccess {
public:
    QList<QWidget *> mainWindows() const override
    {
        // The list is rebuilt entry by entry, since a QList of derived pointers does not convert
        // to a QList of QWidget pointers. The order stays the same.
        QList<QWidget *> windows;
        for (QHDocumentWindowController *window : QHDocumentWindowController::mainWindows())
            windows.append(window);
        return windows;
    }
    QWidget *splitView(QWidget *window) const override { return rootOf(window); }
    bool holdsPristinePlaceholder(QWidget *window) const override
    {
        QHRootSplitViewController *root = rootOf(window);
        // A window showing no note counts as holding the placeholder; a widget without a root
        // split view does not.
        return root && root->showsNoNote();
    }
    void openNote(QWidget *window, const QString &fileURL) override
    {
        if (QHRootSplitViewController *root = rootOf(window))
            root->openNote(fileURL, false);
    }
    std::shared_ptr<QHSyncEngine> syncEngine(QWidget *window) const override
    {
        QHRootSplitViewController *root = rootOf(window);
        return root ? root->syncEngine() : nullptr;
    }
    void setSyncEngine(QWidget *window, const std::shared_ptr<QHSyncEngine> &engine) override
    {
        if (QHRootSplitViewController *root = rootOf(window))
            root->setSyncEngine(engine);
    }
    void addTitlebarAccessory(QWidget *window, QWidget *accessory) override
    {
        if (QHDocumentWindowController *main = mainWindowOf(window))
            main->addTitlebarAccessory(accessory);
    }
    void removeTitlebarAccessory(QWidget *window, QWidget *accessory) override
    {
        if (QHDocumentWindowController *main = mainWindowOf(window))
            main->removeTitlebarAccessory(accessory);
    }
    bool hasTitlebarAccessory(QWidget *window, QWidget *accessory) const override
    {
        QHDocumentWindowController *main = mainWindowOf(window);
        return main && main->hasTitlebarAccessory(accessory);
    }
    QWidget *sheetParent() const override
    {
        // The active window may be a dialog, or there may be none. The cast then yields null and
        // the first main window takes the alert.
        if (QHDocumentWindowController *active = mainWindowOf(QApplication::activeWindow()))
            return active;
        const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
        return windows.isEmpty() ? nullptr : windows.first();
    }

    void prepareNoteListForSwitch(QWidget *window) override
    {
        if (QHRootSplitViewController *root = rootOf(window))
            root->docListVC()->prepareForCollectionSwitch();
    }
    void showEmptyEditor(QWidget *window, const QString &message) override
    {
        if (QHRootSplitViewController *root = rootOf(window))
            root->showEmptyEditor(message);
    }
    void detachFromDocuments(QWidget *window) override
    {
        // There is no separate detach step: showing the empty editor, without a message, is what
        // takes the window off its document.
        if (QHRootSplitViewController *root = rootOf(window))
            root->showEmptyEditor(QString());
    }
    void resetForCollectionSwitch(QWidget *window) override
    {
        if (QHRootSplitViewController *root = rootOf(window)) {
            root->docListVC()->setNoteIsLoading(false);
            // The old collection's id must not remain as the active note once the list shows
            // another collection.
            root->docListVC()->setActiveNoteID(std::nullopt);
            root->resetNavigationHistory();
        }
    }
    void finishNoteListSwitch(QWidget *window) override
    {
        if (QHRootSplitViewController *root = rootOf(window)) {
            // The wish to select the first note is placed before the call that ends the switch, so
            // it is already known when the list finishes. Keep this order.
            root->docListVC()->requestAutoSelectFirst();
            root->docListVC()->finishCollectionSwitch();
        }
    }
    SplitViewState splitViewState(QWidget *window) const override
    {
        // For a widget without a root split view the defaults are returned. A window with no
        // attached document leaves currentDocument unset, which differs from a document whose name
        // is empty.
        SplitViewState state;
        if (QHRootSplitViewController *root = rootOf(window)) {
            state.noteIsLoading = root->docListVC()->noteIsLoading();
            state.activeNoteID = root->docListVC()->activeNoteID();
            if (QHDocument *document = root->attachedDocument())
                state.currentDocument = document->displayName();
        }
        return state;
    }
};

// Works on the first main window throughout: with two open, a document goes to the first,
// whichever is active.
class WindowOpener : public QHMainWindowOpener {
public:
    bool attachToLaunchWindow(QHDocument &document) override
    {
        // The main window's editor moves from document to document and belongs to none of them,
        // so the document gets no window controller: makeDocumentWindow shows it instead.
        Q_UNUSED(document);
        return false;
    }
    void makeDocumentWindow(QHDocument &document) override
    {
        // An untitled placeholder shows nothing: the window's empty editor stands for it.
        if (!document.fileURL())
            return;
        const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
        QHDocumentWindowController *window = windows.isEmpty() ? nullptr : windows.first();
        if (!window) {
            // Made only when no main window exists. It has no parent and no pointer to it is kept
            // here, so WA_DeleteOnClose is what frees it when the user closes it.
            window = new QHDocumentWindowController;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
        }
        window->rootSplitView()->attachDocument(&document);
    }
    QWidget *openInFirstMainWindow(const QString &path) override
    {
        const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
        // Unlike makeDocumentWindow(), this creates no window; null tells the caller that nothing
        // was opened.
        if (windows.isEmpty())
            return nullptr;
        windows.first()->rootSplitView()->openNote(path, false);
        return windows.first();
    }
};

} // namespace

// Access and opener are tested separately, so one registered earlier is kept while the missing one
// is added. Calling this again replaces neither.
void QHMainWindowRegistration::registerAccess()
{
    if (!QHMainWindowAccess::registered())
        QHMainWindowAccess::setRegistered(std::make_shared<WindowAccess>());
    if (!QHMainWindowOpener::registered())
        QHMainWindowOpener::setRegistered(std::make_shared<WindowOpener>());
}
