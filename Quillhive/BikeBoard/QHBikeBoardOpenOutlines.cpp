/*
 * Finds the editor or document in this process that holds a given outline, by walking the open
 * windows and comparing standardised paths. openOutlineEditors builds the list and both searches
 * by path go through it, so a lookup set with setLookup reaches them too. Opening a row works
 * without a direct call: the request is posted as a notification once the main window is in front.
 */
#include "QHBikeBoardOpenOutlines.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DocList/QHExternalFileListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorWindow/QHEditorOnlyWindowController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"

#include <QApplication>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace {

QHBikeBoardOpenOutlines::Lookup &lookupHook()
{
    static QHBikeBoardOpenOutlines::Lookup lookup;
    return lookup;
}

QString standardised(const QString &path)
{
    return QHBikeTaskScanner::standardisedPath(path);
}

// Null when the view, its model or the model's document is missing, so a cleared QPointer can be
// passed in.
QHDocument *documentOf(const QHEditorTextView *view)
{
    if (!view)
        return nullptr;
    const std::shared_ptr<macOSDocumentModel> model = view->documentModel();
    return model ? model->currentDocument() : nullptr;
}

} // namespace

bool QHBikeBoardOpenOutlines::isOutlinePath(const QString &path)
{
    // suffix() is the text after the last dot: "Plan.old.BIKE" gives "bike" and passes, while a
    // file named just "bike" has no suffix and fails.
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == u"bike" || ext == u"html" || ext == u"biked" || ext == u"htmld";
}

void QHBikeBoardOpenOutlines::setLookup(Lookup lookup)
{
    lookupHook() = std::move(lookup);
}

QList<QHBikeBoardOpenOutlines::Editor> QHBikeBoardOpenOutlines::openOutlineEditors()
{
    // A lookup replaces the walk through the windows completely; nothing is merged.
    if (lookupHook())
        return lookupHook()();
    QList<Editor> editors;
    QSet<QString> seen;
    const auto &windows = QHEditorOnlyWindowController::openWindows();
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        if (it.key().kind != QHEditorOnlyWindowController::WindowKey::Kind::external || !isOutlinePath(it.key().path))
            continue;
        QHEditorViewController *editor = it.value() ? it.value()->editorVC() : nullptr;
        QHEditorTextView *view = editor ? editor->textView() : nullptr;
        const QString path = standardised(it.key().path);
        // A path counts as seen only once a view is found, so a window without an editor does not
        // hide a main window showing the same outline.
        if (view && !seen.contains(path)) {
            seen.insert(path);
            editors.append({ path, view });
        }
    }
    for (QHDocumentWindowController *window : QHDocumentWindowController::mainWindows()) {
        QHRootSplitViewController *root = window->rootSplitView();
        QHEditorPane *pane = root ? root->editorVC() : nullptr;
        QHDocument *document = pane ? pane->document() : nullptr;
        // A document without a file has no path to compare, and an entry without a view would be
        // of no use to callers.
        if (!document || !document->isExternalBike || !document->fileURL() || !pane->textView())
            continue;
        const QString path = standardised(*document->fileURL());
        if (!seen.contains(path)) {
            seen.insert(path);
            editors.append({ path, pane->textView() });
        }
    }
    return editors;
}

QHEditorTextView *QHBikeBoardOpenOutlines::openEditorTextView(const QString &fileURL)
{
    const QString path = standardised(fileURL);
    for (const Editor &editor : openOutlineEditors())
        if (editor.fileURL == path && editor.textView)
            return editor.textView;
    return nullptr;
}

QHDocument *QHBikeBoardOpenOutlines::openDocument(const QString &fileURL)
{
    const QString path = standardised(fileURL);
    // The controller's documents come first, which also finds one that no editor shows. The
    // editors are the fallback for a document it does not list.
    if (QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *base : controller->documents()) {
            auto *document = qobject_cast<QHDocument *>(base);
            if (document && document->fileURL() && standardised(*document->fileURL()) == path)
                return document;
        }
    }
    for (const Editor &editor : openOutlineEditors())
        if (editor.fileURL == path)
            if (QHDocument *document = documentOf(editor.textView))
                return document;
    return nullptr;
}

QVariantMap QHBikeBoardOpenOutlines::openRequest(const QHBikeTaskEntry &row)
{
    QVariantMap info { { QStringLiteral("url"), row.fileURL } };
    // A missing id or text leaves its key out instead of storing an empty value.
    if (row.bikeRowID)
        info.insert(QStringLiteral("bikeRowID"), *row.bikeRowID);
    if (!row.text.isEmpty())
        info.insert(QStringLiteral("bikeRowText"), row.text);
    return info;
}

void QHBikeBoardOpenOutlines::revealInMainWindow(const QHBikeTaskEntry &row)
{
    const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
    if (windows.isEmpty()) {
        QApplication::beep();
        return;
    }
    QHDocumentWindowController *window = windows.first();
    window->show();
    window->raise();
    window->activateWindow();
    // The request is packed now, so the deferred call needs neither the caller's row nor the card
    // it came from, which may be gone by then.
    QTimer::singleShot(0, qApp, [info = openRequest(row)] {
        QHNotificationCenter::defaultCenter().post(
            QHExternalFileListViewController::openExternalFileRequestedNotification(), nullptr, info);
    });
}
