#pragma once
// Bear exports: every Markdown or text file and TextBundle below the chosen folder becomes a note,
// tagged by the folders it lay in below "imported/bear", its own inline tags nested there too.

#include "QHCore/NoteFiles/QHImportServices.h"

#include <QList>
#include <QString>

#include <optional>

namespace QHBearImporter {

using BearEntry = QHBearEntry;

inline const QString defaultTag = QStringLiteral("imported/bear");
inline const QString tagPrefix = QStringLiteral("imported/bear/");

// The items below the folder, hidden ones left out, bundles as one item, links listed but never
// followed (the import reports them). Empty when the folder cannot be read.
QList<BearEntry> collectEntries(const QString &rootURL);
// "imported/bear/" and the item's folder path below the root, spaces as "-"; none for an item
// directly in the root.
std::optional<QString> bearTag(const QString &item, const QString &relativeTo);
// Call on the main thread; the context must live until the completion has run.
void performImport(const QList<BearEntry> &entries, bool collapseParagraphs, QHImportContext &importContext,
    QHImportServices::Completion<QHImportBatchResult> completion);

} // namespace QHBearImporter
