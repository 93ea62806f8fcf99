#pragma once
// Writes task identities found while a note was only read back into its file later, and only
// when the file still holds the text they were prepared from, so that no edit made meanwhile is
// lost. The file keeps its modification date.

#include <QByteArray>
#include <QString>

class QHTaskIDWriteBack {
public:
    enum class Outcome { written, fileChanged, failed };

    static QString fingerprint(const QString &text);
    // Blocks until the coordinated write has ended: call it off the main thread.
    static Outcome write(const QByteArray &contents, const QString &path, const QString &ifUnchangedSince);
};
