#pragma once
// The cards of one status of the task calendar in a list: a status dot, priority marks, the
// task's words and a due caption coloured by urgency, overdue cards first. Its menu changes the
// due day or status of the clicked or selected rows, reveals a card's day or opens its note; a
// double click opens the note. Every action goes out through a handler. Main thread only.

#include "Quillhive/TaskWidgets/TaskCard.h"

#include <QWidget>

#include <functional>
#include <optional>

class QListView;
class QMenu;

class QHCalendarTaskListViewController : public QWidget {
    Q_OBJECT

public:
    explicit QHCalendarTaskListViewController(const QList<TaskCard> &cards, QWidget *parent = nullptr);

    std::function<void(const TaskCard &)> onOpen;
    std::function<void(const TaskCard &)> onReveal;
    std::function<void(const QList<TaskCard> &, const std::optional<QDateTime> &)> onSetDue;
    std::function<void(const QList<TaskCard> &, int)> onSetStatus;

    // In display order.
    const QList<TaskCard> &cards() const { return m_cards; }
    QListView *listView() const { return m_list; }
    // The clicked row alone when it is not selected, else the selected rows.
    QList<TaskCard> targetCards(int clickedRow) const;
    void fillMenu(QMenu *menu, int clickedRow);

private:
    QList<TaskCard> m_cards;
    QListView *m_list = nullptr;
};
