#include "QHPanelParentTracker.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWindow>

QHPanelParentTracker::QHPanelParentTracker(QWidget *panel, std::function<void()> onParentEvent)
    : m_panel(panel)
    , m_onParentEvent(std::move(onParentEvent))
{
}

void QHPanelParentTracker::attach(QWidget *parent)
{
    detach();
    if (!m_panel || !parent)
        return;
    QWidget *window = parent->window();
    if (window == m_panel->window())
        return;
    m_parent = window;
    // A transient child stays above its parent and out of the task bar.
    m_panel->winId();
    window->winId();
    m_panel->windowHandle()->setTransientParent(window->windowHandle());
    window->installEventFilter(this);
    m_panel->installEventFilter(this);
}

void QHPanelParentTracker::detach()
{
    if (m_panel && m_parent) {
        m_parent->removeEventFilter(this);
        m_panel->removeEventFilter(this);
        if (QWindow *handle = m_panel->windowHandle())
            handle->setTransientParent(nullptr);
    }
    m_parent.clear();
}

void QHPanelParentTracker::parentEvent()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_panel && m_panel->isVisible() && m_onParentEvent)
        m_onParentEvent();
}

bool QHPanelParentTracker::eventFilter(QObject *watched, QEvent *event)
{
    // A platform that activates the panel despite its flags passes the parent's activation to
    // it: losing activation then means that neither of the two holds it any more.
    if (watched == m_panel && m_parent && event->type() == QEvent::WindowDeactivate
        && QApplication::activeWindow() != m_parent)
        parentEvent();
    if (watched == m_parent) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            if (m_parent->isMinimized())
                parentEvent();
            break;
        case QEvent::WindowDeactivate:
            if (QApplication::activeWindow() != m_panel)
                parentEvent();
            break;
        case QEvent::Close:
        case QEvent::Hide:
            parentEvent();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
