/*
 * Checks the JSON form of note templates against one fixture file. The tests decode it, change one
 * member at a time through the helpers, and look at what is refused, what gets a default and what
 * is written back. Most cases start from a fresh copy of the fixture, so a result can be traced to
 * the one change made.
 */
#include "QHCore/Collections/QHNoteTemplate.h"
#include "QHCore/Collections/QHTemplateStore.h"

#include "tests/support/QHTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QJsonObject fixtureObject()
{
    return QJsonDocument::fromJson(QHTest::readFixture("Collections/Templates/meeting.json").toUtf8()).object();
}

// An undefined value removes the key, while a null value is stored as JSON null. The tests need
// both, since a missing member and a null one are different input. The object is taken by value,
// so the caller's copy stays as it was.
QJsonObject withMember(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Changes the second parameter of the fixture, the one of kind project. The Qt JSON getters return
// copies, so the changed parameter has to go back into the array and the array back into the
// object.
QJsonObject withParameterMember(const QString &key, const QJsonValue &value)
{
    QJsonObject object = fixtureObject();
    QJsonArray parameters = object.value("parameters").toArray();
    parameters[1] = withMember(parameters[1].toObject(), key, value);
    object.insert("parameters", parameters);
    return object;
}

} // namespace

TEST(NoteTemplate, FixtureDecodesAndEncodesToTheSameBytes)
{
    const std::optional<QHTemplate> decoded = QHTemplate::fromJson(fixtureObject());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->id.toString(QUuid::WithoutBraces).toUpper(), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_EQ(decoded->createdDate, QDateTime(QDate(2025, 3, 1), QTime(9, 30), QTimeZone::utc()));
    EXPECT_EQ(decoded->description, QStringLiteral("Notes of a meeting"));
    ASSERT_EQ(decoded->parameters.size(), 2);
    EXPECT_EQ(decoded->parameters[1].type, QHPropertyType::project);
    EXPECT_TRUE(decoded->parameters[1].autoTagNote);
    EXPECT_EQ(decoded->propertyDefaults.value("status"), QStringLiteral("open"));
    // Compares the whole text, so the order of the keys, the indentation and the end of the file
    // count too.
    EXPECT_EQ(QString::fromUtf8(QHTemplateStore::encode(*decoded)),
        QHTest::readFixture("Collections/Templates/meeting.json"));
}

TEST(NoteTemplate, OptionalMembers)
{
    QJsonObject bare = fixtureObject();
    bare.remove("description");
    bare.remove("icon");
    // Null here while the other two are missing: both must read as not set.
    bare.insert("category", QJsonValue::Null);
    bare.insert("futureMember", "dropped");
    const auto decoded = QHTemplate::fromJson(bare);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->description || decoded->icon || decoded->category);
    // Members that are not set are left out and not written as null. An unknown member does not
    // survive reading and writing.
    const QJsonObject written = decoded->toJson();
    for (const char *key : { "description", "icon", "category", "futureMember" })
        EXPECT_FALSE(written.contains(key)) << key;

    // Missing and null both read as false, and false is then written out, so the member is there
    // after the first save.
    for (const QJsonValue &absent : { QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null) }) {
        const auto parameter = QHTemplate::fromJson(withParameterMember("autoTagNote", absent));
        ASSERT_TRUE(parameter.has_value());
        EXPECT_FALSE(parameter->parameters[1].autoTagNote);
        EXPECT_EQ(
            parameter->toJson().value("parameters").toArray()[1].toObject().value("autoTagNote"), QJsonValue(false));
    }
}

TEST(NoteTemplate, ADamagedMemberFailsTheWholeTemplate)
{
    // Each row spoils one member of a good template, so that member alone explains the failure. An
    // optional member may be missing but not of the wrong type, as the icon row shows. Dates need
    // a time in whole seconds, and the names of the kinds are matched with regard to case.
    const struct {
        const char *name;
        QJsonObject object;
    } cases[] = {
        { "no tags", withMember(fixtureObject(), "tags", QJsonValue::Undefined) },
        { "no property defaults", withMember(fixtureObject(), "propertyDefaults", QJsonValue::Undefined) },
        { "no parameters", withMember(fixtureObject(), "parameters", QJsonValue::Undefined) },
        { "null name", withMember(fixtureObject(), "name", QJsonValue::Null) },
        { "icon of another type", withMember(fixtureObject(), "icon", 3) },
        { "date without time", withMember(fixtureObject(), "createdDate", "2025-03-01") },
        { "fractional seconds", withMember(fixtureObject(), "modifiedDate", "2025-03-01T09:30:00.5Z") },
        { "bad id", withMember(fixtureObject(), "id", "not-a-uuid") },
        { "tag of another type", withMember(fixtureObject(), "tags", QJsonArray { 1 }) },
        { "capitalised kind", withParameterMember("type", "Text") },
        { "unknown kind", withParameterMember("type", "colour") },
        { "parameter without options", withParameterMember("options", QJsonValue::Undefined) },
        { "autoTagNote as text", withParameterMember("autoTagNote", "yes") },
    };
    for (const auto &c : cases)
        EXPECT_FALSE(QHTemplate::fromJson(c.object).has_value()) << c.name;
}

TEST(NoteTemplate, LowerCaseIdsAreReadAndWrittenUpperCase)
{
    // The identifier is parsed and not kept as text, so the letter case of the file is lost and
    // writing settles on upper case.
    const auto decoded
        = QHTemplate::fromJson(withMember(fixtureObject(), "id", "3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->toJson().value("id").toString(), QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
}

TEST(NoteTemplate, EqualityAndHashCoverEveryField)
{
    const QHTemplate original = *QHTemplate::fromJson(fixtureObject());
    // Each copy differs from the original in one place: one in a date of the template, the other
    // in a field inside its first parameter.
    QHTemplate later = original;
    later.modifiedDate = later.modifiedDate.addSecs(1);
    QHTemplate otherParameter = original;
    otherParameter.parameters[0].required = false;
    EXPECT_EQ(original, QHTemplate(original));
    EXPECT_NE(original, later);
    EXPECT_NE(original, otherParameter);
    // Four values go in and three remain, because the plain copy falls together with the original.
    // That needs equal templates to have equal hashes as well as to compare equal.
    const QSet<QHTemplate> set { original, QHTemplate(original), later, otherParameter };
    EXPECT_EQ(set.size(), 3);
}
