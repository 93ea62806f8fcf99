#pragma once
// Keeps a board's task editor open through the second click of a double click on the task row
// that opened it, and only then. The row is a rectangle on the screen and the window it lies in;
// there is no view standing for it.

#include <QPointer>
#include <QRect>
#include <QWidget>

class QMouseEvent;

class QHTaskEditDoubleClick {
public:
    // The row the shown editor points at: a rectangle of the view, in its coordinates.
    void setAnchor(QWidget *view, const QRect &rect);
    // False (the editor stays) only for the second left click of a double click that lands
    // inside the row, in the row's window; true for any other click.
    bool popoverShouldClose(const QMouseEvent &event, const QWidget *receiver) const;

private:
    QPointer<QWidget> m_view;
    QRect m_screenRect;
};
