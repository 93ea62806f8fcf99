/*
 * Shows the rows of the scanned outlines as cards, in columns or in a list, beside a calendar of
 * the same rows. A change of filter, grouping or theme ends in rebuildBoard, which filters
 * m_entries, builds a new widget tree, swaps it into the scroll area, lays out the toolbar and
 * feeds the calendar. Cards, columns and calendar report clicks and drops through callbacks that
 * hold the board weakly. Notifications arrive on the main thread and lead to a rebuild from
 * memory, a delayed reflect of the open editors or a rescan.
 */
#include "QHBikeBoardViewController.h"

#include "QHBikeBoardLanes.h"
#include "QHBikeBoardOpenOutlines.h"
#include "QHBikeCalendarPane.h"
#include "QHBikeCardView.h"
#include "QHBikeOutlineFilterPopover.h"

#include "QHCore/Bike/QHBikePropertyBridge.h"
#include "QHCore/Bike/QHBikeSettings.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteOutlines.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCollator>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Pixels from the top: captions at 8, controls at 22, and the board boardGap below the controls.
// With controls 24 high the board starts at 22 + 24 + 10 = 56.
constexpr int toolbarControlTop = 22;
constexpr int captionTop = 8;
constexpr int boardGap = 10;
constexpr int calendarToggleInset = 12;
constexpr int columnSpacing = 12;

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(QHControlStyle::systemFont(parent, 8, QFont::Medium));
    return label;
}

// The colour is painted into the image, so an icon made here does not follow the theme; applyTheme
// makes the toolbar's icons again.
QIcon symbolIcon(const QString &name, const QColor &color, qreal side = 16)
{
    return QIcon(QHSymbolImage::tinted(QHSymbolImage::templateImage(name, side, qApp->devicePixelRatio()), color));
}

QToolButton *smallToggle(const QString &title, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setCheckable(true);
    button->setToolTip(tip);
    button->setAutoRaise(false);
    return button;
}

// The dot is HTML, so a label that uses it must be rich text and must escape whatever text it puts
// beside the dot.
QString colouredDot(const QColor &colour)
{
    return QStringLiteral("<span style=\"color:%1; font-size:10pt\">\u25CF</span>").arg(hexString(colour));
}

QString defaultNoticeText()
{
    return QStringLiteral(
        "It reads every .bike outline in your External Files folders, and it EDITS THEM: dragging a card writes the "
        "row's status or attribute straight into the outline, as Bike itself would.\n\nTwo things worth knowing. "
        "Changes are saved to the file immediately \u2014 there is no separate save step. And if Bike has the same "
        "outline open, let it finish writing before you make changes here, so the two are not editing at once.\n\n"
        "This feature may change or be withdrawn while it settles.");
}

} // namespace

QHBikeBoardViewController::QHBikeBoardViewController(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bikeBoard"));
    setAutoFillBackground(true);
    // Single shot, so one start gives one reflect and the timer does not go on repeating.
    m_liveReflect.setSingleShot(true);
    m_liveReflect.setInterval(liveReflectDelayMilliseconds);
    connect(&m_liveReflect, &QTimer::timeout, this, &QHBikeBoardViewController::reflectOpenEditors);

    buildToolbar();
    m_boardScroll = new QScrollArea(this);
    m_boardScroll->setObjectName(QStringLiteral("bikeBoardScroll"));
    m_boardScroll->setWidgetResizable(true);
    m_boardScroll->setFrameShape(QFrame::NoFrame);
    m_boardScroll->viewport()->setAutoFillBackground(false);
    m_emptyLabel = new QLabel(this);
    m_emptyLabel->setObjectName(QStringLiteral("bikeBoardEmpty"));
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setFont(QHControlStyle::systemFont(this, 13));
    m_emptyLabel->setMaximumWidth(420);
    m_emptyLabel->hide();
    m_calendarPane = new QHBikeCalendarPane(this);
    m_calendarPane->hide();
    m_calendarPane->today = [this] { return today(); };
    // The pane's callbacks test this pointer first, so a call that comes after the board is gone
    // does nothing.
    QPointer<QHBikeBoardViewController> self(this);
    m_calendarPane->onDropCard = [self](const QHBikeBoard::CardDragPayload &payload, QDate day) {
        if (self)
            self->dropCardOnDay(payload, day);
    };
    m_calendarPane->onOpenEntry = [self](const QHBikeTaskEntry &row) {
        if (self)
            self->openCard(row);
    };
    m_calendarPane->onRefused = [self] {
        if (self)
            self->beep();
    };
    // These come last because applyTheme already rebuilds the board, and a rebuild uses the scroll
    // area, the empty label and the calendar pane without testing them for null.
    applyTheme();
    observe();
    rebuildBoard();
}

QHBikeBoardViewController::~QHBikeBoardViewController() = default;

void QHBikeBoardViewController::beep()
{
    QApplication::beep();
    emit beeped();
}

// Each handler asks for delivery on the main thread, since what it calls touches widgets or a
// timer.
void QHBikeBoardViewController::observe()
{
    auto &center = QHNotificationCenter::defaultCenter();
    const auto main = QHNotificationCenter::Delivery::mainThread;
    center.addObserver(qhThemeChanged, this, main, [this](const QHNotification &) { applyTheme(); });
    center.addObserver(
        qhPropertySchemaChanged, this, main, [this](const QHNotification &) { propertySchemaChanged(); });
    center.addObserver(qhBikeBadgeVisibilityChanged, this, main, [this](const QHNotification &) { rebuildBoard(); });
    // Both names lead to the same delayed reflect. A hidden or minimised board ignores them, so
    // typing elsewhere costs it nothing.
    for (const QString &name : { QStringLiteral("qhNoteTextDidChange"), QStringLiteral("QHBikeEditorChanged") }) {
        center.addObserver(name, this, main, [this](const QHNotification &) {
            if (isWindowVisible())
                scheduleLiveReflect();
        });
    }
    // Calls rescan directly, without the delay used for text being typed.
    center.addObserver(
        QStringLiteral("com.quillhive.bikeOutlinesRewritten"), this, main, [this](const QHNotification &) {
            if (isWindowVisible())
                rescan();
        });
}

// When the board is its own top-level widget it has not been placed in a window yet, and that
// counts as not visible even if it is shown.
bool QHBikeBoardViewController::isWindowVisible() const
{
    const QWidget *top = window();
    return top && top != this && top->isVisible() && !top->isMinimized();
}

// ---- Toolbar ----

void QHBikeBoardViewController::buildToolbar()
{
    m_toolbar = this;
    // The order matters: relayoutToolbar takes these by index, 0 for the grouping segments, 1 for
    // the outline toggle, 2 for the outline filter and 3 for the row types.
    for (const QString &text :
        { QStringLiteral("VIEW BY"), QStringLiteral("GROUP BY"), QStringLiteral("OUTLINE"), QStringLiteral("ROWS") })
        m_headerCaptions.append(caption(text, this));

    m_groupControlView = new QWidget(this);
    m_groupControlView->setObjectName(QStringLiteral("bikeBoardGroupControl"));
    auto *segments = new QHBoxLayout(m_groupControlView);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_groupControl = new QButtonGroup(this);
    m_groupControl->setExclusive(true);
    // A title's position is also its button id. Ids below fixedCases.size() choose a fixed
    // grouping in groupChanged, and 4 is the Property segment that syncGroupControls falls back
    // to.
    const QStringList titles { "Status", "Priority", "Flag", "Due", "Property" };
    for (int i = 0; i < titles.size(); ++i) {
        auto *segment = new QToolButton(m_groupControlView);
        segment->setText(titles.at(i));
        segment->setCheckable(true);
        segments->addWidget(segment);
        m_groupControl->addButton(segment, i);
    }
    // idClicked comes from a click and not from setChecked, so syncGroupControls can move the
    // check without landing in groupChanged.
    connect(m_groupControl, &QButtonGroup::idClicked, this, &QHBikeBoardViewController::groupChanged);

    m_outlineSectionToggle = smallToggle(QStringLiteral("Outline"),
        QStringLiteral("Section the board by outline \u2014 each outline gets its own set of columns"), this);
    connect(m_outlineSectionToggle, &QToolButton::toggled, this, &QHBikeBoardViewController::setSectionByOutline);
    m_unsetToggle = smallToggle(QStringLiteral("Unset"),
        QStringLiteral("Show a column of rows that do not carry this property \u2014 usually most of the collection"),
        this);
    // Stays hidden until syncGroupControls finds a grouping by property.
    m_unsetToggle->hide();
    connect(m_unsetToggle, &QToolButton::toggled, this, &QHBikeBoardViewController::setShowUnsetProperty);
    m_refreshButton = new QPushButton(QStringLiteral("Refresh"), this);
    connect(m_refreshButton, &QPushButton::clicked, this, &QHBikeBoardViewController::rescan);
    m_outlineFilterButton = new QPushButton(QStringLiteral("All Outlines"), this);
    m_outlineFilterButton->setFont(QHControlStyle::systemFont(this, 11));
    m_outlineFilterButton->setToolTip(QStringLiteral("Choose which outlines the board draws from"));
    connect(m_outlineFilterButton, &QPushButton::clicked, this, &QHBikeBoardViewController::showOutlineFilter);
    m_clearFilterButton = new QToolButton(this);
    m_clearFilterButton->setAutoRaise(true);
    m_clearFilterButton->setAccessibleName(QStringLiteral("Clear outline filter"));
    m_clearFilterButton->setToolTip(QStringLiteral("Show all outlines"));
    m_clearFilterButton->hide();
    // No value means no filter, and updateOutlineFilterButton then hides this button again.
    connect(m_clearFilterButton, &QToolButton::clicked, this, [this] { setOutlineFilter(std::nullopt); });
    m_rowTypeFilterButton = new QToolButton(this);
    m_rowTypeFilterButton->setPopupMode(QToolButton::InstantPopup);
    m_rowTypeFilterButton->setFont(QHControlStyle::systemFont(this, 11));
    m_calendarToggle = new QToolButton(this);
    m_calendarToggle->setAutoRaise(true);
    m_calendarToggle->setAccessibleName(QStringLiteral("Toggle calendar"));
    m_calendarToggle->setToolTip(QStringLiteral("Calendar \u2014 drop a card on a day to set its due date"));
    connect(m_calendarToggle, &QToolButton::clicked, this, &QHBikeBoardViewController::toggleCalendar);
    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setObjectName(QStringLiteral("bikeBoardSummary"));
    m_summaryLabel->setFont(QHControlStyle::systemFont(this, 11));
    // Both need the widgets made above: they fill in the menu and the checked segment from the
    // current state, and a change of the Unset toggle lays out the whole toolbar.
    rebuildRowTypeMenu();
    syncGroupControls();
}

// Places the toolbar by hand from left to right, then gives the board, the calendar and the empty
// label the space below. views, captions, widths and gaps are parallel lists in which one index
// describes one control, so a new control needs an entry in all four.
void QHBikeBoardViewController::relayoutToolbar()
{
    const QList<QWidget *> views { m_groupControlView, m_outlineSectionToggle, m_unsetToggle, m_refreshButton,
        m_outlineFilterButton, m_clearFilterButton, m_rowTypeFilterButton };
    const QList<QLabel *> captions { m_headerCaptions.at(0), m_headerCaptions.at(1), nullptr, nullptr,
        m_headerCaptions.at(2), nullptr, m_headerCaptions.at(3) };
    const QList<std::optional<double>> widths { {}, {}, {}, {}, 200.0, {}, 130.0 };
    const QList<double> gaps { 8, 6, 12, 12, 4, 10, 10 };
    QList<QHBikeBoard::ToolbarItem> items;
    // isHidden tells only whether the control itself was hidden. isVisible would also be false
    // while the window is not shown, and the layout would then drop every control.
    for (qsizetype i = 0; i < views.size(); ++i)
        items.append({ views.at(i)->isHidden(), widths.at(i), double(views.at(i)->sizeHint().width()), gaps.at(i) });
    const QList<std::optional<QHBikeBoard::ToolbarPlace>> places = QHBikeBoard::toolbarPlaces(items);
    const int height = m_groupControlView->sizeHint().height();
    // Controls of different heights share this centre line. With segments 24 high it lies at 22 +
    // 12 = 34, and a button 20 high is put at 34 - 10 = 24.
    const int centre = toolbarControlTop + height / 2;
    int right = QHBikeBoard::toolbarStart;
    for (qsizetype i = 0; i < views.size(); ++i) {
        // A control that gets no place takes its caption away with it.
        if (captions.at(i))
            captions.at(i)->setVisible(places.at(i).has_value());
        if (!places.at(i))
            continue;
        QWidget *view = views.at(i);
        const int h = view->sizeHint().height();
        view->setGeometry(places.at(i)->x, centre - h / 2, places.at(i)->width, h);
        if (captions.at(i)) {
            captions.at(i)->adjustSize();
            captions.at(i)->move(places.at(i)->x + 2, captionTop);
        }
        // After the loop this is the right edge of the last control placed, where the summary
        // begins.
        right = places.at(i)->x + places.at(i)->width;
    }
    const QSize toggle = m_calendarToggle->sizeHint();
    m_calendarToggle->setGeometry(
        width() - calendarToggleInset - toggle.width(), centre - toggle.height() / 2, toggle.width(), toggle.height());
    // The summary gets what is left before the calendar toggle. With the last control ending at
    // 700 and the toggle at 960, it starts at 710 and is 960 - 8 - 710 = 242 wide; in a narrow
    // window the result can be negative and is held at 0.
    const int summaryX = right + 10;
    const int summaryH = m_summaryLabel->sizeHint().height();
    m_summaryLabel->setGeometry(
        summaryX, centre - summaryH / 2, std::max(0, m_calendarToggle->x() - 8 - summaryX), summaryH);
    // The label cuts its text at the tail.
    m_summaryLabel->setText(
        m_summaryLabel->fontMetrics().elidedText(m_summaryText, Qt::ElideRight, std::max(0, m_summaryLabel->width())));

    const int boardTop = toolbarControlTop + height + boardGap;
    // The calendar pane's place: no width while it is hidden, its inset kept.
    const int paneWidth = m_calendarVisible ? QHBikeCalendar::paneWidth : 0;
    // The null tests here and below allow a toolbar layout before the constructor has made these
    // widgets. The board's right edge and the calendar's left edge are the same sum, so the two
    // meet without overlapping.
    if (m_boardScroll) {
        m_boardScroll->setGeometry(
            0, boardTop, std::max(0, width() - boardGap - paneWidth), std::max(0, this->height() - boardTop));
    }
    if (m_calendarPane) {
        m_calendarPane->setGeometry(
            width() - boardGap - paneWidth, boardTop, paneWidth, std::max(0, this->height() - boardTop - boardGap));
    }
    if (m_emptyLabel) {
        // At most 420 wide, with 20 free on each side in a narrower board: a width of 400 gives
        // 360. The height follows from wrapping the text at that width.
        const int labelWidth = std::min(420, width() - 40);
        const int labelHeight = m_emptyLabel->heightForWidth(labelWidth);
        m_emptyLabel->setGeometry(
            (width() - labelWidth) / 2, (this->height() - labelHeight) / 2, labelWidth, std::max(labelHeight, 20));
        // Keeps the text above the scroll area, which covers the same place.
        m_emptyLabel->raise();
    }
}

void QHBikeBoardViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutToolbar();
}

// Brings the toolbar in line with m_groupBy. It changes no grouping itself, so it can also be
// called just to undo a click on a segment.
void QHBikeBoardViewController::syncGroupControls()
{
    const bool wasHidden = m_unsetToggle->isHidden();
    m_unsetToggle->setHidden(m_groupBy.kind != GroupBy::Kind::property);
    // indexOf gives -1 for a grouping that is not a fixed one, and that selects the Property
    // segment.
    const qsizetype fixed = QHBikeBoard::fixedCases.indexOf(m_groupBy.kind);
    if (QAbstractButton *segment = m_groupControl->button(fixed >= 0 ? int(fixed) : 4))
        segment->setChecked(true);
    m_groupControl->button(4)->setText(m_groupBy.property ? m_groupBy.property->name : QStringLiteral("Property"));
    // When the toggle appears or goes, the controls to its right have to move.
    if (wasHidden != m_unsetToggle->isHidden())
        relayoutToolbar();
}

// Reads the schema store once and keeps the result, an empty one too, until propertySchemaChanged
// drops it. Names are sorted without regard to case, and the stable sort leaves equal names in the
// store's order.
QList<QHPropertyDefinition> QHBikeBoardViewController::columnableProperties()
{
    if (m_cachedProperties)
        return *m_cachedProperties;
    QList<QHPropertyDefinition> properties;
    for (const QHPropertyDefinition &definition : QHPropertySchemaStore::shared().loadAll())
        if (QHBikePropertyBridge::isColumnable(definition))
            properties.append(definition);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(properties.begin(), properties.end(),
        [&](const auto &a, const auto &b) { return collator.compare(a.name, b.name) < 0; });
    m_cachedProperties = properties;
    return properties;
}

// The menu has the board as parent, but the caller must delete it after use, or each opening would
// leave one behind until the board goes.
QMenu *QHBikeBoardViewController::makePropertyMenu()
{
    auto *menu = new QMenu(this);
    const QList<QHPropertyDefinition> properties = columnableProperties();
    if (properties.isEmpty()) {
        menu->addAction(QStringLiteral("No Single Select, Checkbox or Rating properties"))->setEnabled(false);
    } else {
        for (const QHPropertyDefinition &definition : properties) {
            QAction *item = menu->addAction(definition.name);
            item->setCheckable(true);
            item->setChecked(m_groupBy.property && m_groupBy.property->id == definition.id);
            // The action keeps only the id and looks the definition up when picked. A schema
            // change while the menu is open therefore gives the new definition, and a property
            // that is gone leaves the grouping as it was.
            connect(item, &QAction::triggered, this, [this, id = definition.id] {
                for (const QHPropertyDefinition &candidate : columnableProperties())
                    if (candidate.id == id)
                        setGroupBy(GroupBy::ofProperty(candidate));
            });
        }
        menu->addSeparator();
    }
    connect(menu->addAction(QStringLiteral("Manage Global Properties\u2026")), &QAction::triggered, this,
        [this] { QHCommandRouter::sendAction(QStringLiteral("showPropertyManager:"), window()); });
    return menu;
}

QHBikeOutlineFilterPopover *QHBikeBoardViewController::outlineFilterPopover() const
{
    return m_outlineFilterPopover;
}

// Closes a popover that is still open before making the next, so one is up at a time. The
// selection comes back through setOutlineFilter, the same way the clear button takes, so both end
// in the same update and rebuild.
void QHBikeBoardViewController::showOutlineFilter()
{
    if (m_outlineFilterPopover)
        m_outlineFilterPopover->close();
    QPointer<QHBikeBoardViewController> self(this);
    auto *popover = new QHBikeOutlineFilterPopover(
        m_outlineChoices, m_outlineFilter,
        [self](const QHBikeBoard::OutlineFilter &selection) {
            if (self)
                self->setOutlineFilter(selection);
        },
        this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    m_outlineFilterPopover = popover;
    popover->showRelativeTo(m_outlineFilterButton->rect(), m_outlineFilterButton, Qt::BottomEdge);
}

// A fixed segment groups at once. The Property segment opens a menu below itself and groups only
// when a property is picked there.
void QHBikeBoardViewController::groupChanged(int segment)
{
    if (segment < 0)
        return;
    if (segment < QHBikeBoard::fixedCases.size()) {
        setGroupBy(GroupBy::of(QHBikeBoard::fixedCases.at(segment)));
        return;
    }
    QWidget *anchor = m_groupControl->button(segment);
    QMenu *menu = makePropertyMenu();
    menu->exec(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    menu->deleteLater();
    // The click has already checked the Property segment. If the menu was dismissed, m_groupBy is
    // unchanged and this moves the check back, for example to Status.
    syncGroupControls();
}

// Makes a new menu each time, because its checks and the button's title are both derived from the
// two flags. The actions flip the flags and not their own check state, so the flags stay the one
// source.
void QHBikeBoardViewController::rebuildRowTypeMenu()
{
    auto *menu = new QMenu(m_rowTypeFilterButton);
    QAction *tasks = menu->addAction(QStringLiteral("Tasks"));
    tasks->setCheckable(true);
    tasks->setChecked(m_showTasks);
    connect(tasks, &QAction::triggered, this, [this] { setShowTasks(!m_showTasks); });
    QAction *others = menu->addAction(QStringLiteral("Other Rows"));
    others->setCheckable(true);
    others->setChecked(m_showOtherRows);
    connect(others, &QAction::triggered, this, [this] { setShowOtherRows(!m_showOtherRows); });
    // The old menu is deleted later and not here, since this can run from a click on one of its
    // own actions.
    QMenu *old = m_rowTypeFilterButton->menu();
    m_rowTypeFilterButton->setMenu(menu);
    if (old)
        old->deleteLater();
    m_rowTypeFilterButton->setText(m_showTasks && m_showOtherRows ? QStringLiteral("All Rows")
            : m_showTasks                                         ? QStringLiteral("Tasks")
            : m_showOtherRows                                     ? QStringLiteral("Other Rows")
                                                                  : QStringLiteral("No Rows"));
}

void QHBikeBoardViewController::updateOutlineFilterButton()
{
    m_outlineFilterButton->setText(QHBikeBoard::outlineFilterTitle(m_outlineFilter));
    const bool wasHidden = m_clearFilterButton->isHidden();
    m_clearFilterButton->setHidden(!m_outlineFilter);
    // The clear button's place opens or closes, which shifts the control after it.
    if (wasHidden != m_clearFilterButton->isHidden())
        relayoutToolbar();
    // The list is sectioned by outline already, and a single outline needs no sections. The toggle
    // is only disabled, so its setting is kept and counts again once the filter widens;
    // rebuildBoard makes the same test for a single outline.
    m_outlineSectionToggle->setEnabled(
        m_presentation == Presentation::board && !(m_outlineFilter && m_outlineFilter->size() == 1));
}

void QHBikeBoardViewController::propertySchemaChanged()
{
    // Dropped before the early return, so the next property menu reads the new schema whatever the
    // grouping is.
    m_cachedProperties.reset();
    if (m_groupBy.kind != GroupBy::Kind::property || !m_groupBy.property)
        return;
    // The grouping holds a copy of the definition, so a rename shows only after the same id is
    // looked up again. A property that was deleted or can no longer form columns sends the board
    // back to grouping by status.
    const QUuid id = m_groupBy.property->id;
    std::optional<QHPropertyDefinition> found;
    for (const QHPropertyDefinition &definition : columnableProperties())
        if (definition.id == id)
            found = definition;
    m_groupBy = found ? GroupBy::ofProperty(*found) : GroupBy::of(GroupBy::Kind::status);
    syncGroupControls();
    rebuildBoard();
}

void QHBikeBoardViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.tableBackground());
    setPalette(palette);
    QPalette light = palette;
    light.setColor(QPalette::WindowText, theme.lightText());
    for (QLabel *label : std::as_const(m_headerCaptions))
        label->setPalette(light);
    m_summaryLabel->setPalette(light);
    if (m_emptyLabel)
        m_emptyLabel->setPalette(light);
    m_clearFilterButton->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), theme.lightText()));
    tintCalendarToggle();
    if (m_calendarPane)
        m_calendarPane->applyTheme();
    // Cards and columns take their colours when they are made, so a new theme needs new ones.
    if (m_boardScroll)
        rebuildBoard();
}

// ---- State ----

void QHBikeBoardViewController::setFolderSource(std::function<QStringList()> source)
{
    m_folderSource = std::move(source);
}

// Fixes the day used for due columns, chips and the calendar; no value returns to the system date.
// It does not rebuild, so cards already made keep what they show until the next rebuild.
void QHBikeBoardViewController::setToday(std::optional<QDate> today)
{
    m_today = today;
}

// Asked again at each use and not stored, so a board left open past midnight groups by the new day
// at its next rebuild.
QDate QHBikeBoardViewController::today() const
{
    return m_today.value_or(QDate::currentDate());
}

// m_entries itself stays complete, so a wider filter brings rows back without another scan.
QHBikeBoard::Rows QHBikeBoardViewController::visibleEntries() const
{
    return QHBikeBoard::visibleEntries(m_entries, { m_outlineFilter, m_showTasks, m_showOtherRows });
}

std::optional<QString> QHBikeBoardViewController::columnValue(const QHBikeTaskEntry &row) const
{
    return QHBikeBoard::columnValue(row, m_groupBy, today());
}

// The visible rows go in along with the grouping, so the set of columns can change with the
// filters.
QList<QHBikeBoard::ColumnSpec> QHBikeBoardViewController::columnSpecs() const
{
    return QHBikeBoard::columnSpecs(m_groupBy, visibleEntries(), m_showUnsetProperty, today());
}

void QHBikeBoardViewController::setOutlineFilter(const QHBikeBoard::OutlineFilter &filter)
{
    // Choosing the same outlines again costs no rebuild.
    if (filter == m_outlineFilter)
        return;
    m_outlineFilter = filter;
    updateOutlineFilterButton();
    rebuildBoard();
}

void QHBikeBoardViewController::setGroupBy(const GroupBy &groupBy)
{
    m_groupBy = groupBy;
    syncGroupControls();
    rebuildBoard();
}

// Called by the toggle and from code. When the toggle is out of step, setChecked emits toggled and
// enters this method again; that inner call stores the value and rebuilds, and the outer one then
// stops at the second test, so one change gives one rebuild.
void QHBikeBoardViewController::setSectionByOutline(bool on)
{
    if (m_outlineSectionToggle->isChecked() != on)
        m_outlineSectionToggle->setChecked(on);
    if (m_sectionByOutline == on)
        return;
    m_sectionByOutline = on;
    rebuildBoard();
}

// Relies on the same nested call as setSectionByOutline to rebuild once.
void QHBikeBoardViewController::setShowUnsetProperty(bool on)
{
    if (m_unsetToggle->isChecked() != on)
        m_unsetToggle->setChecked(on);
    if (m_showUnsetProperty == on)
        return;
    m_showUnsetProperty = on;
    rebuildBoard();
}

void QHBikeBoardViewController::setShowTasks(bool on)
{
    m_showTasks = on;
    // The menu's checks and the button's title come from the flag just set.
    rebuildRowTypeMenu();
    rebuildBoard();
}

void QHBikeBoardViewController::setShowOtherRows(bool on)
{
    m_showOtherRows = on;
    rebuildRowTypeMenu();
    rebuildBoard();
}

// The list has no columns, so the controls that shape them are disabled and not hidden, and keep
// their settings for the way back to the board.
void QHBikeBoardViewController::setPresentation(Presentation presentation)
{
    m_presentation = presentation;
    const bool board = presentation == Presentation::board;
    m_groupControlView->setEnabled(board);
    m_unsetToggle->setEnabled(board);
    updateOutlineFilterButton();
    rebuildBoard();
}

// Belongs after a change of m_entries and before the rebuild: the filter is pruned against the
// outlines that still have rows. It updates the filter button but makes no cards, so a rebuild has
// to follow.
void QHBikeBoardViewController::rebuildOutlineChoices()
{
    m_outlineChoices = QHBikeBoard::outlineChoices(m_entries);
    const QHBikeBoard::OutlineFilter pruned = QHBikeBoard::prunedFilter(m_outlineFilter, m_outlineChoices);
    if (pruned != m_outlineFilter)
        m_outlineFilter = pruned;
    updateOutlineFilterButton();
}

// ---- What is shown ----

QString QHBikeBoardViewController::summaryText() const
{
    return m_summaryText;
}

// Passing on whether there are entries at all lets the text tell an empty collection from one
// whose rows are filtered out.
QString QHBikeBoardViewController::emptyStateText() const
{
    return QHBikeBoard::emptyStateText({ m_groupBy, m_showUnsetProperty, m_outlineFilter, !m_entries.isEmpty(),
        QHExternalFoldersStore::isFeatureEnabled() });
}

bool QHBikeBoardViewController::isEmptyStateShown() const
{
    return m_emptyLabel && !m_emptyLabel->isHidden();
}

// Makes the whole card area anew in one of three shapes: a list with a section per outline, a
// single row of columns, or a row of columns per outline. One card budget runs through all
// sections and columns in display order, so it applies to the board as a whole and not to each
// column.
void QHBikeBoardViewController::rebuildBoard()
{
    m_cardsMade = 0;
    const Rows visible = visibleEntries();
    m_rebuildProperties = columnableProperties();
    // Every property of the schema labels chips, not only the ones that can group.
    m_rebuildProperties = QHPropertySchemaStore::shared().loadAll();
    // Read once per rebuild and kept for makeCard, which would otherwise read the settings for
    // each card.
    m_rebuildHidden = QHEditorSettings::hiddenBikeBadges();

    m_summaryText = QHBikeBoard::statusLine({ m_entries.size(), visible.size(), m_scannedFiles, m_outlineFilter,
        m_skippedDataless.size(), m_failedFiles.size() });
    // Before the first result there is nothing to count. A later scan leaves the counts of the
    // entries still on show.
    if (m_scanInFlight && m_entries.isEmpty())
        m_summaryText = QStringLiteral("Scanning\u2026");
    m_emptyLabel->setHidden(!visible.isEmpty());
    if (visible.isEmpty())
        m_emptyLabel->setText(emptyStateText());

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("bikeBoardColumns"));
    QHBikeBoard::CardBudget budget;
    if (m_presentation == Presentation::list) {
        auto *stack = new QVBoxLayout(content);
        stack->setContentsMargins(12, 0, 12, 12);
        stack->setSpacing(20);
        const QStringList files = QHBikeBoard::sectionOrder(visible);
        for (const QString &file : files) {
            Rows rows;
            for (const QHBikeTaskEntry &entry : visible)
                if (entry.fileURL == file)
                    rows.append(entry);
            // This sorts the section's own copy, so the rows handed to the calendar keep their
            // order. It is the one grouping that changes the list.
            if (m_groupBy.kind == GroupBy::Kind::due)
                QHBikeBoard::sortByDue(rows);
            auto *section = new QVBoxLayout;
            section->setSpacing(8);
            section->addWidget(sectionHeader(file, rows.size()));
            // take says how many cards to make. If it gives 25 for 40 rows, the label below stands
            // for the other 15.
            const int shown = budget.take(rows.size());
            for (int i = 0; i < shown; ++i) {
                QHBikeCardView *card = makeCard(rows.at(i));
                card->setCardWidth(520);
                section->addWidget(card);
            }
            if (shown < rows.size()) {
                auto *more = new QLabel(QHBikeBoard::hiddenCardsNotice(rows.size() - shown));
                more->setFixedWidth(520);
                section->addWidget(more);
            }
            stack->addLayout(section);
        }
        stack->addStretch(1);
    } else if (!m_sectionByOutline || (m_outlineFilter && m_outlineFilter->size() == 1)) {
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(12, 0, 12, 12);
        row->setSpacing(columnSpacing);
        for (const ColumnSpec &spec : columnSpecs())
            row->addWidget(makeColumn(spec, QHBikeBoard::rowsOfColumn(visible, spec, m_groupBy, today()), budget));
        row->addStretch(1);
    } else {
        auto *stack = new QVBoxLayout(content);
        stack->setContentsMargins(12, 0, 12, 12);
        stack->setSpacing(24);
        // The columns are worked out once from all visible rows, so each outline has the same
        // columns in the same order, even where it has no rows for one, and they line up from
        // section to section.
        const QList<ColumnSpec> specs = columnSpecs();
        for (const QString &file : QHBikeBoard::sectionOrder(visible)) {
            Rows rows;
            for (const QHBikeTaskEntry &entry : visible)
                if (entry.fileURL == file)
                    rows.append(entry);
            auto *section = new QVBoxLayout;
            section->setSpacing(8);
            section->addWidget(sectionHeader(file, rows.size()));
            auto *columnsRow = new QHBoxLayout;
            columnsRow->setSpacing(columnSpacing);
            for (const ColumnSpec &spec : specs)
                columnsRow->addWidget(
                    makeColumn(spec, QHBikeBoard::rowsOfColumn(rows, spec, m_groupBy, today()), budget), 0,
                    Qt::AlignTop);
            columnsRow->addStretch(1);
            section->addLayout(columnsRow);
            stack->addLayout(section);
        }
        stack->addStretch(1);
    }
    // The hidden count is complete only after the last column, so its note joins the summary here.
    // The tooltip keeps the full text, while relayoutToolbar puts a copy cut to the label's width
    // on the toolbar.
    m_hiddenCardCount = budget.hidden;
    m_summaryText += QHBikeBoard::hiddenCardNote(m_hiddenCardCount);
    m_summaryLabel->setToolTip(Qt::convertFromPlainText(m_summaryText));
    // The cards of the last rebuild go after this turn: freeing a thousand widgets need not hold up
    // the new board's first paint.
    if (QWidget *old = m_boardScroll->takeWidget()) {
        // takeWidget has handed the old content to this code; leaving it in place would let
        // setWidget delete it at once.
        old->hide();
        old->deleteLater();
    }
    // The scroll area now owns the content. m_content only points to it, and cards() and columns()
    // search there, so they find the new board's widgets and not those waiting to be deleted.
    m_boardScroll->setWidget(content);
    m_content = content;
    relayoutToolbar();
    feedCalendar(visible);
    emit rebuilt();
}

QWidget *QHBikeBoardViewController::sectionHeader(const QString &fileURL, qsizetype count)
{
    // The name is escaped because the label is rich text: an outline called "A<B" would otherwise
    // be read as markup. The count covers all rows of the section, including those the budget
    // leaves out.
    auto *label = new QLabel(colouredDot(QHEditorColors::systemTeal()) + QStringLiteral("&nbsp;")
        + QString(QHBikeBoard::outlineName(fileURL) + QStringLiteral("  ") + QString::number(count)).toHtmlEscaped());
    label->setTextFormat(Qt::RichText);
    label->setFont(QHControlStyle::systemFont(this, 12, QFont::DemiBold));
    return label;
}

// The header counts all rows given, while the budget decides how many become cards. The returned
// widget has no parent until the caller adds it to a layout.
QWidget *QHBikeBoardViewController::makeColumn(
    const ColumnSpec &spec, const Rows &rows, QHBikeBoard::CardBudget &budget)
{
    const QColor colour = QHEditorColors::laneColor(spec.color);
    auto *drop = new QHBikeColumnDropView(colour);
    drop->setObjectName(QStringLiteral("bikeBoardColumn"));
    // column() finds a column by this property, since the header's visible text is HTML with the
    // count in it.
    drop->setProperty("columnTitle", spec.title);
    drop->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *stack = new QVBoxLayout(drop);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    const QHTheme &theme = QHTheme::shared();
    // Escaping comes before the spaces are replaced, or the ampersand of each "&nbsp;" would be
    // escaped as well. "Done" with 3 rows ends up as "Done&nbsp;&nbsp;3".
    auto *title = new QLabel(colouredDot(rows.isEmpty() ? QHEditorColors::withAlpha(colour, 0.35) : colour)
        + QStringLiteral("&nbsp;")
        + QString(spec.title + QStringLiteral("  ") + QString::number(rows.size()))
              .toHtmlEscaped()
              .replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;")));
    title->setTextFormat(Qt::RichText);
    title->setFont(QHControlStyle::systemFont(this, 12, QFont::DemiBold));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, rows.isEmpty() ? theme.lightText() : theme.bodyText());
    title->setPalette(palette);
    header->addWidget(title);
    // The tooltip and the menu both name the value, so a column without one gets no warning.
    if (spec.isUndeclared && spec.value) {
        auto *warning = new QToolButton;
        warning->setAutoRaise(true);
        warning->setIcon(symbolIcon(QStringLiteral("exclamationmark.circle"), QHEditorColors::systemOrange(), 14));
        warning->setAccessibleName(QStringLiteral("Not one of this property's values"));
        // The value can be any text typed in an outline, so it is converted from plain text and
        // cannot act as markup in the tooltip.
        warning->setToolTip(Qt::convertFromPlainText(QStringLiteral("\u201C") + *spec.value
            + QStringLiteral("\u201D is not one of this property's values \u2014 renamed, or typed by hand in Bike. "
                             "Click to move these rows.")));
        // The value is copied because spec is gone by the time of the click. A null menu simply
        // opens nothing.
        connect(warning, &QToolButton::clicked, this, [this, warning, value = *spec.value] {
            if (QMenu *menu = undeclaredMenu(value)) {
                menu->exec(warning->mapToGlobal(QPoint(0, warning->height() + 4)));
                menu->deleteLater();
            }
        });
        header->addWidget(warning);
    }
    header->addStretch(1);
    stack->addLayout(header);

    const int shown = budget.take(rows.size());
    for (int i = 0; i < shown; ++i)
        stack->addWidget(makeCard(rows.at(i)));
    if (shown < rows.size()) {
        auto *more = new QLabel(QHBikeBoard::hiddenCardsNotice(rows.size() - shown));
        more->setObjectName(QStringLiteral("bikeBoardHiddenCards"));
        more->setWordWrap(true);
        more->setAlignment(Qt::AlignCenter);
        more->setFont(QHControlStyle::systemFont(this, 12));
        QPalette light = more->palette();
        light.setColor(QPalette::WindowText, theme.lightText());
        more->setPalette(light);
        stack->addWidget(more);
    }
    // The box is only a picture: it accepts no drops itself, so a card dropped on it reaches the
    // column behind.
    if (rows.isEmpty())
        stack->addWidget(new QHBikeEmptyLaneView(colour));
    stack->addStretch(1);

    QPointer<QHBikeBoardViewController> self(this);
    // The column hands on its value and not its title, and a column without a value passes that on
    // too.
    drop->onDropCard = [self, value = spec.value](const QHBikeBoard::CardDragPayload &payload) {
        if (self)
            self->dropCard(payload, value);
    };
    drop->onRefused = [self] {
        if (self)
            self->beep();
    };
    return drop;
}

// The callbacks hold a copy of the row, so they act on it as it was when the card was made, even
// if m_entries has changed since.
QHBikeCardView *QHBikeBoardViewController::makeCard(const QHBikeTaskEntry &row)
{
    auto *card = new QHBikeCardView(row);
    ++m_cardsMade;
    card->setChips(QHBikeBoard::cardChips(row, today(), m_rebuildProperties, m_rebuildHidden));
    // The selection is kept as file and row id and not as a widget, so it survives a rebuild. A
    // row without an id cannot match.
    card->setSelected(m_selectedKey && row.bikeRowID && m_selectedKey->first == row.fileURL
        && m_selectedKey->second == *row.bikeRowID);
    QPointer<QHBikeBoardViewController> self(this);
    card->onOpen = [self, row] {
        if (self)
            self->openCard(row);
    };
    card->onSelect = [self, row] {
        if (self)
            self->selectCard(row);
    };
    card->onStatusCircle = [self, row] {
        if (self)
            self->statusCircleClicked(row);
    };
    return card;
}

void QHBikeBoardViewController::selectCard(const QHBikeTaskEntry &row)
{
    if (!row.bikeRowID)
        return;
    m_selectedKey = std::pair { row.fileURL, *row.bikeRowID };
    // The pane has its own selected key, set even while it is hidden, so it shows the selection
    // when it is opened.
    m_calendarPane->selectedKey = m_selectedKey;
    m_calendarPane->refreshDayCells();
    // A row without a due date, or with one that does not parse, leaves the calendar as it is.
    // Otherwise the pane is opened first, so that it has its place and width before it scrolls.
    if (const std::optional<QString> due = row.due()) {
        if (const std::optional<QDateTime> day = QHDateOnly::localDate(*due)) {
            if (!m_calendarVisible)
                toggleCalendar();
            m_calendarPane->scrollTo(QHCalendar::current().day(*day), true);
        }
    }
    // Existing cards are only marked again. Without a rebuild, the card that was clicked is still
    // there when its handler returns.
    for (QHBikeCardView *card : cards())
        card->setSelected(card->entry().fileURL == row.fileURL && card->entry().bikeRowID == row.bikeRowID);
}

void QHBikeBoardViewController::feedCalendar(const Rows &visible)
{
    // These are all the visible rows, including those the card budget left out of the columns.
    m_calendarPane->setEntries(visible);
}

void QHBikeBoardViewController::toggleCalendar()
{
    // The flag flips first because the tint and the layout both read it. It holds whether or not
    // the window is shown, which the pane's isVisible would not.
    m_calendarVisible = !m_calendarVisible;
    m_calendarPane->setVisible(m_calendarVisible);
    tintCalendarToggle();
    relayoutToolbar();
}

void QHBikeBoardViewController::tintCalendarToggle()
{
    m_calendarToggle->setIcon(symbolIcon(QStringLiteral("calendar"),
        m_calendarVisible ? QHEditorColors::accent() : QHTheme::shared().tableEditorToolbarTint()));
}

void QHBikeBoardViewController::openCard(const QHBikeTaskEntry &row)
{
    QHBikeBoardOpenOutlines::revealInMainWindow(row);
}

QList<QHBikeCardView *> QHBikeBoardViewController::cards() const
{
    // Searched afresh on each call and empty before the first rebuild. Only rows that got a card
    // are found, not those over the budget.
    return m_content ? m_content->findChildren<QHBikeCardView *>() : QList<QHBikeCardView *>();
}

QList<QHBikeColumnDropView *> QHBikeBoardViewController::columns() const
{
    return m_content ? m_content->findChildren<QHBikeColumnDropView *>() : QList<QHBikeColumnDropView *>();
}

// With a section per outline the same title occurs once in each, and the first one found is
// returned.
QHBikeColumnDropView *QHBikeBoardViewController::column(const QString &title) const
{
    for (QHBikeColumnDropView *view : columns())
        if (view->property("columnTitle").toString() == title)
            return view;
    return nullptr;
}

QHBikeCardView *QHBikeBoardViewController::card(const QString &rowID) const
{
    // The id is compared without its file, so if two outlines share an id the first card found is
    // returned.
    for (QHBikeCardView *view : cards())
        if (view->entry().bikeRowID == rowID)
            return view;
    return nullptr;
}

void QHBikeBoardViewController::presentExperimentalNoticeIfNeeded()
{
    // The member prevents a second notice while one is up, and the stored default keeps it away
    // after it has been accepted. A board without entries or out of sight shows none and sets
    // neither, so a later call can still do it.
    if (m_firstRunNoticePresented || QHUserDefaults::standard().boolForKey(noticeSeenKey) || m_entries.isEmpty()
        || !isWindowVisible())
        return;
    m_firstRunNoticePresented = true;
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("The Bike Board is experimental"),
        QStringLiteral("The Bike Board is experimental"), QMessageBox::NoButton, window());
    box->setInformativeText(defaultNoticeText());
    QPushButton *proceed = box->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Close the Board"), QMessageBox::RejectRole);
    box->setDefaultButton(proceed);
    // The board may be gone when the answer comes. Continue is recorded even then; only closing
    // the window needs the board.
    QPointer<QHBikeBoardViewController> self(this);
    QHAlert::present(box, this, [self, proceed](QAbstractButton *chosen) {
        if (chosen == proceed) {
            QHUserDefaults::standard().setBool(noticeSeenKey, true);
            return;
        }
        if (!self)
            return;
        // Closing does not count as accepting: nothing is stored and the flag is cleared, so the
        // next call can show the notice again.
        self->m_firstRunNoticePresented = false;
        self->window()->close();
    });
}
