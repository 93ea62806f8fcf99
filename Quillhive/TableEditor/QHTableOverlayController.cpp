/*
 * Opens the table sheet for an existing or a new table and puts the result back into the note as
 * Markdown. The two begin methods record the text view, the range and, for an existing table, its
 * original text, then makeSheet and showSheet bring the sheet up. The sheet's callbacks lead to
 * endEditing, which gathers the outcome in a WriteBack, clears the state and hands over to
 * writeBack. That step replaces text only where it still equals the recorded original. m_isActive
 * separates a shown sheet from one merely made.
 */
#include "QHTableOverlayController.h"

#include "QHSpreadsheetTableView.h"
#include "QHTableEditModel.h"
#include "QHTableEditorSheet.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHTextMutator.h"
#include "QHCore/Lexer/QHTableData.h"
#include "QHCore/StructuralEdits/QHBlockInsertion.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {

// The table's paragraphs as one range: from its first paragraph's start to its last one's end.
std::optional<QHRange> tableRange(const QHDocumentCore &core, const QUuid &tableID)
{
    const QList<qsizetype> indices = core.paragraphIndices(tableID);
    if (indices.isEmpty())
        return std::nullopt;
    const auto &paragraphs = core.paragraphs();
    if (indices.first() >= paragraphs.size() || indices.last() >= paragraphs.size())
        return std::nullopt;
    const QHRange first = paragraphs.at(indices.first()).range;
    const QHRange last = paragraphs.at(indices.last()).range;
    // Taken from the first start to the last end, so it also spans what lies between: paragraphs
    // at 10 with length 5 and at 22 with length 8 give location 10 and length 22 + 8 - 10 = 20.
    return QHRange { first.location, last.location + last.length - first.location };
}

} // namespace

QHTableOverlayController::QHTableOverlayController(QObject *parent)
    : QObject(parent)
{
}

QHTableOverlayController::~QHTableOverlayController()
{
    // The callbacks are removed before the sheet is deleted, so closing it cannot call into a
    // controller that is being destroyed. Edits in a sheet still open are not written.
    if (m_sheet) {
        m_sheet->onCommit = nullptr;
        m_sheet->onCancel = nullptr;
        delete m_sheet;
    }
}

void QHTableOverlayController::install()
{
    QHEditorViewController::setTableSheet({
        [](QHEditorTextView *view, QHDocumentCore *core, const QHTableData &table, QHRange range) {
            if (QHTableOverlayController *controller = forTextView(view))
                controller->beginInsertingTable(table, range, view, core);
        },
        [](QHEditorTextView *view, QHDocumentCore *core, const QUuid &tableID) {
            if (QHTableOverlayController *controller = forTextView(view))
                controller->beginEditing(tableID, view, core);
        },
        [](QHEditorTextView *view) -> QHEditorTableHandler * { return forTextView(view); },
    });
}

// Keeps one controller for each text view, stored as its direct child: it is found again there on
// later calls and destroyed together with the view. The view learns of its handler only when the
// controller is made.
QHTableOverlayController *QHTableOverlayController::forTextView(QHEditorTextView *textView)
{
    if (!textView)
        return nullptr;
    auto *controller = textView->findChild<QHTableOverlayController *>(QString(), Qt::FindDirectChildrenOnly);
    if (!controller) {
        controller = new QHTableOverlayController(textView);
        textView->setTableHandler(controller);
    }
    return controller;
}

void QHTableOverlayController::beginEditing(const QUuid &tableID)
{
    if (m_textView)
        beginEditing(tableID, m_textView, m_textView->core());
    else if (auto *view = qobject_cast<QHEditorTextView *>(parent()))
        beginEditing(tableID, view, view->core());
}

void QHTableOverlayController::beginEditing(const QUuid &tableID, QHEditorTextView *textView, QHDocumentCore *core)
{
    // A sheet still open is committed first, before m_textView and the range are overwritten,
    // because endEditing writes to the view and place recorded for the old table.
    if (m_isActive)
        endEditing(true);
    m_textView = textView;
    m_core = core;
    if (!core || !textView)
        return;
    const std::optional<QHRange> range = tableRange(*core, tableID);
    if (!range)
        return;
    m_tableParagraphRange = range;
    const QString text = core->mutator() ? core->mutator()->string() : textView->string();
    // mid would silently return a shorter text for a range that runs past the end, so such a range
    // ends the attempt.
    if (text.size() < range->location + range->length)
        return;
    // Kept exactly as it stands in the note: writeBack compares against it to tell whether the
    // table was changed meanwhile.
    m_originalMarkdown = text.mid(range->location, range->length);
    const std::optional<QHTableData> table
        = QHTableData::parse(core->paragraphs().toList(), core->paragraphIndices(tableID), text);
    if (!table)
        return;
    m_isInsertingNewTable = false;
    makeSheet(*table, textView);
    // With the window hidden the sheet is made but not shown. m_isActive stays false, so
    // endEditing does nothing for it.
    if (!textView->window()->isVisible())
        return;
    m_activeTableID = tableID;
    showSheet(textView);
}

void QHTableOverlayController::beginInsertingTable(
    const QHTableData &table, QHRange range, QHEditorTextView *textView, QHDocumentCore *core)
{
    if (m_isActive)
        endEditing(true);
    m_textView = textView;
    m_core = core;
    m_tableParagraphRange = range;
    // A new table has no earlier text to compare with; m_isInsertingNewTable sends writeBack down
    // the insertion path instead.
    m_originalMarkdown.reset();
    m_isInsertingNewTable = true;
    QHTableEditorSheet *sheet = makeSheet(table, textView);
    sheet->isCreatingNewTable = true;
    sheet->setWindowTitle(QStringLiteral("Create Table"));
    if (!textView || !textView->window()->isVisible())
        return;
    showSheet(textView);
}

QHTableEditorSheet *QHTableOverlayController::makeSheet(const QHTableData &table, QHEditorTextView *textView)
{
    if (m_sheet)
        m_sheet->deleteLater();
    auto *sheet = new QHTableEditorSheet(table, textView ? textView->window() : nullptr);
    const std::shared_ptr<macOSDocumentModel> model = textView ? textView->documentModel() : nullptr;
    sheet->currentNoteID = model ? model->noteID() : std::nullopt;
    // Pictures in cells are previewed as the editor previews them.
    sheet->makeImagePreviewPopover = [view = QPointer<QHEditorTextView>(textView)](const QString &reference) {
        QHEditorPictureHandler *pictures = view ? view->pictureHandler() : nullptr;
        return pictures ? pictures->makeImagePreviewPopover(reference) : nullptr;
    };
    // The sheet is a child of the window, not of this controller, so its callbacks hold a guarded
    // pointer and do nothing once the controller is gone.
    QPointer<QHTableOverlayController> self(this);
    sheet->onCommit = [self](const QHTableData &edited) {
        if (self)
            self->commit(edited);
    };
    sheet->onCancel = [self] {
        if (self)
            self->endEditing(false);
    };
    m_sheet = sheet;
    return sheet;
}

void QHTableOverlayController::showSheet(QHEditorTextView *textView)
{
    textView->clearFocus();
    m_isActive = true;
    m_sheet->show();
    QPointer<QHTableEditorSheet> sheet = m_sheet;
    // Runs on the next turn of the event loop, after show has returned. The sheet may be closed by
    // then, hence the guarded pointer, and a table without cells has nothing to select.
    QTimer::singleShot(0, sheet, [sheet] {
        if (sheet && sheet->model()->rowCount() > 0 && sheet->model()->columnCount() > 0)
            sheet->selectCell(0, 0);
    });
}

void QHTableOverlayController::commit(const QHTableData &table)
{
    if (!m_isActive || !m_sheet) {
        endEditing(false);
        return;
    }
    // endEditing reads the table from the sheet, not from this argument, so a differing one has to
    // be put there first.
    if (!(table == m_sheet->tableData()))
        m_sheet->setTableData(table);
    endEditing(true);
}

void QHTableOverlayController::endEditing(bool commit)
{
    if (!m_isActive || !m_sheet)
        return;
    // Cleared before the sheet is touched, so that a nested call caused by the focus change or by
    // hiding returns at the check above and nothing is written twice.
    m_isActive = false;
    m_sheet->resignFirstResponder();
    WriteBack write;
    // Empty Markdown means there is nothing to write. A changed table is written, and a new one
    // even if left as it was opened, since it is not in the note yet; cancelling leaves this
    // empty.
    if (commit && (m_isInsertingNewTable || !(m_sheet->tableData() == m_sheet->originalData())))
        write.markdown = m_sheet->tableData().toMarkdown();
    // Everything writeBack needs is copied out, then the members are reset. writeBack may run a
    // modal alert, and by then the controller must already be ready for another table.
    write.range = m_tableParagraphRange;
    write.tableID = m_activeTableID;
    write.originalMarkdown = m_originalMarkdown;
    write.isInsertingNewTable = m_isInsertingNewTable;
    m_sheet->onCommit = nullptr;
    m_sheet->onCancel = nullptr;
    m_sheet->hide();
    m_sheet->deleteLater();
    m_sheet = nullptr;
    m_activeTableID.reset();
    m_tableParagraphRange.reset();
    m_originalMarkdown.reset();
    m_isInsertingNewTable = false;
    // At once, not a turn later: the editor ends the sheet just before it shows another note,
    // and the table belongs to the note shown now.
    writeBack(m_textView, write);
}

void QHTableOverlayController::applyTheme()
{
    if (m_sheet)
        m_sheet->applyTheme();
}

void QHTableOverlayController::writeBack(QHEditorTextView *textView, const WriteBack &write)
{
    // The focus goes back to the editor in each case, cancelling included, but one turn later,
    // when the sheet's closing is done.
    if (textView)
        QTimer::singleShot(0, textView, [view = QPointer<QHEditorTextView>(textView)] {
            if (view)
                view->setFocus(Qt::OtherFocusReason);
        });
    if (write.markdown.isEmpty() || !write.range || !textView || !textView->textStorage())
        return;
    const QString text = textView->string();
    if (write.isInsertingNewTable) {
        if (text.size() < write.range->location + write.range->length)
            return;
        // A new table goes in at the start of the recorded range; an empty selection there means
        // no existing text is selected for replacement.
        textView->setSelectedRange({ write.range->location, 0 });
        QString block = write.markdown;
        // Line breaks at both ends are taken off, so insertBlock receives the bare table.
        while (block.startsWith(u'\n') || block.startsWith(u'\r'))
            block.remove(0, 1);
        while (block.endsWith(u'\n') || block.endsWith(u'\r'))
            block.chop(1);
        textView->beginUserAction();
        const std::optional<QHEditorTextView::InsertedBlock> inserted = textView->insertBlock(block);
        textView->endUserAction();
        if (inserted) {
            textView->setSelectedRange(
                { QHBlockInsertion::caret(inserted->text, inserted->location, textView->string()), 0 });
        }
        return;
    }
    // The table is found again, by its id or else where it was: a note reloaded under the sheet
    // may have moved or changed it, and only the table's own text is ever replaced.
    QHDocumentCore *core = textView->core();
    std::optional<QHRange> now = core && write.tableID ? tableRange(*core, *write.tableID) : std::nullopt;
    if (!now)
        now = write.range;
    // Covers a table that moved out of reach as well as one whose text differs. The note is then
    // left alone, and the edited table goes to the clipboard, as plain text and in the app's own
    // format, so the work is not lost.
    if (text.size() < now->location + now->length
        || text.mid(now->location, now->length) != write.originalMarkdown.value_or(QString())) {
        auto *mime = new QMimeData;
        mime->setText(write.markdown);
        mime->setData(QStringLiteral("application/x-com.quillhive.markdown"), write.markdown.toUtf8());
        // The clipboard takes ownership of mime, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        QHAlert alert;
        alert.messageText = changedTitle;
        alert.informativeText = changedText;
        alert.style = QHAlert::Style::warning;
        alert.runModal();
        return;
    }
    // The sheet's data can differ from its original and still produce the same Markdown; returning
    // here avoids an edit that changes nothing.
    if (write.originalMarkdown && write.markdown == *write.originalMarkdown)
        return;
    textView->beginUserAction();
    textView->guardedReplace(*now, write.markdown);
    textView->endUserAction();
}
