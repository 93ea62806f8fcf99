/*
 * Turns members of a QJsonObject into typed values and throws QHJsonCodingError for what does not
 * fit. The keyed readers go through member or optionalMember, which settle presence and type
 * first, so a Qt conversion does not fall back to its silent default. uuid and date build on
 * string and then parse the text, so a member of the right JSON type can still fail, as
 * corruptedData.
 */
#include "QHViewJson.h"

#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHUuidText.h"

#include <cmath>

namespace QHViewJson {

namespace {

// A null counts as present here: it passes the undefined check and fails the type comparison, so
// it is reported as typeMismatch, not missingKey.
QJsonValue member(const QJsonObject &object, QLatin1StringView key, QJsonValue::Type type)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        fail(QHJsonCodingError::Case::missingKey, QStringLiteral("No value for the key \"%1\".").arg(key));
    if (value.type() != type)
        fail(QHJsonCodingError::Case::typeMismatch, QStringLiteral("The key \"%1\" holds the wrong type.").arg(key));
    return value;
}

// Only a missing or null member gives nullopt. A value of another type throws, so a malformed
// member is not mistaken for an absent one.
std::optional<QJsonValue> optionalMember(const QJsonObject &object, QLatin1StringView key, QJsonValue::Type type)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.type() != type)
        fail(QHJsonCodingError::Case::typeMismatch, QStringLiteral("The key \"%1\" holds the wrong type.").arg(key));
    return value;
}

} // namespace

// Because this throws, callers may dereference an optional straight after the check that leads
// here.
void fail(QHJsonCodingError::Case errorCase, const QString &description)
{
    throw QHJsonCodingError(errorCase, description);
}

QJsonObject object(const QJsonValue &json)
{
    if (!json.isObject())
        fail(QHJsonCodingError::Case::typeMismatch, QStringLiteral("Expected an object."));
    return json.toObject();
}

QString string(const QJsonObject &object, QLatin1StringView key)
{
    return member(object, key, QJsonValue::String).toString();
}

std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key)
{
    const auto value = optionalMember(object, key, QJsonValue::String);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

bool boolean(const QJsonObject &object, QLatin1StringView key)
{
    return member(object, key, QJsonValue::Bool).toBool();
}

QJsonArray array(const QJsonObject &object, QLatin1StringView key)
{
    return member(object, key, QJsonValue::Array).toArray();
}

std::optional<QJsonArray> optionalArray(const QJsonObject &object, QLatin1StringView key)
{
    const auto value = optionalMember(object, key, QJsonValue::Array);
    return value ? std::optional<QJsonArray>(value->toArray()) : std::nullopt;
}

QUuid uuid(const QJsonObject &object, QLatin1StringView key)
{
    const QString text = string(object, key);
    const std::optional<QUuid> id = QHUuidText::parse(text);
    if (!id)
        fail(QHJsonCodingError::Case::corruptedData, QStringLiteral("\"%1\" is not an id.").arg(text));
    return *id;
}

QDateTime date(const QJsonObject &object, QLatin1StringView key)
{
    const QString text = string(object, key);
    const std::optional<QDateTime> date = QHInternetDateTime::parse(text);
    if (!date)
        fail(QHJsonCodingError::Case::corruptedData, QStringLiteral("\"%1\" is not a date.").arg(text));
    return *date;
}

std::optional<double> width(const QJsonObject &object)
{
    const QJsonValue width = object.value(QLatin1StringView("width"));
    if (width.isUndefined() || width.isNull())
        return std::nullopt;
    if (!width.isDouble())
        fail(QHJsonCodingError::Case::typeMismatch, QStringLiteral("The key \"width\" holds the wrong type."));
    return width.toDouble();
}

void insertWidth(QJsonObject &object, const std::optional<double> &width)
{
    // An absent width leaves the object untouched, so no null is written.
    if (!width)
        return;
    // JSON has no notation for NaN or infinity. Qt would write null in its place, which width()
    // reads back as absent.
    if (!std::isfinite(*width))
        fail(QHJsonCodingError::Case::invalidValue, QStringLiteral("A column width is not finite."));
    object.insert(QStringLiteral("width"), *width);
}

} // namespace QHViewJson
