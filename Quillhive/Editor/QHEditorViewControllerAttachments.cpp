// Attachments and drawings reaching the note as Markdown references: a file chosen in the
// attachment browser, a new drawing and the text read from its handwriting. Every insertion is a
// block edit of the text view, so it is placed by the caret's paragraph and undone as typing.

#include "QHEditorViewController.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Drawings/QHDrawingFiles.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHBikedPackageAssets.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/EditorTextView/QHEditorTextViewImages.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QEvent>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(qhEditorAttachmentsLog, "com.quillhive.editor.attachments")

namespace {

// The value is built on first use, so setAttachmentBrowser may run before there is an editor. It
// is one value for the whole application, shared by all editors; the drawing editor below is kept
// the same way.
QHEditorViewController::AttachmentBrowser &installedBrowser()
{
    static QHEditorViewController::AttachmentBrowser browser;
    return browser;
}

QHEditorViewController::DrawingEditor &installedDrawingEditor()
{
    static QHEditorViewController::DrawingEditor editor;
    return editor;
}

// The document window the user worked in last: the one an attachment goes to while a tool
// window such as the attachment browser is in front.
QPointer<QWidget> &mainEditorWindow()
{
    // QPointer turns null by itself when the window is destroyed, so comparing against it later
    // never meets a dangling address.
    static QPointer<QWidget> window;
    return window;
}

// True when the window is itself an editor or holds one at any depth, since findChild searches
// recursively. A null window gives false, and handleInsertAttachment relies on that when no window
// of the application is active.
bool hostsEditor(const QWidget *window)
{
    return window
        && (qobject_cast<const QHEditorViewController *>(window) || window->findChild<QHEditorViewController *>());
}

class MainEditorWindowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application object and sees the events of all kinds of objects,
        // so the static cast is made only after isWidgetType confirms a widget.
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // A board window in front is the main window too: the insert is then the board's.
            if (widget->isWindow() && (hostsEditor(widget) || widget->inherits("QHWhiteboardWindowController")))
                mainEditorWindow() = widget;
        }
        // False lets the event continue to its receiver; the filter only watches.
        return false;
    }
};

bool tableEditorSheetIsShown()
{
    // All top-level windows are searched, so a visible table sheet over one note holds back
    // inserts into the others too.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
        [](const QWidget *window) { return window->isVisible() && window->inherits("QHTableEditorSheet"); });
}

} // namespace

void QHEditorViewController::setAttachmentBrowser(AttachmentBrowser browser)
{
    installedBrowser() = std::move(browser);
}

bool QHEditorViewController::hasAttachmentBrowser()
{
    return bool(installedBrowser().showForInsert);
}

void QHEditorViewController::setDrawingEditor(DrawingEditor editor)
{
    installedDrawingEditor() = std::move(editor);
}

bool QHEditorViewController::hasDrawingEditor()
{
    return bool(installedDrawingEditor().newDrawing);
}

void QHEditorViewController::installAttachments()
{
    // Each editor subscribes for itself, so one notification reaches several of them and
    // handleInsertAttachment has to pick the one that acts. Delivery is on the main thread because
    // the handler edits widgets.
    QHNotificationCenter::defaultCenter().addObserver(insertAttachmentNotification, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &notification) {
            const QVariant filename = notification.userInfo.value(QStringLiteral("filename"));
            if (filename.typeId() == QMetaType::QString)
                handleInsertAttachment(filename.toString());
        });
    m_textView->images().setDrawingOpener([this](const QString &reference) { return openDrawingAt(reference); });
    // The result is not needed here. The call installs the window watcher now, so that activations
    // before the first insert are already recorded.
    mainDocumentWindow();
}

// The static initializer installs the filter on the first call only, and the application object
// owns it. Returns null until a window that counts as main has been activated, and again once that
// window is destroyed.
QWidget *QHEditorViewController::mainDocumentWindow()
{
    static MainEditorWindowWatcher *watcher = [] {
        auto *filter = new MainEditorWindowWatcher(qApp);
        qApp->installEventFilter(filter);
        return filter;
    }();
    Q_UNUSED(watcher)
    return mainEditorWindow();
}

// ---- The attachment browser ----

void QHEditorViewController::handleInsertAttachment(const QString &filename)
{
    if (tableEditorSheetIsShown())
        return;
    // Only the editor of the front document window takes it.
    const QWidget *active = QApplication::activeWindow();
    // An editor acts if its own window is active, or if the active window holds no editor and its
    // window was the last main one. With the browser in front and note A used before it, A takes
    // the file and note B returns below. No active window at all counts like a tool window.
    const bool isKey = active && active == window();
    const bool isMain = !hostsEditor(active) && window() == mainEditorWindow();
    if (!isKey && !isMain)
        return;
    QHDocument *document = currentDocument();
    // Nothing changes the text of a note that may not change.
    if (filename.isEmpty() || !document || !canChangeText())
        return;
    // Only a package document with a file on disk can take a copy of the attachment. Otherwise the
    // note just gets a picture reference to the name it was given.
    const std::optional<QString> package = document->isBikedPackage ? document->fileURL() : std::nullopt;
    QHBikedPackageAssets *assets = QHBikedPackageAssets::shared();
    if (!package || !assets) {
        m_textView->insertBlock(QStringLiteral("![](") + filename + u')');
        return;
    }
    const std::optional<QUrl> resolved = QHAttachmentManager::shared().resolveURL(filename);
    if (!resolved || !resolved->isLocalFile()) {
        qCCritical(
            qhEditorAttachmentsLog, "QHEditorViewController: attachment %s did not resolve", qUtf8Printable(filename));
        return;
    }
    const QString source = resolved->toLocalFile();
    // The original name is kept apart from the asset name addAsset returns, because the alert and
    // the reference's label should show the name the user knows.
    const QString originalName = QFileInfo(source).fileName();
    QString asset;
    try {
        // The package takes the file whatever its size.
        asset = assets->addAsset(source, *package, std::numeric_limits<qint64>::max());
    } catch (const std::exception &error) {
        // A QHError carries its own description; other standard exceptions offer only what(),
        // which is read as UTF-8. Either way the function returns before the text is touched, so
        // no reference to a file that was not added is left behind.
        const auto *described = dynamic_cast<const QHError *>(&error);
        const QString description = described ? described->errorDescription() : QString::fromUtf8(error.what());
        qCCritical(qhEditorAttachmentsLog, "QHEditorViewController: failed to embed %s: %s", qUtf8Printable(filename),
            qUtf8Printable(description));
        QHAlert alert;
        alert.messageText = QStringLiteral("Couldn't Add “%1”").arg(originalName);
        alert.informativeText = description;
        alert.buttons = { QStringLiteral("OK") };
        alert.runModal();
        return;
    }
    // The position is read before insertBlock, which may move the caret. The modes are recorded
    // only if the block really went in.
    const qsizetype from = m_textView->selectedRange().location;
    if (m_textView->insertBlock(assets->markdownReference(asset, originalName)))
        qhRecordInsertedAssetModes(*m_textView, { asset }, from);
}

void QHEditorViewController::showAttachmentBrowserForInsert()
{
    if (!hasAttachmentBrowser() || !canChangeText())
        return;
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (core) {
        // A caret in a heading is refused with a beep before the browser opens. If no paragraph is
        // found for the selection, the browser opens anyway.
        const std::optional<qsizetype> index = core->findParagraphIndex(m_textView->selectedRange());
        if (index && *index >= 0 && *index < core->paragraphs().size()
            && core->paragraphs().at(*index).type.kind == ParagraphType::Case::heading) {
            QApplication::beep();
            return;
        }
    }
    installedBrowser().showForInsert(std::nullopt, false, true);
}

// ---- Drawings ----

bool QHEditorViewController::canInsertDrawing() const
{
    // Stricter than canChangeText: the text view must offer collection features, and a read-only
    // collection refuses even an external document, which canChangeText would let through.
    return hasDrawingEditor() && currentDocument() && m_textView->editorCapabilities().collectionFeatures
        && !m_isShowingTrashedNote && !m_isShowingArchivedNote && !activeCollectionIsReadOnly();
}

void QHEditorViewController::insertDrawing()
{
    if (!canInsertDrawing() || !window())
        return;
    // The callback can run long after this function returns, when the editor or the note may be
    // gone. Both are held weakly, and insertSavedDrawing then compares the note with the current
    // one.
    const QPointer<QHEditorViewController> self(this);
    const QPointer<QHDocument> document(currentDocument());
    installedDrawingEditor().newDrawing(window(),
        [self, document](const QString &filename, const std::optional<QString> &label, const QStringList &lines) {
            if (self)
                self->insertSavedDrawing(filename, label, lines, document);
        });
}

bool QHEditorViewController::openDrawingAt(const QString &reference)
{
    // openDrawing is tested separately because hasDrawingEditor, used inside canInsertDrawing,
    // looks only at newDrawing. Each false from this function means that no drawing editor was
    // opened.
    if (!installedDrawingEditor().openDrawing || !canInsertDrawing() || !window())
        return false;
    const std::optional<QUrl> url = QHAttachmentManager::shared().resolveURL(reference);
    if (!url || !url->isLocalFile())
        return false;
    const QFileInfo picture(url->toLocalFile());
    // Only a drawing of the collection's attachments folder opens; a picture elsewhere previews.
    if (QFileInfo(picture.absolutePath()).canonicalFilePath()
            != QFileInfo(QHAttachmentManager::shared().attachmentsDirectory()).canonicalFilePath()
        || !QHDrawingAttachment::isDrawing(picture.filePath()))
        return false;
    const QPointer<QHEditorViewController> self(this);
    const QPointer<QHDocument> document(currentDocument());
    // The drawing is already in the note, so the first callback adds only the recognized text, not
    // a second reference. The other one shows the same reference in the preview.
    installedDrawingEditor().openDrawing(
        window(), picture.fileName(), {},
        [self, document](const QString &filename, const QStringList &lines) {
            if (self)
                self->addRecognizedText(lines, filename, document);
        },
        [self, reference] {
            if (self)
                self->m_textView->images().showQuickLook(reference);
        });
    return true;
}

void QHEditorViewController::insertSavedDrawing(const QString &filename, const std::optional<QString> &label,
    const QStringList &lines, const QPointer<QHDocument> &document)
{
    // A drawing saved after the user moved to another note goes nowhere.
    if (!document || document != currentDocument())
        return;
    // The reference goes in first, because insertRecognizedText searches the note for it to place
    // the text.
    m_textView->insertBlock(QHAttachmentTypes::markdownReference(filename, label, QString()));
    insertRecognizedText(lines, filename);
}

void QHEditorViewController::addRecognizedText(
    const QStringList &lines, const QString &filename, const QPointer<QHDocument> &document)
{
    if (document && document == currentDocument())
        insertRecognizedText(lines, filename);
}

void QHEditorViewController::insertRecognizedText(const QStringList &lines, const QString &filename)
{
    // No lines, or a single empty one, join to an empty string and insert nothing.
    const QString text = lines.join(u'\n');
    if (text.isEmpty())
        return;
    const QString note = m_textView->string();
    // Looks for the link target with the attachments folder in front, then for the bare file name.
    // The opening parenthesis keeps a mention of the name in running text from matching.
    qsizetype found = note.indexOf(QStringLiteral("(.attachments/") + filename);
    if (found < 0)
        found = note.indexOf(u'(' + filename);
    // The caret is put into the reference's paragraph, so the text is placed by the drawing even
    // if the user has moved the caret since. If the reference is no longer in the note, the
    // caret's present place is used.
    if (found >= 0)
        m_textView->setSelectedRange({ found, 0 });
    m_textView->insertBlock(text);
}
