/*
 * Runs the sidebar: it holds the lists and counts behind the outline, and the model and cell
 * delegate read rows and cells from it. Change notifications lead to a delayed recount on a worker
 * thread, whose result returns to the main thread and goes through reloadSidebar(), which either
 * refreshes the counts or rebuilds the tree. Selection changes are passed on by signal and
 * delegate unless suppressSelectionDelegate is set, and savedSelectedItem remembers the choice
 * across rebuilds. The constructor builds the widgets; observers and the first load wait until the
 * widget is first shown.
 */
#include "QHContainerOutlineViewController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFiles/QHIconPalette.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHCore/Whiteboards/QHWhiteboardWatcher.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/SidebarOutline/QHCalendarViewController.h"
#include "Quillhive/SidebarOutline/QHCollectionActions.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Sidebar/QHQueryBuilderPopover.h"
#include "Quillhive/SidebarOutline/QHSidebarCellDelegate.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Kind = SidebarItem::Kind;

// Shorthand for rows that need nothing but a kind. A parameter called item hides it, which is why
// methods that need both name their parameter differently, as in itemDidExpand().
SidebarItem item(Kind kind)
{
    return SidebarItem::simple(kind);
}

const QColor systemRed(255, 59, 48);

// The sidebar's debounce on a real clock.
class QHQtSidebarTimer final : public QHSidebarTimer {
public:
    // The connection has no context object, but its sender is a member of this class, so the
    // callback cannot run after the timer object is gone.
    QHQtSidebarTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_work)
                m_work();
        });
    }
    // Replaces the stored work and starts the wait afresh, so of several calls in quick succession
    // only the last one's work runs.
    void schedule(int milliseconds, std::function<void()> work) override
    {
        m_work = std::move(work);
        m_timer.start(milliseconds);
    }
    // The stored work stays in place but does not run until another schedule(), which replaces it.
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_work;
};

// Runs on a pool thread during a recount, so it opens a context of its own on the store instead of
// sharing one with the main thread. Without a store the counts are default ones.
QHSidebarNoteCounts countsOfStore(const std::shared_ptr<QHModelStore> &store)
{
    if (!store)
        return {};
    QHModelContext context(store);
    return QHSidebarNoteCounts::compute(context);
}

// Tints a template image in the given colour. A symbol that yields no image gives an empty icon,
// not a tinted blank.
QIcon symbolIcon(const QString &symbol, qreal pointSize, const QColor &color)
{
    const QPixmap mask = QHSymbolImage::templateImage(symbol, pointSize, qApp->devicePixelRatio());
    return mask.isNull() ? QIcon() : QIcon(QHSymbolImage::tinted(mask, color));
}

} // namespace

QHContainerOutlineViewController::QHContainerOutlineViewController(QWidget *parent)
    : QWidget(parent)
    , m_sources(QHSidebarSources::registered())
    , m_debounce(std::make_unique<QHQtSidebarTimer>())
    , m_countWork(countsOfStore)
{
    setObjectName(QStringLiteral("QHContainerOutlineViewController"));
    // Passes the registered sources through the setter so that the sample rows are filled in
    // before loadView() creates the model that may ask for them.
    setSources(m_sources);
    loadView();
}

// The sources must not be null, since they are used without a test here and throughout the class.
// Sample whiteboards are read at this point and not again by reloadSidebar().
void QHContainerOutlineViewController::setSources(std::shared_ptr<QHSidebarSources> sources)
{
    m_sources = std::move(sources);
    samplesShown = m_sources->sampleWhiteboardsShown();
    sampleItems.clear();
    for (const QString &name : m_sources->sampleWhiteboardNames())
        sampleItems.append(SidebarItem::sampleWhiteboard(name));
}

QHContainerOutlineViewController::~QHContainerOutlineViewController() = default;

// The old timer is destroyed here, and a recount waiting on a QHQtSidebarTimer is dropped with it.
// The new one must not be null, because dataDidChange() uses it untested.
void QHContainerOutlineViewController::setDebounceTimer(std::unique_ptr<QHSidebarTimer> timer)
{
    m_debounce = std::move(timer);
}

// MARK: - Layout

void QHContainerOutlineViewController::loadView()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(32);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 0, 8, 0);
    m_collectionHeaderButton = new QToolButton(header);
    m_collectionHeaderButton->setObjectName(QStringLiteral("collectionHeaderButton"));
    m_collectionHeaderButton->setAutoRaise(true);
    m_collectionHeaderButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont headerFont = m_collectionHeaderButton->font();
    headerFont.setPixelSize(13);
    headerFont.setWeight(QFont::DemiBold);
    m_collectionHeaderButton->setFont(headerFont);
    headerLayout->addWidget(m_collectionHeaderButton, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    root->addWidget(header);

    // The model asks this controller for rows as soon as the view is given it, so the members it
    // reads must already be set.
    m_model = new QHSidebarModel(*this, this);
    m_outlineView = new QHContainerOutlineView(this);
    m_outlineView->setObjectName(QStringLiteral("SidebarOutline"));
    m_outlineView->containerVC = this;
    m_outlineView->setModel(m_model);
    m_outlineView->setItemDelegate(new QHSidebarCellDelegate(*this, m_outlineView));
    root->addWidget(m_outlineView, 1);

    m_calendarContainer = new QWidget(this);
    m_calendarContainer->setObjectName(QStringLiteral("calendarContainer"));
    auto *calendarLayout = new QVBoxLayout(m_calendarContainer);
    calendarLayout->setContentsMargins(0, 0, 0, 0);
    // The hidden state doubles as the record of whether the calendar is open: toggleCalendar() and
    // applyTheme() both read it.
    m_calendarContainer->hide();
    root->addWidget(m_calendarContainer);

    m_bottomBar = new QWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    m_bottomBar->setFixedHeight(44);
    auto *bar = new QGridLayout(m_bottomBar);
    bar->setContentsMargins(0, 0, 10, 0);
    m_calendarToggleButton = new QToolButton(m_bottomBar);
    m_calendarToggleButton->setObjectName(QStringLiteral("calendarToggleButton"));
    m_calendarToggleButton->setAutoRaise(true);
    m_calendarToggleButton->setFixedSize(36, 36);
    m_calendarToggleButton->setIconSize(QSize(22, 22));
    m_calendarToggleButton->setToolTip(QStringLiteral("Toggle daily notes calendar"));
    m_calendarToggleButton->setAccessibleName(QStringLiteral("Toggle Calendar"));
    // The button and the update pill share one grid cell, so the button stays centred whether or
    // not the pill is shown.
    bar->addWidget(m_calendarToggleButton, 0, 0, Qt::AlignCenter);
    m_updatePill = new QPushButton(QStringLiteral("Update"), m_bottomBar);
    m_updatePill->setObjectName(QStringLiteral("updatePill"));
    m_updatePill->setFlat(true);
    QFont pillFont = m_updatePill->font();
    pillFont.setPixelSize(11);
    pillFont.setWeight(QFont::DemiBold);
    m_updatePill->setFont(pillFont);
    m_updatePill->setIconSize(QSize(12, 12));
    m_updatePill->setToolTip(
        QStringLiteral("A new version of Quillhive is ready. Click to see what's new and install it."));
    m_updatePill->setAccessibleName(QStringLiteral("Update available"));
    m_updatePill->setFixedHeight(20);
    // Measured after the font, text and icon size are set, as each of them changes the size hint.
    m_updatePill->setFixedWidth(m_updatePill->sizeHint().width() + 14);
    bar->addWidget(m_updatePill, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    root->addWidget(m_bottomBar);

    connect(m_calendarToggleButton, &QToolButton::clicked, this, [this] { toggleCalendar(); });
    connect(m_updatePill, &QPushButton::clicked, this, [this] { updatePillClicked(); });
    connect(m_collectionHeaderButton, &QToolButton::clicked, this,
        [this] { QHCollectionActions::showMenu(m_collectionHeaderButton); });
    // The selection model comes into being with setModel(), so this must follow it. Giving the
    // view another model would create a new one that is not connected here.
    connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { outlineViewSelectionDidChange(); });
    // The index is turned into an item at once, since handlers work with items, which outlive a
    // model reset.
    connect(m_outlineView, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (const std::optional<SidebarItem> expanded = m_model->item(index))
            itemDidExpand(*expanded);
    });
    connect(m_outlineView, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (const std::optional<SidebarItem> collapsed = m_model->item(index))
            itemDidCollapse(*collapsed);
    });

    refreshCollectionHeader();
    m_updatePill->setVisible(m_sources->updateIsAvailable());
}

// Shows the active collection's name with a symbol for where it lives. With no active collection
// the name falls back to the application's and the symbol to the cloud.
void QHContainerOutlineViewController::refreshCollectionHeader()
{
    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    const QString name = active ? active->name : QStringLiteral("Quillhive");
    // Tests for a missing record first, so the path in the other branch is read only from a record
    // that exists.
    if (!active || active->isCloudSynced)
        m_headerSymbol = QStringLiteral("cloud");
    else
        m_headerSymbol = QHCollectionStore::detectRemovable(active->path) ? QStringLiteral("externaldrive")
                                                                          : QStringLiteral("internaldrive");
    const QColor body = QHTheme::shared().bodyText();
    m_collectionHeaderButton->setIcon(symbolIcon(m_headerSymbol, 11, body));
    m_collectionHeaderButton->setIconSize(QSize(14, 14));
    m_collectionHeaderButton->setText(QStringLiteral("  ") + name + QStringLiteral(" \u2304"));
    QPalette palette = m_collectionHeaderButton->palette();
    palette.setColor(QPalette::ButtonText, body);
    m_collectionHeaderButton->setPalette(palette);
}

// Derives the palette, icons and pill style from the current theme. It also sets
// m_lightAppearance, which cellContent() uses to pick the colour of counts, so it has to run
// before rows are painted in a new theme.
void QHContainerOutlineViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    m_lightAppearance = !QHMacThemeNames::isDark(theme.name());
    // Qt works out the remaining shades from this one button colour; the roles the sidebar relies
    // on are then overwritten with the theme's own colours.
    QPalette palette = m_lightAppearance ? QPalette(QColor(236, 236, 236)) : QPalette(QColor(50, 50, 50));
    const QColor background = theme.containerBackground();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::AlternateBase, background);
    palette.setColor(QPalette::Text, theme.containerCellTitle());
    palette.setColor(QPalette::WindowText, theme.containerCellTitle());
    // The rows draw their own selection in the theme's colour.
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    m_outlineView->setPalette(palette);
    m_outlineView->viewport()->setAutoFillBackground(true);

    // Keeps to the same rule as toggleCalendar(): accent colour while the calendar is open, light
    // text colour while it is closed.
    const QColor toggleTint = m_calendarContainer->isHidden() ? theme.lightText() : theme.accentText();
    m_calendarToggleButton->setIcon(symbolIcon(QStringLiteral("calendar"), 18, toggleTint));
    const QColor accent = theme.accentText();
    m_updatePill->setIcon(symbolIcon(QStringLiteral("arrow.down.circle.fill"), 11, accent));
    QColor pillBackground = accent;
    pillBackground.setAlphaF(0.14f);
    // HexArgb writes the opacity into the colour string. The default format leaves it out, and the
    // pill would get a solid background in the same colour as its text.
    m_updatePill->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; "
                                               "border-radius: 10px; padding: 0 4px; }")
                                    .arg(accent.name(QColor::HexArgb), pillBackground.name(QColor::HexArgb)));
}

void QHContainerOutlineViewController::themeDidChange()
{
    applyTheme();
    refreshCollectionHeader();
    // Cell colours are looked up while painting, so a repaint is enough and the model need not be
    // reset.
    m_outlineView->viewport()->update();
}

void QHContainerOutlineViewController::updateAvailabilityChanged()
{
    m_updatePill->setVisible(m_sources->updateIsAvailable());
}

void QHContainerOutlineViewController::updatePillClicked()
{
    m_sources->checkForUpdates(m_updatePill);
}

// Creates the calendar on opening and deletes it on closing, so no calendar object exists while
// the container is hidden.
void QHContainerOutlineViewController::toggleCalendar()
{
    if (!m_calendarContainer)
        return;
    const QHTheme &theme = QHTheme::shared();
    // isHidden() reports the container's own state. isVisible() would also be false whenever the
    // sidebar itself is not on screen.
    if (m_calendarContainer->isHidden()) {
        m_calendarVC = new QHCalendarViewController(m_calendarContainer);
        m_calendarContainer->layout()->addWidget(m_calendarVC);
        m_calendarContainer->show();
        m_calendarToggleButton->setIcon(symbolIcon(QStringLiteral("calendar"), 18, theme.accentText()));
    } else {
        m_calendarContainer->hide();
        m_calendarToggleButton->setIcon(symbolIcon(QStringLiteral("calendar"), 18, theme.lightText()));
        // Deleting the widget also takes it out of the container's layout, ready for a new one
        // next time.
        delete m_calendarVC.data();
    }
}

// MARK: - Set-up and observers

void QHContainerOutlineViewController::observe()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    // Ties a notification name to a member function without arguments. Delivery is on the main
    // thread because the handlers touch widgets and unguarded members.
    const auto on = [&](const QString &name, void (QHContainerOutlineViewController::*handler)()) {
        center.addObserver(name, this, QHNotificationCenter::Delivery::mainThread,
            [this, handler](const QHNotification &) { (this->*handler)(); });
    };
    using C = QHContainerOutlineViewController;
    on(QHImportActivity::didFinishNotification, &C::importDidFinish);
    on(QStringLiteral("com.quillhive.cacheRebuilt"), &C::dataDidChange);
    on(QStringLiteral("com.quillhive.updateAvailabilityChanged"), &C::updateAvailabilityChanged);
    on(QStringLiteral("com.quillhive.tagsChanged"), &C::dataDidChange);
    on(qhQueriesChanged, &C::dataDidChange);
    on(QStringLiteral("com.quillhive.noteRenamed"), &C::dataDidChange);
    on(QStringLiteral("com.quillhive.databaseViewsChanged"), &C::dataDidChange);
    on(qhThemeChanged, &C::themeDidChange);
    on(QStringLiteral("com.quillhive.taskListsChanged"), &C::taskListsDidChange);
    on(QStringLiteral("com.quillhive.whiteboardsChanged"), &C::refreshWhiteboards);
    on(qhCollectionDidSwitch, &C::collectionDidSwitch);
    on(QStringLiteral("qhExternalFilesEnabledChanged"), &C::dataDidChange);
    // Focus moving in or out of the outline changes how the focused window looks.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        const bool focused = isOutlineFocused();
        // Focus also moves between widgets elsewhere in the application; only a change in the
        // outline's own state needs a repaint.
        if (focused == lastKnownEmphasized)
            return;
        lastKnownEmphasized = focused;
        m_outlineView->viewport()->update();
    });
}

// Does the first load, once, on the first show event. Later show events find m_loaded set and
// return, so observers are not registered twice.
void QHContainerOutlineViewController::viewDidLoad()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // Observing starts before the data is read, so a change announced during the load is not
    // missed.
    observe();
    applyTheme();
    whiteboardItems.clear();
    reloadSidebar();
    for (const SidebarItem &section : sectionItems())
        expand(section);
    const QModelIndex allNotes = indexOf(item(Kind::allNotes));
    if (allNotes.isValid())
        selectOnly(allNotes, false);
    refreshWhiteboards();
}

void QHContainerOutlineViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    viewDidLoad();
}

// True when the window is active and the focus is on the outline or on a widget inside it.
bool QHContainerOutlineViewController::isOutlineFocused() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || !window()->isActiveWindow())
        return false;
    return focus == m_outlineView || m_outlineView->isAncestorOf(focus);
}

// MARK: - Reload

QList<SidebarItem> QHContainerOutlineViewController::sectionItems() const
{
    QList<SidebarItem> sections { SidebarItem::sectionHeader(SidebarSection::library),
        SidebarItem::sectionHeader(SidebarSection::tags) };
    // The setting only swaps the first two sections; external files, when shown, stay last. It is
    // read on each call, so a new order appears once the model is reloaded.
    if (QHUserDefaults::standard().boolForKey(QStringLiteral("tagsFirst")))
        std::swap(sections[0], sections[1]);
    if (showExternalFilesSection)
        sections.append(SidebarItem::sectionHeader(SidebarSection::externalFiles));
    return sections;
}

std::optional<QHDocListFilter> QHContainerOutlineViewController::filter(const SidebarItem &item) const
{
    return SidebarItems::filter(item, tagChildrenByPath);
}

// Tells an empty folder from one that cannot be read. A folder that does not exist counts as
// readable, since it simply holds no queries; an existing one needs the execute permission as
// well, which Unix requires for entering a directory.
bool QHContainerOutlineViewController::queriesFolderReadable() const
{
    const QFileInfo folder(QHQueryStore::shared().directory());
    if (!folder.exists())
        return true;
    return folder.isDir() && folder.isReadable() && folder.isExecutable();
}

// Rebuilds the lists and counts first and then brings the view up to date, because the model reads
// its rows from these members. A recount hands in its counts; without them they are computed here,
// on the calling thread.
void QHContainerOutlineViewController::reloadSidebar(const std::optional<QHSidebarNoteCounts> &given)
{
    std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    const QHSidebarNoteCounts counts = given ? *given : QHSidebarNoteCounts::compute(*context);

    // The order of this list is the order of the rows in the library section.
    libraryItems = { item(Kind::allNotes), item(Kind::untagged), item(Kind::favouriteNotes), item(Kind::dailyNotes),
        item(Kind::tasks), item(Kind::favourites), item(Kind::databaseViews), item(Kind::whiteboards),
        item(Kind::archived), item(Kind::trash) };
    // Counts are overwritten in place and looked up by item in cellContent(), so they must be
    // stored before the view is told to repaint.
    noteCounts[item(Kind::allNotes)] = counts.allNotes;
    noteCounts[item(Kind::untagged)] = counts.untagged;
    noteCounts[item(Kind::favouriteNotes)] = counts.favourites;
    noteCounts[item(Kind::dailyNotes)] = counts.dailyNotes;
    noteCounts[item(Kind::archived)] = counts.archived;
    noteCounts[item(Kind::trash)] = counts.trash;

    tagRecordsByText.clear();
    // A failed fetch leaves no tag records at all instead of some of them; cellContent() then
    // takes symbols and colours from the icon store or its defaults.
    try {
        for (const std::shared_ptr<QHTag> &tag : context->fetch<QHTag>())
            tagRecordsByText.insert(tag->text(), tag);
    } catch (const QHModelError &) {
        tagRecordsByText.clear();
    }

    // An empty answer empties the rows when the folder could be read (the last query was
    // deleted); only a folder that cannot be read keeps the rows that were listed.
    const QList<QHSavedQuery> queries = QHQueryStore::shared().loadAll();
    // With three queries listed and an empty answer, an unreadable folder keeps the three rows,
    // while a readable or missing folder clears them.
    if (!(queries.isEmpty() && !savedQueryItems.isEmpty() && !queriesFolderReadable())) {
        savedQueryCache.clear();
        savedQueryItems.clear();
        for (const QHSavedQuery &query : queries) {
            savedQueryCache.insert(query.id, query);
            savedQueryItems.append(SidebarItem::savedQuery(query.id, query.name));
        }
    }

    databaseViewItems.clear();
    for (const QHSidebarDatabaseView &view : m_sources->databaseViews())
        databaseViewItems.append(SidebarItem::databaseView(view.id, view.name));

    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    // External folders belong to the default collection alone; in another one the section
    // disappears even when the setting is on.
    showExternalFilesSection = m_sources->externalFilesEnabled() && active && active->isDefault;
    // Forgets the subfolder listings, so the next request for a folder's children asks the sources
    // again.
    externalChildCache.clear();
    buildExternalRootItems();
    buildTagTree(counts.tagNodes);

    // Summarises which rows exist, so it has to be taken after the lists above are complete.
    // Whiteboards are not part of it.
    QSet<QString> fingerprint = SidebarItems::structureFingerprint(
        counts.tagNodes, savedQueryItems, databaseViewItems, showExternalFilesSection, externalRootItems);
    // The first load always takes the long way, since no expansion has been set up yet.
    if (didSeedSectionExpansion && fingerprint == structureFingerprint) {
        // Counts alone: the rows, what is open, the selection and the scroll place all stay.
        m_model->countsChanged();
        m_outlineView->viewport()->update();
        return;
    }

    ++m_fullReloads;
    structureFingerprint = std::move(fingerprint);
    // What is open must be read before the model is reset, because the view loses its open rows
    // with the reset.
    const QSet<QString> expandedPaths = expandedTagPaths();
    // The order matters: closed[0] to closed[3] below refer to these groups by position.
    const SidebarItem groups[]
        = { item(Kind::favourites), item(Kind::databaseViews), item(Kind::whiteboards), item(Kind::sampleWhiteboards) };
    bool closed[4];
    if (didSeedSectionExpansion) {
        // isExpanded() is false for a group without a visible row, so such a group counts as
        // closed.
        for (int i = 0; i < 4; ++i)
            closed[i] = !isExpanded(groups[i]);
    } else {
        didSeedSectionExpansion = true;
        // At the first load the setting decides for the three library groups. Samples are marked
        // open, though they show only if their parent group is open too.
        const bool collapse = QHEditorSettings::shared().collapseLibrarySectionsOnLaunch();
        closed[0] = closed[1] = closed[2] = collapse;
        closed[3] = false;
    }

    // Tells itemDidExpand() to leave the selection alone while the rows are being opened again.
    m_reloading = true;
    m_model->reload();
    // Sections come first: expand() finds a row only if its parents are already open.
    for (const SidebarItem &section : sectionItems())
        expand(section);
    if (!savedQueryItems.isEmpty() && !closed[0])
        expand(groups[0]);
    if (!databaseViewItems.isEmpty() && !closed[1])
        expand(groups[1]);
    // Samples sit inside the whiteboards group and can only be opened after it. Samples alone are
    // enough to open the group when there are no whiteboards.
    if ((!whiteboardItems.isEmpty() || samplesShown) && !closed[2]) {
        expand(groups[2]);
        if (samplesShown && !closed[3])
            expand(groups[3]);
    }
    restoreTagExpansion(tagRoots, expandedPaths);
    m_reloading = false;
    // The note list already shows this choice, so selecting it again after a rebuild must not be
    // announced as a new one.
    suppressSelectionDelegate = true;
    restoreSelection();
    suppressSelectionDelegate = false;
}

// A folder whose path is unknown or no longer a directory keeps its place as an unavailable row.
// The row for adding a folder closes the list, and is the only one when no folders are set up.
void QHContainerOutlineViewController::buildExternalRootItems()
{
    externalRootItems.clear();
    if (!showExternalFilesSection)
        return;
    for (const QHSidebarExternalFolder &folder : m_sources->externalFolders()) {
        const std::optional<QString> path = m_sources->externalFolderPath(folder.id);
        if (path && QFileInfo(*path).isDir())
            externalRootItems.append(SidebarItem::externalFolder(folder.id, folder.displayName));
        else
            externalRootItems.append(SidebarItem::externalUnavailable(folder.id, folder.displayName));
    }
    externalRootItems.append(item(Kind::externalAddFolder));
}

// Keeps the roots for the top rows of the tags section and a map from path to children, so that
// children() can answer for a nested tag without walking the tree.
void QHContainerOutlineViewController::buildTagTree(const QHash<QString, int> &tagNodes)
{
    SidebarTagTree tree = SidebarTagTree::build(tagNodes);
    tagRoots = std::move(tree.roots);
    tagChildrenByPath = std::move(tree.childrenByPath);
    for (const std::shared_ptr<TagTreeNode> &root : std::as_const(tagRoots))
        recordTagCounts(root);
}

// Stores the count of each tag in the subtree under the same item that the row carries, which is
// the key cellContent() looks up. Uses a list of pending nodes in place of recursion.
void QHContainerOutlineViewController::recordTagCounts(const std::shared_ptr<TagTreeNode> &root)
{
    QList<std::shared_ptr<TagTreeNode>> pending { root };
    while (!pending.isEmpty()) {
        const std::shared_ptr<TagTreeNode> node = pending.takeLast();
        noteCounts[node->item()] = node->noteCount;
        pending.append(node->children);
    }
}

// Collects paths, not indexes, as indexes do not survive the reset. A tag open inside a closed
// parent has no visible row and is not collected.
QSet<QString> QHContainerOutlineViewController::expandedTagPaths() const
{
    QSet<QString> paths;
    for (const QModelIndex &index : m_outlineView->visibleRows()) {
        const std::optional<SidebarItem> row = m_model->item(index);
        if (row && row->kind() == Kind::tagNode && m_outlineView->isExpanded(index))
            paths.insert(row->path());
    }
    return paths;
}

void QHContainerOutlineViewController::restoreTagExpansion(
    const QList<std::shared_ptr<TagTreeNode>> &, const QSet<QString> &expandedPaths)
{
    if (expandedPaths.isEmpty())
        return;
    // The model's tag rows in the order of the tree, parents before children, open or not.
    const QModelIndex tags = [&] {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex index = m_model->index(row, 0);
            if (m_model->item(index) == SidebarItem::sectionHeader(SidebarSection::tags))
                return index;
        }
        return QModelIndex();
    }();
    if (!tags.isValid())
        return;
    QList<QModelIndex> pending;
    // Rows are added last to first because takeLast() works from the end: with three rows, 2, 1, 0
    // go in and 0 comes out first.
    for (int row = m_model->rowCount(tags) - 1; row >= 0; --row)
        pending.append(m_model->index(row, 0, tags));
    while (!pending.isEmpty()) {
        const QModelIndex index = pending.takeLast();
        const std::optional<SidebarItem> node = m_model->item(index);
        if (!node || node->kind() != Kind::tagNode)
            continue;
        if (expandedPaths.contains(node->path()))
            m_outlineView->expand(index);
        // Only a subtree that holds an open path needs its rows made.
        bool holdsOpen = false;
        // The slash keeps the test to real descendants: for "work" it matches "work/home" but not
        // "workshop".
        const QString below = node->path() + u'/';
        for (const QString &path : expandedPaths)
            if (path.startsWith(below)) {
                holdsOpen = true;
                break;
            }
        if (!holdsOpen)
            continue;
        // Asking for the row count loads the child nodes, which is why tags with nothing open
        // below them were skipped above.
        for (int row = m_model->rowCount(index) - 1; row >= 0; --row)
            pending.append(m_model->index(row, 0, index));
    }
}

// Goes back to the remembered item if it has a visible row, otherwise to All Notes, and clears the
// selection if that is not visible either. Called with the selection silenced, it leaves
// savedSelectedItem untouched, so the remembered row can still return later.
void QHContainerOutlineViewController::restoreSelection()
{
    if (savedSelectedItem) {
        const QModelIndex saved = indexOf(*savedSelectedItem);
        if (saved.isValid()) {
            selectOnly(saved, true);
            return;
        }
    }
    const QModelIndex allNotes = indexOf(item(Kind::allNotes));
    if (allNotes.isValid())
        selectOnly(allNotes, false);
    else
        m_outlineView->selectionModel()->clearSelection();
}

// MARK: - Recount

void QHContainerOutlineViewController::dataDidChange()
{
    // An import can change many notes; one flag stands for every change until importDidFinish()
    // asks for a single recount.
    if (QHImportActivity::isActive()) {
        recountDeferredByImport = true;
        return;
    }
    // Each change restarts the wait. Changes at 0, 50 and 120 milliseconds lead to one recount at
    // about 320.
    m_debounce->cancel();
    // The work may fire after the controller is gone, so it holds a guarded pointer.
    QPointer<QHContainerOutlineViewController> self(this);
    m_debounce->schedule(200, [self] {
        if (self)
            self->startRecount();
    });
}

void QHContainerOutlineViewController::importDidFinish()
{
    if (!recountDeferredByImport)
        return;
    recountDeferredByImport = false;
    // Takes the usual path, so changes announced right after the import are still gathered into
    // the same recount.
    dataDidChange();
}

// Runs one recount at a time. A request made while one is under way only sets a flag, so five such
// requests cause one further run, which sees the latest data.
void QHContainerOutlineViewController::startRecount()
{
    if (recountRunning) {
        recountPending = true;
        return;
    }
    recountRunning = true;
    ++m_recountsStarted;
    // Remembers which collection the count belongs to; finishRecount() compares it with the
    // current value.
    const int generation = recountGeneration;
    // The shared pointer keeps the store alive for the worker, even if the application moves to
    // another collection meanwhile.
    const std::shared_ptr<QHModelStore> store = QHModelContainer::shared().container();
    QPointer<QHContainerOutlineViewController> self(this);
    // A copy goes to the worker, which therefore reads no member of the controller from its own
    // thread.
    CountWork work = m_countWork;
    QThreadPool::globalInstance()->start([self, store, work, generation] {
        const QHSidebarNoteCounts counts = work(store);
        // The call is posted to qApp because the controller may be gone by then. The guarded
        // pointer is tested on the main thread, where the controller is also destroyed.
        QMetaObject::invokeMethod(
            qApp,
            [self, counts, generation] {
                if (self)
                    self->finishRecount(counts, generation);
            },
            Qt::QueuedConnection);
    });
}

void QHContainerOutlineViewController::finishRecount(const QHSidebarNoteCounts &counts, int generation)
{
    // Cleared before anything else, as startRecount() below would otherwise take the finished run
    // for a running one and merely set the pending flag again.
    recountRunning = false;
    // Counts begun before a collection switch describe the old collection and are dropped. The
    // pending request is still honoured.
    if (generation == recountGeneration)
        reloadSidebar(counts);
    if (recountPending) {
        recountPending = false;
        startRecount();
    }
}

// Clears what belongs to the old collection, then loads the new one at once without the usual
// delay.
void QHContainerOutlineViewController::collectionDidSwitch()
{
    refreshCollectionHeader();
    savedSelectedItem.reset();
    savedQueryCache.clear();
    // These must be emptied before reloadSidebar(), which keeps listed queries if the new folder
    // cannot be read and would carry the old collection's rows over.
    savedQueryItems.clear();
    databaseViewItems.clear();
    // The new folder gets a watcher of its own with the refresh.
    whiteboardMonitor.reset();
    whiteboardItems.clear();
    refreshWhiteboards();
    // Makes a recount that is still running against the old store come back with an outdated
    // number.
    ++recountGeneration;
    reloadSidebar();
    // The reload selects silently, so this is what tells the note list to show the new collection.
    selectAllNotes();
}

void QHContainerOutlineViewController::taskListsDidChange()
{
    // If the Tasks row is not visible the index is invalid, and rowChanged() ignores it.
    m_model->rowChanged(indexOf(item(Kind::tasks)));
}

// MARK: - Data source

QList<SidebarItem> QHContainerOutlineViewController::children(const std::optional<SidebarItem> &parent)
{
    // No parent means the top level. The model keeps each answer in its nodes until the next
    // reload, so a changed list reaches the rows only through a model reset.
    if (!parent)
        return sectionItems();
    QList<SidebarItem> result;
    switch (parent->kind()) {
    case Kind::sectionHeader:
        switch (parent->section()) {
        case SidebarSection::library:
            return libraryItems;
        case SidebarSection::tags:
            for (const std::shared_ptr<TagTreeNode> &node : std::as_const(tagRoots))
                result.append(node->item());
            return result;
        case SidebarSection::externalFiles:
            return externalRootItems;
        }
        return result;
    case Kind::tagNode:
        // A tag without children may be missing from the map; value() then gives an empty list.
        for (const std::shared_ptr<TagTreeNode> &node : tagChildrenByPath.value(parent->path()))
            result.append(node->item());
        return result;
    case Kind::externalFolder:
    case Kind::externalDir:
        return externalChildren(*parent);
    case Kind::favourites:
        return savedQueryItems;
    case Kind::databaseViews:
        return databaseViewItems;
    case Kind::whiteboards:
        result = whiteboardItems;
        // Samples form a group of their own, placed after the person's whiteboards.
        if (samplesShown)
            result.append(item(Kind::sampleWhiteboards));
        return result;
    case Kind::sampleWhiteboards:
        return sampleItems;
    default:
        return result;
    }
}

// Decides whether a row gets an arrow. Sections and the samples group have one even when empty;
// the other groups need at least one child. For an external folder this means listing its
// subfolders, one level ahead of what is open.
bool QHContainerOutlineViewController::isItemExpandable(const SidebarItem &item)
{
    switch (item.kind()) {
    case Kind::sectionHeader:
    case Kind::sampleWhiteboards:
        return true;
    case Kind::tagNode:
    case Kind::externalFolder:
    case Kind::externalDir:
    case Kind::favourites:
    case Kind::databaseViews:
    case Kind::whiteboards:
        return !children(item).isEmpty();
    default:
        return false;
    }
}

// Headers and unavailable folders cannot be selected. Group rows can, but
// restoreSelectionAfterGroupClick() moves the selection back after a click.
bool QHContainerOutlineViewController::shouldSelectItem(const SidebarItem &item) const
{
    return item.kind() != Kind::sectionHeader && item.kind() != Kind::externalUnavailable;
}

QList<SidebarItem> QHContainerOutlineViewController::externalChildren(const SidebarItem &parent)
{
    if (parent.kind() != Kind::externalFolder && parent.kind() != Kind::externalDir)
        return {};
    const QString relativePath = parent.kind() == Kind::externalDir ? parent.path() : QString();
    // The key joins the folder's id and the path inside it. For the folder itself the path is
    // empty, so its key ends in the slash.
    const QString key = SidebarItems::idText(parent.id()) + u'/' + relativePath;
    const auto cached = externalChildCache.constFind(key);
    if (cached != externalChildCache.cend())
        return *cached;
    QList<SidebarItem> rows;
    if (m_sources->knowsExternalFolder(parent.id()))
        for (const QHSidebarExternalDir &dir : m_sources->externalSubfolders(parent.id(), relativePath))
            rows.append(SidebarItem::externalDir(parent.id(), dir.relativePath, dir.name));
    // Empty answers are stored too, so a folder without subfolders is not listed again each time
    // its arrow is drawn. reloadSidebar() clears the cache.
    externalChildCache.insert(key, rows);
    return rows;
}

// MARK: - Cells

QHSidebarCellContent QHContainerOutlineViewController::cellContent(const SidebarItem &item) const
{
    const QHTheme &theme = QHTheme::shared();
    const QColor secondary = m_lightAppearance ? QColor(0, 0, 0, 128) : QColor(255, 255, 255, 140);
    QHSidebarCellContent content;
    content.titleColor = theme.containerCellTitle();
    content.iconTint = theme.lightText();
    content.countColor = secondary;
    // Set by the rows whose number comes from noteCounts; the lookup itself is done once, after
    // the switch.
    bool counted = false;
    const auto set = [&](const char *symbol, const QString &title) {
        content.symbol = QString::fromLatin1(symbol);
        content.title = title;
    };
    switch (item.kind()) {
    case Kind::sectionHeader:
        content.title = item.section() == SidebarSection::library ? QStringLiteral("COLLECTION")
            : item.section() == SidebarSection::tags              ? QStringLiteral("TAGS")
                                                                  : QStringLiteral("EXTERNAL FILES");
        content.titleColor = theme.lightText();
        // Headers leave here with neither symbol nor count.
        return content;
    case Kind::savedQuery: {
        // The query is looked up by id for its icon. If it is not cached, or has no icon settings,
        // the row gets a magnifying glass and a colour worked out from its name.
        const auto query = savedQueryCache.constFind(item.id());
        const bool known = query != savedQueryCache.cend();
        content.symbol = known && query->symbolName ? *query->symbolName : QStringLiteral("magnifyingglass");
        const QString tint
            = known && query->tintColorName ? *query->tintColorName : QHIconPalette::autoColorKey(item.name());
        content.tint = QHIconPickerPopover::tintColor(tint);
        content.drawnIcon = true;
        content.title = item.name();
        break;
    }
    case Kind::databaseView:
        set("tablecells", item.name());
        break;
    case Kind::whiteboard:
    case Kind::sampleWhiteboard:
        set("rectangle.connected.to.line.below", item.name());
        break;
    case Kind::tagNode: {
        // Symbol and colour are settled separately: the tag's record comes first, then the icon
        // store, then a default. One may come from the record and the other from the store.
        const std::shared_ptr<QHTag> tag = tagRecordsByText.value(item.path());
        const std::optional<QHTagIconEntry> entry = QHTagIconStore::shared().entry(item.path());
        std::optional<QString> symbol = tag ? tag->symbolName() : std::nullopt;
        if (!symbol && entry)
            symbol = entry->symbolName;
        std::optional<QString> tint = tag ? tag->tintColorName() : std::nullopt;
        if (!tint && entry)
            tint = entry->tintColorName;
        content.symbol = symbol.value_or(QStringLiteral("tag"));
        // The automatic colour depends on the full path, not the last part, so "work/home" and
        // "private/home" are looked up as different tags.
        content.tint = QHIconPickerPopover::tintColor(tint.value_or(QHIconPalette::autoColorKey(item.path())));
        content.drawnIcon = true;
        content.title = item.name();
        content.iconTint = theme.accentText();
        content.mediumWeight = true;
        counted = true;
        break;
    }
    case Kind::externalFolder:
    case Kind::externalDir:
        set("folder", item.name());
        content.iconTint = theme.accentText();
        content.externalFont = true;
        break;
    case Kind::externalUnavailable:
        set("exclamationmark.triangle", item.name());
        content.iconTint = theme.accentText();
        content.externalFont = true;
        break;
    case Kind::allNotes:
        set("note.text", QStringLiteral("All Notes"));
        counted = true;
        break;
    case Kind::untagged:
        set("tag.slash", QStringLiteral("Untagged"));
        counted = true;
        break;
    case Kind::favouriteNotes:
        set("star", QStringLiteral("Favourites"));
        counted = true;
        break;
    case Kind::dailyNotes:
        set("calendar", QStringLiteral("Daily Notes"));
        counted = true;
        break;
    case Kind::tasks: {
        set("checklist", QStringLiteral("Tasks"));
        const std::optional<QHSidebarTodayTasks> today = m_sources->todayTasks();
        // No number is shown for zero tasks. With three tasks due and one of them overdue, the row
        // shows a red 3.
        if (today && today->count >= 1)
            content.countText = QString::number(today->count);
        if (today && today->overdue > 0)
            content.countColor = systemRed;
        break;
    }
    // The names mislead here: this kind is the group of saved queries, while favouriteNotes above
    // is the row titled Favourites.
    case Kind::favourites:
        set("line.3.horizontal.decrease.circle", QStringLiteral("Queries"));
        // A title that is not empty is also what makes mousePressEvent() treat the right end of
        // the row as a button.
        content.addButtonTitle = QStringLiteral("New Query");
        break;
    case Kind::databaseViews:
        set("tablecells", QStringLiteral("Database Views"));
        content.addButtonTitle = QStringLiteral("New Database View");
        break;
    case Kind::whiteboards:
        set("rectangle.connected.to.line.below", QStringLiteral("Whiteboards"));
        content.addButtonTitle = QStringLiteral("New Whiteboard");
        break;
    case Kind::sampleWhiteboards:
        set("sparkles.rectangle.stack", QStringLiteral("Samples"));
        break;
    case Kind::archived:
        set("archivebox", QStringLiteral("Archived"));
        counted = true;
        break;
    case Kind::trash:
        set("trash", QStringLiteral("Trash"));
        counted = true;
        break;
    case Kind::externalAddFolder:
        set("plus.circle", QStringLiteral("Add Folder\u2026"));
        break;
    }
    if (counted) {
        const auto count = noteCounts.constFind(item);
        // Zero and a missing entry look the same: no number at all.
        if (count != noteCounts.cend() && *count > 0)
            content.countText = QString::number(*count);
    }
    return content;
}

// The rectangle is in viewport coordinates, so the query builder is anchored to the viewport and
// not to the outline around it.
void QHContainerOutlineViewController::addButtonClicked(const SidebarItem &item, const QRect &buttonRect)
{
    switch (item.kind()) {
    case Kind::favourites:
        presentQueryBuilder(buttonRect, m_outlineView->viewport(), Qt::RightEdge);
        break;
    case Kind::databaseViews:
        if (window())
            m_sources->promptNewDatabaseView(window());
        break;
    case Kind::whiteboards:
        m_sources->promptNewWhiteboard(window());
        break;
    default:
        break;
    }
}

// MARK: - Selection, clicks and expansion

std::optional<SidebarItem> QHContainerOutlineViewController::selectedItem() const
{
    const QModelIndexList selected = m_outlineView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return m_model->item(selected.first());
}

// Searches visible rows only, so an item inside a closed parent gives an invalid index. Callers
// that need such a row must open its parents first.
QModelIndex QHContainerOutlineViewController::indexOf(const SidebarItem &wanted) const
{
    for (const QModelIndex &index : m_outlineView->visibleRows())
        if (m_model->item(index) == wanted)
            return index;
    return {};
}

// Returns the position among visible rows, counted across levels; this is not the row number a
// model index carries.
std::optional<int> QHContainerOutlineViewController::row(const SidebarItem &wanted) const
{
    const QList<QModelIndex> rows = m_outlineView->visibleRows();
    for (int i = 0; i < rows.size(); ++i)
        if (m_model->item(rows[i]) == wanted)
            return i;
    return std::nullopt;
}

bool QHContainerOutlineViewController::isExpanded(const SidebarItem &item) const
{
    const QModelIndex index = indexOf(item);
    return index.isValid() && m_outlineView->isExpanded(index);
}

// Does nothing when the row is not visible, which makes the order of calls matter: parent before
// child.
void QHContainerOutlineViewController::expand(const SidebarItem &item)
{
    const QModelIndex index = indexOf(item);
    if (index.isValid())
        m_outlineView->expand(index);
}

// Selects one row and leaves the scroll position alone unless asked. It triggers
// outlineViewSelectionDidChange() if the selection changes, so callers that want silence set
// suppressSelectionDelegate around it.
void QHContainerOutlineViewController::selectOnly(const QModelIndex &index, bool scroll)
{
    const bool autoScroll = m_outlineView->hasAutoScroll();
    // With auto-scroll on, the view would bring the new current row into sight by itself.
    m_outlineView->setAutoScroll(false);
    m_outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_outlineView->setAutoScroll(autoScroll);
    if (scroll)
        m_outlineView->scrollTo(index);
}

void QHContainerOutlineViewController::tellSelect(const QHDocListFilter &filter)
{
    emit didSelectFilter(filter);
    if (delegate)
        delegate->containerDidSelect(filter);
}

void QHContainerOutlineViewController::tellTasks()
{
    emit didSelectTasks();
    if (delegate)
        delegate->containerDidSelectTasks();
}

// Passes a new selection on to the note list. Only rows that stand for a list are stored in
// savedSelectedItem; groups, whiteboards and database views leave it unchanged, so there is a row
// to return to after they are clicked.
void QHContainerOutlineViewController::outlineViewSelectionDidChange()
{
    // The selected fill is as wide as the viewport, so the whole viewport is repainted, even when
    // the rest of the method is silenced.
    m_outlineView->viewport()->update();
    const std::optional<SidebarItem> selected = selectedItem();
    if (!selected || suppressSelectionDelegate)
        return;
    switch (selected->kind()) {
    case Kind::savedQuery:
    case Kind::tagNode:
    case Kind::allNotes:
    case Kind::untagged:
    case Kind::favouriteNotes:
    case Kind::dailyNotes:
    case Kind::archived:
    case Kind::trash:
        savedSelectedItem = selected;
        if (const std::optional<QHDocListFilter> shown = filter(*selected))
            tellSelect(*shown);
        break;
    case Kind::tasks:
        savedSelectedItem = selected;
        tellTasks();
        break;
    case Kind::externalFolder:
    case Kind::externalDir: {
        savedSelectedItem = selected;
        // The folder itself is reported with an empty path, a subfolder with its path inside that
        // folder.
        const QString relativePath = selected->kind() == Kind::externalDir ? selected->path() : QString();
        emit didSelectExternalFolder(selected->id(), relativePath, selected->name());
        if (delegate)
            delegate->containerDidSelectExternalFolder(selected->id(), relativePath, selected->name());
        break;
    }
    default:
        break;
    }
}

void QHContainerOutlineViewController::outlineViewClicked(const QModelIndex &index, bool onDisclosure)
{
    // The item is copied out first, because activation may change the tree and leave the index
    // without a node. A press on the arrow was already handled by the tree view; toggling here as
    // well would undo it.
    const std::optional<SidebarItem> clicked = m_model->item(index);
    if (!clicked || onDisclosure)
        return;
    activate(*clicked, false);
    restoreSelectionAfterGroupClick(*clicked);
}

// Acts on a row apart from selecting it. toggleFolders is false for a plain click, which only
// selects a tag or folder, and true for the Return key, which also opens or closes it.
void QHContainerOutlineViewController::activate(const SidebarItem &item, bool toggleFolders)
{
    switch (item.kind()) {
    case Kind::databaseView:
        m_sources->showDatabaseView(item.id());
        break;
    case Kind::whiteboard:
        // completeBaseName() drops only the last suffix: "plan.v2.board" becomes "plan.v2".
        m_sources->openWhiteboard({ item.path(), QFileInfo(item.path()).completeBaseName() });
        break;
    case Kind::sampleWhiteboard:
        if (const std::optional<QHSidebarWhiteboardFile> sample = m_sources->sampleWhiteboard(item.name()))
            m_sources->openWhiteboard(*sample);
        break;
    case Kind::tagNode:
    case Kind::externalFolder:
    case Kind::externalDir:
        if (toggleFolders && isItemExpandable(item))
            toggleExpansion(item);
        break;
    // Clicking a Tasks row that is already selected changes no selection, so the task list is
    // announced from here as well.
    case Kind::tasks:
        if (delegate)
            delegate->containerDidSelectTasks();
        emit didSelectTasks();
        break;
    case Kind::favourites:
        // An empty group has nothing to open, so the click offers to create the first query
        // instead.
        if (savedQueryItems.isEmpty())
            presentNewQueryBuilder();
        else
            toggleExpansion(item);
        break;
    case Kind::databaseViews:
        if (!databaseViewItems.isEmpty())
            toggleExpansion(item);
        else
            m_sources->showDatabaseView(std::nullopt);
        break;
    case Kind::whiteboards:
        // Asks children() and not the whiteboard list alone, because samples also give the group
        // something to open.
        if (children(item).isEmpty())
            m_sources->promptNewWhiteboard(window());
        else
            toggleExpansion(item);
        break;
    case Kind::sampleWhiteboards:
        toggleExpansion(item);
        break;
    case Kind::externalAddFolder:
        m_sources->addExternalFolder(window());
        break;
    default:
        // Section headers arrive here and are toggled; a library row such as All Notes is not
        // expandable and needs nothing more.
        if (isItemExpandable(item))
            toggleExpansion(item);
        break;
    }
}

void QHContainerOutlineViewController::activateSelectedRow()
{
    if (const std::optional<SidebarItem> selected = selectedItem())
        activate(*selected, true);
}

void QHContainerOutlineViewController::toggleExpansion(const SidebarItem &item)
{
    const QModelIndex index = indexOf(item);
    if (!index.isValid())
        return;
    if (m_outlineView->isExpanded(index))
        m_outlineView->collapse(index);
    else
        m_outlineView->expand(index);
}

// A click on a group opens or closes it, yet the tree view has also selected it. This puts the
// highlight back on the item the note list is showing, without announcing it.
void QHContainerOutlineViewController::restoreSelectionAfterGroupClick(const SidebarItem &item)
{
    const Kind kind = item.kind();
    if (kind != Kind::favourites && kind != Kind::databaseViews && kind != Kind::whiteboards
        && kind != Kind::sampleWhiteboards)
        return;
    // The saved row may have just disappeared inside the group that was closed. The selection is
    // then cleared, and itemDidExpand() brings it back once the row is visible again.
    const QModelIndex saved = savedSelectedItem ? indexOf(*savedSelectedItem) : QModelIndex();
    suppressSelectionDelegate = true;
    if (saved.isValid())
        selectOnly(saved, false);
    else
        m_outlineView->selectionModel()->clearSelection();
    suppressSelectionDelegate = false;
    m_outlineView->viewport()->update();
}

void QHContainerOutlineViewController::itemDidExpand(const SidebarItem &expanded)
{
    // Opening Samples by hand cancels the earlier wish to keep it closed, so it will open along
    // with its parent again.
    if (expanded.kind() == Kind::sampleWhiteboards)
        samplesClosedByPerson = false;
    if (expanded.kind() == Kind::whiteboards && samplesShown && !samplesClosedByPerson)
        expand(item(Kind::sampleWhiteboards));
    // A reload restores the selection itself, silently, once every row is open again.
    if (m_reloading)
        return;
    // Applies when nothing is highlighted, for instance after the group holding the saved row had
    // been closed.
    if (!selectedItem() && savedSelectedItem) {
        const QModelIndex saved = indexOf(*savedSelectedItem);
        if (saved.isValid())
            selectOnly(saved, false);
    }
}

void QHContainerOutlineViewController::itemDidCollapse(const SidebarItem &collapsed)
{
    // Remembered so that opening the whiteboards group later does not open Samples against the
    // person's choice.
    if (collapsed.kind() == Kind::sampleWhiteboards)
        samplesClosedByPerson = true;
}

// MARK: - Selection services

void QHContainerOutlineViewController::selectAllNotes()
{
    const std::optional<int> found = row(item(Kind::allNotes));
    // Happens when the library section is closed or the rows have not been loaded.
    if (!found) {
        pipeError(QStringLiteral("container.selectAllNotes"), QStringLiteral("no .allNotes row yet"));
        return;
    }
    pipeLog(QStringLiteral("container.selectAllNotes"), QStringLiteral("row %1 \u2192 filter .allNotes").arg(*found));
    const QModelIndex index = m_outlineView->visibleRows().at(*found);
    selectOnly(index, true);
    // Said outright because selecting a row that is already selected sends no change, and the list
    // would not hear of it.
    tellSelect(QHDocListFilter::allNotes());
}

void QHContainerOutlineViewController::focusOutline()
{
    // Brings the highlight back to the remembered row before the keyboard takes over, so that
    // arrow keys start from there.
    if (savedSelectedItem)
        restoreSelection();
    m_outlineView->setFocus(Qt::OtherFocusReason);
}

// Moves the highlight to match a filter chosen elsewhere, without announcing it back. If the
// matching row is not visible, both the highlight and the remembered item stay as they are.
void QHContainerOutlineViewController::selectItem(const QHDocListFilter &shown)
{
    using FK = QHDocListFilter::Kind;
    SidebarItem target = item(Kind::allNotes);
    switch (shown.kind()) {
    case FK::tag:
    case FK::tagPrefix: {
        const QString text = shown.text();
        // The row's name is the last part of the path: "work/home" gives "home". Without a slash
        // lastIndexOf() returns -1, so mid(0) keeps the whole text.
        target = SidebarItem::tagNode(text, text.mid(text.lastIndexOf(u'/') + 1));
        break;
    }
    case FK::savedQuery:
        // An id that is not listed leaves the target at All Notes.
        for (const SidebarItem &query : std::as_const(savedQueryItems))
            if (query.kind() == Kind::savedQuery && query.id() == shown.queryID()) {
                target = query;
                break;
            }
        break;
    case FK::untagged:
        target = item(Kind::untagged);
        break;
    case FK::favourites:
        target = item(Kind::favouriteNotes);
        break;
    case FK::dailyNotes:
        target = item(Kind::dailyNotes);
        break;
    case FK::archived:
        target = item(Kind::archived);
        break;
    case FK::trash:
        target = item(Kind::trash);
        break;
    // The last two have no row of their own and fall back to All Notes.
    case FK::allNotes:
    case FK::lastSevenDays:
    case FK::openTasks:
        break;
    }
    const QModelIndex index = indexOf(target);
    if (!index.isValid())
        return;
    suppressSelectionDelegate = true;
    selectOnly(index, true);
    // Stored by hand, as the silenced selection handler returns before it would do so.
    savedSelectedItem = target;
    suppressSelectionDelegate = false;
}

// The counterpart of selectItem() for the task list, which has no filter; it does not scroll.
void QHContainerOutlineViewController::selectTasksRow()
{
    const QModelIndex index = indexOf(item(Kind::tasks));
    if (!index.isValid())
        return;
    suppressSelectionDelegate = true;
    selectOnly(index, false);
    savedSelectedItem = item(Kind::tasks);
    suppressSelectionDelegate = false;
}

// Goes by the remembered item and not the highlighted row, so the answer holds while that row is
// hidden in a closed folder.
bool QHContainerOutlineViewController::isExternalSelection() const
{
    if (!savedSelectedItem)
        return false;
    switch (savedSelectedItem->kind()) {
    case Kind::externalFolder:
    case Kind::externalDir:
    case Kind::externalUnavailable:
    case Kind::externalAddFolder:
        return true;
    case Kind::sectionHeader:
        return savedSelectedItem->section() == SidebarSection::externalFiles;
    default:
        return false;
    }
}

void QHContainerOutlineViewController::presentQueryBuilder(const QRect &rect, QWidget *view, Qt::Edge edge)
{
    auto *popover = new QHQueryBuilderPopover(this);
    // The popover deletes itself on closing, and its callback checks that the controller still
    // exists before using it.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QHContainerOutlineViewController> self(this);
    popover->onSave = [self](const QHSavedQuery &query) {
        if (self)
            self->revealSavedQuery(query.id);
    };
    m_queryPopover = popover;
    popover->showRelativeTo(rect, view, edge);
}

// Opens beside the Queries row, and does nothing if that row is not visible.
void QHContainerOutlineViewController::presentNewQueryBuilder()
{
    const QModelIndex index = indexOf(item(Kind::favourites));
    if (!index.isValid())
        return;
    presentQueryBuilder(m_outlineView->visualRect(index), m_outlineView->viewport(), Qt::RightEdge);
}

// Compares the id alone, so the row is found whatever the query is now called.
std::optional<int> QHContainerOutlineViewController::rowForSavedQueryID(const QUuid &id) const
{
    const QList<QModelIndex> rows = m_outlineView->visibleRows();
    for (int i = 0; i < rows.size(); ++i) {
        const std::optional<SidebarItem> row = m_model->item(rows[i]);
        if (row && row->kind() == Kind::savedQuery && row->id() == id)
            return i;
    }
    return std::nullopt;
}

// Shows a query that has just been saved: its row is made, its group opened, the row selected and
// the note list told.
void QHContainerOutlineViewController::revealSavedQuery(const QUuid &id)
{
    reloadSidebar();
    // The reload leaves a group closed if it was empty before, so the first query's row would stay
    // hidden without this.
    expand(item(Kind::favourites));
    if (const std::optional<int> found = rowForSavedQueryID(id)) {
        const QModelIndex index = m_outlineView->visibleRows().at(*found);
        // Silenced because the filter is announced once at the end, where the note list hears of
        // the query even if its row was not found.
        suppressSelectionDelegate = true;
        selectOnly(index, false);
        suppressSelectionDelegate = false;
        m_outlineView->scrollTo(index);
        savedSelectedItem = m_model->item(index);
        m_outlineView->viewport()->update();
    }
    tellSelect(QHDocListFilter::savedQuery(id));
}
