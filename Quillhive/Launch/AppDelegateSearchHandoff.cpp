// Two application commands that hand their work to a main window: a search over all notes asked
// for by another part of the system, and "Open Collection…".

#include "AppDelegate.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/SidebarOutline/QHCollectionActions.h"

#include <QApplication>

void AppDelegate::bringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void AppDelegate::siriSearchInAppRequested(const QHNotification &notification)
{
    const QVariant query = notification.userInfo.value(QStringLiteral("query"));
    if (query.typeId() != QMetaType::QString)
        return;
    // The active window first, then the main windows in the order the application lists them.
    QList<QWidget *> candidates { QApplication::activeWindow() };
    for (QHDocumentWindowController *window : QHDocumentWindowController::mainWindows())
        candidates.append(window);
    QHDocumentWindowController *target = nullptr;
    for (QWidget *candidate : std::as_const(candidates)) {
        if ((target = qobject_cast<QHDocumentWindowController *>(candidate)))
            break;
    }
    if (!target)
        return;
    bringToFront(target);
    if (QHMainToolbar *toolbar = target->editorToolbar())
        toolbar->showSearch(query.toString());
}

void AppDelegate::openCollectionAction()
{
    const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
    QHDocumentWindowController *target = nullptr;
    if (const QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *document : controller->documents()) {
            for (QHDocumentWindowController *window : windows) {
                if (!target && window->rootSplitView() && window->rootSplitView()->attachedDocument() == document)
                    target = window;
            }
        }
    }
    // A main window may show no note at all; the first one then runs the command.
    for (QHDocumentWindowController *window : windows) {
        if (!target && window->rootSplitView())
            target = window;
    }
    if (target)
        QHCollectionActions::openExistingFolder(target);
}
