/*
 * Writes the folder list as JSON by hand, because Qt's JSON objects sort their keys and would not
 * keep the order the format fixes. Reading goes through Qt's parser and then folderFromJson() for
 * each element. Both directions shift dates by the same constant.
 */
#include "QHExternalFolder.h"

#include "QHPlatform/QHJsonFields.h"
#include "QHPlatform/QHUuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// Added when reading and subtracted when writing: 1.5 seconds in the file become 978307201500
// milliseconds since the Unix epoch.
constexpr qint64 kReferenceDateMSecs = Q_INT64_C(978307200000);

// One JSON text for a string, escaped as the JSON writer escapes it.
QByteArray jsonString(const QString &text)
{
    // A JSON document holds an array or an object, not a bare string, so the text is wrapped in an
    // array and the two brackets are cut off again.
    QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

std::optional<QHExternalFolder> folderFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QHJsonFields fields(value.toObject());
    QHExternalFolder folder;
    folder.id = fields.string("id", [](const QString &text) { return QHUuidText::parse(text); });
    folder.bookmarkData = fields.string("bookmarkData", [](const QString &text) -> std::optional<QByteArray> {
        // Strict decoding: by default Qt skips characters outside the alphabet, and a damaged
        // bookmark would be accepted.
        const auto decoded = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    });
    folder.displayName = fields.string("displayName");
    folder.dateAdded = fields.number("dateAdded", [](double seconds) -> std::optional<QDateTime> {
        // The bound keeps the milliseconds within 1e15, far inside the 64-bit range, so the
        // rounding below cannot overflow.
        if (!std::isfinite(seconds) || std::abs(seconds) > 1e12)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(kReferenceDateMSecs + std::llround(seconds * 1000.0), Qt::UTC);
    });
    if (!fields.ok())
        return std::nullopt;
    return folder;
}

} // namespace

QByteArray QHExternalFolder::encodeList(const QList<QHExternalFolder> &folders)
{
    if (folders.isEmpty())
        return QByteArrayLiteral("[\n\n]");
    QByteArray out = "[\n";
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QHExternalFolder &folder = folders.at(i);
        const double seconds = double(folder.dateAdded.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
        out += "  {\n";
        out += "    \"id\" : " + jsonString(QHUuidText::canonical(folder.id)) + ",\n";
        // The Base64 alphabet has no quote or backslash, so this value needs no escaping.
        out += "    \"bookmarkData\" : \"" + folder.bookmarkData.toBase64() + "\",\n";
        out += "    \"displayName\" : " + jsonString(folder.displayName) + ",\n";
        // Gives the fewest digits that read back as the same double, without an exponent.
        out += "    \"dateAdded\" : " + QByteArray::number(seconds, 'f', QLocale::FloatingPointShortest) + "\n";
        out += i + 1 < folders.size() ? "  },\n" : "  }\n";
    }
    out += "]";
    return out;
}

std::optional<QList<QHExternalFolder>> QHExternalFolder::decodeList(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<QHExternalFolder> folders;
    for (const QJsonValue value : document.array()) {
        std::optional<QHExternalFolder> folder = folderFromJson(value);
        if (!folder)
            return std::nullopt;
        folders.append(std::move(*folder));
    }
    return folders;
}

size_t qHash(const QHExternalFolder &folder, size_t seed)
{
    return qHashMulti(seed, folder.id, folder.bookmarkData, folder.displayName, folder.dateAdded);
}
