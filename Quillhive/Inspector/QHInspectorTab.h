#pragma once
// The tabs of the inspector, in the order of their segments, and the widget every tab's
// controller is: the inspector points it at an editor and tells it when to follow the editor's
// note and when to start over. Main thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QHEditorViewController;

enum class QHInspectorTab : int { outline = 0, graph = 1, words = 2, tasks = 3, references = 4 };

namespace QHInspectorTabs {
// Every tab, in raw-value order.
QList<QHInspectorTab> all();
// Nothing outside 0 to 4.
std::optional<QHInspectorTab> fromRawValue(int rawValue);
QString symbolName(QHInspectorTab tab);
// The segment's tooltip and accessible name.
QString title(QHInspectorTab tab);
} // namespace QHInspectorTabs

class QHInspectorTabController : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The editor whose note the tab describes; held weakly.
    void setEditor(QHEditorViewController *editor);
    QHEditorViewController *editor() const;

    // Following the editor's note starts when the tab is shown and stops when another tab is.
    virtual void startObserving() { }
    virtual void stopObserving() { }
    // Rebuilds what the tab shows from the editor's note.
    virtual void refresh() = 0;

    // The colours the inspector's views share: the theme's container background behind a tab,
    // and a label's text colour.
    static void setBackgroundColor(QWidget *view);
    static void setTextColor(QWidget *label, const QColor &color);

private:
    QPointer<QWidget> m_editor;
};

// The Note Graph tab as the inspector drives it; the graph registers its controller.
class QHInspectorGraphTab : public QHInspectorTabController {
    Q_OBJECT

public:
    using QHInspectorTabController::QHInspectorTabController;

    virtual void setCurrentNote(const QUuid &noteID) = 0;
    // Shows the current note's neighbourhood, not the whole collection, without its own toggle.
    virtual void showLocalScope() = 0;
    void refresh() override { rebuildGraph(); }
    virtual void rebuildGraph() = 0;
};
