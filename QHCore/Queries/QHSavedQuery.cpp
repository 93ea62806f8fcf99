/*
 * Converts saved queries, rules and task groups to and from JSON, and answers questions about a
 * rule that need no note at hand. Two tables tie fields and operators to their stored names:
 * writing indexes them by enum value, reading searches them by text. Reading is strict, so a
 * failed required member yields no query rather than a partial one. One rule changes shape on the
 * way: a beforeDaysFromToday rule is written as "before" with a "+" value and turned back when
 * read.
 */
#include "QHSavedQuery.h"

#include "QHCore/NoteFormat/QHDecimalInteger.h"
#include "QHPlatform/QHUuidText.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHJsonFields.h"
#include "QHPlatform/QHUnicode.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

// The raw pointer refers to a zero-terminated literal, whose length fromUtf16 and QStringView find
// for themselves.
struct FieldName {
    Field field;
    const char16_t *raw;
};

// Entries must stand in the order of the Field enum, because rawValue uses the enum value as
// index: Field::size is 10, and entry 10 is "size". The names are what query files contain, so
// renaming one makes rules stored under the old name unreadable.
const std::array<FieldName, 17> kFields { {
    { Field::tag, u"tag" },
    { Field::content, u"content" },
    { Field::title, u"title" },
    { Field::dateModified, u"dateModified" },
    { Field::dateCreated, u"dateCreated" },
    { Field::isFavourite, u"isFavourite" },
    { Field::hasTasks, u"hasTasks" },
    { Field::isDailyNote, u"isDailyNote" },
    { Field::isTrashed, u"isTrashed" },
    { Field::isArchived, u"isArchived" },
    { Field::size, u"size" },
    { Field::taskDueDate, u"taskDueDate" },
    { Field::taskScheduledDate, u"taskScheduledDate" },
    { Field::taskPriority, u"taskPriority" },
    { Field::taskCompletion, u"taskCompletion" },
    { Field::taskProject, u"taskProject" },
    { Field::taskContext, u"taskContext" },
} };

struct OperatorName {
    Operator op;
    const char16_t *raw;
};

// The same order rule holds here: beforeDaysFromToday is 13 in the enum and entry 13 in the table.
// A new operator needs an entry at its enum position and a larger array size, and also a look at
// takesNoValue and label.
const std::array<OperatorName, 19> kOperators { {
    { Operator::is, u"is" },
    { Operator::isNot, u"isNot" },
    { Operator::contains, u"contains" },
    { Operator::doesNotContain, u"doesNotContain" },
    { Operator::withinLastDays, u"withinLastDays" },
    { Operator::before, u"before" },
    { Operator::after, u"after" },
    { Operator::isTrue, u"isTrue" },
    { Operator::isFalse, u"isFalse" },
    { Operator::isOverdue, u"isOverdue" },
    { Operator::isToday, u"isToday" },
    { Operator::isThisWeek, u"isThisWeek" },
    { Operator::isNextWeek, u"isNextWeek" },
    { Operator::beforeDaysFromToday, u"beforeDaysFromToday" },
    { Operator::greaterThan, u"greaterThan" },
    { Operator::lessThan, u"lessThan" },
    { Operator::isUnder, u"isUnder" },
    { Operator::notUnder, u"notUnder" },
    { Operator::isNone, u"isNone" },
} };

// An unset value leaves the key out instead of writing null; a value that is set but empty is
// still written.
void insertIfPresent(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

QList<QHQueryRule> readRules(QHJsonFields &read)
{
    // The returned list does not tell a bad member from an empty one, so both callers check
    // read.ok() before they use the result.
    return read.list("rules", [](const QJsonValue &item) { return QHQueryRule::fromJson(item); });
}

QJsonArray writeRules(const QList<QHQueryRule> &rules)
{
    QJsonArray array;
    for (const QHQueryRule &rule : rules)
        array.append(rule.toJson());
    return array;
}

} // namespace

const QList<QHQueryRule::Field> &QHQueryRule::allFields()
{
    // Built once from the table, so the table's order is also the order in the rule editor.
    static const QList<Field> fields = [] {
        QList<Field> list;
        for (const FieldName &entry : kFields)
            list.append(entry.field);
        return list;
    }();
    return fields;
}

QString QHQueryRule::rawValue(Field field)
{
    return QString::fromUtf16(kFields[static_cast<size_t>(field)].raw);
}

std::optional<QHQueryRule::Field> QHQueryRule::fieldFromRawValue(QStringView raw)
{
    // The comparison is exact and case-sensitive: "tag" is found, "Tag" is not.
    for (const FieldName &entry : kFields) {
        if (raw == QStringView(entry.raw))
            return entry.field;
    }
    return std::nullopt;
}

QString QHQueryRule::rawValue(Operator op)
{
    return QString::fromUtf16(kOperators[static_cast<size_t>(op)].raw);
}

std::optional<QHQueryRule::Operator> QHQueryRule::operatorFromRawValue(QStringView raw)
{
    for (const OperatorName &entry : kOperators) {
        if (raw == QStringView(entry.raw))
            return entry.op;
    }
    return std::nullopt;
}

bool QHQueryRule::isTaskScoped(Field field)
{
    // Depends on the task fields being the last ones in the enum. A note field added after
    // taskDueDate would be taken for a task field.
    return field >= Field::taskDueDate;
}

bool QHQueryRule::takesNoValue(Operator op)
{
    switch (op) {
    case Operator::isTrue:
    case Operator::isFalse:
    case Operator::isOverdue:
    case Operator::isToday:
    case Operator::isThisWeek:
    case Operator::isNextWeek:
    case Operator::isNone:
        return true;
    // An operator not listed above is taken to need a value, so a new one that stands alone has to
    // be added to the list.
    default:
        return false;
    }
}

bool QHQueryRule::isBlank() const
{
    if (!QHUnicode::trimmedWhitespace(value).isEmpty())
        return false;
    // Operators that stand without a value; a day count without one means seven days.
    if (takesNoValue(op) || op == Operator::withinLastDays || op == Operator::beforeDaysFromToday)
        return false;
    // These fields are complete without a value under any operator. For example, taskPriority with
    // "is" and an empty value is not blank, while title with "contains" and an empty value falls
    // to the default and is.
    switch (field) {
    case Field::isFavourite:
    case Field::hasTasks:
    case Field::isDailyNote:
    case Field::isTrashed:
    case Field::isArchived:
    case Field::taskPriority:
    case Field::taskCompletion:
        return false;
    default:
        return true;
    }
}

qint64 QHQueryRule::dayCount() const
{
    const std::optional<qint64> number = QHDecimalInteger::parse(QHUnicode::trimmedWhitespace(value));
    if (!number)
        return 7;
    // So " 14 " gives 14, "-3" gives 0, and "" or "soon" has already returned 7 above.
    return std::max<qint64>(*number, 0);
}

QJsonObject QHQueryRule::toJson() const
{
    // The count is written out, not the raw text, so an empty value is stored as "+7" and "-3" as
    // "+0". After a round trip the value may therefore differ from the original, and the two rules
    // compare unequal although their day counts agree.
    if (op == Operator::beforeDaysFromToday) {
        return QJsonObject { { QStringLiteral("field"), rawValue(field) },
            { QStringLiteral("op"), rawValue(Operator::before) },
            { QStringLiteral("value"), QStringLiteral("+") + QString::number(dayCount()) } };
    }
    return QJsonObject { { QStringLiteral("field"), rawValue(field) }, { QStringLiteral("op"), rawValue(op) },
        { QStringLiteral("value"), value } };
}

std::optional<QHQueryRule> QHQueryRule::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    QHJsonFields read(json.toObject());
    QHQueryRule rule;
    rule.field = read.string("field", [](const QString &raw) { return fieldFromRawValue(raw); });
    rule.op = read.string("op", [](const QString &raw) { return operatorFromRawValue(raw); });
    rule.value = read.string("value");
    // The members are assigned before it is known whether they were readable, so the rule means
    // nothing until this check has passed.
    if (!read.ok())
        return std::nullopt;
    // The value "+7" becomes beforeDaysFromToday with "7". A "before" rule with a plain date has
    // no "+" and stays as it is, and so does "+soon", whose rest is no number.
    if (rule.op == Operator::before && rule.value.startsWith(u'+')) {
        const QString days = rule.value.mid(1);
        if (QHDecimalInteger::parse(days)) {
            rule.op = Operator::beforeDaysFromToday;
            rule.value = days;
        }
    }
    return rule;
}

size_t qHash(const QHQueryRule &rule, size_t seed)
{
    // Covers the same three members that operator== compares, so equal rules get equal hashes.
    return qHashMulti(seed, QHQueryRule::rawValue(rule.field), QHQueryRule::rawValue(rule.op), rule.value);
}

QJsonObject QHTaskRuleGroup::toJson() const
{
    return QJsonObject { { QStringLiteral("rules"), writeRules(rules) } };
}

std::optional<QHTaskRuleGroup> QHTaskRuleGroup::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    QHJsonFields read(json.toObject());
    QHTaskRuleGroup group;
    // An empty list of rules is accepted and gives an empty group, which is not the same as no
    // group.
    group.rules = readRules(read);
    if (!read.ok())
        return std::nullopt;
    return group;
}

size_t qHash(const QHTaskRuleGroup &group, size_t seed)
{
    // Starts from the count and passes each hash on as the next seed, so the order of the rules
    // matters here just as it does for equality.
    size_t hash = qHash(group.rules.size(), seed);
    for (const QHQueryRule &rule : group.rules)
        hash = qHash(rule, hash);
    return hash;
}

QString QHSavedQuery::rawValue(Combiner combiner)
{
    return combiner == Combiner::any ? QStringLiteral("any") : QStringLiteral("all");
}

std::optional<QHSavedQuery::Combiner> QHSavedQuery::combinerFromRawValue(QStringView raw)
{
    if (raw == u"all")
        return Combiner::all;
    if (raw == u"any")
        return Combiner::any;
    return std::nullopt;
}

// The icon, the tint, the built-in flag and the task group stay unset; whoever builds the query
// sets them afterwards, as the store's installer does.
QHSavedQuery::QHSavedQuery(const QUuid &id, const QString &name, Combiner combiner, const QList<QHQueryRule> &rules,
    const QDateTime &createdDate)
    : id(id)
    , name(name)
    , combiner(combiner)
    , rules(rules)
    , createdDate(createdDate)
{
}

bool QHSavedQuery::targetsTrashedNotes() const
{
    // One such rule is enough, whichever combiner the query uses. Only isTrue counts, so isTrashed
    // with isFalse does not target trashed notes, and the rules of the task group are not
    // consulted.
    return std::any_of(rules.begin(), rules.end(), [](const QHQueryRule &rule) {
        return rule.field == QHQueryRule::Field::isTrashed && rule.op == QHQueryRule::Operator::isTrue;
    });
}

bool QHSavedQuery::targetsArchivedNotes() const
{
    // Decided apart from the trashed test, so one query can target both kinds.
    return std::any_of(rules.begin(), rules.end(), [](const QHQueryRule &rule) {
        return rule.field == QHQueryRule::Field::isArchived && rule.op == QHQueryRule::Operator::isTrue;
    });
}

QJsonObject QHSavedQuery::toJson() const
{
    QJsonObject object { { QStringLiteral("id"), QHUuidText::canonical(id) }, { QStringLiteral("name"), name },
        { QStringLiteral("combiner"), rawValue(combiner) }, { QStringLiteral("rules"), writeRules(rules) },
        { QStringLiteral("createdDate"), QHInternetDateTime::format(createdDate) } };
    insertIfPresent(object, "symbolName", symbolName);
    insertIfPresent(object, "tintColorName", tintColorName);
    // The test is whether the flag is set, not whether it is true: a stored false is written and
    // survives a round trip.
    if (isBuiltIn)
        object.insert(QStringLiteral("isBuiltIn"), *isBuiltIn);
    // A group that is present but empty is written too, so reading gives back an equal query.
    if (taskGroup)
        object.insert(QStringLiteral("taskGroup"), taskGroup->toJson());
    return object;
}

std::optional<QHSavedQuery> QHSavedQuery::fromJson(const QJsonObject &object)
{
    QHJsonFields read(object);
    QHSavedQuery query;
    query.id = read.string("id", QHUuidText::parse);
    query.name = read.string("name");
    query.combiner = read.string("combiner", [](const QString &raw) { return combinerFromRawValue(raw); });
    query.rules = readRules(read);
    query.createdDate = read.string("createdDate", QHInternetDateTime::parse);
    query.symbolName = read.optionalString("symbolName");
    query.tintColorName = read.optionalString("tintColorName");
    query.isBuiltIn = read.optionalBoolean("isBuiltIn");
    // A null counts as no group. A group that is present but unreadable rejects the whole query,
    // because without its group the query would select notes by its remaining rules alone.
    if (object.contains(QStringLiteral("taskGroup")) && !object.value(QStringLiteral("taskGroup")).isNull()) {
        query.taskGroup = QHTaskRuleGroup::fromJson(object.value(QStringLiteral("taskGroup")));
        if (!query.taskGroup)
            return std::nullopt;
    }
    if (!read.ok())
        return std::nullopt;
    return query;
}

QString QHQueryRule::label(Operator op)
{
    // The switch has no default, which lets a compiler warn when a new operator lacks a label; the
    // empty text at the end is for a value outside the enum. These texts are for display only, so
    // rewording one leaves stored files readable.
    switch (op) {
    case Operator::is:
        return QStringLiteral("is");
    case Operator::isNot:
        return QStringLiteral("is not");
    case Operator::contains:
        return QStringLiteral("contains");
    case Operator::doesNotContain:
        return QStringLiteral("does not contain");
    case Operator::withinLastDays:
        return QStringLiteral("within last N days");
    case Operator::before:
        return QStringLiteral("before");
    case Operator::after:
        return QStringLiteral("after");
    case Operator::isTrue:
        return QStringLiteral("is true");
    case Operator::isFalse:
        return QStringLiteral("is false");
    case Operator::isOverdue:
        return QStringLiteral("is overdue");
    case Operator::isToday:
        return QStringLiteral("is today");
    case Operator::isThisWeek:
        return QStringLiteral("is this week");
    case Operator::isNextWeek:
        return QStringLiteral("is next week");
    case Operator::beforeDaysFromToday:
        return QStringLiteral("before N days from today");
    case Operator::greaterThan:
        return QStringLiteral("greater than");
    case Operator::lessThan:
        return QStringLiteral("less than");
    case Operator::isUnder:
        return QStringLiteral("is under");
    case Operator::notUnder:
        return QStringLiteral("is not under");
    case Operator::isNone:
        return QStringLiteral("is none");
    }
    return {};
}
