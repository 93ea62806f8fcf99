/*
 * Shows a scrolling grid of weeks under a month title, with a popover listing one day's rows. The
 * cells are made once, keyed by date; setEntries() groups the rows by day and refreshDayCells()
 * refills the cells whose signature has changed. Layout runs from the pane to the header and
 * scroll area, then to the grid, which depends on the viewport's width. The scroll bar's value
 * decides the title and is the starting point for month steps. Opens, drops and refusals from
 * cells and chips end in the pane's own callbacks.
 */
#include "QHBikeCalendarPane.h"

#include "QHBikeCalendarDayCell.h"

#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Changes one role in a copy of the label's palette, so its other colours stay as they were.
void setTextColor(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QIcon tintedSymbol(const QString &name, const QColor &colour, qreal ratio)
{
    return QIcon(QHSymbolImage::tinted(QHSymbolImage::templateImage(name, 14, ratio), colour));
}

} // namespace

QHBikeCalendarPane::QHBikeCalendarPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bikeCalendarPane"));
    setUp();
}

// Ends the animation and the popover while the pane's members still exist; its child widgets are
// deleted only after this body.
QHBikeCalendarPane::~QHBikeCalendarPane()
{
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    closeDayPopover();
}

void QHBikeCalendarPane::setUp()
{
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("bikeCalendarTitle"));
    m_titleLabel->setFont(QHControlStyle::systemFont(this, 12, QFont::DemiBold));
    m_titleLabel->setAlignment(Qt::AlignCenter);

    // The order matters: the connections below and layoutPane() take index 0 as the previous month
    // and 1 as the next.
    const QList<std::pair<QString, QString>> navigation { { QStringLiteral("chevron.left"),
                                                              QStringLiteral("Previous month") },
        { QStringLiteral("chevron.right"), QStringLiteral("Next month") } };
    for (const auto &[symbol, text] : navigation) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setAccessibleName(text);
        button->setToolTip(text);
        // Kept on the button so applyTheme() can draw the same symbol again in a new tint.
        button->setProperty("symbol", symbol);
        m_navButtons.append(button);
    }
    connect(m_navButtons.at(0), &QToolButton::clicked, this, &QHBikeCalendarPane::previousMonth);
    connect(m_navButtons.at(1), &QToolButton::clicked, this, &QHBikeCalendarPane::nextMonth);

    m_todayButton = new QPushButton(QStringLiteral("Today"), this);
    m_todayButton->setFont(QHControlStyle::systemFont(this, 10));
    connect(m_todayButton, &QPushButton::clicked, this, &QHBikeCalendarPane::jumpToToday);

    for (const QString &initial : QHBikeCalendar::weekdayInitials()) {
        auto *label = new QLabel(initial, this);
        label->setFont(QHControlStyle::systemFont(this, 9, QFont::Medium));
        label->setAlignment(Qt::AlignCenter);
        m_weekdayLabels.append(label);
    }

    m_weeksDocument = new QHBikeCalendarWeeksDocument;
    m_weeksDocument->setObjectName(QStringLiteral("bikeCalendarWeeks"));
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("bikeCalendarScroll"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The document keeps the size layoutGrid() gives it instead of being stretched to the
    // viewport.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setAutoFillBackground(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    // The document was made without a parent; the scroll area takes ownership of it here.
    m_scrollArea->setWidget(m_weeksDocument);
    // The viewport can change width without the pane doing so, for example when the vertical
    // scroll bar appears. The filter catches that and lays the grid out again.
    m_scrollArea->viewport()->installEventFilter(this);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &QHBikeCalendarPane::updateTitle);

    // The weeks are worked out from the date at construction. Layout, title and scrolling all
    // index into this list, while the cells are found by date.
    m_weekStartDates = QHBikeCalendar::weekStartDates(today());
    // The cells' callbacks hold a guarded pointer and test it before use, so a late call after the
    // pane is gone does nothing.
    QPointer<QHBikeCalendarPane> self(this);
    for (const QDate &start : std::as_const(m_weekStartDates)) {
        for (int offset = 0; offset < 7; ++offset) {
            const QDate day = start.addDays(offset);
            // Dates outside QDate's range get no cell; layoutGrid() passes over the gap because
            // its lookup returns null.
            if (!day.isValid())
                continue;
            auto *cell = new QHBikeCalendarDayCell(m_weeksDocument);
            cell->onDropCard = [self](const QHBikeBoard::CardDragPayload &payload, QDate on) {
                if (self && self->onDropCard)
                    self->onDropCard(payload, on);
            };
            cell->onOpenEntry = [self](const QHBikeTaskEntry &row) {
                if (self && self->onOpenEntry)
                    self->onOpenEntry(row);
            };
            cell->onShowDay = [self](QDate on, const Rows &rows, QWidget *anchor) {
                if (self)
                    self->showDay(on, rows, anchor);
            };
            cell->onRefused = [self] {
                if (self && self->onRefused)
                    self->onRefused();
            };
            m_dayCellsByDate.insert(day, cell);
        }
    }
    // Comes last because it colours the labels and buttons made above. It also gives the cells
    // their first content.
    applyTheme();
}

void QHBikeCalendarPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QHTheme &theme = QHTheme::shared();
    painter.setBrush(theme.tableBackground());
    painter.setPen(QPen(QHEditorColors::withAlpha(theme.lightText(), 0.25), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void QHBikeCalendarPane::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    setTextColor(m_titleLabel, theme.bodyText());
    for (QLabel *label : std::as_const(m_weekdayLabels))
        setTextColor(label, theme.lightText());
    for (QToolButton *button : std::as_const(m_navButtons))
        button->setIcon(
            tintedSymbol(button->property("symbol").toString(), theme.tableEditorToolbarTint(), devicePixelRatioF()));
    // The signatures are made from rows, selection and today, not from colours. Forgetting them
    // makes every cell refill, so day numbers pick up the new text colour.
    m_daySignatures.clear();
    refreshDayCells();
    update();
}

// ---- Rows ----

void QHBikeCalendarPane::setEntries(const Rows &rows)
{
    // The popover's chips hold copies of the old rows, so it closes before the new ones come in.
    closeDayPopover();
    m_entriesByDay = QHBikeCalendar::entriesByDay(rows);
    refreshDayCells();
}

// Visits every cell but rebuilds chips only where the signature differs from the stored one.
// Anything new that a cell shows has to be part of the signature or clear m_daySignatures, or the
// cell keeps its old look.
void QHBikeCalendarPane::refreshDayCells()
{
    const QDate now = today();
    const QHTheme &theme = QHTheme::shared();
    for (auto it = m_dayCellsByDate.cbegin(); it != m_dayCellsByDate.cend(); ++it) {
        const QDate day = it.key();
        const auto found = m_entriesByDay.constFind(day);
        // A day without rows gets an empty list and is not skipped, so a cell whose last row has
        // moved away is emptied.
        const Rows rows = found == m_entriesByDay.cend() ? Rows() : *found;
        const bool containsSelection = selectedKey && std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return QHBikeCalendar::selectionMatches(selectedKey, row);
        });
        // Passing the selection and today flags lets a day be refilled when the selection enters
        // or leaves it, or when midnight passes, though its rows are the same.
        const size_t signature = QHBikeCalendar::daySignature(rows, containsSelection, day == now);
        const auto known = m_daySignatures.constFind(day);
        if (known != m_daySignatures.cend() && *known == signature)
            continue;
        m_daySignatures.insert(day, signature);
        QHBikeCalendarDayCell *cell = it.value();
        QList<QHBikeCalendarChip *> chips;
        chips.reserve(rows.size());
        QPointer<QHBikeCalendarDayCell> weakCell(cell);
        for (const QHBikeTaskEntry &row : rows) {
            // Made without a parent; setContent() below adopts the chips.
            auto *chip = new QHBikeCalendarChip(row, QHBikeCalendar::isOverdue(day, now, row.status),
                QHBikeCalendar::selectionMatches(selectedKey, row));
            // The row is captured by value, so it outlives the list it came from. The call goes
            // through the cell's onOpenEntry, which setUp() ties to the pane's.
            chip->onOpen = [weakCell, row] {
                if (weakCell && weakCell->onOpenEntry)
                    weakCell->onOpenEntry(row);
            };
            chips.append(chip);
        }
        cell->setContent(day, day == now, rows, QHBikeCalendar::dayNumberText(day),
            QHBikeCalendar::dayIsOverdue(day, now, rows) ? QHEditorColors::systemRed() : theme.bodyText(), chips);
        ++m_refilledCells;
    }
}

// ---- Layout ----

void QHBikeCalendarPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPane();
}

bool QHBikeCalendarPane::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event still goes on to the viewport.
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        layoutGrid();
    return QWidget::eventFilter(watched, event);
}

void QHBikeCalendarPane::layoutPane()
{
    const std::optional<QHBikeCalendar::PaneLayout> layout = QHBikeCalendar::paneLayout(width(), height());
    // Without a layout for this size, the widgets keep the geometry they had.
    if (!layout)
        return;
    if (m_navButtons.size() == 2) {
        m_navButtons.at(0)->setGeometry(QHBikeCalendar::pixelFrame(layout->previousMonth));
        m_navButtons.at(1)->setGeometry(QHBikeCalendar::pixelFrame(layout->nextMonth));
    }
    m_todayButton->setGeometry(QHBikeCalendar::pixelFrame(layout->today));
    m_titleLabel->setGeometry(QHBikeCalendar::pixelFrame(layout->title));
    for (qsizetype i = 0; i < m_weekdayLabels.size() && i < 7; ++i)
        m_weekdayLabels.at(i)->setGeometry(QHBikeCalendar::pixelFrame(layout->weekdays.at(size_t(i))));
    m_scrollArea->setGeometry(QHBikeCalendar::pixelFrame(layout->scroll));
    // Needed when setGeometry() has not led to a resize event yet, as with a hidden widget. If the
    // filter has already laid the grid out, the width stored there is what this call is compared
    // with.
    layoutGrid();
}

// Sizes the document and its cells for the viewport's width. The height comes from the number of
// weeks alone, so a change of width never moves a week up or down the document.
void QHBikeCalendarPane::layoutGrid()
{
    const qreal contentWidth = m_scrollArea->viewport()->width();
    if (!QHBikeCalendar::gridNeedsLayout(contentWidth, m_lastGridLayoutWidth))
        return;
    const qreal previous = m_lastGridLayoutWidth;
    // Stored before the document is resized, because that can change the viewport's width and lead
    // back here through eventFilter().
    m_lastGridLayoutWidth = contentWidth;
    ++m_gridLayouts;
    const int height = int(QHBikeCalendar::documentHeight(m_weekStartDates.size()));
    m_weeksDocument->resize(int(contentWidth), height);
    for (qsizetype week = 0; week < m_weekStartDates.size(); ++week) {
        for (int offset = 0; offset < 7; ++offset) {
            if (QHBikeCalendarDayCell *cell = m_dayCellsByDate.value(m_weekStartDates.at(week).addDays(offset)))
                cell->setGeometry(QHBikeCalendar::pixelFrame(QHBikeCalendar::dayCellFrame(week, offset, contentWidth)));
        }
    }
    // The scroll area learns the new height only once the weeks are shown; a scroll asked for now
    // needs the range already.
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    // The largest value is the part that does not fit: a document of 5000 in a viewport of 600
    // scrolls from 0 to 4400. The lower bound of 0 covers a viewport taller than the document.
    bar->setRange(0, std::max(0, height - m_scrollArea->viewport()->height()));
    bar->setPageStep(m_scrollArea->viewport()->height());
    // The flag is cleared before scrolling, so the opening jump to today happens once and later
    // widths leave the user's place alone. It has to follow setRange(), since a scroll bar clamps
    // its value to the range.
    if (previous == 0 && m_needsInitialScrollToToday) {
        m_needsInitialScrollToToday = false;
        scrollTo(today(), false);
    }
    // Called directly because the bar emits valueChanged only when its value really changes.
    updateTitle();
}

// ---- Scrolling ----

std::optional<QDate> QHBikeCalendarPane::topVisibleWeekStart() const
{
    return QHBikeCalendar::topVisibleWeekStart(m_weekStartDates, m_scrollArea->verticalScrollBar()->value());
}

void QHBikeCalendarPane::updateTitle()
{
    const std::optional<QDate> top = topVisibleWeekStart();
    if (!top)
        return;
    const QString title = QHBikeCalendar::monthTitle(*top);
    // Runs at every scroll step, while several weeks in a row share a month, so the label is
    // touched only when the text differs.
    if (title == m_lastTitle)
        return;
    m_lastTitle = title;
    m_titleLabel->setText(title);
}

// Brings the week holding the date to the target offset; a date outside the list of weeks is
// ignored.
void QHBikeCalendarPane::scrollTo(QDate date, bool animated)
{
    const std::optional<qsizetype> index = QHBikeCalendar::weekIndex(m_weekStartDates, date);
    if (!index)
        return;
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    const int target = int(std::lround(
        QHBikeCalendar::scrollTarget(*index, m_weeksDocument->height(), m_scrollArea->viewport()->height())));
    // Two animations would both write the bar's value, so a running one ends first.
    // DeleteWhenStopped makes it delete itself then.
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    if (animated && isVisible()) {
        // No start value is set, so Qt starts from the bar's value at that moment. A hidden pane
        // takes the other branch and jumps.
        auto *animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(QHBikeCalendar::scrollMilliseconds);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setEndValue(target);
        m_scrollAnimation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        bar->setValue(target);
    }
    updateTitle();
}

bool QHBikeCalendarPane::isScrollAnimating() const
{
    return m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running;
}

// Counts from the week at the top now, so a step during a running scroll starts from wherever the
// scroll has got to.
void QHBikeCalendarPane::stepMonth(int months)
{
    if (const std::optional<QDate> top = topVisibleWeekStart())
        scrollTo(QHBikeCalendar::monthStep(*top, months), true);
}

void QHBikeCalendarPane::jumpToToday()
{
    scrollTo(today(), true);
}

// ---- A day's list ----

QHPopover *QHBikeCalendarPane::dayPopover() const
{
    return m_dayPopover;
}

void QHBikeCalendarPane::closeDayPopover()
{
    if (m_dayPopover && m_dayPopover->isVisible())
        m_dayPopover->close();
}

// Lists the day's rows as chips in a popover beside the anchor. A list still open closes first,
// even when the new day has no rows and nothing replaces it.
void QHBikeCalendarPane::showDay(QDate day, const Rows &rows, QWidget *anchor)
{
    closeDayPopover();
    if (rows.isEmpty())
        return;
    const QDate now = today();
    const QHTheme &theme = QHTheme::shared();
    auto *list = new QWidget;
    auto *stack = new QVBoxLayout(list);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(4);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *title = new QLabel(QHBikeCalendar::dayListTitle(day), list);
    title->setObjectName(QStringLiteral("bikeCalendarDayTitle"));
    title->setFont(QHControlStyle::systemFont(this, 11, QFont::DemiBold));
    setTextColor(title, theme.bodyText());
    stack->addWidget(title);
    QPointer<QHBikeCalendarPane> self(this);
    for (const QHBikeTaskEntry &row : rows) {
        auto *chip = new QHBikeCalendarChip(row, QHBikeCalendar::isOverdue(day, now, row.status),
            QHBikeCalendar::selectionMatches(selectedKey, row), list);
        chip->setFixedSize(QHBikeCalendar::popoverChipWidth, QHBikeCalendar::chipPitch);
        chip->onOpen = [self, row] {
            if (!self)
                return;
            // Closes the list before the row opens. WA_DeleteOnClose defers the deletion, so this
            // chip and its captured row last through the call below.
            self->closeDayPopover();
            if (self->onOpenEntry)
                self->onOpenEntry(row);
        };
        stack->addWidget(chip);
    }
    const QHBikeCalendar::DayListSize size = QHBikeCalendar::dayListSize(rows.size());
    QWidget *content = list;
    // A list too long for the popover goes into a scroll area, which then owns it. Its width is
    // fixed first because a scroll area that does not resize its widget uses the widget's own
    // size.
    if (size.scrolls) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("bikeCalendarDayScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->viewport()->setAutoFillBackground(false);
        list->setFixedWidth(size.width);
        scroll->setWidget(list);
        content = scroll;
    }
    content->setFixedSize(size.width, size.height);

    // The popover needs a visible anchor with some area to point at. The content has no parent
    // yet, so it is deleted by hand; deleting the scroll area takes the list with it.
    if (!anchor || !anchor->window() || !anchor->isVisible() || anchor->rect().isEmpty()) {
        delete content;
        return;
    }
    auto *popover = new QHPopover(this);
    popover->setBehavior(QHPopover::Behavior::semitransient);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // Covers a popover that reports closed without passing through close(). Qt merges repeated
    // deleteLater() calls, so this and the attribute still lead to one deletion.
    connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    popover->setContentWidget(content);
    popover->setContentSize({ size.width, size.height });
    // Stored before showing, so closeDayPopover() can reach the popover as soon as it is visible.
    m_dayPopover = popover;
    popover->showRelativeTo(anchor->rect(), anchor, Qt::LeftEdge);
}
