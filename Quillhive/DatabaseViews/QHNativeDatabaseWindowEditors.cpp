// The database window's Group, Filter and Columns: the group-by menu and the popovers of the
// editors of the shown view's kind.

#include "QHCore/DatabaseViews/QHItemView.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "Quillhive/DatabaseViews/QHDatabaseColumnsViewController.h"
#include "Quillhive/DatabaseViews/QHDatabaseFilterViewController.h"
#include "Quillhive/DatabaseViews/QHItemColumnsViewController.h"
#include "Quillhive/DatabaseViews/QHItemFilterViewController.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QCursor>
#include <QMenu>
#include <QToolBar>

namespace {

// An item view names a source; a notes view has none. This choice decides between the two families
// of editors below.
bool isItemView(const QHDatabaseView &view)
{
    return view.source.has_value();
}

} // namespace

// Null when there is no toolbar, no action or no widget for it, so callers check the result before
// using it as an anchor.
QWidget *QHNativeDatabaseWindowController::toolbarButton(QAction *action) const
{
    return m_toolbar && action ? m_toolbar->widgetForAction(action) : nullptr;
}

QList<QHItemFieldGroup> QHNativeDatabaseWindowController::itemFieldGroups(
    const QHDatabaseView &view, bool freshPresets) const
{
    // Before the table has loaded outline items the list is empty, and the groups are then made
    // from the stored properties alone.
    QList<QHItemFieldGroup> groups = QHItemField::availableGroups(
        m_contentVC->bikeItems.value_or(QList<QHItem>()), QHPropertySchemaStore::shared().loadAll());
    if (freshPresets)
        return groups;
    // Fresh presets have ids no column of the view carries, so a rule or a grouping on one would
    // name nothing: the view's own computed columns are offered instead.
    QList<QHItemField> computed;
    // Collects the computed fields in column order, each once: two columns on the same computed
    // field give one entry.
    for (const QHDatabaseColumn &column : view.columns) {
        const auto *field = std::get_if<QHItemField>(&column.kind);
        if (field && std::holds_alternative<QHItemField::Computed>(field->value()) && !computed.contains(*field))
            computed.append(*field);
    }
    // The computed group is recognised by its first field. Its fields are replaced as a whole, so
    // a view without computed columns leaves the group empty, and the group-by menu skips it.
    for (QHItemFieldGroup &group : groups) {
        if (!group.fields.isEmpty() && std::holds_alternative<QHItemField::Computed>(group.fields.first().value()))
            group.fields = computed;
    }
    return groups;
}

// Builds the menu without showing it; null when no view is shown. The entry of the current
// grouping is checked, and choosing an entry leads through setGroupBy to the table.
QMenu *QHNativeDatabaseWindowController::makeGroupByMenu()
{
    if (!m_contentVC->currentView)
        return nullptr;
    const QHDatabaseView &view = *m_contentVC->currentView;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("groupByMenu"));
    // The key is captured by value, since the menu outlives this call. It is also kept as the
    // action's data, where None has an invalid QVariant.
    const auto entry = [this, menu](const QString &title, const std::optional<QString> &key, bool on) {
        QAction *action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(on);
        action->setData(key ? QVariant(*key) : QVariant());
        connect(action, &QAction::triggered, this, [this, key] { setGroupBy(key); });
    };
    entry(QStringLiteral("None"), std::nullopt, !view.groupByColumn);
    menu->addSeparator();
    if (!isItemView(view)) {
        // A notes view groups by one of its own columns, so the column's sort key serves as the
        // stored key.
        for (const QHDatabaseColumn &column : view.columns)
            entry(column.headerLabel(), column.sortKey(), column.sortKey() == view.groupByColumn);
        return menu;
    }
    bool first = true;
    for (const QHItemFieldGroup &group : itemFieldGroups(view, false)) {
        QList<QHItemField> fields = group.fields;
        // Outline text is not offered for grouping. It is removed before the emptiness check, so a
        // group that held nothing else gets neither a title nor a separator.
        fields.removeAll(QHItemField(QHItemField::BuiltIn::text));
        if (fields.isEmpty())
            continue;
        if (!first)
            menu->addSeparator();
        first = false;
        // The group's title is a disabled action: it can be read but not chosen.
        menu->addAction(group.title.toUpper())->setEnabled(false);
        for (const QHItemField &field : std::as_const(fields)) {
            // Item groupings are stored with the prefix, so a field whose key is "x" is compared
            // and saved as "item:x". Without it the check mark would not match the stored value.
            const QString key = QStringLiteral("item:") + field.key();
            entry(QStringLiteral("   ") + field.headerLabel(), key, key == view.groupByColumn);
        }
    }
    return menu;
}

void QHNativeDatabaseWindowController::groupByClicked()
{
    QMenu *menu = makeGroupByMenu();
    if (!menu)
        return;
    // The window is the menu's parent, so without this each click would leave another menu behind
    // until the window goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_groupByMenu)
        m_groupByMenu->close();
    m_groupByMenu = menu;
    QWidget *button = toolbarButton(m_groupAction);
    // A button that is hidden, for instance when the toolbar has no room for it, has no useful
    // position; the menu then opens at the pointer. Otherwise it opens 4 pixels below the button.
    if (button && button->isVisible())
        menu->popup(button->mapToGlobal(QPoint(0, button->height() + 4)));
    else
        menu->popup(QCursor::pos());
}

// Works on a copy of the shown view and hands it back through display. No key ends the grouping.
void QHNativeDatabaseWindowController::setGroupBy(const std::optional<QString> &key)
{
    if (!m_contentVC->currentView)
        return;
    QHDatabaseView view = *m_contentVC->currentView;
    view.groupByColumn = key;
    markChanged();
    m_contentVC->display(view);
}

QHPopover *QHNativeDatabaseWindowController::presentEditor(QWidget *editor, const QSize &size, QWidget *anchor)
{
    // One editor is open at a time. The old popover is closed before the new one is remembered,
    // and filterClicked replaces its own pointers only after this function returns, so
    // popoverDidClose can still match a note filter that closes here.
    if (m_editorPopover)
        m_editorPopover->close();
    auto *popover = new QHPopover(this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::semitransient);
    popover->setContentWidget(editor);
    popover->setContentSize(size);
    m_editorPopover = popover;
    if (anchor && anchor->isVisible())
        popover->showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    return popover;
}

void QHNativeDatabaseWindowController::filterClicked()
{
    if (!m_contentVC->currentView)
        return;
    const QHDatabaseView view = *m_contentVC->currentView;
    QWidget *sender = toolbarButton(m_filterAction);
    if (isItemView(view)) {
        showItemFilter(view, sender);
        return;
    }
    QPointer<QHNativeDatabaseWindowController> self(this);
    // Only shows the filter while it is being edited. Marking the view as changed waits for
    // popoverDidClose, so opening the filter and trying rules does not by itself make the view
    // unsaved.
    auto *editor = new QHDatabaseFilterViewController(view, [self](const QHDatabaseView &applied) {
        if (self)
            self->m_contentVC->display(applied);
    });
    QHPopover *popover = presentEditor(editor, QSize(600, 360), sender);
    editor->popover = popover;
    m_activeFilterPopover = popover;
    m_activeFilterVC = editor;
    // The popover pointer is captured only to be compared with the active one; popoverDidClose
    // does not dereference it.
    connect(popover, &QHPopover::closed, this, [self, popover] {
        if (self)
            self->popoverDidClose(popover);
    });
}

void QHNativeDatabaseWindowController::popoverDidClose(QHPopover *popover)
{
    // A notice from an older popover, or one that comes after the editor is gone, must not touch
    // the filter that is active now.
    if (popover != m_activeFilterPopover || !m_activeFilterVC)
        return;
    if (m_activeFilterVC->hasPendingChanges()) {
        // The edited view is copied out first, because it belongs to the editor and is needed
        // after the view has been marked and while it is shown.
        const QHDatabaseView edited = m_activeFilterVC->currentEditedView();
        markChanged();
        m_contentVC->display(edited);
    }
    // With both pointers cleared, a second closing notice stops at the check above.
    m_activeFilterPopover.clear();
    m_activeFilterVC.clear();
}

void QHNativeDatabaseWindowController::showItemFilter(const QHDatabaseView &view, QWidget *sender)
{
    auto *editor = new QHItemFilterViewController;
    editor->properties = QHPropertySchemaStore::shared().loadAll();
    // The view's own computed columns are offered here, not fresh presets, so that a rule refers
    // to a field the view really carries.
    editor->groups = itemFieldGroups(view, false);
    editor->outlines = QHItemField::outlineNames(m_contentVC->bikeItems.value_or(QList<QHItem>()));
    editor->rules = view.itemFilterRules.value_or(QList<QHItemRule>());
    editor->combiner = view.itemFilterCombiner.value_or(QHSavedQuery::Combiner::all);
    QPointer<QHNativeDatabaseWindowController> self(this);
    // Each apply starts from the view as it was when the popover opened and replaces the rules as
    // a whole. Applying two rules and then one therefore leaves one rule, not three.
    editor->onApply = [self, view](const QList<QHItemRule> &rules, QHSavedQuery::Combiner combiner) {
        if (!self)
            return;
        QHDatabaseView changed = view;
        // Without rules both values are reset, so an unfiltered view has no empty rule list and no
        // combiner left over from an earlier filter.
        if (rules.isEmpty()) {
            changed.itemFilterRules.reset();
            changed.itemFilterCombiner.reset();
        } else {
            changed.itemFilterRules = rules;
            changed.itemFilterCombiner = combiner;
        }
        self->markChanged();
        self->m_contentVC->display(changed);
    };
    editor->loadView();
    editor->popover = presentEditor(editor, QSize(620, 300), sender);
}

void QHNativeDatabaseWindowController::columnsClicked()
{
    if (!m_contentVC->currentView)
        return;
    const QHDatabaseView view = *m_contentVC->currentView;
    QWidget *sender = toolbarButton(m_columnsAction);
    if (isItemView(view)) {
        showItemColumns(view, sender);
        return;
    }
    QPointer<QHNativeDatabaseWindowController> self(this);
    // Unlike the note filter, every change from the column chooser marks the view at once.
    auto *chooser = new QHDatabaseColumnsViewController(view, [self](const QHDatabaseView &changed) {
        if (!self)
            return;
        self->markChanged();
        self->m_contentVC->display(changed);
    });
    chooser->popover = presentEditor(chooser, chooser->preferredContentSize(), sender);
}

void QHNativeDatabaseWindowController::showItemColumns(const QHDatabaseView &view, QWidget *sender)
{
    QPointer<QHNativeDatabaseWindowController> self(this);
    // Fresh presets are asked for here, in contrast to the filter and group-by menu: a computed
    // field picked in this chooser becomes a new column.
    auto *chooser = new QHItemColumnsViewController(view, itemFieldGroups(view, true),
        QHPropertySchemaStore::shared().loadAll(), [self, view](const QList<QHDatabaseColumn> &columns) {
            if (!self)
                return;
            QHDatabaseView changed = view;
            changed.columns = columns;
            // A sort must name a column that is still there. If the view is sorted by "a" and the
            // new columns are "b" and "c", the sort is dropped; if "a" remains, it is kept.
            if (changed.sortColumn
                && std::ranges::none_of(columns, [&](const QHDatabaseColumn &c) { return c.sortKey() == *changed.sortColumn; }))
                changed.sortColumn.reset();
            self->markChanged();
            self->m_contentVC->display(changed);
        });
    chooser->popover = presentEditor(chooser, chooser->sizeHint(), sender);
}
