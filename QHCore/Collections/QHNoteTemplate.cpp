/*
 * Converts note templates and their parameters to JSON objects and back, and hashes both. A
 * template's conversion calls the parameter's for each list entry, in both directions, and keeps
 * their order. Reading fills a default-made value field by field through one reader and asks that
 * reader at the end whether everything fitted, so callers get a complete value or none. Keys are
 * spelled out separately in the writing and the reading functions and have to be changed in step.
 */
#include "QHNoteTemplate.h"

#include "QHPlatform/QHUuidText.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHJsonFields.h"

#include <QHash>
#include <QJsonArray>

namespace {

// An absent text writes no key rather than a JSON null, matching the optional reads in
// QHTemplate::fromJson.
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
    // The type is stored by its raw value, which fromRawValue must be able to turn back; renaming
    // a raw value makes stored parameters unreadable.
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
    QHJsonFields read(object);
    QHTemplateParameter parameter;
    parameter.id = read.string("id", QHUuidText::parse);
    parameter.name = read.string("name");
    parameter.label = read.string("label");
    parameter.type = read.string("type", QHPropertyTypes::fromRawValue);
    parameter.options = read.strings("options");
    parameter.defaultValue = read.string("defaultValue");
    parameter.required = read.boolean("required");
    // The one member that may be missing: the struct's default, false, then stands, so an object
    // without this key still loads.
    parameter.autoTagNote = read.optionalBoolean("autoTagNote").value_or(parameter.autoTagNote);
    // Has to come after the last read, because the fields above are assigned whether or not their
    // reads succeeded.
    if (!read.ok())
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
    // These three are added after the literal because a key in the initializer list would be
    // written even without a value.
    insertIfPresent(object, "description", description);
    insertIfPresent(object, "icon", icon);
    insertIfPresent(object, "category", category);
    return object;
}

std::optional<QHTemplate> QHTemplate::fromJson(const QJsonObject &object)
{
    QHJsonFields read(object);
    QHTemplate result;
    result.id = read.string("id", QHUuidText::parse);
    result.name = read.string("name");
    result.description = read.optionalString("description");
    result.icon = read.optionalString("icon");
    result.category = read.optionalString("category");
    result.createdDate = read.string("createdDate", QHInternetDateTime::parse);
    result.modifiedDate = read.string("modifiedDate", QHInternetDateTime::parse);
    result.propertyDefaults = read.stringMap("propertyDefaults");
    result.tags = read.strings("tags");
    result.titleTemplate = read.string("titleTemplate");
    result.bodyTemplate = read.string("bodyTemplate");
    // An item that isn't an object gives none, the same answer as a parameter that fails to
    // decode, so both kinds of bad entry are handled alike.
    result.parameters = read.list("parameters", [](const QJsonValue &item) {
        return item.isObject() ? QHTemplateParameter::fromJson(item.toObject()) : std::nullopt;
    });
    if (!read.ok())
        return std::nullopt;
    return result;
}

size_t qHash(const QHTemplateParameter &parameter, size_t seed)
{
    // Lists the same members as the defaulted operator==; a new member belongs here too if the
    // hash is to tell such parameters apart. The type goes in as its integer value.
    return qHashMulti(seed, parameter.id, parameter.name, parameter.label, int(parameter.type), parameter.options,
        parameter.defaultValue, parameter.required, parameter.autoTagNote);
}

size_t qHash(const QHTemplate &noteTemplate, size_t seed)
{
    // An absent text counts as 0 while a present one is hashed with seed 1, so presence itself
    // takes part in the hash.
    const auto optionalText = [](const std::optional<QString> &text) { return text ? qHash(*text, 1) : size_t(0); };
    size_t defaults = 0;
    // Each step passes the previous result on as the seed, so the order of entries matters. QMap
    // iterates in key order, so equal maps give equal results however they were filled.
    for (auto entry = noteTemplate.propertyDefaults.cbegin(); entry != noteTemplate.propertyDefaults.cend(); ++entry)
        defaults = qHashMulti(defaults, entry.key(), entry.value());
    // The parameters go through the qHash overload above by way of qHashRange.
    return qHashMulti(seed, noteTemplate.id, noteTemplate.name, optionalText(noteTemplate.description),
        optionalText(noteTemplate.icon), optionalText(noteTemplate.category), noteTemplate.createdDate,
        noteTemplate.modifiedDate, qHashRange(noteTemplate.parameters.cbegin(), noteTemplate.parameters.cend()),
        defaults, noteTemplate.tags, noteTemplate.titleTemplate, noteTemplate.bodyTemplate);
}
