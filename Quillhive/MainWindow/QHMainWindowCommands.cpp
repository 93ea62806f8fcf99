/*
 * Binds menu selectors such as "undo:" or "toggleDocListPane:" to code, in pairs: one function
 * runs the command, the other validates its menu item and may also set its title or tick. Text
 * view and text field commands are registered per class, once for the whole process, and get the
 * object they act on at call time. Window and split view commands are registered per object and
 * capture its pointer. A supplemental target then lets the split view answer for its own window
 * when the focus is elsewhere.
 */
#include "QHMainWindowCommands.h"

#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/EditorTextView/QHEditorFindBar.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHMainWindowImport.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"

#include <QAction>
#include <QLineEdit>

namespace {

using Handler = QHCommandRouter::Handler;
using ClassHandler = QHCommandRouter::ClassHandler;

// The handlers use the result without a null check, so they may only be registered for
// QHEditorTextView's own class.
QHEditorTextView *textView(QObject *object)
{
    return qobject_cast<QHEditorTextView *>(object);
}

// A text view command run through its own selector table.
ClassHandler selectorCommand(const QString &selector, std::function<bool(QHEditorTextView *)> enabled = {})
{
    // Without an enabled test the command counts as available whenever a text view answers, as
    // with "selectAll:".
    return { [selector](QObject *object, QAction *) { textView(object)->doCommandBySelector(selector); },
        [enabled](QObject *object, QAction *) { return !enabled || enabled(textView(object)); } };
}

// Text fields (the search fields, the find bar) answer the Edit menu for their own text.
void registerTextFieldCommands()
{
    const auto field = [](QObject *object) { return qobject_cast<QLineEdit *>(object); };
    // Pairs a QLineEdit member function with its test. For "copy:", run is &QLineEdit::copy,
    // called on whichever field is answering, and the item is enabled only while that field has
    // selected text.
    const auto command = [field](auto run, std::function<bool(QLineEdit *)> enabled) {
        return ClassHandler { [field, run](QObject *object, QAction *) { (field(object)->*run)(); },
            [field, enabled](QObject *object, QAction *) { return enabled(field(object)); } };
    };
    QHCommandRouter::registerClassHandlers(QLineEdit::staticMetaObject,
        {
            { QStringLiteral("undo:"),
                command(&QLineEdit::undo, [](QLineEdit *edit) { return edit->isUndoAvailable(); }) },
            { QStringLiteral("redo:"),
                command(&QLineEdit::redo, [](QLineEdit *edit) { return edit->isRedoAvailable(); }) },
            { QStringLiteral("cut:"),
                command(
                    &QLineEdit::cut, [](QLineEdit *edit) { return edit->hasSelectedText() && !edit->isReadOnly(); }) },
            { QStringLiteral("copy:"),
                command(&QLineEdit::copy, [](QLineEdit *edit) { return edit->hasSelectedText(); }) },
            { QStringLiteral("paste:"),
                command(&QLineEdit::paste, [](QLineEdit *edit) { return !edit->isReadOnly(); }) },
            { QStringLiteral("selectAll:"), command(&QLineEdit::selectAll, [](QLineEdit *) { return true; }) },
        });
}

void registerTextViewCommands()
{
    // registerFor() runs for each window, but these handlers belong to classes rather than to a
    // window, so the first call registers them for all later windows too.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    registerTextFieldCommands();
    // A view can be editable and still have no text storage; the editing commands need both.
    const auto editable = [](QHEditorTextView *view) { return view->isEditable() && view->textStorage(); };
    const auto hasSelection = [](QHEditorTextView *view) { return view->selectedRange().length > 0; };
    QHCommandRouter::registerClassHandlers(QHEditorTextView::staticMetaObject,
        {
            { QStringLiteral("undo:"),
                selectorCommand(QStringLiteral("undo:"),
                    [](QHEditorTextView *view) { return view->undoManager() && view->undoManager()->canUndo(); }) },
            { QStringLiteral("redo:"),
                selectorCommand(QStringLiteral("redo:"),
                    [](QHEditorTextView *view) { return view->undoManager() && view->undoManager()->canRedo(); }) },
            { QStringLiteral("cut:"),
                selectorCommand(QStringLiteral("cut:"),
                    [=](QHEditorTextView *view) { return editable(view) && hasSelection(view); }) },
            { QStringLiteral("copy:"), selectorCommand(QStringLiteral("copy:"), hasSelection) },
            { QStringLiteral("paste:"), selectorCommand(QStringLiteral("paste:"), editable) },
            { QStringLiteral("selectAll:"), selectorCommand(QStringLiteral("selectAll:")) },
            { QStringLiteral("indentRow:"), selectorCommand(QStringLiteral("indentRow:"), editable) },
            { QStringLiteral("outdentRow:"), selectorCommand(QStringLiteral("outdentRow:"), editable) },
            { QStringLiteral("moveRowUp:"), selectorCommand(QStringLiteral("moveRowUp:"), editable) },
            { QStringLiteral("moveRowDown:"), selectorCommand(QStringLiteral("moveRowDown:"), editable) },
            { QStringLiteral("showBikeRowAttributes:"),
                selectorCommand(QStringLiteral("showBikeRowAttributes:"),
                    [](QHEditorTextView *view) {
                        // The view decides this one itself, so the rule for row attributes stays
                        // in one place.
                        return view->validateMenuItem(QStringLiteral("showBikeRowAttributes:"));
                    }) },
            // Tag 1 shows the find bar, 2 and 3 find the next and the previous match.
            { QStringLiteral("performTextFinderAction:"),
                { [](QObject *object, QAction *item) {
                     // With no item the tag counts as 1. Finding needs an existing find bar with
                     // text in it; otherwise tags 2 and 3 show the bar as tag 1 does. With "abc"
                     // in the field, tag 2 calls findNext(false) and tag 3 calls findNext(true),
                     // which goes backwards.
                     QHEditorTextView *view = textView(object);
                     const int tag = item ? QHCommandRouter::tag(item) : 1;
                     if (tag <= 1 || !view->findBar() || view->findBar()->findField()->text().isEmpty())
                         view->performTextFinderAction();
                     else
                         view->findBar()->findNext(tag == 3);
                 },
                    {} } },
        });
}

void registerSplitViewCommands(QHRootSplitViewController *root)
{
    // Makes the handler for a pane that is simply collapsed or opened. The lambdas capture by
    // value because they outlive this function.
    const auto paneToggle = [root](QHRootSplitViewController::Pane pane, const QString &name) {
        return Handler { [root, pane](QAction *) { root->setPaneCollapsed(pane, !root->isPaneCollapsed(pane)); },
            [root, pane, name](QAction *item) {
                // Validation also names the item after what it would do next: a collapsed sidebar
                // gives "Show Tag List", an open one "Hide Tag List".
                item->setText((root->isPaneCollapsed(pane) ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + name);
                // While tasks are shown, only the actions on the blocked list are disabled. The
                // item's own action is looked up, so adding a selector to that list is enough to
                // block it.
                return !root->isShowingTasks()
                    || !QHRootSplitViewController::taskModeBlockedActions().contains(QHCommandRouter::action(item));
            } };
    };
    QHCommandRouter::registerHandlers(root,
        {
            { QStringLiteral("toggleContainerPane:"),
                paneToggle(QHRootSplitViewController::sidebarPane, QStringLiteral("Tag List")) },
            { QStringLiteral("toggleDocListPane:"),
                { [root](QAction *) { root->toggleDocListPane(); },
                    [root](QAction *item) {
                        // This title depends on the gallery as well as on the pane: with the
                        // gallery open the item reads "Show Note List", since choosing it brings
                        // the list back.
                        item->setText(root->docListPaneTitle());
                        return !root->isShowingTasks()
                            || !QHRootSplitViewController::taskModeBlockedActions().contains(QHCommandRouter::action(item));
                    } } },
            { QStringLiteral("toggleBrowseMode:"),
                { [root](QAction *) { root->toggleBrowseMode(); },
                    [root](QAction *item) {
                        // The toolbar's button keeps its own label.
                        if (item->text().endsWith(QStringLiteral("Gallery")) && item->text() != QStringLiteral("Gallery"))
                            item->setText(root->browseModeTitle());
                        // The title is set before this test, so a disabled item still carries the
                        // right wording.
                        if (root->isShowingTasks())
                            return false;
                        return root->canToggleBrowseMode();
                    } } },
            { QStringLiteral("toggleInspectorPane:"), { [root](QAction *) { root->toggleInspectorPane(); }, {} } },
            // The item's represented object is the order's raw value; the order shown is ticked.
            { QStringLiteral("changeSortOrder:"),
                { [root](QAction *item) {
                     // A missing item or a raw value that names no order leaves the current
                     // sorting alone.
                     if (const std::optional<QHDocSortOrder> order
                         = QHDocSort::fromRawValue(item ? item->data().toString() : QString()))
                         root->applySortOrder(*order);
                 },
                    [root](QAction *item) {
                        // The order is read from the item again at each validation, so one handler
                        // serves the items of all orders.
                        const std::optional<QHDocSortOrder> order = QHDocSort::fromRawValue(item->data().toString());
                        const QHRootSplitViewController::SortState state = root->effectiveSortState();
                        item->setCheckable(true);
                        // The tick is set before the tests below, so the current order stays
                        // marked even when the item is disabled, for example while tasks are
                        // shown.
                        item->setChecked(order && *order == state.order);
                        if (!order || state.isExternal || root->isShowingTasks())
                            return false;
                        // Manual order is offered only where the current state allows it; the
                        // other orders need nothing more.
                        return *order != QHDocSortOrder::manual || state.allowsManual;
                    } } },
        });
}

// Back and Forward, the fold commands, New Task and Bind Manuscript.
void registerNavigationCommands(QHRootSplitViewController *root)
{
    // While the editor's note is hoisted, Back is enabled even with no earlier note to return to,
    // and Forward is disabled even if there is a later one.
    const auto hoisted = [root] { return root->editorNoteIsHoisted(); };
    QHCommandRouter::Handlers handlers {
        { QStringLiteral("navigateBack:"),
            { [root](QAction *) { root->navigateBack(); },
                [root, hoisted](QAction *) { return hoisted() || root->canNavigateBack(); } } },
        { QStringLiteral("navigateForward:"),
            { [root](QAction *) { root->navigateForward(); },
                [root, hoisted](QAction *) { return !hoisted() && root->canNavigateForward(); } } },
        { QStringLiteral("newTask:"),
            { [root](QAction *) { root->newTask(); }, [root](QAction *) { return root->canMakeNewTask(); } } },
        { QStringLiteral("bindManuscript:"),
            { [root](QAction *) { root->bindManuscript(); },
                [](QAction *) { return QHTaskWindows::canMakeBindSheet(); } } },
    };
    // Fourteen selectors come out of this: the two plain ones and a fold and unfold pair for each
    // of the levels 1 to 6. Their spelling must match the pattern in performFoldCommand(), which
    // ignores any other name.
    QStringList folds { QStringLiteral("foldAll:"), QStringLiteral("unfoldAll:") };
    for (int level = 1; level <= 6; ++level)
        folds << QStringLiteral("foldAllLevel%1:").arg(level) << QStringLiteral("unfoldAllLevel%1:").arg(level);
    // Each handler keeps its own copy of the selector and passes it on, so performFoldCommand()
    // can tell the level from the name.
    for (const QString &fold : folds)
        handlers.insert(fold,
            { [root, fold](QAction *) { root->performFoldCommand(fold); },
                [root](QAction *) { return !root->isShowingTasks(); } });
    QHCommandRouter::registerHandlers(root, handlers);
}

} // namespace

// Call this once the window has its split view, since the handlers registered below capture that
// pointer.
void QHMainWindowCommands::registerFor(QHDocumentWindowController *window)
{
    registerTextViewCommands();
    QHCommandRouter::registerHandlers(window,
        {
            { QStringLiteral("miniaturize:"), { [window](QAction *) { window->showMinimized(); }, {} } },
            { QStringLiteral("zoom:"),
                { [window](QAction *) {
                     // Zoom works as a switch: a maximized window returns to its normal size.
                     if (window->isMaximized())
                         window->showNormal();
                     else
                         window->showMaximized();
                 },
                    {} } },
        });
    QHRootSplitViewController *root = window->rootSplitView();
    registerSplitViewCommands(root);
    QHMainWindowImport::registerFor(root);
    registerNavigationCommands(root);
    // The split view answers also while no widget of the window has the focus; the editor's text
    // and the note list answer only from the focus, as their commands act on what is focused.
    QHCommandRouter::addSupplementalTargets(window, [window](QWidget *commandWindow) -> QList<QObject *> {
        // The router passes the window the command is meant for. With two windows open, each one's
        // split view therefore answers only for its own, and a command never reaches the panes of
        // the other.
        if (commandWindow != window)
            return {};
        return { window->rootSplitView() };
    });
}
