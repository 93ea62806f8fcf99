/*
 * Converts collection records and the registry that holds them to and from JSON. Writing leaves
 * out optional values that are not set. Reading is strict for a single record but tolerant for the
 * registry: a record that fails is dropped and counted while the others are kept, so the caller
 * can tell a damaged registry from an intact one.
 */
#include "QHCollectionRecord.h"

#include "QHPlatform/QHUuidText.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHJsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

std::optional<QUuid> uuidFromText(const QString &text)
{
    return QHUuidText::parse(text);
}

QString uuidText(const QUuid &id)
{
    return QHUuidText::canonical(id);
}

// Base64 that does not decode throws the record away rather than keep a broken bookmark.
std::optional<QByteArray> base64(const QString &text)
{
    // Without the abort flag Qt skips invalid characters and returns whatever is left, which would
    // pass for a valid bookmark.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional(decoded.decoded) : std::nullopt;
}

} // namespace

QUrl QHCollectionRecord::url() const
{
    // The trailing slash marks the URL as a folder when relative names are resolved against it:
    // a.md against /notes/ gives /notes/a.md, but against /notes it would give /a.md.
    return QUrl::fromLocalFile(path.endsWith(u'/') ? path : path + u'/');
}

QJsonObject QHCollectionRecord::toJson() const
{
    QJsonObject object {
        { QStringLiteral("id"), uuidText(id) },
        { QStringLiteral("name"), name },
        { QStringLiteral("path"), path },
        { QStringLiteral("isCloudSynced"), isCloudSynced },
        { QStringLiteral("mode"), QHCollectionModes::rawValue(mode) },
        { QStringLiteral("createdDate"), QHInternetDateTime::format(createdDate) },
        { QStringLiteral("lastOpenedDate"), QHInternetDateTime::format(lastOpenedDate) },
        { QStringLiteral("noteCount"), noteCount },
        { QStringLiteral("userAcceptedRisk"), userAcceptedRisk },
        { QStringLiteral("isDefault"), isDefault },
    };
    // Optional values are left out when unset instead of being written as null. A new optional
    // field needs the same treatment here and an optional read in fromJson.
    if (collectionDescription)
        object.insert(QStringLiteral("collectionDescription"), *collectionDescription);
    if (iconName)
        object.insert(QStringLiteral("iconName"), *iconName);
    if (tintColorHex)
        object.insert(QStringLiteral("tintColorHex"), *tintColorHex);
    // JSON has no type for raw bytes, so the bookmark is stored as Base64 text, which base64()
    // turns back when reading.
    if (bookmarkData)
        object.insert(QStringLiteral("bookmarkData"), QString::fromLatin1(bookmarkData->toBase64()));
    return object;
}

std::optional<QHCollectionRecord> QHCollectionRecord::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    // The reader goes through all the fields first and is asked for its verdict once, after the
    // record is filled. Until ok() has been checked the record may hold values that were not
    // really read.
    QHJsonFields read(value.toObject());
    QHCollectionRecord record {
        .id = read.string("id", uuidFromText),
        .name = read.string("name"),
        .collectionDescription = read.optionalString("collectionDescription"),
        .path = read.string("path"),
        .isCloudSynced = read.boolean("isCloudSynced"),
        .mode = read.string("mode", QHCollectionModes::fromRawValue),
        .iconName = read.optionalString("iconName"),
        .tintColorHex = read.optionalString("tintColorHex"),
        .createdDate = read.string("createdDate", QHInternetDateTime::parse),
        .lastOpenedDate = read.string("lastOpenedDate", QHInternetDateTime::parse),
        .noteCount = read.integer("noteCount"),
        .bookmarkData = read.optionalString("bookmarkData", base64),
        .userAcceptedRisk = read.boolean("userAcceptedRisk"),
        .isDefault = read.boolean("isDefault"),
    };
    // One field that fails costs the whole record; no partly filled record is returned.
    if (!read.ok())
        return std::nullopt;
    return record;
}

QByteArray RegistryWrapper::encoded() const
{
    QJsonArray records;
    for (const QHCollectionRecord &record : collections)
        records.append(record.toJson());
    QJsonObject document { { QStringLiteral("collections"), records } };
    if (activeCollectionID)
        document.insert(QStringLiteral("activeCollectionID"), uuidText(*activeCollectionID));
    // QJsonObject keeps its keys sorted, which is the order the file promises.
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// Tells an unreadable registry from one with losses. The readable flag is set only when the text
// parses as an object with a collections array, so an empty array is still readable. With three
// entries of which one is broken, two are kept in their order and droppedRecords rises by one.
RegistryWrapper::Decoded RegistryWrapper::decode(const QByteArray &json)
{
    Decoded result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return result;
    const QJsonObject top = document.object();
    const QJsonValue records = top.value(QLatin1String("collections"));
    if (!records.isArray())
        return result;
    result.readable = true;
    for (const QJsonValue &value : records.toArray()) {
        if (std::optional<QHCollectionRecord> record = QHCollectionRecord::fromJson(value))
            result.registry.collections.append(*record);
        else
            ++result.droppedRecords;
    }
    const QJsonValue active = top.value(QLatin1String("activeCollectionID"));
    // A missing or null ID means that no collection is active and is not a loss. An ID that is
    // present but does not parse sets droppedActiveID. Whether the ID belongs to one of the
    // decoded records is not checked here, so it may name one that was dropped.
    if (!active.isUndefined() && !active.isNull()) {
        result.registry.activeCollectionID = uuidFromText(active.toString());
        result.droppedActiveID = !result.registry.activeCollectionID;
    }
    return result;
}
