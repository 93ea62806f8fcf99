/*
 * Shows tasks as cards in columns under a strip of filters, with a calendar pane beside them.
 * Refreshes read and filter the tasks and make the columns off the main thread, then hand the
 * result to applyRefresh; live changes patch the shown cards and remake only the columns. Counters
 * mark each run, so a result or a chunk of card building overtaken by a newer one is dropped.
 * updateColumns keeps what still fits, reuses card views cached by task ID, and spreads large
 * builds over several turns of the event loop. Observers are held from the first show until the
 * widget is hidden, and showing it again observes and refreshes anew.
 */
#include "QHTaskBoardViewController.h"

#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFiles/QHIconPalette.h"
#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Sync/QHSyncLog.h"
#include "QHCore/TaskLists/QHTaskRowReader.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/TaskBoard/TaskBoardColumnView.h"
#include "Quillhive/TaskBoard/TaskBoardColumns.h"
#include "Quillhive/TaskBoard/TaskBoardLiveChange.h"
#include "Quillhive/TaskBoard/TaskBoardSummary.h"
#include "Quillhive/TaskBoard/TaskCardView.h"
#include "Quillhive/TaskViews/QHTaskCalendarView.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QButtonGroup>
#include <QCollator>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QShowEvent>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString tagsChanged = QStringLiteral("com.quillhive.tagsChanged");

// The columns' row has this same left margin, which is what keeps each header label above its
// column.
constexpr int headerLeading = 16;
// Distance from the left edge of one column to that of the next. It must match the card width and
// spacing of the columns' layout, because the header labels are placed by hand with it.
constexpr int columnStep = TaskCardView::cardWidth + QHTaskBoardViewController::columnSpacing;

// The width rule of the strip's controls: the preferred width while there is room, never below the least.
void sizeControl(QWidget *control, int preferred, int least)
{
    control->setMinimumWidth(least);
    control->setMaximumWidth(preferred);
    control->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Works on a copy of the widget's font, so the family and other attributes stay as they are.
void setPointSize(QWidget *widget, qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    widget->setFont(font);
}

// A control with its small caption above it.
QWidget *captioned(const QString &caption, QWidget *control)
{
    // The group has no parent yet and takes over the control through its layout, so the caller
    // must add the returned widget to a layout of its own.
    auto *group = new QWidget;
    auto *stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    auto *label = new QLabel(caption);
    setPointSize(label, 9, QFont::Medium);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QHEditorColors::tertiaryLabel());
    label->setPalette(palette);
    label->setAlignment(Qt::AlignHCenter);
    stack->addWidget(label);
    stack->addWidget(control, 0, Qt::AlignHCenter);
    return group;
}

QPixmap symbolPixmap(const QString &name, const QColor &color, qreal side, qreal ratio)
{
    return QHSymbolImage::tinted(QHSymbolImage::templateImage(name, side, ratio), color);
}

// Thousands of cards take a while to free: what the board held before goes on the pool.
template <class Value> void freeOnPool(Value &&value)
{
    // The value is moved into a shared pointer, which keeps the lambda copyable as a std::function
    // needs. The contents are destroyed together with the finished pool job, away from the main
    // thread.
    QThreadPool::globalInstance()->start(
        [held = std::make_shared<std::decay_t<Value>>(std::forward<Value>(value))] { Q_UNUSED(held); });
}

// Turns a status row's identifier back into its number: "2" gives 2, while an empty or non-numeric
// text gives nothing, so callers can ignore it.
std::optional<int> statusNumber(const QString &identifier)
{
    bool ok = false;
    const int value = identifier.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// What one refresh brings back from the pool to the main thread. After the swaps in applyRefresh
// the same object carries the old contents away to be freed.
struct QHTaskBoardViewController::Fetched {
    // Stays false when reading threw, which sends the refresh to the retry timer instead of
    // emptying the board.
    bool fetched = false;
    // IDs of the tasks read before any filter, so updateColumns can tell a deleted task from one
    // that is merely filtered out.
    QSet<QUuid> knownIDs;
    QList<TaskCard> shown;
    QList<BoardColumn> columns;
    // Counted over the tasks before filtering; otherwise choosing one context would remove the
    // others from the menu.
    QHash<QString, int> contextCounts;
    QList<TaskBoardTag> tags;
    QStringList projects;
    QString summary;
};

// The store and the time are asked for on the main thread when a refresh starts; fetch and
// knownProjects are called on the pool, so a replacement for either must be able to run there.
QHTaskBoardViewController::Services QHTaskBoardViewController::Services::standard()
{
    Services services;
    services.store = [] { return QHModelContainer::shared().container(); };
    services.fetch = [](const QHModelStore &store) { return QHTaskRowReader::read(store); };
    services.now = [] { return QDateTime::currentDateTimeUtc(); };
    services.knownProjects = [] { return QHProjectRegistry::registered()->allKnownNames(); };
    return services;
}

QHTaskBoardViewController::QHTaskBoardViewController(QWidget *parent)
    : QHTaskBoardViewController(Services::standard(), parent)
{
}

QHTaskBoardViewController::QHTaskBoardViewController(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    // Single shot, and restarted by each scheduleRefresh, so a burst of changes ends in one
    // refresh after the last of them.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(int(refreshDelaySeconds * 1000));
    connect(&m_refreshTimer, &QTimer::timeout, this, &QHTaskBoardViewController::refresh);
    m_retryTimer.setSingleShot(true);
    // Runs after a failed read. Each refresh stops it first, so a retry and a fresh request don't
    // both read.
    m_retryTimer.setInterval(int(failedFetchRetrySeconds * 1000));
    connect(&m_retryTimer, &QTimer::timeout, this, &QHTaskBoardViewController::refresh);
    build();
}

QHTaskBoardViewController::~QHTaskBoardViewController()
{
    stopObserving();
}

// An equal set returns early, so onSelectionChange hears real changes only. The card views are
// updated before the callback runs.
void QHTaskBoardViewController::setSelectedTaskIDs(const QSet<QUuid> &ids)
{
    if (ids == m_selectedTaskIDs)
        return;
    m_selectedTaskIDs = ids;
    applySelectionToCardViews();
    if (onSelectionChange)
        onSelectionChange(ids);
}

// ---- The view tree ----

void QHTaskBoardViewController::build()
{
    // Hidden home for replaced columns. Cached card views can remain children of a column here, so
    // a parked column may be deleted only once it holds none.
    m_parked = new QWidget(this);
    m_parked->hide();
    // Cards dragged onto a column: the board finds the column under the pointer.
    setAcceptDrops(true);

    auto *strip = new QHBoxLayout;
    strip->setSpacing(12);
    m_groupingButtons = new QButtonGroup(this);
    m_groupingButtons->setExclusive(true);
    auto *groupings = new QHBoxLayout;
    groupings->setSpacing(0);
    for (const TaskBoardGrouping grouping : allTaskBoardGroupings) {
        auto *button = new QToolButton;
        button->setText(title(grouping));
        button->setCheckable(true);
        button->setChecked(grouping == m_grouping);
        setPointSize(button, 12);
        // The button's ID is the grouping's number, which groupingChanged turns back into a
        // grouping.
        m_groupingButtons->addButton(button, int(grouping));
        groupings->addWidget(button);
    }
    // idClicked comes from clicks, not from setChecked, so groupingChanged can check a button
    // without calling itself.
    connect(m_groupingButtons, &QButtonGroup::idClicked, this, &QHTaskBoardViewController::groupingChanged);
    strip->addLayout(groupings);
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedHeight(18);
    strip->addWidget(separator, 0, Qt::AlignBottom);

    m_projectButton = new QPushButton(QStringLiteral("All ") + QHProjectDisplay::termsTitle());
    m_projectButton->setObjectName(QStringLiteral("boardProjectFilter"));
    sizeControl(m_projectButton, 150, 120);
    connect(m_projectButton, &QPushButton::clicked, this, &QHTaskBoardViewController::showProjectMenu);
    m_contextButton = new QPushButton(QStringLiteral("All Contexts"));
    sizeControl(m_contextButton, 150, 120);
    connect(m_contextButton, &QPushButton::clicked, this, &QHTaskBoardViewController::showContextMenu);
    m_sortBox = new QComboBox;
    sizeControl(m_sortBox, 200, 96);
    // activated is sent for a user's choice and not for setCurrentIndex, so refilling the box in
    // rebuildSortMenu doesn't count as a choice.
    connect(m_sortBox, &QComboBox::activated, this,
        [this](int index) { sortChanged(index >= 0 ? m_sortBox->itemData(index).toInt() : 0); });
    m_statusButton = new QPushButton(QStringLiteral("All Statuses"));
    sizeControl(m_statusButton, 130, 96);
    connect(m_statusButton, &QPushButton::clicked, this, &QHTaskBoardViewController::showStatusMenu);
    m_tagIcon = new QLabel;
    m_tagIcon->setFixedSize(18, 18);
    m_tagBox = new QComboBox;
    // Has to come before the line edit and the completer are used below: a combo box that isn't
    // editable has neither.
    m_tagBox->setEditable(true);
    // Pressing Return on typed text must not add that text to the list of tags.
    m_tagBox->setInsertPolicy(QComboBox::NoInsert);
    m_tagBox->setMaxVisibleItems(12);
    m_tagBox->lineEdit()->setPlaceholderText(QStringLiteral("All Tags"));
    m_tagBox->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_tagBox->completer()->setFilterMode(Qt::MatchContains);
    m_tagBox->completer()->setCompletionMode(QCompleter::PopupCompletion);
    sizeControl(m_tagBox, 150, 120);
    // Sent for each typed character as well as for a picked tag, so the filter follows the text
    // while it is being typed.
    connect(m_tagBox, &QComboBox::editTextChanged, this, [this] { applyTagFilterFromBox(); });
    auto *tagGroup = new QWidget;
    auto *tagRow = new QHBoxLayout(tagGroup);
    tagRow->setContentsMargins(0, 0, 0, 0);
    tagRow->setSpacing(4);
    tagRow->addWidget(m_tagIcon);
    tagRow->addWidget(m_tagBox);
    m_filterField = new QLineEdit;
    m_filterField->setPlaceholderText(QStringLiteral("Filter tasks..."));
    sizeControl(m_filterField, 200, 120);
    connect(m_filterField, &QLineEdit::textChanged, this, &QHTaskBoardViewController::setFilterText);
    m_calendarButton = new QToolButton;
    m_calendarButton->setAutoRaise(true);
    m_calendarButton->setAccessibleName(QStringLiteral("Calendar"));
    m_calendarButton->setToolTip(QStringLiteral("Show task calendar"));
    m_calendarButton->setIcon(QIcon(symbolPixmap(QStringLiteral("calendar"), QHTheme::shared().bodyText(), 16, 2)));
    connect(m_calendarButton, &QToolButton::clicked, this, &QHTaskBoardViewController::toggleCalendar);
    for (QWidget *control : std::initializer_list<QWidget *> {
             m_projectButton, m_contextButton, m_sortBox, m_statusButton, m_tagBox, m_filterField })
        setPointSize(control, 12);
    // Comes after the loop, which has just given this field 12 points like the other controls.
    setPointSize(m_filterField, 13);

    m_statusCaption = captioned(QStringLiteral("STATUS"), m_statusButton);
    strip->addWidget(captioned(QStringLiteral("PROJECT"), m_projectButton), 0, Qt::AlignBottom);
    strip->addWidget(captioned(QStringLiteral("CONTEXT"), m_contextButton), 0, Qt::AlignBottom);
    strip->addWidget(captioned(QStringLiteral("SORT"), m_sortBox), 0, Qt::AlignBottom);
    strip->addWidget(m_statusCaption, 0, Qt::AlignBottom);
    strip->addWidget(captioned(QStringLiteral("TAG"), tagGroup), 0, Qt::AlignBottom);
    strip->addWidget(captioned(QStringLiteral("FIND"), m_filterField), 0, Qt::AlignBottom);
    // At the strip's right end, above the calendar's pane.
    strip->addStretch(1);
    strip->addWidget(m_calendarButton, 0, Qt::AlignBottom);

    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("boardSummary"));
    setPointSize(m_summary, 11);
    m_summary->setTextInteractionFlags(Qt::NoTextInteraction);
    // Ignoring the text's width keeps a long summary from forcing the window to be wider.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_headerStrip = new QWidget;
    m_headerStrip->setFixedHeight(headerHeight);
    m_headerStrip->setAutoFillBackground(true);
    // Belongs to no layout, so boardScrolled can slide it sideways under the fixed strip.
    m_headerRow = new QWidget(m_headerStrip);

    m_scrollArea = new QScrollArea;
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_columnsRow = new QWidget;
    m_columnsRow->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_columnsRow);
    row->setContentsMargins(headerLeading, 8, headerLeading, 8);
    row->setSpacing(columnSpacing);
    // The closing stretch takes the spare width and keeps the columns to the left. New columns are
    // inserted before it by index.
    row->addStretch(1);
    m_scrollArea->setWidget(m_columnsRow);
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
        &QHTaskBoardViewController::boardScrolled);

    m_boardBody = new QWidget;
    m_calendarPane = new QWidget;
    auto *pane = new QVBoxLayout(m_calendarPane);
    pane->setContentsMargins(0, 0, 0, 0);
    m_splitView = new QSplitter(Qt::Horizontal);
    m_splitView->setChildrenCollapsible(true);
    m_splitView->addWidget(m_boardBody);
    m_splitView->addWidget(m_calendarPane);
    m_splitView->setStretchFactor(0, 1);
    // The calendar's pane starts with no width; extra width goes to the board through the stretch
    // factor above.
    m_splitView->setSizes({ 1, 0 });
    // The strip and the summary span the window; the calendar's pane sits beside the columns only.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 12, 0, 0);
    root->setSpacing(0);
    auto *stripRow = new QHBoxLayout;
    stripRow->setContentsMargins(16, 0, 16, 0);
    stripRow->addLayout(strip);
    root->addLayout(stripRow);
    root->addSpacing(6);
    auto *summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(18, 0, 16, 0);
    summaryRow->addWidget(m_summary);
    root->addLayout(summaryRow);
    root->addSpacing(8);
    root->addWidget(m_splitView, 1);
    auto *body = new QVBoxLayout(m_boardBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_headerStrip);
    body->addWidget(m_scrollArea, 1);

    // Floats over the board outside the layouts, so showEvent has to place it. The first applied
    // refresh deletes it.
    m_loading = new QWidget(this);
    auto *loading = new QVBoxLayout(m_loading);
    loading->setSpacing(8);
    auto *spinner = new QProgressBar;
    // An empty range makes the bar show endless activity instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(120);
    spinner->setTextVisible(false);
    auto *loadingText = new QLabel(QStringLiteral("Loading tasks…"));
    setPointSize(loadingText, 13);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    loading->addWidget(loadingText, 0, Qt::AlignHCenter);

    // These calls touch the controls made above, so they have to stay at the end of the build.
    rebuildSortMenu();
    updateProjectButtonTitle();
    updateContextButtonTitle();
    updateStatusCaption();
    updateTagIcon();
    applyTheme();
}

// Recolours the surfaces that live as long as the board. Header labels, footers and card views get
// their colours when they are made, so a theme change also needs rebuildColumns(true), as the
// observer does.
void QHTaskBoardViewController::applyTheme()
{
    QHTheme &theme = QHTheme::shared();
    for (QWidget *surface : { static_cast<QWidget *>(this), m_columnsRow }) {
        QPalette palette = surface->palette();
        palette.setColor(QPalette::Window, theme.tableBackground());
        surface->setPalette(palette);
    }
    setAutoFillBackground(true);
    QPalette strip = m_headerStrip->palette();
    strip.setColor(QPalette::Window, theme.toolbarBackground());
    m_headerStrip->setPalette(strip);
    QPalette summary = m_summary->palette();
    summary.setColor(QPalette::WindowText, theme.lightText());
    m_summary->setPalette(summary);
}

bool QHTaskBoardViewController::isLoadingShown() const
{
    // The pointer is null from the first applied refresh on, so this also tells whether the board
    // has shown a result yet.
    return m_loading != nullptr;
}

void QHTaskBoardViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The label is centred on the scroll area, measured in the board's own coordinates because it
    // is the board's child, and raised above the widgets added earlier.
    if (m_loading) {
        m_loading->adjustSize();
        const QRect area(m_scrollArea->mapTo(this, QPoint(0, 0)), m_scrollArea->size());
        m_loading->move(area.center() - QPoint(m_loading->width() / 2, m_loading->height() / 2));
        m_loading->raise();
    }
    // An empty list means the board was never shown or was hidden since. Notifications were missed
    // in that time, so observing is followed by a full refresh.
    if (m_observers.isEmpty()) {
        observe();
        refresh();
    }
}

void QHTaskBoardViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Spontaneous hiding comes from the window system, such as minimising. The observers stay
    // then, and the board keeps itself current without a refresh on return.
    if (!event->spontaneous())
        stopObserving();
}

// Handlers are delivered on the main thread, since they touch widgets and members without locks.
// Call it only while m_observers is empty, or each notification would be handled twice.
void QHTaskBoardViewController::observe()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    const auto add = [&](const QString &name, std::function<void(const QHNotification &)> handler) {
        m_observers.append(
            center.addObserver(name, this, QHNotificationCenter::Delivery::mainThread, std::move(handler)));
    };
    for (const QString &name : { qhCacheRebuilt, tagsChanged, qhTasksChanged })
        add(name, [this](const QHNotification &) { scheduleRefresh(); });
    // The cached card views are thrown away, as reuse goes by signature and would otherwise keep
    // views made under the old theme.
    add(qhThemeChanged, [this](const QHNotification &) {
        applyTheme();
        rebuildColumns(true);
    });
    add(qhTaskLiveChanged, [this](const QHNotification &notification) {
        const QVariant value = notification.userInfo.value(QStringLiteral("change"));
        // Beyond being convertible, the value must hold exactly this type; a notification without
        // a change, or with something else under the key, is ignored.
        if (value.canConvert<QHTaskLiveChange>() && value.metaType() == QMetaType::fromType<QHTaskLiveChange>())
            consumeLiveChange(value.value<QHTaskLiveChange>());
    });
}

// Emptying the list matters as much as removing the observers: showEvent takes the empty list as
// its sign to observe and refresh again.
void QHTaskBoardViewController::stopObserving()
{
    for (const QMetaObject::Connection &observer : std::as_const(m_observers))
        QHNotificationCenter::defaultCenter().removeObserver(observer);
    m_observers.clear();
}

// ---- Refresh ----

void QHTaskBoardViewController::scheduleRefresh()
{
    // Starting a running timer sets it back to its full interval, so steady changes closer
    // together than the delay keep putting the refresh off.
    m_refreshTimer.start();
}

// Reads the tasks on the pool and shows them through applyRefresh. The job gets copies of the
// filters, grouping, sort, time and calendar, so it touches no member while the user goes on
// changing them. Overlapping calls are fine: each raises the generation, and only the newest
// result is used.
void QHTaskBoardViewController::refresh()
{
    m_retryTimer.stop();
    const quint64 generation = ++m_refreshGeneration;
    TaskBoardFilters filters = m_filters;
    // The scope is set on the copy just before use; the user's own filters in m_filters are left
    // as they are.
    filters.scope = taskScope;
    qhOffMain(
        this,
        [store = m_services.store(), fetch = m_services.fetch, filters, grouping = m_grouping, sort = m_sorting,
            now = m_services.now(), calendar = QHCalendar::current(), knownProjects = m_services.knownProjects] {
            Fetched result;
            QList<TaskCard> all;
            QSet<QUuid> tagNotes;
            // Without a store the result is an empty but successful read, so the board shows no
            // tasks and no retry is started.
            if (store) {
                try {
                    QList<QHTaskListItem> items = fetch(*store);
                    all.reserve(items.size());
                    result.knownIDs.reserve(items.size());
                    for (QHTaskListItem &item : items) {
                        // The ID is noted before the item is moved into its card on the next line.
                        result.knownIDs.insert(item.id);
                        all.append(TaskCard::fromItem(std::move(item)));
                    }
                    // The notes under the tag are gathered only when a tag is chosen. The tags
                    // themselves are read each time, for the tag box and its icon.
                    const bool byTag = filters.tagPath && !filters.tagPath->isEmpty();
                    QHModelContext context(store);
                    for (const std::shared_ptr<QHTag> &tag : context.fetch<QHTag>()) {
                        result.tags.append({ tag->text(), tag->symbolName(), tag->tintColorName() });
                        // Goes by tagIsUnder rather than equal text, and collects note IDs in a
                        // set, so a note reached through two matching tags counts once.
                        if (byTag && TaskBoardFiltering::tagIsUnder(tag->text(), *filters.tagPath)) {
                            for (const std::shared_ptr<QHNote> &note : tag->notes())
                                tagNotes.insert(note->id());
                        }
                    }
                } catch (const std::exception &error) {
                    qWarning("task board: the tasks could not be read: %s", error.what());
                    // Leaves with fetched still false. Whatever was gathered before the error is
                    // not shown.
                    return result;
                }
            }
            result.fetched = true;
            // User filters first, then the scope. The columns, the summary and the calendar all
            // work from this one list.
            result.shown
                = TaskBoardFiltering::scoped(TaskBoardFiltering::filtered(all, filters, tagNotes), filters.scope);
            result.columns = TaskBoardColumns::columns(grouping, result.shown, sort, now, calendar);
            result.summary = TaskBoardSummary::line(
                result.columns, TaskBoardColumns::hidden(result.shown, result.columns), filters, grouping, sort);
            result.contextCounts = TaskBoardFiltering::contextCounts(all);
            if (knownProjects)
                result.projects = knownProjects();
            return result;
        },
        [this, generation](Fetched fetched) {
            // A newer refresh has begun, so this result belongs to older filters. The check comes
            // before the failure test, so an outdated failure doesn't start the retry timer
            // either.
            if (generation != m_refreshGeneration)
                return;
            // The board keeps showing its last good contents while it waits for the retry.
            if (!fetched.fetched) {
                m_retryTimer.start();
                return;
            }
            applyRefresh(std::move(fetched));
        });
}

// Puts a finished refresh on screen. The members take the new data before updateColumns reads
// them.
void QHTaskBoardViewController::applyRefresh(Fetched fetched)
{
    // Cancels columns still being made for an earlier live change, which would otherwise replace
    // these newer ones.
    ++m_columnsGeneration;
    if (m_loading) {
        delete m_loading;
        m_loading = nullptr;
    }
    // Tags, counts and summary are moved out first, because the rest of the result is given to the
    // pool before they are used.
    const QList<TaskBoardTag> tags = std::move(fetched.tags);
    const QHash<QString, int> contextCounts = std::move(fetched.contextCounts);
    const QString summary = std::move(fetched.summary);
    // Swapping leaves the board's old IDs, cards and columns in the result, ready to be freed on
    // the pool.
    std::swap(m_knownTaskIDs, fetched.knownIDs);
    std::swap(m_currentFilteredCards, fetched.shown);
    std::swap(m_columns, fetched.columns);
    m_knownProjects = std::move(fetched.projects);
    freeOnPool(std::move(fetched));
    updateColumns();
    // Set by a change of grouping. It waits for an applied refresh, so an outdated or failed one
    // in between doesn't use it up.
    if (m_pendingScrollToTopAfterRefresh) {
        m_pendingScrollToTopAfterRefresh = false;
        m_scrollArea->horizontalScrollBar()->setValue(0);
        m_scrollArea->verticalScrollBar()->setValue(0);
    } else {
        clampScrollPosition();
    }
    updateProjectButtonTitle();
    reloadTagPaths(tags);
    updateContexts(contextCounts);
    // Made with the filters of the refresh; a context filter that lost its last task goes from
    // it at the next refresh.
    m_summary->setText(summary);
    if (m_calendarOverlay)
        m_calendarOverlay->setTasks(m_currentFilteredCards);
    emit refreshApplied();
}

void QHTaskBoardViewController::clampScrollPosition()
{
    // The scroll bars keep their values within the content, however far it shrank.
    for (QScrollBar *bar : { m_scrollArea->horizontalScrollBar(), m_scrollArea->verticalScrollBar() })
        bar->setValue(std::min(bar->value(), bar->maximum()));
}

QString QHTaskBoardViewController::summaryText() const
{
    return m_summary->text();
}

// ---- Controls ----

void QHTaskBoardViewController::groupingChanged(int position)
{
    // A position that is no grouping changes nothing.
    const std::optional<TaskBoardGrouping> grouping = taskBoardGrouping(position);
    if (!grouping)
        return;
    m_grouping = *grouping;
    // Needed when the call doesn't come from a click; a clicked button is already checked.
    if (QAbstractButton *button = m_groupingButtons->button(position); button && !button->isChecked())
        button->setChecked(true);
    // Comes before the refresh because it may change m_sorting, which the refresh copies.
    // updateStatusCaption may start a refresh of its own, whose result the one below then
    // outdates.
    rebuildSortMenu();
    updateStatusCaption();
    m_pendingScrollToTopAfterRefresh = true;
    refresh();
}

// Leaves out the sort that equals the grouping, since cards within such a column would not differ
// by it. Doesn't refresh, so a caller that needs the new order shown must do that.
void QHTaskBoardViewController::rebuildSortMenu()
{
    const QSignalBlocker blocker(m_sortBox);
    m_sortBox->clear();
    for (const TaskBoardSort sort : allTaskBoardSorts) {
        if ((sort == TaskBoardSort::byStatus && m_grouping == TaskBoardGrouping::byStatus)
            || (sort == TaskBoardSort::byPriority && m_grouping == TaskBoardGrouping::byPriority)
            || (sort == TaskBoardSort::byDueDate && m_grouping == TaskBoardGrouping::byDueDate))
            continue;
        m_sortBox->addItem(QStringLiteral("Sort: ") + title(sort), int(sort));
    }
    // If the current sort was just left out, the first remaining one takes its place. Grouped by
    // status and sorted by status, findData gives -1, so entry 0 is selected and stored in
    // m_sorting.
    const int at = m_sortBox->findData(int(m_sorting));
    if (at >= 0) {
        m_sortBox->setCurrentIndex(at);
    } else {
        m_sortBox->setCurrentIndex(0);
        m_sorting = TaskBoardSort(m_sortBox->itemData(0).toInt());
    }
}

void QHTaskBoardViewController::sortChanged(int tag)
{
    const std::optional<TaskBoardSort> sort = taskBoardSort(tag);
    if (!sort)
        return;
    m_sorting = *sort;
    refresh();
}

// Grouping by status hides the status filter. One left on would narrow the board with no control
// to show or undo it, so it is cleared, and a refresh follows only if there was something to
// clear.
void QHTaskBoardViewController::updateStatusCaption()
{
    const bool byStatus = m_grouping == TaskBoardGrouping::byStatus;
    m_statusCaption->setHidden(byStatus);
    if (byStatus && !m_filters.statuses.isEmpty()) {
        m_filters.statuses.clear();
        updateStatusButtonTitle();
        refresh();
    }
}

void QHTaskBoardViewController::updateStatusButtonTitle()
{
    // A set has no fixed order, so the numbers are sorted to keep the title steady. With statuses
    // 1 and 3 chosen, the button shows the name of 1 followed by "+1".
    QList<qint64> statuses(m_filters.statuses.begin(), m_filters.statuses.end());
    std::sort(statuses.begin(), statuses.end());
    QStringList names;
    for (const qint64 status : std::as_const(statuses)) {
        if (const QString name = TaskBoardSummary::statusName(status); !name.isEmpty())
            names.append(name);
    }
    if (names.isEmpty())
        m_statusButton->setText(QStringLiteral("All Statuses"));
    else if (names.size() == 1)
        m_statusButton->setText(names.first());
    else
        m_statusButton->setText(names.first() + QStringLiteral(" +%1").arg(names.size() - 1));
}

void QHTaskBoardViewController::updateProjectButtonTitle()
{
    if (m_filters.projects.isEmpty()) {
        m_projectButton->setText(QStringLiteral("All ") + QHProjectDisplay::termsTitle());
        m_projectButton->setToolTip({});
        return;
    }
    QStringList selected(m_filters.projects.begin(), m_filters.projects.end());
    // The empty string stands for tasks without a project and sorts first. With it and one named
    // project chosen, the title is "(none) +1", while the tooltip lists both in full.
    std::sort(selected.begin(), selected.end());
    QString title = selected.first().isEmpty() ? QStringLiteral("(none)") : QHProjectDisplay::leaf(selected.first());
    if (selected.size() > 1)
        title += QStringLiteral(" +%1").arg(selected.size() - 1);
    m_projectButton->setText(title);
    QStringList tip;
    for (const QString &name : std::as_const(selected))
        tip.append(name.isEmpty() ? QStringLiteral("(no ") + QHProjectTerms::current().singular + u')' : name);
    m_projectButton->setToolTip(tip.join(QStringLiteral(", ")));
}

void QHTaskBoardViewController::updateContextButtonTitle()
{
    if (m_filters.contexts.isEmpty()) {
        m_contextButton->setText(QStringLiteral("All Contexts"));
        return;
    }
    QStringList selected(m_filters.contexts.begin(), m_filters.contexts.end());
    std::sort(selected.begin(), selected.end());
    // Here too the empty string is the choice of no context. Other names get their @ only for
    // display; the filter stores them without it.
    QString title = selected.first().isEmpty() ? QStringLiteral("(No Context)") : u'@' + selected.first();
    if (selected.size() > 1)
        title += QStringLiteral(" +%1").arg(selected.size() - 1);
    m_contextButton->setText(title);
}

// Takes the contexts of the last read, sorts them for the menu and drops chosen ones that no task
// has any more.
void QHTaskBoardViewController::updateContexts(const QHash<QString, int> &counts)
{
    QStringList contexts = counts.keys();
    const QCollator collator = QHNameOrder::caseInsensitive();
    std::sort(contexts.begin(), contexts.end(), [&](const QString &a, const QString &b) {
        // Names that differ only in case compare as equal, so plain comparison decides between
        // them. Without it their order could change between refreshes, as the hash's keys come in
        // no set order.
        if (const int order = collator.compare(a, b); order != 0)
            return order < 0;
        return a < b;
    });
    m_allContexts = std::move(contexts);
    // The empty choice stays, because its menu row is there whether or not tasks match. With ""
    // and "home" chosen and no task left in "home", only "" remains.
    m_filters.contexts.removeIf(
        [&](const QString &context) { return !context.isEmpty() && !m_allContexts.contains(context); });
    updateContextButtonTitle();
}

void QHTaskBoardViewController::reloadTagPaths(const QList<TaskBoardTag> &tags)
{
    // Stored even when the paths are unchanged, since a tag's symbol or colour may have changed,
    // and updateTagIcon reads them from here.
    m_tags = tags;
    QStringList paths = TaskBoardFiltering::tagPaths(tags);
    if (paths == m_allTagPaths)
        return;
    m_allTagPaths = std::move(paths);
    // Refilling changes the edit text. Unblocked, that would reach applyTagFilterFromBox, alter
    // the filter and start another refresh from within this one.
    const QSignalBlocker blocker(m_tagBox);
    // Kept across the refill, so text the user is still typing isn't lost when tags change.
    const QString typed = m_tagBox->currentText();
    m_tagBox->clear();
    m_tagBox->addItems(m_allTagPaths);
    m_tagBox->setEditText(typed);
}

// Works out the filter from the text and the known paths, and refreshes at once. Fast typing can
// start several refreshes, of which the last one counts.
void QHTaskBoardViewController::applyTagFilterFromBox()
{
    m_filters.tagPath = TaskBoardFiltering::tagFilter(m_tagBox->currentText(), m_allTagPaths);
    updateTagIcon();
    refresh();
}

// A plain tag in a muted colour means no tag filter is on. Otherwise the icon takes the symbol and
// tint of the chosen tag.
void QHTaskBoardViewController::updateTagIcon()
{
    const qreal ratio = devicePixelRatioF();
    if (!m_filters.tagPath) {
        m_tagIcon->setPixmap(symbolPixmap(QStringLiteral("tag"), QHEditorColors::secondaryLabel(), 18, ratio));
        return;
    }
    const QString &path = *m_filters.tagPath;
    std::optional<QString> symbol;
    std::optional<QString> tint;
    for (const TaskBoardTag &tag : std::as_const(m_tags)) {
        if (tag.text == path) {
            symbol = tag.symbolName;
            tint = tag.tintColorName;
        }
    }
    // A tag without a symbol of its own, or a path no stored tag matches exactly, gets the plain
    // symbol and a colour worked out from its path.
    m_tagIcon->setPixmap(QHIconPickerPopover::iconImage(symbol.value_or(QStringLiteral("tag")),
        QHIconPickerPopover::tintColor(tint.value_or(QHIconPalette::autoColorKey(path))), 18, ratio)
                             .pixmap);
}

// Serves both the field's own changes and calls from code. Typing goes through the delayed
// refresh, so a word costs one read rather than one per letter.
void QHTaskBoardViewController::setFilterText(const QString &text)
{
    m_filters.text = text;
    // Reached when code sets the text. The blocker keeps the field from calling back into this
    // method.
    if (m_filterField->text() != text) {
        const QSignalBlocker blocker(m_filterField);
        m_filterField->setText(text);
    }
    scheduleRefresh();
}

void QHTaskBoardViewController::toggleStatusFilter(const QString &identifier)
{
    const std::optional<int> status = statusNumber(identifier);
    if (!status)
        return;
    // remove tells whether the status was in the set, so one lookup does the toggle: a chosen
    // status goes, an absent one is added.
    if (!m_filters.statuses.remove(*status))
        m_filters.statuses.insert(*status);
    updateStatusButtonTitle();
    refresh();
}

// An empty name is a valid choice here, the row for tasks without a project.
void QHTaskBoardViewController::toggleProjectFilter(const QString &project)
{
    if (!m_filters.projects.remove(project))
        m_filters.projects.insert(project);
    updateProjectButtonTitle();
    refresh();
}

void QHTaskBoardViewController::toggleContextFilter(const QString &context)
{
    if (!m_filters.contexts.remove(context))
        m_filters.contexts.insert(context);
    updateContextButtonTitle();
    refresh();
}

void QHTaskBoardViewController::clearStatusFilter()
{
    m_filters.statuses.clear();
    updateStatusButtonTitle();
    refresh();
}

void QHTaskBoardViewController::clearProjectFilter()
{
    m_filters.projects.clear();
    updateProjectButtonTitle();
    refresh();
}

void QHTaskBoardViewController::clearContextFilter()
{
    m_filters.contexts.clear();
    updateContextButtonTitle();
    refresh();
}

void QHTaskBoardViewController::showStatusMenu()
{
    QList<QHBoardFilterPopover::Row> rows;
    // The row identifiers are the numbers 0 to 3 as text; statusNumber turns them back in the
    // callbacks.
    for (qint64 status = 0; status < 4; ++status)
        rows.append({ QString::number(status), TaskBoardSummary::statusName(status) });
    // The popover keeps these callbacks, so they hold a guarded pointer and do nothing once the
    // board is gone.
    QPointer self(this);
    m_statusPopover.show(
        m_statusButton, QStringLiteral("All Statuses"), rows,
        [self](const QString &identifier) {
            const std::optional<int> status = statusNumber(identifier);
            return self && status && self->m_filters.statuses.contains(*status);
        },
        [self](const QString &identifier) {
            if (self)
                self->toggleStatusFilter(identifier);
        },
        [self] {
            if (self)
                self->clearStatusFilter();
        });
}

void QHTaskBoardViewController::showProjectMenu()
{
    const QHProjectTermsSnapshot terms = QHProjectTerms::current();
    QList<QHBoardFilterPopover::Row> rows { { QString(), QStringLiteral("(No ") + terms.singular + u')' } };
    // The names come from the last applied refresh, so opening the menu reads nothing. The copy is
    // sorted and the member keeps its order.
    QStringList names = m_knownProjects;
    const QCollator collator = QHNameOrder::caseInsensitive();
    std::sort(
        names.begin(), names.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    for (const QString &name : std::as_const(names))
        rows.append({ name, name });
    QPointer self(this);
    m_projectPopover.show(
        m_projectButton, QStringLiteral("All ") + QHProjectDisplay::termsTitle(), rows,
        [self](const QString &identifier) { return self && self->m_filters.projects.contains(identifier); },
        [self](const QString &identifier) {
            if (self)
                self->toggleProjectFilter(identifier);
        },
        [self] {
            if (self)
                self->clearProjectFilter();
        });
}

void QHTaskBoardViewController::showContextMenu()
{
    QList<QHBoardFilterPopover::Row> rows { { QString(), QStringLiteral("(No Context)") } };
    // Already sorted by updateContexts.
    for (const QString &context : std::as_const(m_allContexts))
        rows.append({ context, context });
    QPointer self(this);
    m_contextPopover.show(
        m_contextButton, QStringLiteral("All Contexts"), rows,
        [self](const QString &identifier) { return self && self->m_filters.contexts.contains(identifier); },
        [self](const QString &identifier) {
            if (self)
                self->toggleContextFilter(identifier);
        },
        [self] {
            if (self)
                self->clearContextFilter();
        });
}

void QHTaskBoardViewController::boardScrolled(int x)
{
    // Moves the headers by as much as the columns: scrolled 300 to the right, the row stands at
    // -300.
    m_headerRow->move(-x, 0);
}

// ---- Live changes ----

void QHTaskBoardViewController::consumeLiveChange(const QHTaskLiveChange &change)
{
    // Changes the shown cards in place. Only the status filter and the scope are passed along, so
    // the other filters wait for the next refresh.
    const TaskBoardLiveChange::Result result
        = TaskBoardLiveChange::apply(m_currentFilteredCards, change, m_filters.statuses, taskScope);
    // The fault is logged and the board stays as it was.
    if (result.outcome == TaskBoardLiveChange::Outcome::missing) {
        qCCritical(qhSyncLog).noquote() << result.fault;
        return;
    }
    if (result.outcome != TaskBoardLiveChange::Outcome::applied)
        return;
    // The calendar gets the changed cards at once; the columns follow when the pool has made them.
    if (m_calendarOverlay)
        m_calendarOverlay->setTasks(m_currentFilteredCards);
    // The columns of thousands of cards are sorted on the pool; a newer change or refresh takes over.
    struct Columns {
        QList<BoardColumn> columns;
        QString summary;
    };
    // applyRefresh raises the same counter, so either a newer live change or a refresh outdates
    // this run.
    const quint64 generation = ++m_columnsGeneration;
    qhOffMain(
        this,
        [cards = m_currentFilteredCards, filters = m_filters, grouping = m_grouping, sort = m_sorting,
            now = m_services.now(), calendar = QHCalendar::current()] {
            Columns made;
            made.columns = TaskBoardColumns::columns(grouping, cards, sort, now, calendar);
            made.summary = TaskBoardSummary::line(
                made.columns, TaskBoardColumns::hidden(cards, made.columns), filters, grouping, sort);
            return made;
        },
        [this, generation](Columns made) {
            if (generation != m_columnsGeneration)
                return;
            // After the swap, made.columns holds the old columns, which the next line frees on the
            // pool.
            std::swap(m_columns, made.columns);
            freeOnPool(std::move(made.columns));
            updateColumns();
            m_summary->setText(made.summary);
            emit liveChangeShown();
        });
}

// ---- The column views ----

QString QHTaskBoardViewController::overflowText(qsizetype hidden)
{
    // The count is written by the user's locale: 1250 becomes "1,250" in US English.
    return QStringLiteral("+ ") + QLocale().toString(hidden)
        + QStringLiteral(" more \u2014 use the filters above to narrow the board");
}

// Takes the view out of its column at once, while deletion waits for the event loop; hiding keeps
// it from showing until then. The caller must also take it out of the cache, or replace its entry,
// as the pointer will soon be invalid.
void QHTaskBoardViewController::dropCardView(TaskCardView *view)
{
    if (auto *column = qobject_cast<TaskBoardColumnView *>(view->parentWidget()))
        column->remove(view);
    view->hide();
    view->deleteLater();
}

// Hidden cards take precedence over the empty text, and a column with cards that all fit gets no
// footer. Call it after the column's cards are appended, as the footer goes below them.
void QHTaskBoardViewController::addColumnFooter(int column, bool isEmpty, qsizetype overflow)
{
    QString text;
    if (overflow >= 1)
        text = overflowText(overflow);
    else if (isEmpty)
        text = QStringLiteral("No tasks");
    else
        return;
    auto *footer = new QLabel(text);
    footer->setObjectName(QStringLiteral("boardColumnFooter"));
    footer->setWordWrap(true);
    footer->setAlignment(Qt::AlignCenter);
    setPointSize(footer, 12);
    QPalette palette = footer->palette();
    palette.setColor(QPalette::WindowText, QHTheme::shared().lightText());
    footer->setPalette(palette);
    // The height depends on the font and wrapping set above, so it is measured last.
    footer->setFixedSize(TaskCardView::cardWidth, footer->heightForWidth(TaskCardView::cardWidth));
    m_columnWidgets[column]->append(footer);
}

// An index outside the built columns gives an empty list, which can happen while m_columns is
// newer than the widgets.
QList<TaskCardView *> QHTaskBoardViewController::cardViews(int column) const
{
    if (column < 0 || column >= m_columnWidgets.size())
        return {};
    return m_columnWidgets[column]->cardViews();
}

QString QHTaskBoardViewController::footerText(int column) const
{
    if (column < 0 || column >= m_columnWidgets.size())
        return {};
    return m_columnWidgets[column]->footerText();
}

QString QHTaskBoardViewController::headerTitle(int column) const
{
    return column >= 0 && column < m_headerLabels.size() ? m_headerLabels[column]->text() : QString();
}

// Returns the one cached view of the task if its signature is unchanged, and otherwise replaces
// it. A new view has no parent until the caller appends it to a column.
TaskCardView *QHTaskBoardViewController::cardView(const TaskCard &card)
{
    const size_t signature = TaskCardView::signature(card, m_services.now(), QHCalendar::current());
    const bool selected = m_selectedTaskIDs.contains(card.taskID);
    TaskCardView *cached = m_cardViewsByID.value(card.taskID);
    if (cached && m_cardSignatures.value(card.taskID) == signature) {
        // A matching signature saves building the view, but it still has to hold the newest card
        // and selection.
        cached->setCard(card);
        cached->setCardSelected(selected);
        return cached;
    }
    if (cached)
        dropCardView(cached);
    auto *view = new TaskCardView(card, selected);
    view->setBoard(this);
    m_cardViewsByID.insert(card.taskID, view);
    m_cardSignatures.insert(card.taskID, signature);
    return view;
}

// Makes new column widgets and headers for m_columns and starts filling them in chunks. Unless
// told to discard them, the card views survive in the cache and are moved over one by one.
void QHTaskBoardViewController::rebuildColumns(bool discardingCardViews)
{
    // Raised first, so a queued chunk of an earlier build can't append to the new widgets.
    const quint64 generation = ++m_buildGeneration;
    // An old column is put aside with the card views it holds, which keeps one new parent for
    // hundreds of views; it goes once the new columns have taken them all.
    for (TaskBoardColumnView *column : std::as_const(m_columnWidgets)) {
        column->hide();
        column->clear(false);
        column->setParent(m_parked);
    }
    m_columnWidgets.clear();
    if (discardingCardViews) {
        // The columns were cleared just above, and both caches are emptied with the views so that
        // cardView can't find a deleted one.
        qDeleteAll(m_cardViewsByID);
        m_cardViewsByID.clear();
        m_cardSignatures.clear();
    }
    m_currentColumnKeys = TaskBoardColumns::keys(m_columns);
    m_renderedOverflow = QList<qsizetype>(m_columns.size(), 0);
    auto *row = static_cast<QHBoxLayout *>(m_columnsRow->layout());
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        auto *column = new TaskBoardColumnView;
        m_columnWidgets.append(column);
        // The parked columns have left the layout with their change of parent, so index i is the
        // right place, before the stretch.
        row->insertWidget(int(i), column, 0, Qt::AlignTop);
    }
    rebuildHeaderStrip();
    QList<int> all;
    for (int i = 0; i < m_columns.size(); ++i)
        all.append(i);
    startChunkedBuild(all, generation);
}

// Brings the widgets in line with m_columns at the least cost: nothing for columns that still
// match, a refill for those that differ, and a full rebuild when the columns themselves changed.
void QHTaskBoardViewController::updateColumns()
{
    // A running build works on its own copy of the columns. The update is noted and finishBuild
    // calls back here, so several requests in that time become one.
    if (m_chunkedBuildInProgress) {
        m_pendingColumnsUpdateAfterBuild = true;
        return;
    }
    if (TaskBoardColumns::keys(m_columns) != m_currentColumnKeys || m_columnWidgets.size() != m_columns.size()) {
        rebuildColumns(false);
        return;
    }
    // Drops the views of tasks that no longer exist; those filtered out keep theirs for when they
    // return. With no known IDs at all, nothing is dropped.
    if (!m_knownTaskIDs.isEmpty()) {
        for (auto it = m_cardViewsByID.begin(); it != m_cardViewsByID.end();) {
            if (m_knownTaskIDs.contains(it.key())) {
                ++it;
                continue;
            }
            dropCardView(it.value());
            m_cardSignatures.remove(it.key());
            it = m_cardViewsByID.erase(it);
        }
    }
    const QDateTime now = m_services.now();
    const QHCalendar calendar = QHCalendar::current();
    QList<int> changed;
    qsizetype total = 0;
    for (int u = 0; u < m_columns.size(); ++u) {
        const QList<TaskCard> &cards = m_columns[u].tasks;
        // If the limit were 100, a column of 130 tasks would show 100 cards and an overflow of 30.
        const qsizetype shown = std::min<qsizetype>(cards.size(), TaskBoardColumns::cardsShown);
        const qsizetype overflow = std::max<qsizetype>(cards.size() - TaskBoardColumns::cardsShown, 0);
        const QList<TaskCardView *> existing = cardViews(u);
        // A column is left alone only if the number of cards, the overflow, and each card's view
        // and signature match in the same order. A moved card therefore refills its column.
        bool same = existing.size() == shown && u < m_renderedOverflow.size() && m_renderedOverflow[u] == overflow;
        for (qsizetype k = 0; same && k < shown; ++k) {
            const QUuid &id = cards[k].taskID;
            same = m_cardViewsByID.value(id) == existing[k]
                && m_cardSignatures.value(id) == TaskCardView::signature(cards[k], now, calendar);
        }
        if (!same) {
            changed.append(u);
            total += shown;
        }
    }
    // Counts only cards in columns that need refilling, so a small change on a large board is
    // still done in one go.
    const bool chunked = total > chunkingAbove;
    for (const int u : std::as_const(changed))
        m_columnWidgets[u]->clear(chunked);
    if (chunked) {
        startChunkedBuild(changed, ++m_buildGeneration);
        return;
    }
    int placed = 0;
    for (const int u : std::as_const(changed)) {
        const QList<TaskCard> &cards = m_columns[u].tasks;
        const qsizetype shown = std::min<qsizetype>(cards.size(), TaskBoardColumns::cardsShown);
        // The cards that stay in the column are put back without ever being hidden.
        for (qsizetype k = 0; k < shown; ++k)
            m_columnWidgets[u]->append(cardView(cards[k]));
        // Hides views that were in the column before and weren't put back, such as those of tasks
        // moved elsewhere or filtered out.
        m_columnWidgets[u]->hideCardsLeftOut();
        placed += int(shown);
        const qsizetype overflow = std::max<qsizetype>(cards.size() - TaskBoardColumns::cardsShown, 0);
        addColumnFooter(u, cards.isEmpty(), overflow);
        if (u < m_renderedOverflow.size())
            m_renderedOverflow[u] = overflow;
    }
    // A build done in one go counts as one step, of 0 cards when nothing differed.
    m_buildSteps = { placed };
    updateHeaderTitles();
    emit buildFinished();
}

void QHTaskBoardViewController::startChunkedBuild(const QList<int> &columnIndexes, quint64 generation)
{
    // The chunks share this copy, so a refresh that swaps m_columns between two of them can't
    // shift the indexes in the order.
    auto columns = std::make_shared<const QList<BoardColumn>>(m_columns);
    auto order = std::make_shared<QList<std::pair<int, int>>>();
    qsizetype rows = 0;
    for (const int u : columnIndexes)
        rows = std::max<qsizetype>(rows, std::min<qsizetype>((*columns)[u].tasks.size(), TaskBoardColumns::cardsShown));
    // Goes row by row, so the tops of the columns fill first. With two cards in column 0 and one
    // in column 1, the order is (0,0), (1,0), (0,1).
    for (int i = 0; i < rows; ++i) {
        for (const int u : columnIndexes) {
            if (i < std::min<qsizetype>((*columns)[u].tasks.size(), TaskBoardColumns::cardsShown))
                order->append({ u, i });
        }
    }
    m_chunkedBuildInProgress = true;
    m_buildSteps.clear();
    // The first chunk is built right here; only later ones go through the event loop.
    buildChunk(columns, order, columnIndexes, 0, generation);
}

void QHTaskBoardViewController::buildChunk(std::shared_ptr<const QList<BoardColumn>> columns,
    std::shared_ptr<const QList<std::pair<int, int>>> order, QList<int> columnIndexes, qsizetype start,
    quint64 generation)
{
    // Whoever raised the generation has started a build of its own, which takes care of the
    // in-progress flag and the footers.
    if (generation != m_buildGeneration)
        return;
    // With 100 cards and chunks of 40, the steps would be 40, 40 and 20. An empty order gives one
    // step of 0 and goes straight on to finishBuild.
    const qsizetype end = std::min<qsizetype>(start + cardsPerChunk, order->size());
    for (qsizetype i = start; i < end; ++i) {
        const auto [u, k] = (*order)[i];
        m_columnWidgets[u]->append(cardView((*columns)[u].tasks[k]));
    }
    m_buildSteps.append(int(end - start));
    if (end < order->size()) {
        // Queued, so input and painting get their turn between chunks.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer(this), columns, order, columnIndexes, end, generation] {
                if (self)
                    self->buildChunk(columns, order, columnIndexes, end, generation);
            },
            Qt::QueuedConnection);
        return;
    }
    finishBuild(*columns, columnIndexes);
}

// Adds the footers below the finished cards, records each overflow for the next comparison, and
// clears away the parked columns.
void QHTaskBoardViewController::finishBuild(const QList<BoardColumn> &columns, const QList<int> &columnIndexes)
{
    for (const int u : columnIndexes) {
        const qsizetype count = columns[u].tasks.size();
        const qsizetype overflow = std::max<qsizetype>(count - TaskBoardColumns::cardsShown, 0);
        addColumnFooter(u, count == 0, overflow);
        if (u < m_renderedOverflow.size())
            m_renderedOverflow[u] = overflow;
    }
    // Must be false before updateColumns is called below, which would otherwise only note another
    // pending update.
    m_chunkedBuildInProgress = false;
    // A parked column that still holds a card view is kept, for instance one of a task now
    // filtered out. Deleting it would delete the view too and leave a dead pointer in the cache.
    for (auto *old : m_parked->findChildren<TaskBoardColumnView *>(Qt::FindDirectChildrenOnly)) {
        if (old->findChildren<TaskCardView *>(Qt::FindDirectChildrenOnly).isEmpty())
            old->deleteLater();
    }
    updateHeaderTitles();
    // m_columns changed during the build. buildFinished isn't sent here; the update sends it once
    // the board matches the newest columns.
    if (m_pendingColumnsUpdateAfterBuild) {
        m_pendingColumnsUpdateAfterBuild = false;
        updateColumns();
        return;
    }
    emit buildFinished();
}

// Counts the whole column, including tasks beyond the shown cards.
QString QHTaskBoardViewController::headerText(const BoardColumn &column) const
{
    return column.title + QStringLiteral(" (") + QString::number(column.tasks.size()) + u')';
}

void QHTaskBoardViewController::rebuildHeaderStrip()
{
    qDeleteAll(m_headerLabels);
    m_headerLabels.clear();
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        auto *label = new QLabel(headerText(m_columns[i]), m_headerRow);
        setPointSize(label, 13, QFont::DemiBold);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, m_columns[i].color());
        label->setPalette(palette);
        label->adjustSize();
        // Column 2 starts at the leading margin plus two steps, the same place as its cards; the
        // label is centred in the strip's height.
        label->move(headerLeading + columnStep * int(i), (headerHeight - label->height()) / 2);
        // A child made after its parent is on screen stays hidden until shown.
        label->show();
        m_headerLabels.append(label);
    }
    m_headerRow->resize(headerLeading * 2 + columnStep * int(m_columns.size()), headerHeight);
    // Lines the headers up with the present scroll position, as no scroll signal need follow a
    // rebuild.
    boardScrolled(m_scrollArea->horizontalScrollBar()->value());
}

void QHTaskBoardViewController::updateHeaderTitles()
{
    // The counts can differ when newer columns arrived during a build. The update that is still
    // waiting then rebuilds the headers, and returning here avoids an index past the labels.
    if (m_headerLabels.size() != m_columns.size())
        return;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const QString text = headerText(m_columns[i]);
        if (m_headerLabels[i]->text() == text)
            continue;
        const QPoint at = m_headerLabels[i]->pos();
        m_headerLabels[i]->setText(text);
        // A count that grows from 9 to 10 needs a wider label, so the size is fitted again while
        // the left edge stays over the column.
        m_headerLabels[i]->adjustSize();
        m_headerLabels[i]->move(at);
    }
}
