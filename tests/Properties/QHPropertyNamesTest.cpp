/*
 * Tests how property names are compared. A name is reduced to a key, equal keys mean the same
 * name, and near misses are found by plural forms or a small edit distance. The last test combines
 * these in the list offered for a typed name, drawn from defined properties and from leftover keys
 * with their note counts.
 */
#include "QHCore/Properties/QHPropertyNames.h"

#include <gtest/gtest.h>

using Match = QHPropertyNames::Match;

TEST(PropertyNames, KeysDropCaseSpacesUnderscoresAndHyphens)
{
    // The last spelling has a no-break space inside and a newline at the end, so the dropped white
    // space is more than the plain space.
    for (const char *name : { "Due Date", "due-date", "due_date", "DUEDATE", " due\u00a0date\n" })
        EXPECT_EQ(QHPropertyNames::key(QString::fromUtf8(name)), QStringLiteral("duedate")) << name;
    EXPECT_EQ(QHPropertyNames::key(QStringLiteral("Caf\u00e9 #1.")), QStringLiteral("caf\u00e9#1."));
    // The composed and decomposed forms of é must give the same name.
    EXPECT_TRUE(QHPropertyNames::isSameName(QStringLiteral("Caf\u00e9"), QStringLiteral("cafe\u0301")));
}

TEST(PropertyNames, LooksAlike)
{
    // One edit is allowed in short names and two from 7 characters on: "abcdefg" and "abXdeYg"
    // pass, the 6-character pair does not. Plurals pass regardless, as with "status" and
    // "statuses", which are two edits apart. A name made only of dropped characters has an empty
    // key and resembles nothing, not even another such name.
    const struct {
        const char *a;
        const char *b;
        bool alike;
    } cases[] = {
        { "Due Date", "due-date", false }, // the same name
        { "tag", "Tags", true }, // plural before the length rule
        { "Category", "categories", true },
        { "status", "statuses", true },
        { "date", "data", true },
        { "due", "dew", false },
        { "abcdefg", "abXdeYg", true }, // 7 characters, two differences
        { "abcdef", "abXdeY", false }, // 6 characters, two differences
        { "abcdef", "bacdef", false }, // a swap costs 2
        { "abcdefg", "bacdefg", true },
        { " - _", "anything", false },
        { "-", "_", false },
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(QHPropertyNames::looksAlike(a, b), c.alike) << c.a << " / " << c.b;
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(QHPropertyNames::looksAlike(b, a), c.alike) << c.b << " / " << c.a;
    }
}

TEST(PropertyNames, MatchesPutSameNamesFirstAndLeaveTheRenamedPropertyOut)
{
    const QHPropertyDefinition status { .id = QUuid::createUuid(), .name = QStringLiteral("Status") };
    const QHPropertyDefinition statuses { .id = QUuid::createUuid(), .name = QStringLiteral("Statuses") };
    const QHPropertyDefinition other { .id = QUuid::createUuid(), .name = QStringLiteral("Owner") };
    const QMap<QString, int> leftovers { { QStringLiteral("stats"), 1 }, { QStringLiteral("STATUS"), 4 },
        { QStringLiteral("Status_"), 2 } };
    // Same names come before similar ones, and within each group definitions come before
    // leftovers. "Owner" resembles nothing and is left out.
    const QList<Match> found = QHPropertyNames::matches(QStringLiteral("status"), { statuses, other, status }, leftovers);
    const QList<Match> expected {
        { QStringLiteral("Status"), status, true },
        { QStringLiteral("STATUS"), Match::Leftover { 4 }, true },
        { QStringLiteral("Status_"), Match::Leftover { 2 }, true },
        { QStringLiteral("Statuses"), statuses, false },
        { QStringLiteral("stats"), Match::Leftover { 1 }, false },
    };
    EXPECT_EQ(found, expected);

    // The property being renamed is passed by id, so its own present name is not reported as a
    // clash.
    const QList<Match> renaming
        = QHPropertyNames::matches(QStringLiteral("Status"), { status }, {}, std::optional<QUuid>(status.id));
    EXPECT_TRUE(renaming.isEmpty());
    EXPECT_TRUE(QHPropertyNames::matches(QStringLiteral(" -_ "), { status }, leftovers).isEmpty());
}
