#pragma once
// The widgets of quillhive-widget and the window that shows them: the Tasks widget, then Recent
// Notes, each at a family it offers, kept current by one timeline provider.

#include "QHWidgetFamily.h"
#include "QHWidgetView.h"
#include "QuillhiveTimelineProvider.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

namespace QuillhiveWidgetBundle {

enum class Widget { tasks, notes };

// The widgets in the bundle's order, Tasks first.
QList<Widget> widgets();
QString kind(Widget widget);
QString displayName(Widget widget);
QList<QHWidgetFamily> supportedFamilies(Widget widget);
// "tasks" or "notes".
std::optional<Widget> fromName(const QString &name);

// One widget's view at the family.
std::unique_ptr<QHWidgetView> makeView(Widget widget, QHWidgetFamily family);

struct Window {
    // The top-level window: a widget's own view, or the bundle's window holding both.
    std::unique_ptr<QWidget> window;
    QList<QHWidgetView *> views;
};

// The sentence saying which of the widgets has no such size, or none when all have it.
std::optional<QString> refusal(const QList<Widget> &shown, QHWidgetFamily family);
// The window showing the widgets at a family they all offer.
Window makeWindow(const QList<Widget> &shown, QHWidgetFamily family);

// Hands every new entry of the provider to the views and repaints them each minute.
void follow(QuillhiveTimelineProvider &provider, const QList<QHWidgetView *> &views);

// The object name and window role of the window holding both widgets.
inline constexpr const char *bundleKind = "com.quillhive.widget";

} // namespace QuillhiveWidgetBundle
