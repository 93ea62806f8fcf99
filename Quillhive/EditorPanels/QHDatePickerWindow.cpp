/*
 * Offers a day to choose and reports it to a delegate, with the calendar widget itself holding the
 * choice. A showing sets the limit and the starting day, the arrow keys move the choice through
 * moveBy, and a click, Return or the button end in commit. A pick hides the panel and reports the
 * day; a dismissal also detaches the tracker and is reported separately.
 */
#include "QHDatePickerWindow.h"

#include "Quillhive/Widgets/QHPanelPlacement.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QHDatePickerWindow::QHDatePickerWindow()
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_tracker(std::make_unique<QHPanelParentTracker>(this, [this] { dismiss(); }))
    , m_today([] { return QDate::currentDate(); })
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("Date"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    QFont small = QApplication::font();
    small.setPixelSize(11);
    m_caption->setFont(small);
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    m_caption->hide();
    layout->addWidget(m_caption, 0, Qt::AlignHCenter);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setFocusPolicy(Qt::NoFocus);
    // ISO weeks: they start on Monday and the week numbers at the side are ISO's.
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setGridVisible(false);
    // Read before a limit is ever set, so that show can lift the limit of an earlier showing.
    m_unlimited = m_calendar->maximumDate();
    layout->addWidget(m_calendar, 0, Qt::AlignHCenter);
    m_todayButton = new QPushButton(QStringLiteral("Today"), this);
    m_todayButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_todayButton, 0, Qt::AlignHCenter);
    // The calendar is built of inner widgets with focus policies of their own, which the policy
    // set on the calendar does not reach.
    for (QWidget *child : m_calendar->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
    // A click on a day picks it; changes made by the keys only move the choice.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        m_calendar->setSelectedDate(date);
        commit();
    });
    connect(m_todayButton, &QPushButton::clicked, this, [this] {
        m_calendar->setSelectedDate(m_today());
        commit();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            dismiss();
    });
    fitContent();
}

QHDatePickerWindow::~QHDatePickerWindow()
{
    m_tracker->detach();
}

void QHDatePickerWindow::detach()
{
    m_tracker->detach();
}

// The layout is activated first so that its hint counts a caption just shown or hidden. The
// minimums are a floor: a hint of 220 by 230 gives 240 by 230.
void QHDatePickerWindow::fitContent()
{
    layout()->activate();
    const QSize fitting = layout()->sizeHint();
    resize(std::max(minimumWidth, fitting.width()), std::max(minimumHeight, fitting.height()));
}

QDate QHDatePickerWindow::value() const
{
    return m_calendar->selectedDate();
}

void QHDatePickerWindow::show(
    const std::optional<QDate> &latest, const QString &caption, const QRect &anchorRect, QWidget *parentWindow)
{
    const QDate today = m_today();
    const bool limited = latest && latest->isValid();
    // The maximum comes before the selection, so an earlier, tighter limit cannot hold the new day
    // back. With today the 15th, a latest day of the 10th selects the 10th and disables the
    // button, while one of the 20th selects the 15th. A missing or invalid latest day means no
    // limit.
    m_calendar->setMaximumDate(limited ? *latest : m_unlimited);
    m_calendar->setSelectedDate(limited && *latest < today ? *latest : today);
    m_todayButton->setEnabled(!limited || today <= *latest);
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
    fitContent();
    move(QHPanelPlacement::place(anchorRect, size()).origin);
    m_tracker->attach(parentWindow);
    QFrame::show();
    raise();
}

// From the 18th with a latest day of the 20th, a step of 7 asks for the 25th and gets the 20th. A
// step out of QDate's range changes nothing.
void QHDatePickerWindow::moveBy(int days)
{
    const QDate moved = m_calendar->selectedDate().addDays(days);
    if (!moved.isValid())
        return;
    m_calendar->setSelectedDate(std::min(moved, m_calendar->maximumDate()));
}

// True tells the owner that the key is used up; a hidden panel and other keys give false.
bool QHDatePickerWindow::handleKeyDown(QKeyEvent *event)
{
    if (!isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commit();
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    case Qt::Key_Left:
        moveBy(-1);
        return true;
    case Qt::Key_Right:
        moveBy(1);
        return true;
    case Qt::Key_Down:
        moveBy(7);
        return true;
    case Qt::Key_Up:
        moveBy(-7);
        return true;
    default:
        return false;
    }
}

void QHDatePickerWindow::commit()
{
    // The delegate may delete the panel, so the pointer is tested before hiding.
    const QPointer<QHDatePickerWindow> self(this);
    const QDate chosen = m_calendar->selectedDate();
    if (pickerDelegate)
        pickerDelegate->datePickerDidPick(chosen);
    // Hidden without detaching: the tracker ignores the parent's events while the panel is hidden.
    if (self)
        hide();
}

void QHDatePickerWindow::dismiss()
{
    m_tracker->detach();
    hide();
    if (pickerDelegate)
        pickerDelegate->datePickerDidDismiss();
}
