#pragma once
// The main window of the application.

#include <QMainWindow>

class QHContainerOutlineViewController;

class QHMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit QHMainWindow(QWidget *parent = nullptr);

    // The sidebar, the window's first pane.
    QHContainerOutlineViewController *sidebar() const { return m_sidebar; }

private:
    QHContainerOutlineViewController *m_sidebar;
};
