#pragma once
// The main window's imports: the context each import writes through (the active collection's
// folder, its attachments folder, a fresh index context with every tag row, and the sync engine's
// note file names), the import commands of the menu, and files handed over to be imported.
// Main thread only.

#include "QHCore/NoteFiles/QHImportServices.h"

#include <QStringList>

#include <memory>

class QHImportFlows;
class QHRootSplitViewController;
class QHSyncEngine;

namespace QHMainWindowImport {

// The context for an import into the collection of the engine (the default notes folder without
// one, or when it has no root folder).
QHImportContext makeImportContext(const std::shared_ptr<QHSyncEngine> &syncEngine);

// Gives the split view its import flows and registers the commands "importFiles:",
// "importFromBear:", "importFromObsidian:" and "importFromCapacities:" on it.
void registerFor(QHRootSplitViewController *root);
// The split view's import flows; null before registerFor.
QHImportFlows *flows(QHRootSplitViewController *root);
// Imports the text files as notes and reports the outcome, without panel or confirmation.
void importTextFiles(QHRootSplitViewController *root, const QStringList &urls);

} // namespace QHMainWindowImport
