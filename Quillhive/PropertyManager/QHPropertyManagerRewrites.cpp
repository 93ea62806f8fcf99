/*
 * Carries out the property manager's renames, merges, deletions and option changes, in which the
 * stored schema and the values inside notes have to change together. An action passes its guards,
 * finds out what uses the property, asks the user where a choice is needed, and then goes to one
 * shared runner. That runner gets the note change with two closures, one that changes the schema
 * and one that puts it back. Answers come back through timers, sheets and reads off the main
 * thread, so the manager is held in a QPointer and tested before use.
 */
#include "QHPropertyManagerRewrites.h"

#include "QHCore/Bike/QHBikePropertyBridge.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/PropertyStores/QHPropertyRewriterIndex.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHCore/Rewrites/QHRewriteFiles.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/PropertyManager/QHPropertyCreatePopover.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/PropertyManager/QHPropertyMergeSheet.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteOutlines.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Widgets/QHAlertSheet.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace QHPropertyManagerRewrites {

namespace {

using Manager = QHPropertyManagerViewController;
using QHPropertyRewriter::MergeKeep;

QString quoted(const QString &name)
{
    return u'“' + name + u'”';
}

QString trimmed(const QString &text)
{
    return QHTaskLineText::trimmedSpacesAndTabs(text).toString();
}

// The lambda keeps its own copy of the change, because it is called for notes long after the
// caller's variable has gone.
QHPropertyFileRewrite::Change fileChange(const QHPropertyRewriter::Change &change)
{
    return { QHPropertyRewriter::description(change), QHPropertyRewriter::keys(change),
        [change](const QMap<QString, QString> &properties) { return QHPropertyRewriter::apply(change, properties); } };
}

// Reads the store afresh instead of using the manager's list, so a step that runs after a sheet,
// or while a change is being undone, works on what is stored now. An id no longer in the store
// gives nullopt.
std::optional<QHPropertyDefinition> stored(const QUuid &id)
{
    for (const QHPropertyDefinition &definition : QHPropertySchemaStore::shared().loadAll())
        if (definition.id == id)
            return definition;
    return std::nullopt;
}

// Shows the read-only error itself, so a caller that gets false has only to stop.
bool writable(Manager &manager)
{
    if (QHCollectionStore::shared().isActiveCollectionWritable())
        return true;
    manager.showErrorAlert(QHNoteFileError(QHNoteFileError::Case::collectionReadOnly));
    return false;
}

// Where an alert of the manager may show now: its window, shown and without another sheet.
bool maySheet(const QPointer<Manager> &manager)
{
    // The QPointer is tested first, since it turns null when the manager is destroyed, and the
    // window next, since a manager can be without one.
    return manager && manager->window() && manager->window()->isVisible() && !qhWindowHasSheet(manager->window());
}

// The uses of every property (open notes' unsaved edits counted) and the stored views that name
// one, read off the main thread.
struct Uses {
    // Keyed by property name and covering all properties, because the merge sheet compares the
    // source with whichever target is picked.
    QHPropertyRewriter::NotesByProperty notesByProperty;
    // Only the views that name the property passed to fetchUses, unlike the map above.
    QStringList viewNames;
};
// The open notes are read in the lambda's capture, which is evaluated here on the calling thread;
// only the stored data is read in the background. Callers must expect the manager to have changed
// by the time done runs.
void fetchUses(Manager &manager, const QString &name, std::function<void(Uses)> done)
{
    qhOffMain(
        &manager,
        [open = Manager::openNotesProperties(), name] {
            // The background work makes a context of its own rather than sharing one that belongs
            // to the main thread.
            const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
            return Uses { QHPropertyRewriter::notesByProperty(open, *context),
                QHPropertyRewriteRun::viewsNaming(name) };
        },
        std::move(done));
}

// The common last step of rename, merge, cleaning delete and option change. changeSchema and
// putSchemaBack must mirror each other: whatever the first stores, the second has to be able to
// take back, including after the first got only part of the way.
void runChange(Manager &manager, const QString &title, const QHPropertyRewriter::Change &change,
    std::function<void()> changeSchema, std::function<void()> putSchemaBack)
{
    QPointer<Manager> self(&manager);
    QHPropertyRewriteRun::Request request;
    request.title = title;
    request.change = fileChange(change);
    request.changeSchema = std::move(changeSchema);
    request.putSchemaBack = std::move(putSchemaBack);
    request.outlines = [change] { return QHPropertyRewriteOutlines::step(change); };
    // A rename arrives here as a MergeProperty too, so both kinds also rename the property in
    // stored views. Deletions and option changes leave request.views unset.
    if (const auto *merge = std::get_if<QHPropertyRewriter::MergeProperty>(&change))
        request.views = QHPropertyRewriteRun::Request::ViewRename { merge->from, merge->into };
    request.window = manager.window();
    // The result is ignored on purpose: after success or failure alike, the manager has to show
    // what is now stored.
    request.finished = [self](bool) {
        if (self)
            self->reload();
    };
    QHPropertyRewriteRun::run(std::move(request));
    // This reload doesn't wait for finished. The pointer is tested again because the manager may
    // be gone by the time run returns.
    if (self)
        self->reload();
}

// ---- Rename ----

void applyRename(Manager &manager, const QHPropertyDefinition &renamed, const QString &oldName, MergeKeep keep)
{
    // Shared by the two closures below: the first fills it with the formulas it changed, the
    // second reads it to restore them. It stays empty if the schema update throws, and then there
    // is nothing to restore.
    auto formulas = std::make_shared<QList<QHPropertyRewriteRun::FormulaChange>>();
    const QUuid id = renamed.id;
    const bool visible = manager.window() && manager.window()->isVisible();
    // To the notes, a rename is a merge of the old name into the new one. Renaming “Due” to
    // “Deadline” becomes MergeProperty { Due, Deadline, keep, false } for a property that isn't a
    // multi select; keep matters where a note already holds both names.
    const QHPropertyRewriter::Change change
        = QHPropertyRewriter::MergeProperty { oldName, renamed.name, keep, renamed.type == QHPropertyType::multiSelect };
    runChange(
        manager, QStringLiteral("Rename “%1” to “%2”").arg(oldName, renamed.name), change,
        [renamed, oldName, formulas, visible] {
            QHPropertySchemaStore::shared().update(renamed);
            qCInfo(qhPropertyRewriteLog(), "rename %s → %s saved to the list; Manager window visible=%d",
                qUtf8Printable(oldName), qUtf8Printable(renamed.name), int(visible));
            *formulas = QHPropertyRewriteRun::renameFormulas(oldName, renamed.name);
        },
        [id, oldName, formulas] {
            // Undoes in reverse: the formulas changed last, so they go back first, then the
            // definition's name.
            QHPropertyRewriteRun::putBackFormulas(*formulas);
            // Looked up by id, because the stored name is the new one by now. Only the name is set
            // back on the current definition, so its other fields stay as they are stored.
            auto definition = stored(id);
            // Without the definition the old name can't be restored, and throwing tells the runner
            // so.
            if (!definition)
                throw QHPropertySchemaError(QHPropertySchemaError::Case::notFound, {}, id);
            definition->name = oldName;
            QHPropertySchemaStore::shared().update(*definition);
        });
}

// Reached when the typed name belongs to another definition. Nothing has been renamed at this
// point: the alert either offers a merge instead or says why one isn't possible.
void offerMergeForCollision(
    Manager &manager, const QHPropertyDefinition &existing, const QHPropertyDefinition &renamed, const QString &oldName)
{
    if (manager.isDisappearing())
        return;
    // renamed differs from the stored definition only in its name, so its type still speaks for
    // the source.
    const bool canMerge = QHPropertyRewriter::canMerge(renamed, {}, existing);
    QHAlert alert;
    alert.messageText = quoted(existing.name) + QStringLiteral(" is already a property");
    if (canMerge) {
        alert.informativeText = quoted(oldName) + QStringLiteral(" keeps its name. To bring its values into ")
            + quoted(existing.name) + QStringLiteral(", merge them: you'll see which notes change before any do.");
        alert.buttons = { QStringLiteral("Merge into ") + quoted(existing.name) + u'…', QStringLiteral("Cancel") };
    } else {
        alert.informativeText = quoted(oldName) + QStringLiteral(" keeps its name. ") + mergeRefusal(existing);
    }
    const QPointer<Manager> self(&manager);
    // Waits for the next turn of the event loop, so the sheet doesn't open inside the handling of
    // the field's commit. The window may close in between, which is why maySheet is asked only
    // then.
    QTimer::singleShot(0, &manager, [self, alert, canMerge, oldName, into = existing.name] {
        if (!maySheet(self))
            return;
        qhBeginAlertSheet(alert, self, [self, canMerge, oldName, into](int answer) {
            // The refusal alert sets no buttons of its own, so its dismissal could also arrive as
            // 0; canMerge keeps that from starting a merge.
            if (answer != 0 || !canMerge)
                return;
            // Delayed once more so this alert can go away first: beginMerge returns without a word
            // while the window still has a sheet.
            QTimer::singleShot(0, self, [self, oldName, into] {
                if (self)
                    beginMerge(*self, oldName, into);
            });
        });
    });
}

// Asks whose values win when n notes hold both names with different values. The caller has already
// put the old name back in the field, so Cancel needs no undoing.
void askRenameKeep(
    Manager &manager, const QHPropertyDefinition &renamed, const QString &oldName, const QString &newName, int n)
{
    // A closing window can't show the question, and choosing for the user could lose values, so
    // the rename is dropped and only logged.
    if (manager.isDisappearing()) {
        qCInfo(qhPropertyRewriteLog(), "rename %s → %s not made: the window is closing and %d notes need a choice",
            qUtf8Printable(oldName), qUtf8Printable(newName), n);
        return;
    }
    QHAlert alert;
    alert.messageText = QString::number(n) + (n == 1 ? QStringLiteral(" note has ") : QStringLiteral(" notes have "))
        + quoted(newName) + QStringLiteral(" already");
    alert.informativeText = QStringLiteral("Renaming ") + quoted(oldName) + QStringLiteral(" to ") + quoted(newName)
        + QStringLiteral(" brings their two values together. Which should ")
        + (n == 1 ? QStringLiteral("it") : QStringLiteral("they")) + QStringLiteral(" keep?");
    // The order is read back as the answer: 0 keeps the old name's values (the source), 1 those
    // under the new name (the target), 2 cancels.
    alert.buttons = { QStringLiteral("Keep ") + quoted(oldName) + QStringLiteral(" Values"),
        QStringLiteral("Keep ") + quoted(newName) + QStringLiteral(" Values"), QStringLiteral("Cancel") };
    const QPointer<Manager> self(&manager);
    QTimer::singleShot(0, &manager, [self, alert, renamed, oldName] {
        if (!maySheet(self))
            return;
        qhBeginAlertSheet(alert, self, [self, renamed, oldName](int answer) {
            if (!self || answer < 0 || answer > 1)
                return;
            // The sheet may have been open for a while. If the property was deleted or renamed
            // meanwhile, or the collection became read-only, the answer no longer applies.
            const auto current = stored(renamed.id);
            if (!current || current->name != oldName || !writable(*self))
                return;
            // Puts the new name on the definition as stored now, so a type or option edited while
            // the sheet was open isn't overwritten by the older copy in renamed.
            QHPropertyDefinition again = *current;
            again.name = renamed.name;
            applyRename(*self, again, oldName, answer == 0 ? MergeKeep::source : MergeKeep::target);
        });
    });
}

// Finds the views for the rename warning in the background. The warning is rebuilt as the name is
// typed, so referencesNoteReading marks the lookup under way and keeps one property from starting
// another with each call.
void startViewReferenceLookup(Manager &manager, const QHPropertyDefinition &definition)
{
    if (manager.referencesNoteReading == definition.id)
        return;
    manager.referencesNoteReading = definition.id;
    const QUuid id = definition.id;
    QPointer<Manager> self(&manager);
    qhOffMain(
        &manager, [name = definition.name] { return QHPropertyRewriteRun::viewsNaming(name); },
        [self, id](QStringList names) {
            // A lookup for another property, or commitRename clearing the mark, makes this result
            // stale, and it is dropped.
            if (!self || self->referencesNoteReading != id)
                return;
            self->referencesNoteReading.reset();
            // Stored before the warning is rebuilt: alsoRenamesText then finds the views here and
            // doesn't start the lookup again.
            self->referencesNoteViews = Manager::ViewReferences { id, names };
            const std::optional<QHPropertyDefinition> selected = self->selectedDefinition();
            // The warning returns only while the same property is selected and its name is still
            // being edited; otherwise it would reappear after the edit had ended.
            if (selected && selected->id == id && self->nameField()->hasFocus())
                updateRenameWarning(*self, self->nameField()->text());
        });
}

// ---- Merge ----

void performMerge(Manager &manager, const QString &sourceName, const std::optional<QHPropertyDefinition> &source,
    const QHPropertyDefinition &target, MergeKeep keep, const QStringList &addOptions)
{
    // Checked again although beginMerge looked at the queue, because the merge sheet may have been
    // open for some time since.
    if (QHPropertyWriteQueue::shared().isBusy() || !writable(manager))
        return;
    auto formulas = std::make_shared<QList<QHPropertyRewriteRun::FormulaChange>>();
    // The options this merge really adds to the target, so that undoing it leaves alone those the
    // target had before.
    auto added = std::make_shared<QStringList>();
    const QUuid targetID = target.id;
    // Reads the target again and takes off only the added options. Returns false when the target
    // no longer exists, which the callers treat differently.
    const auto takeOptionsOff = [targetID, added] {
        std::optional<QHPropertyDefinition> current = stored(targetID);
        if (!current)
            return false;
        current->options.removeIf([&](const QString &option) { return added->contains(option); });
        QHPropertySchemaStore::shared().update(*current);
        return true;
    };
    const QHPropertyRewriter::Change change = QHPropertyRewriter::MergeProperty { sourceName, target.name, keep,
        target.type == QHPropertyType::multiSelect };
    runChange(
        manager, QStringLiteral("Merge “%1” into “%2”").arg(sourceName, target.name), change,
        [sourceName, source, targetName = target.name, targetID, keep, addOptions, formulas, added, takeOptionsOff] {
            if (!addOptions.isEmpty()) {
                if (std::optional<QHPropertyDefinition> current = stored(targetID)) {
                    // Skips options the target has and repeats in the list. With target options A,
                    // B and addOptions B, C, C, only C is added, and only C would be taken off
                    // again.
                    for (const QString &option : addOptions)
                        if (!current->options.contains(option) && !added->contains(option))
                            added->append(option);
                    if (!added->isEmpty()) {
                        current->options.append(*added);
                        QHPropertySchemaStore::shared().update(*current);
                    }
                }
            }
            // A name that only notes use has no definition, so there is nothing to remove from the
            // schema.
            if (source) {
                try {
                    QHPropertySchemaStore::shared().remove(source->id);
                } catch (const QHError &) {
                    // The source couldn't be removed, so the new options come off again before the
                    // merge fails. An error while doing that is swallowed, so that the first one
                    // is reported.
                    try {
                        takeOptionsOff();
                    } catch (const QHError &) {
                    }
                    // Rethrows the removal's error, not the one from the inner try, whose handler
                    // has ended by now.
                    throw;
                }
            }
            qCInfo(qhPropertyRewriteLog(), "merge %s into %s (keep %s, %d options added)", qUtf8Printable(sourceName),
                qUtf8Printable(targetName), qUtf8Printable(QHPropertyRewriter::rawValue(keep)), int(added->size()));
            *formulas = QHPropertyRewriteRun::renameFormulas(sourceName, targetName);
        },
        [source, formulas, added, targetID, takeOptionsOff] {
            // Goes back in reverse order: formulas, then the source's definition, then the
            // target's options.
            QHPropertyRewriteRun::putBackFormulas(*formulas);
            // Added only when missing, since the merge may have failed before it was removed, and
            // adding it then would duplicate it.
            if (source && !stored(source->id))
                QHPropertySchemaStore::shared().add(*source);
            // Here a missing target is an error, because the options can't be put back as they
            // were.
            if (!added->isEmpty() && !takeOptionsOff())
                throw QHPropertySchemaError(QHPropertySchemaError::Case::notFound, {}, targetID);
        });
}

// ---- Delete ----

bool deleteDefinition(Manager &manager, const QHPropertyDefinition &definition)
{
    try {
        QHPropertySchemaStore::shared().remove(definition.id);
    } catch (const QHError &error) {
        if (manager.window())
            manager.showErrorAlert(error);
        return false;
    }
    return true;
}

// Turns the button's index into an action. The index alone isn't enough, because deleteAlert shows
// three buttons when notes have values and two when none do.
void finishDelete(Manager &manager, int answer, const QHPropertyDefinition &definition, int noteCount)
{
    // With 3 notes, answer 0 cleans up, 1 removes only the definition and 2 does nothing. With 0
    // notes, answer 0 removes the definition and 1 is Cancel, so neither flag is set.
    const bool cleanUp = noteCount >= 1 && answer == 0;
    const bool definitionOnly = (noteCount >= 1 && answer == 1) || (noteCount < 1 && answer == 0);
    // No note is touched, so this goes straight to the schema store, without the runner or a way
    // back.
    if (definitionOnly) {
        deleteDefinition(manager, definition);
        manager.reload();
        return;
    }
    if (!cleanUp || !writable(manager))
        return;
    runChange(
        manager, QStringLiteral("Delete “%1”").arg(definition.name),
        QHPropertyRewriter::RemoveProperty { definition.name },
        [definition] { QHPropertySchemaStore::shared().remove(definition.id); },
        [definition] {
            // The definition may still be stored if its removal was what failed; adding it again
            // would duplicate it.
            if (!stored(definition.id))
                QHPropertySchemaStore::shared().add(definition);
        });
}

} // namespace

// Hands the manager its rename, merge and delete actions. Rename changes nothing by itself: it
// only puts the cursor in the name field, and the change is made by commitRename.
void install()
{
    Manager::setPropertyActions({
        [](Manager &manager, const QHPropertyDefinition &definition) {
            // Selecting comes first so that the field belongs to this property before its text is
            // selected for editing.
            manager.selectDefinition(definition.id);
            manager.nameField()->setFocus();
            manager.nameField()->selectAll();
        },
        [](Manager &manager, const QHPropertyDefinition &definition) { beginMerge(manager, definition.name); },
        [](Manager &manager, const QHPropertyDefinition &definition) {
            manager.selectDefinition(definition.id);
            deleteProperty(manager, definition);
        },
    });
}

// ---- Rename ----

void updateRenameWarning(Manager &manager, const QString &text)
{
    // Builds the whole warning anew on each call. An empty name, or one equal to the current name,
    // leaves no lines and hides the label.
    QLabel *label = manager.renameWarningLabel();
    const QString typed = trimmed(text);
    const std::optional<QHPropertyDefinition> selected = manager.selectedDefinition();
    QStringList lines;
    if (selected && !typed.isEmpty() && typed != selected->name) {
        const QList<QHPropertyNames::Match> matches
            = QHPropertyNames::matches(typed, manager.definitions(), manager.leftoverNameCounts(), selected->id);
        // Only the first match is shown, to keep the warning short; the conflict text is about
        // that same match.
        if (!matches.isEmpty()) {
            lines.append(QHPropertyCreateVC::matchText(matches.first(), typed,
                             [&manager](const QHPropertyDefinition &definition) {
                                 return manager.definitionSummary(definition);
                             })
                + renameConflictText(manager, matches.first(), typed));
        }
        // On the first call for a property this may lack the views: the call starts their lookup,
        // which updates the warning again when it ends.
        if (const std::optional<QString> also = alsoRenamesText(manager, *selected))
            lines.append(QStringLiteral("Also renames it in ") + *also + u'.');
    }
    label->setText(lines.join(u' '));
    label->setVisible(!lines.isEmpty());
}

// Applies only when the typed name is exactly a key that notes use without a definition, because
// values are brought together by exact name. A key that merely looks alike gives no text. The
// result starts with a space, as it is appended to the match's own sentence.
QString renameConflictText(const Manager &manager, const QHPropertyNames::Match &match, const QString &typed)
{
    const std::optional<QHPropertyDefinition> selected = manager.selectedDefinition();
    if (!selected || !std::holds_alternative<QHPropertyNames::Match::Leftover>(match.kind) || match.name != typed)
        return {};
    QHPropertyDefinition renamed = *selected;
    renamed.name = typed;
    // Plans with the definition as if already renamed, just as commitRename does, so the number
    // shown agrees with the later question as long as the notes stay the same.
    const qsizetype n
        = QHPropertyRewriter::mergePlan(selected->name, renamed, manager.notesByProperty()).conflicts.size();
    if (n < 1)
        return {};
    return u' ' + QString::number(n) + (n == 1 ? QStringLiteral(" note holds") : QStringLiteral(" notes hold"))
        + QStringLiteral(" both, with different values: you'll choose which to keep.");
}

std::optional<QString> alsoRenamesText(Manager &manager, const QHPropertyDefinition &definition)
{
    QStringList views;
    // Views are kept for one property at a time; those of another id would describe the wrong
    // rename.
    if (manager.referencesNoteViews && manager.referencesNoteViews->id == definition.id)
        views = manager.referencesNoteViews->views;
    else
        startViewReferenceLookup(manager, definition);
    return usedByDescription(views, formulaUsers(manager.definitions(), definition.name), reachesBikeRows(definition));
}

void commitRename(Manager &manager)
{
    // Clears the warning's state before anything can return. Dropping the reading mark also makes
    // a lookup still under way discard its result, so the warning doesn't come back after the
    // commit.
    manager.renameWarningLabel()->hide();
    manager.referencesNoteViews.reset();
    manager.referencesNoteReading.reset();
    // The field's own property: a selection that changed while it was edited ends its editing
    // before the pane follows.
    const std::optional<QHPropertyDefinition> selected = manager.shownDefinition();
    if (!selected)
        return;
    QLineEdit *field = manager.nameField();
    const QString oldName = selected->name;
    const QString newName = trimmed(field->text());
    // Restoring the text also removes stray spaces: “ Due ” is trimmed to “Due”, counts as
    // unchanged, and the field shows “Due” again.
    if (QHBuiltInProperties::isBuiltIn(selected->id) || newName.isEmpty() || newName == oldName) {
        field->setText(oldName);
        return;
    }
    // The field is read-only while notes change; a rename typed just before waits for nothing.
    if (QHPropertyWriteQueue::shared().isBusy()) {
        QApplication::beep();
        field->setText(oldName);
        return;
    }
    if (!writable(manager)) {
        field->setText(oldName);
        return;
    }
    QHPropertyDefinition renamed = *selected;
    renamed.name = newName;
    // Compares by key, not by spelling, so names that share a key count as the same property. The
    // property itself is skipped, which lets a rename change its spelling while the key stays the
    // same.
    for (const QHPropertyDefinition &other : manager.definitions()) {
        if (other.id == selected->id || QHPropertyNames::key(other.name) != QHPropertyNames::key(newName))
            continue;
        // The old name goes back before the question is asked, since it remains the real name
        // unless the user agrees to something.
        field->setText(oldName);
        offerMergeForCollision(manager, other, renamed, oldName);
        return;
    }
    // No definition has this name, but notes may still use it as a key. Those that hold both names
    // with different values need the user's choice before anything is written.
    const auto plan = QHPropertyRewriter::mergePlan(oldName, renamed, manager.notesByProperty());
    if (!plan.conflicts.isEmpty()) {
        field->setText(oldName);
        askRenameKeep(manager, renamed, oldName, newName, int(plan.conflicts.size()));
        return;
    }
    // Without conflicts no note has two different values to choose between, so the keep value
    // decides nothing here.
    applyRename(manager, renamed, oldName, MergeKeep::source);
}

// ---- Shared ----

QStringList formulaUsers(const QList<QHPropertyDefinition> &definitions, const QString &name)
{
    QStringList users;
    for (const QHPropertyDefinition &definition : definitions)
        if (definition.expression && definition.expression->usesProperty(name))
            users.append(definition.name);
    return users;
}

// Joins the uses into a phrase that fits after “in” or “used by”. One view Tasks, one formula
// Total and Bike rows give: 1 Database View (Tasks), the formula of “Total” and the Bike rows that
// use it. Returns nullopt when nothing uses the property, so callers can leave out the sentence.
std::optional<QString> usedByDescription(const QStringList &views, const QStringList &formulas, bool bikeRows)
{
    QStringList parts;
    if (!views.isEmpty())
        parts.append(QString::number(views.size()) + QStringLiteral(" Database View")
            + (views.size() == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" (")
            + views.join(QStringLiteral(", ")) + u')');
    if (!formulas.isEmpty()) {
        QStringList names;
        for (const QString &formula : formulas)
            names.append(quoted(formula));
        parts.append(QStringLiteral("the formula") + (formulas.size() == 1 ? QString() : QStringLiteral("s"))
            + QStringLiteral(" of ") + names.join(QStringLiteral(", ")));
    }
    if (bikeRows)
        parts.append(QStringLiteral("the Bike rows that use it"));
    if (parts.isEmpty())
        return std::nullopt;
    if (parts.size() == 1)
        return parts.first();
    // The last part is taken off so that it follows “and”, while the others are joined by commas.
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

bool reachesBikeRows(const QHPropertyDefinition &definition)
{
    // With the external folders feature off, or no folder added, there are no Bike rows to
    // mention, even for a property that could be a column.
    return QHBikePropertyBridge::isColumnable(definition) && QHExternalFoldersStore::isFeatureEnabled()
        && !QHExternalFoldersStore::shared().folders().isEmpty();
}

// ---- Merge ----

QList<QHPropertyDefinition> mergeTargets(const QList<QHPropertyDefinition> &definitions, const QString &source,
    const std::optional<QHPropertyDefinition> &definition, const QStringList &values)
{
    // Filters first and orders afterwards: names like the source come first, in the order of their
    // match, and the rest follow alphabetically. The source's own definition is never a target.
    QList<QHPropertyDefinition> candidates;
    for (const QHPropertyDefinition &candidate : definitions)
        if (!(definition && candidate.id == definition->id)
            && QHPropertyRewriter::canMerge(definition, values, candidate))
            candidates.append(candidate);
    QList<QHPropertyDefinition> targets;
    // Keeps a definition that matches in more than one way from being listed twice, and later
    // tells which candidates are left for the rest.
    QSet<QUuid> taken;
    // The leftovers are passed empty because a merge needs a defined target; get_if skips a match
    // of any other kind.
    for (const QHPropertyNames::Match &match : QHPropertyNames::matches(source, candidates, {}))
        if (const auto *matched = std::get_if<QHPropertyDefinition>(&match.kind);
            matched && !taken.contains(matched->id)) {
            targets.append(*matched);
            taken.insert(matched->id);
        }
    QList<QHPropertyDefinition> rest;
    for (const QHPropertyDefinition &candidate : std::as_const(candidates))
        if (!taken.contains(candidate.id))
            rest.append(candidate);
    // Sorts as the user's language expects instead of by character code; the stable sort keeps
    // names that compare equal in their schema order.
    const QCollator order = QHNameOrder::localizedStandard();
    std::stable_sort(rest.begin(), rest.end(), [&](const QHPropertyDefinition &a, const QHPropertyDefinition &b) {
        return order.compare(a.name, b.name) < 0;
    });
    return targets + rest;
}

// The cases go from special to general. A built-in or derived property can't be a target whatever
// its type, so blaming the type would mislead.
QString mergeRefusal(const QHPropertyDefinition &target)
{
    if (QHBuiltInProperties::isBuiltIn(target.id))
        return quoted(target.name) + QStringLiteral(" is built into Quillhive, so nothing can be merged into it.");
    if (target.type == QHPropertyType::derived)
        return quoted(target.name)
            + QStringLiteral(" is worked out from other properties, so nothing can be merged into it.");
    return QStringLiteral("Merge moves values only between properties of the same type, and ") + quoted(target.name)
        + QStringLiteral(" is ") + (target.type == QHPropertyType::email ? QStringLiteral("an") : QStringLiteral("a"))
        + u' ' + QHPropertyTypes::displayName(target.type) + QStringLiteral(" property.");
}

// Without a definition the source is only a key found in notes, so the text speaks of its values
// instead of its type.
QHAlert nothingToMerge(const QString &source, const std::optional<QHPropertyDefinition> &definition)
{
    QHAlert alert;
    alert.messageText = QStringLiteral("Nothing to merge ") + quoted(source) + QStringLiteral(" into");
    if (!definition) {
        alert.informativeText
            = QStringLiteral("Its values don't fit the type of any property. Add it to the list instead, or keep it.");
    } else {
        // A single select may also merge into a multi select, so both are named; otherwise the
        // text would suggest that only another single select was lacking.
        const QString type = definition->type == QHPropertyType::singleSelect
            ? QStringLiteral("Single Select or Multi Select")
            : QHPropertyTypes::displayName(definition->type);
        alert.informativeText
            = QStringLiteral("Merge moves values only between properties of the same type, and there's no other ")
            + type + QStringLiteral(" property.");
    }
    return alert;
}

// Reads the uses first and opens the sheet when they arrive; no value changes until the sheet
// reports a choice. It does nothing while notes are being rewritten or another sheet is up.
void beginMerge(Manager &manager, const QString &sourceName, const std::optional<QString> &preferredTarget)
{
    if (QHPropertyWriteQueue::shared().isBusy() || qhWindowHasSheet(manager.window()))
        return;
    std::optional<QHPropertyDefinition> definition;
    // Matches the exact name. Finding none is not an error: the name is then one that only notes
    // use, and definition stays empty.
    for (const QHPropertyDefinition &candidate : manager.definitions())
        if (candidate.name == sourceName) {
            definition = candidate;
            break;
        }
    if (definition && QHBuiltInProperties::isBuiltIn(definition->id))
        return;
    QPointer<Manager> self(&manager);
    fetchUses(manager, sourceName, [self, sourceName, definition, preferredTarget](Uses uses) {
        // Another sheet may have opened during the read, so the check at the start is repeated.
        if (!self || qhWindowHasSheet(self->window()))
            return;
        // The source's values help decide which targets fit, which matters most when there is no
        // definition to give a type. A name no note uses gives an empty list.
        QStringList values;
        for (const QHPropertyRewriter::NoteUse &use : uses.notesByProperty.value(sourceName))
            values.append(use.value);
        const QList<QHPropertyDefinition> targets = mergeTargets(self->definitions(), sourceName, definition, values);
        if (targets.isEmpty()) {
            if (self->window())
                qhBeginAlertSheet(nothingToMerge(sourceName, definition), self);
            return;
        }
        const bool bikeRows = definition && reachesBikeRows(*definition);
        const std::optional<QString> alsoUpdates
            = usedByDescription(uses.viewNames, formulaUsers(self->definitions(), sourceName), bikeRows);
        // The uses are moved into the sheet, so whatever is needed from notesByProperty has to be
        // read before this point.
        auto *sheet = new QHPropertyMergeSheet(
            sourceName, bool(definition), targets, preferredTarget, std::move(uses.notesByProperty), alsoUpdates,
            [self, sourceName, definition](
                const QHPropertyDefinition &target, MergeKeep keep, const QStringList &options) {
                if (self)
                    performMerge(*self, sourceName, definition, target, keep, options);
            },
            self->window());
        // open() returns at once and the choice comes through the closure above, so nothing here
        // owns the sheet: it deletes itself when closed.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
    });
}

// ---- Options ----

void runOptionChange(Manager &manager, const QHPropertyDefinition &definition,
    const QHPropertyRewriter::ChangeOptions &change, std::function<void()> changeSchema,
    std::function<void()> putSchemaBack)
{
    // The caller supplies both schema closures, since only it knows the options before and after.
    // The change isn't a MergeProperty, so stored views are left as they are.
    runChange(manager, QStringLiteral("Change the options of “%1”").arg(definition.name), change,
        std::move(changeSchema), std::move(putSchemaBack));
}

// ---- Delete ----

QHAlert deleteAlert(const QString &name, int noteCount, const std::optional<QString> &usedBy)
{
    // finishDelete reads the answer by button position and noteCount, so the order of the buttons
    // and the test for zero have to stay in step with it.
    QHAlert alert;
    alert.messageText = QStringLiteral("Delete \"") + name + QStringLiteral("\"?");
    if (noteCount <= 0) {
        alert.style = QHAlert::Style::informational;
        alert.informativeText = QStringLiteral("This property definition will be removed from the collection schema.");
        if (usedBy)
            alert.informativeText
                += QStringLiteral("\n\nIt is used by ") + *usedBy + QStringLiteral(", which show nothing for it.");
        alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
        return alert;
    }
    alert.style = QHAlert::Style::warning;
    alert.informativeText = QStringLiteral("This property is used by ") + QString::number(noteCount)
        + (noteCount == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"))
        + QStringLiteral(
            ".\n\n\"Delete Definition Only\" removes the schema entry but keeps existing values in notes.\n\n"
            "\"Delete and Clean Up\" also removes the property from all notes.");
    if (usedBy)
        alert.informativeText += QStringLiteral("\n\nIt is also used by ") + *usedBy
            + QStringLiteral(
                ". \"Delete Definition Only\" leaves them the values they show; with \"Delete and Clean Up\" they show "
                "nothing for it.");
    alert.buttons
        = { QStringLiteral("Delete and Clean Up"), QStringLiteral("Delete Definition Only"), QStringLiteral("Cancel") };
    return alert;
}

void deleteProperty(Manager &manager, const QHPropertyDefinition &definition)
{
    // The guard covers only the start: the uses are read in the background and the alert follows
    // when they are known.
    if (QHPropertyWriteQueue::shared().isBusy())
        return;
    QPointer<Manager> self(&manager);
    fetchUses(manager, definition.name, [self, definition](Uses uses) {
        if (!self)
            return;
        // Gone meanwhile: nothing to confirm.
        const QList<QHPropertyDefinition> &definitions = self->definitions();
        if (!self->window() || std::none_of(definitions.cbegin(), definitions.cend(),
                [&](const QHPropertyDefinition &d) { return d.id == definition.id; }))
            return;
        const QList<QHPropertyRewriter::NoteUse> holders = uses.notesByProperty.value(definition.name);
        // Counts notes with a value, not those that merely carry the key. If 5 notes have the key
        // and 2 of them a value, the alert says 2; if none has a value, it offers the plain
        // delete.
        const int noteCount = int(std::count_if(
            holders.cbegin(), holders.cend(), [](const QHPropertyRewriter::NoteUse &use) { return use.hasValue(); }));
        // Bike rows are passed as false, so the deletion text names only views and formulas.
        const QHAlert alert = deleteAlert(definition.name, noteCount,
            usedByDescription(uses.viewNames, formulaUsers(self->definitions(), definition.name), false));
        // Passes on the count the alert was built with, so the answer is read against the buttons
        // the user saw even if notes have changed since.
        qhBeginAlertSheet(alert, self, [self, definition, noteCount](int answer) {
            if (self)
                finishDelete(*self, answer, definition, noteCount);
        });
    });
}

} // namespace QHPropertyManagerRewrites
