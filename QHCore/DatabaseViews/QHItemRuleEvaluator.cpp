/*
 * Decides which items pass the filter rules of a view. A rule set prepares its rules once, looking
 * up the field, its kind and the folded operand, and then tests any number of items against them.
 * Each test reads the item's value, settles missing values and the source field first, and hands
 * the rest to the number, date or text comparison. The moment is fixed when the set is built, so
 * all its items are measured against the same now. The free functions at the end build a set for a
 * single call, so a caller with many items does better to keep one set.
 */
#include "QHItemRuleEvaluator.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHPlatform/QHUnicode.h"

#include <charconv>
#include <limits>

namespace QHItemRuleEvaluator {

namespace {

using Op = QHItemRuleOperator;
using Kind = QHItemFieldShape::Kind;

// Both sides must read as numbers, or the rule fails for every operator: "abc" is not matched by
// "is not 5" either.
bool numberTest(const QString &value, const QString &operand, Op op)
{
    const std::optional<double> lhs = QHPropertyValueText::plainNumber(value);
    const std::optional<double> rhs = QHPropertyValueText::plainNumber(operand);
    if (!lhs || !rhs)
        return false;
    switch (op) {
    case Op::equals:
        return *lhs == *rhs;
    case Op::notEquals:
        return *lhs != *rhs;
    case Op::greaterThan:
        return *lhs > *rhs;
    case Op::lessThan:
        return *lhs < *rhs;
    default:
        return false;
    }
}

bool dateTest(const QString &value, const QString &operand, Op op, const QHItemMoment &moment)
{
    const std::optional<QDate> day = localDay(value);
    if (!day)
        return false;
    const QDate today = moment.calendar.day(moment.now);
    // Falls back to today when the sum leaves the range of dates.
    const auto added = [&](qint64 days) {
        const QDate result = today.addDays(days);
        return result.isValid() ? result : today;
    };
    switch (op) {
    case Op::onDate:
    case Op::before:
    case Op::after: {
        const std::optional<QDate> ruleDay = localDay(operand);
        if (!ruleDay)
            return false;
        if (op == Op::onDate)
            return *day == *ruleDay;
        return op == Op::before ? *day < *ruleDay : *day > *ruleDay;
    }
    case Op::isOverdue:
        return *day < today;
    case Op::isToday:
        return *day == today;
    case Op::isThisWeek:
        // A week here is seven days counted from today, not a calendar week. On 10 June this week
        // is 10 to 16 June and next week 17 to 23 June.
        return today <= *day && *day < added(7);
    case Op::isNextWeek:
        return added(7) <= *day && *day < added(14);
    case Op::withinNextDays:
    case Op::withinLastDays: {
        const std::optional<qint64> n = decimalInteger(operand);
        if (!n)
            return false;
        // Both ends count: 3 on 10 June covers 10 to 13 June, and 0 covers only today. A negative
        // count puts the end before today and so matches nothing, as does a count that runs past
        // the range of dates.
        if (op == Op::withinNextDays) {
            const QDate end = today.addDays(*n);
            return end.isValid() && today <= *day && *day <= end;
        }
        // The smallest 64-bit count has no negation: it holds for no day, as any negative count.
        if (*n == std::numeric_limits<qint64>::min())
            return false;
        const QDate start = today.addDays(-*n);
        return start.isValid() && start <= *day && *day <= today;
    }
    default:
        return false;
    }
}

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The wanted text must come in already folded, while the value is folded here. An empty wanted
// text is contained in nothing, so "contains" fails and "does not contain" holds.
bool textTest(const QString &value, const QString &wanted, Op op, bool isRowText)
{
    // ASCII lower-cases alike everywhere and has no other spellings: compared in place.
    if (!isRowText && isAscii(value) && isAscii(wanted)) {
        bool hit = false;
        if (op == Op::equals || op == Op::notEquals)
            hit = value.compare(wanted, Qt::CaseInsensitive) == 0;
        else if (op == Op::contains || op == Op::notContains)
            hit = !wanted.isEmpty() && value.contains(wanted, Qt::CaseInsensitive);
        else
            return false;
        return (op == Op::equals || op == Op::contains) ? hit : !hit;
    }
    // Row text is tried as stored and also with its inline markup flattened, so a phrase broken up
    // by markup can still be found.
    QStringList candidates { value };
    if (isRowText) {
        const QString plain = QHBikeTaskScanner::flatteningInlineMarkup(value);
        if (plain != value)
            candidates.append(plain);
    }
    const bool substring = op == Op::contains || op == Op::notContains;
    // Operators meant for dates or numbers must leave here, since the negation at the end would
    // turn their miss into a match.
    if (!substring && op != Op::equals && op != Op::notEquals)
        return false;
    bool hit = false;
    for (const QString &candidate : std::as_const(candidates)) {
        const QString text = folded(candidate);
        if (substring ? (!wanted.isEmpty() && text.contains(wanted)) : text == wanted) {
            hit = true;
            break;
        }
    }
    // The negation covers all candidates together: "is not" holds only if neither form of the text
    // equals the wanted one.
    return (op == Op::equals || op == Op::contains) ? hit : !hit;
}

} // namespace

// Takes one optional sign and ASCII digits, nothing else: "+7" gives 7 and "-7" gives -7, while
// "+-7", " 7" and "" give none.
std::optional<qint64> decimalInteger(QStringView text)
{
    QStringView digits = text;
    const bool plus = digits.startsWith(QLatin1Char('+'));
    if (plus || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    // std::from_chars reads a minus but no plus, so the plus is cut off first. A number too large
    // for 64 bits comes back as an error and gives none.
    const QByteArray bytes = (plus ? text.mid(1) : text).toLatin1();
    qint64 value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (error != std::errc() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<QDate> localDay(const QString &text)
{
    const QHDateOnly::Formatter &local = QHDateOnly::local();
    const std::optional<QDateTime> date = local.date(text);
    if (!date)
        return std::nullopt;
    return local.calendar().day(*date);
}

// The canonical form is taken again after lower-casing, which can leave a text that is no longer
// canonical. Operand and value must both pass through here to compare alike.
QString folded(const QString &text)
{
    return isAscii(text) ? text.toLower() : QHUnicode::canonical(QHUnicode::canonical(text).toLower());
}

struct QHItemRuleSet::Rule {
    std::optional<QHItemField> field;
    Op op = Op::equals;
    QString operand;
    QString foldedOperand;
    Kind kind = Kind::text;
    bool isSource = false;
    bool isRowText = false;

    bool matches(const QHItem &item, const QHItemMoment &moment) const
    {
        // A rule whose key names no field lets every item through: it changes nothing when all
        // rules must hold, but when any may hold it admits everything.
        if (!field)
            return true;
        std::optional<QString> value = field->value(item, moment);
        // An empty text counts as no value, so the emptiness tests treat both alike.
        if (value && value->isEmpty())
            value.reset();
        // An outline row can be named by its source value or by its file name, compared exactly,
        // case included. This stands before the missing-value check so that the file name still
        // counts when the value is missing.
        if (isSource && item.source.asBikeRow() && (op == Op::equals || op == Op::notEquals)) {
            const bool named = (value && *value == operand) || item.source.outlineFileName() == operand;
            return op == Op::equals ? named : !named;
        }
        if (op == Op::isEmpty)
            return !value;
        if (op == Op::isNotEmpty)
            return value.has_value();
        // A missing value fails the negative operators too: an item without a priority isn't
        // matched by "is not high".
        if (!value)
            return false;
        switch (kind) {
        case Kind::number:
            return numberTest(*value, operand, op);
        case Kind::date:
            return dateTest(*value, operand, op, moment);
        case Kind::text:
        case Kind::choice:
            break;
        }
        return textTest(*value, foldedOperand, op, isRowText);
    }
};

QHItemRuleSet::QHItemRuleSet(const QList<QHItemRule> &rules, QHSavedQuery::Combiner combiner,
    const QList<QHPropertyDefinition> &properties, const Resolving &resolving, QHItemMoment moment)
    : m_combiner(combiner)
    , m_moment(std::move(moment))
{
    for (const QHItemRule &rule : rules) {
        Rule &ready = m_rules.emplace_back();
        // The caller's map goes first. It is the only way to reach a computed field, as fromKey
        // gives none for those keys.
        if (const auto found = resolving.constFind(rule.fieldKey); found != resolving.cend())
            ready.field = *found;
        else
            ready.field = QHItemField::fromKey(rule.fieldKey);
        ready.op = rule.op;
        ready.operand = rule.value;
        ready.foldedOperand = folded(rule.value);
        if (ready.field) {
            ready.kind = ready.field->shape(properties).kind;
            ready.isSource = ready.field->value() == QHItemField::Case { QHItemField::BuiltIn::source };
            ready.isRowText = ready.field->value() == QHItemField::Case { QHItemField::BuiltIn::text };
        }
    }
}

// Defined here because Rule is a complete type only in this file, and destroying the stored rules
// needs that.
QHItemRuleSet::~QHItemRuleSet() = default;

bool QHItemRuleSet::matches(const QHItem &item) const
{
    // Without this an empty set would reject every item under the any combiner.
    if (m_rules.empty())
        return true;
    for (const Rule &rule : m_rules) {
        const bool holds = rule.matches(item, m_moment);
        if (m_combiner == QHSavedQuery::Combiner::any && holds)
            return true;
        if (m_combiner == QHSavedQuery::Combiner::all && !holds)
            return false;
    }
    // Reaching the end means that no rule failed under all, or that none held under any.
    return m_combiner == QHSavedQuery::Combiner::all;
}

bool matches(const QHItem &item, const QHItemRule &rule, const QList<QHPropertyDefinition> &properties,
    const Resolving &resolving, const QHItemMoment &moment)
{
    return QHItemRuleSet({ rule }, QHSavedQuery::Combiner::all, properties, resolving, moment).matches(item);
}

bool matches(const QHItem &item, const QList<QHItemRule> &rules, QHSavedQuery::Combiner combiner,
    const QList<QHPropertyDefinition> &properties, const Resolving &resolving, const QHItemMoment &moment)
{
    return QHItemRuleSet(rules, combiner, properties, resolving, moment).matches(item);
}

} // namespace QHItemRuleEvaluator
