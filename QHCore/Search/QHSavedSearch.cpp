/*
 * Turns a saved search into its JSON file form and back, and compiles or checks its pattern.
 * Writing goes from toJson() to encode(); reading goes from decode() to fromJson(), which gives
 * either a complete search or none. The small typed readers below make that strictness possible by
 * reporting a missing or mistyped value as none instead of a default.
 */
#include "QHSavedSearch.h"

#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// toString() alone would turn a wrong type into an empty string; the check keeps that apart from a
// text that really is empty.
std::optional<QString> stringAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// toBool() alone would read a missing flag as false.
std::optional<bool> boolAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// None both when the text is missing and when it does not parse as a date.
std::optional<QDateTime> dateAt(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> text = stringAt(object, key);
    return text ? QHInternetDateTime::parse(*text) : std::nullopt;
}

} // namespace

// With caseInsensitive and multiline on, the result is CaseInsensitive | AnchorsMatchLines.
int QHSavedSearch::Options::nsOptions() const
{
    int flags = QHRegex::NoOptions;
    if (caseInsensitive)
        flags |= QHRegex::CaseInsensitive;
    if (multiline)
        flags |= QHRegex::AnchorsMatchLines;
    if (dotMatchesLineSeparators)
        flags |= QHRegex::DotMatchesLineSeparators;
    return flags;
}

// These texts are stored in files. Changing one would make fromJson() reject the searches already
// saved with it.
QString QHSavedSearch::rawValue(Kind kind)
{
    return kind == Kind::search ? QStringLiteral("search") : QStringLiteral("regex");
}

// The match is exact, so "Regex" gives none.
std::optional<QHSavedSearch::Kind> QHSavedSearch::kindFromRawValue(QStringView raw)
{
    if (raw == u"regex")
        return Kind::regex;
    if (raw == u"search")
        return Kind::search;
    return std::nullopt;
}

QHRegex QHSavedSearch::compiled() const
{
    QHRegex regex(pattern, options.nsOptions());
    if (!regex.isValid())
        throw QHSavedSearchPatternError(regex.errorString());
    return regex;
}

// A plain search is not compiled, so "(" is valid as plain text but not as a pattern.
bool QHSavedSearch::isValid() const
{
    if (kind == Kind::search)
        return !QHUnicode::trimmedWhitespace(pattern).isEmpty();
    return QHRegex(pattern, options.nsOptions()).isValid();
}

// Dates are written in whole seconds, so a search whose dates carry milliseconds does not compare
// equal to itself after being saved and read back.
QJsonObject QHSavedSearch::toJson() const
{
    return {
        { QStringLiteral("id"), QHUuidText::canonical(id) },
        { QStringLiteral("name"), name },
        { QStringLiteral("pattern"), pattern },
        { QStringLiteral("options"),
            QJsonObject { { QStringLiteral("caseInsensitive"), options.caseInsensitive },
                { QStringLiteral("multiline"), options.multiline },
                { QStringLiteral("dotMatchesLineSeparators"), options.dotMatchesLineSeparators } } },
        { QStringLiteral("kind"), rawValue(kind) },
        { QStringLiteral("createdDate"), QHInternetDateTime::format(createdDate) },
        { QStringLiteral("modifiedDate"), QHInternetDateTime::format(modifiedDate) },
    };
}

std::optional<QHSavedSearch> QHSavedSearch::fromJson(const QJsonObject &object)
{
    const std::optional<QString> idText = stringAt(object, QStringLiteral("id"));
    const std::optional<QUuid> id = idText ? QHUuidText::parse(*idText) : std::nullopt;
    const std::optional<QString> name = stringAt(object, QStringLiteral("name"));
    const std::optional<QString> pattern = stringAt(object, QStringLiteral("pattern"));
    const std::optional<QDateTime> created = dateAt(object, QStringLiteral("createdDate"));
    const std::optional<QDateTime> modified = dateAt(object, QStringLiteral("modifiedDate"));
    const QJsonValue optionsValue = object.value(QStringLiteral("options"));
    // Everything is checked before the first optional is dereferenced below. isObject() is also
    // false when "options" is missing.
    if (!id || !name || !pattern || !created || !modified || !optionsValue.isObject())
        return std::nullopt;
    const QJsonObject optionsObject = optionsValue.toObject();
    const std::optional<bool> caseInsensitive = boolAt(optionsObject, QStringLiteral("caseInsensitive"));
    const std::optional<bool> multiline = boolAt(optionsObject, QStringLiteral("multiline"));
    const std::optional<bool> dotAll = boolAt(optionsObject, QStringLiteral("dotMatchesLineSeparators"));
    if (!caseInsensitive || !multiline || !dotAll)
        return std::nullopt;
    Kind kind = Kind::regex;
    const QJsonValue kindValue = object.value(QStringLiteral("kind"));
    // A kind that is present but unknown or not a string rejects the whole search; falling back to
    // a pattern search would change what it means.
    if (!kindValue.isUndefined() && !kindValue.isNull()) {
        const std::optional<Kind> known = kindValue.isString() ? kindFromRawValue(kindValue.toString()) : std::nullopt;
        if (!known)
            return std::nullopt;
        kind = *known;
    }
    return QHSavedSearch { *id, *name, *pattern, { *caseInsensitive, *multiline, *dotAll }, kind, *created, *modified };
}

QByteArray QHSavedSearch::encode(const QHSavedSearch &search) { return QHJsonText::pretty(search.toJson()); }

std::optional<QHSavedSearch> QHSavedSearch::decode(const QByteArray &data)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // A JSON array parses without an error too, hence the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

// Mixes in the same fields that the defaulted operator== compares, so equal searches hash alike. A
// field hashed here but ignored by the comparison would break lookups in hash containers.
size_t qHash(const QHSavedSearch &search, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, search.id);
    seed = combine(seed, search.name);
    seed = combine(seed, search.pattern);
    seed = combine(seed, search.options.caseInsensitive);
    seed = combine(seed, search.options.multiline);
    seed = combine(seed, search.options.dotMatchesLineSeparators);
    seed = combine(seed, QHSavedSearch::rawValue(search.kind));
    seed = combine(seed, search.createdDate);
    seed = combine(seed, search.modifiedDate);
    return seed;
}
