/*
 * Computes day counts and depths for items, reads and writes their JSON form and builds the preset
 * list. An operand names its field by key; evaluation turns the key back into a field, asks that
 * field for its text and reads the text as a date. A gap anywhere along this path gives no value
 * rather than an error, while malformed JSON throws.
 */
#include "QHItemComputed.h"

#include "QHCore/DatabaseViews/QHItemField.h"
#include "QHCore/DatabaseViews/QHViewJson.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHUuidText.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>

namespace {

// caseOf() returns a position in these lists and the fromJson() functions compare it with fixed
// numbers, so the order of the names must not change on its own.
constexpr std::array<const char16_t *, 2> kOperandCases { u"now", u"field" };
constexpr std::array<const char16_t *, 2> kExpressionCases { u"daysBetween", u"depth" };

// An absent member is reported with its key here, so the conversion below only has to judge a
// member that is present.
QJsonObject member(const QJsonObject &object, QLatin1StringView key)
{
    if (!object.contains(key))
        QHViewJson::fail(QHJsonCodingError::Case::missingKey, QStringLiteral("No value for the key \"%1\".").arg(key));
    return QHViewJson::object(object.value(key));
}

// The key of the field a days count reads, the "to" end first; none for a depth or from today to
// today.
std::optional<QString> fieldOperand(const QHItemComputed &computed)
{
    // presets() uses this to see which fields are already counted. "Days Until Due" yields its
    // "to" key, "Days Since Completed" its "from" key; with a field at both ends only the "to" key
    // is reported.
    const QHItemComputedExpression &expression = computed.expression;
    if (expression.kind != QHItemComputedExpression::Kind::daysBetween)
        return std::nullopt;
    if (const auto to = expression.to.fieldKey())
        return to;
    return expression.from.fieldKey();
}

// An unknown key, an absent or empty text and a text that is no date all give none. Since
// fromKey() does not accept keys of computed fields, an operand cannot lead back into another
// computed field, and evaluation cannot recurse.
std::optional<QDate> resolve(const QHItemDateOperand &operand, const QHItem &item, const QHItemMoment &moment)
{
    if (operand.kind == QHItemDateOperand::Kind::now)
        return moment.calendar.day(moment.now);
    const std::optional<QHItemField> field = QHItemField::fromKey(operand.key);
    if (!field)
        return std::nullopt;
    const std::optional<QString> value = field->value(item, moment);
    if (!value || value->isEmpty())
        return std::nullopt;
    return QHItemComputedEvaluator::itemDate(*value);
}

// Built through key() so that the presets' operands compare equal to the keys of the fields passed
// to presets().
QString builtInKey(QHItemField::BuiltIn field)
{
    return QHItemField(QHItemField::Case { field }).key();
}

} // namespace

QString QHItemDateOperand::displayName() const
{
    if (kind == Kind::now)
        return QStringLiteral("Today");
    const std::optional<QHItemField> named = QHItemField::fromKey(key);
    return named ? named->headerLabel() : key;
}

QJsonObject QHItemDateOperand::toJson() const
{
    if (kind == Kind::field)
        return QHJsonTagged::object(u"field", { { QStringLiteral("key"), key } });
    return QHJsonTagged::object(u"now", {});
}

QHItemDateOperand QHItemDateOperand::fromJson(const QJsonValue &json)
{
    const auto [index, payload] = QHJsonTagged::caseOf(json, kOperandCases);
    if (index == 0)
        return now();
    return field(QHViewJson::string(payload, QLatin1StringView("key")));
}

QJsonObject QHItemComputedExpression::toJson() const
{
    if (kind == Kind::daysBetween) {
        return QHJsonTagged::object(
            u"daysBetween", { { QStringLiteral("from"), from.toJson() }, { QStringLiteral("to"), to.toJson() } });
    }
    return QHJsonTagged::object(u"depth", {});
}

QHItemComputedExpression QHItemComputedExpression::fromJson(const QJsonValue &json)
{
    const auto [index, payload] = QHJsonTagged::caseOf(json, kExpressionCases);
    // Position 1 is "depth"; otherwise both ends are required.
    if (index == 1)
        return depth();
    return daysBetween(QHItemDateOperand::fromJson(member(payload, QLatin1StringView("from"))),
        QHItemDateOperand::fromJson(member(payload, QLatin1StringView("to"))));
}

QJsonObject QHItemComputed::toJson() const
{
    return { { QStringLiteral("id"), QHUuidText::canonical(id) }, { QStringLiteral("label"), label },
        { QStringLiteral("expression"), expression.toJson() } };
}

QHItemComputed QHItemComputed::fromJson(const QJsonValue &json)
{
    using namespace QHViewJson;
    const QJsonObject computed = object(json);
    return { uuid(computed, QLatin1StringView("id")), string(computed, QLatin1StringView("label")),
        QHItemComputedExpression::fromJson(member(computed, QLatin1StringView("expression"))) };
}

// Ids are made anew on each call, so presets from two calls are never equal even where their
// labels and expressions are.
QList<QHItemComputed> QHItemComputed::presets(const QList<QHItemField> &dateFields)
{
    using E = QHItemComputedExpression;
    using D = QHItemDateOperand;
    QList<QHItemComputed> list {
        { QUuid::createUuid(), QStringLiteral("Days Until Due"),
            E::daysBetween(D::now(), D::field(builtInKey(QHItemField::BuiltIn::due))) },
        { QUuid::createUuid(), QStringLiteral("Days Since Completed"),
            E::daysBetween(D::field(builtInKey(QHItemField::BuiltIn::doneDate)), D::now()) },
        { QUuid::createUuid(), QStringLiteral("Depth"), E::depth() },
    };
    for (const QHItemField &field : dateFields) {
        const QString key = field.key();
        // Checks the growing list, so a field given twice is added once: due, Start, Start adds a
        // single "Days Since Start", because due is covered by the first preset. Depth has no
        // operand key and so matches no field.
        const bool counted = std::any_of(
            list.cbegin(), list.cend(), [&](const QHItemComputed &computed) { return fieldOperand(computed) == key; });
        if (!counted) {
            list.append({ QUuid::createUuid(), QStringLiteral("Days Since ") + field.headerLabel(),
                E::daysBetween(D::field(key), D::now()) });
        }
    }
    return list;
}

// The operands are hashed even for a depth, where equality compares them too.
size_t qHash(const QHItemComputed &computed, size_t seed)
{
    const QHItemComputedExpression &e = computed.expression;
    return qHashMulti(
        seed, computed.id, computed.label, int(e.kind), int(e.from.kind), e.from.key, int(e.to.kind), e.to.key);
}

std::optional<QDate> QHItemComputedEvaluator::itemDate(const QString &text)
{
    // The formatter's own calendar also turns the instant back into a day, so both steps use the
    // same zone and the written day is kept.
    const QHDateOnly::Formatter &local = QHDateOnly::local();
    std::optional<QDateTime> date = local.date(text);
    // Lets a date with a time after it count: "2024-03-05T14:00" is read as "2024-03-05". A text
    // of ten characters or fewer would only be tried again unchanged.
    if (!date && text.size() > 10)
        date = local.date(text.left(10));
    if (!date)
        return std::nullopt;
    return local.calendar().day(*date);
}

std::optional<QString> QHItemComputedEvaluator::evaluate(const QHItemComputed &computed, const QHItem &item,
    const QList<QHPropertyDefinition> &properties, const QHItemMoment &moment)
{
    Q_UNUSED(properties);
    // A top-level item has an empty context and gives "0", not none.
    if (computed.expression.kind == QHItemComputedExpression::Kind::depth)
        return QString::number(item.context.size());
    const std::optional<QDate> from = resolve(computed.expression.from, item, moment);
    if (!from)
        return std::nullopt;
    const std::optional<QDate> to = resolve(computed.expression.to, item, moment);
    if (!to)
        return std::nullopt;
    // From 2024-03-01 to 2024-03-05 gives "4"; with the ends swapped it gives "-4".
    return QString::number(from->daysTo(*to));
}
