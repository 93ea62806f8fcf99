#pragma once
// The column chooser of a database view over items: the offered fields in a list to tick and
// order, the pinned "Row" column always first and on, and new computed columns that count the
// days from one date to another. Apply hands the whole new list of columns to onApply.

#include "QHCore/DatabaseViews/QHDatabaseView.h"

#include <QHash>
#include "Quillhive/Widgets/QHPopover.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;
class QPushButton;
class QTableWidget;

class QHItemColumnsViewController : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QHItemField field;
        bool isOn = false;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    static QHItemField pinnedField() { return QHItemField(QHItemField::BuiltIn::text); }

    QHItemColumnsViewController(const QHDatabaseView &view, const QList<QHItemFieldGroup> &groups,
        const QList<QHPropertyDefinition> &properties, std::function<void(const QList<QHDatabaseColumn> &)> onApply,
        QWidget *parent = nullptr);

    QPointer<QHPopover> popover;
    const QList<Entry> &entries() const { return m_entries; }
    const QList<QHItemField> &dateFields() const { return m_dateFields; }
    QTableWidget *table() const { return m_table; }
    QPushButton *newComputedButton() const { return m_newComputed; }

    // Shows the "New Computed Column" box and waits; its children are named "nameField",
    // "fromPopup" and "toPopup". Returns whether Create was chosen. Tests answer in its place.
    using ComputedPresenter = std::function<bool(QDialog &)>;
    static void setComputedPresenter(ComputedPresenter presenter);

    void toggle(int row, bool on);
    void moveColumnUp();
    void moveColumnDown();
    void addComputed();
    void apply();

private:
    void moveColumn(int step);
    void reloadTable();

    QList<Entry> m_entries;
    QList<QHItemField> m_dateFields;
    QList<QHPropertyDefinition> m_properties;
    QHash<QString, double> m_widths;
    std::function<void(const QList<QHDatabaseColumn> &)> m_onApply;
    QTableWidget *m_table = nullptr;
    QPushButton *m_newComputed = nullptr;
};
