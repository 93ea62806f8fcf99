#include "QHPropertyManagerRewrites.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/Properties/QHPropertyNames.h"
#include "QHCore/Properties/QHPropertyRewriter.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteOutlines.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace QHPropertyManagerRewrites {

namespace {

using Manager = QHPropertyManagerViewController;
using QHPropertyRewriter::MergeKeep;

QHPropertyFileRewrite::Change fileChange(const QHPropertyRewriter::Change &change)
{
    return { QHPropertyRewriter::description(change), QHPropertyRewriter::keys(change),
        [change](const QMap<QString, QString> &properties) { return QHPropertyRewriter::apply(change, properties); } };
}

std::optional<QHPropertyDefinition> stored(const QUuid &id)
{
    for (const QHPropertyDefinition &definition : QHPropertySchemaStore::shared().loadAll())
        if (definition.id == id)
            return definition;
    return std::nullopt;
}

// Another change of notes may not start while one is under way, nor in a read-only collection.
bool mayChange(Manager &manager)
{
    if (QHPropertyWriteQueue::shared().isBusy()) {
        QApplication::beep();
        return false;
    }
    if (!QHCollectionStore::shared().isActiveCollectionWritable()) {
        manager.showErrorAlert(QHNoteFileError(QHNoteFileError::Case::collectionReadOnly));
        return false;
    }
    return true;
}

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
    if (const auto *merge = std::get_if<QHPropertyRewriter::MergeProperty>(&change))
        request.views = QHPropertyRewriteRun::Request::ViewRename { merge->from, merge->into };
    request.window = manager.window();
    request.finished = [self](bool) {
        if (self)
            self->reload();
    };
    QHPropertyRewriteRun::run(std::move(request));
    if (self)
        self->reload();
}

void applyRename(Manager &manager, const QHPropertyDefinition &renamed, const QString &oldName, MergeKeep keep)
{
    auto formulas = std::make_shared<QList<QHPropertyRewriteRun::FormulaChange>>();
    const QUuid id = renamed.id;
    const QHPropertyRewriter::Change change
        = QHPropertyRewriter::MergeProperty { oldName, renamed.name, keep, renamed.type == QHPropertyType::multiSelect };
    runChange(
        manager, QStringLiteral("Rename “%1” to “%2”").arg(oldName, renamed.name), change,
        [renamed, oldName, formulas] {
            QHPropertySchemaStore::shared().update(renamed);
            qCInfo(qhPropertyRewriteLog(), "rename %s → %s saved to the list", qUtf8Printable(oldName),
                qUtf8Printable(renamed.name));
            *formulas = QHPropertyRewriteRun::renameFormulas(oldName, renamed.name);
        },
        [id, oldName, formulas] {
            QHPropertyRewriteRun::putBackFormulas(*formulas);
            auto definition = stored(id);
            if (!definition)
                throw QHPropertySchemaError(QHPropertySchemaError::Case::notFound, {}, id);
            definition->name = oldName;
            QHPropertySchemaStore::shared().update(*definition);
        });
}

void performMerge(Manager &manager, const QHPropertyDefinition &source, const QHPropertyDefinition &target, MergeKeep keep)
{
    auto formulas = std::make_shared<QList<QHPropertyRewriteRun::FormulaChange>>();
    const QHPropertyRewriter::Change change
        = QHPropertyRewriter::MergeProperty { source.name, target.name, keep, target.type == QHPropertyType::multiSelect };
    runChange(
        manager, QStringLiteral("Merge “%1” into “%2”").arg(source.name, target.name), change,
        [source, target, formulas] {
            QHPropertySchemaStore::shared().remove(source.id);
            *formulas = QHPropertyRewriteRun::renameFormulas(source.name, target.name);
        },
        [source, formulas] {
            QHPropertyRewriteRun::putBackFormulas(*formulas);
            if (!stored(source.id))
                QHPropertySchemaStore::shared().add(source);
        });
}

} // namespace

void install()
{
    Manager::setPropertyActions({
        [](Manager &manager, const QHPropertyDefinition &definition) {
            manager.selectDefinition(definition.id);
            manager.nameField()->setFocus();
            manager.nameField()->selectAll();
        },
        beginMerge,
        deleteProperty,
    });
}

void commitRename(Manager &manager)
{
    const std::optional<QHPropertyDefinition> selected = manager.selectedDefinition();
    if (!selected)
        return;
    QLineEdit *field = manager.nameField();
    const QString oldName = selected->name;
    const QString newName = field->text().trimmed();
    if (QHBuiltInProperties::isBuiltIn(selected->id) || newName.isEmpty() || newName == oldName) {
        field->setText(oldName);
        return;
    }
    if (!mayChange(manager)) {
        field->setText(oldName);
        return;
    }
    QHPropertyDefinition renamed = *selected;
    renamed.name = newName;
    for (const QHPropertyDefinition &other : manager.definitions()) {
        if (other.id == selected->id || QHPropertyNames::key(other.name) != QHPropertyNames::key(newName))
            continue;
        field->setText(oldName);
        QHAlert alert;
        alert.messageText = QStringLiteral("“%1” is already a property").arg(other.name);
        const bool canMerge = QHPropertyRewriter::canMerge(renamed, {}, other);
        alert.informativeText = QStringLiteral("“%1” keeps its name.").arg(oldName)
            + (canMerge ? QStringLiteral(" To bring its values into “%1”, merge them: you'll see which notes change before any do.").arg(other.name)
                        : QString());
        if (canMerge)
            alert.buttons = { QStringLiteral("Merge into “%1”…").arg(other.name), QStringLiteral("Cancel") };
        const QPointer<Manager> self(&manager);
        const QHPropertyDefinition source = *selected;
        QTimer::singleShot(0, &manager, [self, alert, canMerge, source, other] {
            if (self && alert.runModal() == 0 && canMerge)
                performMerge(*self, source, other, MergeKeep::target);
        });
        return;
    }
    const auto plan = QHPropertyRewriter::mergePlan(oldName, renamed, manager.notesByProperty());
    if (!plan.conflicts.isEmpty()) {
        field->setText(oldName);
        const int n = int(plan.conflicts.size());
        QHAlert alert;
        alert.messageText = QStringLiteral("%1 note%2 “%3” already").arg(n).arg(n == 1 ? " has" : "s have", newName);
        alert.informativeText = QStringLiteral("Renaming “%1” to “%2” brings their two values together. Which should %3 keep?")
                                    .arg(oldName, newName, n == 1 ? QStringLiteral("it") : QStringLiteral("they"));
        alert.buttons = { QStringLiteral("Keep “%1” Values").arg(oldName), QStringLiteral("Keep “%1” Values").arg(newName),
            QStringLiteral("Cancel") };
        const QPointer<Manager> self(&manager);
        QTimer::singleShot(0, &manager, [self, alert, renamed, oldName] {
            const int answer = alert.runModal();
            if (!self || answer < 0 || answer > 1)
                return;
            const auto current = stored(renamed.id);
            if (!current || current->name != oldName)
                return;
            QHPropertyDefinition again = *current;
            again.name = renamed.name;
            applyRename(*self, again, oldName, answer == 0 ? MergeKeep::source : MergeKeep::target);
        });
        return;
    }
    applyRename(manager, renamed, oldName, MergeKeep::source);
}

void beginMerge(Manager &manager, const QHPropertyDefinition &source)
{
    if (!mayChange(manager))
        return;
    QStringList names;
    QList<QHPropertyDefinition> targets;
    for (const QHPropertyDefinition &other : manager.definitions())
        if (other.id != source.id && !QHBuiltInProperties::isBuiltIn(other.id)
            && QHPropertyRewriter::canMerge(source, {}, other)) {
            names.append(other.name);
            targets.append(other);
        }
    if (targets.isEmpty()) {
        QApplication::beep();
        return;
    }
    bool chosen = false;
    const QString name = QInputDialog::getItem(manager.window(), QStringLiteral("Merge into…"),
        QStringLiteral("Merge “%1” into:").arg(source.name), names, 0, false, &chosen);
    if (!chosen)
        return;
    performMerge(manager, source, targets[names.indexOf(name)], MergeKeep::target);
}

void deleteProperty(Manager &manager, const QHPropertyDefinition &definition)
{
    if (!mayChange(manager))
        return;
    const int count = manager.usageCounts().value(definition.id, 0);
    QHAlert alert;
    alert.messageText = QStringLiteral("Delete “%1”?").arg(definition.name);
    alert.style = QHAlert::Style::warning;
    alert.informativeText = count > 0
        ? QStringLiteral("%1 %2 a value for it. Removing it from the notes can be cancelled while it runs.")
              .arg(count)
              .arg(count == 1 ? QStringLiteral("note has") : QStringLiteral("notes have"))
        : QStringLiteral("No note has a value for it.");
    alert.buttons = { count > 0 ? QStringLiteral("Delete and Remove from Notes") : QStringLiteral("Delete"),
        QStringLiteral("Cancel") };
    if (alert.runModal() != 0)
        return;
    if (count == 0) {
        try {
            QHPropertySchemaStore::shared().remove(definition.id);
        } catch (const QHError &error) {
            manager.showErrorAlert(error);
        }
        manager.reload();
        return;
    }
    runChange(
        manager, QStringLiteral("Delete “%1”").arg(definition.name), QHPropertyRewriter::RemoveProperty { definition.name },
        [definition] { QHPropertySchemaStore::shared().remove(definition.id); },
        [definition] {
            if (!stored(definition.id))
                QHPropertySchemaStore::shared().add(definition);
        });
}

} // namespace QHPropertyManagerRewrites
