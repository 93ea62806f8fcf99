// The rows of an outline file opened in the editor: attributes and attachment display modes that
// the Markdown text does not show, kept in the document's round-trip record and changed as undoable
// steps, and task statuses set by name.

#include "QHEditorTextView.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"

namespace {

// Edits outline rows along two paths. Attributes and attachment modes live only in the round-trip
// record: the setter compares old and new value, stores a changed copy of the record, registers
// the reverse call if there is an undo manager, then raises the change count and repaints. A
// status set by name instead resolves the file's row ID to a paragraph and edits the text through
// the core, then autosaves. Attribute and status changes also post this notification.
const QString bikeEditorChanged = QStringLiteral("QHBikeEditorChanged");

// The current document when it is an outline file with its round-trip record.
QHDocument *outlineDocument(const std::shared_ptr<macOSDocumentModel> &model)
{
    QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!document || !document->isExternalBike || !document->externalRoundTrip)
        return nullptr;
    return document;
}

// The record is a value: a copy is changed and stored back whole.
void changeRoundTrip(QHDocument &document, const std::function<void(QHOutlineRoundTrip &)> &change)
{
    // Only the document's pointer is swapped, so whoever still holds the earlier record sees it
    // unchanged. The caller must know that a record exists, as outlineDocument has checked.
    std::shared_ptr<QHOutlineRoundTrip> copy(document.externalRoundTrip->clone());
    change(*copy);
    document.externalRoundTrip = std::move(copy);
}

} // namespace

void QHEditorTextView::setBikeRowAttribute(const QString &name, const std::optional<QString> &value, const QUuid &rowID)
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    QHDocument *document = outlineDocument(model);
    if (!document)
        return;
    const std::optional<QString> old = document->externalRoundTrip->extraAttributeValue(name, rowID);
    // An equal value stops here, so it adds no undo step and does not mark the document as
    // changed. Two missing values also count as equal.
    if (old == value)
        return;
    // Stays false when there is no core or no paragraph carries this ID.
    bool isTaskRow = false;
    if (QHDocumentCore *core = this->core()) {
        for (const Paragraph &paragraph : core->paragraphs()) {
            if (paragraph.id == rowID) {
                isTaskRow = paragraph.type.isTaskState();
                break;
            }
        }
    }
    changeRoundTrip(
        *document, [&](QHOutlineRoundTrip &record) { record.setExtraAttribute(name, value, rowID, isTaskRow); });
    if (QHUndoManager *undo = undoManager()) {
        // Undo calls this method with the earlier value, and that call registers the opposite step
        // in turn. Going from no value to "red" registers a call with nullopt. The QPointer turns
        // the step into nothing once the view is destroyed.
        undo->registerUndo(this, [view = QPointer<QHEditorTextView>(this), name, old, rowID] {
            if (view)
                view->setBikeRowAttribute(name, old, rowID);
        });
        undo->setActionName(QStringLiteral("Row Attribute"));
    }
    document->updateChangeCount(QHBaseDocument::ChangeType::done);
    // The paragraph is invalidated only while the view's own layout is the one in use; the repaint
    // and the notification follow in either case.
    if (&editorLayout() == m_ownLayout.get())
        m_layoutManager->invalidateParagraph(rowID);
    viewport()->update();
    QHNotificationCenter::defaultCenter().post(bikeEditorChanged);
}

std::optional<QUuid> QHEditorTextView::paragraphIDForBikeRowID(const QString &bikeRowID) const
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!document || !document->externalRoundTrip)
        return std::nullopt;
    return document->externalRoundTrip->paragraphID(bikeRowID);
}

bool QHEditorTextView::setBikeRowStatus(const QString &status, const QString &bikeRowID)
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    QHDocument *document = model ? model->currentDocument() : nullptr;
    QHDocumentCore *core = model ? model->core() : nullptr;
    if (!document || !core)
        return false;
    const std::optional<QUuid> paragraph = paragraphIDForBikeRowID(bikeRowID);
    if (!paragraph)
        return false;
    // The position in this list is the number handed to the core, so the order must stay:
    // "started" gives 1, "canceled" gives 3. The comparison is case-sensitive, so "Done" gives -1
    // and the method returns false.
    static const QStringList names { QStringLiteral("todo"), QStringLiteral("started"), QStringLiteral("done"),
        QStringLiteral("canceled") };
    const qsizetype raw = names.indexOf(status);
    if (raw < 0 || !core->setTaskStatus(*paragraph, int(raw)))
        return false;
    document->updateChangeCount(QHBaseDocument::ChangeType::done);
    document->autosave();
    QHNotificationCenter::defaultCenter().post(bikeEditorChanged);
    return true;
}

void QHEditorTextView::setBikeAttachmentMode(QHBikeAttachmentMode mode, const QString &source, const QUuid &rowID)
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    QHDocument *document = outlineDocument(model);
    if (!document)
        return;
    const QMap<QString, QString> modes = document->externalRoundTrip->attachmentModes(rowID);
    // QMap::value returns an empty string for a missing key, so contains() is needed to tell "no
    // mode stored" from a stored empty one.
    const std::optional<QString> old
        = modes.contains(source) ? std::optional<QString>(modes.value(source)) : std::nullopt;
    // The comparison uses the stored form, so a mode that is stored as nothing equals a missing
    // entry and ends here.
    const std::optional<QString> stored = QHBikeAttachmentModes::storedValue(mode);
    if (old == stored)
        return;
    changeRoundTrip(*document, [&](QHOutlineRoundTrip &record) { record.setAttachmentMode(stored, source, rowID); });
    if (QHUndoManager *undo = undoManager()) {
        // The old stored value is turned back into a mode, because the reverse step goes through
        // this same method and its comparison.
        undo->registerUndo(this,
            [view = QPointer<QHEditorTextView>(this), previous = QHBikeAttachmentModes::fromStored(old), source,
                rowID] {
                if (view)
                    view->setBikeAttachmentMode(previous, source, rowID);
            });
        undo->setActionName(QStringLiteral("Attachment Display"));
    }
    document->updateChangeCount(QHBaseDocument::ChangeType::done);
    model->restyleAllParagraphs();
    viewport()->update();
}
