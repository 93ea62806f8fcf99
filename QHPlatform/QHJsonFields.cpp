/*
 * Reads members of a JSON object by key and type. Every public reader goes through member(), which
 * looks the key up and checks its type; readers with further demands, such as a range or the type
 * of each item, report a breach through fail() themselves. The first fault is held in m_failure
 * and turns all later reads into empty answers, so values count only once ok() has been asked at
 * the end.
 */
#include "QHJsonFields.h"

QString QHJsonFields::string(const char *key)
{
    const std::optional<QJsonValue> value = member(key, true, Kind::string);
    return value ? value->toString() : QString();
}

// Optional excuses only an absent or null member: one of another type still records a fault, so
// none alone does not prove absence.
std::optional<QString> QHJsonFields::optionalString(const char *key)
{
    const std::optional<QJsonValue> value = member(key, false, Kind::string);
    return value ? std::optional(value->toString()) : std::nullopt;
}

// False stands for a stored false and for a failed read alike; ok() tells them apart.
bool QHJsonFields::boolean(const char *key)
{
    const std::optional<QJsonValue> value = member(key, true, Kind::boolean);
    return value && value->toBool();
}

std::optional<bool> QHJsonFields::optionalBoolean(const char *key)
{
    const std::optional<QJsonValue> value = member(key, false, Kind::boolean);
    return value ? std::optional(value->toBool()) : std::nullopt;
}

qint64 QHJsonFields::integer(const char *key, qint64 min, qint64 max)
{
    const std::optional<QJsonValue> value = member(key, true, Kind::integer);
    if (!value)
        return 0;
    // toInteger() answers 0 for a number with a fraction or beyond qint64; comparing with the double
    // tells that apart from a real 0 and keeps whole numbers written as 4.0.
    const qint64 whole = value->toInteger();
    // Both sides are rounded to double alike, so a whole number above 2^53 still compares equal,
    // while the range is checked on the exact integer.
    if (static_cast<double>(whole) != value->toDouble() || whole < min || whole > max) {
        fail(key, Problem::badValue, Kind::integer, *value);
        return 0;
    }
    return whole;
}

double QHJsonFields::number(const char *key)
{
    const std::optional<QJsonValue> value = member(key, true, Kind::number);
    return value ? value->toDouble() : 0;
}

std::optional<double> QHJsonFields::optionalNumber(const char *key)
{
    const std::optional<QJsonValue> value = member(key, false, Kind::number);
    return value ? std::optional(value->toDouble()) : std::nullopt;
}

// One item that is not a string fails the whole member and gives an empty list.
QStringList QHJsonFields::strings(const char *key)
{
    return list(
        key, [](const QJsonValue &item) { return item.isString() ? std::optional(item.toString()) : std::nullopt; });
}

QMap<QString, QString> QHJsonFields::stringMap(const char *key)
{
    const std::optional<QJsonValue> value = member(key, true, Kind::object);
    if (!value)
        return {};
    QMap<QString, QString> result;
    const QJsonObject members = value->toObject();
    for (auto entry = members.begin(); entry != members.end(); ++entry) {
        if (!entry.value().isString()) {
            // The entries read so far are dropped, and the fault carries the whole object under
            // the outer key, not the single entry.
            fail(key, Problem::badValue, Kind::object, *value);
            return {};
        }
        result.insert(entry.key(), entry.value().toString());
    }
    return result;
}

QJsonArray QHJsonFields::array(const char *key)
{
    const std::optional<QJsonValue> value = member(key, true, Kind::array);
    return value ? value->toArray() : QJsonArray();
}

std::optional<QJsonArray> QHJsonFields::optionalArray(const char *key)
{
    const std::optional<QJsonValue> value = member(key, false, Kind::array);
    return value ? std::optional(value->toArray()) : std::nullopt;
}

QJsonObject QHJsonFields::object(const char *key)
{
    const std::optional<QJsonValue> value = member(key, true, Kind::object);
    return value ? value->toObject() : QJsonObject();
}

// The gate for all readers. A missing or null member is a fault only when required, while a wrong
// type is a fault either way.
std::optional<QJsonValue> QHJsonFields::member(const char *key, bool isRequired, Kind expected)
{
    // Only the first fault is of use to a reader, and later members may depend on earlier ones.
    if (m_failure)
        return std::nullopt;
    const auto found = m_object.constFind(QLatin1StringView(key));
    if (found == m_object.constEnd()) {
        if (isRequired)
            fail(key, Problem::missing, expected, QJsonValue(QJsonValue::Undefined));
        return std::nullopt;
    }
    const QJsonValue value = *found;
    if (value.isNull() || value.isUndefined()) {
        if (isRequired)
            fail(key, Problem::null, expected, value);
        return std::nullopt;
    }
    bool matches = false;
    switch (expected) {
    case Kind::string:
        matches = value.isString();
        break;
    case Kind::boolean:
        matches = value.isBool();
        break;
    // JSON has one number type, so wholeness and range are left to integer().
    case Kind::integer:
    case Kind::number:
        matches = value.isDouble();
        break;
    case Kind::array:
        matches = value.isArray();
        break;
    case Kind::object:
        matches = value.isObject();
        break;
    }
    if (!matches) {
        fail(key, Problem::wrongType, expected, value);
        return std::nullopt;
    }
    return value;
}

// Keeps its own copies of key and value, so the failure outlives the caller's pointer; once one is
// set, later calls change nothing.
void QHJsonFields::fail(const char *key, Problem problem, Kind expected, const QJsonValue &value)
{
    if (!m_failure)
        m_failure = Failure { QString::fromLatin1(key), problem, expected, value };
}
