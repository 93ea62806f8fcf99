#pragma once
// The filter popover of a database view over items: rows of field, operator and value, joined by
// all or any. The rows are the rules while it is open; Apply reads them back (new ids each time)
// and hands them to onApply, Clear hands over none at once.

#include "QHCore/DatabaseViews/QHItemField.h"
#include "QHCore/Queries/QHSavedQuery.h"

#include "Quillhive/Widgets/QHPopover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

class QHItemFilterViewController : public QWidget {
    Q_OBJECT
public:
    explicit QHItemFilterViewController(QWidget *parent = nullptr);

    // Set before the content is built (loadView).
    QList<QHItemFieldGroup> groups;
    QList<QHPropertyDefinition> properties;
    QStringList outlines;
    QList<QHItemRule> rules;
    QHSavedQuery::Combiner combiner = QHSavedQuery::Combiner::all;
    std::function<void(const QList<QHItemRule> &, QHSavedQuery::Combiner)> onApply;
    QPointer<QHPopover> popover;

    // Builds the content from the fields above; once.
    void loadView();

    QComboBox *combinerPopUp() const { return m_combinerPopUp; }
    QList<QWidget *> rows() const;
    // A row's controls: field pop-up, operator pop-up, value combo box, value text field, remove.
    static QComboBox *fieldPopUp(QWidget *row);
    static QComboBox *operatorPopUp(QWidget *row);
    static QComboBox *valueComboBox(QWidget *row);
    static QLineEdit *valueTextField(QWidget *row);

    QWidget *makeRow(const QHItemRule &rule);
    void configure(QWidget *row, const std::optional<QHItemRule> &rule);
    // The field the row's key names: one the editor offers (computed ones included), else a
    // fixed field, property or attribute.
    std::optional<QHItemField> selectedField(QWidget *row) const;
    static std::optional<QHItemRule::Operator> selectedOperator(QWidget *row);
    void addBlankRow();

    void fieldChanged(QWidget *row);
    void operatorChanged(QWidget *row);
    void removeRule(QWidget *row);
    void clearRules();
    void apply();

private:
    void fillFieldMenu(QComboBox *popup) const;
    void updateVisibility(QWidget *row, const QHItemField &field);

    QComboBox *m_combinerPopUp;
    QVBoxLayout *m_rulesStack = nullptr;
    bool m_loaded = false;
};
