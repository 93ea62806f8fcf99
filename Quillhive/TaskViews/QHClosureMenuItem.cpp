#include "QHClosureMenuItem.h"

QHClosureMenuItem::QHClosureMenuItem(const QString &title, std::function<void()> handler, QObject *parent)
    : QAction(title, parent)
    , m_handler(std::move(handler))
{
    connect(this, &QAction::triggered, this, &QHClosureMenuItem::run);
}

void QHClosureMenuItem::run()
{
    // A copy, so that the handler and what it captures outlive an item it deletes.
    const std::function<void()> handler = m_handler;
    if (handler)
        handler();
}
