#pragma once
// What the Property Manager changes in every note: a rename from the name field, a merge into
// another property and a delete with its notes' values, each saved in the schema first (formulas
// following) and then carried through the collection by one rewrite run, whose Cancel puts the
// notes, the formulas and the schema back.

#include "QHCore/Properties/QHPropertyDefinition.h"

class QHPropertyManagerViewController;

namespace QHPropertyManagerRewrites {

// Registers the list's Rename…, Merge into… and Delete… with the manager.
void install();
// The end of editing of the name field.
void commitRename(QHPropertyManagerViewController &manager);
void beginMerge(QHPropertyManagerViewController &manager, const QHPropertyDefinition &source);
void deleteProperty(QHPropertyManagerViewController &manager, const QHPropertyDefinition &definition);

} // namespace QHPropertyManagerRewrites
