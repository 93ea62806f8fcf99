// The calendar of the shown cards in a pane on the right of the board, opened and closed by the
// calendar button, its width kept for the next opening.

#include "QHTaskBoardViewController.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/TaskViews/QHTaskCalendarView.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QLayout>
#include <QSplitter>
#include <QToolButton>
#include <QVariantAnimation>

// The calendar pane is opened and closed by moving the splitter's divider, and the pointer to the
// calendar doubles as the open state. Opening builds a new calendar from the cards shown at that
// moment and makes room for it; closing stores the pane's width, slides the divider to the right
// edge and deletes the calendar only when the slide ends. Both directions share one animation
// slot, so a new slide replaces the one under way.
QHTaskCalendarView *QHTaskBoardViewController::calendarOverlay() const
{
    return m_calendarOverlay;
}

void QHTaskBoardViewController::toggleCalendar()
{
    const bool opening = !m_calendarOverlay;
    if (opening)
        openCalendarPane(true);
    else
        closeCalendarPane();
    updateCalendarButton(opening);
}

void QHTaskBoardViewController::updateCalendarButton(bool open)
{
    const QColor tint = open ? QHEditorColors::accent() : QHTheme::shared().bodyText();
    m_calendarButton->setIcon(
        QIcon(QHSymbolImage::tinted(QHSymbolImage::templateImage(QStringLiteral("calendar"), 16, 2), tint)));
    m_calendarButton->setToolTip(open ? QStringLiteral("Hide task calendar") : QStringLiteral("Show task calendar"));
}

void QHTaskBoardViewController::openCalendarPane(bool animated)
{
    // The calendar keeps these callbacks, so they hold a guarded pointer: once the board is gone
    // they do nothing, and the plannable test answers false.
    QPointer<QHTaskBoardViewController> self(this);
    auto *calendar = new QHTaskCalendarView(
        m_currentFilteredCards,
        [self](const TaskCard &card) {
            if (self)
                self->openCard(card);
        },
        [self](const QList<QUuid> &taskIDs, const QDateTime &day) {
            if (self)
                self->planCards(taskIDs, QHCalendar::current().day(day));
        },
        [self](const QUuid &taskID) { return self && self->isPlannable(taskID); });
    // The pane's layout gives the calendar its parent, and with it an owner.
    m_calendarPane->layout()->addWidget(calendar);
    m_calendarOverlay = calendar;
    // Beside the calendar the board gives up the width its controls would like.
    m_boardBody->setMinimumWidth(minBoardWidth);
    QHUserDefaults &defaults = QHUserDefaults::standard();
    defaults.setBool(calendarOpenKey, true);

    const int total = m_splitView->width();
    const double saved = defaults.doubleForKey(calendarWidthKey);
    // A stored 200 is raised to 280; a value of zero or less gives the default 380.
    const int paneWidth = saved > 0 ? std::max(int(saved), minCalendarWidth) : defaultCalendarWidth;
    // The board's minimum wins over the pane's width: 1000 wide with a 5 pixel handle and a 380
    // pane puts the divider at 615, but 600 wide would give 215 and is raised to 320.
    const int position = std::max(total - paneWidth - m_splitView->handleWidth(), minBoardWidth);
    if (animated)
        slideCalendarDivider(position, {});
    else
        m_splitView->setSizes({ position, std::max(total - position - m_splitView->handleWidth(), 0) });
}

void QHTaskBoardViewController::closeCalendarPane()
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // A pane caught partway through a slide, or squeezed by a small window, does not overwrite the
    // stored width.
    if (m_calendarPane->width() >= minCalendarWidth)
        defaults.setDouble(calendarWidthKey, m_calendarPane->width());
    defaults.setBool(calendarOpenKey, false);
    QPointer<QHTaskBoardViewController> self(this);
    slideCalendarDivider(m_splitView->width(), [self] {
        if (!self)
            return;
        delete self->m_calendarOverlay.data();
        self->m_boardBody->setMinimumWidth(0);
    });
}

void QHTaskBoardViewController::slideCalendarDivider(int position, std::function<void()> done)
{
    // A slide under way gives way; a close it was running finishes with the new one.
    if (m_calendarSlide) {
        m_calendarSlide->stop();
        m_calendarSlide->deleteLater();
    }
    auto *slide = new QVariantAnimation(this);
    m_calendarSlide = slide;
    const int total = m_splitView->width();
    // Starting at the divider's present place lets a replacing slide go on without a jump.
    slide->setStartValue(m_splitView->sizes().value(0, total));
    slide->setEndValue(position);
    slide->setDuration(calendarSlideMilliseconds);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const int board = value.toInt();
        // The splitter's width is read at each step, so a resize during the slide is followed. At
        // the right edge the remainder is minus the handle's width, hence the clamp to zero.
        m_splitView->setSizes({ board, std::max(m_splitView->width() - board - m_splitView->handleWidth(), 0) });
    });
    connect(slide, &QVariantAnimation::finished, this, [this, slide, done = std::move(done)] {
        if (m_calendarSlide == slide)
            m_calendarSlide = nullptr;
        // The animation is still emitting its signal here, so it cannot be deleted at once.
        slide->deleteLater();
        if (done)
            done();
    });
    slide->start();
}
