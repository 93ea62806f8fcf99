#pragma once
// The table being edited in the table sheet, as the grid's model: the working copy of a
// QHTableData, every change to it registered as one named step of the sheet's own undo history
// (the whole table before the change), and the structural edits the sheet's commands make.
// Cell text never holds a line break or a "|": every typed value is cleaned first.

#include "QHCore/Lexer/QHTableData.h"

#include <QAbstractTableModel>

#include <functional>

class QHUndoManager;

class QHTableEditModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit QHTableEditModel(const QHTableData &table, QHUndoManager *undo, QObject *parent = nullptr);

    const QHTableData &table() const { return m_table; }
    QHUndoManager *undoManager() const { return m_undo; }

    // CR LF, LF, CR and "|" each become one space; nothing else changes.
    static QString cleaned(const QString &text);
    // The link an attachment's file name gives in a cell, its target safe inside a table row.
    static QString attachmentLink(const QString &fileName);
    // The row without non-white-space text (a row without cells counts).
    static bool isBlankRow(const QStringList &row);
    // A name the sheet gives the columns it makes: empty, "New" or "Column " and more.
    static bool isPlaceholderName(const QString &name);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QString cell(int row, int column) const;
    // Stores without an undo step (the open edit before a key move, the rows a move appends).
    void setCellQuietly(int row, int column, const QString &text);
    void appendRowQuietly();
    // Renames without an undo step.
    void renameColumn(int column, const QString &name);

    // Registers the current table as the step that undoes what follows, under actionName.
    void registerUndo(const QString &actionName);
    // The whole table replaced, as undo and redo do.
    void replaceTable(const QHTableData &table);
    // The whole table replaced as one undo step; the columns are only rebuilt when they changed.
    void applyTable(const QString &actionName, const QHTableData &table);

    // ---- Edits, each one undo step ----
    void insertRow(int at);
    bool deleteRow(int row);
    void insertColumn(int at);
    bool deleteColumn(int column);
    bool setAlignment(int column, QHTableData::Column::Alignment alignment);
    // Grows the table so that (row, column) exists: "Expand Table"; false when it already did.
    bool expandTo(int row, int column);
    bool clearCell(int row, int column, const QString &actionName);
    // A drop of row source above row dropRow; false when refused.
    bool moveRow(int source, int dropRow);
    // The columns in the given order of data positions; false unless it names each one once.
    bool reorderColumns(const QList<int> &order);
    void clearCells(int r0, int r1, int c0, int c1);
    bool deleteRows(QList<int> rows);
    void pasteIntoColumn(int column, const QString &text);
    bool fillDown(int r0, int r1, int c0, int c1);
    bool fillRight(int r0, int r1, int c0, int c1);
    bool insertAttachment(int row, int column, const QString &fileName);

    // Done's tidying: blank rows and trailing placeholder columns without text removed.
    static QHTableData tidied(QHTableData table);

signals:
    // The columns changed in number, order, names or alignments.
    void columnsChanged();
    void rowTextChanged(int row);

private:
    void resetAll();

    QHTableData m_table;
    QHUndoManager *m_undo = nullptr;
};
