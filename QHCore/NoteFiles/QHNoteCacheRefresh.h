#pragma once
// Brings a note's index row up to date at once after this process rewrote its file, without a
// pass of the collection sync. A false result leaves the rest to the next full refresh.

#include <QString>

class QHNote;
class QHModelContext;

class QHNoteCacheRefresh {
public:
    // True only when the row is fully current. Never saves the context.
    static bool afterOwnWrite(QHNote &note, const QString &fileURL, QHModelContext &context);
};
