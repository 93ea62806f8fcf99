#pragma once
// The floating plate of commands over a board's selection: the count of a multiple selection, the
// action buttons, "Shape" and "Size" (which open their menus), the colour swatches with "None",
// and the delete button last. It is a child of the board's content, placed by geometry just
// above the selection and kept 8 points inside the canvas; the board view says what each button
// does.

#include "QHCore/Whiteboards/QHWhiteboardActions.h"

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QToolButton;

class QHWhiteboardSelectionBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int canvasMargin = 8;

    explicit QHWhiteboardSelectionBar(QWidget *parent = nullptr);

    // Replaces the contents; an info with no count hides the bar. removesFromBoard titles the
    // delete button "Remove from board" (a single note or board card) instead of "Delete".
    void rebuild(const QHWhiteboardSelectionInfo &info, bool removesFromBoard);
    const QList<QHWhiteboardAction> &actions() const { return m_actions; }
    static QString title(const QHWhiteboardAction &action, bool removesFromBoard);

    // Where the bar of that size goes in the parent: centred on the anchor with its lower edge at
    // it, at least 8 points inside the canvas; when the canvas is too small, the right and top
    // limits win.
    static QPoint origin(const QPointF &anchor, const QSize &size, const QRect &canvas);
    // Shows the bar at the anchor (parent coordinates), or hides it without one.
    void place(const std::optional<QPointF> &anchor, const QRect &canvas);

    // The button of actions()[index] was clicked.
    std::function<void(int index)> onAction;
    std::function<void(QToolButton *button)> onShowShapes;
    std::function<void(QToolButton *button)> onShowTextSizes;
    // A swatch ("1" to "6") or "None" (no value) was clicked.
    std::function<void(const std::optional<QString> &color)> onColor;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *addButton(const QString &title, qreal fontSize, const QColor &color);
    void addSeparator();
    void clear();

    QHBoxLayout *m_row = nullptr;
    QList<QHWhiteboardAction> m_actions;
    int m_count = 0;
};
