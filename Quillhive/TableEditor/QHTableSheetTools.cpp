/*
 * Computes on plain rows of cell text and keeps nothing between calls. Sorting drops the blank
 * rows, reads the chosen column once into keys, decides from those keys whether the column counts
 * as dates, and orders pointers to the caller's rows before copying them out. Pasted text is first
 * brought to one kind of line break and then split line by line, at tabs or by the quote-aware
 * comma splitter. Finding returns positions only; replacing works on the text of one cell and
 * leaves storing the result to the caller.
 */
#include "QHTableSheetTools.h"

#include "QHTableEditModel.h"

#include "QHCore/Days/QHLooseDate.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace QHTableSheetTools {

namespace {

using QHTaskLineText::isSpaceOrTab;

QString trimmedBlanks(const QString &text)
{
    return QHTaskLineText::trimmedSpacesAndTabs(text).toString();
}

// One comma-separated line: a field that opens with a double quote runs to its closing quote,
// commas included, and a doubled quote inside it is one quote.
QStringList splitCommaLine(const QString &line)
{
    // The result has at least one cell: an empty line gives one empty cell, and a line that ends
    // in a comma gives an empty last cell.
    QStringList cells;
    QString cell;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        // Blanks before an opening quote do not count.
        qsizetype j = i;
        while (j < n && isSpaceOrTab(line.at(j)))
            ++j;
        if (j < n && line.at(j) == u'"') {
            // The buffer is shared by the fields of the line and may still hold an earlier one.
            cell.clear();
            qsizetype k = j + 1;
            bool closed = false;
            // For "a, ""b""",c this collects a, "b" and stops behind the last of the three quotes,
            // so that k stands on the comma before c.
            while (k < n) {
                if (line.at(k) == u'"') {
                    if (k + 1 < n && line.at(k + 1) == u'"') {
                        cell += u'"';
                        k += 2;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                cell += line.at(k++);
            }
            if (closed) {
                // Whatever follows the closing quote up to the next comma stays with the field.
                const qsizetype comma = line.indexOf(u',', k);
                // So "a" b, c gives the cells a b and c.
                cell += line.mid(k, comma < 0 ? n - k : comma - k);
                // The trim also takes blanks that stood inside the quotes.
                cells.append(trimmedBlanks(cell));
                if (comma < 0)
                    break;
                i = comma + 1;
                continue;
            }
            // An unclosed quote is no quoting: the field is read as it stands.
        }
        // This starts again at i, not at j or k, so an unclosed field keeps its quote and ends at
        // its first comma.
        const qsizetype comma = line.indexOf(u',', i);
        cells.append(trimmedBlanks(line.mid(i, comma < 0 ? n - i : comma - i)));
        if (comma < 0)
            break;
        i = comma + 1;
    }
    return cells;
}

// The natural order of two texts: digit runs by their value, the text between them in the
// collator's order (letter case ignored), whatever numeric ordering the collator offers.
int naturalCompare(const QString &x, const QString &y, const QCollator &collator)
{
    // Both texts are walked in step, one run of digits or of other characters at a time; the first
    // pair of runs that differs decides.
    qsizetype i = 0;
    qsizetype j = 0;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    while (i < x.size() && j < y.size()) {
        const bool dx = digit(x.at(i));
        const bool dy = digit(y.at(j));
        qsizetype ei = i;
        qsizetype ej = j;
        while (ei < x.size() && digit(x.at(ei)) == dx)
            ++ei;
        while (ej < y.size() && digit(y.at(ej)) == dy)
            ++ej;
        if (dx && dy) {
            // Leading zeros are passed over, but the last digit stays, so 000 is read as 0 and 007
            // equals 7.
            qsizetype zi = i;
            qsizetype zj = j;
            while (zi + 1 < ei && x.at(zi) == u'0')
                ++zi;
            while (zj + 1 < ej && y.at(zj) == u'0')
                ++zj;
            // Without leading zeros the longer run is the larger number, so 2 comes before 10;
            // runs of equal length compare digit by digit. No run is turned into an integer, so a
            // long one cannot overflow.
            if (ei - zi != ej - zj)
                return ei - zi < ej - zj ? -1 : 1;
            if (const int c = QStringView(x).mid(zi, ei - zi).compare(QStringView(y).mid(zj, ej - zj)); c != 0)
                return c < 0 ? -1 : 1;
        } else if (const int c = collator.compare(QStringView(x).mid(i, ei - i), QStringView(y).mid(j, ej - j)); c != 0) {
            return c < 0 ? -1 : 1;
        }
        i = ei;
        j = ej;
    }
    // One text is used up while all runs so far were equal: the one that goes on comes later, so
    // an empty cell precedes any text.
    if (i < x.size())
        return 1;
    if (j < y.size())
        return -1;
    return 0;
}

} // namespace

QList<QStringList> sortedRows(const QList<QStringList> &rows, int column, bool ascending)
{
    // The row pointer refers to the caller's list, which must stay unchanged until the sorted copy
    // is made.
    struct Keyed {
        const QStringList *row;
        QString text;
        std::optional<qint64> date;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const QStringList &row : rows) {
        if (QHTableEditModel::isBlankRow(row))
            continue;
        // A row too short to reach the column sorts as if its cell were empty. The column must not
        // be negative.
        keyed.push_back({ &row, column < row.size() ? row.at(column) : QString(), std::nullopt });
    }
    // Each cell is read once: as a date, and for whether the column is one of dates.
    qsizetype nonBlank = 0;
    // Blank cells count neither for nor against a date column.
    qsizetype dated = 0;
    for (Keyed &key : keyed) {
        if (std::all_of(key.text.begin(), key.text.end(), isSpaceOrTab))
            continue;
        ++nonBlank;
        if (const std::optional<QDateTime> date = QHLooseDate::parse(key.text)) {
            key.date = date->toMSecsSinceEpoch();
            ++dated;
        }
    }
    const bool dates = QHLooseDate::isDateColumn(nonBlank, dated);
    QCollator collator(QLocale::system());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto base = [&](const Keyed &x, const Keyed &y) -> int {
        // Equal dates, and two cells that are both no dates, fall through to the text comparison.
        if (dates) {
            if (x.date && y.date) {
                if (*x.date != *y.date)
                    return *x.date < *y.date ? -1 : 1;
            } else if (x.date) {
                return -1;
            } else if (y.date) {
                return 1;
            }
        }
        return naturalCompare(x.text, y.text, collator);
    };
    // Descending swaps the arguments instead of reversing the result, so rows that compare equal
    // keep their given order both ways, and in a date column the undated cells come first.
    std::stable_sort(keyed.begin(), keyed.end(),
        [&](const Keyed &a, const Keyed &b) { return ascending ? base(a, b) < 0 : base(b, a) < 0; });
    QList<QStringList> sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (const Keyed &key : keyed)
        sorted.append(*key.row);
    return sorted;
}

QList<CellPosition> findMatches(const QHTableData &table, const QString &text)
{
    QList<CellPosition> matches;
    if (text.isEmpty())
        return matches;
    const qsizetype columns = table.columns.size();
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        // Cells beyond the last column are passed over, and a short row is read only as far as it
        // goes.
        const qsizetype cells = std::min(columns, row.size());
        for (qsizetype c = 0; c < cells; ++c) {
            if (row.at(c).contains(text, Qt::CaseInsensitive))
                matches.append({ int(r), int(c) });
        }
    }
    return matches;
}

QString replacedInCell(const QString &cell, const QString &find, const QString &replacement)
{
    // An empty search text would match between the characters, so it leaves the cell as it is.
    QString result = cell;
    if (!find.isEmpty())
        result.replace(find, replacement, Qt::CaseInsensitive);
    return result;
}

bool isTabular(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(u'\t');
}

QList<QStringList> parseTabularText(const QString &text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(u'\r', u'\n');
    QList<QStringList> rows;
    for (const QString &line : normal.split(u'\n')) {
        // This also drops the empty piece after a final line break. Rows may differ in length;
        // nothing is padded here.
        if (line.isEmpty())
            continue;
        // One tab decides for the whole line: commas and quotes in it are then ordinary text.
        if (line.contains(u'\t')) {
            QStringList cells;
            for (const QString &cell : line.split(u'\t'))
                cells.append(trimmedBlanks(cell));
            rows.append(cells);
        } else {
            rows.append(splitCommaLine(line));
        }
    }
    return rows;
}

bool hasPlaceholderHeaders(const QHTableData &table)
{
    // A table without rows has no text either and so counts as having placeholder headers.
    const bool anyText = std::any_of(table.rows.begin(), table.rows.end(),
        [](const QStringList &row) { return !QHTableEditModel::isBlankRow(row); });
    if (!anyText)
        return true;
    return std::all_of(table.columns.begin(), table.columns.end(),
        [](const QHTableData::Column &column) { return QHTableEditModel::isPlaceholderName(column.name); });
}

} // namespace QHTableSheetTools
