/*
 * Serves list rows from one fetch result: the ordered ids give the row numbers, and a hash keyed
 * by id gives the record behind each row. A result with other ids replaces everything through a
 * model reset, while one with the same ids passes through the record update, which signals only
 * rows that differ.
 */
#include "Quillhive/DocList/QHDocListModel.h"

int QHDocListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.ids.size());
}

QVariant QHDocListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.ids.size())
        return {};
    const QUuid id = m_rows.ids.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_rows.cells.value(id).displayTitle;
    case idRole:
        return id;
    case cellRole:
        return QVariant::fromValue(m_rows.cells.value(id));
    default:
        return {};
    }
}

bool QHDocListModel::rowHasPictures(int row) const
{
    if (row < 0 || row >= m_rows.ids.size())
        return false;
    const auto found = m_rows.cells.constFind(m_rows.ids.at(row));
    return found != m_rows.cells.cend() && !found->imageAttachments.isEmpty();
}

std::optional<QHNoteCellData> QHDocListModel::cell(const QUuid &id) const
{
    const auto found = m_rows.cells.constFind(id);
    if (found == m_rows.cells.cend())
        return std::nullopt;
    return *found;
}

void QHDocListModel::apply(const QHDocListRows &rows)
{
    // The comparison includes the order, so the same notes in another order also reset the model.
    // A reset clears the view's selection, which the owner of the view has to restore.
    if (rows.ids != m_rows.ids) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    updateCells(rows.cells);
}

bool QHDocListModel::updateCells(const QHash<QUuid, QHNoteCellData> &cells)
{
    bool heights = false;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        auto current = m_rows.cells.find(it.key());
        // Skipping equal records keeps an unchanged result from causing repaints.
        if (current == m_rows.cells.end() || *current == it.value())
            continue;
        // Both records are needed here, so this comes before the assignment. Going from two
        // pictures to one leaves the flag alone; from one to none sets it.
        heights = heights || current->imageAttachments.isEmpty() != it.value().imageAttachments.isEmpty();
        *current = it.value();
        const QModelIndex changed = index(int(m_rows.ids.indexOf(it.key())));
        emit dataChanged(changed, changed);
    }
    return heights;
}

void QHDocListModel::remove(const QUuid &id)
{
    const qsizetype at = m_rows.ids.indexOf(id);
    if (at < 0)
        return;
    beginRemoveRows({}, int(at), int(at));
    m_rows.ids.removeAt(at);
    m_rows.cells.remove(id);
    endRemoveRows();
}
