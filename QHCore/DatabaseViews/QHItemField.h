#pragma once
// What a database view over items names of an item: a field (a fixed one, a note property, an
// outline row attribute, or a computed field), the rules that filter items by a field's key, and
// where the items come from. Plain values with the JSON form of the view files; reading items and
// working out computed fields is the item view engine's business, so a computed field is carried
// as the object its file holds.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

class QHItemField {
public:
    enum class BuiltIn {
        text,
        status,
        due,
        priority,
        estimate,
        flagged,
        doneDate,
        context,
        source,
        isTask,
        isLogEntry,
    };
    struct Property {
        QString name;
        friend bool operator==(const Property &, const Property &) = default;
    };
    struct Attribute {
        QString name;
        friend bool operator==(const Attribute &, const Attribute &) = default;
    };
    // Its id and label, and the whole object as stored.
    struct Computed {
        QUuid id;
        QString label;
        QJsonObject json;
        friend bool operator==(const Computed &, const Computed &) = default;
    };
    using Case = std::variant<BuiltIn, Property, Attribute, Computed>;

    QHItemField() = default;
    QHItemField(Case value) // NOLINT: every case is a field
        : m_case(std::move(value))
    {
    }
    static QHItemField property(const QString &name) { return Case { Property { name } }; }

    const Case &value() const { return m_case; }
    // The property's name when the field is a property.
    std::optional<QString> propertyName() const;

    // "built:due", "prop:<name>", "attr:<name>", "computed:<UPPER-CASE UUID>".
    QString key() const;
    // The fixed label, the property's name, the attribute's name without one leading "data-", or
    // the computed field's label.
    QString headerLabel() const;

    static const QList<BuiltIn> &allBuiltIns();
    static QString rawValue(BuiltIn field);
    static std::optional<BuiltIn> builtInFromRawValue(QStringView raw);

    QJsonObject toJson() const;
    // Throws QHJsonCodingError as every tagged value of the view files does.
    static QHItemField fromJson(const QJsonValue &json);

    friend bool operator==(const QHItemField &, const QHItemField &) = default;

private:
    Case m_case = BuiltIn::text;
};

size_t qHash(const QHItemField &field, size_t seed = 0);

// One filter rule of a view over items.
struct QHItemRule {
    enum class Operator {
        equals,
        notEquals,
        contains,
        notContains,
        isEmpty,
        isNotEmpty,
        before,
        after,
        onDate,
        isOverdue,
        isToday,
        isThisWeek,
        isNextWeek,
        withinNextDays,
        withinLastDays,
        greaterThan,
        lessThan,
    };
    static QString rawValue(Operator op);
    static std::optional<Operator> operatorFromRawValue(QStringView raw);

    QUuid id;
    QString fieldKey;
    Operator op = Operator::equals;
    QString value;

    friend bool operator==(const QHItemRule &, const QHItemRule &) = default;

    QJsonObject toJson() const;
    // Throws QHJsonCodingError; all four members are required.
    static QHItemRule fromJson(const QJsonValue &json);
};

// Where the rows of a view over items come from.
enum class QHItemSource { bikeRows, noteTasks, both };

namespace QHItemSources {
QString rawValue(QHItemSource source);
std::optional<QHItemSource> fromRawValue(QStringView raw);
} // namespace QHItemSources
