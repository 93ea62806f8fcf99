// Files and pictures pasted or dropped on the editor: copied into the note's attachments folder and
// referenced one per line; kinds that cannot be attached are refused with an alert.

#include "QHEditorTextView.h"

#include "QHBikedPackageAssets.h"

#include "QHCore/Attachments/QHAttachmentNaming.h"
#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>

// Turns pasted or dropped files, and raw picture data from the clipboard, into Markdown reference
// lines in the text. Paste and drop both reduce the mime data to local paths, keep the attachable
// ones and pass them to attachFiles, which stores each file and inserts the collected lines in one
// go; a picture without a file is encoded as PNG and stored by the paste itself. Storage goes
// through the shared package assets object when packageBeingEdited yields a path, otherwise
// through QHAttachmentManager. Both report failure by throwing, and the caught errors are logged
// and listed in an alert.
Q_LOGGING_CATEGORY(qhEditorDropsLog, "com.quillhive.EditorTextView")

namespace {

const QString kMarkdownType = QStringLiteral("application/x-com.quillhive.markdown");
// This string and the next serve as the format argument of qCCritical in attachFiles, with the
// error text as the sole argument, so each must keep exactly one %s.
const char *const kPasteLog = "QHEditorTextView: Failed to paste image: %s";
const char *const kDropLog = "QHEditorTextView: Failed to copy image attachment: %s";

// Keeps the order of the URLs and drops those that are not local files, such as web addresses.
// Null data or data without URLs gives an empty list, which the callers read as "no files here".
QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

// Judges by extension alone; the file is neither opened nor checked for existence, so a missing
// file only shows up later as a failure to store it.
QStringList attachable(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        if (QHAttachmentTypes::all().contains(QHAttachmentTypes::extensionOf(path)))
            result.append(path);
    return result;
}

// Compound documents (presentations, spreadsheets, page-description files) that are not attachable.
bool isCompositeType(const QMimeType &type)
{
    static const QStringList composite = {
        QStringLiteral("application/pdf"),
        QStringLiteral("application/postscript"),
        QStringLiteral("application/vnd.ms-powerpoint"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"),
        QStringLiteral("application/vnd.oasis.opendocument.presentation"),
        QStringLiteral("application/vnd.ms-excel"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
        QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"),
        QStringLiteral("application/vnd.apple.keynote"),
        QStringLiteral("application/vnd.apple.numbers"),
        QStringLiteral("application/vnd.apple.pages"),
    };
    // inherits() matches the type's own name as well as its ancestors, so a format derived from
    // one in the list counts too.
    return std::any_of(composite.begin(), composite.end(), [&](const QString &name) { return type.inherits(name); });
}

// Pictures, sound, video and composite documents are refused with an alert; other kinds and
// unknown extensions are left to the plain drop.
bool isRefusedKind(const QString &path)
{
    // This does not consult the attachable list: a .png answers true here as well. Callers
    // therefore test attachable() first or combine the two results.
    const QString extension = QHAttachmentTypes::extensionOf(path);
    if (extension.isEmpty())
        return false;
    // The made-up name, for example "x.pptx", together with MatchExtension makes the lookup depend
    // on the extension only, so a dragged file is not read. An unknown extension yields the
    // default type and is not refused.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return false;
    // allAncestors() leaves out the type itself, so its own name is put in front before the
    // prefixes are tested.
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    for (const QString &name : names)
        if (name.startsWith(QStringLiteral("image/")) || name.startsWith(QStringLiteral("audio/"))
            || name.startsWith(QStringLiteral("video/")))
            return true;
    return isCompositeType(type);
}

// Not owned here, and null until setShared is called. While it is null packageBeingEdited returns
// nothing, so files go to the attachments folder even when the document is a package.
QHBikedPackageAssets *g_packageAssets = nullptr;

// The package being edited, when it is one and its assets can be stored.
std::optional<QString> packageBeingEdited(const QHEditorTextView &view)
{
    // Holding the shared pointer keeps the model alive while the raw document pointer taken from
    // it is in use.
    const std::shared_ptr<macOSDocumentModel> model = view.documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!g_packageAssets || !document || !document->isBikedPackage || !document->fileURL())
        return std::nullopt;
    return document->fileURL();
}

QString errorText(const std::exception &error)
{
    // A QHError carries its own description, which is preferred; for other exceptions what() is
    // read as UTF-8.
    if (const auto *qhError = dynamic_cast<const QHError *>(&error))
        return qhError->errorDescription();
    return QString::fromUtf8(error.what());
}

void presentAlert(QWidget *view, QMessageBox::Icon icon, const QString &message, const QString &informative)
{
    auto *box = new QMessageBox(icon, message, message, QMessageBox::Ok, view->window());
    // The message can contain a file name, and plain text keeps a name such as "<b>x</b>.key" from
    // being rendered as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informative);
    QHAlert::present(box, view);
}

} // namespace

QHBikedPackageAssets *QHBikedPackageAssets::shared()
{
    return g_packageAssets;
}

void QHBikedPackageAssets::setShared(QHBikedPackageAssets *assets)
{
    g_packageAssets = assets;
}

// Must run after the Markdown is in the text, because it finds each asset by searching the text
// from the insertion point and then maps the position to a paragraph id. With from at 120, an
// older reference to the same asset at 40 is passed over. Does nothing unless the document is an
// external bike; an asset that is not found, or has no paragraph, is skipped.
void qhRecordInsertedAssetModes(QHEditorTextView &view, const QStringList &assets, qsizetype from)
{
    const std::shared_ptr<macOSDocumentModel> model = view.documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    QHDocumentCore *core = model ? model->core() : nullptr;
    if (!document || !document->isExternalBike || !core || assets.isEmpty())
        return;
    for (const QString &asset : assets) {
        const QString text = view.string();
        const qsizetype found = text.indexOf(asset, std::clamp<qsizetype>(from, 0, text.size()));
        if (found < 0)
            continue;
        const std::optional<qsizetype> index = core->findParagraphIndex({ found, 0 });
        if (!index || *index < 0 || *index >= core->paragraphs().size())
            continue;
        view.setBikeAttachmentMode(QHBikeAttachmentMode::actual, asset, core->paragraphs()[*index].id);
    }
}

bool QHEditorTextView::attachmentNameIsTaken(const QString &name, const std::optional<QString> &folder)
{
    // Without a folder every name counts as free, so the caller then gets no check for clashes.
    return folder && QFileInfo::exists(QDir(*folder).filePath(name));
}

QString QHEditorTextView::extensionList(const QSet<QString> &extensions)
{
    // A QSet has no fixed order; sorting keeps the alert text the same each time, for example
    // "gif, png".
    QStringList sorted(extensions.begin(), extensions.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QStringLiteral(", "));
}

// Stores the files one by one, then inserts all references over range in a single insertion.
// Returns true when anything was inserted or any failure was shown, so false only comes back for
// an empty list. If one of three files fails, two lines are inserted and the alert names the
// third.
bool QHEditorTextView::attachFiles(const QStringList &paths, QHRange range, const char *failureLog)
{
    QString markdown;
    QStringList failures;
    QStringList assets;
    const std::optional<QString> package = packageBeingEdited(*this);
    for (const QString &path : paths) {
        // The try block sits inside the loop so that one failing file does not stop the ones after
        // it.
        try {
            if (package) {
                const QString asset
                    = g_packageAssets->addAsset(path, *package, QHAttachmentManager::maximumFileSize);
                assets.append(asset);
                markdown += g_packageAssets->markdownReference(asset, QFileInfo(path).fileName()) + u'\n';
                continue;
            }
            const QString stored = QHAttachmentManager::shared().importFile(path);
            markdown += QHAttachmentTypes::markdownReference(stored, std::nullopt, QString()) + u'\n';
        } catch (const std::exception &error) {
            const QString description = errorText(error);
            qCCritical(qhEditorDropsLog, failureLog, qUtf8Printable(description));
            failures.append(QFileInfo(path).fileName() + QStringLiteral(" — ") + description);
        }
    }
    if (!failures.isEmpty())
        showAttachFailuresAlert(failures);
    if (!markdown.isEmpty()) {
        // Broken on both sides so that the inserted references do not merge with typing before or
        // after them into one undo step.
        breakUndoCoalescing();
        insertText(markdown, range);
        breakUndoCoalescing();
        qhRecordInsertedAssetModes(*this, assets, range.location);
    }
    return !markdown.isEmpty() || !failures.isEmpty();
}

// Tries attachable files first, then gives way to text, and only then looks for a picture. False
// means nothing was consumed and the caller may paste in the ordinary way.
bool QHEditorTextView::pasteAttachments(const QMimeData *data)
{
    if (!editorCapabilities().attachments || !data)
        return false;
    const QStringList files = attachable(localFiles(data));
    if (!files.isEmpty() && attachFiles(files, m_selection, kPasteLog))
        return true;
    // Text in any of these forms wins over a picture: a clipboard holding both, as copied
    // spreadsheet cells often do, is left to the ordinary paste.
    if (data->hasText() || data->hasHtml() || data->hasFormat(QStringLiteral("text/rtf"))
        || data->hasFormat(kMarkdownType))
        return false;
    QImage image;
    if (data->hasImage())
        image = qvariant_cast<QImage>(data->imageData());
    // Fallback for a clipboard that offers PNG bytes but yields no usable image through
    // imageData().
    if (image.isNull() && data->hasFormat(QStringLiteral("image/png")))
        image.loadFromData(data->data(QStringLiteral("image/png")), "PNG");
    if (image.isNull())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;

    // Stays empty for a document without a file. completeBaseName() cuts only the last suffix, so
    // "Trip.v2.md" gives "Trip.v2"; a UUID as file name is replaced by "Untitled" to keep it out
    // of the picture's name.
    std::optional<QString> noteName;
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    if (const QHDocument *document = model ? model->currentDocument() : nullptr; document && document->fileURL()) {
        const QString base = QFileInfo(*document->fileURL()).completeBaseName();
        noteName = QHNoteFilename::isUUIDBasename(base) ? QStringLiteral("Untitled") : base;
    }
    std::optional<QString> folder = QHAttachmentManager::shared().attachmentsDirectory();
    if (!QHHiddenDirReconciler::ensureDirectoryExists(*folder)) {
        qCCritical(qhEditorDropsLog, "QHAttachmentManager: .attachments not confirmed (deferring, not forking)");
        // With the folder reset, the name check below finds no clashes, but saving is still
        // attempted.
        folder.reset();
    }
    const QString name = QHAttachmentNaming::pastedImageName(
        noteName, QStringLiteral("png"), [&folder](const QString &candidate) { return attachmentNameIsTaken(candidate, folder); });
    try {
        if (const std::optional<QString> package = packageBeingEdited(*this)) {
            const QString asset
                = g_packageAssets->addAsset(png, name, *package, QHAttachmentManager::maximumFileSize);
            // Read before the insertion, since insertText can move the selection and the search
            // for the asset must begin where the reference went in.
            const qsizetype from = m_selection.location;
            insertText(g_packageAssets->markdownReference(asset, name) + u'\n', m_selection);
            qhRecordInsertedAssetModes(*this, { asset }, from);
            return true;
        }
        const QString stored = QHAttachmentManager::shared().saveData(png, name);
        insertText(QHAttachmentTypes::markdownReference(stored, std::nullopt, QString()) + u'\n', m_selection);
    } catch (const std::exception &error) {
        const QString description = errorText(error);
        qCCritical(qhEditorDropsLog, "QHEditorTextView: Failed to paste image data: %s", qUtf8Printable(description));
        showAttachFailuresAlert({ QStringLiteral("Pasted image — ") + description });
    }
    // Also true after a failure: the alert has already answered the paste, and false would invite
    // the caller to paste again as plain content.
    return true;
}

void QHEditorTextView::showAttachFailuresAlert(const QStringList &lines)
{
    const QString message = lines.size() == 1
        ? QStringLiteral("Couldn't Attach File")
        : QStringLiteral("Couldn't Attach %1 Files").arg(lines.size());
    presentAlert(this, QMessageBox::Warning, message, lines.join(u'\n'));
}

void QHEditorTextView::showUnsupportedFilesAlert(const QStringList &paths)
{
    // Each extension is listed once, sorted and then given its dot: a.pptx, b.pptx and c.key give
    // ".key, .pptx" under a title that counts 3 files.
    QStringList extensions;
    for (const QString &path : paths) {
        const QString extension = QHAttachmentTypes::extensionOf(path);
        if (!extensions.contains(extension))
            extensions.append(extension);
    }
    std::sort(extensions.begin(), extensions.end());
    for (QString &extension : extensions)
        extension.prepend(u'.');
    const QString message = paths.size() == 1
        ? QStringLiteral("Can't Attach “") + QFileInfo(paths.first()).fileName() + QStringLiteral("”")
        : QStringLiteral("Can't Attach These %1 Files").arg(paths.size());
    const QString informative = QStringLiteral("Quillhive doesn't attach ") + extensions.join(QStringLiteral(", "))
        + QStringLiteral(" files.\n\nImages: ") + extensionList(QHAttachmentTypes::images())
        + QStringLiteral("\nDocuments: ") + extensionList(QHAttachmentTypes::documents())
        + QStringLiteral("\nAudio: ") + extensionList(QHAttachmentTypes::audio())
        + QStringLiteral("\n\nVideo isn't supported — a recording would dominate a synced collection.");
    presentAlert(this, QMessageBox::Information, message, informative);
}

bool QHEditorTextView::dragCarriesAttachableFiles(const QMimeData *data) const
{
    // Unlike acceptsFileDrag, this ignores whether the view is editable and does not count refused
    // kinds.
    return editorCapabilities().attachments && !attachable(localFiles(data)).isEmpty();
}

bool QHEditorTextView::acceptsFileDrag(const QMimeData *data) const
{
    if (!m_editable || !textStorage() || !editorCapabilities().attachments)
        return false;
    const QStringList files = localFiles(data);
    // Refused kinds are accepted as a drag too, because only a drop that arrives lets dropFiles
    // explain the refusal in an alert.
    return !attachable(files).isEmpty() || std::any_of(files.begin(), files.end(), isRefusedKind);
}

// True means the drop is finished with, not that something was attached: attachable files over a
// view that cannot take them still return true, with the event ignored. False leaves the drop to
// the plain handling. Both ways out after beginUserAction must call endUserAction.
bool QHEditorTextView::dropFiles(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return false;
    beginUserAction();
    bool taken = false;
    const QStringList attachableFiles = attachable(files);
    if (!attachableFiles.isEmpty()) {
        if (editorCapabilities().attachments && m_editable && textStorage()) {
            // The clamp keeps the position within the text, and the empty range inserts there
            // without replacing the selection, which a paste does replace.
            const qsizetype at = std::clamp<qsizetype>(indexAtViewPoint(event->position()), 0, string().size());
            taken = attachFiles(attachableFiles, { at, 0 }, kDropLog);
        }
        endUserAction();
        if (taken)
            event->acceptProposedAction();
        else
            event->ignore();
        return true;
    }
    if (editorCapabilities().attachments) {
        // Reached only when nothing in the drop is attachable. Showing the alert counts as taking
        // the drop, so the paths are not also inserted as text.
        QStringList refused;
        std::copy_if(files.begin(), files.end(), std::back_inserter(refused), isRefusedKind);
        if (!refused.isEmpty()) {
            showUnsupportedFilesAlert(refused);
            taken = true;
        }
    }
    endUserAction();
    if (taken)
        event->acceptProposedAction();
    return taken;
}
