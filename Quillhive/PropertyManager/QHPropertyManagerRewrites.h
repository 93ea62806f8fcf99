#pragma once
// What the Property Manager changes in every note: a rename from the name field, a merge into
// another property and a delete with its notes' values, each saved in the schema first (formulas
// following) and then carried through the collection by one rewrite run, whose Cancel puts the
// notes, the formulas and the schema back. Alerts and the merge sheet show as sheets on the
// manager's window.

#include "QHCore/Properties/QHPropertyNames.h"
#include "QHCore/Properties/QHPropertyRewriter.h"

#include <functional>
#include <optional>

class QHPropertyManagerViewController;
struct QHAlert;

namespace QHPropertyManagerRewrites {

// Registers the list's Rename…, Merge into… and Delete… with the manager.
void install();

// ---- Rename ----
// The warning line under the name field for the typed text.
void updateRenameWarning(QHPropertyManagerViewController &manager, const QString &typed);
// " 2 notes hold both, with different values: you'll choose which to keep." for a key notes use
// under exactly the typed name with other values; empty otherwise.
QString renameConflictText(
    const QHPropertyManagerViewController &manager, const QHPropertyNames::Match &match, const QString &typed);
// What else a rename of the property changes ("1 Database View (Tasks) and the formula of “Score”");
// none when nothing. Starts a lookup of the views when none is known for it.
std::optional<QString> alsoRenamesText(
    QHPropertyManagerViewController &manager, const QHPropertyDefinition &definition);
// The end of editing of the name field.
void commitRename(QHPropertyManagerViewController &manager);

// ---- Shared ----
// The names of the definitions whose formula uses the property, in list order.
QStringList formulaUsers(const QList<QHPropertyDefinition> &definitions, const QString &name);
// "2 Database Views (Reading, Tasks), the formula of “Score” and the Bike rows that use it"; none
// when all three are empty.
std::optional<QString> usedByDescription(const QStringList &views, const QStringList &formulas, bool bikeRows);
// The property's values may also live in the rows of outlines of the outside folders.
bool reachesBikeRows(const QHPropertyDefinition &definition);

// ---- Merge ----
// Starts a merge from the source name (a defined property or a key notes use without one), with
// the target to preselect; nothing while a rewrite runs or a sheet shows.
void beginMerge(QHPropertyManagerViewController &manager, const QString &source,
    const std::optional<QString> &preferredTarget = std::nullopt);
// The properties the source may merge into: those named like it first, then by name.
QList<QHPropertyDefinition> mergeTargets(const QList<QHPropertyDefinition> &definitions, const QString &source,
    const std::optional<QHPropertyDefinition> &definition, const QStringList &values);
// Why nothing can be merged into the property.
QString mergeRefusal(const QHPropertyDefinition &target);
// The alert when the source has no target.
QHAlert nothingToMerge(const QString &source, const std::optional<QHPropertyDefinition> &definition);

// ---- Options ----
// Carries an option list's renames and removals through the notes; changeSchema saves the new
// list once the run's journal is open, putSchemaBack puts the old one back after a cancel.
void runOptionChange(QHPropertyManagerViewController &manager, const QHPropertyDefinition &definition,
    const QHPropertyRewriter::ChangeOptions &change, std::function<void()> changeSchema,
    std::function<void()> putSchemaBack);

// ---- Delete ----
void deleteProperty(QHPropertyManagerViewController &manager, const QHPropertyDefinition &definition);
// The confirmation of a delete from the list: "Delete" and "Cancel" without notes holding a value,
// else "Delete and Clean Up", "Delete Definition Only" and "Cancel".
QHAlert deleteAlert(const QString &name, int noteCount, const std::optional<QString> &usedBy);

} // namespace QHPropertyManagerRewrites
