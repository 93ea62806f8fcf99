/*
 * Builds a scrolling panel of checkboxes and rows from a view's column list and turns clicks on
 * them back into edits of that list. Each control carries the identity of its column: built-in and
 * property boxes hold a numeric tag, computed rows hold the column's id as object name. A handler
 * reads that identity, gives up if it leads nowhere, edits m_dbView.columns and ends in changed(),
 * which runs the callback. Computed columns take a longer path: a builder opens in a second
 * popover, and its callback puts the result into the list and rebuilds the computed rows. The
 * other two sections are built once, so their boxes keep their own check state.
 */
#include "Quillhive/DatabaseViews/QHDatabaseColumnsViewController.h"

#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/DatabaseViews/QHComputedColumnBuilderViewController.h"
#include "Quillhive/DatabaseViews/QHEditorMenus.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Column = QHDatabaseColumn;
using QHEditorMenus::titleHeader;

// Apart from word count, the text comes from a throwaway column with a null id, so a checkbox and
// the column's header share one wording.
QString builtInTitle(Column::BuiltInColumn column)
{
    // The checkboxes say "Word Count" where the header says "Words".
    if (column == Column::BuiltInColumn::wordCount)
        return QStringLiteral("Word Count");
    return Column { QUuid(), column, std::nullopt }.headerLabel();
}

// A header row that flips its section on a click, with the pointing hand over it.
class DisclosureHeaderView : public QWidget {
public:
    using QWidget::QWidget;
    // Empty until makeSection assigns it, which is why the release handler tests it before the
    // call.
    std::function<void()> onMouseUp;

protected:
    // Acts on the release of the left button only; other buttons just get the base class handling.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && onMouseUp)
            onMouseUp();
    }
};

// The left margin of 28 sets the rows in from the section header, whose own left margin is 8. The
// layout belongs to the given widget.
QVBoxLayout *sectionStack(QWidget *content)
{
    auto *layout = new QVBoxLayout(content);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->setSpacing(2);
    layout->setContentsMargins(28, 0, 8, 4);
    return layout;
}

// Taken from the palette at the moment a control is built; symbols already tinted with it do not
// follow a later palette change.
QColor accent(const QWidget *widget)
{
    return widget->palette().color(QPalette::Highlight);
}

} // namespace

// Keeps its own copy of the view and reads it while building, so m_dbView has to be initialised
// before makeContentStack runs. No callback is made during construction.
QHDatabaseColumnsViewController::QHDatabaseColumnsViewController(
    const QHDatabaseView &dbView, std::function<void(const QHDatabaseView &)> onChange, QWidget *parent)
    : QWidget(parent)
    , m_dbView(dbView)
    , m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("databaseColumnsChooser"));
    resize(280, 400);

    QHBoxLayout *header = titleHeader(this, QStringLiteral("Configure Columns"), [this] { closePopover(); });
    QPalette lightPalette = palette();
    lightPalette.setColor(QPalette::WindowText, QHTheme::shared().color(QHColorRole::lightText));

    auto *subtitle = new QLabel(QStringLiteral("Choose which columns to show."), this);
    subtitle->setFont(QHControlStyle::systemFont(this, 11));
    subtitle->setPalette(lightPalette);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content follow the width of the viewport, which matters because the horizontal
    // scroll bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // Must be set before preferredContentSize is called, since that method reads this widget's
    // layout.
    m_contentStack = makeContentStack();
    m_contentStack->setAutoFillBackground(false);
    scroll->setWidget(m_contentStack);

    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 2, 0, 10);
    root->setSpacing(0);
    root->addLayout(header);
    auto *subtitleRow = new QHBoxLayout;
    subtitleRow->setContentsMargins(12, 0, 12, 0);
    subtitleRow->addWidget(subtitle);
    root->addLayout(subtitleRow);
    root->addSpacing(8);
    // The stretch of 1 gives spare height to the list, so the title stays at the top and the
    // footer at the bottom.
    root->addWidget(scroll, 1);
    root->addSpacing(2);
    root->addWidget(separator);
    root->addSpacing(8);
    auto *footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(12, 0, 0, 0);
    footerRow->addWidget(makeAddComputedRow());
    footerRow->addStretch(1);
    root->addLayout(footerRow);
}

// Creates the three sections and the members that later calls depend on: the box lists, the
// content widgets and m_computedStack. The returned widget has no parent yet; the scroll area
// takes it over. With no property definitions the Properties section is left out and
// m_propertiesContent stays null.
QWidget *QHDatabaseColumnsViewController::makeContentStack()
{
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setAlignment(Qt::AlignTop);
    stack->setSpacing(10);
    stack->setContentsMargins(0, 4, 0, 4);

    // The parent given here is not the final one: makeSection reads it to place the section, then
    // moves this widget into that section.
    m_builtInContent = new QWidget(content);
    QVBoxLayout *builtIns = sectionStack(m_builtInContent);
    const auto &all = Column::allBuiltInColumns();
    for (int i = 0; i < all.size(); ++i) {
        const Column::BuiltInColumn column = all.at(i);
        auto *box = new QCheckBox(builtInTitle(column), m_builtInContent);
        box->setFont(QHControlStyle::systemFont(this, 12));
        // The tag is the index in allBuiltInColumns, and builtInToggled uses it to look the column
        // up again, so that list must keep its order while the chooser lives.
        box->setProperty("tag", i);
        // Matches on the kind alone, since a column's id says nothing about which built-in it
        // shows.
        box->setChecked(std::ranges::any_of(m_dbView.columns, [column](const Column &c) {
            const auto *builtIn = std::get_if<Column::BuiltInColumn>(&c.kind);
            return builtIn && *builtIn == column;
        }));
        // The title box is shown checked and locked, whatever the view's list holds.
        if (column == Column::BuiltInColumn::title) {
            box->setChecked(true);
            box->setEnabled(false);
        }
        // Uses clicked, not toggled, because setChecked from code does not emit clicked. A handler
        // can therefore correct its own box without being called again.
        connect(box, &QCheckBox::clicked, this, [this, box] { builtInToggled(box); });
        builtIns->addWidget(box);
        m_builtInBoxes.append(box);
    }
    stack->addWidget(makeSection(QStringLiteral("tablecells"), QStringLiteral("Built-in"), m_builtInContent, true));

    const QList<QHPropertyDefinition> definitions = QHPropertySchemaStore::shared().loadAll();
    if (!definitions.isEmpty()) {
        m_propertiesContent = new QWidget(content);
        QVBoxLayout *properties = sectionStack(m_propertiesContent);
        for (int i = 0; i < definitions.size(); ++i) {
            const QString name = definitions.at(i).name;
            auto *box = new QCheckBox(name, m_propertiesContent);
            box->setFont(QHControlStyle::systemFont(this, 12));
            // Property tags start at 1000, apart from the built-in ones. The third definition has
            // i = 2 and gets 1002, and propertyToggled subtracts 1000 to reach index 2 again.
            box->setProperty("tag", 1000 + i);
            box->setChecked(std::ranges::any_of(m_dbView.columns, [&name](const Column &c) {
                const auto *property = std::get_if<Column::UserProperty>(&c.kind);
                return property && property->name == name;
            }));
            connect(box, &QCheckBox::clicked, this, [this, box] { propertyToggled(box); });
            properties->addWidget(box);
            m_propertyBoxes.append(box);
        }
        stack->addWidget(
            makeSection(QStringLiteral("tag"), QStringLiteral("Properties"), m_propertiesContent, false));
    }

    m_computedContent = new QWidget(content);
    m_computedStack = sectionStack(m_computedContent);
    // Needs m_computedContent and m_computedStack, so it can run only after the two lines above.
    rebuildComputedList();
    // The section starts open when the view already has a computed column and closed when it would
    // show just the placeholder text.
    const bool hasComputed = std::ranges::any_of(
        m_dbView.columns, [](const Column &c) { return std::holds_alternative<QHComputedColumn>(c.kind); });
    stack->addWidget(
        makeSection(QStringLiteral("function"), QStringLiteral("Computed"), m_computedContent, hasComputed));
    return content;
}

// Hidden widgets do not count in a layout's size hint, so a collapsed section adds only its
// header. A fitting height of 90 gives 170, raised to 200; 300 gives 380; 450 gives 530, cut to
// 500.
QSize QHDatabaseColumnsViewController::preferredContentSize() const
{
    const int fitting = m_contentStack->layout()->sizeHint().height();
    return { 280, std::clamp(fitting + 80, 200, 500) };
}

// Wraps content in a new widget with a clickable header above it. The content must already have a
// parent, because the section becomes a child of that parent before it takes the content over.
QWidget *QHDatabaseColumnsViewController::makeSection(
    const QString &symbol, const QString &title, QWidget *content, bool expanded)
{
    auto *section = new QWidget(content->parentWidget());
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *header = new DisclosureHeaderView(section);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    auto *chevron = new QLabel(expanded ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"), header);
    chevron->setObjectName(QStringLiteral("chevron"));
    QHControlStyle::makeSecondaryLabel(chevron, 10, QFont::Normal);
    chevron->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *image = new QLabel(header);
    image->setAccessibleName(title);
    image->setPixmap(QHSymbolImage::tinted(
        QHSymbolImage::templateImage(symbol, 16, devicePixelRatioF()), accent(this)));
    image->setFixedSize(16, 16);
    auto *label = new QLabel(title, header);
    label->setFont(QHControlStyle::systemFont(this, 12, QFont::Medium));
    row->addWidget(chevron);
    row->addWidget(image);
    row->addWidget(label, 1);

    // The click handler is stored in the header and holds guarded pointers, so it does nothing
    // once the content or the chevron has been destroyed.
    QPointer<QWidget> contentRef(content);
    QPointer<QLabel> chevronRef(chevron);
    header->onMouseUp = [contentRef, chevronRef] {
        if (!contentRef || !chevronRef)
            return;
        // Uses isHidden, which is the widget's own state; isVisible would also be false whenever a
        // parent is not on screen.
        contentRef->setHidden(!contentRef->isHidden());
        chevronRef->setText(contentRef->isHidden() ? QStringLiteral("\u25B8") : QStringLiteral("\u25BE"));
    };
    // Has to agree with the arrow chosen from expanded above, because each later click derives the
    // arrow from this state.
    content->setHidden(!expanded);
    content->setParent(section);
    layout->addWidget(header);
    layout->addWidget(content);
    return section;
}

// The symbol and the text are two buttons with the same action, so a click on either opens the
// builder. Only the text button needs the tinted palette; the icon is drawn in the accent colour
// already.
QWidget *QHDatabaseColumnsViewController::makeAddComputedRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QPalette tint = palette();
    tint.setColor(QPalette::ButtonText, accent(this));
    auto *icon = new QToolButton(row);
    icon->setObjectName(QStringLiteral("addComputedIcon"));
    // Falls back to the second symbol when the filled one is not available.
    const QString symbol = QHSymbolImage::exists(QStringLiteral("plus.circle.fill")) ? QStringLiteral("plus.circle.fill")
                                                                                      : QStringLiteral("plus.circle");
    icon->setIcon(QHSymbolImage::icon(symbol, accent(this)));
    icon->setIconSize(QSize(16, 16));
    icon->setAccessibleName(QStringLiteral("Add"));
    icon->setAutoRaise(true);
    icon->setFixedSize(20, 20);
    auto *text = new QToolButton(row);
    text->setObjectName(QStringLiteral("addComputedButton"));
    text->setText(QStringLiteral("Add Computed Column"));
    text->setFont(QHControlStyle::systemFont(this, 12, QFont::Medium));
    text->setAutoRaise(true);
    text->setPalette(tint);
    for (QToolButton *button : { icon, text })
        connect(button, &QToolButton::clicked, this, &QHDatabaseColumnsViewController::addComputedColumn);
    layout->addWidget(icon);
    layout->addWidget(text);
    return row;
}

// Throws away all rows and makes new ones from m_dbView, so it has to run after the list was
// edited. Deletion is immediate: pointers to controls of the old rows are dead once this returns.
void QHDatabaseColumnsViewController::rebuildComputedList()
{
    // takeAt hands over the layout item but does not delete the widget it stands for, so both are
    // deleted here.
    while (QLayoutItem *item = m_computedStack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    bool any = false;
    for (const Column &column : std::as_const(m_dbView.columns)) {
        const auto *computed = std::get_if<QHComputedColumn>(&column.kind);
        if (!computed)
            continue;
        any = true;
        // All three controls of a row carry this text as object name. The handlers parse it back
        // with QUuid::fromString, so it must stay in a form that function reads.
        const QString identifier = QHUuidText::canonical(column.id);
        auto *row = new QWidget(m_computedContent);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *box = new QCheckBox(computed->label, row);
        box->setFont(QHControlStyle::systemFont(this, 12));
        // A computed column has a row only while it is in the view, so its box starts checked, and
        // unchecking it means removal.
        box->setChecked(true);
        box->setObjectName(identifier);
        connect(box, &QCheckBox::clicked, this, [this, box] { computedToggled(box); });
        auto *gear = new QToolButton(row);
        gear->setIcon(QHSymbolImage::icon(QStringLiteral("gearshape")));
        gear->setAccessibleName(QStringLiteral("Edit"));
        gear->setToolTip(QStringLiteral("Edit"));
        gear->setAutoRaise(true);
        gear->setObjectName(identifier);
        connect(gear, &QToolButton::clicked, this, [this, gear] { editComputedColumn(gear); });
        auto *remove = new QToolButton(row);
        remove->setText(QStringLiteral("\u00D7"));
        remove->setFont(QHControlStyle::systemFont(this, 11));
        remove->setObjectName(identifier);
        connect(remove, &QToolButton::clicked, this, [this, remove] { removeComputedColumn(remove); });
        layout->addWidget(box);
        layout->addWidget(gear);
        layout->addWidget(remove);
        layout->addStretch(1);
        m_computedStack->addWidget(row);
    }
    // The placeholder goes into the same stack as the rows, so the next rebuild clears it too.
    if (!any) {
        auto *none = new QLabel(QStringLiteral("No computed columns yet."), m_computedContent);
        none->setFont(QHControlStyle::systemFont(this, 11));
        QPalette tertiary = none->palette();
        QColor colour = QHControlStyle::secondaryLabelColor(tertiary);
        // Scales the alpha the colour already has, so 0.5 becomes 0.3, instead of setting a fixed
        // value.
        colour.setAlphaF(colour.alphaF() * 0.6);
        tertiary.setColor(QPalette::WindowText, colour);
        none->setPalette(tertiary);
        m_computedStack->addWidget(none);
    }
}

// The last step of each edit. It must come after m_dbView has its new content, since that is what
// the callback receives; an empty callback is allowed.
void QHDatabaseColumnsViewController::changed()
{
    if (m_onChange)
        m_onChange(m_dbView);
}

// Checking appends the column at the end of the list with a fresh id; unchecking removes each
// column of that kind, duplicates included. A column switched off and on again therefore loses its
// old place and id.
void QHDatabaseColumnsViewController::builtInToggled(QCheckBox *sender)
{
    const int tag = sender->property("tag").toInt();
    const auto &all = Column::allBuiltInColumns();
    if (tag < 0 || tag >= all.size())
        return;
    const Column::BuiltInColumn column = all.at(tag);
    // The title column cannot be switched off: the box is checked again and the callback is not
    // run.
    if (column == Column::BuiltInColumn::title) {
        sender->setChecked(true);
        return;
    }
    const auto isThis = [column](const Column &c) {
        const auto *builtIn = std::get_if<Column::BuiltInColumn>(&c.kind);
        return builtIn && *builtIn == column;
    };
    if (sender->isChecked()) {
        if (std::ranges::none_of(m_dbView.columns, isThis))
            m_dbView.columns.append(Column { QUuid::createUuid(), column, std::nullopt });
    } else {
        m_dbView.columns.removeIf(isThis);
    }
    changed();
}

// Loads the schema again and takes the tag minus 1000 as the position in it. A position outside
// the list changes nothing. Adding and removing then work as for built-in columns, with the
// property name as the key.
void QHDatabaseColumnsViewController::propertyToggled(QCheckBox *sender)
{
    const QList<QHPropertyDefinition> definitions = QHPropertySchemaStore::shared().loadAll();
    const int position = sender->property("tag").toInt() - 1000;
    if (position < 0 || position >= definitions.size())
        return;
    const QString name = definitions.at(position).name;
    // Exactly that name: another spelling of it is another column here.
    const auto isThis = [&name](const Column &c) {
        const auto *property = std::get_if<Column::UserProperty>(&c.kind);
        return property && property->name == name;
    };
    if (sender->isChecked()) {
        if (std::ranges::none_of(m_dbView.columns, isThis))
            m_dbView.columns.append(Column { QUuid::createUuid(), Column::UserProperty { name }, std::nullopt });
    } else {
        m_dbView.columns.removeIf(isThis);
    }
    changed();
}

// Only unchecking has an effect, and it takes the column with its definition out of the view. An
// object name that does not parse gives a null id and is ignored.
void QHDatabaseColumnsViewController::computedToggled(QCheckBox *sender)
{
    const QUuid id = QUuid::fromString(sender->objectName());
    if (id.isNull() || sender->isChecked())
        return;
    m_dbView.columns.removeIf([&id](const Column &c) { return c.id == id; });
    rebuildComputedList();
    changed();
}

// Does the same removal as computedToggled, but without looking at a check state, since its sender
// is a plain button.
void QHDatabaseColumnsViewController::removeComputedColumn(QAbstractButton *sender)
{
    const QUuid id = QUuid::fromString(sender->objectName());
    if (id.isNull())
        return;
    m_dbView.columns.removeIf([&id](const Column &c) { return c.id == id; });
    rebuildComputedList();
    changed();
}

// Puts the builder into a popover of its own and gives it a pointer to that popover. m_builder is
// a guarded pointer and becomes null when the builder is destroyed.
void QHDatabaseColumnsViewController::presentBuilder(
    QHComputedColumnBuilderViewController *builder, QWidget *anchor, Qt::Edge edge)
{
    m_builder = builder;
    auto *popover = new QHPopover(this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(builder);
    popover->setContentSize(QSize(400, 320));
    builder->popover = popover;
    // Without a visible anchor the popover is still set up but not shown, and openBuilder already
    // returns the builder.
    if (anchor && anchor->window() && anchor->isVisible())
        popover->showRelativeTo(anchor->rect(), anchor, edge);
}

void QHDatabaseColumnsViewController::editComputedColumn(QAbstractButton *sender)
{
    const QUuid id = QUuid::fromString(sender->objectName());
    if (id.isNull())
        return;
    // An id that is not found gives the end iterator, so position equals the size and the next
    // check returns.
    const auto position = std::ranges::find_if(m_dbView.columns, [&id](const Column &c) { return c.id == id; })
        - m_dbView.columns.begin();
    if (position >= m_dbView.columns.size())
        return;
    // The id may belong to a built-in or property column; the builder opens only for a computed
    // one.
    const auto *computed = std::get_if<QHComputedColumn>(&m_dbView.columns.at(position).kind);
    if (!computed)
        return;
    QPointer<QHDatabaseColumnsViewController> self(this);
    auto *builder = new QHComputedColumnBuilderViewController(*computed, [self, position, id](const QHComputedColumn &built) {
        // The chooser may be gone by the time the builder reports back, and a position past the
        // end of the list drops the result.
        if (!self || position >= self->m_dbView.columns.size())
            return;
        // Replaces the column where it stands and gives it the same id, so an edit changes neither
        // its place nor its identity.
        self->m_dbView.columns[position] = Column { id, built, std::nullopt };
        self->rebuildComputedList();
        self->changed();
    });
    presentBuilder(builder, sender, Qt::RightEdge);
}

// Opens the builder without a starting column. The view changes only when the builder calls back,
// so leaving the builder without a result adds nothing.
void QHDatabaseColumnsViewController::addComputedColumn()
{
    QPointer<QHDatabaseColumnsViewController> self(this);
    auto *builder = new QHComputedColumnBuilderViewController(std::nullopt, [self](const QHComputedColumn &built) {
        if (!self)
            return;
        self->m_dbView.columns.append(Column { QUuid::createUuid(), built, std::nullopt });
        self->rebuildComputedList();
        self->changed();
    });
    presentBuilder(builder, this, Qt::BottomEdge);
}

// The pointer is public and guarded; it is null until the opener sets it and again after the
// popover is destroyed.
void QHDatabaseColumnsViewController::closePopover()
{
    if (popover)
        popover->close();
}
