#pragma once
// One folder outside every collection whose Markdown, text and outline files the application shows,
// opens and searches in place, and the format of "externalFolders.json", the list of them.

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

struct QHExternalFolder {
    // Made when the folder is added; never changes.
    QUuid id;
    // A QHFolderBookmark of the folder.
    QByteArray bookmarkData;
    // The name the sidebar and the search results show.
    QString displayName;
    QDateTime dateAdded;

    friend bool operator==(const QHExternalFolder &, const QHExternalFolder &) = default;

    // The file's bytes: a JSON array, two-space indented, each object's keys in the order "id",
    // "bookmarkData" (Base64), "displayName", "dateAdded" (seconds since 2001-01-01 UTC).
    static QByteArray encodeList(const QList<QHExternalFolder> &folders);
    // None when the bytes are no such array or any one object lacks a key or has one of the wrong
    // type; keys beyond the four are ignored.
    static std::optional<QList<QHExternalFolder>> decodeList(const QByteArray &bytes);
};

size_t qHash(const QHExternalFolder &folder, size_t seed = 0);
