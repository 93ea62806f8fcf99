// Copy, cut and paste of the editor: the note's Markdown with a deep link going out, our Markdown,
// HTML from browsers and office programs, then plain text coming in.

#include "QHEditorTextView.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/NoteFiles/QHDeepLink.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Rendering/QHHTMLToMarkdown.h"
#include "QHCore/Rendering/QHTableClipboard.h"
#include "QHCore/StructuralEdits/QHBlockInsertion.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Moves text between the editor and the system clipboard. Copy and cut widen a selection that
// touches a table as the core advises, turn the text into Markdown with spaces for tabs, and write
// it in several formats through one method. Paste picks the richest format on offer, normalizes
// line ends, and tries attachments and a whole table before ordinary insertion. Cut and paste run
// between beginUserAction and endUserAction, so every early return has to close the action.
const QString kMarkdownType = QStringLiteral("application/x-com.quillhive.markdown");
const QString kDeepLinkType = QStringLiteral("application/x-com.quillhive.deeplink");

} // namespace

void QHEditorTextView::writeCopiedText(const QString &text, const std::optional<QString> &deepLink)
{
    // The clipboard takes ownership of the mime object in setMimeData, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setData(kMarkdownType, text.toUtf8());
    mime->setData(QStringLiteral("text/markdown"), text.toUtf8());
    mime->setText(text);
    if (deepLink)
        mime->setData(kDeepLinkType, deepLink->toUtf8());
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool QHEditorTextView::selectionIsInTableRow() const
{
    const std::optional<Paragraph> paragraph = paragraphAtSelection();
    return paragraph && paragraph->inTable;
}

// A task paragraph gets a link to the task, other text a link to the note. Without a core, a
// document or a non-null note ID there is no link, and the text is copied without one.
std::optional<QString> QHEditorTextView::deepLinkURL(QHRange range) const
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    QHDocumentCore *core = model ? model->core() : nullptr;
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!core || !document || !document->noteID || document->noteID->isNull())
        return std::nullopt;
    const QUuid noteID = *document->noteID;
    if (const std::optional<qsizetype> index = core->findParagraphIndex(range);
        index && *index >= 0 && *index < core->paragraphs().size()) {
        const Paragraph &paragraph = core->paragraphs()[*index];
        if (paragraph.type.isTaskState())
            return QHDeepLinkBuilder::task(paragraph.id, noteID, std::nullopt);
    }
    return QHDeepLinkBuilder::note(noteID);
}

void QHEditorTextView::copy()
{
    if (copySelectedNeatTable())
        return;
    QHRange range = m_selection;
    QHTextStorage *storage = textStorage();
    if (range.length < 1 || !storage)
        return;
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    if (QHDocumentCore *core = model ? model->core() : nullptr) {
        // Only the copied range grows; the visible selection stays as the user made it.
        if (const std::optional<QHRange> expanded = core->analyzeTableSelection(range).expandedRange)
            range = *expanded;
        const QString text = QHFileFrontMatter::tabsToSpaces(core->textForRange(range, true));
        writeCopiedText(text, deepLinkURL(range));
        return;
    }
    // Without a core there is neither Markdown conversion nor a note to link to, so the bare
    // characters are copied.
    writeCopiedText(storage->substring(qhRangeWithin(range, storage->length())), std::nullopt);
}

void QHEditorTextView::cut()
{
    beginUserAction();
    if (selectedNeatTableRange()) {
        copySelectedNeatTable();
        deleteSelectedNeatTable();
        endUserAction();
        return;
    }
    QHTextStorage *storage = textStorage();
    if (m_selection.length > 0 && storage) {
        const std::shared_ptr<macOSDocumentModel> model = documentModel();
        if (QHDocumentCore *core = model ? model->core() : nullptr) {
            QHRange range = m_selection;
            if (const std::optional<QHRange> expanded = core->analyzeTableSelection(range).expandedRange) {
                range = *expanded;
                // The selection must grow before the deletion, because deleteBackward works on the
                // selection; otherwise more text would be copied than removed.
                setSelectedRange(range);
            }
            const QString text = QHFileFrontMatter::tabsToSpaces(core->textForRange(range, true));
            writeCopiedText(text, deepLinkURL(range));
        } else {
            copy();
        }
        // Breaking the coalescing on both sides keeps the cut from merging with typing before or
        // after it in the undo history.
        breakUndoCoalescing();
        deleteBackward();
        breakUndoCoalescing();
    }
    endUserAction();
}

QString QHEditorTextView::normalizedPastedText(const QString &text, bool fully)
{
    QString result = text;
    // The pair has to go before the lone carriage return: "a\r\nb" would otherwise become
    // "a\n\nb", with an extra empty line.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    result.replace(QChar(0x2028), u'\n');
    result.replace(QChar(0x2029), u'\n');
    if (!fully)
        return result;
    // No-break spaces become ordinary ones first, so that spacesToTabs sees them as spaces too.
    // Literal text skips both steps and keeps its spacing.
    result.replace(QChar(0x00A0), u' ');
    return QHFileFrontMatter::spacesToTabs(result);
}

// True means the text was one table and has been dealt with here, also when insertBlock returned
// nothing; paste then does not insert it a second time. A selection or any other text gives false.
bool QHEditorTextView::pasteTableAsBlock(const QString &text)
{
    const QString normalized = normalizedPastedText(text, true);
    if (m_selection.length != 0 || !QHTableClipboard::isOneTable(normalized))
        return false;
    if (const std::optional<InsertedBlock> inserted
        = insertBlock(QHUnicode::trimmedWhitespaceAndNewlines(normalized))) {
        const qsizetype caret = QHBlockInsertion::caret(inserted->text, inserted->location, string());
        // The caret is clamped to the text as it is after the insertion.
        setSelectedRange({ std::clamp<qsizetype>(caret, 0, string().size()), 0 });
        scrollRangeToVisible(m_selection);
    }
    return true;
}

void QHEditorTextView::paste()
{
    beginUserAction();
    m_deleteEmptiedStorage = nullptr;
    // Used by the returns after the first coalescing break below; the earlier ones have changed
    // nothing and only close the user action.
    const auto finish = [this] {
        breakUndoCoalescing();
        ensureCaretVisible();
        endUserAction();
    };
    if (!m_editable || !textStorage()) {
        endUserAction();
        return;
    }
    if (selectionIsInTableRow()) {
        beep();
        endUserAction();
        return;
    }
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data) {
        endUserAction();
        return;
    }
    breakUndoCoalescing();
    const bool literal = selectionIsInLiteralText();
    // Attachments come before any text format, but not in literal text, where the paste goes in as
    // characters.
    if (!literal && pasteAttachments(data)) {
        finish();
        return;
    }
    QString text;
    // Our own type comes first, so text copied from the editor returns as the Markdown it was,
    // without a detour through HTML. An empty HTML entry falls through to plain text.
    if (data->hasFormat(kMarkdownType)) {
        text = QString::fromUtf8(data->data(kMarkdownType));
    } else if (data->hasHtml() && !data->html().isEmpty()) {
        text = QHHTMLToMarkdown::convert(data->html());
    } else if (data->hasText()) {
        text = data->text();
    } else {
        finish();
        return;
    }
    if (literal) {
        baseInsertText(normalizedPastedText(text, false), m_selection);
    } else if (!pasteTableAsBlock(text)) {
        insertText(normalizedPastedText(text, true), m_selection);
    }
    finish();
}
