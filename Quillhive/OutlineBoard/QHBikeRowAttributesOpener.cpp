/*
 * Connects an outline row in an editor to its popover through three callbacks: one lists the row's
 * extra attributes, one writes a change through the editor, and one offers the values known for a
 * name. showAt() turns a character index into a row and an anchor, then hands over to show(). The
 * callbacks hold a guarded view and look the record up at each call, so they return nothing once
 * the editor is gone or shows no outline.
 */
#include "Quillhive/OutlineBoard/QHBikeRowAttributesOpener.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/OutlineBoard/QHBikeRowAttributesPopover.h"

#include <QPointer>

namespace QHBikeRowAttributesOpener {

namespace {

// Reads as null once a closed popover has been deleted.
QPointer<QHBikeRowAttributesPopover> &openPopover()
{
    static QPointer<QHBikeRowAttributesPopover> popover;
    return popover;
}

// The record of the outline the view shows now; null when it shows none.
QHOutlineRoundTrip *record(const QPointer<QHEditorTextView> &view)
{
    const std::shared_ptr<macOSDocumentModel> model = view ? view->documentModel() : nullptr;
    QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!document || !document->isExternalBike || !document->externalRoundTrip)
        return nullptr;
    return document->externalRoundTrip.get();
}

} // namespace

QHBikeRowAttributesPopover *show(QHEditorTextView &view, const QUuid &row, const QRect &anchor)
{
    const QPointer<QHEditorTextView> guarded(&view);
    QHDocumentCore *core = view.core();
    if (!record(guarded) || !core)
        return nullptr;
    // Stays empty when no paragraph has this id, which differs from finding a row that is not a
    // task.
    std::optional<bool> isTaskRow;
    for (const Paragraph &paragraph : core->paragraphs()) {
        if (paragraph.id == row) {
            isTaskRow = paragraph.type.isTaskState();
            break;
        }
    }
    if (!isTaskRow)
        return nullptr;
    // Closed only after the checks above, so a call that fails leaves the open popover alone.
    if (openPopover())
        openPopover()->close();
    auto *popover = new QHBikeRowAttributesPopover(
        *isTaskRow,
        [guarded, row] {
            const QHOutlineRoundTrip *r = record(guarded);
            return r ? r->extraAttributes(row) : QList<std::pair<QString, QString>> {};
        },
        [guarded, row](const QString &name, const std::optional<QString> &value) {
            if (guarded)
                guarded->setBikeRowAttribute(name, value, row);
        },
        [guarded](const QString &name) {
            const QHOutlineRoundTrip *r = record(guarded);
            return r ? r->knownExtraAttributeValues(name) : QStringList {};
        },
        view.window());
    popover->setAttribute(Qt::WA_DeleteOnClose);
    openPopover() = popover;
    popover->showRelativeTo(anchor, view.viewport(), Qt::BottomEdge);
    return popover;
}

QHBikeRowAttributesPopover *showAt(QHEditorTextView &view, qsizetype at)
{
    const std::optional<QUuid> row = view.paragraphID(at);
    if (!row)
        return nullptr;
    // An empty range at the index gives the anchor, rounded outward to whole pixels.
    return show(view, *row, view.linkEditorAnchorRect({ at, 0 }).toAlignedRect());
}

} // namespace QHBikeRowAttributesOpener
