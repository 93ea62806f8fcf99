#pragma once
// One column of the board's views: its card views and its footer one under another at the card
// width, placed by the column itself. Every item has a fixed height, so adding one at the bottom
// places it at once and never lays the others out again (a layout would be laid out anew for
// every card shown). Main thread only.

#include <QList>
#include <QWidget>

class TaskCardView;

class TaskBoardColumnView : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 6;

    explicit TaskBoardColumnView(QWidget *parent = nullptr);

    // Puts the card view or footer at the bottom and shows it; the column becomes its parent.
    void append(QWidget *item);
    // Takes every item out: footers are deleted, card views stay children of the column, hidden
    // when asked, so that putting them back costs no new parent.
    void clear(bool hidingCards);
    // Takes a card view out without placing the others again (the column is rebuilt after it).
    void remove(QWidget *item);
    // Hides the card views that are children of the column but not among its items.
    void hideCardsLeftOut();

    QList<TaskCardView *> cardViews() const;
    // The footer's text; empty without one.
    QString footerText() const;

private:
    QList<QWidget *> m_items;
    int m_height = 0;
};
