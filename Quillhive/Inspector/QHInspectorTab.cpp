/*
 * Holds a tab's weak link to its editor, the palette helpers the inspector's views share, and the
 * lookups from a tab to its symbol name and title. The list, the range check and both switches
 * spell out the tabs by hand, so a new tab has to be entered in each of them.
 */
#include "QHInspectorTab.h"

#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Themes/QHTheme.h"

void QHInspectorTabController::setEditor(QHEditorViewController *editor)
{
    m_editor = editor;
}

QHEditorViewController *QHInspectorTabController::editor() const
{
    // The pointer is a QPointer to QWidget and reads null once the editor is destroyed. The setter
    // takes only an editor, which makes this downcast sound.
    return static_cast<QHEditorViewController *>(m_editor.data());
}

void QHInspectorTabController::setBackgroundColor(QWidget *view)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QHTheme::shared().containerBackground());
    view->setPalette(palette);
}

void QHInspectorTabController::setTextColor(QWidget *label, const QColor &color)
{
    // Labels inside list views draw with the view's text role, elsewhere with the window's.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QList<QHInspectorTab> QHInspectorTabs::all()
{
    return { QHInspectorTab::outline, QHInspectorTab::graph, QHInspectorTab::words, QHInspectorTab::tasks,
        QHInspectorTab::references };
}

std::optional<QHInspectorTab> QHInspectorTabs::fromRawValue(int rawValue)
{
    // The upper bound is the last raw value: 4 gives references, while 5 and -1 give nothing.
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return QHInspectorTab(rawValue);
}

QString QHInspectorTabs::symbolName(QHInspectorTab tab)
{
    switch (tab) {
    case QHInspectorTab::outline:
        return QStringLiteral("list.bullet.indent");
    case QHInspectorTab::graph:
        return QStringLiteral("point.3.connected.trianglepath.dotted");
    case QHInspectorTab::words:
        return QStringLiteral("info.circle");
    case QHInspectorTab::tasks:
        return QStringLiteral("checklist");
    case QHInspectorTab::references:
        return QStringLiteral("link");
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast.
    return {};
}

QString QHInspectorTabs::title(QHInspectorTab tab)
{
    switch (tab) {
    case QHInspectorTab::outline:
        return QStringLiteral("Outline");
    case QHInspectorTab::graph:
        return QStringLiteral("Note Graph");
    case QHInspectorTab::words:
        return QStringLiteral("Words");
    case QHInspectorTab::tasks:
        return QStringLiteral("Tasks");
    case QHInspectorTab::references:
        return QStringLiteral("References");
    }
    return {};
}
