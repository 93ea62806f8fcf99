#pragma once
// The option list of a single- or multi-select property in the manager's detail pane: each
// option as stored beside the value it is to have, "+" to add one, "−" to remove one (asking,
// when notes hold it, whether they move to another option or lose the value). Edits collect until
// a commit saves the new list in the schema and, when notes hold renamed or removed options,
// carries the change through them in one rewrite run. Main thread.

#include "QHCore/Properties/QHPropertyRewriter.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <optional>

class QHPropertyManagerViewController;
struct QHAlert;
class QTableView;
class QToolButton;

class QHPropertyOptionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { currentColumn, newColumn };
    struct Row {
        // Absent for a row added in this editor.
        std::optional<QString> original;
        QString newValue;
        friend bool operator==(const Row &, const Row &) = default;
    };

    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    void append(Row row);
    void removeRowAt(int row);
    void setEditable(bool editable) { m_editable = editable; }
    // Set by every edit of a value; the commit clears it.
    bool isDirty = false;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The value trimmed of spaces and tabs.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QList<Row> m_rows;
    bool m_editable = true;
};

class QHPropertyOptionsEditor : public QWidget {
    Q_OBJECT
public:
    explicit QHPropertyOptionsEditor(QHPropertyManagerViewController &manager, QWidget *parent = nullptr);

    // The rows of the property the detail pane shows, as stored; pending edits are dropped.
    void showOptions(const QHPropertyDefinition &definition);
    // The rows anew from the options, only while they hold that property's.
    void reloadOptionRows(const QStringList &options, const QUuid &propertyID);
    void setEditable(bool editable);

    // Saves the pending edits of the shown property; true only when it started a rewrite run.
    bool commitOptionChanges();
    void addOptionClicked();
    void removeOptionClicked();
    void applyOptionRemoval(int row, const QString &option, const std::optional<QString> &moveTo);
    // The schema's options of the property; throws when it is gone or the save fails.
    static void setOptions(const QStringList &options, const QUuid &propertyID);
    // While the commit saves the schema itself.
    bool isSelfSaving() const { return m_isSelfSaving; }

    // The removal question for an option notes hold, given the options left after it (offered in
    // a pop-up when there are any).
    static QHAlert removalAlert(const QString &option, int count, bool isMultiSelect, const QStringList &remaining);

    QHPropertyOptionsModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *removeButton() const { return m_removeButton; }
    const std::optional<QUuid> &propertyID() const { return m_propertyID; }
    const QList<QHPropertyRewriter::OptionRemoval> &pendingRemovals() const { return m_pendingRemovals; }

private:
    void endEditing();
    void removeLocally(int row);
    void confirmOptionRemoval(const QString &option, int count, int row, const QHPropertyDefinition &definition);

    QHPropertyManagerViewController &m_manager;
    QHPropertyOptionsModel *m_model;
    QTableView *m_table;
    QToolButton *m_addButton;
    QToolButton *m_removeButton;
    std::optional<QUuid> m_propertyID;
    QList<QHPropertyRewriter::OptionRemoval> m_pendingRemovals;
    bool m_isCommitting = false;
    bool m_isSelfSaving = false;
    bool m_editable = true;
};
