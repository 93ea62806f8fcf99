// Fuzz target for QHTableData: the input is UTF-8 text of table lines. The first line
// is the header, the second the separator, the rest data rows. Every operation must return
// without crashing, and a few properties that hold for any input are checked on the way.

#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Lexer/QHTableData.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString storage = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // One paragraph per line, its range including the line feed; every other paragraph keeps a
    // text copy so both ways of reading a line are taken.
    QList<Paragraph> paragraphs;
    QList<qsizetype> indices;
    qsizetype start = 0;
    while (start <= storage.size()) {
        qsizetype end = storage.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last)
            end = storage.size();
        const qsizetype length = end - start + (last ? 0 : 1);
        const qsizetype row = paragraphs.size();
        Paragraph p(QHRange{start, length}, QStringLiteral("Editor"));
        p.tableRole = row == 0 ? TableRole::header : row == 1 ? TableRole::separator : TableRole::data;
        p.inTable = true;
        if (row % 2 == 1)
            p.text = storage.mid(start, length);
        indices.append(row);
        paragraphs.append(p);

        const QStringList cells = QHTableData::splitCells(storage.mid(start, end - start));
        for (const QString &cell : cells)
            check(cell.size() <= end - start);

        if (last)
            break;
        start = end + 1;
    }
    // A paragraph whose range lies past the text, and an index past the list.
    Paragraph outside(QHRange{storage.size() + 3, 7}, std::nullopt);
    outside.tableRole = TableRole::data;
    paragraphs.append(outside);
    indices.append(paragraphs.size() - 1);
    indices.append(paragraphs.size() + 5);

    const auto table = QHTableData::parse(paragraphs, indices, storage);
    if (!table)
        return 0;
    check(!table->columns.isEmpty());
    for (const QStringList &row : table->rows)
        check(row.size() == table->columns.size());

    const QString markdown = table->toMarkdown();
    check(markdown.endsWith(QLatin1Char('\n')));
    const QStringList lines = markdown.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    check(lines.size() >= 2);
    for (const QString &line : lines)
        QHTableData::splitCells(line);

    const qsizetype columns = table->columns.size();
    const qsizetype rows = table->rows.size();
    const QList<QList<qsizetype>> positions{
        {},
        {0},
        {columns - 1, 0, columns, -1},
        {rows - 1, rows - 1, 2, 1},
        {1, 0, 1000000},
    };
    for (const auto &rowPositions : positions) {
        for (const auto &columnPositions : positions) {
            const QHTableData part = table->part(rowPositions, columnPositions);
            check(part.columns.size() <= columnPositions.size());
            check(part.rows.size() <= rowPositions.size());
            part.toMarkdown();
        }
    }

    // A table built by other code with ragged rows.
    QHTableData ragged = *table;
    ragged.rows.append(QStringList());
    ragged.rows.append(QStringList(columns + 2, QStringLiteral("x")));
    if (!ragged.rows.first().isEmpty())
        ragged.rows.first().removeLast();
    ragged.toMarkdown();
    ragged.part({0, rows, rows + 1}, {0, columns - 1});
    return 0;
}
