#pragma once
// A menu item that runs a handler it holds instead of sending an action to a responder. What the
// handler captures lives as long as the item. Main thread only.

#include <QAction>

#include <functional>

class QHClosureMenuItem : public QAction {
    Q_OBJECT

public:
    QHClosureMenuItem(const QString &title, std::function<void()> handler, QObject *parent = nullptr);

    // Runs the handler; it completes even when it removes or deletes its own item.
    void run();

private:
    std::function<void()> m_handler;
};
