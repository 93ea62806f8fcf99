#pragma once
// One property of a collection's schema: its identity, its name (the front-matter key notes hold
// its value under), its kind, its options and rules, and its JSON form in the schema file. And the
// one property every collection has without defining it.

#include "QHCore/Properties/QHComputedExpression.h"
#include "QHCore/Properties/QHPropertyType.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <optional>

struct QHPropertyDefinition {
    // The characters the property manager's description field accepts; a longer description read
    // from the file stays whole.
    static constexpr int descriptionLimit = 100;

    QUuid id {};
    QString name {};
    QHPropertyType type = QHPropertyType::text;
    // The values a single or multi select offers, in the order offered.
    QStringList options {};
    // The schema is presented in this order.
    QDateTime createdDate {};
    std::optional<QHComputedExpression> expression {};
    // Rules, not limits on storage: a value that breaks them is stored and reported.
    bool isRequired = false;
    std::optional<double> minValue {};
    std::optional<double> maxValue {};
    // In user-perceived characters.
    std::optional<qint64> maxLength {};
    std::optional<QString> description {};

    // The description without surrounding white space and line breaks; none when nothing is left.
    std::optional<QString> purpose() const;

    // Throws QHJsonCodingError when a number in it is not finite.
    QJsonObject toJson() const;
    // None for a missing or malformed required member, an optional member of the wrong type, a
    // kind that is none of the thirteen raw values, or a date with a fraction of a second.
    static std::optional<QHPropertyDefinition> fromJson(const QJsonValue &json);

    friend bool operator==(const QHPropertyDefinition &, const QHPropertyDefinition &) = default;
};

size_t qHash(const QHPropertyDefinition &definition, size_t seed = 0);

namespace QHBuiltInProperties {

// "00000000-0000-4000-8000-000000000001".
const QUuid &manuscriptRoleID();
// "manuscript-role", a single select of the part a note plays in a bound manuscript.
const QHPropertyDefinition &manuscriptRole();
const QList<QHPropertyDefinition> &all();
const QSet<QUuid> &allIDs();
// Lower-cased.
const QSet<QString> &allNames();
bool isBuiltIn(const QUuid &id);
// Lower-casing is the only normalisation: "Manuscript-Role" is built in, "manuscript role" is not.
bool isBuiltIn(const QString &name);

} // namespace QHBuiltInProperties
