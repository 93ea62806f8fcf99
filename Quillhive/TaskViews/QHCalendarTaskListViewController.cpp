/*
 * Shows task cards in a list with one painted line per card, and turns double clicks and menu
 * choices into calls of the owner's callbacks. The cards are sorted once, at construction, and a
 * row number is an index into that sorted list for the model, the delegate and the menu alike.
 * Painting reads the clock again, so a card can turn overdue on a repaint while its row stays put.
 * Callbacks are tested when they are about to run, so an unset one makes its command do nothing.
 */
#include "QHCalendarTaskListViewController.h"

#include "Quillhive/TaskViews/QHClosureMenuItem.h"
#include "Quillhive/TaskViews/QHTaskCalendarModel.h"
#include "Quillhive/TaskViews/QHTaskRowMenu.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

namespace Model = QHTaskCalendarModel;

constexpr int rowHeight = 24;

// Reads the view controller's list through a reference, so that list must outlive any use of the
// model. No change signals are sent, so a view would not notice cards added or removed later.
class CardModel : public QAbstractListModel {
public:
    CardModel(const QList<TaskCard> &cards, QObject *parent)
        : QAbstractListModel(parent)
        , m_cards(cards)
    {
    }
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_cards.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_cards.size())
            return {};
        const TaskCard &card = m_cards[index.row()];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return card.text;
        // The row may cut the words short, so the tooltip gives them in full, followed by a dash
        // and the note's title when there is one.
        if (role == Qt::ToolTipRole)
            return card.noteTitle.isEmpty() ? card.text : card.text + QStringLiteral(" \u2014 ") + card.noteTitle;
        return {};
    }

private:
    const QList<TaskCard> &m_cards;
};

// Paints a row from both ends: dot and priority marks from the left, the due caption from the
// right, and the words in the space left between them. It shares the model's list by reference,
// under the same lifetime rule.
class CardDelegate : public QStyledItemDelegate {
public:
    CardDelegate(const QList<TaskCard> &cards, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_cards(cards)
    {
    }
    // Rows take the list's width.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(1, rowHeight); }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() >= m_cards.size())
            return;
        const TaskCard &card = m_cards[index.row()];
        const QHTheme &theme = QHTheme::shared();
        const bool dark = QHTaskCardStyle::isDark();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QHCalendar calendar = QHCalendar::current();
        const bool overdue = Model::isOverdue(card, now, calendar);
        painter->save();
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(option.rect, theme.cellSelectedBackground());
        }
        const QRect rect = option.rect;
        // Status 3 and status 2 replace the overdue colour, so only other cards can show it.
        // Status 3 keeps the plain circle, while status 2 also changes the symbol.
        QString symbol = QStringLiteral("circle.fill");
        QColor dotColor = overdue ? theme.taskCircleOverdue() : theme.taskCircleActive();
        if (card.statusRaw == 3) {
            dotColor = theme.lightText();
        } else if (card.statusRaw == 2) {
            symbol = QStringLiteral("checkmark.circle.fill");
            dotColor = theme.taskCircleDone();
        }
        QHTaskCardStyle::paintSymbol(*painter, symbol, QRectF(rect.left() + 8, rect.center().y() - 4, 8, 8), dotColor);
        qreal x = rect.left() + 6 + 12 + 3;
        QFont font = painter->font();
        // Priority 2 draws "!!" and pushes the words right by the width of the marks. A value
        // outside 1 to 3 draws nothing and takes no room.
        if (card.priority >= 1 && card.priority <= 3) {
            QFont marks = font;
            marks.setPixelSize(11);
            marks.setBold(true);
            painter->setFont(marks);
            painter->setPen(*QHTaskCardStyle::priorityColor(card.priority, dark));
            const QString text(int(card.priority), QLatin1Char('!'));
            const qreal width = QFontMetricsF(marks).horizontalAdvance(text);
            painter->drawText(QRectF(x, rect.top(), width, rect.height()), Qt::AlignVCenter, text);
            x += width;
        }
        x += 3;
        const Model::DueCaption due = Model::dueCaption(card, now, calendar);
        QFont dueFont = font;
        dueFont.setPixelSize(11);
        dueFont.setWeight(due.bold ? QFont::DemiBold : QFont::Normal);
        const qreal dueWidth = QFontMetricsF(dueFont).horizontalAdvance(due.text);
        // The caption is measured before the words are drawn because its left edge limits them. In
        // a row 300 wide at 0 with no marks, a caption 40 wide starts at 249, and the words get 24
        // to 239.
        const qreal dueLeft = rect.right() - 10 - dueWidth;
        QColor dueColor = QHTaskCardStyle::toneTextColor(due.tone, dark);
        if (due.undated) {
            dueColor = theme.lightText();
            dueColor.setAlphaF(0.6f);
        }
        painter->setFont(dueFont);
        painter->setPen(dueColor);
        painter->drawText(QRectF(dueLeft, rect.top(), dueWidth + 1, rect.height()), Qt::AlignVCenter, due.text);
        QFont words = font;
        words.setPixelSize(12);
        painter->setFont(words);
        painter->setPen(card.statusRaw < 2 ? theme.bodyText() : theme.lightText());
        // In a very narrow list the caption can reach past the start of the words; the width then
        // stops at zero instead of going negative.
        const QRectF wordsRect(x, rect.top(), std::max<qreal>(0, dueLeft - 10 - x), rect.height());
        painter->drawText(
            wordsRect, Qt::AlignVCenter, QFontMetricsF(words).elidedText(card.text, Qt::ElideRight, wordsRect.width()));
        painter->restore();
    }

private:
    const QList<TaskCard> &m_cards;
};

} // namespace

// The sorted copy is made in the initialiser list, before the model and delegate take references
// to it. Both have the list view as parent, which matters for the delegate because a view does not
// take ownership of one.
QHCalendarTaskListViewController::QHCalendarTaskListViewController(const QList<TaskCard> &cards, QWidget *parent)
    : QWidget(parent)
    , m_cards(Model::listOrder(cards, QDateTime::currentDateTimeUtc(), QHCalendar::current()))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListView;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Holds because the delegate gives the same size for every row; rows of differing heights
    // would be laid out wrongly.
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setModel(new CardModel(m_cards, m_list));
    m_list->setItemDelegate(new CardDelegate(m_cards, m_list));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, QHTheme::shared().backgroundText());
    m_list->setPalette(palette);
    layout->addWidget(m_list);
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_cards.size() && onOpen)
            onOpen(m_cards[index.row()]);
    });
    // A click below the last row passes -1, so the menu then works on the selection, and does not
    // open if that is empty too. The position is in viewport coordinates, hence the mapping
    // through the viewport.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_list->indexAt(at);
        QMenu menu;
        fillMenu(&menu, index.isValid() ? index.row() : -1);
        if (!menu.isEmpty())
            menu.exec(m_list->viewport()->mapToGlobal(at));
    });
}

// Picks the cards a menu acts on. With rows 4 and 1 selected, a click on row 1 gives rows 1 and 4,
// a click on row 7 gives row 7 alone, and -1 gives the selection. Sorting is needed because the
// selection model promises no row order.
QList<TaskCard> QHCalendarTaskListViewController::targetCards(int clickedRow) const
{
    QList<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes())
        rows.append(index.row());
    if (clickedRow >= 0 && !rows.contains(clickedRow))
        rows = { clickedRow };
    std::sort(rows.begin(), rows.end());
    QList<TaskCard> made;
    for (const int row : rows) {
        if (row < m_cards.size())
            made.append(m_cards[row]);
    }
    return made;
}

// Refills the menu for the clicked row, leaving it empty when there is no target. The handlers
// hold copies of the cards, so a choice acts on the targets as they were when the menu was filled,
// even if the selection changes meanwhile.
void QHCalendarTaskListViewController::fillMenu(QMenu *menu, int clickedRow)
{
    menu->clear();
    const QList<TaskCard> targets = targetCards(clickedRow);
    if (targets.isEmpty())
        return;
    const QString suffix = Model::countSuffix(targets.size());
    auto add = [&](const QString &title, std::function<void()> handler) {
        menu->addAction(new QHClosureMenuItem(title + suffix, std::move(handler), menu));
    };
    auto due = [this, targets](int days) {
        return [this, targets, days] {
            if (onSetDue)
                onSetDue(targets, QHTaskRowMenu::startOfToday(days));
        };
    };
    auto status = [this, targets](int value) {
        return [this, targets, value] {
            if (onSetStatus)
                onSetStatus(targets, value);
        };
    };
    add(QStringLiteral("Due Today"), due(0));
    add(QStringLiteral("Due Tomorrow"), due(1));
    add(QStringLiteral("Due in a Week"), due(7));
    // Only cards that have a due date are handed on to be cleared: with three targets of which one
    // is dated, the callback gets that one. The entry is left out when none is dated.
    QList<TaskCard> dated;
    for (const TaskCard &card : targets) {
        if (card.dateDue)
            dated.append(card);
    }
    if (!dated.isEmpty()) {
        add(QStringLiteral("Clear Due Date"), [this, dated] {
            if (onSetDue)
                onSetDue(dated, std::nullopt);
        });
    }
    menu->addSeparator();
    add(QStringLiteral("Reopen"), status(0));
    add(QStringLiteral("Mark Done"), status(2));
    add(QStringLiteral("Cancel Task"), status(3));
    // The entries below act on a single card, so a menu for several ends here.
    if (targets.size() != 1)
        return;
    menu->addSeparator();
    const TaskCard card = targets.first();
    if (card.dateDue) {
        menu->addAction(new QHClosureMenuItem(
            QStringLiteral("Reveal in Calendar"),
            [this, card] {
                if (onReveal)
                    onReveal(card);
            },
            menu));
    }
    menu->addAction(new QHClosureMenuItem(
        QStringLiteral("Open Note"),
        [this, card] {
            if (onOpen)
                onOpen(card);
        },
        menu));
}
