#include "QHCollectionRecord.h"

#include "QHCore/NoteFiles/QHUuidText.h"
#include "QHPlatform/QHInternetDateTime.h"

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

// Reads one key of a record; a failure makes the whole record unreadable.
class Reader {
public:
    explicit Reader(const QJsonObject &object)
        : m_object(object)
    {
    }

    bool ok() const { return m_ok; }

    QString string(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isString())
            return fail<QString>();
        return value.toString();
    }

    std::optional<QString> optionalString(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            return fail<std::optional<QString>>();
        return value.toString();
    }

    bool boolean(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isBool())
            return fail<bool>();
        return value.toBool();
    }

    qint64 integer(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // toInteger() answers 0 for a number with a fraction or beyond the range of the result.
        const qint64 whole = value.toInteger();
        if (!value.isDouble() || static_cast<double>(whole) != value.toDouble())
            return fail<qint64>();
        return whole;
    }

    QUuid uuid(const char *key)
    {
        const std::optional<QUuid> id = uuidFromText(string(key));
        if (!id)
            return fail<QUuid>();
        return *id;
    }

    QDateTime date(const char *key)
    {
        const std::optional<QDateTime> date = QHInternetDateTime::parse(string(key));
        if (!date)
            return fail<QDateTime>();
        return *date;
    }

    QHCollectionMode mode(const char *key)
    {
        const std::optional<QHCollectionMode> mode = QHCollectionModes::fromRawValue(string(key));
        if (!mode)
            return fail<QHCollectionMode>();
        return *mode;
    }

    std::optional<QByteArray> optionalData(const char *key)
    {
        const std::optional<QString> text = optionalString(key);
        if (!text)
            return std::nullopt;
        const auto decoded = QByteArray::fromBase64Encoding(
            text->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail<std::optional<QByteArray>>();
        return decoded.decoded;
    }

private:
    template <typename T> T fail()
    {
        m_ok = false;
        return T {};
    }

    const QJsonObject &m_object;
    bool m_ok = true;
};

} // namespace

QUrl QHCollectionRecord::url() const
{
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
    if (collectionDescription)
        object.insert(QStringLiteral("collectionDescription"), *collectionDescription);
    if (iconName)
        object.insert(QStringLiteral("iconName"), *iconName);
    if (tintColorHex)
        object.insert(QStringLiteral("tintColorHex"), *tintColorHex);
    if (bookmarkData)
        object.insert(QStringLiteral("bookmarkData"), QString::fromLatin1(bookmarkData->toBase64()));
    return object;
}

std::optional<QHCollectionRecord> QHCollectionRecord::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Reader read(object);
    QHCollectionRecord record {
        .id = read.uuid("id"),
        .name = read.string("name"),
        .collectionDescription = read.optionalString("collectionDescription"),
        .path = read.string("path"),
        .isCloudSynced = read.boolean("isCloudSynced"),
        .mode = read.mode("mode"),
        .iconName = read.optionalString("iconName"),
        .tintColorHex = read.optionalString("tintColorHex"),
        .createdDate = read.date("createdDate"),
        .lastOpenedDate = read.date("lastOpenedDate"),
        .noteCount = read.integer("noteCount"),
        .bookmarkData = read.optionalData("bookmarkData"),
        .userAcceptedRisk = read.boolean("userAcceptedRisk"),
        .isDefault = read.boolean("isDefault"),
    };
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
    if (!active.isUndefined() && !active.isNull()) {
        result.registry.activeCollectionID = uuidFromText(active.toString());
        result.droppedActiveID = !result.registry.activeCollectionID;
    }
    return result;
}
