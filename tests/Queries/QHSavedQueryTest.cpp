/*
 * Pins down the stored JSON form of saved queries and their rules, which existing files depend on.
 * Small helpers build a query object around given rules, the decoder turns it into an optional
 * query, and the tests compare the result or encode it again. Beside the round trips, the tests
 * fix the raw names, the meaning of blank values and the reading of day counts. The tests share no
 * state and can run in any order.
 */
#include "QHCore/Queries/QHSavedQuery.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

// Text that doesn't parse gives an empty object, not an error, so a typo in a literal shows up
// only as a failed decode later on.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A minimal stored query around the given rule objects.
QJsonObject queryWithRules(const QJsonArray &rules)
{
    // Holds the required members except the rules, which are added below. Tests that need a broken
    // query start from this and change a single member.
    QJsonObject object = parse(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Q","combiner":"all",
        "createdDate":"2024-03-05T10:00:00Z"})");
    object.insert("rules", rules);
    return object;
}

QJsonObject ruleObject(const QString &field, const QString &op, const QString &value)
{
    return QJsonObject { { "field", field }, { "op", op }, { "value", value } };
}

// Goes through a whole query and not through the rule's own decoder, so it also covers the way
// rules sit in a query. An empty result means that the query failed to decode or didn't hold
// exactly one rule.
std::optional<QHQueryRule> readRule(const QString &field, const QString &op, const QString &value)
{
    const auto query = QHSavedQuery::fromJson(queryWithRules({ ruleObject(field, op, value) }));
    if (!query || query->rules.size() != 1)
        return std::nullopt;
    return query->rules[0];
}

} // namespace

TEST(QHSavedQuery, FieldsAndOperatorsKeepTheirStoredNames)
{
    // A new field has to be counted here, and below as well if it is task-scoped. The positions
    // checked further down also fix the order of the list.
    ASSERT_EQ(QHQueryRule::allFields().size(), 17);
    int taskScoped = 0;
    for (Field field : QHQueryRule::allFields()) {
        EXPECT_EQ(QHQueryRule::fieldFromRawValue(QHQueryRule::rawValue(field)), field);
        // Adds one for each task-scoped field, as true counts as 1.
        taskScoped += QHQueryRule::isTaskScoped(field);
    }
    EXPECT_EQ(taskScoped, 6);
    EXPECT_EQ(QHQueryRule::allFields().first(), Field::tag);
    EXPECT_EQ(QHQueryRule::allFields().at(11), Field::taskDueDate);
    EXPECT_TRUE(QHQueryRule::isTaskScoped(Field::taskDueDate));
    EXPECT_FALSE(QHQueryRule::isTaskScoped(Field::size));
    EXPECT_EQ(QHQueryRule::rawValue(Operator::beforeDaysFromToday), "beforeDaysFromToday");
    EXPECT_EQ(QHQueryRule::operatorFromRawValue(u"isNone"), Operator::isNone);
    // Lookups are case-sensitive and give nothing for unknown names: the stored name is "tag", so
    // "Tag" isn't found.
    EXPECT_FALSE(QHQueryRule::fieldFromRawValue(u"Tag"));
    EXPECT_FALSE(QHQueryRule::operatorFromRawValue(u"equals"));
    EXPECT_FALSE(QHSavedQuery::combinerFromRawValue(u"ALL"));
    int noValue = 0;
    // Walks the operators by number and relies on isNone being the last one. An operator added
    // after it would escape the count.
    for (int op = 0; op <= int(Operator::isNone); ++op)
        noValue += QHQueryRule::takesNoValue(Operator(op));
    EXPECT_EQ(noValue, 7);
}

TEST(QHSavedQuery, BlankRulesAndDayCounts)
{
    // An empty value alone doesn't make a rule blank; field and operator decide whether it
    // matters. An empty tag or size is blank, but an empty day count is not, and neither is a
    // favourite or priority rule. Spaces, tabs and no-break spaces count as nothing in a project
    // name, whereas a line break is real content to search for.
    struct Blank {
        Field field;
        Operator op;
        QString value;
        bool blank;
    };
    for (const Blank &c : {
             Blank { Field::tag, Operator::contains, "", true },
             Blank { Field::isFavourite, Operator::is, "", false },
             Blank { Field::title, Operator::withinLastDays, "", false },
             Blank { Field::taskProject, Operator::is, " \t\u00A0", true },
             Blank { Field::content, Operator::contains, "\n", false },
             Blank { Field::taskDueDate, Operator::beforeDaysFromToday, "", false },
             Blank { Field::taskPriority, Operator::is, "", false },
             Blank { Field::size, Operator::greaterThan, "", true },
         }) {
        EXPECT_EQ((QHQueryRule { c.field, c.op, c.value }).isBlank(), c.blank)
            << QHQueryRule::rawValue(c.field).toStdString() << " " << c.value.toStdString();
    }
    // Surrounding spaces and a plus sign are accepted, negative counts become 0, and whatever
    // can't be read as a number becomes 7. The row of twenty nines is too large for 64 bits, so it
    // ends up at 7 too.
    struct Days {
        QString value;
        qint64 days;
    };
    for (const Days &c : { Days { "10", 10 }, Days { " 5 ", 5 }, Days { "-3", 0 }, Days { "", 7 }, Days { "+", 7 },
             Days { "x", 7 }, Days { "+4", 4 }, Days { "99999999999999999999", 7 } }) {
        EXPECT_EQ((QHQueryRule { Field::taskDueDate, Operator::beforeDaysFromToday, c.value }).dayCount(), c.days)
            << c.value.toStdString();
    }
}

TEST(QHSavedQuery, DaysFromTodayKeepTheirOlderStoredForm)
{
    // Written as "before" with "+" and the day count; read back as the day count.
    struct Written {
        QString value;
        QString stored;
        QString read;
    };
    for (const Written &c : { Written { "10", "+10", "10" }, Written { " 5 ", "+5", "5" }, Written { "-3", "+0", "0" },
             Written { "abc", "+7", "7" }, Written { "", "+7", "7" }, Written { "007", "+7", "7" } }) {
        // Writing goes through the day count and so normalises the value: "-3" counts as 0, is
        // stored as "+0" and returns as "0", while "007" returns as "7". A rule can therefore come
        // back with a different value but the same day count.
        const QHQueryRule rule { Field::taskDueDate, Operator::beforeDaysFromToday, c.value };
        const QJsonObject json = rule.toJson();
        EXPECT_EQ(json.value("op").toString(), "before");
        EXPECT_EQ(json.value("value").toString(), c.stored);
        const auto back = QHQueryRule::fromJson(json);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, (QHQueryRule { Field::taskDueDate, Operator::beforeDaysFromToday, c.read }));
    }
    // Read: only "+" followed by a whole number turns a "before" rule into days from today.
    struct Read {
        QString value;
        Operator op;
        QString readValue;
    };
    // Reading strips the plus sign and keeps the rest as it stands: "+07" gives "07", and "+-2"
    // gives "-2", which only dayCount() turns into 0. Without a number behind the plus, as in
    // "+ab", the rule stays a plain "before" with its full value.
    for (const Read &c : { Read { "+", Operator::before, "+" }, Read { "+ab", Operator::before, "+ab" },
             Read { "+07", Operator::beforeDaysFromToday, "07" }, Read { "2024-03-05", Operator::before, "2024-03-05" },
             Read { "+-2", Operator::beforeDaysFromToday, "-2" } }) {
        const auto rule = readRule("taskDueDate", "before", c.value);
        ASSERT_TRUE(rule) << c.value.toStdString();
        EXPECT_EQ(rule->op, c.op) << c.value.toStdString();
        EXPECT_EQ(rule->value, c.readValue);
    }
    // The operator's own name is accepted in files too, and then the value is kept untouched,
    // leading space included.
    const auto stored = readRule("taskDueDate", "beforeDaysFromToday", " 3");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (QHQueryRule { Field::taskDueDate, Operator::beforeDaysFromToday, " 3" }));
}

TEST(QHSavedQuery, DecodingIsAllOrNothing)
{
    // Proves the starting object valid, so each failure below is owed to the one member that was
    // changed.
    const QJsonObject good = queryWithRules({ ruleObject("tag", "is", "work") });
    const auto decoded = QHSavedQuery::fromJson(good);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "Q");
    EXPECT_FALSE(decoded->symbolName);
    EXPECT_FALSE(decoded->tintColorName);
    EXPECT_FALSE(decoded->isBuiltIn);
    EXPECT_FALSE(decoded->taskGroup);

    const auto without = [&](const char *key) {
        QJsonObject copy = good;
        copy.remove(key);
        return copy;
    };
    const auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject copy = good;
        copy.insert(key, value);
        return copy;
    };
    for (const QJsonObject &bad : {
             // One bad member rejects the whole query, even when it sits in a single rule: an
             // unknown field or operator, or a missing value. Dates need the full ISO form with
             // time zone, ids must come without braces, a task group must have its rules, and an
             // optional member of the wrong type is an error and isn't ignored.
             without("rules"),
             without("createdDate"),
             without("id"),
             with("combiner", "some"),
             with("name", 3),
             with("createdDate", "2024-03-05 10:00"),
             with("id", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"),
             with("rules", QJsonArray { ruleObject("Tag", "is", "x") }),
             with("rules", QJsonArray { ruleObject("tag", "equals", "x") }),
             with("rules", QJsonArray { QJsonObject { { "field", "tag" }, { "op", "is" } } }),
             with("taskGroup", QJsonObject {}),
             with("symbolName", true),
         }) {
        EXPECT_FALSE(QHSavedQuery::fromJson(bad)) << QJsonDocument(bad).toJson(QJsonDocument::Compact).toStdString();
    }
    // An explicit null in an optional member means the same as leaving it out.
    const auto nulls = QHSavedQuery::fromJson(with("symbolName", QJsonValue::Null));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->symbolName);
    // Unknown members are ignored, so a file with additional keys still loads.
    EXPECT_TRUE(QHSavedQuery::fromJson(with("somethingNew", 1)));
}

TEST(QHSavedQuery, WritesOnlyTheMembersItHas)
{
    // The creation time carries half a second, which the stored date below drops, since it is
    // written in whole seconds.
    QHSavedQuery query(QUuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"), "Q", QHSavedQuery::Combiner::any,
        { { Field::isTrashed, Operator::isFalse, "" } }, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));
    QJsonObject json = query.toJson();
    // QJsonObject returns its keys sorted, so this is the exact set of members. Optional members
    // that aren't set are missing and not written as null.
    EXPECT_EQ(json.keys(), (QStringList { "combiner", "createdDate", "id", "name", "rules" }));
    EXPECT_EQ(json.value("id").toString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(json.value("createdDate").toString(), "2001-01-01T00:00:00Z");
    EXPECT_EQ(json.value("combiner").toString(), "any");
    // Naming the trash in a rule isn't enough; a rule that says "is not trashed" doesn't ask for
    // trashed notes.
    EXPECT_FALSE(query.targetsTrashedNotes());

    query.symbolName = "tag";
    query.tintColorName = "red";
    // Set to false is not the same as unset: the member is now written out.
    query.isBuiltIn = false;
    query.taskGroup = QHTaskRuleGroup { { { Field::isTrashed, Operator::isTrue, "" } } };
    query.rules.append({ Field::isArchived, Operator::isTrue, "" });
    json = query.toJson();
    EXPECT_EQ(json.value("isBuiltIn"), QJsonValue(false));
    EXPECT_EQ(json.value("taskGroup").toObject().value("rules").toArray().size(), 1);
    // Only top-level rules ask for trashed or archived notes.
    EXPECT_FALSE(query.targetsTrashedNotes());
    EXPECT_TRUE(query.targetsArchivedNotes());
    const auto back = QHSavedQuery::fromJson(json);
    ASSERT_TRUE(back);
    // Compared as JSON because the decoded date lacks the half second that the original query
    // still has.
    EXPECT_EQ(back->toJson(), json);

    // Rules differing only in letter case are different rules.
    const QHQueryRule lower { Field::tag, Operator::is, "work" };
    const QHQueryRule upper { Field::tag, Operator::is, "Work" };
    EXPECT_NE(lower, upper);
    // Equal rules must have equal hashes, or lookups in hashed containers would miss them.
    EXPECT_EQ(qHash(lower), qHash(QHQueryRule(lower)));
    EXPECT_EQ(QHTaskRuleGroup { { lower } }, QHTaskRuleGroup { { lower } });
    EXPECT_NE(QHTaskRuleGroup { { lower } }, QHTaskRuleGroup { { upper } });
}
