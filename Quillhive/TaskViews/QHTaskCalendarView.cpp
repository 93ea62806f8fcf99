/*
 * Shows the cards as chips on a scrolling grid of weeks, and turns clicks, menus and drops into
 * changes of the notes behind them. Cards come in through setTasks and are sorted into days. Only
 * days whose signature differs are refreshed, while applyLocalChanges and a theme change redraw
 * the lot. A change is shown at once, then written card after card by a WriteJob that outlives the
 * view if need be, and failed cards are put back. While a popover, menu or drag is open, redraws
 * are held back and made up for by releaseHold.
 */
#include "QHTaskCalendarView.h"

#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/TaskViews/QHCalendarTaskChip.h"
#include "Quillhive/TaskViews/QHCalendarTaskListViewController.h"
#include "Quillhive/TaskViews/QHCalendarWeeksDocument.h"
#include "Quillhive/TaskViews/QHClosureMenuItem.h"
#include "Quillhive/TaskViews/QHTaskRowMenu.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

namespace {

namespace Model = QHTaskCalendarModel;
using Surgeon = QHTaskFileSurgeon;

constexpr int autoscrollTickMilliseconds = 16;
// Longer than the scroll of 250 ms, so a revealed day flashes once the scroll has come to rest.
constexpr int revealDelayMilliseconds = 300;
constexpr int scrollMilliseconds = 250;

QList<QUuid> idsOf(const QMimeData *data, const QString &type)
{
    return TaskCardDrag::decode(data->data(type));
}

// The colour is baked into the pixels, so an icon has to be made again when the theme changes;
// rebuildAll does that.
QIcon symbolIcon(const QString &name, const QColor &color)
{
    return QIcon(QHSymbolImage::tinted(QHSymbolImage::templateImage(name, 12, 2), color));
}

// One change written card after card, its failures reported once at the end.
struct WriteJob {
    QList<TaskCard> cards;
    QList<Model::Refused> refused;
    // The same change for all cards of the job; only its number or its date counts, depending on
    // the field.
    Model::Change change;
    // Goes null when the calendar is closed; the job goes on writing without it.
    QPointer<QHTaskCalendarView> view;
    QHNoteWriteReport report { QStringLiteral("change") };
    // Notes that cannot be written now, with the reason. Their cards are failed without a write
    // being tried.
    Surgeon::NoteWaits waits;
    // Cards as they were before the change, collected from the failures so that finish can show
    // the old values again.
    QList<TaskCard> putBack;
    // Index of the next card to write; at the size of the list the job is over.
    qsizetype next = 0;
};

// Status and priority take the change's number, due and scheduled its date, where an empty date
// goes on as it is to clear the day. The completion is handed to the setter, so the result may
// come after this returns.
void write(const TaskCard &card, const Model::Change &change, Surgeon::Completion done)
{
    switch (change.field) {
    case Model::Field::status:
        return Surgeon::setStatus(card.noteID, card.taskID, card.paragraphIndex, change.number, std::move(done));
    case Model::Field::due:
        return Surgeon::setDueDate(card.noteID, card.taskID, card.paragraphIndex, change.date, std::move(done));
    case Model::Field::scheduled:
        return Surgeon::setScheduledDate(card.noteID, card.taskID, card.paragraphIndex, change.date, std::move(done));
    case Model::Field::priority:
        return Surgeon::setPriority(card.noteID, card.taskID, card.paragraphIndex, change.number, std::move(done));
    }
}

// Old values go back before the report is shown, so the calendar behind it already shows what the
// notes hold. It has to run exactly once per job, since its end() answers the begin() in change().
void finish(const std::shared_ptr<WriteJob> &job)
{
    if (job->view && !job->putBack.isEmpty())
        job->view->applyLocalChanges(job->putBack);
    // A calendar closed meanwhile still gets its failures told, on no window.
    if (const auto &show = QHDocumentServices::shared().showReport)
        show(job->report, job->view ? job->view->window() : nullptr);
    QHPendingNoteChanges::end();
}

// Takes one card and comes back here from its completion, so no two cards of a job are written at
// the same time. With cards A, B and C where B's note is among the waits, A is written, B is
// reported and put back unwritten, then C is written.
void writeNext(const std::shared_ptr<WriteJob> &job)
{
    if (job->next >= job->cards.size())
        return finish(job);
    // The index moves on before the write starts, so the completion finds the next card whenever
    // it runs.
    const TaskCard card = job->cards[job->next++];
    if (const auto wait = job->waits.constFind(card.noteID); wait != job->waits.constEnd()) {
        job->report.failOnce(card.noteID, card.noteTitle, QHNoteWriteReport::reason(*wait));
        job->putBack.append(card);
        return writeNext(job);
    }
    write(card, job->change, [job, card](bool written) {
        if (written) {
            // Counted by note and not by card: several cards of one note are one success in the
            // report.
            job->report.succeedOnce(card.noteID);
        } else if (const std::optional<QString> reason = Surgeon::lastFailureReason()) {
            // The reason is read before the next write begins, because it is kept for the last
            // failure and not for this card.
            job->report.failOnce(card.noteID, card.noteTitle, *reason);
            job->putBack.append(card);
        }
        writeNext(job);
    });
}

} // namespace

// The two types tell drop() which date a chip stands for: this one moves the due day, the planned
// one the scheduled day.
const QString QHTaskCalendarView::taskUUIDType = QStringLiteral("application/x-com.quillhive.task-uuid");
const QString QHTaskCalendarView::plannedTaskUUIDType = QStringLiteral("application/x-com.quillhive.task-uuid-planned");

// The calendar and the first day of the week are read once here; week starts, weekday names and
// day buckets all rely on them staying the same for the life of the view.
QHTaskCalendarView::QHTaskCalendarView(const QList<TaskCard> &tasks, TaskClick onTaskClick,
    BoardCardsDropped onBoardCardsDropped, BoardCardEligible boardCardEligible, QWidget *parent)
    : QWidget(parent)
    , m_onTaskClick(std::move(onTaskClick))
    , m_onBoardCardsDropped(std::move(onBoardCardsDropped))
    , m_boardCardEligible(std::move(boardCardEligible))
    , m_cal(QHCalendar::current())
    , m_firstDay(QLocale().firstDayOfWeek())
{
    setAutoFillBackground(true);
    setAcceptDrops(true);
    // Its host decides its width; what does not fit is cut at the right.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Has to come before setTasks, whose first call rebuilds the rows, icons and title in the
    // widgets made here.
    buildChrome();
    setTasks(tasks);
    QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("QHThemeChanged"), this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { themeChanged(); });
}

QHTaskCalendarView::~QHTaskCalendarView() = default;

// Makes the parts that stay for the life of the view. Icons, status buttons, weekday names and the
// title are left empty, because rebuildAll fills them from the theme and the cards.
void QHTaskCalendarView::buildChrome()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(8);

    auto *navBar = new QHBoxLayout;
    navBar->setSpacing(8);
    m_prevButton = new QToolButton;
    m_prevButton->setAutoRaise(true);
    m_prevButton->setAccessibleName(QStringLiteral("Previous Month"));
    connect(m_prevButton, &QToolButton::clicked, this, [this] { page(-1); });
    m_titleLabel = new QLabel;
    QFont titleFont = m_titleLabel->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(titleFont);
    m_nextButton = new QToolButton;
    m_nextButton->setAutoRaise(true);
    m_nextButton->setAccessibleName(QStringLiteral("Next Month"));
    connect(m_nextButton, &QToolButton::clicked, this, [this] { page(1); });
    m_todayButton = new QPushButton(QStringLiteral("Today"));
    m_todayButton->setFlat(true);
    connect(m_todayButton, &QPushButton::clicked, this, &QHTaskCalendarView::jumpToToday);
    navBar->addWidget(m_prevButton);
    navBar->addWidget(m_titleLabel);
    navBar->addWidget(m_nextButton);
    navBar->addWidget(m_todayButton);
    navBar->addStretch(1);
    layout->addLayout(navBar);

    m_statusNavRow = new QWidget;
    m_statusNavLayout = new QHBoxLayout(m_statusNavRow);
    m_statusNavLayout->setContentsMargins(0, 0, 0, 0);
    m_statusNavLayout->setSpacing(8);
    // Keeps the status buttons to the left; rebuildStatusNav inserts them in front of it.
    m_statusNavLayout->addStretch(1);
    layout->addWidget(m_statusNavRow);

    m_weekdayRow = new QWidget;
    m_weekdayRow->setFixedHeight(18);
    auto *weekdays = new QHBoxLayout(m_weekdayRow);
    weekdays->setContentsMargins(0, 0, 0, 0);
    weekdays->setSpacing(1);
    layout->addWidget(m_weekdayRow);
    // Takes back part of the layout's spacing, so the weekday names sit close to the weeks they
    // head.
    layout->addSpacing(-6);

    m_scrollArea = new QScrollArea;
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The weeks take the viewport's width, while their minimum height, set in rebuildWeekRows,
    // gives the scroll range.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_weeks = new QHCalendarWeeksDocument(this);
    m_scrollArea->setWidget(m_weeks);
    layout->addWidget(m_scrollArea, 1);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &QHTaskCalendarView::updateTitle);
    // A jump asked for before the scroll area knew the weeks' height is made once it does.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (const std::optional<QDate> day = m_pendingScrollDay)
            scrollToWeekContaining(*day, false);
    });

    m_dragScrollTimer = new QTimer(this);
    m_dragScrollTimer->setInterval(autoscrollTickMilliseconds);
    // Moves by the rounded speed per tick, up when negative: at -3.6 the bar goes up 4 points
    // every 16 ms. The clamp stops it at either end.
    connect(m_dragScrollTimer, &QTimer::timeout, this, [this] {
        QScrollBar *bar = m_scrollArea->verticalScrollBar();
        bar->setValue(std::clamp(bar->value() + int(std::round(m_dragScrollSpeed)), 0, bar->maximum()));
    });
}

// ---- Cards ----

void QHTaskCalendarView::setTasks(const QList<TaskCard> &tasks)
{
    // Compared with the signature of what is shown to tell whether a redraw is needed. The cards
    // themselves are taken over in either case, since a card may differ in something the cells
    // don't show and actions must work on the new one.
    const size_t signature = Model::tasksSignature(tasks);
    const size_t shown = m_tasksSignature;
    m_tasks = tasks;
    m_cardsByID.clear();
    m_cardsByID.reserve(m_tasks.size());
    for (const TaskCard &card : m_tasks)
        m_cardsByID.insert(card.taskID, card);
    // Drops cards that are gone from the selection, so a later action cannot count them.
    for (auto it = m_selectedTaskIDs.begin(); it != m_selectedTaskIDs.end();) {
        if (m_cardsByID.contains(*it))
            ++it;
        else
            it = m_selectedTaskIDs.erase(it);
    }
    // The count of rebuilds lets the first call through even if its signature happens to equal the
    // starting value, as the grid must be built once in any case.
    if (signature == shown && m_rebuilds > 0)
        return;
    if (m_weekStarts.isEmpty())
        rebuildAll();
    else
        refreshDayCells(signature);
}

// Swaps cards by task id and redraws. change() calls it with the new values before writing,
// finish() with the old ones of failed cards. As the rebuild also stores the new signature, a
// later setTasks bringing the same cards finds nothing to redraw.
void QHTaskCalendarView::applyLocalChanges(const QList<TaskCard> &changed)
{
    for (const TaskCard &card : changed)
        m_cardsByID.insert(card.taskID, card);
    // A card without an entry under its id stays as it is.
    for (TaskCard &card : m_tasks)
        card = m_cardsByID.value(card.taskID, card);
    rebuildAll();
}

// Not a plain question: a caller told to wait has also booked a full rebuild for releaseHold.
// Without the hold, a rebuild would replace the status button a popover is anchored to, or move
// chips under an open menu or a drag.
bool QHTaskCalendarView::mustWait()
{
    const bool held = (m_activePopover && m_activePopover->isVisible()) || m_isDragSessionActive || m_isMenuTracking;
    if (held)
        m_pendingRebuild = true;
    return held;
}

void QHTaskCalendarView::releaseHold()
{
    // The flag is cleared first, because rebuildAll sets it again if something else still holds,
    // such as a popover left open after a menu has closed.
    if (std::exchange(m_pendingRebuild, false))
        rebuildAll();
}

void QHTaskCalendarView::rebuildAll()
{
    if (mustWait())
        return;
    ++m_rebuilds;
    // Taken from the cards as they are now, which may have been replaced several times while
    // rebuilds were held.
    m_tasksSignature = Model::tasksSignature(m_tasks);
    const QHTheme &theme = QHTheme::shared();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.backgroundText());
    palette.setColor(QPalette::WindowText, theme.bodyText());
    palette.setColor(QPalette::ButtonText, theme.bodyText());
    setPalette(palette);
    m_prevButton->setIcon(symbolIcon(QStringLiteral("chevron.left"), theme.bodyText()));
    m_nextButton->setIcon(symbolIcon(QStringLiteral("chevron.right"), theme.bodyText()));
    rebuildStatusNav();
    rebuildWeekdayRow();
    rebuildWeekRows();
    updateTitle();
}

// Compares day by day, so a click on a chip touches only the days where the selection shows.
// setTasks hands in the signature it has already worked out; other callers leave it to be
// computed. If held, the refresh turns into a full rebuild later.
void QHTaskCalendarView::refreshDayCells(std::optional<size_t> tasksSignature)
{
    if (mustWait())
        return;
    m_tasksSignature = tasksSignature ? *tasksSignature : Model::tasksSignature(m_tasks);
    Model::Buckets buckets = Model::dayBuckets(m_tasks, m_cal);
    // Days that now have cards, then days whose cards have all gone.
    for (auto it = buckets.cbegin(); it != buckets.cend(); ++it) {
        const size_t signature = Model::bucketSignature(*it, m_selectedTaskIDs);
        // A day that had no cards gets an entry of 0 here, which is then replaced by its real
        // signature.
        size_t &known = m_dayBucketSignatures[it.key()];
        if (known == signature)
            continue;
        known = signature;
        ++m_refreshedDays;
        m_weeks->updateDay(it.key());
    }
    // The first loop cannot see emptied days, as they have no bucket. If a day's only card moves
    // from the 3rd to the 5th, the 5th is refreshed above and the 3rd here, where its signature is
    // also dropped.
    for (auto it = m_dayBucketSignatures.begin(); it != m_dayBucketSignatures.end();) {
        if (buckets.contains(it.key())) {
            ++it;
            continue;
        }
        ++m_refreshedDays;
        m_weeks->updateDay(it.key());
        it = m_dayBucketSignatures.erase(it);
    }
    m_dayCards = std::move(buckets);
}

// The weeks are worked out only the first time and then kept, so later rebuilds can restore the
// scroll position by its plain value.
void QHTaskCalendarView::rebuildWeekRows()
{
    const bool hadDays = !m_weekStarts.isEmpty();
    const int scrolled = m_scrollArea->verticalScrollBar()->value();
    if (m_weekStarts.isEmpty())
        m_weekStarts = Model::weekStarts(today(), m_firstDay);
    m_dayCards = Model::dayBuckets(m_tasks, m_cal);
    // Starts afresh, so that the next refreshDayCells compares with exactly what this rebuild
    // shows.
    m_dayBucketSignatures.clear();
    for (auto it = m_dayCards.cbegin(); it != m_dayCards.cend(); ++it)
        m_dayBucketSignatures.insert(it.key(), Model::bucketSignature(*it, m_selectedTaskIDs));
    // One point less than the rows times their pitch, as no gap follows the last row: 10 weeks
    // give 1109.
    m_weeks->setMinimumHeight(std::max(int(m_weekStarts.size()) * Model::rowPitch - 1, 0));
    m_weeks->update();
    if (hadDays) {
        m_scrollArea->verticalScrollBar()->setValue(scrolled);
    } else if (m_weeks->width() > 20) {
        // Once the scroll area has taken the weeks' height into its range.
        QTimer::singleShot(0, this, [this] {
            scrollToWeekContaining(today(), false);
            updateTitle();
        });
    } else {
        // At 20 points or less the weeks count as not laid out yet, so the jump to today is only
        // noted.
        m_needsInitialScrollToToday = true;
    }
}

// Makes one button for each status from 0 to 3 that has cards, with its overdue count, and hides
// the row when there are none.
void QHTaskCalendarView::rebuildStatusNav()
{
    // A rebuild may run from inside a button's own click (its popover closing): they go later.
    for (QPushButton *button : std::as_const(m_statusButtons)) {
        button->hide();
        button->deleteLater();
    }
    m_statusButtons.clear();
    const QHTheme &theme = QHTheme::shared();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int status = 0; status < 4; ++status) {
        qsizetype count = 0;
        qsizetype overdue = 0;
        for (const TaskCard &card : m_tasks) {
            if (card.statusRaw != status)
                continue;
            ++count;
            overdue += Model::isOverdue(card, now, m_cal) ? 1 : 0;
        }
        if (count == 0)
            continue;
        auto *button = new QPushButton(Model::statusTitle(status, count, overdue));
        button->setFlat(true);
        // Read back by statusButton, which finds a button by status rather than by position, since
        // statuses without cards have no button.
        button->setProperty("status", status);
        QFont font = button->font();
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        button->setFont(font);
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, overdue > 0 ? theme.taskCircleOverdue() : theme.bodyText());
        button->setPalette(palette);
        connect(button, &QPushButton::clicked, this, [this, status] { showStatusList(status); });
        // The index counts only the new buttons, so they stand in order ahead of old ones still
        // waiting for deletion and ahead of the stretch.
        m_statusNavLayout->insertWidget(int(m_statusButtons.size()), button);
        m_statusButtons.append(button);
    }
    m_statusNavRow->setVisible(!m_statusButtons.isEmpty());
}

// Null when no card has the status. The next rebuildStatusNav replaces the buttons, so the result
// must not be kept across one.
QWidget *QHTaskCalendarView::statusButton(int status) const
{
    for (QPushButton *button : m_statusButtons) {
        if (button->property("status").toInt() == status)
            return button;
    }
    return nullptr;
}

void QHTaskCalendarView::rebuildWeekdayRow()
{
    QLayout *row = m_weekdayRow->layout();
    // An item taken out belongs to the caller, so both it and its label are deleted. This can be
    // done at once, unlike with the status buttons, as no label's click leads here.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QLocale locale;
    for (int i = 0; i < 7; ++i) {
        // Qt counts days from Monday as 1 to Sunday as 7. With Sunday first, i = 0 gives 6 % 7 + 1
        // = 7 and i = 1 gives 7 % 7 + 1 = 1, Monday.
        const int day = (int(m_firstDay) - 1 + i) % 7 + 1;
        auto *label = new QLabel(locale.dayName(day, QLocale::ShortFormat));
        QFont font = label->font();
        font.setPixelSize(10);
        font.setWeight(QFont::Medium);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QHTheme::shared().lightText());
        label->setPalette(palette);
        row->addWidget(label);
    }
}

void QHTaskCalendarView::themeChanged()
{
    // A full rebuild, because palettes and icons hold copies of the old colours.
    rebuildAll();
}

// ---- Selection ----

void QHTaskCalendarView::chipClicked(const TaskCard &card, Qt::KeyboardModifiers modifiers, bool twice)
{
    // A double click opens the task and leaves the selection alone. Otherwise Control adds or
    // removes the card, and a plain click makes it the only one selected.
    if (twice) {
        if (m_onTaskClick)
            m_onTaskClick(card);
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        if (!m_selectedTaskIDs.remove(card.taskID))
            m_selectedTaskIDs.insert(card.taskID);
    } else {
        m_selectedTaskIDs = { card.taskID };
    }
    refreshDayCells();
}

void QHTaskCalendarView::clearSelection()
{
    if (m_selectedTaskIDs.isEmpty())
        return;
    m_selectedTaskIDs.clear();
    refreshDayCells();
}

void QHTaskCalendarView::mousePressEvent(QMouseEvent *event)
{
    clearSelection();
    QWidget::mousePressEvent(event);
}

// Accepting the entry is what makes Qt send the moves that follow; the ignore action says that
// nothing can be dropped on the view itself.
void QHTaskCalendarView::dragEnterEvent(QDragEnterEvent *event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void QHTaskCalendarView::dragMoveEvent(QDragMoveEvent *event)
{
    // The source is set only for drags begun in this application. Moves that reach the view are
    // used for scrolling alone, and the point is mapped because the speed depends on the height
    // within the viewport.
    if (event->source() && canAcceptDrop(event->mimeData()))
        updateDragAutoscroll(m_scrollArea->viewport()->mapFrom(this, event->position().toPoint()));
    event->ignore();
}

void QHTaskCalendarView::dragLeaveEvent(QDragLeaveEvent *event)
{
    stopDragAutoscroll();
    QWidget::dragLeaveEvent(event);
}

// Decides what a menu or drag acts on. With A and B selected, starting on B gives both in the
// order of the task list; starting on C gives C alone and makes it the selection. The new
// selection is not drawn here, which is left to the caller.
QList<TaskCard> QHTaskCalendarView::cardsForAction(const TaskCard &card)
{
    if (!m_selectedTaskIDs.contains(card.taskID)) {
        m_selectedTaskIDs = { card.taskID };
        return { card };
    }
    QList<TaskCard> made;
    for (const TaskCard &task : m_tasks) {
        if (m_selectedTaskIDs.contains(task.taskID))
            made.append(task);
    }
    return made;
}

// ---- Days and scrolling ----

QDate QHTaskCalendarView::today() const
{
    // The current moment is put on a day by the same calendar that sorts the cards, so today and
    // the due days agree.
    return m_cal.day(QDateTime::currentDateTimeUtc());
}

std::optional<QDate> QHTaskCalendarView::visibleWeekStart() const
{
    if (m_weekStarts.isEmpty())
        return std::nullopt;
    // Half a row is added so that the nearest week counts: scrolled by 55 the first week still
    // stands, since 110 / 111 is 0, and from 56 on it is the second.
    const int index = (m_scrollArea->verticalScrollBar()->value() + Model::rowPitch / 2) / Model::rowPitch;
    return index >= 0 && index < m_weekStarts.size() ? m_weekStarts[index] : m_weekStarts.first();
}

std::optional<int> QHTaskCalendarView::weekIndex(QDate day) const
{
    if (m_weekStarts.isEmpty() || !day.isValid())
        return std::nullopt;
    // Both ends are first days of a week, so the division leaves no remainder. A day 16 days after
    // the first week start belongs to the week starting 14 days after it, index 2.
    const qint64 index = m_weekStarts.first().daysTo(Model::weekStart(day, m_firstDay)) / 7;
    if (index < 0 || index >= m_weekStarts.size())
        return std::nullopt;
    return int(index);
}

// Does nothing for a day outside the weeks shown. A jump goes straight there, or is remembered
// until the range has grown; an animated scroll in a hidden view becomes a jump.
void QHTaskCalendarView::scrollToWeekContaining(QDate day, bool animated)
{
    const std::optional<int> index = weekIndex(day);
    if (!index)
        return;
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    // Worked out from the weeks' own height and not from the bar's maximum, which may lag behind
    // until the layout has run.
    const int reach = std::max(m_weeks->minimumHeight() - m_scrollArea->viewport()->height(), 0);
    // The last weeks cannot reach the top. With 10 weeks in a viewport of 500 the reach is 609, so
    // week index 7 stops there instead of at 777.
    const int target = std::min(*index * Model::rowPitch, reach);
    if (!animated || !isVisible()) {
        // The range is still too short, so the rangeChanged handler tries again with this day.
        if (bar->maximum() < target)
            m_pendingScrollDay = day;
        else
            m_pendingScrollDay.reset();
        bar->setValue(target);
        return;
    }
    // Forgets an older jump, or the next change of the range would pull the view away from here.
    m_pendingScrollDay.reset();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setDuration(scrollMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, bar,
        [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QHTaskCalendarView::page(int months)
{
    const QDate base = visibleWeekStart().value_or(today());
    // addMonths falls back to the last day of a shorter month, and a month beyond the weeks shown
    // leaves the scroll where it is.
    scrollToWeekContaining(base.addMonths(months), true);
}

void QHTaskCalendarView::jumpToToday()
{
    scrollToWeekContaining(today(), true);
}

void QHTaskCalendarView::updateTitle()
{
    const std::optional<QDate> week = visibleWeekStart();
    if (!week)
        return;
    const QString title = Model::monthTitle(*week);
    // This runs on every step of a scroll, while the label only needs a new text when the month
    // changes.
    if (title == m_lastTitle)
        return;
    m_lastTitle = title;
    m_titleLabel->setText(title);
}

void QHTaskCalendarView::reveal(const TaskCard &card)
{
    // The due day wins over the scheduled one; a card with neither has no place in the grid to
    // show.
    const std::optional<QDateTime> date = card.dateDue ? card.dateDue : card.dateScheduled;
    if (!date)
        return;
    const QDate day = m_cal.day(*date);
    scrollToWeekContaining(day, true);
    QPointer<QHCalendarWeeksDocument> weeks = m_weeks;
    QTimer::singleShot(revealDelayMilliseconds, this, [weeks, day] {
        if (weeks)
            weeks->flash(day);
    });
}

void QHTaskCalendarView::updateDragAutoscroll(const QPoint &viewportPosition)
{
    const QSize size = m_scrollArea->viewport()->size();
    // A point left or right of the viewport does not scroll, however near the top or bottom it is.
    const qreal speed = viewportPosition.x() < 0 || viewportPosition.x() > size.width()
        ? 0
        : Model::autoscrollSpeed(viewportPosition.y(), size.height());
    if (speed == 0)
        return stopDragAutoscroll();
    m_dragScrollSpeed = speed;
    // Starting a running timer would begin its interval again, and a quick run of drag moves could
    // keep it from ever firing.
    if (!m_dragScrollTimer->isActive())
        m_dragScrollTimer->start();
}

void QHTaskCalendarView::stopDragAutoscroll()
{
    m_dragScrollTimer->stop();
    m_dragScrollSpeed = 0;
}

// ---- Changes ----

void QHTaskCalendarView::setStatus(const QList<TaskCard> &cards, int status)
{
    change(cards, { Model::Field::status, status, std::nullopt });
}

void QHTaskCalendarView::setDue(const QList<TaskCard> &cards, const std::optional<QDateTime> &due)
{
    change(cards, { Model::Field::due, 0, due });
}

void QHTaskCalendarView::setScheduled(const QList<TaskCard> &cards, const std::optional<QDateTime> &scheduled)
{
    // The time of day is cut off, as a plan is for a whole day; setDue passes its date on
    // unchanged.
    change(
        cards, { Model::Field::scheduled, 0, scheduled ? std::optional(m_cal.startOfDay(*scheduled)) : std::nullopt });
}

void QHTaskCalendarView::setPriority(const QList<TaskCard> &cards, int priority)
{
    change(cards, { Model::Field::priority, priority, std::nullopt });
}

// Shows the change first and writes it afterwards. Cards that already have the value drop out in
// the plan, refused ones go straight to the report, and the rest wait for their notes before
// writeNext takes them one by one.
void QHTaskCalendarView::change(const QList<TaskCard> &cards, const Model::Change &change)
{
    Model::Plan plan = Model::plan(cards, change, m_cal);
    if (plan.toWrite.isEmpty() && plan.refused.isEmpty())
        return;
    applyLocalChanges(plan.changed);
    auto job = std::make_shared<WriteJob>();
    job->cards = std::move(plan.toWrite);
    job->refused = std::move(plan.refused);
    job->change = change;
    job->view = this;
    // From here on, each way out has to lead to finish(), which calls the matching end().
    QHPendingNoteChanges::begin();
    for (const Model::Refused &refused : job->refused)
        job->report.failOnce(refused.card.noteID, refused.card.noteTitle, refused.reason);
    QList<QUuid> notes;
    for (const TaskCard &card : job->cards)
        notes.append(card.noteID);
    // With all cards refused there is nothing to write, but the reasons are still shown.
    if (notes.isEmpty())
        return finish(job);
    // Holds the job and not the view, so closing the calendar does not stop the writes.
    Surgeon::waitForNotes(notes, [job](const Surgeon::NoteWaits &waits) {
        job->waits = waits;
        writeNext(job);
    });
}

// ---- Menus and popovers ----

void QHTaskCalendarView::fillChipMenu(QMenu *menu, const TaskCard &card, const QRect &anchor)
{
    // The cards are fixed when the menu is filled, and its actions work on this list even if new
    // tasks arrive while it is open. A click outside the selection has changed the selection by
    // now.
    const QList<TaskCard> cards = cardsForAction(card);
    const QString suffix = Model::countSuffix(cards.size());
    bool scheduled = false;
    bool due = false;
    // One card with a date is enough for there to be something to clear.
    for (const TaskCard &each : cards) {
        scheduled = scheduled || each.dateScheduled;
        due = due || each.dateDue;
    }
    // Several cards may differ, so a current value is given only for a single card.
    const std::optional<qint64> priority = cards.size() == 1 ? std::optional(card.priority) : std::nullopt;
    const std::optional<qint64> status = cards.size() == 1 ? std::optional(card.statusRaw) : std::nullopt;
    QPointer<QHTaskCalendarView> self(this);
    QHTaskRowMenu::addDates(menu, QStringLiteral("Schedule") + suffix, QStringLiteral("Clear Schedule"), scheduled,
        [self, cards](const std::optional<QDateTime> &day) {
            if (self)
                self->setScheduled(cards, day);
        });
    QHTaskRowMenu::addDates(menu, QStringLiteral("Due Date") + suffix, QStringLiteral("Clear Due Date"), due,
        [self, cards](const std::optional<QDateTime> &day) {
            if (self)
                self->setDue(cards, day);
        });
    QHTaskRowMenu::addPriorities(menu, QStringLiteral("Priority") + suffix, priority, [self, cards](int value) {
        if (self)
            self->setPriority(cards, value);
    });
    QHTaskRowMenu::addStatuses(menu, QStringLiteral("Status") + suffix, status, [self, cards](int value) {
        if (self)
            self->setStatus(cards, value);
    });
    menu->addSeparator();
    // This item and the next act on the clicked card alone, even with several selected, so they
    // carry no count.
    auto *edit = new QHClosureMenuItem(
        QStringLiteral("Edit Task\u2026"),
        [self, card, anchor] {
            if (self)
                self->showEditor(card, anchor);
        },
        menu);
    edit->setEnabled(QHTaskWindows::canShowTaskEditor());
    menu->addAction(edit);
    menu->addAction(new QHClosureMenuItem(
        QStringLiteral("Open Note at Task"),
        [self, card] {
            if (self && self->m_onTaskClick)
                self->m_onTaskClick(card);
        },
        menu));
}

void QHTaskCalendarView::showChipMenu(const TaskCard &card, const QRect &anchor, const QPoint &globalPosition)
{
    // Set before the menu runs its own event loop, in which new tasks may arrive. A change picked
    // in the menu is held too, and is drawn by releaseHold below.
    m_isMenuTracking = true;
    QMenu menu(this);
    fillChipMenu(&menu, card, anchor);
    // The chips show the selection the menu made.
    m_weeks->update();
    menu.exec(globalPosition);
    m_isMenuTracking = false;
    releaseHold();
}

void QHTaskCalendarView::showEditor(const TaskCard &card, const QRect &anchor)
{
    if (m_statusPopover)
        m_statusPopover->close();
    QPointer<QHTaskCalendarView> self(this);
    // Without a usable anchor the editor points at a small square in the middle of the weeks.
    const QRect rect = anchor.isValid() ? anchor : QRect(m_weeks->rect().center() - QPoint(1, 1), QSize(2, 2));
    QHTaskWindows::showTaskEditor(card.listItem(), rect, m_weeks, [self, card] {
        if (self && self->m_onTaskClick)
            self->m_onTaskClick(card);
    });
}

void QHTaskCalendarView::showPopover(QHPopover *popover, const QRect &anchor, QWidget *in, Qt::Edge edge)
{
    m_activePopover = popover;
    // Connected before it is shown, so no closing is missed; popoverClosed is what frees the
    // popover and lets held rebuilds run.
    connect(popover, &QHPopover::closed, this, [this, popover] { popoverClosed(popover); });
    popover->showRelativeTo(anchor, in, edge);
}

void QHTaskCalendarView::popoverClosed(QHPopover *popover)
{
    // Compared first, because a newer popover may have taken the field before the old one reports
    // that it closed.
    if (m_activePopover == popover)
        m_activePopover = nullptr;
    if (m_statusPopover == popover)
        m_statusPopover = nullptr;
    // Deleted later, since the closing may have been started from the popover's own content. Its
    // field is cleared before releaseHold, which would otherwise still be held by it.
    popover->deleteLater();
    releaseHold();
}

void QHTaskCalendarView::showStatusList(int status)
{
    if (m_statusPopover)
        m_statusPopover->close();
    // Looked up only after the old popover is closed, as that may run a held rebuild that replaces
    // the buttons.
    QWidget *button = statusButton(status);
    if (!button)
        return;
    QList<TaskCard> cards;
    for (const TaskCard &card : m_tasks) {
        if (card.statusRaw == status)
            cards.append(card);
    }
    auto *list = new QHCalendarTaskListViewController(cards);
    QPointer<QHTaskCalendarView> self(this);
    // Run ahead of each action of the list, so the change that follows is not held by the list's
    // own popover. It returns false if the calendar is gone after the closing.
    auto closing = [self] {
        if (self && self->m_statusPopover)
            self->m_statusPopover->close();
        return bool(self);
    };
    list->onOpen = [self, closing](const TaskCard &card) {
        if (closing() && self->m_onTaskClick)
            self->m_onTaskClick(card);
    };
    list->onReveal = [self, closing](const TaskCard &card) {
        if (closing())
            self->reveal(card);
    };
    list->onSetDue = [self, closing](const QList<TaskCard> &cards, const std::optional<QDateTime> &due) {
        if (closing())
            self->setDue(cards, due);
    };
    list->onSetStatus = [self, closing](const QList<TaskCard> &cards, int value) {
        if (closing())
            self->setStatus(cards, value);
    };
    auto *popover = new QHPopover(this);
    popover->setContentWidget(list);
    // Grows by 26 for each card up to 440: 5 cards give 154, and from 16 cards on the height stays
    // at 440.
    popover->setContentSize(QSize(420, std::min<int>(440, 26 * int(cards.size()) + 24)));
    m_statusPopover = popover;
    showPopover(popover, button->rect(), button, Qt::BottomEdge);
}

namespace {

// Every chip of a day, for its "+n more" popover: a click opens the task, the dot moves its status on.
class DayList : public QWidget {
public:
    static constexpr int chipWidth = 260;
    static constexpr int chipHeight = 18;
    static constexpr int spacing = 3;

    DayList(const QList<TaskCard> &cards, std::function<void(const TaskCard &)> open,
        std::function<void(const TaskCard &)> cycle)
        : m_cards(cards)
        , m_open(std::move(open))
        , m_cycle(std::move(cycle))
    {
        // Without tracking, moves arrive only with a button pressed and no chip would light up
        // under the pointer.
        setMouseTracking(true);
        const int count = int(cards.size());
        // A margin of 10 on each side and a gap between chips but not after the last: 3 cards give
        // 20 + 54 + 6 = 80 in height.
        setFixedSize(chipWidth + 20, 20 + count * chipHeight + std::max(count - 1, 0) * spacing);
    }
    QRect chip(int index) const { return QRect(10, 10 + index * (chipHeight + spacing), chipWidth, chipHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int i = 0; i < m_cards.size(); ++i)
            QHCalendarTaskChip::paint(painter, chip(i), m_cards[i], false, i == m_hovered);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int hovered = indexAt(event->position().toPoint());
        // Repaints only when the pointer reaches another chip or leaves one, not on each move.
        if (hovered != m_hovered) {
            m_hovered = hovered;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        const int index = indexAt(at);
        if (index < 0 || event->button() != Qt::LeftButton)
            return;
        // A copy, so the card stays usable while the callback closes the popover this list sits
        // in.
        const TaskCard card = m_cards[index];
        if (QHCalendarTaskChip::dotRect(chip(index)).contains(at))
            m_cycle(card);
        else
            m_open(card);
    }

private:
    // Gives -1 in the margins and in the gaps between chips, where a click does nothing.
    int indexAt(const QPoint &at) const
    {
        for (int i = 0; i < m_cards.size(); ++i) {
            if (chip(i).contains(at))
                return i;
        }
        return -1;
    }
    QList<TaskCard> m_cards;
    std::function<void(const TaskCard &)> m_open;
    std::function<void(const TaskCard &)> m_cycle;
    int m_hovered = -1;
};

} // namespace

void QHTaskCalendarView::showDayList(QDate day)
{
    // Uses the buckets last drawn, so the list agrees with the cell whose button was clicked.
    const QList<TaskCard> cards = m_dayCards.value(day);
    if (cards.isEmpty())
        return;
    auto *popover = new QHPopover(this);
    // The list needs its popover to close it, so the popover is made first. Opening a task closes
    // it; a click on a dot leaves it open.
    QPointer<QHPopover> shown(popover);
    QPointer<QHTaskCalendarView> self(this);
    popover->setContentWidget(new DayList(
        cards,
        [self, shown](const TaskCard &card) {
            if (shown)
                shown->close();
            if (self && self->m_onTaskClick)
                self->m_onTaskClick(card);
        },
        [self](const TaskCard &card) {
            // The popover is still open here, so the status goes to the note while the calendar's
            // redraw waits until it closes.
            if (self)
                self->setStatus({ card }, Surgeon::nextStatus(int(card.statusRaw)));
        }));
    showPopover(popover, m_weeks->moreRect(day), m_weeks, Qt::BottomEdge);
}

// ---- Drags ----

bool QHTaskCalendarView::canAcceptDrop(const QMimeData *data) const
{
    if (data->hasFormat(taskUUIDType) || data->hasFormat(plannedTaskUUIDType))
        return true;
    if (!data->hasFormat(TaskCardDrag::mimeType) || !m_boardCardEligible)
        return false;
    const QList<QUuid> ids = idsOf(data, TaskCardDrag::mimeType);
    return std::any_of(ids.begin(), ids.end(), [this](const QUuid &id) { return m_boardCardEligible(id); });
}

// Own chips are changed here through dropCards; board cards are handed to the host with the start
// of the day. Returns false when no usable card is left.
bool QHTaskCalendarView::drop(const QMimeData *data, QDate day)
{
    // A chip's drag also carries the board's type; its own type is read first.
    for (const QString &type : { plannedTaskUUIDType, taskUUIDType }) {
        if (!data->hasFormat(type))
            continue;
        const QList<QUuid> ids = idsOf(data, type);
        if (ids.isEmpty())
            return false;
        dropCards(ids, day, type == plannedTaskUUIDType);
        return true;
    }
    if (!data->hasFormat(TaskCardDrag::mimeType) || !m_boardCardEligible)
        return false;
    QList<QUuid> ids;
    // Ineligible cards are left out without a word: of three dragged cards with one ineligible,
    // the other two are handed on.
    for (const QUuid &id : idsOf(data, TaskCardDrag::mimeType)) {
        if (m_boardCardEligible(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        return false;
    if (m_onBoardCardsDropped)
        m_onBoardCardsDropped(ids, m_cal.startOfDay(day));
    return true;
}

void QHTaskCalendarView::dropCards(const QList<QUuid> &ids, QDate day, bool planned)
{
    QList<TaskCard> cards;
    for (const QUuid &id : ids) {
        // Takes the card as the calendar holds it now, not as it was when the drag began; an id it
        // no longer knows is skipped.
        if (const auto found = m_cardsByID.constFind(id); found != m_cardsByID.constEnd())
            cards.append(*found);
    }
    const QDateTime start = m_cal.startOfDay(day);
    if (planned)
        setScheduled(cards, start);
    else
        setDue(cards, start);
}

void QHTaskCalendarView::startChipDrag(const TaskCard &card, const QSize &chipSize)
{
    const QList<TaskCard> cards = cardsForAction(card);
    QList<QUuid> ids;
    for (const TaskCard &each : cards)
        ids.append(each.taskID);
    const QByteArray encoded = TaskCardDrag::encode(ids);
    auto *data = new QMimeData;
    // The dragged chip decides for the whole selection: starting on a planned copy moves the
    // scheduled day of all its cards, starting on another chip their due day.
    data->setData(card.calendarPlanned ? plannedTaskUUIDType : taskUUIDType, encoded);
    // The same ids under the board's type let a chip be dropped there as well.
    data->setData(TaskCardDrag::mimeType, encoded);
    QPointer<QHTaskCalendarView> self(this);
    auto *drag = new QDrag(m_weeks);
    drag->setMimeData(data);
    drag->setPixmap(QHCalendarTaskChip::dragImage(card, chipSize, int(cards.size()), devicePixelRatioF()));
    // exec runs its own event loop until the drop, so changes made by the drop are held and drawn
    // by releaseHold at the end.
    m_isDragSessionActive = true;
    drag->exec(Qt::MoveAction);
    // The view may have been deleted during the drag, after which no member may be touched.
    if (!self)
        return;
    m_isDragSessionActive = false;
    // A drag that ends in a drop sends no leave event, so the scrolling is stopped here too.
    stopDragAutoscroll();
    releaseHold();
}
