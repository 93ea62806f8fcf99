#pragma once
// Strict reading of the members of the database view files: a missing member, a null in a
// required place or a member of another JSON type throws QHJsonCodingError, and with it the whole
// file is unreadable.

#include "QHPlatform/QHJsonText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace QHViewJson {

[[noreturn]] void fail(QHJsonCodingError::Case errorCase, const QString &description);
QJsonObject object(const QJsonValue &json);
QString string(const QJsonObject &object, QLatin1StringView key);
// Absent when the member is missing or null.
std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key);
bool boolean(const QJsonObject &object, QLatin1StringView key);
QJsonArray array(const QJsonObject &object, QLatin1StringView key);
std::optional<QJsonArray> optionalArray(const QJsonObject &object, QLatin1StringView key);
QUuid uuid(const QJsonObject &object, QLatin1StringView key);
// An internet date-time in whole seconds.
QDateTime date(const QJsonObject &object, QLatin1StringView key);
// A column's "width": absent when missing or null; a number otherwise. Written only when present,
// and only when finite.
std::optional<double> width(const QJsonObject &object);
void insertWidth(QJsonObject &object, const std::optional<double> &width);

// A raw value read through parse, which gives none for a value outside the type's list.
template <typename Parse> auto raw(const QJsonObject &object, QLatin1StringView key, Parse parse)
{
    const QString text = string(object, key);
    auto value = parse(text);
    if (!value)
        fail(QHJsonCodingError::Case::corruptedData,
            QStringLiteral("\"%1\" is not a value the key \"%2\" can hold.").arg(text, key));
    return *value;
}

} // namespace QHViewJson
