/*
 * Builds a form for one computed column: a name, an expression type, and a set of controls that is
 * torn down and rebuilt whenever the type changes. Popup rows carry their meaning as data,
 * operands and presets as JSON and enum choices as list positions, so filling the form from an
 * existing column and reading it back go through the same values. The control pointers are null
 * unless their type is showing, which the handlers test. Saving turns the visible controls into an
 * expression, passes the column to the callback and then closes the form.
 */
#include "Quillhive/DatabaseViews/QHComputedColumnBuilderViewController.h"

#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "Quillhive/DatabaseViews/QHEditorMenus.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

using Expr = QHComputedExpression;
using Operand = QHComputedExpression::Operand;
using DateOperand = QHComputedExpression::DateOperand;
using Type = QHComputedColumnBuilderViewController::ExpressionType;
using namespace QHEditorMenus;

// Negative, so that it cannot equal a field's tag: built-in fields count from 0 and properties
// from 100.
constexpr int constantTag = -1;

// An operand travels in a popup row as its JSON object. Selecting a stored operand is then a
// comparison of data, and operandIn() turns the chosen row back into an operand.
QVariant carried(const Operand &operand)
{
    return QVariant(Expr::toJson(operand));
}

QVariant carried(const DateOperand &operand)
{
    return QVariant(Expr::toJson(operand));
}

// The type is tested first because the constant row holds a plain string, which is no operand. An
// exception from the decoder also becomes an empty result, so callers have a single failure to
// handle.
std::optional<Operand> operandIn(const QVariant &data)
{
    if (data.typeId() != QMetaType::QJsonObject)
        return std::nullopt;
    try {
        return Expr::operandFromJson(data.toJsonObject());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<DateOperand> dateOperandIn(const QVariant &data)
{
    if (data.typeId() != QMetaType::QJsonObject)
        return std::nullopt;
    try {
        return Expr::dateOperandFromJson(data.toJsonObject());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The row's data is a position in allCases<E>(), not the enumerator's own value, so the rows of an
// enum popup must be added in the order of that list. A row with data 2 gives the third case. A
// missing popup, data that is not an int and a position outside the list all give an empty result.
template <typename E> std::optional<E> enumIn(const QComboBox *popup)
{
    if (!popup)
        return std::nullopt;
    const QVariant data = selectedData(popup);
    if (data.typeId() != QMetaType::Int)
        return std::nullopt;
    const int raw = data.toInt();
    if (raw < 0 || raw >= QHComputed::allCases<E>().size())
        return std::nullopt;
    return QHComputed::allCases<E>().at(raw);
}

// The inverse of enumIn(): the position is stored as an int because the rows were added with int
// data and are looked up by it.
template <typename E> void selectEnum(QComboBox *popup, E value)
{
    selectData(popup, QVariant(int(QHComputed::allCases<E>().indexOf(value))));
}

// The list serves both ways: typeChanged() fills the popup from it, and buildExpression() finds
// the chosen entry in it again by its JSON.
const QList<std::pair<QString, Expr>> &presets()
{
    static const QList<std::pair<QString, Expr>> list {
        { QStringLiteral("Days Until Due"), Expr::DaysUntilDue {} },
        { QStringLiteral("Days Since Modified"), Expr::DaysSinceModified {} },
        { QStringLiteral("Total Task Count"), Expr::TotalTaskCount {} },
        { QStringLiteral("Task Completion %"), Expr::TaskCompletionPercent {} },
    };
    return list;
}

// The switch has no default, so a compiler that checks enum switches can point out a case added
// later. Such a field would get an empty title until it has its own line.
QString builtInFieldTitle(Expr::BuiltInField field)
{
    switch (field) {
    case Expr::BuiltInField::wordCount:
        return QStringLiteral("Words");
    case Expr::BuiltInField::activeTaskCount:
        return QStringLiteral("Active Tasks");
    case Expr::BuiltInField::doneTaskCount:
        return QStringLiteral("Done Tasks");
    case Expr::BuiltInField::overdueTaskCount:
        return QStringLiteral("Overdue Tasks");
    case Expr::BuiltInField::totalTaskCount:
        return QStringLiteral("Total Tasks");
    case Expr::BuiltInField::daysSinceModified:
        return QStringLiteral("Days Since Modified");
    case Expr::BuiltInField::daysUntilDue:
        return QStringLiteral("Days Until Due");
    case Expr::BuiltInField::taskCompletionPercent:
        return QStringLiteral("Task Completion %");
    }
    return {};
}

} // namespace

// The order here is the order of the rows in the type popup. The rows carry int(type), so
// reordering the list does not change what a row means.
const QList<Type> &QHComputedColumnBuilderViewController::allTypes()
{
    static const QList<Type> types { Type::preset, Type::compare, Type::math, Type::aggregate, Type::taskList,
        Type::dateMath };
    return types;
}

QString QHComputedColumnBuilderViewController::rawValue(ExpressionType type)
{
    switch (type) {
    case Type::preset:
        return QStringLiteral("Preset");
    case Type::compare:
        return QStringLiteral("Compare");
    case Type::math:
        return QStringLiteral("Math");
    case Type::aggregate:
        return QStringLiteral("Aggregate");
    case Type::taskList:
        return QStringLiteral("Task List");
    case Type::dateMath:
        return QStringLiteral("Date");
    }
    return {};
}

// Whole values lose their decimals and others are rounded to two: 7.0 gives "7", 2.5 gives "2.50"
// and 3.14159 gives "3.14". The range is tested before the cast, since converting a double that
// qint64 cannot hold is undefined behaviour. Infinities and NaN fail the first test and go to the
// general format.
QString QHComputedColumnBuilderViewController::numberText(double value)
{
    // 2^63 itself does not fit; every double below it that is whole does.
    if (std::isfinite(value) && value == std::trunc(value) && value >= -9223372036854775808.0
        && value < 9223372036854775808.0)
        return QString::number(qint64(value));
    return QString::asprintf("%.2f", value);
}

// The fixed parts come first, then the type popup is set from the existing column, and
// typeChanged() runs last because it reads that popup and fills m_configStack. The existing column
// is copied, so the caller's need not outlive the call.
QHComputedColumnBuilderViewController::QHComputedColumnBuilderViewController(
    const std::optional<QHComputedColumn> &existingColumn, std::function<void(const QHComputedColumn &)> onSave,
    QWidget *parent)
    : QWidget(parent)
    , m_existingColumn(existingColumn)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("computedColumnBuilder"));
    resize(400, 320);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);

    m_titleLabel = new QLabel(existingColumn ? QStringLiteral("Edit Computed Column")
                                             : QStringLiteral("New Computed Column"),
        this);
    m_titleLabel->setFont(QHControlStyle::systemFont(this, 13, QFont::DemiBold));
    stack->addWidget(m_titleLabel);

    m_labelField = new QLineEdit(this);
    m_labelField->setFont(QHControlStyle::systemFont(this, 12));
    m_labelField->setPlaceholderText(QStringLiteral("Column name"));
    if (existingColumn)
        m_labelField->setText(existingColumn->label);
    stack->addWidget(addRow(QStringLiteral("Label:"), { m_labelField }));

    m_typePopup = makePopup();
    for (Type type : allTypes())
        addItem(m_typePopup, rawValue(type), int(type));
    // activated comes only from the user's choice, not from a selection made in code. That is why
    // the constructor calls typeChanged() itself after selecting the type.
    connect(m_typePopup, &QComboBox::activated, this, &QHComputedColumnBuilderViewController::typeChanged);
    stack->addWidget(addRow(QStringLiteral("Type:"), { m_typePopup }));

    // Only the rows of the current type live in this nested layout, so they can be cleared without
    // touching the label, the type popup or the buttons.
    m_configStack = new QVBoxLayout;
    m_configStack->setSpacing(8);
    m_configStack->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_configStack);
    stack->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setFont(QHControlStyle::systemFont(this, 12));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &QHComputedColumnBuilderViewController::cancelTapped);
    m_saveButton = new QPushButton(existingColumn ? QStringLiteral("Update") : QStringLiteral("Create"), this);
    m_saveButton->setFont(QHControlStyle::systemFont(this, 12));
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, &QHComputedColumnBuilderViewController::saveTapped);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    stack->addLayout(buttons);
    runOnReturn(this, [this] { saveTapped(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works while the focus is in this widget or one of its children, so the form does not
    // take the key from the rest of a window that contains it.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QHComputedColumnBuilderViewController::cancelTapped);

    if (existingColumn) {
        // Alternatives that the visitor does not name keep this value, so the four presets need no
        // branch of their own. Date differences and offsets share one type and are told apart
        // later by the mode popup.
        Type type = Type::preset;
        std::visit(
            [&type](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, Expr::Comparison>)
                    type = Type::compare;
                else if constexpr (std::is_same_v<T, Expr::FieldMath>)
                    type = Type::math;
                else if constexpr (std::is_same_v<T, Expr::Aggregate>)
                    type = Type::aggregate;
                else if constexpr (std::is_same_v<T, Expr::TaskList>)
                    type = Type::taskList;
                else if constexpr (std::is_same_v<T, Expr::DateDifference> || std::is_same_v<T, Expr::DateOffset>)
                    type = Type::dateMath;
            },
            existingColumn->expression.value());
        selectData(m_typePopup, int(type));
    }
    // Needed for a new column too, since until this call the form has no controls below the type
    // popup.
    typeChanged();
}

QComboBox *QHComputedColumnBuilderViewController::makePopup()
{
    auto *popup = new QComboBox(this);
    popup->setFont(QHControlStyle::systemFont(this, 12));
    return popup;
}

// The controls become children of the row, so deleting or hiding the row takes its label and
// controls along. The row is returned without being placed, and the caller must add it to a
// layout.
QWidget *QHComputedColumnBuilderViewController::addRow(const QString &label, const QList<QWidget *> &controls)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *title = new QLabel(label, row);
    title->setFont(QHControlStyle::systemFont(this, 12));
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Labels that need less than 84 pixels get the same width, which lines the controls up in a
    // column. The controls share the remaining width equally.
    title->setMinimumWidth(84);
    layout->addWidget(title);
    for (QWidget *control : controls) {
        control->setParent(row);
        layout->addWidget(control, 1);
    }
    return row;
}

// The header takes row 0, so the built-in fields start at row 1. Only number properties are
// offered, and their heading is left out when there are none. The schema is loaded on each call,
// so a popup built later sees properties added in the meantime.
QComboBox *QHComputedColumnBuilderViewController::makeFieldPopup(bool includeConstant)
{
    QComboBox *popup = makePopup();
    addHeader(popup, QStringLiteral("— Built-in —"));
    const auto &fields = QHComputed::allCases<Expr::BuiltInField>();
    for (int i = 0; i < fields.size(); ++i)
        addItem(popup, builtInFieldTitle(fields.at(i)), carried(Operand::builtInField(fields.at(i))), i);
    QStringList numbers;
    for (const QHPropertyDefinition &definition : QHPropertySchemaStore::shared().loadAll()) {
        if (definition.type == QHPropertyType::number)
            numbers.append(definition.name);
    }
    if (!numbers.isEmpty()) {
        addHeader(popup, QStringLiteral("— Properties —"));
        for (int i = 0; i < numbers.size(); ++i)
            addItem(popup, numbers.at(i), carried(Operand::property(numbers.at(i))), 100 + i);
    }
    if (includeConstant) {
        popup->insertSeparator(popup->count());
        // The data is a string instead of operand JSON, because the number is not known until the
        // text field is read. The tag is what identifies this row.
        addItem(popup, QStringLiteral("Constant…"), QStringLiteral("constant"), constantTag);
    }
    // The first field rather than the header.
    popup->setCurrentIndex(1);
    return popup;
}

// There is no heading on top, so the row that a combo box selects by itself when first filled is
// already a usable date. typeChanged() makes three of these, for the two ends of a difference and
// the base of an offset.
QComboBox *QHComputedColumnBuilderViewController::makeDateFieldPopup()
{
    QComboBox *popup = makePopup();
    addItem(popup, QStringLiteral("Date Modified"), carried(DateOperand::builtInDate(Expr::BuiltInDateField::dateModified)));
    addItem(popup, QStringLiteral("Date Created"), carried(DateOperand::builtInDate(Expr::BuiltInDateField::dateCreated)));
    addItem(popup, QStringLiteral("Now"), carried(DateOperand::now()));
    QStringList dates;
    for (const QHPropertyDefinition &definition : QHPropertySchemaStore::shared().loadAll()) {
        if (definition.type == QHPropertyType::date || definition.type == QHPropertyType::dateTime)
            dates.append(definition.name);
    }
    if (!dates.isEmpty()) {
        addHeader(popup, QStringLiteral("— Properties —"));
        for (const QString &name : std::as_const(dates))
            addItem(popup, name, carried(DateOperand::property(name)));
    }
    return popup;
}

// Rows are deleted at once rather than later. This is possible when the type popup's signal leads
// here, because that popup is not in m_configStack and so the sender survives.
void QHComputedColumnBuilderViewController::clearTypeControls()
{
    // takeAt() returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so the two are deleted separately.
    while (QLayoutItem *item = m_configStack->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    // The controls died with their rows, so every pointer to them must be cleared: rhsChanged(),
    // dateModeChanged() and buildExpression() take a null pointer to mean that the control is not
    // showing.
    m_lhsPopup = m_rhsPopup = m_opPopup = nullptr;
    m_constantField = nullptr;
    m_presetPopup = m_aggregateOpPopup = m_aggregateFieldPopup = m_taskFilterPopup = nullptr;
    m_dateModePopup = m_dateFromPopup = m_dateToPopup = m_dateBasePopup = m_dateUnitPopup = nullptr;
    m_dateAmountField = nullptr;
    m_dateToRow = m_dateAmountRow = nullptr;
}

// Expects the popups and the constant field to exist and the field to sit in its row already,
// since it ends by showing or hiding that row.
void QHComputedColumnBuilderViewController::fillOperands(const Operand &lhs, int opIndex, const Operand &rhs)
{
    selectData(m_lhsPopup, carried(lhs));
    // The index may come from the other operator list when the user switches between Compare and
    // Math. A comparison at position 4 has no row among the four math signs, and the popup then
    // keeps its selection. An index of -1 is passed over in the same way.
    if (opIndex >= 0 && opIndex < m_opPopup->count())
        m_opPopup->setCurrentIndex(opIndex);
    // A constant cannot be found by its data, since its row holds no number, so the row is sought
    // by tag. Rows without a tag read as 0 and do not match -1.
    if (const auto *constant = std::get_if<Operand::Constant>(&rhs.value)) {
        for (int i = 0; i < m_rhsPopup->count(); ++i) {
            if (m_rhsPopup->itemData(i, tagRole).toInt() == constantTag)
                m_rhsPopup->setCurrentIndex(i);
        }
        m_constantField->setText(numberText(constant->value));
    } else {
        selectData(m_rhsPopup, carried(rhs));
    }
    rhsChanged();
}

// Compare and Math differ only in their signs, so they share one set of controls and member
// pointers.
void QHComputedColumnBuilderViewController::buildCompareOrMath(bool math)
{
    m_lhsPopup = makeFieldPopup(false);
    m_opPopup = makePopup();
    if (math) {
        // The signs must stand in the order of the enum's cases, because only the position is
        // stored: the third row carries 2 and is read back as the third MathOp.
        const QStringList signs { QStringLiteral("+"), QStringLiteral("\u2212"), QStringLiteral("\u00D7"),
            QStringLiteral("\u00F7") };
        for (int i = 0; i < signs.size(); ++i)
            addItem(m_opPopup, signs.at(i), i);
    } else {
        const QStringList signs { QStringLiteral("="), QStringLiteral("\u2260"), QStringLiteral(">"),
            QStringLiteral("<"), QStringLiteral("\u2265"), QStringLiteral("\u2264") };
        for (int i = 0; i < signs.size(); ++i)
            addItem(m_opPopup, signs.at(i), i);
    }
    // Only the right side offers a constant, so the left side is always a field.
    m_rhsPopup = makeFieldPopup(true);
    connect(m_rhsPopup, &QComboBox::activated, this, &QHComputedColumnBuilderViewController::rhsChanged);
    m_constantField = new QLineEdit(this);
    m_constantField->setFont(QHControlStyle::systemFont(this, 12));
    m_constantField->setPlaceholderText(QStringLiteral("Enter number"));
    m_configStack->addWidget(addRow(QStringLiteral("Left:"), { m_lhsPopup }));
    m_configStack->addWidget(addRow(QStringLiteral("Operator:"), { m_opPopup }));
    m_configStack->addWidget(addRow(QStringLiteral("Right:"), { m_rhsPopup }));
    // The constant field needs a row of its own before rhsChanged() runs. That method hides the
    // field's parent, which until this line is the whole form.
    m_configStack->addWidget(addRow(QStringLiteral("Value:"), { m_constantField }));
    if (m_existingColumn) {
        const Expr::Case &value = m_existingColumn->expression.value();
        if (const auto *comparison = std::get_if<Expr::Comparison>(&value))
            fillOperands(comparison->lhs, int(QHComputed::allCases<Expr::ComparisonOp>().indexOf(comparison->op)),
                comparison->rhs);
        else if (const auto *fieldMath = std::get_if<Expr::FieldMath>(&value))
            fillOperands(fieldMath->lhs, int(QHComputed::allCases<Expr::MathOp>().indexOf(fieldMath->op)),
                fieldMath->rhs);
    }
    // For a new column this is the only call that hides the value row, as the right side starts on
    // a field.
    rhsChanged();
}

// Whatever was entered for the previous type is dropped with its controls. The new ones are filled
// from the existing column again where its expression fits the type, and otherwise start at their
// defaults.
void QHComputedColumnBuilderViewController::typeChanged()
{
    clearTypeControls();
    // With nothing selected the form falls back to Preset. buildExpression() makes the same
    // choice, so it reads the controls that were built here.
    const Type type = m_typePopup->currentIndex() < 0 ? Type::preset : Type(selectedData(m_typePopup).toInt());
    // Points into m_existingColumn without copying. The get_if calls below give null when the
    // stored expression is of another kind, which leaves the controls at their defaults.
    const Expr::Case *existing = m_existingColumn ? &m_existingColumn->expression.value() : nullptr;
    switch (type) {
    case Type::preset: {
        m_presetPopup = makePopup();
        // Each row holds the whole expression as JSON, so an existing preset is selected by
        // comparing it with the rows.
        for (const auto &[title, expression] : presets())
            addItem(m_presetPopup, title, expression.toJson());
        m_configStack->addWidget(addRow(QStringLiteral("Expression:"), { m_presetPopup }));
        if (existing)
            selectData(m_presetPopup, m_existingColumn->expression.toJson());
        break;
    }
    case Type::compare:
    case Type::math:
        buildCompareOrMath(type == Type::math);
        break;
    case Type::aggregate: {
        m_aggregateOpPopup = makePopup();
        // Row positions are read back through enumIn(), so these titles must keep the order of the
        // AggregateOp cases.
        const QStringList titles { QStringLiteral("Sum"), QStringLiteral("Average"), QStringLiteral("Min"),
            QStringLiteral("Max"), QStringLiteral("Count") };
        for (int i = 0; i < titles.size(); ++i)
            addItem(m_aggregateOpPopup, titles.at(i), i);
        m_aggregateFieldPopup = makeFieldPopup(false);
        m_configStack->addWidget(addRow(QStringLiteral("Operation:"), { m_aggregateOpPopup }));
        m_configStack->addWidget(addRow(QStringLiteral("Field:"), { m_aggregateFieldPopup }));
        if (const auto *aggregate = existing ? std::get_if<Expr::Aggregate>(existing) : nullptr) {
            selectEnum(m_aggregateOpPopup, aggregate->op);
            selectData(m_aggregateFieldPopup, carried(aggregate->source));
        }
        break;
    }
    case Type::taskList: {
        m_taskFilterPopup = makePopup();
        // As with the other enum popups, the titles must follow the order of the TaskFilter cases.
        const QStringList titles { QStringLiteral("Active"), QStringLiteral("Completed"), QStringLiteral("Overdue"),
            QStringLiteral("All") };
        for (int i = 0; i < titles.size(); ++i)
            addItem(m_taskFilterPopup, titles.at(i), i);
        m_configStack->addWidget(addRow(QStringLiteral("Show:"), { m_taskFilterPopup }));
        if (const auto *list = existing ? std::get_if<Expr::TaskList>(existing) : nullptr)
            selectEnum(m_taskFilterPopup, list->filter);
        break;
    }
    case Type::dateMath: {
        m_dateModePopup = makePopup();
        // The tag is what dateModeChanged() and buildExpression() read: 0 is a difference, and
        // anything else counts as an offset.
        addItem(m_dateModePopup, QStringLiteral("Difference"), 0, 0);
        addItem(m_dateModePopup, QStringLiteral("Offset"), 1, 1);
        connect(m_dateModePopup, &QComboBox::activated, this, &QHComputedColumnBuilderViewController::dateModeChanged);
        m_dateFromPopup = makeDateFieldPopup();
        m_dateBasePopup = makeDateFieldPopup();
        m_dateToPopup = makeDateFieldPopup();
        m_dateAmountField = new QLineEdit(this);
        m_dateAmountField->setFont(QHControlStyle::systemFont(this, 12));
        m_dateAmountField->setPlaceholderText(QStringLiteral("e.g. 7 or -3"));
        m_dateUnitPopup = makePopup();
        const QStringList units { QStringLiteral("Minutes"), QStringLiteral("Hours"), QStringLiteral("Days"),
            QStringLiteral("Weeks") };
        for (int i = 0; i < units.size(); ++i)
            addItem(m_dateUnitPopup, units.at(i), i);
        // Days is the starting unit for a new column. An existing date expression replaces it
        // below.
        selectEnum(m_dateUnitPopup, Expr::DateUnit::days);
        m_configStack->addWidget(addRow(QStringLiteral("Mode:"), { m_dateModePopup }));
        // Both popups sit in one row because only one of them shows at a time: the start of a
        // difference or the base of an offset.
        m_configStack->addWidget(addRow(QStringLiteral("From:"), { m_dateFromPopup, m_dateBasePopup }));
        m_dateToRow = addRow(QStringLiteral("To:"), { m_dateToPopup });
        m_configStack->addWidget(m_dateToRow);
        m_dateAmountRow = addRow(QStringLiteral("Amount:"), { m_dateAmountField });
        m_configStack->addWidget(m_dateAmountRow);
        m_configStack->addWidget(addRow(QStringLiteral("Unit:"), { m_dateUnitPopup }));
        if (const auto *difference = existing ? std::get_if<Expr::DateDifference>(existing) : nullptr) {
            m_dateModePopup->setCurrentIndex(0);
            selectData(m_dateFromPopup, carried(difference->from));
            selectData(m_dateToPopup, carried(difference->to));
            selectEnum(m_dateUnitPopup, difference->unit);
        } else if (const auto *offset = existing ? std::get_if<Expr::DateOffset>(existing) : nullptr) {
            m_dateModePopup->setCurrentIndex(1);
            selectData(m_dateBasePopup, carried(offset->base));
            m_dateAmountField->setText(numberText(offset->amount));
            selectEnum(m_dateUnitPopup, offset->unit);
        }
        // Setting the mode in code sends no activated signal, so the unused inputs are hidden by
        // this call. It must follow the creation of all the date controls, since it uses them
        // without testing each one.
        dateModeChanged();
        break;
    }
    }
}

// The whole row is shown or hidden, label included. Without compare or math controls there is
// nothing to do.
void QHComputedColumnBuilderViewController::rhsChanged()
{
    if (!m_rhsPopup || !m_constantField)
        return;
    m_constantField->parentWidget()->setVisible(selectedTag(m_rhsPopup) == constantTag && m_rhsPopup->currentIndex() >= 0);
}

// From and Base are switched one by one because they share a row, while To and Amount are switched
// as rows so that their labels go too. The hidden inputs keep their values, so changing the mode
// back and forth loses nothing.
void QHComputedColumnBuilderViewController::dateModeChanged()
{
    if (!m_dateModePopup)
        return;
    const bool difference = m_dateModePopup->currentIndex() >= 0 && selectedTag(m_dateModePopup) == 0;
    m_dateFromPopup->setVisible(difference);
    m_dateToRow->setVisible(difference);
    m_dateBasePopup->setVisible(!difference);
    m_dateAmountRow->setVisible(!difference);
}

// Reads the controls of the current type and gives an empty result as soon as a needed one is
// missing or unusable. It changes nothing, so a failed attempt leaves the form as the user filled
// it.
std::optional<QHComputedExpression> QHComputedColumnBuilderViewController::buildExpression() const
{
    const auto operand = [this](const QComboBox *popup) -> std::optional<Operand> {
        if (!popup || popup->currentIndex() < 0)
            return std::nullopt;
        // Rows with operand JSON are settled here, and only the constant row goes on to the tag
        // test.
        if (auto carriedOperand = operandIn(selectedData(popup)))
            return carriedOperand;
        // Text that finiteNumber() does not accept counts as 0, so an unfilled constant does not
        // stop the column from being saved. The amount of a date offset has no such default.
        if (selectedTag(popup) == constantTag && m_constantField)
            return Operand::constant(finiteNumber(m_constantField->text()).value_or(0));
        return std::nullopt;
    };
    const auto dateOperand = [](const QComboBox *popup) -> std::optional<DateOperand> {
        if (!popup || popup->currentIndex() < 0)
            return std::nullopt;
        return dateOperandIn(selectedData(popup));
    };
    const Type type = m_typePopup->currentIndex() < 0 ? Type::preset : Type(selectedData(m_typePopup).toInt());
    switch (type) {
    case Type::preset: {
        if (!m_presetPopup || m_presetPopup->currentIndex() < 0)
            return std::nullopt;
        const QVariant data = selectedData(m_presetPopup);
        // The chosen preset is looked up by its JSON and returned from the list, so nothing has to
        // be decoded here.
        for (const auto &preset : presets()) {
            if (QVariant(preset.second.toJson()) == data)
                return preset.second;
        }
        return std::nullopt;
    }
    case Type::compare: {
        const auto lhs = operand(m_lhsPopup);
        const auto op = enumIn<Expr::ComparisonOp>(m_opPopup);
        const auto rhs = operand(m_rhsPopup);
        if (!lhs || !op || !rhs)
            return std::nullopt;
        return Expr::Comparison { *lhs, *op, *rhs };
    }
    case Type::math: {
        const auto lhs = operand(m_lhsPopup);
        const auto op = enumIn<Expr::MathOp>(m_opPopup);
        const auto rhs = operand(m_rhsPopup);
        if (!lhs || !op || !rhs)
            return std::nullopt;
        return Expr::FieldMath { *lhs, *op, *rhs };
    }
    case Type::aggregate: {
        const auto op = enumIn<Expr::AggregateOp>(m_aggregateOpPopup);
        const auto source = operand(m_aggregateFieldPopup);
        if (!op || !source)
            return std::nullopt;
        return Expr::Aggregate { *op, *source };
    }
    case Type::taskList: {
        const auto filter = enumIn<Expr::TaskFilter>(m_taskFilterPopup);
        if (!filter)
            return std::nullopt;
        return Expr::TaskList { *filter };
    }
    case Type::dateMath: {
        const auto unit = enumIn<Expr::DateUnit>(m_dateUnitPopup);
        if (!unit || !m_dateModePopup)
            return std::nullopt;
        // The same test as in dateModeChanged(), so the inputs that are read are the ones on show.
        // A choice left in a hidden popup has no effect.
        if (m_dateModePopup->currentIndex() >= 0 && selectedTag(m_dateModePopup) == 0) {
            const auto from = dateOperand(m_dateFromPopup);
            const auto to = dateOperand(m_dateToPopup);
            if (!from || !to)
                return std::nullopt;
            return Expr::DateDifference { *from, *to, *unit };
        }
        const auto base = dateOperand(m_dateBasePopup);
        // An amount is required: "-3" with Days gives an offset of -3 days, while text that is not
        // a finite number gives no expression.
        const auto amount = finiteNumber(m_dateAmountField->text());
        if (!base || !amount)
            return std::nullopt;
        return Expr::DateOffset { *base, *amount, *unit };
    }
    }
    return std::nullopt;
}

// The name is checked before the expression, and either failure beeps and leaves the form open.
// Only a bad name moves the focus, since its field is known, whereas an empty expression does not
// say which control caused it.
void QHComputedColumnBuilderViewController::saveTapped()
{
    const QString label = QHNativeDatabaseWindowController::trimmedName(m_labelField->text());
    if (label.isEmpty()) {
        m_labelField->setFocus();
        QApplication::beep();
        return;
    }
    const std::optional<QHComputedExpression> expression = buildExpression();
    if (!expression) {
        QApplication::beep();
        return;
    }
    // An edited column keeps its id, so the receiver can tell which column to replace. A new one
    // gets a fresh id.
    const QHComputedColumn column { m_existingColumn ? m_existingColumn->id : QUuid::createUuid(), label, *expression };
    // The callback gets the column before the form closes, and it may be empty, in which case the
    // form just closes.
    if (m_onSave)
        m_onSave(column);
    dismiss();
}

// Leaves without calling m_onSave, so the receiver never hears of the edits.
void QHComputedColumnBuilderViewController::cancelTapped()
{
    dismiss();
}

// A popover that holds the form is closed in preference to the form itself. Without one, the form
// closes only when it is a window of its own, and a form embedded in another widget stays where it
// is.
void QHComputedColumnBuilderViewController::dismiss()
{
    if (popover)
        popover->close();
    else if (isWindow())
        close();
}
