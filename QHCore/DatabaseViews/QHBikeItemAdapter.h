#pragma once
// Outline rows found by the task scan of the outline folders turned into items: an id from the
// file's path and the row's id (or its line), the outliner's fields from the row's attributes,
// the collection's properties from their row attributes, the enclosing rows as plain text, and
// the outline's name as its path below the folder it was found in. Pure; any thread.

#include "QHCore/DatabaseViews/QHItem.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QList>
#include <QStringList>

namespace QHBikeItemAdapter {

// One item per entry, in their order. The roots are the folders the outlines were found under.
QList<QHItem> items(
    const QList<QHBikeTaskEntry> &entries, const QList<QHPropertyDefinition> &definitions, const QStringList &roots);

} // namespace QHBikeItemAdapter
