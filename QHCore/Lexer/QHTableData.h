#pragma once
// A Markdown table as a grid: columns (name and alignment) and rows of cell
// strings, read from the table's paragraphs in the editor's paragraph model and written back as
// aligned Markdown text. Cells are kept exactly as read: trimmed of white space, backslash
// escapes kept. Rows made by parse have one cell per column; rows built elsewhere may be shorter
// or longer, and every operation copes with that.
//
// Lengths are user-perceived characters (grapheme clusters); "white space" is tab and the
// horizontal space separators, "newline characters" the line breaks of QHUnicode::isNewline.

#include "QHCore/Lexer/Paragraph.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct QHTableData {
    struct Column {
        enum class Alignment : std::uint8_t { left, center, right, none };

        QString name;
        Alignment alignment = Alignment::none;

        friend bool operator==(const Column &a, const Column &b)
        {
            return a.name == b.name && a.alignment == b.alignment;
        }
    };

    QList<Column> columns;
    // Each row: the cells, left to right.
    QList<QStringList> rows;

    // The table of the paragraphs at indices (positions in paragraphs, in text order; positions
    // past the end are skipped). A paragraph without a text copy is read from storage at its
    // range. None with fewer than 2 indices, without a header or separator line, or when the
    // header line has no cells.
    static std::optional<QHTableData> parse(const QList<Paragraph> &paragraphs, const QList<qsizetype> &indices,
        const QString &storage);
    // The cells of one table line: none unless the line (trimmed of white space) begins with "|";
    // "\" escapes the next character and stays in the cell; a closing "|" is optional.
    static QStringList splitCells(const QString &line);

    // The sub-table of the given row and column positions, in the given order; positions outside
    // the table are dropped, duplicates stay; a short row gives empty cells.
    QHTableData part(const QList<qsizetype> &rowPositions, const QList<qsizetype> &columnPositions) const;
    // The table as aligned Markdown, each line ended by a line feed; empty without columns. Rows
    // with no non-empty cell are left out.
    QString toMarkdown() const;

    friend bool operator==(const QHTableData &a, const QHTableData &b)
    {
        return a.columns == b.columns && a.rows == b.rows;
    }
};

const char *toString(QHTableData::Column::Alignment alignment);
