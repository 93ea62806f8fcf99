#pragma once
// The narrow strip left of the table sheet's grid numbering each body row from 1, level with its
// row. It is not part of the grid's scrolling: it repaints whenever the grid scrolls, reloads or
// changes its rows, and numbers only the rows in view. Its top holds the sheet's find button,
// beside the column headers.

#include <QPointer>
#include <QWidget>

class QTableView;

class QHRowNumberGutter : public QWidget {
    Q_OBJECT

public:
    static constexpr int gutterWidth = 36;

    explicit QHRowNumberGutter(QWidget *parent = nullptr);

    QTableView *tableView() const { return m_tableView; }
    void setTableView(QTableView *tableView);
    int repaintRequests() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QTableView> m_tableView;
    QList<QMetaObject::Connection> m_connections;
    int m_repaints = 0;
};
