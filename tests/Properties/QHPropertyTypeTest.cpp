/*
 * Ties each property type to its raw text in both directions and checks a few display names.
 */
#include "QHCore/Properties/QHPropertyType.h"

#include <gtest/gtest.h>

TEST(PropertyType, RawValuesRoundTripInDeclaredOrder)
{
    const QStringList expected { "text", "number", "date", "dateTime", "checkbox", "singleSelect", "multiSelect", "url",
        "email", "phone", "rating", "derived", "project" };
    QStringList raw;
    // The texts are gathered in the order of allCases() and compared as one list, so adding,
    // removing or moving a type fails here.
    for (const QHPropertyType type : QHPropertyTypes::allCases()) {
        raw.append(QHPropertyTypes::rawValue(type));
        EXPECT_EQ(QHPropertyTypes::fromRawValue(raw.last()), type);
    }
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(QHPropertyTypes::displayName(QHPropertyType::dateTime), QStringLiteral("Date + Time"));
    EXPECT_EQ(QHPropertyTypes::displayName(QHPropertyType::url), QStringLiteral("URL"));
}

TEST(PropertyType, OtherTextNamesNoKind)
{
    // Matching is exact: case counts, as "datetime" against "dateTime" shows, and blanks are not
    // trimmed.
    for (const char *text : { "Text", "TEXT", " text", "datetime", "", "select" })
        EXPECT_FALSE(QHPropertyTypes::fromRawValue(QString::fromUtf8(text)).has_value()) << text;
}
