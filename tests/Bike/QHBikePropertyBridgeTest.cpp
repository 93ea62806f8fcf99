// Note properties on outline rows: the attribute a property name maps to, and how property
// values are labelled and declared.

#include "QHCore/Bike/QHBikePropertyBridge.h"

#include <gtest/gtest.h>

namespace {

// Exercises the static functions of QHBikePropertyBridge on definitions built in memory, so no
// outline or note is read. The helper fills in just the name, type and options, and the tests pass
// such definitions or bare strings to the bridge and compare the answers with fixed tables. The
// attribute name is the common thread: a property whose name maps to no attribute cannot become a
// column either. The tests share no state and can run in any order.
QHPropertyDefinition definition(const QString &name, QHPropertyType type, const QStringList &options = {})
{
    QHPropertyDefinition d;
    d.name = name;
    d.type = type;
    d.options = options;
    return d;
}

TEST(BikePropertyBridge, MapsPropertyNamesToOneAttributeOrNone)
{
    // Runs of spaces and punctuation inside a name become one hyphen and those at its ends are
    // dropped, so " Client / Project " gives client-project. "Due Date" and "due-date" therefore
    // meet in the same attribute.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        { "Due Date", QStringLiteral("data-qh-due-date") },
        { " Client / Project ", QStringLiteral("data-qh-client-project") },
        { "due-date", QStringLiteral("data-qh-due-date") },
        { "Goals 2024", QStringLiteral("data-qh-goals-2024") },
        { "Café Größe", QStringLiteral("data-qh-café-größe") },
        { "Status", std::nullopt }, // data-qh-status is the program's own
        { "Priority", std::nullopt },
        { "Done", std::nullopt }, // data-qh-done
        { "2024 Goals", std::nullopt }, // starts with a number
        { "Note_ID", std::nullopt }, // data-qh-note-id is reserved
        { "!!", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name);
        // The table is UTF-8: read as Latin-1, the é of "Café" would become two characters and the
        // case would fail.
        EXPECT_EQ(QHBikePropertyBridge::attributeName(QString::fromUtf8(name)), expected);
    }
}

TEST(BikePropertyBridge, LabelsValuesByTypeWithAtMostFiveStars)
{
    const QHPropertyDefinition box = definition(QStringLiteral("Billable"), QHPropertyType::checkbox);
    const QHPropertyDefinition stars = definition(QStringLiteral("Stars"), QHPropertyType::rating);
    const QHPropertyDefinition text = definition(QStringLiteral("Client"), QHPropertyType::text);
    EXPECT_EQ(QHBikePropertyBridge::displayLabel(QStringLiteral("true"), box), QStringLiteral("Yes"));
    // Only the exact lower-case word counts as ticked, so a value in capitals is labelled like an
    // unticked box.
    EXPECT_EQ(QHBikePropertyBridge::displayLabel(QStringLiteral("TRUE"), box), QStringLiteral("No"));
    // Leading zeros and a plus sign are accepted, while negatives, fractions and empty text give
    // no stars. The last value does not fit in 64 bits and must still reach the cap of five
    // instead of failing to parse.
    const std::pair<const char *, const char *> ratings[] = {
        { "03", "★★★" },
        { "+2", "★★" },
        { "0", "" },
        { "-0", "" },
        { "-1", "" },
        { "3.5", "" },
        { "", "" },
        { "7", "★★★★★" },
        { "99999999999999999999999", "★★★★★" },
    };
    for (const auto &[value, label] : ratings) {
        SCOPED_TRACE(value);
        EXPECT_EQ(QHBikePropertyBridge::displayLabel(QString::fromUtf8(value), stars), QString::fromUtf8(label));
    }
    EXPECT_EQ(QHBikePropertyBridge::displayLabel(QStringLiteral(" Acme "), text), QStringLiteral(" Acme "));
}

TEST(BikePropertyBridge, ColumnableTypesNeedAnAttributeName)
{
    EXPECT_TRUE(QHBikePropertyBridge::isColumnable(definition(QStringLiteral("Stage"), QHPropertyType::singleSelect)));
    EXPECT_FALSE(QHBikePropertyBridge::isColumnable(definition(QStringLiteral("Tags"), QHPropertyType::multiSelect)));
    // The name is what rules this one out: "Done" maps to no attribute. "Tags" above is refused
    // for its type.
    EXPECT_FALSE(QHBikePropertyBridge::isColumnable(definition(QStringLiteral("Done"), QHPropertyType::rating)));
    EXPECT_EQ(QHBikePropertyBridge::declaredValues(
                  definition(QStringLiteral("Stage"), QHPropertyType::singleSelect, { "a", "b" })),
        QStringList({ "a", "b" }));
    // No options are passed here, so the two values come from the type itself.
    EXPECT_EQ(QHBikePropertyBridge::declaredValues(definition(QStringLiteral("B"), QHPropertyType::checkbox)),
        QStringList({ "true", "false" }));
    EXPECT_EQ(QHBikePropertyBridge::declaredValues(definition(QStringLiteral("R"), QHPropertyType::rating)).size(), 5);
    // The prefix matches in any case, but a name shorter than the prefix does not match.
    EXPECT_TRUE(QHBikePropertyBridge::isQuillhiveOwned(QStringLiteral("DATA-QH-x")));
    EXPECT_FALSE(QHBikePropertyBridge::isQuillhiveOwned(QStringLiteral("data-q")));
}

} // namespace
