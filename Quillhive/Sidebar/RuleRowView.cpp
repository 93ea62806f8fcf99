/*
 * Builds one query rule from linked controls and paints the box that groups task rules. The chosen
 * field decides which operators are offered, and field and operator together decide which value
 * editor shows, so a change runs in that order before onChanged is told. The value lives either in
 * the text field or, for priority and project, in m_selectedTag. currentRule reads the controls
 * back into a rule, and configure does the reverse. Menu positions stand for positions in
 * availableFields() and operators(), so menus and lists must keep the same order.
 */
#include "RuleRowView.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Queries/QHTaskContextStore.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/DatabaseViews/QHFilterTagPickerPanel.h"
#include "Quillhive/Widgets/QHControlStyle.h"

#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

// Qt::UserRole already holds the value an item stands for, so the nesting level takes the next
// role.
constexpr int kIndentationRole = Qt::UserRole + 1;

bool isDateField(Field field)
{
    return field == Field::dateModified || field == Field::dateCreated || field == Field::taskDueDate
        || field == Field::taskScheduledDate;
}

// The operator alone answers these fields: updateValueEditor hides the text field for them and
// currentRule gives them an empty value.
bool isBooleanField(Field field)
{
    return field == Field::isFavourite || field == Field::hasTasks || field == Field::isDailyNote
        || field == Field::isTrashed || field == Field::isArchived || field == Field::taskCompletion;
}

// Indents the items of a menu by their level, as nested project names are shown.
class IndentingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Moves the left edge by 12 pixels a level, so level 2 starts 24 pixels in. Items without
        // the role read as 0 and stay put, which lets the priority and context menus share this
        // delegate.
        option->rect.adjust(12 * index.data(kIndentationRole).toInt(), 0, 0, 0);
    }
};

// The represented object goes under Qt::UserRole, where valueMenuChosen reads it and configure
// searches for it. Disabled items serve as headings or notices that the user can't pick.
QStandardItem *menuItem(const QString &title, const QVariant &representedObject, bool enabled = true)
{
    auto *item = new QStandardItem(title);
    item->setData(representedObject, Qt::UserRole);
    if (!enabled)
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    return item;
}

// The cast is unchecked, so the popup must have a QStandardItemModel, as the constructor gives
// m_tagPopup.
QStandardItemModel *menuModel(QComboBox *popup)
{
    return static_cast<QStandardItemModel *>(popup->model());
}

} // namespace

RuleRowView::RuleRowView(bool taskScopedOnly, QWidget *parent)
    : QWidget(parent)
    , m_taskScopedOnly(taskScopedOnly)
{
    m_fieldPopup = new QComboBox(this);
    m_fieldPopup->setFont(QHControlStyle::systemFont(this, 12));
    for (Field field : availableFields())
        m_fieldPopup->addItem(title(field));
    // activated fires when the user picks an item and not on setCurrentIndex, so configure can
    // move the menus without reporting a change. The same holds for the other two menus.
    connect(m_fieldPopup, &QComboBox::activated, this, &RuleRowView::fieldChanged);

    m_operatorPopup = new QComboBox(this);
    m_operatorPopup->setFont(QHControlStyle::systemFont(this, 12));
    connect(m_operatorPopup, &QComboBox::activated, this, &RuleRowView::operatorChanged);

    m_valueField = new QLineEdit(this);
    m_valueField->setFont(QHControlStyle::systemFont(this, 12));
    m_valueField->setPlaceholderText(tr("value"));
    // textEdited, unlike textChanged, stays silent on setText, so filling the field from code
    // neither opens the tag list nor reports a change.
    connect(m_valueField, &QLineEdit::textEdited, this, &RuleRowView::controlTextDidChange);
    connect(m_valueField, &QLineEdit::editingFinished, this, &RuleRowView::controlTextDidEndEditing);

    m_tagPopup = new QComboBox(this);
    m_tagPopup->setFont(QHControlStyle::systemFont(this, 12));
    m_tagPopup->setModel(new QStandardItemModel(m_tagPopup));
    m_tagPopup->setItemDelegate(new IndentingDelegate(m_tagPopup));
    connect(m_tagPopup, &QComboBox::activated, this, &RuleRowView::valueMenuChosen);

    // Both calls need the field menu filled and the value controls created. The operators come
    // first because the editor depends on the selected one.
    rebuildOperatorPopup();
    updateValueEditor();

    m_removeButton = new QToolButton(this);
    m_removeButton->setText(QStringLiteral("\u00D7"));
    m_removeButton->setAutoRaise(true);
    m_removeButton->setFont(QHControlStyle::systemFont(this, 14, QFont::Bold));
    // onRemove is looked up at the click, so it may be set or replaced after construction.
    connect(m_removeButton, &QToolButton::clicked, this, [this] {
        if (onRemove)
            onRemove();
    });

    m_mainStack = new QHBoxLayout(this);
    m_mainStack->setContentsMargins(0, 0, 0, 0);
    m_mainStack->setSpacing(4);
    for (QWidget *control : { static_cast<QWidget *>(m_fieldPopup), static_cast<QWidget *>(m_operatorPopup),
             static_cast<QWidget *>(m_valueField), static_cast<QWidget *>(m_tagPopup),
             static_cast<QWidget *>(m_removeButton) })
        m_mainStack->addWidget(control, 0, Qt::AlignVCenter);
    // The text field and the value menu get twice the share of a field or operator menu. Hidden
    // controls take no room, so the visible editor fills the space.
    m_mainStack->setStretchFactor(m_fieldPopup, 1);
    m_mainStack->setStretchFactor(m_operatorPopup, 1);
    m_mainStack->setStretchFactor(m_valueField, 2);
    m_mainStack->setStretchFactor(m_tagPopup, 2);

    setFixedHeight(26);
    m_valueField->setMinimumWidth(120);
    m_tagPopup->setMinimumWidth(120);
    m_fieldPopup->setMinimumWidth(100);
    m_operatorPopup->setMinimumWidth(110);
}

RuleRowView::~RuleRowView()
{
    // The QPointer reads null if no list was opened or the panel is already gone, and deleting
    // null does nothing.
    delete m_tagPickerPanel;
}

// The order here is the order of the field menu, which the constructor fills from this list.
// m_taskScopedOnly must not change afterwards, or the menu's indexes would point at other fields.
QList<QHQueryRule::Field> RuleRowView::availableFields() const
{
    QList<Field> fields = QHQueryRule::allFields();
    if (m_taskScopedOnly)
        fields.removeIf([](Field field) { return !QHQueryRule::isTaskScoped(field); });
    return fields;
}

QHQueryRule::Field RuleRowView::selectedField() const
{
    const QList<Field> fields = availableFields();
    const int index = m_fieldPopup ? m_fieldPopup->currentIndex() : -1;
    if (index >= 0 && index < fields.size())
        return fields[index];
    // Without a valid menu index the first offered field stands in, and the tag field if none is
    // offered.
    return fields.isEmpty() ? Field::tag : fields.first();
}

QHQueryRule::Operator RuleRowView::selectedOperator() const
{
    const QList<Operator> &offered = operators(selectedField());
    const int index = m_operatorPopup ? m_operatorPopup->currentIndex() : -1;
    // Operator::is also stands in when nothing is selected, even for a field whose list lacks it.
    return index >= 0 && index < offered.size() ? offered[index] : Operator::is;
}

// Each list is both the content and the order of the operator menu, and its first entry is what a
// newly chosen field starts with. The lists are static, so the returned reference stays valid
// after the call.
const QList<QHQueryRule::Operator> &RuleRowView::operators(Field field)
{
    static const QList<Operator> tag { Operator::is, Operator::isNot, Operator::isUnder, Operator::notUnder };
    static const QList<Operator> text { Operator::contains, Operator::doesNotContain };
    static const QList<Operator> date { Operator::withinLastDays, Operator::before, Operator::after };
    static const QList<Operator> boolean { Operator::isTrue, Operator::isFalse };
    static const QList<Operator> size { Operator::greaterThan, Operator::lessThan };
    static const QList<Operator> due { Operator::isOverdue, Operator::isToday, Operator::isThisWeek,
        Operator::isNextWeek, Operator::before, Operator::beforeDaysFromToday, Operator::after,
        Operator::withinLastDays };
    static const QList<Operator> scheduled { Operator::isToday, Operator::isThisWeek, Operator::isNextWeek,
        Operator::is, Operator::before, Operator::after, Operator::isNone };
    static const QList<Operator> priority { Operator::is, Operator::isNot };
    static const QList<Operator> project { Operator::is, Operator::isNot, Operator::contains, Operator::doesNotContain,
        Operator::isUnder, Operator::notUnder, Operator::isNone };
    static const QList<Operator> context { Operator::is, Operator::isNot, Operator::contains, Operator::doesNotContain,
        Operator::isNone };
    switch (field) {
    case Field::tag:
        return tag;
    case Field::content:
    case Field::title:
        return text;
    case Field::dateModified:
    case Field::dateCreated:
        return date;
    case Field::size:
        return size;
    case Field::taskDueDate:
        return due;
    case Field::taskScheduledDate:
        return scheduled;
    case Field::taskPriority:
        return priority;
    case Field::taskProject:
        return project;
    case Field::taskContext:
        return context;
    // Covers the yes-or-no fields. A new field without a case of its own would land here too and
    // offer isTrue and isFalse.
    default:
        return boolean;
    }
}

QString RuleRowView::title(Field field)
{
    switch (field) {
    case Field::tag:
        return tr("Tag");
    case Field::content:
        return tr("Content");
    case Field::title:
        return tr("Title");
    case Field::dateModified:
        return tr("Date Modified");
    case Field::dateCreated:
        return tr("Date Created");
    case Field::isFavourite:
        return tr("Is Favourite");
    case Field::hasTasks:
        return tr("Has Tasks");
    case Field::isDailyNote:
        return tr("Is Daily Note");
    case Field::isTrashed:
        return tr("Is Trashed");
    case Field::isArchived:
        return tr("Is Archived");
    case Field::size:
        return tr("Size");
    case Field::taskDueDate:
        return tr("Task Due Date");
    case Field::taskScheduledDate:
        return tr("Task Scheduled Date");
    case Field::taskPriority:
        return tr("Task Priority");
    case Field::taskCompletion:
        return tr("Task Completion");
    case Field::taskProject:
        return tr("Task Project");
    case Field::taskContext:
        return tr("Task Context");
    }
    return {};
}

QString RuleRowView::title(Operator op)
{
    return QHQueryRule::label(op);
}

void RuleRowView::changed()
{
    if (onChanged)
        onChanged();
}

// The old operator index means nothing in the new field's list, so the operators are rebuilt
// before the editor is fitted to them. onChanged comes last, so a listener that calls currentRule
// sees the finished state.
void RuleRowView::fieldChanged()
{
    rebuildOperatorPopup();
    updateValueEditor();
    changed();
}

void RuleRowView::operatorChanged()
{
    updateValueEditor();
    changed();
}

// One popup serves three menus, so m_valueMenu tells where the choice goes: a context into the
// text field, a priority or project into m_selectedTag. Rows without a string, such as headings,
// store nothing.
void RuleRowView::valueMenuChosen(int index)
{
    const QVariant represented = m_tagPopup->itemData(index, Qt::UserRole);
    const bool isText = represented.typeId() == QMetaType::QString;
    switch (m_valueMenu) {
    case ValueMenu::context:
        if (isText) {
            // setText does not emit textEdited, so the call to changed() below is what reports the
            // pick.
            m_valueField->setText(represented.toString());
            // The menu always reads its heading; the choice lives in the field.
            QTimer::singleShot(0, m_tagPopup, [popup = m_tagPopup] { popup->setCurrentIndex(0); });
        }
        break;
    case ValueMenu::priority:
    case ValueMenu::project:
    case ValueMenu::none:
        if (isText)
            m_selectedTag = represented.toString();
        break;
    }
    changed();
}

// Runs for the user's typing. The tag list is filtered with the raw text, while currentRule trims
// it.
void RuleRowView::controlTextDidChange()
{
    if (selectedField() == Field::tag)
        showTagPicker(m_valueField->text());
    changed();
}

void RuleRowView::controlTextDidEndEditing()
{
    hideTagPicker();
}

void RuleRowView::rebuildOperatorPopup()
{
    m_operatorPopup->clear();
    for (Operator op : operators(selectedField()))
        m_operatorPopup->addItem(title(op));
    // clear() leaves no selection, and selectedOperator needs a valid index to give the field's
    // first operator.
    m_operatorPopup->setCurrentIndex(0);
}

// Fits the value controls to the field and operator. It reads both menus, so they must be up to
// date, and it may refill the value menu, so a stored value has to be put in afterwards, as
// configure does.
void RuleRowView::updateValueEditor()
{
    const Field field = selectedField();
    const Operator op = selectedOperator();
    // A project with is shows the menu alone, a context with is shows both controls so that a new
    // name can be typed, and either with isNone shows neither. A due date keeps the text field
    // unless its operator takes no value.
    const bool hideField = field == Field::taskPriority || field == Field::taskProject || isBooleanField(field)
        || ((field == Field::taskDueDate || field == Field::taskScheduledDate) && QHQueryRule::takesNoValue(op))
        || op == Operator::isNone;
    const bool showMenu = (field == Field::taskPriority || field == Field::taskProject || field == Field::taskContext)
        && op != Operator::isNone;
    m_valueField->setVisible(!hideField);
    m_tagPopup->setVisible(showMenu);

    if (isDateField(field)) {
        // A scheduled date is compared with a day, whichever operator is chosen. The other date
        // fields want a day for before and after and a number of days otherwise, so withinLastDays
        // shows "days".
        const bool day = field == Field::taskScheduledDate || op == Operator::before || op == Operator::after;
        m_valueField->setPlaceholderText(day ? tr("YYYY-MM-DD") : tr("days"));
        hideTagPicker();
        return;
    }
    if (field == Field::tag) {
        m_valueField->setPlaceholderText(tr("tag path"));
        // A fresh list for the next typing, matching the operator.
        hideTagPicker();
        // Deleting the panel clears the QPointer, so showTagPicker calls allTagPaths again. Hiding
        // alone would keep the old paths, which differ between is and isUnder.
        delete m_tagPickerPanel;
        return;
    }
    m_valueField->setPlaceholderText(tr("value"));
    hideTagPicker();
    if (field == Field::taskPriority) {
        buildPriorityMenu();
    } else if (field == Field::taskProject) {
        buildProjectMenu();
    } else if (field == Field::taskContext) {
        m_valueField->setPlaceholderText(tr("context"));
        buildContextMenu();
    } else {
        m_valueMenu = ValueMenu::none;
    }
}

// The titles are translated, but the rule stores the digit strings, so the language does not
// affect saved rules.
void RuleRowView::buildPriorityMenu()
{
    QStandardItemModel *model = menuModel(m_tagPopup);
    model->clear();
    model->appendRow(menuItem(tr("High"), QStringLiteral("3")));
    model->appendRow(menuItem(tr("Medium"), QStringLiteral("2")));
    model->appendRow(menuItem(tr("Low"), QStringLiteral("1")));
    m_valueMenu = ValueMenu::priority;
    m_tagPopup->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the value of the first row is stored by hand.
    // Each rebuild thus starts at High.
    m_selectedTag = QStringLiteral("3");
}

void RuleRowView::buildProjectMenu()
{
    QStandardItemModel *model = menuModel(m_tagPopup);
    model->clear();
    m_valueMenu = ValueMenu::project;
    const QStringList names = QHProjectRegistry::registered()->allKnownNamesIncludingArchived();
    if (names.isEmpty()) {
        // The notice carries no value and is disabled, so it can't become the rule's project.
        model->appendRow(menuItem(tr("(no projects)"), QVariant(), false));
        m_tagPopup->setCurrentIndex(0);
        return;
    }
    for (const QString &name : names) {
        QStandardItem *item = menuItem(name, name);
        const QStringList components = name.split(u'/', Qt::SkipEmptyParts);
        // The level is the number of parents: "Home/Garden/Roses" has three components and gets
        // level 2. Empty parts don't count, and a name made of slashes alone would give -1, so the
        // level is held at 0 or more.
        item->setData(std::max<qsizetype>(components.size() - 1, 0), kIndentationRole);
        model->appendRow(item);
    }
    if (m_selectedTag.isEmpty()) {
        m_selectedTag = names.first();
        m_tagPopup->setCurrentIndex(0);
    }
}

// Row 0 is a disabled heading, and the choice itself lives in the text field. valueMenuChosen
// returns the menu to row 0 after a pick, so the heading must stay first.
void RuleRowView::buildContextMenu()
{
    QStandardItemModel *model = menuModel(m_tagPopup);
    model->clear();
    m_valueMenu = ValueMenu::context;
    const QStringList contexts = QHTaskContextStore::allKnownContexts();
    const QMap<QString, qint64> counts = QHTaskContextStore::counts();
    model->appendRow(menuItem(contexts.isEmpty() ? tr("(no contexts yet)") : tr("Pick…"), QVariant(), false));
    // The count belongs to the title alone: a context "home" with 3 tasks reads "home  (3)" but
    // carries "home". A context without a count shows 0.
    for (const QString &context : contexts)
        model->appendRow(
            menuItem(context + QStringLiteral("  (") + QString::number(counts.value(context)) + u')', context));
    m_tagPopup->setCurrentIndex(0);
}

// Lists the paths the tag picker offers for the current operator: the stored tags as they are, or
// for isUnder and notUnder their parent levels as well.
QStringList RuleRowView::allTagPaths() const
{
    QStringList paths;
    try {
        const auto context = QHModelContainer::shared().newContext();
        for (const auto &tag : context->fetch<QHTag>())
            paths.append(tag->text());
    } catch (const QHModelError &) {
        // A failed read of the index gives an empty list, so typing a path by hand still works.
        return {};
    }
    std::sort(paths.begin(), paths.end());
    const Operator op = selectedOperator();
    if (op != Operator::isUnder && op != Operator::notUnder)
        return paths;
    // Under a path means the path or anything below it, so every level is a choice.
    QSet<QString> ancestors;
    for (const QString &path : std::as_const(paths)) {
        const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
        // "work/clients/acme" adds "work", "work/clients" and the full path. The set drops parents
        // shared by several tags, and empty parts vanish, so "a//b" ends as "a/b".
        for (qsizetype length = 1; length <= components.size(); ++length)
            ancestors.insert(components.first(length).join(u'/'));
    }
    QStringList result(ancestors.begin(), ancestors.end());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A QSet has no useful order, so the result is sorted again, here by the rules of the locale
    // and without regard to case.
    std::sort(result.begin(), result.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return result;
}

// Creates the panel on first need and then reuses it, so further typing refilters the same paths
// without reading the index again. updateValueEditor discards it when the tag field or its
// operator is chosen.
void RuleRowView::showTagPicker(const QString &filter)
{
    if (!m_tagPickerPanel) {
        m_tagPickerPanel = new QHFilterTagPickerPanel(allTagPaths(), this);
        // The callback is kept by the panel, so it holds a guarded pointer and does nothing once
        // the row is gone.
        QPointer<RuleRowView> row(this);
        m_tagPickerPanel->onSelect = [row](const QString &path) {
            if (!row)
                return;
            // setText emits no textEdited, so the list does not reopen for the chosen path, and
            // changed() has to be called here.
            row->m_valueField->setText(path);
            row->hideTagPicker();
            row->changed();
        };
    }
    if (!m_valueField->isVisible())
        return;
    m_tagPickerPanel->applyFilter(filter);
    // The panel is placed in screen coordinates, 2 pixels below the field. It is at least 280
    // wide: a field of 120 gets 280, one of 300 gets 300.
    const QPoint bottomLeft = m_valueField->mapToGlobal(QPoint(0, m_valueField->height()));
    m_tagPickerPanel->setGeometry(
        bottomLeft.x(), bottomLeft.y() + 2, std::max(280, m_valueField->width()), m_tagPickerPanel->height());
    m_tagPickerPanel->show();
    m_tagPickerPanel->raise();
}

void RuleRowView::hideTagPicker()
{
    if (m_tagPickerPanel)
        m_tagPickerPanel->hide();
}

// Turns the controls into a rule without changing them. Text of nothing but spaces is trimmed and
// counts as empty.
std::optional<QHQueryRule> RuleRowView::currentRule() const
{
    const Field field = selectedField();
    const Operator op = selectedOperator();
    const QString text = QHUnicode::trimmedWhitespace(m_valueField->text());
    const auto rule = [&](const QString &value) { return std::optional(QHQueryRule { field, op, value }); };
    switch (field) {
    // These fields pass on whatever is typed, so an empty field still gives a rule, with an empty
    // value.
    case Field::tag:
    case Field::content:
    case Field::title:
    case Field::size:
        return rule(text);
    case Field::dateModified:
    case Field::dateCreated:
        // An empty count of days means 7. The default goes into the rule alone, and the text field
        // stays empty.
        if (op == Operator::withinLastDays && text.isEmpty())
            return rule(QStringLiteral("7"));
        // There is no default day to compare with, so the row gives no rule until one is typed.
        if ((op == Operator::before || op == Operator::after) && text.isEmpty())
            return std::nullopt;
        return rule(text);
    case Field::isFavourite:
    case Field::hasTasks:
    case Field::isDailyNote:
    case Field::isTrashed:
    case Field::isArchived:
    case Field::taskCompletion:
        return rule({});
    case Field::taskDueDate:
        // Text left in the hidden field from an earlier operator must not reach the rule, so the
        // value is emptied here.
        if (QHQueryRule::takesNoValue(op))
            return rule({});
        if ((op == Operator::withinLastDays || op == Operator::beforeDaysFromToday) && text.isEmpty())
            return rule(QStringLiteral("7"));
        return rule(text);
    case Field::taskScheduledDate:
        if (QHQueryRule::takesNoValue(op))
            return rule({});
        if (text.isEmpty())
            return std::nullopt;
        return rule(text);
    case Field::taskPriority:
    case Field::taskProject:
        // The text field is hidden for these two, and the value comes from the menu's stored
        // choice.
        return rule(op == Operator::isNone ? QString() : m_selectedTag);
    case Field::taskContext:
        // Contexts are stored in lower case, so a typed "Home" gives "home".
        return rule(op == Operator::isNone ? QString() : text.toLower());
    }
    return std::nullopt;
}

// The order matters: the field decides the operators, both decide the editor, and the value goes
// in last because rebuilding the editor can reset it.
void RuleRowView::configure(const QHQueryRule &rule)
{
    const int fieldIndex = int(availableFields().indexOf(rule.field));
    if (fieldIndex >= 0)
        m_fieldPopup->setCurrentIndex(fieldIndex);
    rebuildOperatorPopup();
    const int opIndex = int(operators(rule.field).indexOf(rule.op));
    if (opIndex >= 0 && opIndex < m_operatorPopup->count())
        m_operatorPopup->setCurrentIndex(opIndex);
    updateValueEditor();
    switch (rule.field) {
    case Field::tag:
        m_valueField->setPlaceholderText(tr("tag path"));
        m_valueField->setText(rule.value);
        break;
    case Field::taskPriority:
    case Field::taskProject: {
        // Must follow updateValueEditor, since buildPriorityMenu sets m_selectedTag to "3".
        m_selectedTag = rule.value;
        const int index = m_tagPopup->findData(rule.value, Qt::UserRole);
        // A value the menu lacks, such as a project that is no longer known, stays in
        // m_selectedTag, so currentRule still returns it.
        if (index >= 0)
            m_tagPopup->setCurrentIndex(index);
        break;
    }
    case Field::taskContext:
        m_valueField->setText(rule.value);
        buildContextMenu();
        break;
    default:
        m_valueField->setText(rule.value);
        break;
    }
}

// Adding the heading and the rows to the layout makes them children of this box, which then
// deletes them with itself.
TaskGroupBoxView::TaskGroupBoxView(QLabel *heading, QWidget *rowsStack, QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addWidget(heading, 0, Qt::AlignLeft);
    layout->addWidget(rowsStack);
}

void TaskGroupBoxView::paintEvent(QPaintEvent *)
{
    // Drawn from the palette on every paint, so a change of light or dark shows at once.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen 1 pixel wide is centred on its path, so the half pixel inset keeps the border inside
    // the widget: at a width of 200 the path runs from 0.5 to 199.5 and the line covers 0 to 200.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, palette().color(QPalette::AlternateBase));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(path);
}
