/*
 * Pins down the JSON form of a property definition and the few rules around it. Decoding is strict
 * about the keys it knows and ignores the ones it does not; encoding normalises the id and date,
 * so a definition that was read, written and read again compares equal. The remaining tests cover
 * the trimmed purpose text and the built-in manuscript role, which is recognised by id or by name.
 */
#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Text that is not valid JSON gives an empty object and no error, so a typing slip in a case shows
// up only as a refused definition.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(PropertyDefinition, DecodingRefusesMalformedObjects)
{
    // The refused rows vary a valid object: a capitalised type, missing options, fractional
    // seconds, a number among the options, a string for isRequired, a fractional maxLength, an
    // expression that does not decode, an id that is not a UUID. The accepted rows show that a
    // lower-case id is fine, that null counts as absent for optional keys, and that unknown keys
    // are ignored.
    const struct {
        const char *json;
        bool decodes;
    } cases[] = {
        { R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Status","type":"text","options":[],"createdDate":"2024-01-02T03:04:05Z"})",
            true },
        { R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Status","type":"Text","options":[],"createdDate":"2024-01-02T03:04:05Z"})",
            false },
        { R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Status","type":"text","createdDate":"2024-01-02T03:04:05Z"})",
            false },
        { R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Status","type":"text","options":[],"createdDate":"2024-01-02T03:04:05.250Z"})",
            false },
        { R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Status","type":"text","options":[1],"createdDate":"2024-01-02T03:04:05Z"})",
            false },
        { R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Status","type":"text","options":[],"createdDate":"2024-01-02T03:04:05Z","isRequired":"yes"})",
            false },
        { R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Status","type":"text","options":[],"createdDate":"2024-01-02T03:04:05Z","maxLength":2.5})",
            false },
        { R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Status","type":"derived","options":[],"createdDate":"2024-01-02T03:04:05Z","expression":{"now":{}}})",
            false },
        { R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Status","type":"text","options":[],"createdDate":"2024-01-02T03:04:05Z","minValue":null,"description":null,"expression":null,"other":1})",
            true },
        { R"({"id":"not an id","name":"Status","type":"text","options":[],"createdDate":"2024-01-02T03:04:05Z"})",
            false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHPropertyDefinition::fromJson(object(c.json)).has_value(), c.decodes) << c.json;
}

TEST(PropertyDefinition, EncodingWritesTheRequiredKeysAndOnlyTheLimitsThatAreSet)
{
    // The input leaves out isRequired, uses a lower-case id and a +02:00 offset, and carries an
    // unknown key. Written back, the flag is an explicit false, the id is upper case,
    // 05:04:05+02:00 has become 03:04:05Z and "other" is gone.
    const std::optional<QHPropertyDefinition> read = QHPropertyDefinition::fromJson(object(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Size","type":"number","options":[],"createdDate":"2024-01-02T05:04:05+02:00","maxValue":9,"other":1})"));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isRequired);
    const QJsonObject written = read->toJson();
    // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about the
    // order of writing.
    EXPECT_EQ(written.keys(),
        QStringList({ "createdDate", "id", "isRequired", "maxValue", "name", "options", "type" }));
    EXPECT_EQ(written.value("isRequired"), QJsonValue(false));
    EXPECT_EQ(written.value("id"), QJsonValue("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(written.value("createdDate"), QJsonValue("2024-01-02T03:04:05Z"));
    EXPECT_EQ(QHPropertyDefinition::fromJson(written), read);
}

TEST(PropertyDefinition, AFractionOfASecondDoesNotSurviveTheFile)
{
    // The time lies 250 ms past a whole second. The file format holds whole seconds, so the copy
    // read back differs from the original until those 250 ms are taken off.
    QHPropertyDefinition made { .id = QUuid::createUuid(), .name = "Due", .type = QHPropertyType::date,
        .createdDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC) };
    const std::optional<QHPropertyDefinition> read = QHPropertyDefinition::fromJson(made.toJson());
    ASSERT_TRUE(read);
    EXPECT_NE(*read, made);
    made.createdDate = made.createdDate.addMSecs(-250);
    EXPECT_EQ(*read, made);
    // Equal definitions must hash alike, or lookups in QHash and QSet would miss them.
    EXPECT_EQ(qHash(*read), qHash(made));
}

TEST(PropertyDefinition, PurposeIsTheTrimmedDescription)
{
    QHPropertyDefinition definition;
    EXPECT_EQ(definition.purpose(), std::nullopt);
    // A description of nothing but white space counts as no purpose, the same as an absent one.
    definition.description = QStringLiteral("  \n \t");
    EXPECT_EQ(definition.purpose(), std::nullopt);
    definition.description = QStringLiteral("   What it is for\n");
    EXPECT_EQ(definition.purpose(), QStringLiteral("What it is for"));
}

TEST(BuiltInProperties, ManuscriptRoleIsBuiltInByIdAndByLowerCasedName)
{
    const QHPropertyDefinition &role = QHBuiltInProperties::manuscriptRole();
    // The id is a fixed value, so it is the same on every run and can be recognised in stored
    // data.
    EXPECT_EQ(role.id.toString(QUuid::WithoutBraces), QStringLiteral("00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(role.options.size(), 8);
    EXPECT_EQ(role.createdDate.toSecsSinceEpoch(), 0);
    EXPECT_TRUE(QHBuiltInProperties::isBuiltIn(role.id));
    for (const char *name : { "manuscript-role", "Manuscript-ROLE" })
        EXPECT_TRUE(QHBuiltInProperties::isBuiltIn(QString::fromUtf8(name))) << name;
    // Only case is folded here. Spaces, underscores and outer blanks matter, unlike in
    // QHPropertyNames::key, which drops them.
    for (const char *name : { "manuscript role", "manuscript_role", " manuscript-role" })
        EXPECT_FALSE(QHBuiltInProperties::isBuiltIn(QString::fromUtf8(name))) << name;
}
