/*
 * Edits the filter part of a database view as three stacks of rows: rules on notes, rules that one
 * single task must meet, and property filters. The widgets themselves hold the edit:
 * currentEditedView reads the rows back into a view whenever it is needed, and applyFilters stores
 * and reports that view once the tags in the standard rules are known. A row is read by position,
 * with the field or property menu at 0, the operator at 1, the value at 2 and the remove button at
 * 3, so code that builds or changes a row must keep that order. Tag paths and name suggestions
 * load off the main thread from the constructor on; rows can exist before either has arrived. One
 * tag picker panel serves all rows and follows the field typed in last.
 */
#include "Quillhive/DatabaseViews/QHDatabaseFilterViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Queries/QHTaskContextStore.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/DatabaseViews/QHEditorMenus.h"
#include "Quillhive/DatabaseViews/QHFilterTagPickerPanel.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;
using PropertyOperator = QHPropertyFilterRule::Operator;
using namespace QHEditorMenus;

// What a rule row needs to know about a field to build its menus and its value box.
struct FieldInfo {
    QString label;
    // Left empty for the fields whose value box is hidden.
    QString placeholder;
    // The order matters: the first operator is the one a new row starts with and the one selected
    // after the field changes.
    QList<Operator> operators;
};

const FieldInfo &info(Field field)
{
    static const QHash<Field, FieldInfo> table {
        { Field::tag, { "Tag", "tag path", { Operator::is, Operator::isNot, Operator::isUnder, Operator::notUnder } } },
        { Field::content, { "Content", "text", { Operator::contains, Operator::doesNotContain } } },
        { Field::title, { "Title", "text", { Operator::contains, Operator::doesNotContain } } },
        { Field::dateModified,
            { "Modified", "YYYY-MM-DD or days", { Operator::withinLastDays, Operator::before, Operator::after } } },
        { Field::dateCreated,
            { "Created", "YYYY-MM-DD or days", { Operator::withinLastDays, Operator::before, Operator::after } } },
        { Field::isFavourite, { "Favourite", "", { Operator::isTrue, Operator::isFalse } } },
        { Field::hasTasks, { "Has Tasks", "", { Operator::isTrue, Operator::isFalse } } },
        { Field::isDailyNote, { "Daily Note", "", { Operator::isTrue, Operator::isFalse } } },
        { Field::isTrashed, { "Trashed", "", { Operator::isTrue, Operator::isFalse } } },
        { Field::isArchived, { "Archived", "", { Operator::isTrue, Operator::isFalse } } },
        { Field::size, { "Size", "bytes  (e.g. 5120  or  5 KB)", { Operator::greaterThan, Operator::lessThan } } },
        { Field::taskDueDate,
            { "Task Due Date", "YYYY-MM-DD or days",
                { Operator::isOverdue, Operator::isToday, Operator::isThisWeek, Operator::isNextWeek, Operator::before,
                    Operator::beforeDaysFromToday, Operator::after, Operator::withinLastDays } } },
        { Field::taskScheduledDate,
            { "Task Scheduled Date", "YYYY-MM-DD",
                { Operator::isToday, Operator::isThisWeek, Operator::isNextWeek, Operator::is, Operator::before,
                    Operator::after, Operator::isNone } } },
        { Field::taskPriority, { "Task Priority", "high / medium / low", { Operator::is, Operator::isNot } } },
        { Field::taskCompletion, { "Task Completion", "", { Operator::isTrue, Operator::isFalse } } },
        { Field::taskProject,
            { "Task Project", "project name",
                { Operator::is, Operator::isNot, Operator::contains, Operator::doesNotContain, Operator::isUnder,
                    Operator::notUnder, Operator::isNone } } },
        { Field::taskContext,
            { "Task Context", "context name",
                { Operator::is, Operator::isNot, Operator::contains, Operator::doesNotContain, Operator::isNone } } },
    };
    // The result of find is used without a check, so a field must have an entry in the table
    // before a menu or a stored rule can use it.
    return table.find(field).value();
}

// The standard row's menu; none stands for a separator.
const QList<std::optional<Field>> &standardMenu()
{
    // Title stands first and is therefore the field a new standard row starts with. The separators
    // apply to the full menu; the task group skips them.
    static const QList<std::optional<Field>> menu { Field::title, Field::content, Field::tag, std::nullopt,
        Field::dateModified, Field::dateCreated, Field::size, std::nullopt, Field::isFavourite, Field::isDailyNote,
        Field::isTrashed, Field::isArchived, std::nullopt, Field::hasTasks, Field::taskDueDate,
        Field::taskScheduledDate, Field::taskPriority, Field::taskCompletion, Field::taskProject, Field::taskContext };
    return menu;
}

// These are exactly the fields whose operators in the table are isTrue and isFalse, where the
// operator says it all. A new field of that sort has to be added in both places.
bool hidesValue(Field field)
{
    return field == Field::isFavourite || field == Field::hasTasks || field == Field::isDailyNote
        || field == Field::isTrashed || field == Field::isArchived || field == Field::taskCompletion;
}

// There is no default case, so compilers that check enum switches can point out a missing
// operator. A value outside the list gives an empty label.
QString propertyOperatorLabel(PropertyOperator op)
{
    switch (op) {
    case PropertyOperator::is:
        return QStringLiteral("is");
    case PropertyOperator::isNot:
        return QStringLiteral("is not");
    case PropertyOperator::contains:
        return QStringLiteral("contains");
    case PropertyOperator::doesNotContain:
        return QStringLiteral("does not contain");
    case PropertyOperator::isEmpty:
        return QStringLiteral("is empty");
    case PropertyOperator::isNotEmpty:
        return QStringLiteral("is not empty");
    case PropertyOperator::greaterThan:
        return QStringLiteral("greater than");
    case PropertyOperator::lessThan:
        return QStringLiteral("less than");
    }
    return {};
}

// Compares names exactly, case included, and takes the first match. No match is a normal result,
// which makeValueControl treats as a text property.
std::optional<QHPropertyDefinition> definitionNamed(const QList<QHPropertyDefinition> &schema, const QString &name)
{
    for (const QHPropertyDefinition &definition : schema) {
        if (definition.name == name)
            return definition;
    }
    return std::nullopt;
}

// Runs on a worker thread and makes its own model context there, used for this one read.
QStringList fetchTagPaths()
{
    QStringList paths;
    try {
        const auto context = QHModelContainer::shared().newContext();
        for (const auto &tag : context->fetch<QHTag>())
            paths.append(tag->text());
    } catch (const std::exception &) {
        // A failed read gives an empty list, not the paths gathered up to then.
        return {};
    }
    // Plain code-unit order, as the picker lists them.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Set on a value box while its row filters by tag; valueTextChanged opens the picker only for
// boxes that carry it.
constexpr const char *tagDelegateProperty = "qhTagDelegate";
// Records that a value box is tinted, so isMarkedNotFound can answer without comparing colours.
constexpr const char *notFoundProperty = "qhTagNotFound";
constexpr int rowFontSize = 11;

} // namespace

// Starts both background loads first and then builds the rows from the given view. The view is
// copied twice: m_dbView is the base for edits, m_initialView the state that hasPendingChanges
// compares with.
QHDatabaseFilterViewController::QHDatabaseFilterViewController(
    const QHDatabaseView &view, std::function<void(const QHDatabaseView &)> onApply, QWidget *parent)
    : QWidget(parent)
    , m_dbView(view)
    , m_initialView(view)
    , m_onApply(std::move(onApply))
{
    setObjectName(QStringLiteral("databaseFilterEditor"));
    resize(600, 360);
    // The index is read off the main thread; the editor waits only when a tag check needs the
    // paths before they came.
    m_tagPathsFuture = QtConcurrent::run(fetchTagPaths);
    // The answer comes through the editor's own watcher, so an editor closed first is never
    // reached.
    QPointer<QHDatabaseFilterViewController> self(this);
    qhOffMain(
        this,
        [] {
            // Projects come first and contexts second; fillSuggestions relies on this order.
            return std::pair(QHProjectRegistry::registered()->allKnownNamesIncludingArchived(),
                QHTaskContextStore::allKnownContexts());
        },
        [self](const std::pair<QStringList, QStringList> &found) {
            if (!self)
                return;
            self->m_suggestions = found;
            // Rows built before the names arrived have empty suggestion lists, so they are filled
            // now. Property rows offer no such names and are left out.
            for (QVBoxLayout *stack : { self->m_rulesStack, self->m_taskGroupStack }) {
                for (QWidget *row : rows(stack)) {
                    auto *fieldMenu = qobject_cast<QComboBox *>(control(row, 0));
                    auto *value = qobject_cast<QComboBox *>(control(row, 2));
                    const auto field = fieldMenu ? QHQueryRule::fieldFromRawValue(selectedData(fieldMenu).toString())
                                                 : std::nullopt;
                    if (value && field && (*field == Field::taskProject || *field == Field::taskContext)) {
                        // Filling the list clears the text of the box, so whatever was loaded or
                        // typed meanwhile is saved first and put back afterwards.
                        const QString text = value->currentText();
                        self->fillSuggestions(value, *field);
                        value->setEditText(text);
                    }
                }
            }
        });

    QHBoxLayout *header = titleHeader(this, QStringLiteral("Filters"), [this] { closePopover(); });

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    stack->setSpacing(8);
    stack->setContentsMargins(12, 12, 12, 12);

    auto *combinerRow = new QHBoxLayout;
    combinerRow->setSpacing(6);
    auto *match = new QLabel(QStringLiteral("Match"), content);
    match->setFont(QHControlStyle::systemFont(this, 12, QFont::Medium));
    m_combinerPopup = new QComboBox(content);
    m_combinerPopup->setFont(QHControlStyle::systemFont(this, 12));
    m_combinerPopup->addItems({ QStringLiteral("All"), QStringLiteral("Any") });
    // The index carries the meaning, 0 for all and 1 for any, and currentEditedView reads it the
    // same way, so the two items must not change places.
    m_combinerPopup->setCurrentIndex(view.filterCombiner == QHSavedQuery::Combiner::any ? 1 : 0);
    auto *following = new QLabel(QStringLiteral("of the following rules:"), content);
    following->setFont(QHControlStyle::systemFont(this, 12));
    combinerRow->addWidget(match);
    combinerRow->addWidget(m_combinerPopup);
    combinerRow->addWidget(following);
    combinerRow->addStretch(1);
    stack->addLayout(combinerRow);

    // This helper and the next one append to the same stack, so the order of the calls below is
    // the order on screen.
    const auto sectionLabel = [&](const QString &text) {
        auto *label = new QLabel(text, content);
        QHControlStyle::makeSecondaryLabel(label, 11, QFont::DemiBold);
        stack->addWidget(label);
    };
    const auto rowStack = [&] {
        auto *holder = new QWidget(content);
        auto *rowsLayout = new QVBoxLayout(holder);
        rowsLayout->setContentsMargins(0, 0, 24, 0);
        rowsLayout->setSpacing(4);
        stack->addWidget(holder);
        return rowsLayout;
    };

    sectionLabel(QStringLiteral("Standard Filters"));
    m_rulesStack = rowStack();
    for (const QHQueryRule &rule : std::as_const(view.filterRules))
        addRuleRow(rule, m_rulesStack, false);
    QPushButton *addRule = smallButton(QStringLiteral("+ Add Rule"));
    connect(addRule, &QPushButton::clicked, this, &QHDatabaseFilterViewController::addBuiltInRule);
    stack->addWidget(addRule);

    sectionLabel(QStringLiteral("Has a Task Where ALL Of"));
    m_taskGroupStack = rowStack();
    // A view without a task group leaves this stack empty, and an empty stack is read back as no
    // group.
    if (view.taskGroup) {
        for (const QHQueryRule &rule : std::as_const(view.taskGroup->rules))
            addRuleRow(rule, m_taskGroupStack, true);
    }
    QPushButton *addTaskRule = smallButton(QStringLiteral("+ Add Task Rule"));
    addTaskRule->setToolTip(QStringLiteral("Add a rule that must hold for a single task, rather than anywhere in the note."));
    connect(addTaskRule, &QPushButton::clicked, this, &QHDatabaseFilterViewController::addTaskGroupRule);
    stack->addWidget(addTaskRule);

    sectionLabel(QStringLiteral("Property Filters"));
    m_propertyRulesStack = rowStack();
    for (const QHPropertyFilterRule &rule : std::as_const(view.propertyFilterRules))
        addPropertyRuleRow(rule);
    QPushButton *addProperty = smallButton(QStringLiteral("+ Add Property Filter"));
    connect(addProperty, &QPushButton::clicked, this, &QHDatabaseFilterViewController::addPropertyRule);
    stack->addWidget(addProperty);
    // The scroll area takes ownership of the content here; its layout has to be in place before
    // this call for the content to show.
    scroll->setWidget(content);

    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 0, 12, 0);
    footer->setSpacing(8);
    auto *clear = new QPushButton(QStringLiteral("Clear All"), this);
    clear->setObjectName(QStringLiteral("clearAllButton"));
    clear->setFont(QHControlStyle::systemFont(this, 12));
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, &QHDatabaseFilterViewController::clearFilters);
    auto *apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setFont(QHControlStyle::systemFont(this, 12));
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &QHDatabaseFilterViewController::applyFilters);
    footer->addWidget(clear);
    footer->addStretch(1);
    footer->addWidget(apply);
    // A default button answers the Return key only inside a dialog, and this editor is a plain
    // widget, so the key gets its own handler.
    runOnReturn(this, [this] { applyFilters(); });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 10);
    root->setSpacing(0);
    root->addLayout(header);
    root->addWidget(scroll, 1);
    root->addSpacing(2);
    root->addWidget(separator);
    root->addSpacing(8);
    root->addLayout(footer);
}

// The panel exists only after something was typed into a tag field; before that the pointer is
// null and delete does nothing.
QHDatabaseFilterViewController::~QHDatabaseFilterViewController()
{
    delete m_tagPickerPanel;
}

// The button is made without a parent and gets one when the caller adds it to a layout. With
// autoDefault off it does not become the button that Return presses when it has the focus.
QPushButton *QHDatabaseFilterViewController::smallButton(const QString &title)
{
    auto *button = new QPushButton(title);
    button->setFont(QHControlStyle::systemFont(this, rowFontSize));
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Gives null for a missing row, a row without layout or a position out of range. Callers pass the
// result through qobject_cast, so a null and a control of another kind end in the same check.
QWidget *QHDatabaseFilterViewController::control(QWidget *row, int position)
{
    if (!row || !row->layout() || position < 0 || position >= row->layout()->count())
        return nullptr;
    return row->layout()->itemAt(position)->widget();
}

// Returns a separate list, so a caller may take rows out of the stack while it walks through them.
// A null stack gives an empty list.
QList<QWidget *> QHDatabaseFilterViewController::rows(QVBoxLayout *stack)
{
    QList<QWidget *> result;
    for (int i = 0; stack && i < stack->count(); ++i) {
        if (QWidget *row = stack->itemAt(i)->widget())
            result.append(row);
    }
    return result;
}

QList<QWidget *> QHDatabaseFilterViewController::ruleRows() const
{
    return rows(m_rulesStack);
}

QList<QWidget *> QHDatabaseFilterViewController::taskGroupRows() const
{
    return rows(m_taskGroupStack);
}

QList<QWidget *> QHDatabaseFilterViewController::propertyRows() const
{
    return rows(m_propertyRulesStack);
}

// Fills the drop-down list for project and context fields and leaves it empty for all others, or
// while the names are still loading. Any text in the box is lost, so callers set the text after
// this call.
void QHDatabaseFilterViewController::fillSuggestions(QComboBox *field, Field key)
{
    field->clear();
    if (m_suggestions && key == Field::taskProject)
        field->addItems(m_suggestions->first);
    else if (m_suggestions && key == Field::taskContext)
        field->addItems(m_suggestions->second);
    // Adding items to an empty combo box selects the first one; without this line the first name
    // would appear as the rule's value.
    field->setCurrentIndex(-1);
}

void QHDatabaseFilterViewController::setTagDelegate(QComboBox *field, bool on)
{
    field->setProperty(tagDelegateProperty, on);
}

// Turns the tag-not-found tint of a value box on or off and records the state in a property.
void QHDatabaseFilterViewController::setDrawsBackground(QComboBox *field, bool on)
{
    field->setProperty(notFoundProperty, on);
    // Starts from the application's palette, not the box's current one, so repeated calls do not
    // deepen the tint and switching it off restores the normal colours.
    QPalette palette = QApplication::palette(field);
    if (on) {
        const QColor base = palette.color(QPalette::Base);
        const QColor orange(255, 149, 0);
        // Mixes 85 percent of the base with 15 percent orange and drops the fraction. On a white
        // base, green goes from 255 to 239 and blue from 255 to 216.
        const auto mix = [](int a, int b) { return int(a * 0.85 + b * 0.15); };
        palette.setColor(QPalette::Base,
            QColor(mix(base.red(), orange.red()), mix(base.green(), orange.green()), mix(base.blue(), orange.blue())));
    }
    field->setPalette(palette);
    if (field->lineEdit())
        field->lineEdit()->setPalette(palette);
}

// A null box, or one that was never tinted, counts as not marked.
bool QHDatabaseFilterViewController::isMarkedNotFound(const QWidget *valueField)
{
    return valueField && valueField->property(notFoundProperty).toBool();
}

// Adds one rule row to the stack and returns it. Without a rule the row starts with the first
// field and that field's first operator; with taskScopedOnly the menu offers only fields that
// apply to a task.
QWidget *QHDatabaseFilterViewController::addRuleRow(
    const std::optional<QHQueryRule> &rule, QVBoxLayout *stack, bool taskScopedOnly)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *fieldMenu = new QComboBox(row);
    fieldMenu->setFont(QHControlStyle::systemFont(this, rowFontSize));
    for (const std::optional<Field> &entry : standardMenu()) {
        if (!entry) {
            // The filtered menu leaves out most groups, so separators are added only to the full
            // one.
            if (!taskScopedOnly)
                fieldMenu->insertSeparator(fieldMenu->count());
            continue;
        }
        if (!taskScopedOnly || QHQueryRule::isTaskScoped(*entry))
            addItem(fieldMenu, info(*entry).label, QHQueryRule::rawValue(*entry));
    }
    // The first item added to an empty combo box becomes the current one, so this is normally the
    // first field offered; title stands in when the menu has no items.
    Field field = Field(selectedData(fieldMenu).isValid()
            ? *QHQueryRule::fieldFromRawValue(selectedData(fieldMenu).toString())
            : Field::title);
    if (rule) {
        field = rule->field;
        // A rule the menu does not offer (a note field in the task group) keeps its field as one
        // more item, so that reading the row back gives it unchanged.
        if (!selectData(fieldMenu, QHQueryRule::rawValue(rule->field))) {
            addItem(fieldMenu, info(rule->field).label, QHQueryRule::rawValue(rule->field));
            fieldMenu->setCurrentIndex(fieldMenu->count() - 1);
        }
    }
    // activated is sent only for a choice made by the user, so setting the index while the row is
    // built does not clear the rule's operator and value.
    connect(fieldMenu, &QComboBox::activated, this, [this, fieldMenu] { fieldSelectionChanged(fieldMenu); });

    auto *operatorMenu = new QComboBox(row);
    operatorMenu->setFont(QHControlStyle::systemFont(this, rowFontSize));
    for (Operator op : info(field).operators)
        addItem(operatorMenu, QHQueryRule::label(op), QHQueryRule::rawValue(op));
    if (rule)
        selectData(operatorMenu, QHQueryRule::rawValue(rule->op));
    // Read back from the menu instead of the rule, because the menu shows what currentEditedView
    // will return and also covers a new row.
    const Operator op = *QHQueryRule::operatorFromRawValue(selectedData(operatorMenu).toString());

    auto *value = new QComboBox(row);
    value->setFont(QHControlStyle::systemFont(this, rowFontSize));
    // Has to come before the completer and line edit calls below, because a combo box has neither
    // until it is editable.
    value->setEditable(true);
    // Without this, pressing Return would add the typed text to the list of suggestions.
    value->setInsertPolicy(QComboBox::NoInsert);
    value->setMinimumWidth(200);
    value->setMaxVisibleItems(12);
    value->completer()->setCompletionMode(QCompleter::PopupCompletion);
    value->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    value->completer()->setMaxVisibleItems(12);
    // Must come before the text is set, because filling the list clears it.
    fillSuggestions(value, field);
    value->setEditText(rule ? rule->value : QString());
    value->lineEdit()->setPlaceholderText(info(field).placeholder);
    value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // textEdited reports typing only. Text set by code, such as a path chosen in the picker, does
    // not open the picker again.
    connect(value->lineEdit(), &QLineEdit::textEdited, this, [this, value] { valueTextChanged(value); });
    connect(value->lineEdit(), &QLineEdit::editingFinished, this, &QHDatabaseFilterViewController::hideTagPicker);

    // A value box is hidden when the rule needs no value. A stored Task Due Date rule with isToday
    // hides it, while the same field with before shows it. A hidden box stays at position 2 of the
    // row, so rules() still finds and reads it.
    bool shown = true;
    if (op == Operator::isNone || hidesValue(field))
        shown = false;
    else if ((field == Field::taskDueDate || field == Field::taskScheduledDate)
        && (op == Operator::isOverdue || op == Operator::isToday || op == Operator::isThisWeek
            || op == Operator::isNextWeek))
        // A new row shows its value field whatever its first operator.
        shown = !rule;
    value->setVisible(shown);
    setTagDelegate(value, field == Field::tag && shown);

    auto *remove = new QToolButton(row);
    remove->setText(QStringLiteral("\u00D7"));
    remove->setFont(QHControlStyle::systemFont(this, rowFontSize));
    remove->setAutoRaise(true);
    // The button sits inside the row, so the row is deleted later, after the click has been
    // handled. Clearing the parent takes it out of the stack at once, so it no longer counts as a
    // rule; hiding it first keeps it from showing up as a window of its own.
    connect(remove, &QToolButton::clicked, this, [row] { row->deleteLater(); row->hide(); row->setParent(nullptr); });

    layout->addWidget(fieldMenu);
    layout->addWidget(operatorMenu);
    layout->addWidget(value, 1);
    layout->addWidget(remove);
    stack->addWidget(row);
    return row;
}

void QHDatabaseFilterViewController::addBuiltInRule()
{
    addRuleRow(std::nullopt, m_rulesStack, false);
}

void QHDatabaseFilterViewController::addTaskGroupRule()
{
    addRuleRow(std::nullopt, m_taskGroupStack, true);
}

// Brings the rest of a row in line with a newly chosen field: new operators, new suggestions, a
// fresh hint and an empty value, since text meant for one field seldom suits another.
void QHDatabaseFilterViewController::fieldSelectionChanged(QComboBox *sender)
{
    QWidget *row = sender->parentWidget();
    auto *operatorMenu = qobject_cast<QComboBox *>(control(row, 1));
    auto *value = qobject_cast<QComboBox *>(control(row, 2));
    const auto field = QHQueryRule::fieldFromRawValue(selectedData(sender).toString());
    if (!operatorMenu || !value || !value->isEditable() || !field || row->layout()->count() <= 2)
        return;
    operatorMenu->clear();
    for (Operator op : info(*field).operators)
        addItem(operatorMenu, QHQueryRule::label(op), QHQueryRule::rawValue(op));
    operatorMenu->setCurrentIndex(0);
    fillSuggestions(value, *field);
    value->setEditText(QString());
    value->lineEdit()->setPlaceholderText(info(*field).placeholder);
    // Looks at the field alone: choosing Trashed hides the box, choosing Tag shows it and turns
    // the picker on.
    value->setVisible(!hidesValue(*field));
    setTagDelegate(value, *field == Field::tag);
    if (*field != Field::tag)
        hideTagPicker();
}

// Makes the control for position 2 of a property row, chosen by the operator first and the
// property's type second. The caller puts it into the row's layout, and propertyValue must be able
// to read whatever is returned here.
QWidget *QHDatabaseFilterViewController::makeValueControl(QWidget *row,
    const std::optional<QHPropertyDefinition> &definition, PropertyOperator op, const QString &value)
{
    // These operators take no value, yet the row still needs a control at position 2. The hidden
    // box fills the place and reads back as an empty text.
    if (op == PropertyOperator::isEmpty || op == PropertyOperator::isNotEmpty) {
        auto *hidden = new QLineEdit(row);
        hidden->setVisible(false);
        return hidden;
    }
    // A property missing from the schema is treated as text. The select branch below can therefore
    // use definition without a check, because only a real definition gives those types.
    const QHPropertyType type = definition ? definition->type : QHPropertyType::text;
    if (type == QHPropertyType::checkbox) {
        auto *popup = new QComboBox(row);
        popup->setFont(QHControlStyle::systemFont(this, rowFontSize));
        addItem(popup, QStringLiteral("Checked"), QStringLiteral("true"));
        addItem(popup, QStringLiteral("Unchecked"), QStringLiteral("false"));
        // Anything but false, in whatever case, selects Checked; this includes the empty value of
        // a new row.
        popup->setCurrentIndex(value.toLower() == u"false" ? 1 : 0);
        popup->setMinimumWidth(200);
        return popup;
    }
    if (type == QHPropertyType::singleSelect || type == QHPropertyType::multiSelect) {
        auto *popup = new QComboBox(row);
        popup->setFont(QHControlStyle::systemFont(this, rowFontSize));
        popup->addItem(QStringLiteral("(no value)"));
        popup->addItems(definition->options);
        // A value that is no longer among the options is added as one more item, so opening and
        // applying the editor does not change the rule.
        if (!value.isEmpty() && !definition->options.contains(value))
            popup->addItem(value);
        // Position 0 is the item for no value. With the options Open and Done, the value Done is
        // found at 2; an empty value gives 0.
        popup->setCurrentIndex(value.isEmpty() ? 0 : std::max(0, popup->findText(value, Qt::MatchExactly)));
        popup->setMinimumWidth(200);
        return popup;
    }
    auto *field = new QLineEdit(row);
    field->setFont(QHControlStyle::systemFont(this, rowFontSize));
    field->setPlaceholderText(QStringLiteral("value"));
    field->setText(value);
    field->setMinimumWidth(200);
    return field;
}

// The counterpart of makeValueControl: it turns the control at position 2 back into the text
// stored in the rule.
QString QHDatabaseFilterViewController::propertyValue(QWidget *row)
{
    QWidget *valueControl = control(row, 2);
    if (auto *popup = qobject_cast<QComboBox *>(valueControl)) {
        if (popup->currentIndex() < 0)
            return {};
        // Checkbox items carry true or false as data next to their visible label, and that data is
        // what the rule stores. Select items have no data and fall through to their text.
        if (const QVariant key = popup->currentData(); key.isValid())
            return key.toString();
        return popup->currentText() == u"(no value)" ? QString() : popup->currentText();
    }
    if (auto *field = qobject_cast<QLineEdit *>(valueControl))
        return field->text();
    return {};
}

// Adds one row to the property stack, from a rule or with the first property and operator. If the
// schema is empty, a new row has an empty property menu and is skipped when the rows are read.
QWidget *QHDatabaseFilterViewController::addPropertyRuleRow(const std::optional<QHPropertyFilterRule> &rule)
{
    const QList<QHPropertyDefinition> schema = QHPropertySchemaStore::shared().loadAll();
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *propertyMenu = new QComboBox(row);
    propertyMenu->setFont(QHControlStyle::systemFont(this, rowFontSize));
    for (const QHPropertyDefinition &definition : schema)
        propertyMenu->addItem(definition.name);
    if (rule) {
        // Property names are matched with case, as in definitionNamed, so two spellings count as
        // two properties.
        const int found = propertyMenu->findText(rule->propertyName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) {
            propertyMenu->setCurrentIndex(found);
        } else {
            // A property gone from the schema keeps its name, so the rule reads back unchanged.
            propertyMenu->addItem(rule->propertyName);
            propertyMenu->setCurrentIndex(propertyMenu->count() - 1);
        }
    }
    auto *operatorMenu = new QComboBox(row);
    operatorMenu->setFont(QHControlStyle::systemFont(this, rowFontSize));
    for (PropertyOperator op : QHPropertyFilterRule::allOperators())
        addItem(operatorMenu, propertyOperatorLabel(op), QHPropertyFilterRule::rawValue(op));
    if (rule)
        selectData(operatorMenu, QHPropertyFilterRule::rawValue(rule->op));
    for (QComboBox *menu : { propertyMenu, operatorMenu })
        connect(menu, &QComboBox::activated, this, [this, menu] { propertyRuleMenuChanged(menu); });
    // The operator and the property are read from the menus after both were set, so the value
    // control fits what the row shows.
    const PropertyOperator op =
        QHPropertyFilterRule::operatorFromRawValue(selectedData(operatorMenu).toString()).value_or(PropertyOperator::is);
    QWidget *value =
        makeValueControl(row, definitionNamed(schema, propertyMenu->currentText()), op, rule ? rule->value : QString());
    auto *remove = new QToolButton(row);
    remove->setText(QStringLiteral("\u00D7"));
    remove->setFont(QHControlStyle::systemFont(this, rowFontSize));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [row] { row->deleteLater(); row->hide(); row->setParent(nullptr); });
    layout->addWidget(propertyMenu);
    layout->addWidget(operatorMenu);
    layout->addWidget(value, 1);
    layout->addWidget(remove);
    m_propertyRulesStack->addWidget(row);
    return row;
}

void QHDatabaseFilterViewController::addPropertyRule()
{
    addPropertyRuleRow(std::nullopt);
}

// Serves both menus of a property row and tells them apart by sender. The value control is
// replaced each time, because its kind depends on both the property and the operator.
void QHDatabaseFilterViewController::propertyRuleMenuChanged(QComboBox *sender)
{
    QWidget *row = sender->parentWidget();
    auto *propertyMenu = qobject_cast<QComboBox *>(control(row, 0));
    auto *operatorMenu = qobject_cast<QComboBox *>(control(row, 1));
    if (!propertyMenu || !operatorMenu || row->layout()->count() <= 3)
        return;
    const auto definition = definitionNamed(QHPropertySchemaStore::shared().loadAll(), propertyMenu->currentText());
    // A multi-select property can hold several values, so is turns into contains and is not into
    // does not contain. This happens only when the property changes; the user can still choose is
    // afterwards.
    if (sender == propertyMenu && definition && definition->type == QHPropertyType::multiSelect) {
        const auto op = QHPropertyFilterRule::operatorFromRawValue(selectedData(operatorMenu).toString());
        if (op == PropertyOperator::is)
            selectData(operatorMenu, QHPropertyFilterRule::rawValue(PropertyOperator::contains));
        else if (op == PropertyOperator::isNot)
            selectData(operatorMenu, QHPropertyFilterRule::rawValue(PropertyOperator::doesNotContain));
    }
    // Read before the old control is deleted. A new operator keeps the value; a new property
    // starts empty, since its type and options may differ. Passing through is empty also loses the
    // value, because the hidden control holds none.
    const QString keep = sender == operatorMenu ? propertyValue(row) : QString();
    const PropertyOperator op =
        QHPropertyFilterRule::operatorFromRawValue(selectedData(operatorMenu).toString()).value_or(PropertyOperator::is);
    QWidget *old = control(row, 2);
    QWidget *replacement = makeValueControl(row, definition, op, keep);
    auto *layout = static_cast<QHBoxLayout *>(row->layout());
    // The new control goes in at 2 and pushes the old one to 3 and the remove button to 4. Taking
    // the old one out brings the button back to 3, so the order of the row holds.
    layout->insertWidget(2, replacement, 1);
    layout->removeWidget(old);
    delete old;
}

// Reads the rule rows of one stack from top to bottom. A row with an unexpected control, or with a
// field or operator that does not parse, is left out. The value is taken as typed, without
// trimming.
QList<QHQueryRule> QHDatabaseFilterViewController::rules(QVBoxLayout *stack) const
{
    QList<QHQueryRule> result;
    for (QWidget *row : rows(stack)) {
        auto *fieldMenu = qobject_cast<QComboBox *>(control(row, 0));
        auto *operatorMenu = qobject_cast<QComboBox *>(control(row, 1));
        auto *value = qobject_cast<QComboBox *>(control(row, 2));
        if (!fieldMenu || !operatorMenu || !value || !value->isEditable())
            continue;
        const auto field = QHQueryRule::fieldFromRawValue(selectedData(fieldMenu).toString());
        const auto op = QHQueryRule::operatorFromRawValue(selectedData(operatorMenu).toString());
        if (!field || !op)
            continue;
        QHQueryRule rule;
        rule.field = *field;
        rule.op = *op;
        rule.value = value->currentText();
        result.append(rule);
    }
    return result;
}

// Starts from a copy of m_dbView and replaces only the four filter parts, so the view's other
// settings pass through unchanged. It has no side effects and can be called at any time.
QHDatabaseView QHDatabaseFilterViewController::currentEditedView() const
{
    QHDatabaseView edited = m_dbView;
    edited.filterCombiner = m_combinerPopup->currentIndex() != 0 ? QHSavedQuery::Combiner::any
                                                                 : QHSavedQuery::Combiner::all;
    edited.filterRules = rules(m_rulesStack);
    const QList<QHQueryRule> taskRules = rules(m_taskGroupStack);
    // An empty group becomes no group, so a view that never had one compares as equal in
    // hasPendingChanges.
    edited.taskGroup = taskRules.isEmpty() ? std::nullopt : std::optional(QHTaskRuleGroup { taskRules });
    edited.propertyFilterRules.clear();
    for (QWidget *row : rows(m_propertyRulesStack)) {
        auto *propertyMenu = qobject_cast<QComboBox *>(control(row, 0));
        auto *operatorMenu = qobject_cast<QComboBox *>(control(row, 1));
        if (!propertyMenu || !operatorMenu || row->layout()->count() < 3)
            continue;
        // An index below 0 means the schema offered no property to choose; such a row has no name
        // and is skipped.
        const QString name = propertyMenu->currentIndex() < 0 ? QString() : propertyMenu->currentText();
        const auto op = QHPropertyFilterRule::operatorFromRawValue(selectedData(operatorMenu).toString());
        if (name.isEmpty() || !op)
            continue;
        edited.propertyFilterRules.append(QHPropertyFilterRule { name, *op, propertyValue(row) });
    }
    // Applies to both callers, so the view that is compared for changes is reduced in the same way
    // as the view that is applied.
    return edited.withoutBlankRules();
}

// Compares with the view the editor was opened with. applyFilters updates m_dbView but not
// m_initialView, so applied changes still differ from that starting point.
bool QHDatabaseFilterViewController::hasPendingChanges() const
{
    const QHDatabaseView edited = currentEditedView();
    return edited.filterCombiner != m_initialView.filterCombiner || edited.filterRules != m_initialView.filterRules
        || edited.taskGroup != m_initialView.taskGroup
        || edited.propertyFilterRules != m_initialView.propertyFilterRules;
}

// The first call waits for the background read if it has not finished; the list is then kept, and
// later calls return it at once.
const QStringList &QHDatabaseFilterViewController::allTagPaths()
{
    if (!m_allTagPaths)
        m_allTagPaths = m_tagPathsFuture.result();
    return *m_allTagPaths;
}

// Checks the tag rules in the standard stack, then stores the edited view and passes it to the
// callback. It does not close the editor.
void QHDatabaseFilterViewController::applyFilters()
{
    bool failed = false;
    for (QWidget *row : rows(m_rulesStack)) {
        auto *fieldMenu = qobject_cast<QComboBox *>(control(row, 0));
        auto *value = qobject_cast<QComboBox *>(control(row, 2));
        // A field that does not parse gives an empty optional, which also differs from tag, so
        // such a row is skipped here.
        if (!fieldMenu || !value || !value->isEditable()
            || QHQueryRule::fieldFromRawValue(selectedData(fieldMenu).toString()) != Field::tag)
            continue;
        const QString path = QHNativeDatabaseWindowController::trimmedName(value->currentText());
        // A tag rule without text is not an error; a tint left from an earlier attempt is removed.
        if (path.isEmpty()) {
            setDrawsBackground(value, false);
            continue;
        }
        const QStringList &paths = allTagPaths();
        // The whole path has to match, with case ignored: work/home matches Work/Home, but work
        // alone does not.
        const bool found = std::ranges::any_of(
            paths, [&path](const QString &known) { return known.compare(path, Qt::CaseInsensitive) == 0; });
        setDrawsBackground(value, !found);
        if (!found) {
            // The hint shows once the user has emptied the box; until then the tint marks the row.
            value->lineEdit()->setPlaceholderText(QStringLiteral("tag not found"));
            failed = true;
        }
    }
    // Checked only after the loop, so one attempt marks all unknown tags. Nothing is stored or
    // reported while one of them remains.
    if (failed)
        return;
    const QHDatabaseView edited = currentEditedView();
    // Later edits start from the applied view.
    m_dbView = edited;
    if (m_onApply)
        m_onApply(edited);
}

// Empties all three stacks but leaves the all or any choice alone. The callback is not run, so the
// cleared filters take effect only through applyFilters.
void QHDatabaseFilterViewController::clearFilters()
{
    for (QVBoxLayout *stack : { m_rulesStack, m_taskGroupStack, m_propertyRulesStack }) {
        for (QWidget *row : rows(stack)) {
            row->hide();
            // Takes the row out of its layout at once, so reading the rows straight after this
            // finds none, although the widgets are deleted later.
            row->setParent(nullptr);
            row->deleteLater();
        }
    }
    hideTagPicker();
}

void QHDatabaseFilterViewController::closePopover()
{
    if (popover)
        popover->close();
}

// Runs on each keystroke in a value box and goes on only for boxes marked as tag fields. It
// removes the not-found tint, since the text it referred to has changed, and shows the picker
// filtered by the new text.
void QHDatabaseFilterViewController::valueTextChanged(QComboBox *field)
{
    if (!field->property(tagDelegateProperty).toBool())
        return;
    // The panel is shared between rows, and its onSelect writes into whichever box was stored here
    // last.
    m_activeTagField = field;
    setDrawsBackground(field, false);
    // Made on first use and kept afterwards. Building it needs the tag paths, so the first
    // keystroke may wait for the background read.
    if (!m_tagPickerPanel) {
        m_tagPickerPanel = new QHFilterTagPickerPanel(allTagPaths(), this);
        QPointer<QHDatabaseFilterViewController> self(this);
        m_tagPickerPanel->onSelect = [self](const QString &path) {
            if (!self)
                return;
            if (self->m_activeTagField) {
                self->m_activeTagField->setEditText(path);
                self->setDrawsBackground(self->m_activeTagField, false);
            }
            self->hideTagPicker();
        };
    }
    // For a box that is not on screen the panel is created but not placed or shown.
    if (!field->window() || !field->isVisible())
        return;
    m_tagPickerPanel->applyFilter(field->currentText());
    // Places the panel 2 pixels below the box, in screen coordinates. It is at least 280 wide: a
    // box of 220 gives 280, one of 340 gives 340.
    const QPoint bottomLeft = field->mapToGlobal(QPoint(0, field->height()));
    m_tagPickerPanel->setGeometry(
        bottomLeft.x(), bottomLeft.y() + 2, std::max(280, field->width()), m_tagPickerPanel->height());
    m_tagPickerPanel->show();
    m_tagPickerPanel->raise();
}

// Only hides the panel, so the next keystroke in a tag field can use it again. Before its first
// use there is nothing to hide.
void QHDatabaseFilterViewController::hideTagPicker()
{
    if (m_tagPickerPanel)
        m_tagPickerPanel->hide();
}
