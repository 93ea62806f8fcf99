/*
 * Converts a property definition to and from JSON, hashes it, and serves the fixed set of built-in
 * properties. toJson() and fromJson() mirror each other: an unset optional member is left out when
 * writing and comes back unset when reading. The built-in accessors form a chain of values built
 * on first use: all() lists the definitions, the ID and name sets are derived from all(), and the
 * two isBuiltIn() lookups consult those sets. A definition added to all() therefore reaches both
 * lookups without further changes.
 */
#include "QHPropertyDefinition.h"

#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHJsonFields.h"
#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <cmath>

namespace {

// JSON has no form for NaN or infinity, so such a limit stops the whole encoding with an exception
// instead of turning into something else in the file.
QJsonValue finiteNumber(double value)
{
    if (!std::isfinite(value))
        throw QHJsonCodingError(
            QHJsonCodingError::Case::invalidValue, QStringLiteral("A limit of the property is not finite."));
    return value;
}

} // namespace

std::optional<QString> QHPropertyDefinition::purpose() const
{
    if (!description)
        return std::nullopt;
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(*description);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QJsonObject QHPropertyDefinition::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), QHUuidText::canonical(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("type"), QHPropertyTypes::rawValue(type));
    object.insert(QStringLiteral("options"), QJsonArray::fromStringList(options));
    object.insert(QStringLiteral("createdDate"), QHInternetDateTime::format(createdDate));
    object.insert(QStringLiteral("isRequired"), isRequired);
    // From here on a key is written only when its member is set, so absence in the file is what
    // stands for "no rule" or "no description".
    if (expression)
        object.insert(QStringLiteral("expression"), expression->toJson());
    if (minValue)
        object.insert(QStringLiteral("minValue"), finiteNumber(*minValue));
    if (maxValue)
        object.insert(QStringLiteral("maxValue"), finiteNumber(*maxValue));
    // The count is written as a double, which is exact for whole numbers up to 2^53.
    if (maxLength)
        object.insert(QStringLiteral("maxLength"), double(*maxLength));
    if (description)
        object.insert(QStringLiteral("description"), *description);
    return object;
}

std::optional<QHPropertyDefinition> QHPropertyDefinition::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    // A bad member does not end the reading at once. The reads below all run, and ok() is asked
    // once after them, so the partly filled definition must not be used before that check.
    QHJsonFields fields(json.toObject());
    QHPropertyDefinition definition;
    definition.id = fields.string("id", [](const QString &text) { return QHUuidText::parse(text); });
    definition.name = fields.string("name");
    definition.type = fields.string("type", [](const QString &text) { return QHPropertyTypes::fromRawValue(text); });
    definition.options = fields.strings("options");
    definition.createdDate
        = fields.string("createdDate", [](const QString &text) { return QHInternetDateTime::parse(text); });
    // A missing key and an explicit null both mean that there is no expression. Only another value
    // is passed to the reader, and it is decoded further down, once the plain members are known to
    // be good.
    const std::optional<QJsonObject> expression = [&]() -> std::optional<QJsonObject> {
        const QJsonValue value = json.toObject().value(QStringLiteral("expression"));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return fields.object("expression");
    }();
    definition.isRequired = fields.optionalBoolean("isRequired").value_or(false);
    definition.minValue = fields.optionalNumber("minValue");
    definition.maxValue = fields.optionalNumber("maxValue");
    // As with the expression, missing and null are sorted out first, because integer() is called
    // only for a value that has to be there.
    const QJsonValue maxLength = json.toObject().value(QStringLiteral("maxLength"));
    if (!maxLength.isUndefined() && !maxLength.isNull())
        definition.maxLength = fields.integer("maxLength");
    definition.description = fields.optionalString("description");
    if (!fields.ok())
        return std::nullopt;
    if (expression) {
        // A malformed expression throws, unlike the reader above. Catching it here gives callers
        // one sign of failure, an empty result.
        try {
            definition.expression = QHComputedExpression::fromJson(*expression);
        } catch (const QHJsonCodingError &) {
            return std::nullopt;
        }
    }
    return definition;
}

// Must stay in step with operator==: definitions that compare equal have to hash alike. An unset
// limit, length or description mixes in -1 instead of being skipped, so a lone minimum of 5 and a
// lone maximum of 5 pass through different sequences.
size_t qHash(const QHPropertyDefinition &d, size_t seed)
{
    seed = qHashMulti(seed, d.id, d.name, static_cast<int>(d.type), d.options, d.createdDate, d.isRequired);
    if (d.expression)
        seed = qHash(*d.expression, seed);
    // 0.0 and -0.0 compare equal, so both are hashed as 0.0.
    for (const std::optional<double> &limit : { d.minValue, d.maxValue })
        seed = limit ? qHash(*limit == 0 ? 0.0 : *limit, seed) : qHash(-1, seed);
    seed = d.maxLength ? qHash(*d.maxLength, seed) : qHash(-1, seed);
    return d.description ? qHash(*d.description, seed) : qHash(-1, seed);
}

const QUuid &QHBuiltInProperties::manuscriptRoleID()
{
    // The parsed result is dereferenced unchecked, so the literal has to remain a well-formed
    // UUID.
    static const QUuid id = *QHUuidText::parse(u"00000000-0000-4000-8000-000000000001");
    return id;
}

const QHPropertyDefinition &QHBuiltInProperties::manuscriptRole()
{
    // The creation date is pinned to the Unix epoch rather than taken from the clock, so the
    // definition compares equal from one run to the next and sorts before properties created after
    // 1970.
    static const QHPropertyDefinition definition {
        .id = manuscriptRoleID(),
        .name = QStringLiteral("manuscript-role"),
        .type = QHPropertyType::singleSelect,
        .options = { QStringLiteral("chapter"), QStringLiteral("scene"), QStringLiteral("part"),
            QStringLiteral("title-page"), QStringLiteral("front-matter"), QStringLiteral("end-matter"),
            QStringLiteral("plain"), QStringLiteral("skip") },
        .createdDate = QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
    };
    return definition;
}

const QList<QHPropertyDefinition> &QHBuiltInProperties::all()
{
    static const QList<QHPropertyDefinition> definitions { manuscriptRole() };
    return definitions;
}

const QSet<QUuid> &QHBuiltInProperties::allIDs()
{
    static const QSet<QUuid> ids = [] {
        QSet<QUuid> set;
        for (const QHPropertyDefinition &definition : all())
            set.insert(definition.id);
        return set;
    }();
    return ids;
}

const QSet<QString> &QHBuiltInProperties::allNames()
{
    // Names are lower-cased on the way in, and isBuiltIn() lower-cases its argument the same way.
    // Both sides must change together or lookups stop matching.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const QHPropertyDefinition &definition : all())
            set.insert(definition.name.toLower());
        return set;
    }();
    return names;
}

bool QHBuiltInProperties::isBuiltIn(const QUuid &id)
{
    return allIDs().contains(id);
}

bool QHBuiltInProperties::isBuiltIn(const QString &name)
{
    return allNames().contains(name.toLower());
}
