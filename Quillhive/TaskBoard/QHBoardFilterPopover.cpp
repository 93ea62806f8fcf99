/*
 * Fills one kept popover with a newly built list at each showing. show() stores the callbacks
 * first, then builds the clear button and the check boxes, whose clicks go through those stored
 * callbacks, and finally sizes the popover and places it at the anchor's bottom edge. Ticking a
 * box leaves the popover open, while clearing closes it.
 */
#include "QHBoardFilterPopover.h"

#include "Quillhive/Widgets/QHPopover.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

QHBoardFilterPopover::QHBoardFilterPopover(QObject *parent)
    : QObject(parent)
{
}

QHBoardFilterPopover::~QHBoardFilterPopover()
{
    // The anchor's window is the popover's parent and may have deleted it already; the QPointer is
    // then null and this does nothing.
    delete m_popover;
}

void QHBoardFilterPopover::show(QWidget *anchor, const QString &clearTitle, const QList<Row> &rows,
    const std::function<bool(const QString &)> &isSelected, std::function<void(const QString &)> onToggle,
    std::function<void()> onClearAll)
{
    m_onToggle = std::move(onToggle);
    m_onClearAll = std::move(onClearAll);
    // Made anew only at the first showing or after the earlier popover was deleted.
    if (!m_popover) {
        m_popover = new QHPopover(anchor ? anchor->window() : nullptr);
        m_popover->setBehavior(QHPopover::Behavior::transient);
    }

    auto *list = new QWidget;
    auto *stack = new QVBoxLayout(list);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(4);
    auto *clear = new QPushButton(clearTitle);
    clear->setFlat(true);
    QFont clearFont = clear->font();
    clearFont.setPointSizeF(12);
    clearFont.setWeight(QFont::Medium);
    clear->setFont(clearFont);
    connect(clear, &QPushButton::clicked, this, [this] {
        if (m_onClearAll)
            m_onClearAll();
        close();
    });
    stack->addWidget(clear, 0, Qt::AlignLeft);
    if (!rows.isEmpty()) {
        auto *separator = new QFrame;
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Sunken);
        stack->addWidget(separator);
    }
    for (const Row &row : rows) {
        auto *box = new QCheckBox(row.title);
        QFont font = box->font();
        font.setPointSizeF(13);
        box->setFont(font);
        box->setChecked(isSelected && isSelected(row.identifier));
        box->setObjectName(row.identifier);
        // clicked does not fire for the setChecked above, so the initial ticks are not reported as
        // choices. The identifier is copied because the caller's rows need not outlive this call.
        connect(box, &QCheckBox::clicked, this, [this, identifier = row.identifier] {
            if (m_onToggle)
                m_onToggle(identifier);
        });
        stack->addWidget(box);
    }
    stack->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // The size hint is taken once all rows are in. A hint 150 wide gives 174 and is raised to 200;
    // one 310 wide gives 334 and is cut to 320. A list taller than 360 scrolls.
    const QSize fitting = list->sizeHint();
    const QSize size(
        std::clamp(fitting.width() + 24, smallestWidth, largestWidth), std::min(fitting.height(), largestHeight));
    m_popover->setContentWidget(scroll);
    m_popover->setContentSize(size);
    // Without an anchor the popover is filled but not shown.
    if (anchor)
        m_popover->showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
}

void QHBoardFilterPopover::close()
{
    if (m_popover)
        m_popover->close();
}
