#pragma once
// One card of the task board: the status circle, the task's words (three lines at most), its
// pills, where it lives and the first line of its comment, drawn with the task lists' card style
// at the board's column width. A view is made for one look of its card and never lays itself out
// again: the board replaces it when the card's signature changes. Main thread only.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskCardText.h"
#include "Quillhive/TaskBoard/TaskCard.h"
#include "Quillhive/TaskViews/QHTaskCardLayout.h"

#include <QPointer>
#include <QWidget>

class QHTaskBoardViewController;

class TaskCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 280;
    static constexpr int wordsLines = 3;

    explicit TaskCardView(const TaskCard &card, bool selected = false, QWidget *parent = nullptr);

    const TaskCard &card() const { return m_card; }
    // A card whose signature is the one this view was made for.
    void setCard(const TaskCard &card) { m_card = card; }
    bool isCardSelected() const { return m_selected; }
    void setCardSelected(bool selected);

    struct StatusLook {
        QString symbol;
        QHTaskCardText::Tone tone;
        friend bool operator==(const StatusLook &, const StatusLook &) = default;
    };
    static StatusLook statusLook(qint64 status);

    // Everything the card shows at this moment, hashed: a card that turns overdue or whose day
    // comes gets another signature although none of its fields changed.
    static size_t signature(const TaskCard &card, const QDateTime &now, const QHCalendar &calendar);

    QSize sizeHint() const override { return size(); }

    // The board the card's clicks, drags and menu act on; a card without one takes no clicks.
    void setBoard(QHTaskBoardViewController *board);
    QHTaskBoardViewController *board() const;
    // Set by the first move of a drag after a press, cleared by the next press or release.
    bool isDragging() const { return m_dragging; }
    bool isHovered() const { return m_hovered; }
    // Where the status circle is drawn; a click there changes the status.
    QRect statusCircleRect() const;

    // The card menu's items.
    void editTaskAction();
    void moveTaskAction();
    void openTaskAction();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF row() const;
    void startDrag(Qt::KeyboardModifiers modifiers);

    QPointer<QHTaskBoardViewController> m_board;
    bool m_dragging = false;
    bool m_hovered = false;
    std::optional<QPoint> m_pressedAt;

    TaskCard m_card;
    QHTaskListItem m_item;
    bool m_selected = false;
    QHTaskCardLayout::Content m_content;
    QList<QHTaskCardText::Pill> m_pills;
    QList<int> m_pillWidths;
    std::optional<QString> m_comment;
};
