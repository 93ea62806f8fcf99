/*
 * Wraps a graph view controller in an inspector tab and passes the inspector's calls on to it.
 */
#include "QHGraphInspectorTab.h"

#include "Quillhive/GraphView/QHGraphViewController.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"

#include <QVBoxLayout>

QHGraphInspectorTab::QHGraphInspectorTab(QWidget *parent)
    : QHInspectorGraphTab(parent)
    , m_graphVC(new QHGraphViewController(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_graphVC);
    setBackgroundColor(this);
}

void QHGraphInspectorTab::registerWithInspector()
{
    // The factory makes the tab without a parent, so its caller has to take ownership.
    QHInspectorViewController::registerTab(QHInspectorTab::graph, [] { return new QHGraphInspectorTab; });
}

void QHGraphInspectorTab::setCurrentNote(const QUuid &noteID)
{
    // A null id stands for no current note and becomes an empty optional.
    m_graphVC->setCurrentNote(noteID.isNull() ? std::nullopt : std::optional<QUuid>(noteID));
}

void QHGraphInspectorTab::showLocalScope()
{
    m_graphVC->setScope(GraphScope::local);
}

void QHGraphInspectorTab::rebuildGraph()
{
    m_graphVC->rebuildGraph();
}
