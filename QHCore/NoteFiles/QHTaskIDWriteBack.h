#pragma once
// Writes task identities found while a note was only read back into its file later, and only
// when the file still holds the text they were prepared from, so that no edit made meanwhile is
// lost. The file keeps its modification date.

#include <QByteArray>
#include <QList>
#include <QString>

class QHTaskIDWriteBack {
public:
    enum class Outcome { written, fileChanged, failed };

    struct Write {
        QByteArray contents;
        QString path;
        QString ifUnchangedSince;
    };

    static QString fingerprint(const QString &text);
    // Blocks until the coordinated write has ended: call it off the main thread.
    static Outcome write(const QByteArray &contents, const QString &path, const QString &ifUnchangedSince);
    // The same for many files, in steps that let them share their syncs to disk: each file is
    // read, checked and its new bytes written beside it; then all are synced; then each replaces
    // its file while that still holds the bytes read. The outcomes in the order given.
    static QList<Outcome> write(const QList<Write> &writes);
};
