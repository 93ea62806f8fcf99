/*
 * Builds a scrolling form over one row's attributes and turns each user action into a single
 * write. The constructor lays out the fixed controls once; refresh() then reads the attributes,
 * fills those controls and rebuilds the property and custom lines. Controls carry their
 * attribute's name as a dynamic property, which the handlers read back to know what to write. Most
 * handlers end in refresh(), so the form shows what was stored and not what was clicked. While
 * m_refreshing is set, date changes made by the code are not written back.
 */
#include "Quillhive/OutlineBoard/QHBikeRowAttributesPopover.h"

#include "QHCore/Bike/QHBikeAttributeValues.h"
#include "QHCore/Bike/QHBikeDueDate.h"
#include "QHCore/Bike/QHBikePropertyBridge.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCollator>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QToolButton>

#include <algorithm>

namespace {

// Key of the dynamic property that ties a control to its attribute; identifier() reads it back.
const char *const attributeProperty = "qhAttribute";
const QString due = QStringLiteral("data-due");

using Choices = QList<std::pair<QString, QString>>;

// Returns the first entry with this name. An attribute that is present but empty gives an empty
// string, not nullopt, and callers rely on the difference.
std::optional<QString> lookUp(const QHBikeRowAttributesPopover::Attributes &attributes, const QString &name)
{
    for (const auto &[key, value] : attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// Empty for a null sender or a control without the property; the handlers take that as nothing to
// write.
QString identifier(const QObject *sender)
{
    return sender ? sender->property(attributeProperty).toString() : QString();
}

QLabel *label(const QString &text, int width)
{
    auto *l = new QLabel(text);
    l->setFixedWidth(width);
    return l;
}

// Puts unparented widgets side by side. The layout makes them children of the returned row, so
// deleting the row deletes them too; the final stretch keeps them packed at the leading edge.
QWidget *line(std::initializer_list<QWidget *> widgets, int spacing)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return row;
}

QFrame *separator()
{
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// The small size and no focus ring of the popover's pop-ups and buttons.
template <typename Control> Control *small(Control *control)
{
    QFont font = control->font();
    // Scales whatever font the control has, so 13 points become 11.05.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    control->setFont(font);
    // Reachable with Tab, while a click on the control leaves the focus where it was.
    control->setFocusPolicy(Qt::TabFocus);
    control->setAttribute(Qt::WA_MacSmallSize);
    return control;
}

QIcon flagIcon(const QString &colour)
{
    QPixmap pixmap(16, 16);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QHEditorColors::bikeFlagColor(colour));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("\u2691"));
    return QIcon(pixmap);
}

// A line's controls may be the sender of the action that rebuilds them: they go once it returns.
void clearLines(QLayout *layout)
{
    // takeAt() hands over the layout item, but deleting that item does not delete its widget, so
    // the two are disposed of separately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so the old line is hidden and detached now and
            // does not show beside its replacement.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

QDate today()
{
    return QDate::currentDate();
}

} // namespace

// ---- The popover ----

QHBikeRowAttributesPopover::QHBikeRowAttributesPopover(
    bool isTaskRow, ReadAttributes read, WriteAttribute write, KnownValues knownValues, QWidget *parent)
    : QHBikeRowAttributesPopover(isTaskRow, std::move(read), std::move(write), std::move(knownValues),
        QHPropertySchemaStore::shared().loadAll(), parent)
{
}

// Takes the schema from the caller instead of the shared store. The content must be installed
// before content() can return it, and the first refresh() fills controls that are still empty at
// that point.
QHBikeRowAttributesPopover::QHBikeRowAttributesPopover(bool isTaskRow, ReadAttributes read, WriteAttribute write,
    KnownValues knownValues, const QList<QHPropertyDefinition> &schema, QWidget *parent)
    : QHPopover(parent)
{
    setBehavior(Behavior::transient);
    setWindowTitle(QStringLiteral("Row Attributes"));
    setContentWidget(new Content(isTaskRow, std::move(read), std::move(write), std::move(knownValues), schema));
    content()->refresh();
}

QHBikeRowAttributesPopover::Content *QHBikeRowAttributesPopover::content() const
{
    // The cast holds because the constructor installs a Content as the content widget.
    return static_cast<Content *>(contentWidget());
}

// ---- Building ----

QHBikeRowAttributesPopover::Content::Content(bool isTaskRow, ReadAttributes read, WriteAttribute write,
    KnownValues knownValues, const QList<QHPropertyDefinition> &schema, QWidget *parent)
    : QWidget(parent)
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_knownValues(std::move(knownValues))
    , m_isTaskRow(isTaskRow)
{
    // Keeps the definitions that isColumnable accepts. Property lines, the add menu and the
    // skipped names in refresh() all work from this one list.
    std::copy_if(schema.cbegin(), schema.cend(), std::back_inserter(m_definitions), QHBikePropertyBridge::isColumnable);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorted by name without regard to case; names that compare equal keep their schema order.
    std::stable_sort(
        m_definitions.begin(), m_definitions.end(), [&](const QHPropertyDefinition &a, const QHPropertyDefinition &b) {
            return collator.compare(a.name, b.name) < 0;
        });

    auto *stackWidget = new QWidget;
    auto *stack = new QVBoxLayout(stackWidget);
    stack->setContentsMargins(14, 12, 14, 12);
    stack->setSpacing(8);

    // The fixed pop-ups get their items in refresh(), not here.
    m_priority = makeFixedPopup(QStringLiteral("data-priority"));
    stack->addWidget(line({ label(QStringLiteral("Priority"), 90), m_priority }, 8));

    m_dueSet = small(new QPushButton(QStringLiteral("Set")));
    connect(m_dueSet, &QPushButton::clicked, this, &Content::dueSetTapped);
    m_duePicker = new QDateEdit;
    m_duePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    connect(m_duePicker, &QDateEdit::dateChanged, this, &Content::dueDateChanged);
    m_dueCalendar = small(new QPushButton);
    m_dueCalendar->setIcon(QIcon(QHSymbolImage::tinted(
        QHSymbolImage::templateImage(QStringLiteral("calendar"), 14, devicePixelRatioF()), palette().text().color())));
    m_dueCalendar->setToolTip(QStringLiteral("Pick a date"));
    m_dueCalendar->setAccessibleName(QStringLiteral("Pick a date"));
    connect(m_dueCalendar, &QPushButton::clicked, this, &Content::dueCalendarTapped);
    m_dueClear = small(new QPushButton(QStringLiteral("\u2715")));
    m_dueClear->setFlat(true);
    connect(m_dueClear, &QPushButton::clicked, this, &Content::dueCleared);
    // All four due controls share one line and refresh() chooses between them: without a due date
    // Set shows, with one the picker and the clear button show. The calendar button is there in
    // both cases.
    stack->addWidget(line({ label(QStringLiteral("Due"), 90), m_dueSet, m_duePicker, m_dueCalendar, m_dueClear }, 8));

    m_estimate = makeFixedPopup(QStringLiteral("data-estimate"));
    stack->addWidget(line({ label(QStringLiteral("Estimate"), 90), m_estimate }, 8));
    m_flagged = makeFixedPopup(QStringLiteral("data-flagged"));
    stack->addWidget(line({ label(QStringLiteral("Flagged"), 90), m_flagged }, 8));
    m_status = makeFixedPopup(QStringLiteral("data-status"));
    if (!m_isTaskRow) {
        stack->addWidget(line({ label(QStringLiteral("Status"), 90), m_status }, 8));
    } else {
        // A task row gets no status line, but the pop-up still exists so that statusPopup() is not
        // null. Parenting it here gives it an owner, and hiding it keeps it from appearing outside
        // the layout.
        m_status->setParent(this);
        m_status->hide();
    }

    m_propertyStack = new QWidget;
    m_propertyLayout = new QVBoxLayout(m_propertyStack);
    m_propertyLayout->setContentsMargins(0, 0, 0, 0);
    m_propertyLayout->setSpacing(6);
    m_addProperty = small(new QToolButton);
    m_addProperty->setText(QStringLiteral("Add Property"));
    m_addProperty->setPopupMode(QToolButton::InstantPopup);
    if (!m_definitions.isEmpty()) {
        stack->addWidget(separator());
        auto *header = new QLabel(QStringLiteral("QUILLHIVE PROPERTIES"));
        QFont font = header->font();
        font.setPointSizeF(10);
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        header->setStyleSheet(QStringLiteral("color: %1").arg(QHEditorColors::secondaryLabel().name(QColor::HexArgb)));
        stack->addWidget(header);
        stack->addWidget(m_propertyStack);
        stack->addWidget(m_addProperty);
    } else {
        // With no definitions the section is left out, yet refresh() still touches both widgets,
        // so they are kept as hidden children.
        m_propertyStack->setParent(this);
        m_propertyStack->hide();
        m_addProperty->setParent(this);
        m_addProperty->hide();
    }

    stack->addWidget(separator());
    m_customStack = new QWidget;
    m_customLayout = new QVBoxLayout(m_customStack);
    m_customLayout->setContentsMargins(0, 0, 0, 0);
    m_customLayout->setSpacing(6);
    stack->addWidget(m_customStack);
    m_addName = new QLineEdit;
    m_addName->setPlaceholderText(QStringLiteral("name"));
    m_addName->setFixedWidth(90);
    // textEdited reports typing only, so the setText() in nameFieldChanged() and the clear() after
    // adding do not call the handler again.
    connect(m_addName, &QLineEdit::textEdited, this, &Content::nameFieldChanged);
    m_addValue = new QLineEdit;
    m_addValue->setPlaceholderText(QStringLiteral("value"));
    m_addValue->setFixedWidth(150);
    connect(m_addValue, &QLineEdit::returnPressed, this, &Content::addCustomAttribute);
    auto *add = small(new QPushButton(QStringLiteral("+")));
    connect(add, &QPushButton::clicked, this, &Content::addCustomAttribute);
    stack->addWidget(line({ m_addName, m_addValue, add }, 6));
    stack->addStretch();

    auto *scroll = new QScrollArea;
    // The scroll area takes ownership and turns on the widget's background fill, so the call that
    // turns it off has to come after this one.
    scroll->setWidget(stackWidget);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    stackWidget->setAutoFillBackground(false);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll);
    setMinimumWidth(300);
    // sizeHint() measures this inner widget, because the scroll area's own hint does not follow
    // the full height of the content.
    m_scrollContent = stackWidget;
}

QSize QHBikeRowAttributesPopover::Content::sizeHint() const
{
    // Measured as it will be drawn: polished, its layout settled.
    m_scrollContent->ensurePolished();
    m_scrollContent->layout()->activate();
    const QSize content = m_scrollContent->sizeHint();
    // Content of 250 by 600 gives 300 by 520: 266 is below the minimum width and 602 above the
    // maximum height. Content of 320 by 400 gives 336 by 402.
    return { std::max(300, content.width() + 16), std::min(520, content.height() + 2) };
}

QComboBox *QHBikeRowAttributesPopover::Content::makeFixedPopup(const QString &attribute)
{
    auto *popup = small(new QComboBox);
    popup->setFixedWidth(150);
    popup->setProperty(attributeProperty, attribute);
    // activated fires for a user's choice, not for setCurrentIndex(), so filling the pop-up writes
    // nothing.
    connect(popup, &QComboBox::activated, this, [this, popup](int index) { enumPopupChanged(popup, index); });
    return popup;
}

// Reduces a typed name to the form in which it is stored: "My Key!" becomes "mykey" and then
// "data-mykey", while "Data-Key" becomes "data-key" and gets no second prefix.
std::optional<QString> QHBikeRowAttributesPopover::Content::normalizedAttributeName(const QString &typed)
{
    QString kept;
    // Goes by whole code points, so a letter outside the basic plane is tested and kept as one
    // character instead of two surrogates.
    for (const char32_t c : typed.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'_' || c == U'-')
            kept.append(QString::fromUcs4(&c, 1));
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.startsWith(u"data-") ? kept : QStringLiteral("data-") + kept;
}

// ---- Refresh ----

void QHBikeRowAttributesPopover::Content::refresh()
{
    // Setting the picker's date below emits dateChanged, which would otherwise write the displayed
    // date to the row.
    m_refreshing = true;
    // One reading serves the whole refresh, so all the controls describe the same state of the
    // row.
    const Attributes attributes = m_read ? m_read() : Attributes {};
    fillChoicePopup(m_priority, QStringLiteral("data-priority"), attributes);
    rebuildPropertyLines(attributes);

    const std::optional<QString> dueValue = lookUp(attributes, due);
    // Presence decides what shows, not validity: a due value that cannot be parsed still brings up
    // the picker and the clear button.
    m_dueSet->setVisible(!dueValue);
    m_duePicker->setVisible(dueValue.has_value());
    m_dueClear->setVisible(dueValue.has_value());
    const std::optional<QDateTime> dueDate = dueValue ? QHBikeDueDate::date(*dueValue) : std::nullopt;
    // Falls back to today when there is no readable date. This is display only; the stored value
    // stays as it is until the user changes the date.
    m_duePicker->setDate(dueDate ? dueDate->toLocalTime().date() : today());

    fillChoicePopup(m_estimate, QStringLiteral("data-estimate"), attributes);
    fillChoicePopup(m_flagged, QStringLiteral("data-flagged"), attributes);
    if (!m_isTaskRow)
        fillChoicePopup(m_status, QStringLiteral("data-status"), attributes);

    // Names that must not appear among the custom lines. Status is listed for task rows as well,
    // so there it shows nowhere in the form.
    QSet<QString> skipped { QStringLiteral("data-priority"), due, QStringLiteral("data-status"),
        QStringLiteral("data-estimate"), QStringLiteral("data-flagged") };
    for (const QHPropertyDefinition &definition : std::as_const(m_definitions)) {
        // Skipped even when the row's value is empty; such a property has no line of its own but
        // is offered in the add menu.
        if (const std::optional<QString> name = QHBikePropertyBridge::attributeName(definition.name))
            skipped.insert(*name);
    }
    clearLines(m_customLayout);
    for (const auto &[name, value] : attributes) {
        if (!skipped.contains(name))
            m_customLayout->addWidget(makeCustomRow(name, value));
    }
    // clearLines() has already taken the old items out, so the count covers the new lines alone.
    m_customStack->setVisible(m_customLayout->count() > 0);
    m_refreshing = false;
    // Lines may have come or gone, so the inner widget is resized first and the parent is then
    // told that the size hint changed.
    if (m_scrollContent)
        m_scrollContent->adjustSize();
    updateGeometry();
}

// Lays the items out as "None" at 0, the choices from 1 to n and, if needed, the row's own
// unlisted value at n + 1. enumPopupChanged() decodes indexes by this order, so the two must
// change together. A name without choices leaves the pop-up untouched.
void QHBikeRowAttributesPopover::Content::fillChoicePopup(
    QComboBox *popup, const QString &name, const Attributes &attributes)
{
    const std::optional<Choices> choices = QHBikeAttributeValues::choices(name);
    if (!choices)
        return;
    popup->clear();
    popup->addItem(QStringLiteral("None"));
    for (const auto &[value, title] : *choices) {
        if (name == u"data-flagged")
            popup->addItem(flagIcon(value), title);
        else
            popup->addItem(title);
    }
    const std::optional<QString> current = lookUp(attributes, name);
    if (!current) {
        popup->setCurrentIndex(0);
        return;
    }
    const auto found = std::find_if(
        choices->cbegin(), choices->cend(), [&](const auto &choice) { return choice.first == *current; });
    if (found != choices->cend()) {
        // One is added for "None": the second choice is at offset 1 and so at index 2.
        popup->setCurrentIndex(int(found - choices->cbegin()) + 1);
        return;
    }
    // A value outside the choices is shown as it is instead of passing for "None"; an empty one
    // gets a dash so that the item is visible.
    popup->addItem(current->isEmpty() ? QStringLiteral("\u2014") : *current);
    popup->setCurrentIndex(popup->count() - 1);
}

// Builds a line of title, control and remove button. A name with listed choices gets a plain
// pop-up; any other name gets an editable one that suggests the known values.
QWidget *QHBikeRowAttributesPopover::Content::makeCustomRow(const QString &name, const QString &value)
{
    // The five characters of "data-" are dropped from the title only; the control keeps the full
    // name for writing.
    auto *title = label(name.startsWith(u"data-") ? name.mid(5) : name, 90);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(11);
    title->setFont(mono);
    title->setStyleSheet(QStringLiteral("color: %1").arg(QHEditorColors::secondaryLabel().name(QColor::HexArgb)));
    QWidget *control = nullptr;
    if (const std::optional<Choices> choices = QHBikeAttributeValues::choices(name)) {
        auto *popup = small(new QComboBox);
        // There is no "None" item here, since the remove button does that job, so an index is also
        // the position in the choices.
        for (const auto &choice : *choices)
            popup->addItem(choice.second);
        const auto found = std::find_if(
            choices->cbegin(), choices->cend(), [&](const auto &choice) { return choice.first == value; });
        if (found != choices->cend()) {
            popup->setCurrentIndex(int(found - choices->cbegin()));
        } else {
            // The unlisted value lands at index n, just past the choices, where
            // customChoiceChanged() ignores it.
            popup->addItem(value.isEmpty() ? QStringLiteral("\u2014") : value);
            popup->setCurrentIndex(popup->count() - 1);
        }
        connect(popup, &QComboBox::activated, this, [this, popup](int index) { customChoiceChanged(popup, index); });
        control = popup;
    } else {
        auto *combo = small(new QComboBox);
        combo->setEditable(true);
        // Without this, pressing Return would also add the typed text to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        const QStringList known = m_knownValues ? m_knownValues(name) : QStringList {};
        combo->addItems(known);
        combo->setCompleter(new QCompleter(known, combo));
        // Comes after the items are added, because filling an empty pop-up selects its first item
        // and would put that text in the field.
        combo->setEditText(value);
        connect(combo->lineEdit(), &QLineEdit::returnPressed, this, [this, combo] { customValueCommitted(combo); });
        connect(combo, &QComboBox::activated, this, [this, combo] { customValueCommitted(combo); });
        control = combo;
    }
    control->setFixedWidth(150);
    control->setProperty(attributeProperty, name);
    auto *remove = small(new QPushButton(QStringLiteral("\u2715")));
    remove->setFlat(true);
    remove->setProperty(attributeProperty, name);
    connect(remove, &QPushButton::clicked, this, [this, remove] { removeTapped(remove); });
    return line({ title, control, remove }, 6);
}

// Pairs each declared value, which is what gets written, with the label shown for it. Property
// lines and the add menu both use this, so their labels agree.
QList<std::pair<QString, QString>> QHBikeRowAttributesPopover::Content::propertyOptions(
    const QHPropertyDefinition &definition) const
{
    QList<std::pair<QString, QString>> options;
    for (const QString &value : QHBikePropertyBridge::declaredValues(definition))
        options.append({ value, QHBikePropertyBridge::displayLabel(value, definition) });
    return options;
}

// Gives a line to each definition for which the row has a non-empty value and collects their ids,
// so that the add menu offers the rest.
void QHBikeRowAttributesPopover::Content::rebuildPropertyLines(const Attributes &attributes)
{
    clearLines(m_propertyLayout);
    QSet<QUuid> shown;
    for (const QHPropertyDefinition &definition : std::as_const(m_definitions)) {
        const std::optional<QString> name = QHBikePropertyBridge::attributeName(definition.name);
        if (!name)
            continue;
        const std::optional<QString> value = lookUp(attributes, *name);
        // An empty value counts as not set here, unlike among the custom lines.
        if (!value || value->isEmpty())
            continue;
        shown.insert(definition.id);
        m_propertyLayout->addWidget(makePropertyLine(definition, *name, *value));
    }
    m_propertyStack->setVisible(!m_definitions.isEmpty() && m_propertyLayout->count() > 0);
    rebuildAddPropertyMenu(shown);
}

// Shows the row's value by its label and handles a value the definition does not declare. For
// declared "a" and "b" and a row holding "c", the items are "c" (disabled), "a" and "b", with "c"
// selected.
QWidget *QHBikeRowAttributesPopover::Content::makePropertyLine(
    const QHPropertyDefinition &definition, const QString &attribute, const QString &value)
{
    auto *popup = small(new QComboBox);
    popup->setFixedWidth(150);
    popup->setProperty(attributeProperty, attribute);
    const QList<std::pair<QString, QString>> options = propertyOptions(definition);
    const auto match
        = std::find_if(options.cbegin(), options.cend(), [&](const auto &option) { return option.first == value; });
    QString selected;
    if (match == options.cend()) {
        popup->addItem(value);
        // Disabled, so the undeclared value can be seen but not picked again.
        if (auto *model = qobject_cast<QStandardItemModel *>(popup->model()))
            model->item(0)->setEnabled(false);
        selected = value;
    } else {
        selected = match->second;
    }
    for (const auto &option : options)
        popup->addItem(option.second);
    // Searching by text finds the first match, and the undeclared value was added first for that
    // reason.
    popup->setCurrentIndex(popup->findText(selected, Qt::MatchExactly));
    connect(popup, &QComboBox::activated, this, [this, popup] { propertyValueChanged(popup); });

    auto *remove = new QToolButton;
    remove->setAutoRaise(true);
    remove->setIcon(QIcon(
        QHSymbolImage::tinted(QHSymbolImage::templateImage(QStringLiteral("xmark.circle"), 14, devicePixelRatioF()),
            QHEditorColors::secondaryLabel())));
    remove->setToolTip(QStringLiteral("Remove property"));
    remove->setAccessibleName(QStringLiteral("Remove property"));
    remove->setProperty(attributeProperty, attribute);
    connect(remove, &QToolButton::clicked, this, [this, remove] { propertyLineRemoved(remove); });
    return line({ label(definition.name, 90), popup, remove }, 8);
}

// Builds one submenu per definition without a line, holding that definition's values. Definitions
// that yield no attribute name are left out, and the button hides when none remain.
void QHBikeRowAttributesPopover::Content::rebuildAddPropertyMenu(const QSet<QUuid> &shown)
{
    auto *menu = new QMenu(m_addProperty);
    bool any = false;
    for (const QHPropertyDefinition &definition : std::as_const(m_definitions)) {
        const std::optional<QString> name = QHBikePropertyBridge::attributeName(definition.name);
        if (shown.contains(definition.id) || !name)
            continue;
        QMenu *submenu = menu->addMenu(definition.name);
        for (const auto &[value, title] : propertyOptions(definition)) {
            QAction *item = submenu->addAction(title);
            // Carries the name and the value in this order; addPropertyValue() unpacks them by
            // position.
            item->setData(QStringList { *name, value });
            connect(item, &QAction::triggered, this, [this, item] { addPropertyValue(item->data()); });
        }
        any = true;
    }
    QMenu *previous = m_addProperty->menu();
    m_addProperty->setMenu(menu);
    // setMenu() does not take ownership, so the old menu must be deleted here. It may hold the
    // action that is being handled now, hence the delay.
    if (previous)
        previous->deleteLater();
    m_addProperty->setVisible(!m_definitions.isEmpty() && any);
}

// ---- Actions ----

void QHBikeRowAttributesPopover::Content::enumPopupChanged(QComboBox *sender, int index)
{
    const QString name = identifier(sender);
    if (name.isEmpty())
        return;
    const std::optional<Choices> choices = QHBikeAttributeValues::choices(name);
    if (!choices)
        return;
    if (index == 0)
        m_write(name, std::nullopt);
    else if (index >= 1 && index <= choices->size())
        m_write(name, choices->at(index - 1).first);
    refresh();
}

void QHBikeRowAttributesPopover::Content::writeDue(const QDate &day)
{
    // Noon local time stays on the same day under any shift of less than twelve hours either way.
    m_write(due, QHBikeDueDate::attributeValue(QDateTime(day, QTime(12, 0))));
}

void QHBikeRowAttributesPopover::Content::dueSetTapped()
{
    // Starts from today; the refresh then replaces Set with the picker, where the date can be
    // changed.
    writeDue(today());
    refresh();
}

void QHBikeRowAttributesPopover::Content::dueDateChanged()
{
    // Lets only the user's edits through. No refresh follows, as the picker already shows the new
    // date.
    if (m_refreshing)
        return;
    writeDue(m_duePicker->date());
}

void QHBikeRowAttributesPopover::Content::dueCleared()
{
    m_write(due, std::nullopt);
    refresh();
}

// Builds a new calendar popover at each tap, with shortcut buttons above the month. Both ways of
// choosing write through this Content, and the popover deletes itself when closed.
void QHBikeRowAttributesPopover::Content::dueCalendarTapped()
{
    auto *popover = new QHPopover(window());
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::transient);
    auto *view = new QWidget;
    auto *stack = new QVBoxLayout(view);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(8);
    auto *quick = new QWidget;
    auto *quickLayout = new QHBoxLayout(quick);
    quickLayout->setContentsMargins(0, 0, 0, 0);
    quickLayout->setSpacing(6);
    for (const auto &[title, days] :
        { std::pair { "Today", 0 }, std::pair { "Tomorrow", 1 }, std::pair { "+1 Week", 7 } }) {
        auto *button = small(new QPushButton(QString::fromLatin1(title)));
        button->setObjectName(QString::fromLatin1(title));
        // The day count is copied into the lambda, because the loop variable is gone by the time
        // of the click.
        connect(button, &QPushButton::clicked, this, [this, days = days] { quickDueTapped(days); });
        quickLayout->addWidget(button);
    }
    quickLayout->addStretch();
    auto *calendar = new QCalendarWidget;
    // A hidden picker means that the row has no due date. isHidden() tells whether it was hidden
    // on purpose, whereas isVisible() would also be false while the window is not shown.
    calendar->setSelectedDate(m_duePicker->isHidden() ? today() : m_duePicker->date());
    // Connected after the initial date is set, so opening the calendar writes nothing.
    connect(calendar, &QCalendarWidget::selectionChanged, this,
        [this, calendar] { calendarDateChanged(calendar->selectedDate()); });
    stack->addWidget(quick);
    stack->addWidget(calendar);
    popover->setContentWidget(view);
    // Closes an earlier calendar before the pointer moves on to the new one.
    if (m_calendarPopover)
        m_calendarPopover->close();
    m_calendarPopover = popover;
    popover->showRelativeTo(m_dueCalendar->rect(), m_dueCalendar, Qt::BottomEdge);
}

void QHBikeRowAttributesPopover::Content::quickDueTapped(int days)
{
    // Counts from today, not from the current due date: on 28 January, 7 gives 4 February.
    writeDue(today().addDays(days));
    if (m_calendarPopover)
        m_calendarPopover->close();
    m_calendarPopover = nullptr;
    refresh();
}

// Writes the day picked in the month view. The calendar is not closed here, unlike after a
// shortcut button.
void QHBikeRowAttributesPopover::Content::calendarDateChanged(QDate date)
{
    writeDue(date);
    // The picker follows the calendar without its dateChanged writing the same day a second time.
    m_refreshing = true;
    m_duePicker->setDate(date);
    m_refreshing = false;
    refresh();
}

void QHBikeRowAttributesPopover::Content::propertyValueChanged(QComboBox *sender)
{
    const QString name = identifier(sender);
    if (name.isEmpty())
        return;
    // The control knows only the attribute name, so the definition is found by deriving that name
    // again from each one.
    const auto definition = std::find_if(m_definitions.cbegin(), m_definitions.cend(),
        [&](const QHPropertyDefinition &d) { return QHBikePropertyBridge::attributeName(d.name) == name; });
    if (definition == m_definitions.cend())
        return;
    // Matched by label and not by index, since an undeclared value at the top moves every option
    // down by one. A text that matches no option writes nothing.
    const QString title = sender->currentText();
    for (const auto &[value, optionTitle] : propertyOptions(*definition)) {
        if (optionTitle == title) {
            m_write(name, value);
            break;
        }
    }
    refresh();
}

void QHBikeRowAttributesPopover::Content::propertyLineRemoved(QWidget *sender)
{
    const QString name = identifier(sender);
    if (name.isEmpty())
        return;
    // Removes the attribute; the refresh drops the line and offers the property in the add menu
    // again.
    m_write(name, std::nullopt);
    refresh();
}

void QHBikeRowAttributesPopover::Content::addPropertyValue(const QVariant &represented)
{
    const QStringList pair = represented.toStringList();
    // The type is checked too, because toStringList() also turns a plain string into a list.
    if (represented.typeId() != QMetaType::QStringList || pair.size() != 2)
        return;
    m_write(pair[0], pair[1]);
    refresh();
}

void QHBikeRowAttributesPopover::Content::customChoiceChanged(QComboBox *sender, int index)
{
    const QString name = identifier(sender);
    const std::optional<Choices> choices = QHBikeAttributeValues::choices(name);
    // An index equal to the number of choices is the unlisted value, which the row already holds.
    if (name.isEmpty() || !choices || index < 0 || index >= choices->size())
        return;
    m_write(name, choices->at(index).first);
    refresh();
}

void QHBikeRowAttributesPopover::Content::customValueCommitted(QComboBox *sender)
{
    const QString name = identifier(sender);
    if (name.isEmpty())
        return;
    // Empty text is written as an empty value and does not remove the attribute. There is no
    // refresh, so the field being edited is not rebuilt.
    m_write(name, sender->currentText());
}

void QHBikeRowAttributesPopover::Content::removeTapped(QWidget *sender)
{
    const QString name = identifier(sender);
    if (name.isEmpty())
        return;
    m_write(name, std::nullopt);
    refresh();
}

// Serves both Return in the value field and the "+" button. A missing name or value does nothing,
// silently; a reserved name is refused with a beep and both fields keep their text. They are
// cleared only after a write.
void QHBikeRowAttributesPopover::Content::addCustomAttribute()
{
    const QString value = m_addValue->text();
    // Normalized first, so the ownership check and the write see the same final name.
    const std::optional<QString> name = normalizedAttributeName(m_addName->text());
    if (!name || value.isEmpty())
        return;
    if (QHBikePropertyBridge::isQuillhiveOwned(*name)) {
        beep();
        return;
    }
    m_write(*name, value);
    m_addName->clear();
    m_addValue->clear();
    refresh();
}

// Refuses the reserved prefix while it is being typed: the hyphen that completes "qh-" or
// "data-qh-" is taken off again, with a beep. addCustomAttribute() checks the finished name
// separately.
void QHBikeRowAttributesPopover::Content::nameFieldChanged()
{
    const QString text = m_addName->text();
    const QString rest = text.startsWith(u"data-") ? text.mid(5) : text;
    if (rest.toLower().startsWith(u"qh-")) {
        m_addName->setText(text.chopped(1));
        beep();
    }
}

void QHBikeRowAttributesPopover::Content::beep()
{
    QApplication::beep();
    // The signal makes the refusal observable in code, which the sound alone is not.
    emit beeped();
}
