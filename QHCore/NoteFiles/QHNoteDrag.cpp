/*
 * Writes a drag payload as compact JSON and reads back the note ids from it. The tag path and the
 * prefix flag are written for whoever parses the JSON directly, since decoding here ignores them.
 */
#include "QHNoteDrag.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace QHNoteDrag {

QByteArray encode(const Payload &payload)
{
    QJsonArray ids;
    for (const QUuid &id : payload.noteIDs)
        ids.append(id.toString(QUuid::WithoutBraces).toUpper());
    const QJsonObject object { { QStringLiteral("noteIDs"), ids },
        { QStringLiteral("sourceTagPath"), payload.sourceTagPath },
        { QStringLiteral("isTagPrefix"), payload.isTagPrefix } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QList<QUuid>> decodeNoteIDs(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QStringLiteral("noteIDs"));
    if (!value.isArray())
        return std::nullopt;
    QList<QUuid> ids;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        const QUuid id = QUuid::fromString(entry.toString());
        // Text that is no UUID parses to a null id and is dropped, so the list can be shorter than
        // the array, or empty without counting as a failure.
        if (!id.isNull())
            ids.append(id);
    }
    return ids;
}

} // namespace QHNoteDrag
