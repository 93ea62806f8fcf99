#pragma once
// A small frameless window shown beside a rectangle of a view, on the edge the caller prefers,
// holding one content widget. A click in any window that is not the popover's own (its alerts,
// its menus, its floating panels) closes it.
//
// It is a tool window rather than a Qt popup: Qt closes every open popup as soon as any dialog is
// shown, and sends every click to the popup while one is open, so a popup could neither show its
// own alerts nor let the user pick from a panel beside it.

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QMouseEvent;

class QHPopover : public QWidget {
    Q_OBJECT
public:
    enum class Behavior {
        // Closes on a click elsewhere and when the application stops being active.
        transient,
        // Closes on a click elsewhere in the application only.
        semitransient,
        // Closes only when its owner closes it.
        applicationDefined,
    };

    explicit QHPopover(QWidget *parent = nullptr);
    ~QHPopover() override;

    Behavior behavior() const { return m_behavior; }
    void setBehavior(Behavior behavior) { m_behavior = behavior; }

    // The popover takes ownership; the previous content is deleted.
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_content; }
    // The size of the content area; by default the content's size hint.
    QSize contentSize() const;
    void setContentSize(const QSize &size) { m_contentSize = size; }

    // Places the popover beside the rectangle (in the view's coordinates) on the edge, or on the
    // opposite edge when the screen has no room there, keeps it on the screen and shows it.
    void showRelativeTo(const QRect &rect, QWidget *view, Qt::Edge edge);
    // Whether the window belongs to the popover: the popover itself, a window made for it, or one
    // tied to it as its transient child.
    bool ownsWindow(const QWidget *window) const;

    // The second press of a double click reaches widgets only as a double-click event, which
    // leaves the popover open; when set, this is asked about such an event elsewhere (and the
    // widget it reaches), and true closes the popover.
    std::function<bool(const QMouseEvent &doubleClick, const QWidget *receiver)> shouldCloseOnDoubleClick;

signals:
    // After the popover has closed, however it closed.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startWatching();
    void stopWatching();

    QPointer<QWidget> m_content;
    QSize m_contentSize;
    Behavior m_behavior = Behavior::transient;
    bool m_watching = false;
    QMetaObject::Connection m_stateConnection;
};
