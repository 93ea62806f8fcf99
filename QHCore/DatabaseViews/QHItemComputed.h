#pragma once
// The computed fields of a view over items: the calendar days between two dates of an item (or
// today), or how deep an outline row lies. A field carries its own id and the label of its column
// header; the column chooser offers a fixed set of them plus a "Days Since" one for each date
// field. Plain values with the JSON form of the view files.

#include "QHCore/DatabaseViews/QHItem.h"
#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QHItemField;

// Today, or the date an item field holds.
struct QHItemDateOperand {
    enum class Kind { now, field };
    Kind kind = Kind::now;
    // For a field: its key ("built:due", "prop:Start", …), read as a date.
    QString key;

    static QHItemDateOperand now() { return {}; }
    static QHItemDateOperand field(const QString &key) { return { Kind::field, key }; }
    // The key when the operand is a field.
    std::optional<QString> fieldKey() const { return kind == Kind::field ? std::optional(key) : std::nullopt; }

    // "Today", the header label of the field the key names, or the key itself.
    QString displayName() const;

    friend bool operator==(const QHItemDateOperand &, const QHItemDateOperand &) = default;

    QJsonObject toJson() const;
    // Throws QHJsonCodingError.
    static QHItemDateOperand fromJson(const QJsonValue &json);
};

struct QHItemComputedExpression {
    // daysBetween: calendar days from the first date to the second, negative when the second
    // comes first. depth: the number of enclosing rows.
    enum class Kind { daysBetween, depth };
    Kind kind = Kind::depth;
    QHItemDateOperand from;
    QHItemDateOperand to;

    static QHItemComputedExpression daysBetween(QHItemDateOperand from, QHItemDateOperand to)
    {
        return { Kind::daysBetween, std::move(from), std::move(to) };
    }
    static QHItemComputedExpression depth() { return {}; }

    friend bool operator==(const QHItemComputedExpression &, const QHItemComputedExpression &) = default;

    QJsonObject toJson() const;
    static QHItemComputedExpression fromJson(const QJsonValue &json);
};

struct QHItemComputed {
    QUuid id;
    QString label;
    QHItemComputedExpression expression;

    // "Days Until Due", "Days Since Completed" and "Depth", each with a new id, then "Days Since
    // <label>" for every date field no computed field so far counts from or to.
    static QList<QHItemComputed> presets(const QList<QHItemField> &dateFields);

    friend bool operator==(const QHItemComputed &, const QHItemComputed &) = default;

    QJsonObject toJson() const;
    // Throws QHJsonCodingError: "id", "label" and "expression" are required.
    static QHItemComputed fromJson(const QJsonValue &json);
};

size_t qHash(const QHItemComputed &computed, size_t seed = 0);

namespace QHItemComputedEvaluator {

// The value as the table shows it: a whole number of days in decimal, or the depth; none when an
// operand gives no date. The definitions are accepted for the callers' sake and not read.
std::optional<QString> evaluate(const QHItemComputed &computed, const QHItem &item,
    const QList<QHPropertyDefinition> &properties, const QHItemMoment &moment = QHItemMoment::current());

// A date of an item as a computed field reads it: "yyyy-MM-dd" in the moment's zone, or the first
// ten characters of the text so read; none otherwise.
std::optional<QDate> itemDate(const QString &text);

} // namespace QHItemComputedEvaluator
