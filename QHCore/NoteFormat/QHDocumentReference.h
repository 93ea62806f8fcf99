#pragma once
// The light record the collection sync keeps for every note file: enough to list the note and to
// tell whether a change of the file was our own write.

#include <QDateTime>
#include <QString>
#include <QUuid>

struct QHDocumentFile;

struct QHDocumentReference {
    QUuid id {};
    QString title {};
    QString fileURL {};
    QDateTime modifiedDate {};
    qint64 fileSize = 0;
    // A one-line preview of the body, at most 100 characters.
    QString snippet {};
    // The raw digest of the file's bytes; empty when none was computed.
    QString contentDigest {};

    friend bool operator==(const QHDocumentReference &, const QHDocumentReference &) = default;

    static QHDocumentReference from(const QHDocumentFile &file);
};
