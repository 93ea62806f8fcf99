/*
 * Shows a searchable list of outlines with tick boxes and hands the new selection to a callback
 * when the ticks change. m_list holds the choices, the search and the ticks, and m_model is only a
 * picture of it. An action changes m_list first, then reload rebuilds the items from it, and
 * changed reports the selection. A search rebuilds the items but reports nothing.
 */
#include "QHBikeOutlineFilterPopover.h"

#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHControlStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QTextDocument>

QHBikeOutlineFilterPopover::QHBikeOutlineFilterPopover(const QList<QHBikeBoard::OutlineChoice> &choices,
    const QHBikeBoard::OutlineFilter &selection, std::function<void(const QHBikeBoard::OutlineFilter &)> onChange,
    QWidget *parent)
    : QHPopover(parent)
    , m_list(choices, selection)
    , m_onChange(std::move(onChange))
{
    setBehavior(Behavior::transient);
    auto *content = new QWidget;
    content->setFixedWidth(popoverWidth);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(8);
    m_search = new QLineEdit(content);
    m_search->setPlaceholderText(QStringLiteral("Filter outlines"));
    m_search->setClearButtonEnabled(true);
    m_search->setFont(QHControlStyle::systemFont(content, 11));
    stack->addWidget(m_search);
    m_model = new QStandardItemModel(this);
    m_view = new QListView(content);
    m_view->setModel(m_model);
    m_view->setFixedHeight(listHeight);
    m_view->setTextElideMode(Qt::ElideMiddle);
    // Rows are neither selected nor edited, so the tick box is the part of a row that responds.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFont(QHControlStyle::systemFont(content, 11));
    m_view->setFrameShape(QFrame::NoFrame);
    stack->addWidget(m_view);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_all = new QPushButton(QStringLiteral("All"), content);
    m_none = new QPushButton(QStringLiteral("None"), content);
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("outlineFilterCount"));
    m_count->setFont(QHControlStyle::systemFont(content, 10));
    QPalette light = m_count->palette();
    light.setColor(QPalette::WindowText, QHTheme::shared().lightText());
    m_count->setPalette(light);
    for (QPushButton *button : { m_all, m_none })
        button->setFont(QHControlStyle::systemFont(content, 11));
    buttons->addWidget(m_all);
    buttons->addWidget(m_none);
    buttons->addWidget(m_count);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    setContentWidget(content);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_list.search(text);
        reload();
    });
    connect(m_all, &QPushButton::clicked, this, [this] {
        m_list.selectAll();
        reload();
        changed();
    });
    connect(m_none, &QPushButton::clicked, this, [this] {
        m_list.selectNone();
        reload();
        changed();
    });
    // The row number goes straight to m_list.toggle, so the model's rows must keep the order of
    // m_list.shown(). Signals sent during a rebuild are ignored, and a toggle that returns false
    // leads to no rebuild and no report.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (m_reloading || !m_list.toggle(item->row()))
            return;
        reload();
        changed();
    });
    // The first fill does not go through changed, so opening the popover does not call the
    // callback; the count is therefore set here.
    reload();
    m_count->setText(m_list.countText());
    m_search->setFocus();
}

// Each item is set up before appendRow, while it belongs to no model, so setting its tick sends no
// itemChanged. m_reloading makes the handler ignore whatever else the rebuild might send.
void QHBikeOutlineFilterPopover::reload()
{
    m_reloading = true;
    m_model->clear();
    for (const QHBikeBoard::OutlineChoice &choice : m_list.shown()) {
        auto *item = new QStandardItem(choice.name);
        item->setCheckable(true);
        item->setEditable(false);
        item->setCheckState(m_list.isTicked(choice) ? Qt::Checked : Qt::Unchecked);
        // Qt shows a tooltip as rich text if it looks like markup, so the text is escaped first.
        item->setToolTip(Qt::convertFromPlainText(choice.url));
        m_model->appendRow(item);
    }
    m_reloading = false;
}

// The count is updated even when no callback was given.
void QHBikeOutlineFilterPopover::changed()
{
    m_count->setText(m_list.countText());
    if (m_onChange)
        m_onChange(m_list.selection());
}
