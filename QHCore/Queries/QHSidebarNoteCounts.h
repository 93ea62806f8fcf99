#pragma once
// The numbers beside the sidebar's library rows and tag nodes, read from the index in one pass:
// five counts the store computes itself and one walk over the live notes' tags. Reads only; runs
// on the caller's thread with the context it is given.

#include <QHash>
#include <QString>

class QHModelContext;

struct QHSidebarNoteCounts {
    // Not trashed, not daily, not archived.
    int allNotes = 0;
    // Not trashed, no tag, not daily, not archived.
    int untagged = 0;
    // Not trashed, favourite, not archived.
    int favourites = 0;
    // Not trashed, daily, not archived.
    int dailyNotes = 0;
    // Not trashed, archived ("archived" exactly).
    int archived = 0;
    int trash = 0;
    // Every tag path (and ancestor) of a live note to its number of live, unarchived notes.
    QHash<QString, int> tagNodes;

    friend bool operator==(const QHSidebarNoteCounts &, const QHSidebarNoteCounts &) = default;

    // A count the store cannot give is 0; a failed walk leaves untagged 0 and no tag nodes.
    static QHSidebarNoteCounts compute(QHModelContext &context);
};
