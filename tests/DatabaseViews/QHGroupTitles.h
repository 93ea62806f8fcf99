#pragma once
// The titles of a view's rows, group after group, as the tests compare them.

#include "Quillhive/DatabaseViews/QHDatabaseViewExecutor.h"

#include <QStringList>

inline QStringList qhGroupTitles(const QList<QHDatabaseGroup> &groups)
{
    QStringList result;
    for (const QHDatabaseGroup &group : groups)
        for (const QHViewNote &note : group.notes)
            result.append(note.title);
    return result;
}
