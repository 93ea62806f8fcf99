/*
 * Builds a small form from a date field bounded by the given days and two buttons, and hands the
 * chosen day to a callback. Button clicks and key shortcuts end in the same two slots, so mouse
 * and keyboard behave alike. Both slots close the popover when one is set, but only planning runs
 * the callback.
 */
#include "QHWeekLaterPicker.h"

#include "Quillhive/Widgets/QHPopover.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

QHWeekLaterPicker::QHWeekLaterPicker(
    QDate earliest, const std::optional<QDate> &latest, std::function<void(QDate)> onPlan, QWidget *parent)
    : QWidget(parent)
    , m_onPlan(std::move(onPlan))
    , m_picker(new QDateEdit)
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_plan(new QPushButton(QStringLiteral("Plan")))
{
    m_picker->setCalendarPopup(true);
    m_picker->setMinimumDate(earliest);
    if (latest)
        m_picker->setMaximumDate(*latest);
    m_picker->setDate(earliest);
    m_picker->setAccessibleName(QStringLiteral("Scheduled date"));

    auto *title = new QLabel(QStringLiteral("Plan for"));
    QFont font = title->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);

    m_plan->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QHWeekLaterPicker::cancelClicked);
    connect(m_plan, &QPushButton::clicked, this, &QHWeekLaterPicker::planClicked);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape acts only while the focus is in this widget or one of its children, so the rest of
    // the window keeps its own use of the key.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QHWeekLaterPicker::cancelClicked);
    // Qt treats Return and the keypad's Enter as two keys, so each needs a shortcut of its own.
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto *plan = new QShortcut(QKeySequence(key), this);
        plan->setContext(Qt::WidgetWithChildrenShortcut);
        connect(plan, &QShortcut::activated, this, &QHWeekLaterPicker::planClicked);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_plan);
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(10);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->addWidget(title);
    stack->addWidget(m_picker);
    stack->addLayout(buttons);
}

void QHWeekLaterPicker::planClicked()
{
    // The day is read before the popover closes, so nothing that closing does to the field can
    // change it.
    const QDate day = m_picker->date();
    if (popover)
        popover->close();
    if (m_onPlan)
        m_onPlan(day);
}

void QHWeekLaterPicker::cancelClicked()
{
    if (popover)
        popover->close();
}
