#pragma once
// What a database view over items names of an item: a field (a fixed one, a note property, an
// outline row attribute, or a computed field) with how its values read, behave and are offered,
// the rules that filter items by a field's key, and where the items come from. Plain values with
// the JSON form of the view files; pure functions, safe on any thread.

#include "QHCore/DatabaseViews/QHItem.h"
#include "QHCore/DatabaseViews/QHItemComputed.h"
#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// One value an editor offers: the text stored and the text shown.
struct QHItemChoice {
    QString value;
    QString label;

    QHItemChoice() = default;
    explicit QHItemChoice(const QString &both)
        : value(both)
        , label(both)
    {
    }
    QHItemChoice(QString value, QString label)
        : value(std::move(value))
        , label(std::move(label))
    {
    }
    friend bool operator==(const QHItemChoice &, const QHItemChoice &) = default;
};

// How a field's values behave in editors and comparisons.
struct QHItemFieldShape {
    enum class Kind { choice, text, date, number };
    Kind kind = Kind::text;
    // For a choice: the closed list, in the order offered.
    QList<QHItemChoice> choices;

    friend bool operator==(const QHItemFieldShape &, const QHItemFieldShape &) = default;
};

struct QHItemFieldGroup;

enum class QHItemRuleOperator {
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
    using Computed = QHItemComputed;
    using Case = std::variant<BuiltIn, Property, Attribute, Computed>;

    QHItemField() = default;
    QHItemField(Case value) // NOLINT: every case is a field
        : m_case(std::move(value))
    {
    }
    static QHItemField property(const QString &name) { return Case { Property { name } }; }
    static QHItemField attribute(const QString &name) { return Case { Attribute { name } }; }

    const Case &value() const { return m_case; }
    // The property's name when the field is a property.
    std::optional<QString> propertyName() const;

    // "built:due", "prop:<name>", "attr:<name>", "computed:<UPPER-CASE UUID>".
    QString key() const;
    // The inverse of key() for fixed fields, properties and attributes (case-sensitive prefixes,
    // a name may be empty); none for anything else, computed keys included.
    static std::optional<QHItemField> fromKey(const QString &key);
    // The fixed label, the property's name, the attribute's name without one leading "data-", or
    // the computed field's label.
    QString headerLabel() const;

    // The item's value; none when it has nothing for the field. An empty text stays empty, but for
    // the status; a computed field is worked out for the moment.
    std::optional<QString> value(const QHItem &item, const QHItemMoment &moment = QHItemMoment::current()) const;
    QHItemFieldShape shape(const QList<QHPropertyDefinition> &properties) const;
    // The outline names for the outline field when there are any, else the shape's choices.
    QList<QHItemChoice> choices(const QList<QHPropertyDefinition> &properties, const QStringList &outlines = {}) const;
    // The value of the first choice whose label equals the input ignoring case; else the input.
    QString storedValue(const QString &input, const QList<QHPropertyDefinition> &properties) const;
    // The label of the first choice whose value is the stored text; else the text.
    QString inputValue(const QString &stored, const QList<QHPropertyDefinition> &properties) const;
    // The rule operators offered for the field, by its shape.
    QList<QHItemRuleOperator> operators(const QList<QHPropertyDefinition> &properties) const;

    // The fields offered to the column chooser and the filter editor, in titled groups: the
    // row's, the outliner's, ours with the properties outline rows can show, the attributes found
    // on the items, and the computed presets (new ids on every call).
    static QList<QHItemFieldGroup> availableGroups(
        const QList<QHItem> &items, const QList<QHPropertyDefinition> &properties);
    // The outline names of the items' outline rows, each once, in the localized standard order.
    static QStringList outlineNames(const QList<QHItem> &items);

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

// A titled group of fields offered to editors.
struct QHItemFieldGroup {
    QString title;
    QList<QHItemField> fields;
    friend bool operator==(const QHItemFieldGroup &, const QHItemFieldGroup &) = default;
};

// One filter rule of a view over items.
struct QHItemRule {
    using Operator = QHItemRuleOperator;
    static const QList<Operator> &allOperators();
    static QString rawValue(Operator op);
    // The text editors show: "is", "is not", … "is less than".
    static QString label(Operator op);
    // Takes no value: the emptiness tests and the overdue, today and week tests.
    static bool isUnary(Operator op);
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
