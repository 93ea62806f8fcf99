/*
 * Holds a Markdown table in memory and serves it to Qt views as an item model, with undoable
 * edits. Most editing methods check their arguments, call registerUndo, which snapshots the whole
 * table, then change m_table and emit signals; the quiet methods and renameColumn leave undo to
 * their caller. The snapshot must be taken before the change, or undo would restore the changed
 * table. Rows may hold fewer cells than there are columns, so cell access is checked against the
 * row's own length. Small edits emit precise signals, while structural ones and range edits reset
 * the model.
 */
#include "QHTableEditModel.h"

#include "QHPlatform/QHUndoManager.h"

#include <algorithm>

namespace {

bool isWhiteSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isBlankText(const QString &text)
{
    // Empty text counts as blank too, as all_of holds for an empty range.
    return std::all_of(text.begin(), text.end(), isWhiteSpace);
}

QStringList emptyRow(qsizetype columns)
{
    return QStringList(columns, QString());
}

} // namespace

bool QHTableEditModel::isPlaceholderName(const QString &name)
{
    QString trimmed = name;
    while (!trimmed.isEmpty() && isWhiteSpace(trimmed.front()))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && isWhiteSpace(trimmed.back()))
        trimmed.chop(1);
    // The prefix test accepts more than generated names: "Column 3" matches, and so does "Column
    // total". These names let tidied drop an empty trailing column.
    return trimmed.isEmpty() || trimmed == QLatin1String("New") || trimmed.startsWith(QLatin1String("Column "));
}

QHTableEditModel::QHTableEditModel(const QHTableData &table, QHUndoManager *undo, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_undo(undo)
{
}

QString QHTableEditModel::cleaned(const QString &text)
{
    QString result = text;
    // CRLF goes first so that it becomes one space, not two. A pipe would end the cell in
    // Markdown, so "a|b\r\nc" is stored as "a b c".
    result.replace(QLatin1String("\r\n"), QLatin1String(" "));
    result.replace(u'\n', u' ');
    result.replace(u'\r', u' ');
    result.replace(u'|', u' ');
    return result;
}

QString QHTableEditModel::attachmentLink(const QString &fileName)
{
    // A bare "|" would split the cell, a space or parenthesis would end the link's target early.
    QString target;
    for (QChar c : fileName) {
        if (c == u'|')
            target += QLatin1String("%7C");
        else if (c == u'(')
            target += QLatin1String("%28");
        else if (c == u')')
            target += QLatin1String("%29");
        else if (c == u' ')
            target += QLatin1String("%20");
        else
            target += c;
    }
    // "my (1).png" becomes "![](my%20%281%29.png)". A further arg call on the result would take
    // escapes such as %20 for place markers.
    return QStringLiteral("![](%1)").arg(target);
}

bool QHTableEditModel::isBlankRow(const QStringList &row)
{
    return std::all_of(row.begin(), row.end(), isBlankText);
}

int QHTableEditModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int QHTableEditModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.columns.size());
}

QString QHTableEditModel::cell(int row, int column) const
{
    // The bound is this row's own length, so a cell absent from a short row reads as empty.
    if (row < 0 || row >= m_table.rows.size() || column < 0 || column >= m_table.rows.at(row).size())
        return QString();
    return m_table.rows.at(row).at(column);
}

QVariant QHTableEditModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const int row = index.row();
        if (row < m_table.rows.size() && index.column() < m_table.rows.at(row).size())
            return m_table.rows.at(row).at(index.column());
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() < m_table.columns.size()) {
        switch (m_table.columns.at(index.column()).alignment) {
        case QHTableData::Column::Alignment::center:
            return int(Qt::AlignHCenter | Qt::AlignTop);
        case QHTableData::Column::Alignment::right:
            return int(Qt::AlignRight | Qt::AlignTop);
        default:
            // Left and unset alignment share this case. All cells are aligned to the top, so
            // wrapped rows line up on their first lines.
            return int(Qt::AlignLeft | Qt::AlignTop);
        }
    }
    return {};
}

bool QHTableEditModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || value.typeId() != QMetaType::QString)
        return false;
    const int row = index.row();
    const int column = index.column();
    if (row >= m_table.rows.size() || column >= m_table.rows.at(row).size())
        return false;
    const QString text = cleaned(value.toString());
    // The comparison uses the cleaned text, so an edit that ends up the same adds no undo step and
    // emits nothing.
    if (text == m_table.rows.at(row).at(column))
        return false;
    registerUndo(QStringLiteral("Edit Cell"));
    m_table.rows[row][column] = text;
    emit dataChanged(index, index);
    emit rowTextChanged(row);
    return true;
}

Qt::ItemFlags QHTableEditModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant QHTableEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_table.columns.size())
        return m_table.columns.at(section).name;
    // UserRole carries the column's alignment as an int, for a header that draws names to match.
    if (orientation == Qt::Horizontal && role == Qt::UserRole && section >= 0 && section < m_table.columns.size())
        return int(m_table.columns.at(section).alignment);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

// Stores the text as given, uncleaned and without an undo step. clearCell and insertAttachment
// register theirs first, then write through here so that rowTextChanged is still emitted.
void QHTableEditModel::setCellQuietly(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_table.rows.size() || column < 0 || column >= m_table.rows.at(row).size())
        return;
    if (m_table.rows.at(row).at(column) == text)
        return;
    m_table.rows[row][column] = text;
    emit dataChanged(index(row, column), index(row, column));
    emit rowTextChanged(row);
}

void QHTableEditModel::appendRowQuietly()
{
    const int at = int(m_table.rows.size());
    // Qt requires this call before the rows change; the position is the row's index after
    // insertion, which for an append is the old count.
    beginInsertRows({}, at, at);
    m_table.rows.append(emptyRow(m_table.columns.size()));
    endInsertRows();
}

// Like the quiet methods, this registers no undo step, and it keeps the name as passed.
void QHTableEditModel::renameColumn(int column, const QString &name)
{
    if (column < 0 || column >= m_table.columns.size())
        return;
    m_table.columns[column].name = name;
    emit headerDataChanged(Qt::Horizontal, column, column);
    emit columnsChanged();
}

void QHTableEditModel::registerUndo(const QString &actionName)
{
    // Without an undo manager, edits still work and just cannot be undone.
    if (!m_undo)
        return;
    const QHTableData before = m_table;
    m_undo->beginUndoGrouping(actionName);
    m_undo->registerUndo(this, [this, before, actionName] {
        // Registering again before the swap captures the table as it stands now, so undoing can
        // itself be reversed under the same action name.
        registerUndo(actionName);
        replaceTable(before);
    });
    m_undo->setActionName(actionName);
    m_undo->endUndoGrouping();
}

void QHTableEditModel::replaceTable(const QHTableData &table)
{
    m_table = table;
    resetAll();
}

void QHTableEditModel::applyTable(const QString &actionName, const QHTableData &table)
{
    registerUndo(actionName);
    // This has to be compared before m_table is overwritten. When only cells differ,
    // columnsChanged is left out and listeners need not rebuild their columns.
    const bool sameColumns = table.columns == m_table.columns;
    m_table = table;
    beginResetModel();
    endResetModel();
    if (!sameColumns)
        emit columnsChanged();
}

// A reset invalidates every index a view holds, so this suits changes that touch many cells or the
// columns themselves.
void QHTableEditModel::resetAll()
{
    beginResetModel();
    endResetModel();
    emit columnsChanged();
}

void QHTableEditModel::insertRow(int at)
{
    registerUndo(QStringLiteral("Add Row"));
    // Out of range positions are pulled in rather than refused: 99 in a table of 3 rows appends at
    // 3.
    at = std::clamp(at, 0, int(m_table.rows.size()));
    beginInsertRows({}, at, at);
    m_table.rows.insert(at, emptyRow(m_table.columns.size()));
    endInsertRows();
}

bool QHTableEditModel::deleteRow(int row)
{
    // The check comes before registerUndo, so a refused call leaves no empty undo step.
    if (row < 0 || row >= m_table.rows.size())
        return false;
    registerUndo(QStringLiteral("Delete Row"));
    beginRemoveRows({}, row, row);
    m_table.rows.removeAt(row);
    endRemoveRows();
    return true;
}

void QHTableEditModel::insertColumn(int at)
{
    registerUndo(QStringLiteral("Add Column"));
    at = std::clamp(at, 0, int(m_table.columns.size()));
    m_table.columns.insert(at, { QStringLiteral("New"), QHTableData::Column::Alignment::none });
    for (QStringList &row : m_table.rows)
        row.insert(std::min<qsizetype>(at, row.size()), QString());
    resetAll();
}

bool QHTableEditModel::deleteColumn(int column)
{
    // The last remaining column cannot be deleted, so the table keeps at least one.
    if (column < 0 || column >= m_table.columns.size() || m_table.columns.size() < 2)
        return false;
    registerUndo(QStringLiteral("Delete Column"));
    m_table.columns.removeAt(column);
    for (QStringList &row : m_table.rows) {
        if (column < row.size())
            row.removeAt(column);
    }
    resetAll();
    return true;
}

bool QHTableEditModel::setAlignment(int column, QHTableData::Column::Alignment alignment)
{
    if (column < 0 || column >= m_table.columns.size() || m_table.columns.at(column).alignment == alignment)
        return false;
    registerUndo(QStringLiteral("Set Alignment"));
    m_table.columns[column].alignment = alignment;
    emit headerDataChanged(Qt::Horizontal, column, column);
    // Cells take their text alignment from the column, so the whole column has to be redrawn.
    emit dataChanged(index(0, column), index(rowCount() - 1, column));
    emit columnsChanged();
    return true;
}

// Grows the table just enough to contain the cell, and refuses a cell already inside. From 2 rows
// and 2 columns, expandTo(3, 2) adds "Column 3" and two rows, all as a single undo step.
bool QHTableEditModel::expandTo(int row, int column)
{
    if (row < 0 || column < 0 || (column < m_table.columns.size() && row < m_table.rows.size()))
        return false;
    registerUndo(QStringLiteral("Expand Table"));
    while (column >= m_table.columns.size()) {
        m_table.columns.append(
            { QStringLiteral("Column %1").arg(m_table.columns.size() + 1), QHTableData::Column::Alignment::none });
    }
    // Existing rows are padded to the full width, including any that were short before the call.
    for (QStringList &cells : m_table.rows) {
        while (cells.size() < m_table.columns.size())
            cells.append(QString());
    }
    while (row >= m_table.rows.size())
        m_table.rows.append(emptyRow(m_table.columns.size()));
    resetAll();
    return true;
}

bool QHTableEditModel::clearCell(int row, int column, const QString &actionName)
{
    // A cell out of range reads as empty, so this one test covers bad positions as well.
    if (cell(row, column).isEmpty())
        return false;
    registerUndo(actionName);
    setCellQuietly(row, column, QString());
    return true;
}

bool QHTableEditModel::moveRow(int source, int dropRow)
{
    if (source < 0 || source >= m_table.rows.size() || dropRow < 0 || dropRow > m_table.rows.size())
        return false;
    // dropRow is a boundary counted before the row is taken out. Moving row 1 to boundary 4 lands
    // it at index 3, since the rows after it shift up by one.
    const int target = source < dropRow ? dropRow - 1 : dropRow;
    // Both boundaries of the row itself mean no move. That is a success without an undo step, and
    // it keeps a move onto itself, which beginMoveRows rejects, from reaching it.
    if (target == source)
        return true;
    registerUndo(QStringLiteral("Reorder Rows"));
    // Qt wants the boundary from before the move here, while QList::move takes the final index.
    beginMoveRows({}, source, source, {}, dropRow);
    m_table.rows.move(source, target);
    endMoveRows();
    return true;
}

// Takes old column indexes in their new order: { 2, 0, 1 } puts the third column first. The caller
// should list each index once. Columns and rows are built aside, so a refusal leaves the table
// untouched.
bool QHTableEditModel::reorderColumns(const QList<int> &order)
{
    QList<QHTableData::Column> columns;
    QList<QStringList> rows(m_table.rows.size());
    for (int n : order) {
        if (n < 0 || n >= m_table.columns.size())
            continue;
        columns.append(m_table.columns.at(n));
        // A cell missing from a short row becomes an empty one, which keeps later cells under
        // their own columns.
        for (qsizetype r = 0; r < m_table.rows.size(); ++r)
            rows[r].append(n < m_table.rows.at(r).size() ? m_table.rows.at(r).at(n) : QString());
    }
    // Skipped indexes show up as a lower count: { 0, 5 } on two columns yields one and is refused.
    if (columns.size() != m_table.columns.size())
        return false;
    registerUndo(QStringLiteral("Reorder Columns"));
    m_table.columns = columns;
    m_table.rows = rows;
    resetAll();
    return true;
}

void QHTableEditModel::clearCells(int r0, int r1, int c0, int c1)
{
    registerUndo(QStringLiteral("Clear Cells"));
    // Both ends are inclusive, and a range that begins in the header row, -1, clears from row 0.
    for (int r = std::max(r0, 0); r <= r1 && r < m_table.rows.size(); ++r) {
        for (int c = std::max(c0, 0); c <= c1 && c < m_table.rows.at(r).size(); ++c)
            m_table.rows[r][c].clear();
    }
    resetAll();
}

bool QHTableEditModel::deleteRows(QList<int> rows)
{
    if (rows.isEmpty())
        return false;
    std::sort(rows.begin(), rows.end());
    // Duplicates must go, or the second removal would take the row that moved up. This also makes
    // the action name follow the real count.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    registerUndo(rows.size() == 1 ? QStringLiteral("Delete Row") : QStringLiteral("Delete Rows"));
    // Removing from the highest index down keeps the remaining ones valid: for { 1, 4 }, row 4
    // goes first and row 1 hasn't shifted.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it >= 0 && *it < m_table.rows.size())
            m_table.rows.removeAt(*it);
    }
    resetAll();
    return true;
}

// Writes one line per row from row 0 down, adding rows when the lines outnumber them. Rows beyond
// the last line keep their text.
void QHTableEditModel::pasteIntoColumn(int column, const QString &text)
{
    if (column < 0 || column >= m_table.columns.size())
        return;
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(u'\r', u'\n');
    // Only outer line breaks are dropped; an empty line inside the text stays and empties its
    // cell. "\na\n\nb\n" gives "a", "" and "b". Text of nothing but breaks still splits into one
    // empty line, written to row 0.
    while (normal.startsWith(u'\n'))
        normal.remove(0, 1);
    while (normal.endsWith(u'\n'))
        normal.chop(1);
    const QStringList lines = normal.split(u'\n');
    registerUndo(QStringLiteral("Paste into Column"));
    while (m_table.rows.size() < lines.size())
        m_table.rows.append(emptyRow(m_table.columns.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (column < m_table.rows.at(i).size())
            m_table.rows[i][column] = cleaned(lines.at(i));
    }
    beginResetModel();
    endResetModel();
}

// Over several rows, copies the top row of the range into those below; with a single row, copies
// from the row above it.
bool QHTableEditModel::fillDown(int r0, int r1, int c0, int c1)
{
    const int top = std::max(r0, 0);
    const int bottom = std::min(r1, int(m_table.rows.size()) - 1);
    if (bottom < top)
        return false;
    auto copy = [this, c0, c1](int from, int to) {
        for (int c = std::max(c0, 0); c <= c1; ++c) {
            // Cells missing in either row are skipped, so filling never lengthens a short row.
            if (c < m_table.rows.at(from).size() && c < m_table.rows.at(to).size())
                m_table.rows[to][c] = m_table.rows.at(from).at(c);
        }
    };
    if (top == bottom) {
        // This tests r0, not the clamped top: row 0 has no row above it to copy from, and neither
        // does a range starting in the header.
        if (r0 < 1)
            return false;
        registerUndo(QStringLiteral("Fill Down"));
        copy(top - 1, top);
    } else {
        registerUndo(QStringLiteral("Fill Down"));
        for (int r = top + 1; r <= bottom; ++r)
            copy(top, r);
    }
    beginResetModel();
    endResetModel();
    return true;
}

// The sideways counterpart of fillDown: columns 1 to 3 copy column 1 into 2 and 3, while column 2
// alone takes its text from column 1.
bool QHTableEditModel::fillRight(int r0, int r1, int c0, int c1)
{
    const int top = std::max(r0, 0);
    const int bottom = std::min(r1, int(m_table.rows.size()) - 1);
    if (bottom < top)
        return false;
    const int left = std::max(c0, 0);
    const int right = std::min(c1, int(m_table.columns.size()) - 1);
    if (right < left)
        return false;
    if (left == right) {
        if (c0 < 1)
            return false;
        registerUndo(QStringLiteral("Fill Right"));
        for (int r = top; r <= bottom; ++r) {
            if (left < m_table.rows.at(r).size())
                m_table.rows[r][left] = m_table.rows.at(r).at(left - 1);
        }
    } else {
        registerUndo(QStringLiteral("Fill Right"));
        for (int r = top; r <= bottom; ++r) {
            // This row has no cell in the source column, so there is nothing to copy.
            if (left >= m_table.rows.at(r).size())
                continue;
            for (int c = left + 1; c <= right && c < m_table.rows.at(r).size(); ++c)
                m_table.rows[r][c] = m_table.rows.at(r).at(left);
        }
    }
    beginResetModel();
    endResetModel();
    return true;
}

bool QHTableEditModel::insertAttachment(int row, int column, const QString &fileName)
{
    if (row < 0 || row >= m_table.rows.size() || column < 0 || column >= m_table.rows.at(row).size())
        return false;
    registerUndo(QStringLiteral("Insert Image"));
    const QString link = attachmentLink(fileName);
    const QString old = m_table.rows.at(row).at(column);
    // Existing text is kept and the link follows after a space: "Note" becomes "Note ![](a.png)".
    setCellQuietly(row, column, old.isEmpty() ? link : old + u' ' + link);
    return true;
}

// Works on its own copy and returns it, leaving the caller's table as it was. Blank rows are
// dropped wherever they stand, columns only from the right end.
QHTableData QHTableEditModel::tidied(QHTableData table)
{
    table.rows.removeIf([](const QStringList &row) { return isBlankRow(row); });
    while (table.columns.size() >= 2) {
        const qsizetype last = table.columns.size() - 1;
        const bool hasText = std::any_of(table.rows.begin(), table.rows.end(),
            [last](const QStringList &row) { return last < row.size() && !isBlankText(row.at(last)); });
        // The first column from the right with text or a real name ends the loop. With Name, New
        // and Column 3, and text only under the first two, just Column 3 goes. At least one column
        // remains.
        if (hasText || !isPlaceholderName(table.columns.at(last).name))
            break;
        table.columns.removeAt(last);
        for (QStringList &row : table.rows) {
            if (last < row.size())
                row.removeAt(last);
        }
    }
    return table;
}
