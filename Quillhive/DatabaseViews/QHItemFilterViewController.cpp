/*
 * Edits filter rules as rows of widgets, with no separate list kept in step while the user works.
 * loadView must run after the public fields are set; it makes a row for each rule, or a blank one
 * if there are none. makeRow lays out the controls in a fixed order that the accessors rely on,
 * and configure fills them to suit the chosen field. A change of field configures the row again, a
 * change of operator adjusts the value part, and apply reads the rows back into rules for onApply.
 */
#include "Quillhive/DatabaseViews/QHItemFilterViewController.h"

#include "Quillhive/DatabaseViews/QHEditorMenus.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Operator = QHItemRule::Operator;
using namespace QHEditorMenus;

// The operator matters for dates alone: one whose raw value ends in "Days" takes a count, the
// others a date. Without an operator the date form is used.
QString placeholder(const QHItemField &field, const QList<QHPropertyDefinition> &properties,
    const std::optional<Operator> &op)
{
    switch (field.shape(properties).kind) {
    case QHItemFieldShape::Kind::number:
        return QStringLiteral("number");
    case QHItemFieldShape::Kind::date:
        if (op && QHItemRule::rawValue(*op).endsWith(u"Days"))
            return QStringLiteral("number of days");
        return QStringLiteral("YYYY-MM-DD");
    case QHItemFieldShape::Kind::text:
    case QHItemFieldShape::Kind::choice:
        break;
    }
    return QStringLiteral("value");
}

// Finds a control by its place in makeRow's layout: 0 field, 1 operator, 2 value combo box, 3
// value text field. A missing row or layout, or a place past the end, gives null.
QWidget *at(QWidget *row, int position)
{
    if (!row || !row->layout() || position >= row->layout()->count())
        return nullptr;
    return row->layout()->itemAt(position)->widget();
}

} // namespace

// The pop-up is made here, not in loadView, so combinerPopUp is usable from the start. Index 0
// means all and 1 any, which loadView and apply both count on.
QHItemFilterViewController::QHItemFilterViewController(QWidget *parent)
    : QWidget(parent)
    , m_combinerPopUp(new QComboBox(this))
{
    setObjectName(QStringLiteral("itemFilterEditor"));
    m_combinerPopUp->addItems({ QStringLiteral("All"), QStringLiteral("Any") });
}

void QHItemFilterViewController::loadView()
{
    if (m_loaded)
        return;
    m_loaded = true;
    setFixedWidth(620);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignTop);
    auto *title = new QLabel(QStringLiteral("Filters"), this);
    title->setFont(QHControlStyle::systemFont(this, 15, QFont::DemiBold));
    stack->addWidget(title);
    auto *combinerRow = new QHBoxLayout;
    combinerRow->setSpacing(6);
    combinerRow->addWidget(new QLabel(QStringLiteral("Match"), this));
    m_combinerPopUp->setCurrentIndex(combiner == QHSavedQuery::Combiner::any ? 1 : 0);
    combinerRow->addWidget(m_combinerPopUp);
    combinerRow->addWidget(new QLabel(QStringLiteral("of the following rules:"), this));
    combinerRow->addStretch(1);
    stack->addLayout(combinerRow);
    // Rows have a layout of their own, so those added later still land above the stretch and the
    // buttons.
    m_rulesStack = new QVBoxLayout;
    m_rulesStack->setSpacing(6);
    stack->addLayout(m_rulesStack);
    for (const QHItemRule &rule : std::as_const(rules))
        m_rulesStack->addWidget(makeRow(rule));
    if (rules.isEmpty())
        addBlankRow();
    stack->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto button = [this, buttons](const QString &text) { return QHEditorMenus::addButton(this, buttons, text); };
    connect(button(QStringLiteral("Add Rule")), &QPushButton::clicked, this, &QHItemFilterViewController::addBlankRow);
    connect(button(QStringLiteral("Clear")), &QPushButton::clicked, this, &QHItemFilterViewController::clearRules);
    buttons->addStretch(1);
    QPushButton *applyButton = button(QStringLiteral("Apply"));
    applyButton->setDefault(true);
    connect(applyButton, &QPushButton::clicked, this, &QHItemFilterViewController::apply);
    stack->addLayout(buttons);
    QHEditorMenus::runOnReturn(this, [this] { apply(); });
}

// Empty before loadView. The result is a separate list, so clearRules can take rows out of the
// layout while it walks through them.
QList<QWidget *> QHItemFilterViewController::rows() const
{
    QList<QWidget *> result;
    for (int i = 0; m_rulesStack && i < m_rulesStack->count(); ++i) {
        if (QWidget *row = m_rulesStack->itemAt(i)->widget())
            result.append(row);
    }
    return result;
}

QComboBox *QHItemFilterViewController::fieldPopUp(QWidget *row)
{
    return qobject_cast<QComboBox *>(at(row, 0));
}

QComboBox *QHItemFilterViewController::operatorPopUp(QWidget *row)
{
    return qobject_cast<QComboBox *>(at(row, 1));
}

QComboBox *QHItemFilterViewController::valueComboBox(QWidget *row)
{
    return qobject_cast<QComboBox *>(at(row, 2));
}

QLineEdit *QHItemFilterViewController::valueTextField(QWidget *row)
{
    return qobject_cast<QLineEdit *>(at(row, 3));
}

void QHItemFilterViewController::fillFieldMenu(QComboBox *popup) const
{
    for (const QHItemFieldGroup &group : groups) {
        if (popup->count() > 0)
            popup->insertSeparator(popup->count());
        addHeader(popup, group.title.toUpper());
        for (const QHItemField &field : group.fields)
            addItem(popup, QStringLiteral("   ") + field.headerLabel(), field.key());
    }
}

// The offered fields are searched first; fromKey handles a key that none of them has. No
// selection, or an item without data, gives nullopt, and apply then skips the row.
std::optional<QHItemField> QHItemFilterViewController::selectedField(QWidget *row) const
{
    QComboBox *popup = fieldPopUp(row);
    if (!popup || popup->currentIndex() < 0)
        return std::nullopt;
    const QVariant key = popup->currentData();
    if (!key.isValid())
        return std::nullopt;
    for (const QHItemFieldGroup &group : groups) {
        for (const QHItemField &field : group.fields) {
            if (field.key() == key.toString())
                return field;
        }
    }
    return QHItemField::fromKey(key.toString());
}

std::optional<QHItemRule::Operator> QHItemFilterViewController::selectedOperator(QWidget *row)
{
    QComboBox *popup = operatorPopUp(row);
    if (!popup || popup->currentIndex() < 0)
        return std::nullopt;
    return QHItemRule::operatorFromRawValue(popup->currentData().toString());
}

QWidget *QHItemFilterViewController::makeRow(const QHItemRule &rule)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *field = new QComboBox(row);
    field->setFixedWidth(190);
    fillFieldMenu(field);
    // If the rule's field isn't on the menu, the first item that carries a key is chosen. When
    // there is none, the selection is cleared and configure returns early.
    if (!selectData(field, rule.fieldKey)) {
        for (int i = 0; i < field->count(); ++i) {
            if (field->itemData(i).isValid()) {
                field->setCurrentIndex(i);
                break;
            }
        }
        if (field->currentIndex() >= 0 && !field->currentData().isValid())
            field->setCurrentIndex(-1);
    }
    // activated reports the user's choices and not setCurrentIndex, so selecting an item in code
    // doesn't set off another configure.
    connect(field, &QComboBox::activated, this, [this, row] { fieldChanged(row); });
    auto *op = new QComboBox(row);
    op->setFixedWidth(150);
    connect(op, &QComboBox::activated, this, [this, row] { operatorChanged(row); });
    auto *combo = new QComboBox(row);
    combo->setFixedWidth(200);
    combo->setEditable(true);
    // NoInsert keeps typed text from joining the choices on Return, and without a completer the
    // text stays as typed.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    auto *text = new QLineEdit(row);
    text->setFixedWidth(200);
    auto *remove = new QToolButton(row);
    remove->setIcon(QHSymbolImage::icon(QStringLiteral("xmark")));
    remove->setAccessibleName(QStringLiteral("Remove"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, row] { removeRule(row); });
    layout->addWidget(field);
    layout->addWidget(op);
    layout->addWidget(combo);
    layout->addWidget(text);
    layout->addWidget(remove);
    layout->addStretch(1);
    // Has to follow the layout calls, because configure finds the controls by their place in the
    // layout.
    configure(row, rule);
    return row;
}

// Shows at most one of the two value controls: the combo box when the field has choices, the text
// field when it has none, and neither for a unary operator or when no operator is selected.
void QHItemFilterViewController::updateVisibility(QWidget *row, const QHItemField &field)
{
    const std::optional<Operator> op = selectedOperator(row);
    const bool takesValue = op && !QHItemRule::isUnary(*op);
    const bool hasChoices = !field.choices(properties, outlines).isEmpty();
    valueComboBox(row)->setVisible(takesValue && hasChoices);
    valueTextField(row)->setVisible(takesValue && !hasChoices);
}

// With a rule this restores its operator and value; with nullopt it starts on the field's first
// operator and an empty value. The operators are filled in first, since the placeholder and the
// visibility both read the selected one.
void QHItemFilterViewController::configure(QWidget *row, const std::optional<QHItemRule> &rule)
{
    const std::optional<QHItemField> field = selectedField(row);
    if (!field)
        return;
    const QList<Operator> operators = field->operators(properties);
    QComboBox *op = operatorPopUp(row);
    op->clear();
    for (Operator each : operators)
        addItem(op, QHItemRule::label(each), QHItemRule::rawValue(each));
    const std::optional<Operator> chosen = rule ? std::optional(rule->op)
        : operators.isEmpty()                   ? std::nullopt
                                                : std::optional(operators.first());
    if (chosen)
        selectData(op, QHItemRule::rawValue(*chosen));
    const QString value = rule ? field->inputValue(rule->value, properties) : QString();
    const QList<QHItemChoice> choices = field->choices(properties, outlines);
    QComboBox *combo = valueComboBox(row);
    QLineEdit *text = valueTextField(row);
    combo->clear();
    if (!choices.isEmpty()) {
        for (const QHItemChoice &choice : choices)
            combo->addItem(choice.label);
        // Must come after the items: adding the first item to an empty combo box selects it and
        // puts its label in the edit field, which would replace the value.
        combo->setEditText(value);
        text->clear();
    } else {
        text->setText(value);
        text->setPlaceholderText(placeholder(*field, properties, selectedOperator(row)));
        combo->setEditText(QString());
    }
    updateVisibility(row, *field);
}

// Needs the rules layout, so loadView must have made it. Takes the first field of the first group,
// or the built-in text field if there is none. The value is empty, so apply leaves the row out
// until something is entered, unless its operator takes no value.
void QHItemFilterViewController::addBlankRow()
{
    QHItemField field(QHItemField::BuiltIn::text);
    if (!groups.isEmpty() && !groups.first().fields.isEmpty())
        field = groups.first().fields.first();
    const QList<Operator> operators = field.operators(properties);
    const QHItemRule rule { QUuid::createUuid(), field.key(), operators.isEmpty() ? Operator::contains : operators.first(),
        QString() };
    m_rulesStack->addWidget(makeRow(rule));
}

// The old operator and value may not fit the new field, so both are reset.
void QHItemFilterViewController::fieldChanged(QWidget *row)
{
    configure(row, std::nullopt);
}

// Keeps what was typed, unlike a change of field. On a date field the hint may switch between a
// number of days and a date.
void QHItemFilterViewController::operatorChanged(QWidget *row)
{
    const std::optional<QHItemField> field = selectedField(row);
    if (!field)
        return;
    updateVisibility(row, *field);
    valueTextField(row)->setPlaceholderText(placeholder(*field, properties, selectedOperator(row)));
}

// The row leaves the layout at once, so rows() no longer lists it, but it is deleted later: the
// call can come from the clicked signal of a button inside the row, which must outlive its own
// signal.
void QHItemFilterViewController::removeRule(QWidget *row)
{
    m_rulesStack->removeWidget(row);
    row->hide();
    row->deleteLater();
}

void QHItemFilterViewController::clearRules()
{
    for (QWidget *row : rows())
        removeRule(row);
    if (onApply)
        onApply({}, combiner);
    if (popover)
        popover->close();
}

// Rows without a field, an operator or a needed value are skipped and don't stop the others. An
// empty result is still handed over.
void QHItemFilterViewController::apply()
{
    QList<QHItemRule> result;
    for (QWidget *row : rows()) {
        if (!row->layout())
            continue;
        const std::optional<QHItemField> field = selectedField(row);
        if (!field)
            continue;
        const std::optional<Operator> op = selectedOperator(row);
        if (!op)
            continue;
        // The same test as in updateVisibility, so the text comes from the control that is shown
        // for a value.
        const bool hasChoices = !field->choices(properties, outlines).isEmpty();
        const QString input = hasChoices ? valueComboBox(row)->currentText() : valueTextField(row)->text();
        QString value;
        // A unary operator gets an empty value even if text is left in a hidden control. For the
        // others, blank input drops the row; otherwise storedValue gets the input as typed.
        if (!QHItemRule::isUnary(*op)) {
            if (QHNativeDatabaseWindowController::trimmedName(input).isEmpty())
                continue;
            value = field->storedValue(input, properties);
        }
        result.append(QHItemRule { QUuid::createUuid(), field->key(), *op, value });
    }
    const QHSavedQuery::Combiner chosen = m_combinerPopUp->currentIndex() == 1 ? QHSavedQuery::Combiner::any
                                                                               : QHSavedQuery::Combiner::all;
    if (onApply)
        onApply(result, chosen);
    if (popover)
        popover->close();
}
