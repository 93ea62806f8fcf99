#pragma once
// The reads of the property changes that go to the index: which notes hold which property, and
// how many hold one option. They read through the context they are given, on the caller's thread.

#include "QHCore/Properties/QHPropertyRewriter.h"

class QHModelContext;

namespace QHPropertyRewriter {

// For every key used in the collection, the notes that hold it, each list by title in localized
// standard order (ties by id text). Notes open in an editor count with their in-memory map. Reads
// only the columns it needs; a failed read counts as an empty collection.
NotesByProperty notesByProperty(const QHash<QUuid, Properties> &openNotes, QHModelContext &context);
// The notes, not skipped, whose value holds the option; 0 when the index cannot be read.
int notesHolding(const QString &option, const QString &property, bool isMultiSelect, const QSet<QUuid> &skipping,
    QHModelContext &context);

} // namespace QHPropertyRewriter
