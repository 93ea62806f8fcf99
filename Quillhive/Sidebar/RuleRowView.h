#pragma once
// One editable rule of a saved query in the query builder: a field, an operator and a value
// editor (a text field, a menu, both or neither, as the field and operator call for) and a remove
// button. Note rows offer every field; task rows, inside the builder's task group, only the task
// fields. Typing a tag path opens a list of the index's tag paths under the field.

#include "QHCore/Queries/QHSavedQuery.h"
#include "Quillhive/DatabaseViews/QHFilterTagPickerPanel.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

class RuleRowView : public QWidget {
    Q_OBJECT
public:
    explicit RuleRowView(bool taskScopedOnly, QWidget *parent = nullptr);
    ~RuleRowView() override;

    // Called after every change the user makes in the row, and by the remove button.
    std::function<void()> onRemove;
    std::function<void()> onChanged;

    // Shows the rule; never calls onChanged.
    void configure(const QHQueryRule &rule);
    // The row's rule; none while a value it needs is missing.
    std::optional<QHQueryRule> currentRule() const;

    // The fields the row offers, in order, with the titles the field menu shows.
    QList<QHQueryRule::Field> availableFields() const;
    QHQueryRule::Field selectedField() const;
    QHQueryRule::Operator selectedOperator() const;
    static const QList<QHQueryRule::Operator> &operators(QHQueryRule::Field field);
    static QString title(QHQueryRule::Field field);
    static QString title(QHQueryRule::Operator op);

    QComboBox *fieldPopup() const { return m_fieldPopup; }
    QComboBox *operatorPopup() const { return m_operatorPopup; }
    QLineEdit *valueField() const { return m_valueField; }
    // The value pop-up: the priority, project or context menu.
    QComboBox *tagPopup() const { return m_tagPopup; }
    QToolButton *removeButton() const { return m_removeButton; }
    const QString &selectedTag() const { return m_selectedTag; }
    QHFilterTagPickerPanel *tagPickerPanel() const { return m_tagPickerPanel; }
    bool taskScopedOnly() const { return m_taskScopedOnly; }

private:
    enum class ValueMenu { none, priority, project, context };

    void fieldChanged();
    void operatorChanged();
    void valueMenuChosen(int index);
    void controlTextDidChange();
    void controlTextDidEndEditing();
    void rebuildOperatorPopup();
    void updateValueEditor();
    void buildPriorityMenu();
    void buildProjectMenu();
    void buildContextMenu();
    QStringList allTagPaths() const;
    void showTagPicker(const QString &filter);
    void hideTagPicker();
    void changed();

    QComboBox *m_fieldPopup = nullptr;
    QComboBox *m_operatorPopup = nullptr;
    QLineEdit *m_valueField = nullptr;
    QComboBox *m_tagPopup = nullptr;
    QToolButton *m_removeButton = nullptr;
    QHBoxLayout *m_mainStack = nullptr;
    QString m_selectedTag;
    QPointer<QHFilterTagPickerPanel> m_tagPickerPanel;
    bool m_taskScopedOnly;
    ValueMenu m_valueMenu = ValueMenu::none;
};

// The box that holds a query's task rules under its heading, drawn as a rounded panel.
class TaskGroupBoxView : public QFrame {
    Q_OBJECT
public:
    TaskGroupBoxView(QLabel *heading, QWidget *rowsStack, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
