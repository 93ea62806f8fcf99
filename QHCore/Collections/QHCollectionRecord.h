#pragma once
// The record of one collection (a folder of notes) and the registry document that lists them all
// with the active one, as stored in "collections.json": sorted keys, upper-case UUIDs, dates in
// whole seconds UTC. Pure values and their JSON form; the store that reads and writes the file is
// QHCollectionStore.

#include "QHCore/NoteFormat/QHCollectionMode.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

struct QHCollectionRecord {
    QUuid id;
    QString name;
    std::optional<QString> collectionDescription;
    // Exactly as given at registration: not normalised, no slash added.
    QString path;
    bool isCloudSynced = false;
    QHCollectionMode mode = QHCollectionMode::quillhive;
    std::optional<QString> iconName;
    std::optional<QString> tintColorHex;
    QDateTime createdDate;
    QDateTime lastOpenedDate;
    qint64 noteCount = 0;
    std::optional<QByteArray> bookmarkData;
    bool userAcceptedRisk = false;
    bool isDefault = false;

    // The folder as a file URL marked as a directory (a trailing slash).
    QUrl url() const;

    QJsonObject toJson() const;
    // None when a required key is missing or any value has the wrong type or form.
    static std::optional<QHCollectionRecord> fromJson(const QJsonValue &value);

    friend bool operator==(const QHCollectionRecord &, const QHCollectionRecord &) = default;
};

// The whole registry document.
struct RegistryWrapper {
    QList<QHCollectionRecord> collections;
    std::optional<QUuid> activeCollectionID;

    // Pretty-printed UTF-8 JSON with the keys of every object sorted.
    QByteArray encoded() const;

    struct Decoded;
    // Reads record by record, so that one damaged record costs only itself.
    static Decoded decode(const QByteArray &json);

    friend bool operator==(const RegistryWrapper &, const RegistryWrapper &) = default;
};

struct RegistryWrapper::Decoded {
    RegistryWrapper registry;
    // The bytes were a JSON object with a "collections" array.
    bool readable = false;
    // Records, or an active id, that could not be read and are missing from the registry.
    int droppedRecords = 0;
    bool droppedActiveID = false;

    // Everything the bytes held made it into the registry.
    bool isComplete() const { return readable && droppedRecords == 0 && !droppedActiveID; }
};
