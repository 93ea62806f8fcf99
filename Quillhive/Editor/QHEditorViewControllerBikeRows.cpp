/*
 * Takes the editor to one row of an outline, given its row id and optionally its text, and warns
 * when there is no such row. The id is first translated to a paragraph id by the document's
 * round-trip record, and the text is tried only if that fails. The core then reveals the
 * paragraph, and its range is highlighted; a failed lookup ends in the alert instead.
 */
#include "QHEditorViewController.h"

#include "QHCore/Bike/QHBikeLink.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// Without a core the result is a plain false; the alert is kept for an open document that lacks
// the row.
bool QHEditorViewController::revealBikeRow(const QString &rowID, const std::optional<QString> &textHint)
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core)
        return false;
    const QHDocument *document = m_documentModel->currentDocument();
    std::optional<QUuid> resolved;
    if (document && document->externalRoundTrip)
        resolved = document->externalRoundTrip->paragraphID(rowID);
    if (!resolved && textHint) {
        const QString hint = QHUnicode::trimmedWhitespaceAndNewlines(*textHint);
        // A blank hint is skipped, as it would match the first empty row. Among rows with equal
        // text the first wins.
        if (!hint.isEmpty()) {
            for (const Paragraph &paragraph : core->virtualFullParagraphs()) {
                if (paragraph.text && QHUnicode::trimmedWhitespaceAndNewlines(*paragraph.text) == hint) {
                    resolved = paragraph.id;
                    break;
                }
            }
        }
    }
    const std::optional<qsizetype> index = resolved ? core->revealRow(*resolved) : std::nullopt;
    if (!index || *index < 0 || *index >= core->paragraphs().size()) {
        showBikeRowMissingAlert();
        return false;
    }
    // The range is read after revealRow, which may have changed the visible paragraphs.
    revealAndHighlightRangeLater(core->paragraphs().at(*index).range);
    return true;
}

void QHEditorViewController::showBikeRowMissingAlert()
{
    const QHDocument *document = m_documentModel ? m_documentModel->currentDocument() : nullptr;
    const std::optional<QString> file = document ? document->fileURL() : std::nullopt;
    const QString name = file ? QFileInfo(*file).completeBaseName() : QStringLiteral("this outline");
    QPointer<QHEditorViewController> self(this);
    // The zero timer shows the alert from the event loop, after the caller has finished.
    QTimer::singleShot(0, this, [self, name] {
        if (!self)
            return;
        auto *box = new QMessageBox(QMessageBox::Warning, QHBikeLink::problemOpeningLinkTitle,
            QHBikeLink::problemOpeningLinkTitle, QMessageBox::NoButton, self);
        box->setInformativeText(QHBikeLink::missingRowMessage(name));
        box->addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
        QHAlert::present(box, self);
    });
}
