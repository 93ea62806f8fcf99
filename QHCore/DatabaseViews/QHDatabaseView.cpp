/*
 * Holds the columns, filters and sorting of a saved database view, and converts them to and from
 * JSON. Encoding builds a JSON object from the view and its parts; decoding checks the parts in
 * turn and leaves by exception at the first bad one, which the outermost decoder turns into an
 * empty result. Sort and group settings refer to columns by text keys, so renaming a property has
 * to rewrite these keys along with columns, expressions and rules. Property names are matched by
 * canonical Unicode form throughout the search and the rename.
 */
#include "QHDatabaseView.h"

#include "QHCore/DatabaseViews/QHViewJson.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHOverloaded.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QSet>

#include <array>

namespace {

using namespace QHViewJson;
using Column = QHDatabaseColumn;

// One built-in column's stored name and its heading. The stored name appears in saved views and
// sort keys, so changing it would orphan existing data, while the label is only for display.
struct BuiltInName {
    const char16_t *raw;
    const char16_t *label;
};

// The position in this table is the numeric value of the column's enum case, as the casts in both
// directions assume. Entries must therefore keep the enum's order: index 0 is "title".
constexpr std::array<BuiltInName, 10> kBuiltIns { {
    { u"title", u"Title" },
    { u"dateModified", u"Modified" },
    { u"dateCreated", u"Created" },
    { u"tags", u"Tags" },
    { u"activeTaskCount", u"Active Tasks" },
    { u"doneTaskCount", u"Done Tasks" },
    { u"overdueTaskCount", u"Overdue Tasks" },
    { u"wordCount", u"Words" },
    { u"size", u"Size" },
    { u"isFavourite", u"Favourite" },
} };

// The order matters to the decoder, which switches on the index found here: 0 is a built-in
// column, 1 a user property, 2 a computed column, and 3 an item field.
constexpr std::array<const char16_t *, 4> kKindCases { u"builtIn", u"userProperty", u"computed", u"item" };

// Indexed by the operator's enum value, so the order here and in the enum must agree.
constexpr std::array<const char16_t *, 8> kOperators { u"is", u"isNot", u"contains", u"doesNotContain", u"isEmpty",
    u"isNotEmpty", u"greaterThan", u"lessThan" };

// Names that differ only in how an accent is encoded are the same: "é" as one code point equals
// "e" followed by a combining accent. Case still counts. The plain comparison comes first to spare
// the normalisation when the strings are identical.
bool sameName(const QString &a, const QString &b)
{
    return a == b || QHUnicode::canonical(a) == QHUnicode::canonical(b);
}

QHSavedQuery::Combiner combiner(const QJsonObject &object, QLatin1StringView key)
{
    return raw(object, key, [](const QString &t) { return QHSavedQuery::combinerFromRawValue(t); });
}

// Spaces and tabs only: a line break counts as something.
bool onlySpacesAndTabs(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

QList<QHQueryRule> withoutBlank(const QList<QHQueryRule> &rules)
{
    QList<QHQueryRule> kept;
    for (const QHQueryRule &rule : rules) {
        if (!rule.isBlank())
            kept.append(rule);
    }
    return kept;
}

// Recognises a property in both kinds of column key, "prop:Name" for a note property and
// "item:prop:Name" for an item's property. The offsets 5 and 10 are the lengths of these prefixes.
// An absent key matches nothing.
bool isPropertyKey(const std::optional<QString> &key, const QString &name)
{
    if (!key)
        return false;
    return (key->startsWith(QLatin1StringView("prop:")) && sameName(key->mid(5), name))
        || (key->startsWith(QLatin1StringView("item:prop:")) && sameName(key->mid(10), name));
}

// Keeps the prefix and replaces the name, so with "State" renamed to "Status", "item:prop:State"
// becomes "item:prop:Status". Keys of other columns, and an absent key, come back unchanged.
std::optional<QString> renamedKey(const std::optional<QString> &key, const QString &from, const QString &to)
{
    if (!key)
        return key;
    if (key->startsWith(QLatin1StringView("prop:")) && sameName(key->mid(5), from))
        return QStringLiteral("prop:") + to;
    if (key->startsWith(QLatin1StringView("item:prop:")) && sameName(key->mid(10), from))
        return QStringLiteral("item:prop:") + to;
    return key;
}

} // namespace

// Equality follows canonical form, so the hash of a column must use that form too; otherwise equal
// columns could land in different buckets.
bool operator==(const QHDatabaseColumn::UserProperty &a, const QHDatabaseColumn::UserProperty &b)
{
    return sameName(a.name, b.name);
}

const QList<Column::BuiltInColumn> &QHDatabaseColumn::allBuiltInColumns()
{
    // Built on first use and kept for the life of the process, which makes the returned reference
    // lasting.
    static const QList<BuiltInColumn> cases = [] {
        QList<BuiltInColumn> list;
        for (size_t i = 0; i < kBuiltIns.size(); ++i)
            list.append(BuiltInColumn(i));
        return list;
    }();
    return cases;
}

QString QHDatabaseColumn::rawValue(BuiltInColumn column)
{
    return QString::fromUtf16(kBuiltIns[size_t(column)].raw);
}

// The comparison is exact and case-sensitive; an unknown name gives none, leaving the caller to
// decide whether that is an error.
std::optional<Column::BuiltInColumn> QHDatabaseColumn::builtInFromRawValue(QStringView raw)
{
    for (size_t i = 0; i < kBuiltIns.size(); ++i) {
        if (raw == QStringView(kBuiltIns[i].raw))
            return BuiltInColumn(i);
    }
    return std::nullopt;
}

QString QHDatabaseColumn::headerLabel() const
{
    return std::visit(QHOverloaded {
                          [](BuiltInColumn c) { return QString::fromUtf16(kBuiltIns[size_t(c)].label); },
                          [](const UserProperty &p) { return p.name; },
                          [](const QHComputedColumn &c) { return c.label; },
                          [](const QHItemField &f) { return f.headerLabel(); },
                      },
        kind);
}

// The prefix keeps the kinds apart, so a user property named "title" has the key "prop:title" and
// does not clash with "built:title". Computed columns use their id, so relabelling one leaves its
// key alone. Property keys contain the name and must be rewritten on a rename.
QString QHDatabaseColumn::sortKey() const
{
    return std::visit(
        QHOverloaded {
            [](BuiltInColumn c) { return QStringLiteral("built:") + rawValue(c); },
            [](const UserProperty &p) { return QStringLiteral("prop:") + p.name; },
            [](const QHComputedColumn &c) { return QStringLiteral("comp:") + QHUuidText::canonical(c.id); },
            [](const QHItemField &f) { return QStringLiteral("item:") + f.key(); },
        },
        kind);
}

QJsonObject QHDatabaseColumn::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), QHUuidText::canonical(id));
    object.insert(QStringLiteral("kind"),
        std::visit(QHOverloaded {
                       [](BuiltInColumn c) {
                           // Each kind is stored under its case name with a payload object. The
                           // payload's member is "_0", except for a user property, whose member is
                           // "name"; the decoder below depends on this difference.
                           return QHJsonTagged::object(u"builtIn", { { QStringLiteral("_0"), rawValue(c) } });
                       },
                       [](const UserProperty &p) {
                           return QHJsonTagged::object(u"userProperty", { { QStringLiteral("name"), p.name } });
                       },
                       [](const QHComputedColumn &c) {
                           return QHJsonTagged::object(u"computed", { { QStringLiteral("_0"), c.toJson() } });
                       },
                       [](const QHItemField &f) {
                           return QHJsonTagged::object(u"item", { { QStringLiteral("_0"), f.toJson() } });
                       },
                   },
            kind));
    insertWidth(object, width);
    return object;
}

QHDatabaseColumn QHDatabaseColumn::fromJson(const QJsonValue &json)
{
    const QJsonObject object = QHViewJson::object(json);
    QHDatabaseColumn column;
    column.id = uuid(object, QLatin1StringView("id"));
    if (!object.contains(QLatin1StringView("kind")))
        fail(QHJsonCodingError::Case::missingKey, QStringLiteral("No value for the key \"kind\"."));
    // Yields the position of the case name in the list above together with that case's payload.
    const auto [index, payload] = QHJsonTagged::caseOf(object.value(QLatin1StringView("kind")), kKindCases);
    const QJsonValue inner = payload.value(QLatin1StringView(index == 1 ? "name" : "_0"));
    // Checked for every kind before the switch, so the nested decoders below are not handed an
    // undefined value.
    if (inner.isUndefined())
        fail(QHJsonCodingError::Case::missingKey, QStringLiteral("A column kind holds no value."));
    switch (index) {
    case 0:
        column.kind = raw(payload, QLatin1StringView("_0"), [](const QString &t) { return builtInFromRawValue(t); });
        break;
    case 1:
        column.kind = UserProperty { string(payload, QLatin1StringView("name")) };
        break;
    case 2:
        column.kind = QHComputedColumn::fromJson(inner);
        break;
    default:
        column.kind = QHItemField::fromJson(inner);
        break;
    }
    column.width = QHViewJson::width(object);
    return column;
}

// Mixes in the kind's index as well as its content, so columns of different kinds with like
// content tend to hash apart.
size_t qHash(const QHDatabaseColumn &column, size_t seed)
{
    seed = qHashMulti(seed, column.id, column.kind.index());
    seed = std::visit(
        QHOverloaded {
            [seed](QHDatabaseColumn::BuiltInColumn c) { return qHash(int(c), seed); },
            [seed](const QHDatabaseColumn::UserProperty &p) { return qHash(QHUnicode::canonical(p.name), seed); },
            [seed](const QHComputedColumn &c) { return qHash(c, seed); },
            [seed](const QHItemField &f) { return qHash(f, seed); },
        },
        column.kind);
    seed = qHash(column.width.has_value(), seed);
    // 0.0 and -0.0 compare equal, so both are hashed as 0.0. Whether a width is present was mixed
    // in above, which tells a missing width from a width of zero.
    return column.width ? qHash(*column.width == 0 ? 0.0 : *column.width, seed) : seed;
}

const QList<QHPropertyFilterRule::Operator> &QHPropertyFilterRule::allOperators()
{
    static const QList<Operator> cases = [] {
        QList<Operator> list;
        for (size_t i = 0; i < kOperators.size(); ++i)
            list.append(Operator(i));
        return list;
    }();
    return cases;
}

QString QHPropertyFilterRule::rawValue(Operator op)
{
    return QString::fromUtf16(kOperators[size_t(op)]);
}

std::optional<QHPropertyFilterRule::Operator> QHPropertyFilterRule::operatorFromRawValue(QStringView raw)
{
    for (size_t i = 0; i < kOperators.size(); ++i) {
        if (raw == QStringView(kOperators[i]))
            return Operator(i);
    }
    return std::nullopt;
}

// A rule is blank when its operator needs a value and none was typed. The emptiness operators use
// no value, and "is" or "isNot" with an empty value still counts as a rule, so these are not
// blank.
bool QHPropertyFilterRule::isBlank() const
{
    switch (op) {
    case Operator::contains:
    case Operator::doesNotContain:
    case Operator::greaterThan:
    case Operator::lessThan:
        return onlySpacesAndTabs(value);
    default:
        return false;
    }
}

QJsonObject QHPropertyFilterRule::toJson() const
{
    return { { QStringLiteral("propertyName"), propertyName }, { QStringLiteral("op"), rawValue(op) },
        { QStringLiteral("value"), value } };
}

QHPropertyFilterRule QHPropertyFilterRule::fromJson(const QJsonValue &json)
{
    const QJsonObject rule = object(json);
    return { string(rule, QLatin1StringView("propertyName")),
        raw(rule, QLatin1StringView("op"), [](const QString &t) { return operatorFromRawValue(t); }),
        string(rule, QLatin1StringView("value")) };
}

size_t qHash(const QHPropertyFilterRule &rule, size_t seed)
{
    return qHashMulti(seed, rule.propertyName, int(rule.op), rule.value);
}

const QList<QHDatabaseColumn> &QHDatabaseView::defaultColumns()
{
    // The ids are created once per process: repeated calls return the same columns with the same
    // ids, but another run has different ones. Copies made from this list share these ids as well.
    static const QList<QHDatabaseColumn> columns = [] {
        using B = QHDatabaseColumn::BuiltInColumn;
        QList<QHDatabaseColumn> list;
        list.append({ QUuid::createUuid(), B::title, 300.0 });
        for (B column : { B::dateModified, B::tags, B::activeTaskCount, B::wordCount })
            list.append({ QUuid::createUuid(), column, std::nullopt });
        return list;
    }();
    return columns;
}

const QList<QHDatabaseColumn> &QHDatabaseView::defaultBikeColumns()
{
    // As with the default note columns, the ids are fixed at first use and last for this process
    // only.
    static const QList<QHDatabaseColumn> columns = [] {
        using F = QHItemField::BuiltIn;
        const std::array<std::pair<F, double>, 6> fields { { { F::text, 340 }, { F::status, 90 }, { F::due, 110 },
            { F::priority, 80 }, { F::source, 180 }, { F::context, 220 } } };
        QList<QHDatabaseColumn> list;
        for (const auto &[field, width] : fields)
            list.append({ QUuid::createUuid(), QHItemField(field), width });
        return list;
    }();
    return columns;
}

// Works on a copy and leaves this view as it is. The order of the remaining rules is kept, and
// item filter rules are passed through unfiltered.
QHDatabaseView QHDatabaseView::withoutBlankRules() const
{
    QHDatabaseView copy = *this;
    copy.filterRules = withoutBlank(filterRules);
    copy.propertyFilterRules.removeIf([](const QHPropertyFilterRule &rule) { return rule.isBlank(); });
    if (copy.taskGroup) {
        copy.taskGroup->rules = withoutBlank(copy.taskGroup->rules);
        // A group left without rules is dropped entirely, and so is one that had none to begin
        // with.
        if (copy.taskGroup->rules.isEmpty())
            copy.taskGroup.reset();
    }
    return copy;
}

// Looks in the sort and group keys, both kinds of property-based rules, and the columns, including
// the expressions of computed ones. The rename relies on this to decide whether there is work, so
// a new place that can name a property must be added to both methods.
bool QHDatabaseView::usesProperty(const QString &name) const
{
    if (isPropertyKey(sortColumn, name) || isPropertyKey(groupByColumn, name))
        return true;
    for (const QHPropertyFilterRule &rule : propertyFilterRules) {
        if (sameName(rule.propertyName, name))
            return true;
    }
    for (const QHItemRule &rule : itemFilterRules.value_or(QList<QHItemRule>())) {
        // Item rules store the field's key without the "item:" prefix that column keys carry, so
        // only "prop:" is looked for.
        if (rule.fieldKey.startsWith(QLatin1StringView("prop:")) && sameName(rule.fieldKey.mid(5), name))
            return true;
    }
    for (const QHDatabaseColumn &column : columns) {
        const bool uses
            = std::visit(QHOverloaded {
                             [](QHDatabaseColumn::BuiltInColumn) { return false; },
                             [&](const QHDatabaseColumn::UserProperty &p) { return sameName(p.name, name); },
                             [&](const QHComputedColumn &c) { return c.expression.usesProperty(name); },
                             [&](const QHItemField &f) {
                                 // Item fields that are not properties have no property name and
                                 // so cannot match.
                                 const std::optional<QString> property = f.propertyName();
                                 return property && sameName(*property, name);
                             },
                         },
                column.kind);
        if (uses)
            return true;
    }
    return false;
}

// Returns a changed copy, or none when there is nothing to rename, so a caller can tell an
// untouched view from a changed one. The names are first compared exactly: a new spelling that is
// only canonically equal still counts as a rename.
std::optional<QHDatabaseView> QHDatabaseView::renamingProperty(const QString &from, const QString &to) const
{
    if (from == to || !usesProperty(from))
        return std::nullopt;
    QHDatabaseView copy = *this;
    copy.columns.clear();
    // Keys under the new name that have already been kept. Renaming "State" to "Status" in a view
    // that shows both would leave two "Status" columns; the first in column order stays, with its
    // own id and width, and the later one is dropped.
    QSet<QString> seen;
    const QString propertyKey = QStringLiteral("prop:") + to;
    const QString itemPropertyKey = QStringLiteral("item:prop:") + to;
    for (QHDatabaseColumn column : columns) {
        // Each branch applies to one kind of column. Computed columns have their expression
        // rewritten whether or not it names the property, and built-in columns match no branch.
        if (auto *property = std::get_if<QHDatabaseColumn::UserProperty>(&column.kind);
            property && sameName(property->name, from))
            property->name = to;
        else if (auto *computed = std::get_if<QHComputedColumn>(&column.kind))
            computed->expression = computed->expression.renamingProperty(from, to);
        else if (auto *field = std::get_if<QHItemField>(&column.kind);
                 field && field->propertyName() && sameName(*field->propertyName(), from))
            *field = QHItemField::property(to);
        const QString key = column.sortKey();
        // Only columns that now carry the new name are checked for duplicates; repeats of other
        // columns stay. The note property and the item property have different keys, so one of
        // each may remain side by side.
        if (sameName(key, propertyKey) || sameName(key, itemPropertyKey)) {
            const QString canonicalKey = QHUnicode::canonical(key);
            if (seen.contains(canonicalKey))
                continue;
            seen.insert(canonicalKey);
        }
        copy.columns.append(column);
    }
    // Rules are renamed in place and never merged, even if two become identical.
    for (QHPropertyFilterRule &rule : copy.propertyFilterRules) {
        if (sameName(rule.propertyName, from))
            rule.propertyName = to;
    }
    if (copy.itemFilterRules) {
        for (QHItemRule &rule : *copy.itemFilterRules) {
            if (rule.fieldKey.startsWith(QLatin1StringView("prop:")) && sameName(rule.fieldKey.mid(5), from))
                rule.fieldKey = QStringLiteral("prop:") + to;
        }
    }
    // The keys must follow the columns, since a key with the old name would no longer match a
    // column's sort key.
    copy.sortColumn = renamedKey(sortColumn, from, to);
    copy.groupByColumn = renamedKey(groupByColumn, from, to);
    return copy;
}

// Optional members are left out when unset instead of being written as null. The rule and column
// arrays outside the optional ones are written even when empty.
QJsonObject QHDatabaseView::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), QHUuidText::canonical(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("createdDate"), QHInternetDateTime::format(createdDate));
    object.insert(QStringLiteral("filterCombiner"), QHSavedQuery::rawValue(filterCombiner));
    QJsonArray rules;
    for (const QHQueryRule &rule : filterRules)
        rules.append(rule.toJson());
    object.insert(QStringLiteral("filterRules"), rules);
    QJsonArray propertyRules;
    for (const QHPropertyFilterRule &rule : propertyFilterRules)
        propertyRules.append(rule.toJson());
    object.insert(QStringLiteral("propertyFilterRules"), propertyRules);
    if (source)
        object.insert(QStringLiteral("source"), QHItemSources::rawValue(*source));
    // An unset list is omitted while an empty one is written as an empty array, so the difference
    // survives a round trip.
    if (itemFilterRules) {
        QJsonArray itemRules;
        for (const QHItemRule &rule : *itemFilterRules)
            itemRules.append(rule.toJson());
        object.insert(QStringLiteral("itemFilterRules"), itemRules);
    }
    if (itemFilterCombiner)
        object.insert(QStringLiteral("itemFilterCombiner"), QHSavedQuery::rawValue(*itemFilterCombiner));
    if (taskGroup)
        object.insert(QStringLiteral("taskGroup"), taskGroup->toJson());
    QJsonArray columnArray;
    for (const QHDatabaseColumn &column : columns)
        columnArray.append(column.toJson());
    object.insert(QStringLiteral("columns"), columnArray);
    if (sortColumn)
        object.insert(QStringLiteral("sortColumn"), *sortColumn);
    object.insert(QStringLiteral("sortAscending"), sortAscending);
    if (groupByColumn)
        object.insert(QStringLiteral("groupByColumn"), *groupByColumn);
    return object;
}

// Builds the view member by member and throws at the first one that does not read, so a caller
// never receives a partly filled view.
QHDatabaseView QHDatabaseView::fromJson(const QJsonValue &json)
{
    const QJsonObject object = QHViewJson::object(json);
    QHDatabaseView view;
    view.id = uuid(object, QLatin1StringView("id"));
    view.name = string(object, QLatin1StringView("name"));
    view.createdDate = QHViewJson::date(object, QLatin1StringView("createdDate"));
    view.filterCombiner = combiner(object, QLatin1StringView("filterCombiner"));
    for (const QJsonValue rule : array(object, QLatin1StringView("filterRules"))) {
        const std::optional<QHQueryRule> read = QHQueryRule::fromJson(rule);
        // One unreadable rule rejects the whole view; skipping it would silently widen or narrow
        // what the view shows.
        if (!read)
            fail(QHJsonCodingError::Case::corruptedData, QStringLiteral("A filter rule does not read."));
        view.filterRules.append(*read);
    }
    for (const QJsonValue rule : array(object, QLatin1StringView("propertyFilterRules")))
        view.propertyFilterRules.append(QHPropertyFilterRule::fromJson(rule));
    if (const std::optional<QString> source = optionalString(object, QLatin1StringView("source"))) {
        view.source = QHItemSources::fromRawValue(*source);
        // A missing source is accepted and stays unset, but a name that is present and unknown is
        // an error.
        if (!view.source)
            fail(QHJsonCodingError::Case::corruptedData, QStringLiteral("\"%1\" is no item source.").arg(*source));
    }
    if (const std::optional<QJsonArray> rules = optionalArray(object, QLatin1StringView("itemFilterRules"))) {
        // Set to an empty list before reading, so a stored empty array does not turn into an unset
        // list.
        view.itemFilterRules = QList<QHItemRule>();
        for (const QJsonValue rule : *rules)
            view.itemFilterRules->append(QHItemRule::fromJson(rule));
    }
    // The first call only tests for presence; the combiner is then read with the same checks as
    // the note filter's.
    if (optionalString(object, QLatin1StringView("itemFilterCombiner")))
        view.itemFilterCombiner = combiner(object, QLatin1StringView("itemFilterCombiner"));
    const QJsonValue group = object.value(QLatin1StringView("taskGroup"));
    // Missing and null both mean no task group; a value that is present must decode.
    if (!group.isUndefined() && !group.isNull()) {
        view.taskGroup = QHTaskRuleGroup::fromJson(group);
        if (!view.taskGroup)
            fail(QHJsonCodingError::Case::corruptedData, QStringLiteral("The task group does not read."));
    }
    for (const QJsonValue column : array(object, QLatin1StringView("columns")))
        view.columns.append(QHDatabaseColumn::fromJson(column));
    view.sortColumn = optionalString(object, QLatin1StringView("sortColumn"));
    view.sortAscending = boolean(object, QLatin1StringView("sortAscending"));
    view.groupByColumn = optionalString(object, QLatin1StringView("groupByColumn"));
    return view;
}

QByteArray QHDatabaseView::encoded() const
{
    // A JSON object keeps its members sorted by name, so the indented form is in name order.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

// Gives none for invalid JSON, for a top level that is not an object, and for content the view
// decoder rejects, without telling these apart.
std::optional<QHDatabaseView> QHDatabaseView::decoded(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // Coding errors stop here, so callers need only test the result; exceptions of other types
    // still pass through.
    try {
        return fromJson(document.object());
    } catch (const QHJsonCodingError &) {
        return std::nullopt;
    }
}
