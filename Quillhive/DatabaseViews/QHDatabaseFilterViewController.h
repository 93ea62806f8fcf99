#pragma once
// The filter popover of a database view over notes: standard rules combined by all or any, the
// rules one and the same task must meet, and property filters over the typed properties. The
// controls hold the edited state and are read back by the keys their items carry; Apply checks
// tag paths against the index and hands the edited view to onApply. Nothing is stored here.

#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "Quillhive/DatabaseViews/QHFilterTagPickerPanel.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QComboBox>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

class QHDatabaseFilterViewController : public QWidget {
    Q_OBJECT
public:
    QHDatabaseFilterViewController(
        const QHDatabaseView &view, std::function<void(const QHDatabaseView &)> onApply, QWidget *parent = nullptr);
    ~QHDatabaseFilterViewController() override;

    QPointer<QHPopover> popover;
    const QHDatabaseView &dbView() const { return m_dbView; }
    const QHDatabaseView &initialView() const { return m_initialView; }

    // The view the controls describe now, without rules still being typed.
    QHDatabaseView currentEditedView() const;
    // Whether the combiner, the rules, the task group or the property filters differ from the
    // view given at creation.
    bool hasPendingChanges() const;

    void addBuiltInRule();
    void addTaskGroupRule();
    void addPropertyRule();
    void clearFilters();
    void applyFilters();
    void closePopover();

    QComboBox *combinerPopup() const { return m_combinerPopup; }
    // The rows of a stack: field or property menu, operator menu, value control, remove button.
    QList<QWidget *> ruleRows() const;
    QList<QWidget *> taskGroupRows() const;
    QList<QWidget *> propertyRows() const;
    static QWidget *control(QWidget *row, int position);
    QHFilterTagPickerPanel *tagPickerPanel() const { return m_tagPickerPanel; }
    // Whether the value field shows the "tag not found" colour.
    static bool isMarkedNotFound(const QWidget *valueField);

    // The value field's text changed as the user typed (tag fields show the picker).
    void valueTextChanged(QComboBox *field);
    void fieldSelectionChanged(QComboBox *sender);
    void propertyRuleMenuChanged(QComboBox *sender);

private:
    QWidget *addRuleRow(const std::optional<QHQueryRule> &rule, QVBoxLayout *stack, bool taskScopedOnly);
    QWidget *addPropertyRuleRow(const std::optional<QHPropertyFilterRule> &rule);
    QWidget *makeValueControl(QWidget *row, const std::optional<QHPropertyDefinition> &definition,
        QHPropertyFilterRule::Operator op, const QString &value);
    static QString propertyValue(QWidget *row);
    void fillSuggestions(QComboBox *field, QHQueryRule::Field key);
    void setTagDelegate(QComboBox *field, bool on);
    void setDrawsBackground(QComboBox *field, bool on);
    QList<QHQueryRule> rules(QVBoxLayout *stack) const;
    static QList<QWidget *> rows(QVBoxLayout *stack);
    const QStringList &allTagPaths();
    void hideTagPicker();
    QPushButton *smallButton(const QString &title);

    QHDatabaseView m_dbView;
    const QHDatabaseView m_initialView;
    std::function<void(const QHDatabaseView &)> m_onApply;
    QComboBox *m_combinerPopup = nullptr;
    QVBoxLayout *m_rulesStack = nullptr;
    QVBoxLayout *m_taskGroupStack = nullptr;
    QVBoxLayout *m_propertyRulesStack = nullptr;
    std::optional<QStringList> m_allTagPaths;
    QFuture<QStringList> m_tagPathsFuture;
    std::optional<std::pair<QStringList, QStringList>> m_suggestions;
    QPointer<QHFilterTagPickerPanel> m_tagPickerPanel;
    QPointer<QComboBox> m_activeTagField;
};
