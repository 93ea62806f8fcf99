/*
 * Checks a reader that takes typed members out of a JSON object and remembers what went wrong. The
 * calls return plain values, so a caller can read a whole record and ask ok() once at the end. The
 * first fault sticks: later reads give default values and do not replace it, which means a reader
 * serves one object and is not used again after a failure. Optional readers accept a missing or
 * null member but still refuse a wrong type.
 */
#include "QHPlatform/QHJsonFields.h"

#include <QJsonDocument>
#include <QUuid>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Kind = QHJsonFields::Kind;
using Problem = QHJsonFields::Problem;

// Text that is not a JSON object gives an empty object, so a slip in a test's JSON shows up as
// missing members.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Has the shape the readers expect of a parser: a value, or nothing to refuse the text. QUuid
// gives a null id for text it cannot read, so the null id itself is refused too.
std::optional<QUuid> uuid(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? std::nullopt : std::optional(id);
}

} // namespace

TEST(JsonFields, EachReaderTellsMissingNullWrongTypeAndBadValueApart)
{
    // Every reader is called on member "v" of the object; ok() and the fault it keeps are checked.
    struct Case {
        const char *name;
        const char *json;
        // Holds the call to make, so readers with different return types and arguments fit in one
        // table.
        std::function<void(QHJsonFields &)> read;
        // Empty when the read must succeed; the expected kind is then not looked at.
        std::optional<Problem> problem;
        Kind expected = Kind::string;
    };
    const auto string = [](QHJsonFields &read) { read.string("v"); };
    const auto optionalString = [](QHJsonFields &read) { read.optionalString("v"); };
    const auto boolean = [](QHJsonFields &read) { read.boolean("v"); };
    // Both ends belong to the range: 1e1 is 10 and reads, 11 and -11 do not.
    const auto integer = [](QHJsonFields &read) { read.integer("v", -10, 10); };
    const auto strings = [](QHJsonFields &read) { read.strings("v"); };
    const auto stringMap = [](QHJsonFields &read) { read.stringMap("v"); };
    const auto parsedId = [](QHJsonFields &read) { read.string("v", uuid); };
    const auto optionalArray = [](QHJsonFields &read) { read.optionalArray("v"); };
    const auto array = [](QHJsonFields &read) { read.array("v"); };
    const auto number = [](QHJsonFields &read) { read.number("v"); };
    // A wrong type means the member itself is of another kind; a bad value means the kind fits but
    // the content does not, such as 4.5 for an integer or a number inside a list of strings. In
    // that last case the fault names the array, not the item.
    const Case cases[] = {
        { "string present", R"({"v":"a"})", string, std::nullopt },
        { "string missing", R"({})", string, Problem::missing, Kind::string },
        { "string null", R"({"v":null})", string, Problem::null, Kind::string },
        { "string given a number", R"({"v":1})", string, Problem::wrongType, Kind::string },
        { "empty string is a string", R"({"v":""})", string, std::nullopt },
        { "optional string missing", R"({})", optionalString, std::nullopt },
        { "optional string null", R"({"v":null})", optionalString, std::nullopt },
        { "optional string given false", R"({"v":false})", optionalString, Problem::wrongType, Kind::string },
        { "bool given a text", R"({"v":"true"})", boolean, Problem::wrongType, Kind::boolean },
        { "bool given 0", R"({"v":0})", boolean, Problem::wrongType, Kind::boolean },
        { "integer written 4.0", R"({"v":4.0})", integer, std::nullopt },
        { "integer written 1e1, the top of the range", R"({"v":1e1})", integer, std::nullopt },
        { "integer with a fraction", R"({"v":4.5})", integer, Problem::badValue, Kind::integer },
        { "integer above the range", R"({"v":11})", integer, Problem::badValue, Kind::integer },
        { "integer below the range", R"({"v":-11})", integer, Problem::badValue, Kind::integer },
        { "integer beyond qint64", R"({"v":1e300})", integer, Problem::badValue, Kind::integer },
        { "integer given a text", R"({"v":"4"})", integer, Problem::wrongType, Kind::integer },
        { "strings with a number", R"({"v":["a",1]})", strings, Problem::badValue, Kind::array },
        { "strings given a text", R"({"v":"a"})", strings, Problem::wrongType, Kind::array },
        { "string map with a number", R"({"v":{"a":"b","c":1}})", stringMap, Problem::badValue, Kind::object },
        { "string map given an array", R"({"v":[]})", stringMap, Problem::wrongType, Kind::object },
        { "parsed text that parses", R"({"v":"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"})", parsedId, std::nullopt },
        { "parsed text the parser refuses", R"({"v":"not an id"})", parsedId, Problem::badValue, Kind::string },
        { "array missing", R"({})", array, Problem::missing, Kind::array },
        { "number null", R"({"v":null})", number, Problem::null, Kind::number },
        { "number given true", R"({"v":true})", number, Problem::wrongType, Kind::number },
        { "optional array given an object", R"({"v":{}})", optionalArray, Problem::wrongType, Kind::array },
    };
    for (const Case &c : cases) {
        // A new reader for each row, since a fault would carry over into the next one.
        QHJsonFields read(object(c.json));
        c.read(read);
        EXPECT_EQ(read.ok(), !c.problem) << c.name;
        // Nothing is left to compare when no fault is expected, and a fault that failed to appear
        // was already reported by the line above.
        if (!c.problem || !read.failure())
            continue;
        EXPECT_EQ(read.failure()->key, QStringLiteral("v")) << c.name;
        EXPECT_EQ(read.failure()->problem, *c.problem) << c.name;
        EXPECT_EQ(read.failure()->expected, c.expected) << c.name;
    }
}

TEST(JsonFields, ReadsValuesAndKeepsAbsentOptionalsEmpty)
{
    // The integer is one past 2^53 in size; passed through a double it would come back as
    // -9007199254740992.
    QHJsonFields read(object(R"({"s":"text","b":true,"i":-9007199254740993,"d":0.5,"l":["x","y"],
        "m":{"k":"v"},"n":null})"));
    EXPECT_EQ(read.string("s"), QStringLiteral("text"));
    EXPECT_TRUE(read.boolean("b"));
    // A whole number beyond a double's exact range still reads exactly.
    EXPECT_EQ(read.integer("i"), Q_INT64_C(-9007199254740993));
    EXPECT_EQ(read.number("d"), 0.5);
    EXPECT_EQ(read.strings("l"), (QStringList { QStringLiteral("x"), QStringLiteral("y") }));
    EXPECT_EQ(read.stringMap("m").value(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(read.optionalString("n"), std::nullopt);
    EXPECT_EQ(read.optionalBoolean("absent"), std::nullopt);
    // The item parser accepts everything, so the empty result can only come from the member being
    // null.
    EXPECT_EQ(read.optionalList("n", [](const QJsonValue &) { return std::optional(0); }), std::nullopt);
    EXPECT_TRUE(read.ok());
}

TEST(JsonFields, KeepsTheFirstFaultAndReadsNothingAfterIt)
{
    QHJsonFields read(object(R"({"a":1,"b":"x","c":true})"));
    // A failed read returns the type's default value, here an empty string.
    EXPECT_EQ(read.string("a"), QString());
    // The member is true in the JSON; false comes back because the fault on "a" stops further
    // reading.
    EXPECT_FALSE(read.boolean("c"));
    // Would be a fault of its own, but the checks below still find the one on "a".
    read.string("missing");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.failure()->key, QStringLiteral("a"));
    EXPECT_EQ(read.failure()->problem, Problem::wrongType);
    // The offending value is kept with the fault, so a message can show what was found.
    EXPECT_EQ(read.failure()->value, QJsonValue(1));
}

TEST(JsonFields, ListFailsWholeWhenOneItemDoesNotRead)
{
    const auto positive
        = [](const QJsonValue &item) { return item.toDouble() > 0 ? std::optional(item.toInt()) : std::nullopt; };
    QHJsonFields good(object(R"({"v":[1,2,3]})"));
    EXPECT_EQ(good.list("v", positive), (QList<int> { 1, 2, 3 }));
    EXPECT_TRUE(good.ok());

    QHJsonFields bad(object(R"({"v":[1,-2,3]})"));
    // 1 and 3 would read, but the refused -2 empties the whole result, so a caller does not get a
    // shortened list.
    EXPECT_TRUE(bad.list("v", positive).isEmpty());
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.failure()->problem, Problem::badValue);
    EXPECT_EQ(bad.failure()->expected, Kind::array);
}

TEST(JsonFields, NumberThroughAParserReportsItsRefusal)
{
    // Accepts 0.5 only, a value a double holds exactly, so the comparison is reliable.
    const auto halfOnly = [](double value) { return value == 0.5 ? std::optional(value) : std::nullopt; };
    QHJsonFields read(object(R"({"a":0.5,"b":2})"));
    EXPECT_EQ(read.optionalNumber("a", halfOnly), 0.5);
    // An absent member stays empty without a fault, so the reader still works for "b" below.
    EXPECT_EQ(read.optionalNumber("absent", halfOnly), std::nullopt);
    // 2 is a number but the parser refuses it: the result is the default 0.0 and the fault is a
    // bad value, not a wrong type.
    EXPECT_EQ(read.number("b", halfOnly), 0.0);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.failure()->key, QStringLiteral("b"));
    EXPECT_EQ(read.failure()->problem, Problem::badValue);
    EXPECT_EQ(read.failure()->expected, Kind::number);
}
