#pragma once
// The small sheet in which the user makes or edits a computed column of a notes database view: a
// label and a formula put together from pop-ups (a preset, a comparison, arithmetic, an aggregate,
// a task list, a date difference or offset). It knows nothing of the view: the finished column
// goes to onSave, and the presenter adds or replaces it.

#include "QHCore/Properties/QHComputedExpression.h"

#include "Quillhive/Widgets/QHPopover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class QHComputedColumnBuilderViewController : public QWidget {
    Q_OBJECT
public:
    enum class ExpressionType { preset, compare, math, aggregate, taskList, dateMath };
    static const QList<ExpressionType> &allTypes();
    // Also the title in the type pop-up.
    static QString rawValue(ExpressionType type);

    QHComputedColumnBuilderViewController(const std::optional<QHComputedColumn> &existingColumn,
        std::function<void(const QHComputedColumn &)> onSave, QWidget *parent = nullptr);

    // The popover showing the sheet; closed when the sheet is done.
    QPointer<QHPopover> popover;

    // Whole numbers that fit 64 bits in integer form, anything else with two decimals.
    static QString numberText(double value);

    void typeChanged();
    void rhsChanged();
    void dateModeChanged();
    void cancelTapped();
    void saveTapped();
    // None while a part is missing.
    std::optional<QHComputedExpression> buildExpression() const;

    QLabel *titleLabel() const { return m_titleLabel; }
    QLineEdit *labelField() const { return m_labelField; }
    QComboBox *typePopup() const { return m_typePopup; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QComboBox *lhsPopup() const { return m_lhsPopup; }
    QComboBox *rhsPopup() const { return m_rhsPopup; }
    QComboBox *opPopup() const { return m_opPopup; }
    QLineEdit *constantField() const { return m_constantField; }
    QComboBox *presetPopup() const { return m_presetPopup; }
    QComboBox *aggregateOpPopup() const { return m_aggregateOpPopup; }
    QComboBox *aggregateFieldPopup() const { return m_aggregateFieldPopup; }
    QComboBox *taskFilterPopup() const { return m_taskFilterPopup; }
    QComboBox *dateModePopup() const { return m_dateModePopup; }
    QComboBox *dateFromPopup() const { return m_dateFromPopup; }
    QComboBox *dateToPopup() const { return m_dateToPopup; }
    QComboBox *dateBasePopup() const { return m_dateBasePopup; }
    QComboBox *dateUnitPopup() const { return m_dateUnitPopup; }
    QLineEdit *dateAmountField() const { return m_dateAmountField; }
    QWidget *dateToRow() const { return m_dateToRow; }
    QWidget *dateAmountRow() const { return m_dateAmountRow; }

private:
    QWidget *addRow(const QString &label, const QList<QWidget *> &controls);
    QComboBox *makePopup();
    QComboBox *makeFieldPopup(bool includeConstant);
    QComboBox *makeDateFieldPopup();
    void clearTypeControls();
    void buildCompareOrMath(bool math);
    void fillOperands(const QHComputedExpression::Operand &lhs, int opIndex, const QHComputedExpression::Operand &rhs);
    void dismiss();

    std::optional<QHComputedColumn> m_existingColumn;
    std::function<void(const QHComputedColumn &)> m_onSave;
    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_labelField = nullptr;
    QComboBox *m_typePopup = nullptr;
    QVBoxLayout *m_configStack = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QComboBox *m_lhsPopup = nullptr;
    QComboBox *m_rhsPopup = nullptr;
    QComboBox *m_opPopup = nullptr;
    QLineEdit *m_constantField = nullptr;
    QComboBox *m_presetPopup = nullptr;
    QComboBox *m_aggregateOpPopup = nullptr;
    QComboBox *m_aggregateFieldPopup = nullptr;
    QComboBox *m_taskFilterPopup = nullptr;
    QComboBox *m_dateModePopup = nullptr;
    QComboBox *m_dateFromPopup = nullptr;
    QComboBox *m_dateToPopup = nullptr;
    QComboBox *m_dateBasePopup = nullptr;
    QComboBox *m_dateUnitPopup = nullptr;
    QLineEdit *m_dateAmountField = nullptr;
    QWidget *m_dateToRow = nullptr;
    QWidget *m_dateAmountRow = nullptr;
};
