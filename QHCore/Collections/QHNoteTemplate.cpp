#include "QHNoteTemplate.h"

#include "QHCore/NoteFiles/QHUuidText.h"
#include "QHPlatform/QHInternetDateTime.h"

#include <QHash>
#include <QJsonArray>

namespace {

// Readers of the members; each answers false when the member is missing, null where it is
// required, or of another JSON type.
class Reader {
public:
    explicit Reader(const QJsonObject &object)
        : m_object(object)
    {
    }

    bool string(const char *key, QString &out) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    }

    // A missing key and a null both mean absent.
    bool optionalString(const char *key, std::optional<QString> &out) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            out.reset();
            return true;
        }
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    }

    bool boolean(const char *key, bool &out) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isBool())
            return false;
        out = value.toBool();
        return true;
    }

    bool uuid(const char *key, QUuid &out) const
    {
        QString text;
        if (!string(key, text))
            return false;
        const std::optional<QUuid> id = QHUuidText::parse(text);
        if (!id)
            return false;
        out = *id;
        return true;
    }

    bool date(const char *key, QDateTime &out) const
    {
        QString text;
        if (!string(key, text))
            return false;
        const std::optional<QDateTime> instant = QHInternetDateTime::parse(text);
        if (!instant)
            return false;
        out = *instant;
        return true;
    }

    bool strings(const char *key, QStringList &out) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isArray())
            return false;
        out.clear();
        for (const QJsonValue item : value.toArray()) {
            if (!item.isString())
                return false;
            out.append(item.toString());
        }
        return true;
    }

    bool stringMap(const char *key, QMap<QString, QString> &out) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isObject())
            return false;
        out.clear();
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (!member.value().isString())
                return false;
            out.insert(member.key(), member.value().toString());
        }
        return true;
    }

    QJsonValue value(const char *key) const { return m_object.value(QLatin1String(key)); }

private:
    const QJsonObject &m_object;
};

void insertIfPresent(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

QJsonObject stringMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        object.insert(entry.key(), entry.value());
    return object;
}

} // namespace

QJsonObject QHTemplateParameter::toJson() const
{
    return QJsonObject {
        { QStringLiteral("id"), QHUuidText::canonical(id) },
        { QStringLiteral("name"), name },
        { QStringLiteral("label"), label },
        { QStringLiteral("type"), QHPropertyTypes::rawValue(type) },
        { QStringLiteral("options"), QJsonArray::fromStringList(options) },
        { QStringLiteral("defaultValue"), defaultValue },
        { QStringLiteral("required"), required },
        { QStringLiteral("autoTagNote"), autoTagNote },
    };
}

std::optional<QHTemplateParameter> QHTemplateParameter::fromJson(const QJsonObject &object)
{
    const Reader read(object);
    QHTemplateParameter parameter;
    QString type;
    if (!read.uuid("id", parameter.id) || !read.string("name", parameter.name) || !read.string("label", parameter.label)
        || !read.string("type", type) || !read.strings("options", parameter.options)
        || !read.string("defaultValue", parameter.defaultValue) || !read.boolean("required", parameter.required))
        return std::nullopt;
    const std::optional<QHPropertyType> kind = QHPropertyTypes::fromRawValue(type);
    if (!kind)
        return std::nullopt;
    parameter.type = *kind;
    const QJsonValue autoTag = read.value("autoTagNote");
    if (!autoTag.isUndefined() && !autoTag.isNull() && !read.boolean("autoTagNote", parameter.autoTagNote))
        return std::nullopt;
    return parameter;
}

QJsonObject QHTemplate::toJson() const
{
    QJsonArray parameterArray;
    for (const QHTemplateParameter &parameter : parameters)
        parameterArray.append(parameter.toJson());
    QJsonObject object {
        { QStringLiteral("id"), QHUuidText::canonical(id) },
        { QStringLiteral("name"), name },
        { QStringLiteral("createdDate"), QHInternetDateTime::format(createdDate) },
        { QStringLiteral("modifiedDate"), QHInternetDateTime::format(modifiedDate) },
        { QStringLiteral("parameters"), parameterArray },
        { QStringLiteral("propertyDefaults"), stringMap(propertyDefaults) },
        { QStringLiteral("tags"), QJsonArray::fromStringList(tags) },
        { QStringLiteral("titleTemplate"), titleTemplate },
        { QStringLiteral("bodyTemplate"), bodyTemplate },
    };
    insertIfPresent(object, "description", description);
    insertIfPresent(object, "icon", icon);
    insertIfPresent(object, "category", category);
    return object;
}

std::optional<QHTemplate> QHTemplate::fromJson(const QJsonObject &object)
{
    const Reader read(object);
    QHTemplate result;
    if (!read.uuid("id", result.id) || !read.string("name", result.name)
        || !read.optionalString("description", result.description) || !read.optionalString("icon", result.icon)
        || !read.optionalString("category", result.category) || !read.date("createdDate", result.createdDate)
        || !read.date("modifiedDate", result.modifiedDate)
        || !read.stringMap("propertyDefaults", result.propertyDefaults) || !read.strings("tags", result.tags)
        || !read.string("titleTemplate", result.titleTemplate) || !read.string("bodyTemplate", result.bodyTemplate))
        return std::nullopt;
    const QJsonValue parameters = read.value("parameters");
    if (!parameters.isArray())
        return std::nullopt;
    for (const QJsonValue item : parameters.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        const std::optional<QHTemplateParameter> parameter = QHTemplateParameter::fromJson(item.toObject());
        if (!parameter)
            return std::nullopt;
        result.parameters.append(*parameter);
    }
    return result;
}

size_t qHash(const QHTemplateParameter &parameter, size_t seed)
{
    return qHashMulti(seed, parameter.id, parameter.name, parameter.label, int(parameter.type), parameter.options,
        parameter.defaultValue, parameter.required, parameter.autoTagNote);
}

size_t qHash(const QHTemplate &noteTemplate, size_t seed)
{
    const auto optionalText = [](const std::optional<QString> &text) { return text ? qHash(*text, 1) : size_t(0); };
    size_t defaults = 0;
    for (auto entry = noteTemplate.propertyDefaults.cbegin(); entry != noteTemplate.propertyDefaults.cend(); ++entry)
        defaults = qHashMulti(defaults, entry.key(), entry.value());
    return qHashMulti(seed, noteTemplate.id, noteTemplate.name, optionalText(noteTemplate.description),
        optionalText(noteTemplate.icon), optionalText(noteTemplate.category), noteTemplate.createdDate,
        noteTemplate.modifiedDate, qHashRange(noteTemplate.parameters.cbegin(), noteTemplate.parameters.cend()),
        defaults, noteTemplate.tags, noteTemplate.titleTemplate, noteTemplate.bodyTemplate);
}
