#pragma once
// The note list's rows for a view: note ids in list order over their display records. A new
// fetch result that keeps the ids only updates the rows whose records changed, so an unchanged
// list leaves the view alone.

#include "Quillhive/DocList/QHDocListFetch.h"

#include <QAbstractListModel>

class QHDocListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { cellRole = Qt::UserRole + 1, idRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<QUuid> &ids() const { return m_rows.ids; }
    // The row of the note; -1 when it is not listed.
    qsizetype row(const QUuid &id) const { return m_rows.ids.indexOf(id); }
    // The record of the note; none when it is not listed.
    std::optional<QHNoteCellData> cell(const QUuid &id) const;
    // Whether the row's record lists pictures (its height depends on it); false for other rows.
    bool rowHasPictures(int row) const;

    // Shows a fetch result.
    void apply(const QHDocListRows &rows);
    // Replaces the records of listed notes (details read later); other ids are ignored. Whether a
    // row gained or lost its pictures (its height changes).
    bool updateCells(const QHash<QUuid, QHNoteCellData> &cells);
    // Takes the note's row out; the other rows and their selection stay.
    void remove(const QUuid &id);

private:
    QHDocListRows m_rows;
};

Q_DECLARE_METATYPE(QHNoteCellData)
