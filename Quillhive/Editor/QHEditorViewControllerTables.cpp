// The table command: a new table, or the table at the caret, opened in the table sheet that the
// application installs. Without a sheet the command is disabled and does nothing.

#include "QHEditorViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Lexer/QHTableData.h"
#include "QHCore/StructuralEdits/QHBlockInsertion.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>

namespace {

// Checks whether a table can go in at the caret and then hands over to the table sheet, either to
// edit the table found there or to insert a new empty grid. The sheet is a set of functions shared
// by all editors and has to be installed with setTableSheet before the command does anything. The
// sheet does the work on the text; this code only picks the table or the place.
QHEditorViewController::TableSheet &installedSheet()
{
    static QHEditorViewController::TableSheet sheet;
    return sheet;
}

} // namespace

void QHEditorViewController::setTableSheet(TableSheet sheet)
{
    installedSheet() = std::move(sheet);
}

bool QHEditorViewController::hasTableSheet()
{
    // Both functions are needed, as the caret decides which one runs. The one that makes a table
    // handler is optional.
    return installedSheet().beginInserting && installedSheet().beginEditing;
}

void QHEditorViewController::insertTable()
{
    if (m_isShowingTrashedNote || m_isShowingArchivedNote || !canChangeText() || !hasTableSheet())
        return;
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core)
        return;
    const QHRange selection = m_textView->selectedRange();
    const QString text = m_textView->string();
    // An empty text needs no search for a paragraph, so the table goes in at 0.
    if (text.isEmpty()) {
        insertTable(3, 1, 0);
        return;
    }
    const std::optional<qsizetype> index = core->findParagraphIndex(selection);
    if (!index || *index < 0 || *index >= core->paragraphs().size())
        return;
    const Paragraph paragraph = core->paragraphs().at(*index);
    // The fence lines themselves are refused as well as the lines between them.
    if (paragraph.inCodeBlock || paragraph.type.kind == ParagraphType::Case::codeBlockFence) {
        showTableRefusal(QStringLiteral("Tables cannot be inserted inside a code block."));
        return;
    }
    if (paragraph.inTable) {
        installedSheet().beginEditing(m_textView, core, paragraph.tableID);
        return;
    }
    // A single "|" stands in for the table, just to ask whether a block may go here; only a
    // refusal matters.
    const QHBlockInsertion::Placement placement = QHBlockInsertion::placement(
        QStringLiteral("|"), selection.location, text, core->paragraphs().toList());
    if (std::holds_alternative<QHBlockInsertion::Refusal>(placement)) {
        showEditorFlash(QStringLiteral("Unfold this section first"));
        QApplication::beep();
        return;
    }
    insertTable(3, 1, selection.location);
}

void QHEditorViewController::insertTable(int columns, int rows, qsizetype location)
{
    if (!hasTableSheet())
        return;
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core)
        return;
    QHTableData data;
    for (int column = 1; column <= columns; ++column)
        data.columns.append({ QStringLiteral("Column %1").arg(column), QHTableData::Column::Alignment::none });
    // With 3 columns and 1 row this gives the headings "Column 1" to "Column 3" over one row of
    // three empty cells.
    for (int row = 0; row < rows; ++row)
        data.rows.append(QStringList(columns, QString()));
    // The range has no length, so selected text is not replaced.
    installedSheet().beginInserting(m_textView, core, data, QHRange { location, 0 });
}

QHEditorTableHandler *QHEditorViewController::tableHandler() const
{
    // The handler is made on first use and kept by the text view. It can still be null, so callers
    // test it.
    if (!m_textView->tableHandler() && installedSheet().handlerFor)
        m_textView->setTableHandler(installedSheet().handlerFor(m_textView));
    return m_textView->tableHandler();
}

void QHEditorViewController::showTableRefusal(const QString &text)
{
    QHAlert alert;
    alert.messageText = QStringLiteral("Cannot Insert Table");
    alert.informativeText = text;
    alert.runModal();
}
