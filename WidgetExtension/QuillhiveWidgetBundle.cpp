/*
 * Builds the window for one or both widgets and keeps its views current. The lookups turn the enum
 * value into a kind, a name, a family list or a view, so callers handle just the base view type. A
 * caller first asks refusal whether the family fits, then lets makeWindow build the views, then
 * hands these to follow with the provider. The window owns the views; the list beside it holds
 * plain pointers that last no longer than the window.
 */
#include "QuillhiveWidgetBundle.h"

#include "NotesEntryView.h"
#include "TasksEntryView.h"

#include <QVBoxLayout>

QList<QuillhiveWidgetBundle::Widget> QuillhiveWidgetBundle::widgets()
{
    return { Widget::tasks, Widget::notes };
}

// Whatever is not tasks is answered as notes, here and in the other lookups, so a new enum value
// needs its own branch in each.
QString QuillhiveWidgetBundle::kind(Widget widget)
{
    return QString::fromLatin1(widget == Widget::tasks ? TasksWidget::kind : NotesWidget::kind);
}

QString QuillhiveWidgetBundle::displayName(Widget widget)
{
    return widget == Widget::tasks ? TasksWidget::displayName() : NotesWidget::displayName();
}

QList<QHWidgetFamily> QuillhiveWidgetBundle::supportedFamilies(Widget widget)
{
    return widget == Widget::tasks ? TasksWidget::supportedFamilies() : NotesWidget::supportedFamilies();
}

std::optional<QuillhiveWidgetBundle::Widget> QuillhiveWidgetBundle::fromName(const QString &name)
{
    if (name == QLatin1String("tasks"))
        return Widget::tasks;
    if (name == QLatin1String("notes"))
        return Widget::notes;
    return std::nullopt;
}

std::unique_ptr<QHWidgetView> QuillhiveWidgetBundle::makeView(Widget widget, QHWidgetFamily family)
{
    if (widget == Widget::tasks)
        return std::make_unique<TasksEntryView>(family);
    return std::make_unique<NotesEntryView>(family);
}

std::optional<QString> QuillhiveWidgetBundle::refusal(const QList<Widget> &shown, QHWidgetFamily family)
{
    for (const Widget widget : shown) {
        // The first widget without the size decides: for both at small, Tasks is tested first and
        // lacks it, so Notes is not asked.
        if (!supportedFamilies(widget).contains(family))
            return QStringLiteral("The %1 widget has no %2 size.")
                .arg(displayName(widget), QHWidgetFamilies::words(family));
    }
    return std::nullopt;
}

QuillhiveWidgetBundle::Window QuillhiveWidgetBundle::makeWindow(const QList<Widget> &shown, QHWidgetFamily family)
{
    const QHWidgetFamily size = family;
    Window made;
    if (shown.size() == 1) {
        std::unique_ptr<QHWidgetView> view = makeView(shown.first(), size);
        // The pointer is taken before the move below, which leaves the unique_ptr empty.
        made.views = { view.get() };
        view->setWindowTitle(displayName(shown.first()));
        made.window = std::move(view);
    } else {
        made.window = std::make_unique<QWidget>();
        made.window->setObjectName(QString::fromLatin1(bundleKind));
        made.window->setWindowTitle(QStringLiteral("Quillhive"));
        auto *column = new QVBoxLayout(made.window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->setSizeConstraint(QLayout::SetFixedSize);
        for (const Widget widget : shown) {
            // Adding the view to the layout makes the window its parent, which then deletes it, so
            // the unique_ptr has to let go.
            QHWidgetView *view = makeView(widget, size).release();
            column->addWidget(view);
            made.views.append(view);
        }
    }
    // Desktop rules that place a widget's window find it by its kind.
    made.window->setWindowRole(made.window->objectName());
    return made;
}

void QuillhiveWidgetBundle::follow(QuillhiveTimelineProvider &provider, const QList<QHWidgetView *> &views)
{
    for (QHWidgetView *view : views) {
        // The signal tells only of later changes, so the entry already held is handed over first.
        view->setEntry(provider.entry());
        QObject::connect(&provider, &QuillhiveTimelineProvider::entryChanged, view,
            [view, &provider] { view->setEntry(provider.entry()); });
        // The entry is the same and only the clock has moved, so a repaint is enough.
        QObject::connect(&provider, &QuillhiveTimelineProvider::minutePassed, view, [view] { view->update(); });
    }
}
