/*
 * Builds a window of two panes side by side: the sidebar outline first, then an empty widget whose
 * stretch factor gives it the extra width when the window grows.
 */
#include "QHMainWindow.h"

#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"

#include <QSplitter>
#include <QWidget>

QHMainWindow::QHMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_sidebar(nullptr)
{
    setWindowTitle(QStringLiteral("Quillhive"));
    setObjectName(QStringLiteral("QHMainWindow"));
    auto *panes = new QSplitter(Qt::Horizontal, this);
    // Dragging the divider stops at a pane's minimum width instead of shutting the pane.
    panes->setChildrenCollapsible(false);
    m_sidebar = new QHContainerOutlineViewController(panes);
    m_sidebar->setMinimumWidth(180);
    panes->addWidget(m_sidebar);
    panes->addWidget(new QWidget(panes));
    panes->setStretchFactor(1, 1);
    panes->setSizes({ 240, 860 });
    setCentralWidget(panes);
    resize(1100, 720);
}
