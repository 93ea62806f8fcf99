/*
 * Filters, sorts and groups items for a view, working on positions in the given list until the
 * order is settled. The rules pick the positions, each sort value is then read once into a form
 * that is cheap to compare, and the items are copied in sorted order. Grouping walks that sorted
 * result, so items inside a group keep the sort order, and the groups themselves are ordered
 * separately. Both orders follow one scheme: compare by the field's reading when both texts have
 * one, else by localized text order.
 */
#include "QHItemViewExecutor.h"

#include "QHCore/DatabaseViews/QHItemRuleEvaluator.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHPlatform/QHNameOrder.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace QHItemViewExecutor {

namespace {

using Builtin = QHItemField::BuiltIn;

// How the values of a field read before they fall back to the text order.
enum class Reading { none, day, integer, number };

// Built-in fields are decided by name and attributes are text; for the remaining kinds the shape
// decides, which for a property depends on the definitions passed in.
Reading readingOf(const QHItemField &field, const QList<QHPropertyDefinition> &properties)
{
    if (const auto *builtIn = std::get_if<Builtin>(&field.value())) {
        if (*builtIn == Builtin::due || *builtIn == Builtin::doneDate)
            return Reading::day;
        if (*builtIn == Builtin::priority)
            return Reading::integer;
        return Reading::none;
    }
    if (std::holds_alternative<QHItemField::Attribute>(field.value()))
        return Reading::none;
    return field.shape(properties).kind == QHItemFieldShape::Kind::number ? Reading::number : Reading::none;
}

// The value's reading as a number to compare; none when it does not read.
std::optional<double> read(Reading reading, const QString &text)
{
    switch (reading) {
    case Reading::none:
        return std::nullopt;
    case Reading::day:
        // Julian day numbers rise by one per day and are exact as doubles. A text that carries a
        // time, such as "2024-05-03T14:05", is not a plain day and gives none, so it is compared
        // as text.
        if (const auto day = QHItemRuleEvaluator::localDay(text))
            return double(day->toJulianDay());
        return std::nullopt;
    case Reading::integer:
        // Integers past 2^53 lose their last digits as doubles; the exact comparison is below.
        if (const auto n = QHItemRuleEvaluator::decimalInteger(text))
            return double(*n);
        return std::nullopt;
    case Reading::number:
        // NaN is turned away because it compares false with every number; it would seem equal to
        // all of them and break the ordering that the sort relies on.
        if (const auto n = QHPropertyValueText::plainNumber(text); n && !std::isnan(*n))
            return *n;
        return std::nullopt;
    }
    return std::nullopt;
}

// -1, 0 or 1 for two read values; integers compare exactly.
int compareRead(Reading reading, double a, double b, const QString &textA, const QString &textB)
{
    // 9007199254740992 and 9007199254740993 become the same double, so a tie is settled on the
    // texts. Doubles that differ are already in the right order, since rounding never swaps two
    // integers. Both texts were read as integers to get here, so the dereferences hold a value.
    if (reading == Reading::integer && a == b) {
        const qint64 x = *QHItemRuleEvaluator::decimalInteger(textA);
        const qint64 y = *QHItemRuleEvaluator::decimalInteger(textB);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareCodePoints(const QString &a, const QString &b)
{
    // Comparing UTF-16 units would put characters stored as surrogate pairs before some lower code
    // points, such as U+1F600 before U+FF01; full code points avoid that.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())
        ? -1
        : (std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end()) ? 1 : 0);
}

// One item's sort value, made once.
struct SortValue {
    // No text means the item has no value, and no number means the text did not read. The
    // collation key is filled only when some value in the run needs the text order.
    std::optional<QString> text;
    std::optional<double> number;
    std::optional<QCollatorSortKey> collation;
};

// Whether a goes before b in ascending value order; neither for equal or incomparable values.
bool less(Reading reading, const SortValue &a, const SortValue &b)
{
    // Both texts must be present; the sort deals with missing ones first. Unless both values have
    // a number, both must have a collation key, which execute ensures by making keys for all
    // values as soon as one does not read.
    if (*a.text == *b.text)
        return false;
    if (a.number && b.number)
        return compareRead(reading, *a.number, *b.number, *a.text, *b.text) < 0;
    return a.collation->compare(*b.collation) < 0;
}

// For date fields a time after the day is cut off, so "2024-05-03T09:00" and "2024-05-03T14:05"
// share the group "2024-05-03". A text that does not begin with a valid day stays whole and forms
// its own group.
QString groupKeyOf(const QString &value, bool isDate)
{
    if (!isDate)
        return value;
    if (QHItemRuleEvaluator::localDay(value))
        return value;
    if (value.size() > 10 && QHItemRuleEvaluator::localDay(value.left(10)))
        return value.left(10);
    return value;
}

} // namespace

bool valueLess(
    const QHItemField &field, const QString &a, const QString &b, const QList<QHPropertyDefinition> &properties)
{
    if (a == b)
        return false;
    // The same order as less, but read afresh on each call. That suits the few group keys; the
    // item sort prepares its values beforehand instead.
    const Reading reading = readingOf(field, properties);
    const std::optional<double> x = read(reading, a);
    const std::optional<double> y = read(reading, b);
    if (x && y)
        return compareRead(reading, *x, *y, a, b) < 0;
    return QHNameOrder::localizedStandard().compare(a, b) < 0;
}

QHItemViewResult execute(const QHItemView &view, const QList<QHItem> &items,
    const QList<QHPropertyDefinition> &properties, const QHItemMoment &moment)
{
    QHItemRuleEvaluator::Resolving lookup;
    // Rules find computed fields through this table. Inserting replaces, so of several columns
    // with one key the last is what the rules see.
    for (const QHItemColumn &column : view.columns)
        lookup.insert(column.field.key(), column.field);
    const QHItemRuleEvaluator::QHItemRuleSet rules(view.filterRules, view.filterCombiner, properties, lookup, moment);

    // Positions in the given list: the items are copied once, into the result.
    std::vector<qsizetype> order;
    order.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (rules.matches(items.at(i)))
            order.push_back(i);
    }

    QHItemViewResult result;
    if (const std::optional<QHItemField> sortField = view.field(view.sortKey)) {
        const Reading reading = readingOf(*sortField, properties);
        // Sized for all the given items, not just those kept, so that a position from order
        // indexes it directly.
        std::vector<SortValue> values(size_t(items.size()));
        // Items share their texts (days, priorities): each text is read once.
        QHash<QString, std::optional<double>> readings;
        bool needsCollation = reading == Reading::none;
        for (qsizetype i : order) {
            SortValue &value = values[size_t(i)];
            value.text = sortField->value(items.at(i), moment);
            if (value.text && reading != Reading::none) {
                // Failed readings are cached too, as none, so an unreadable text is also tried
                // only once.
                auto found = readings.constFind(*value.text);
                if (found == readings.cend())
                    found = readings.insert(*value.text, read(reading, *value.text));
                value.number = *found;
            }
            // A single present value without a number is enough, because comparing it with any
            // other value uses the text order and so needs keys on both sides.
            needsCollation = needsCollation || (value.text && !value.number);
        }
        if (needsCollation) {
            const QCollator collator = QHNameOrder::localizedStandard();
            for (qsizetype i : order) {
                SortValue &value = values[size_t(i)];
                if (value.text)
                    value.collation = collator.sortKey(*value.text);
            }
        }
        const bool ascending = view.sortAscending;
        std::stable_sort(order.begin(), order.end(), [&](qsizetype i, qsizetype j) {
            const SortValue &x = values[size_t(i)];
            const SortValue &y = values[size_t(j)];
            // Decided before the direction is looked at, which keeps items without a value last in
            // descending order too.
            if (!x.text || !y.text)
                return x.text && !y.text;
            // Descending swaps the arguments instead of negating the result. Negation would make
            // equal values each precede the other, which is not a valid ordering for the sort and
            // would lose the stability of ties.
            return ascending ? less(reading, x, y) : less(reading, y, x);
        });
    }
    result.items.reserve(qsizetype(order.size()));
    for (qsizetype i : order)
        result.items.append(items.at(i));

    const std::optional<QHItemField> groupField = view.field(view.groupKey);
    if (!groupField)
        return result;
    const bool isDate = groupField->shape(properties).kind == QHItemFieldShape::Kind::date;
    QHash<QString, qsizetype> groupIndex;
    QList<QHItemGroup> groups;
    QList<QHItem> unset;
    for (const QHItem &item : std::as_const(result.items)) {
        const std::optional<QString> value = groupField->value(item, moment);
        // An empty text counts as unset for grouping, although the sort above treats it as a
        // present value.
        if (!value || value->isEmpty()) {
            unset.append(item);
            continue;
        }
        const QString key = groupKeyOf(*value, isDate);
        // The hash holds indexes into groups, not pointers, since appending a group can move the
        // list's storage.
        auto found = groupIndex.constFind(key);
        if (found == groupIndex.cend()) {
            found = groupIndex.insert(key, groups.size());
            groups.append({ key, {} });
        }
        groups[*found].items.append(item);
    }
    QStringList preferred;
    for (const QHItemChoice &choice : groupField->choices(properties))
        preferred.append(choice.value);
    QStringList keys;
    for (const QHItemGroup &group : std::as_const(groups))
        keys.append(*group.value);
    std::vector<qsizetype> groupOrder(size_t(groups.size()));
    std::iota(groupOrder.begin(), groupOrder.end(), 0);
    std::stable_sort(groupOrder.begin(), groupOrder.end(), [&](qsizetype i, qsizetype j) {
        const QString &a = keys.at(i);
        const QString &b = keys.at(j);
        const qsizetype x = preferred.indexOf(a);
        const qsizetype y = preferred.indexOf(b);
        if (x >= 0 && y >= 0)
            return x < y;
        if (x >= 0 || y >= 0)
            return x >= 0;
        if (valueLess(*groupField, a, b, properties))
            return true;
        if (valueLess(*groupField, b, a, properties))
            return false;
        // Neither before the other ("4" and "04"): the code points decide, whatever came first.
        return compareCodePoints(a, b) < 0;
    });
    QList<QHItemGroup> ordered;
    ordered.reserve(groups.size() + 1);
    // Each position occurs once in groupOrder, so no group is moved from twice. The comparator
    // read the separate keys list and has finished by now.
    for (qsizetype i : groupOrder)
        ordered.append(std::move(groups[i]));
    if (!unset.isEmpty())
        ordered.append({ std::nullopt, std::move(unset) });
    // Set even when no item passed, so a grouping view yields an empty list while a view without
    // grouping yields none.
    result.groups = std::move(ordered);
    return result;
}

} // namespace QHItemViewExecutor
