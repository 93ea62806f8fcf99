#pragma once
// Keeps a floating helper panel tied to the window it was opened from: while attached, the panel
// is a transient child of that window, so it stays above it, and when the window is minimised,
// closes or loses activation the panel's own closure decides what happens (the panels close).
// The tracker holds the panel and the window weakly; the panel owns it and reuses it for every
// showing.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHPanelParentTracker : public QObject {
public:
    QHPanelParentTracker(QWidget *panel, std::function<void()> onParentEvent);

    // Detaches first; then ties the panel to the window of parent, unless there is none, it is
    // the panel itself or the panel has gone.
    void attach(QWidget *parent);
    void detach();
    // Runs onParentEvent while the panel still exists and is shown.
    void parentEvent();

    QWidget *panel() const { return m_panel; }
    QWidget *parent() const { return m_parent; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_parent;
    std::function<void()> m_onParentEvent;
};
