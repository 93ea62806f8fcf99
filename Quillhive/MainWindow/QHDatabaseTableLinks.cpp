/*
 * Fills a set of callbacks and hands it to QHNativeDatabaseViewController, through which the table
 * code reaches a main window. One callback finds the window as a plain QWidget; those that act on
 * a window take it as an argument and cope with null. Switching to all notes works directly on the
 * window's split view, while opening a note is posted as a notification on a later turn of the
 * event loop.
 */
#include "Quillhive/MainWindow/QHDatabaseTableLinks.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"
#include "Quillhive/DocList/QHDocListFilter.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Preview/QHDatabaseRowPreview.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

void QHDatabaseTableLinks::install()
{
    QHNativeDatabaseViewController::Links links;
    links.mainWindow = []() -> QWidget * {
        // A main window without a split view is passed over; with no usable one the result is
        // null.
        for (QHDocumentWindowController *window : QHDocumentWindowController::mainWindows()) {
            if (window->rootSplitView())
                return window;
        }
        return nullptr;
    };
    links.showAllNotes = [](QWidget *window) {
        // Null or a widget of another class fails the cast and ends at the test below.
        auto *main = qobject_cast<QHDocumentWindowController *>(window);
        QHRootSplitViewController *root = main ? main->rootSplitView() : nullptr;
        if (!root || !root->docListVC())
            return;
        const QHDocListFilter allNotes = QHDocListFilter::allNotes();
        // A list already on this filter is left as it is, the sidebar's selection included.
        if (root->docListVC()->currentFilter() == allNotes)
            return;
        root->applyFilter(allNotes);
        if (root->containerVC())
            root->containerVC()->selectItem(allNotes);
    };
    links.openNote = [](QWidget *window, const QUuid &noteID) {
        const QPointer<QWidget> meant(window);
        // Remembers whether a window was given at all. When the timer fires, a null pointer alone
        // could mean either that none was named, and the request still goes out, or that the named
        // one is gone, and the request is dropped.
        const bool named = window != nullptr;
        QTimer::singleShot(0, qApp, [meant, named, noteID] {
            if (named && !meant)
                return;
            QVariantMap info { { QStringLiteral("noteID"), QVariant(noteID) },
                { QStringLiteral("presentation"),
                    QVariant::fromValue(QHPresentationValue { NotePresentation::restoreLastPosition() }) },
                { QStringLiteral("editMode"), false } };
            // The window's activation comes later on X11: the request names the window meant.
            if (meant)
                info.insert(QStringLiteral("window"), QVariant::fromValue<QObject *>(meant.data()));
            QHNotificationCenter::defaultCenter().post(qhOpenNoteRequested, nullptr, info);
        });
    };
    links.makePreview = [](const QHDatabaseRowPreviewSource &source) -> QWidget * {
        return new QHDatabaseRowPreviewViewController(source);
    };
    QHNativeDatabaseViewController::setLinks(std::move(links));
}
