/*
 * Checks lookups whose answers are fixed: the colour key chosen for a name, the symbol and colour
 * lists, and the launch destination chosen from two optional stored values. The tests share no
 * state of their own and can run in any order.
 */
#include "QHCore/NoteFiles/QHIconPalette.h"
#include "QHCore/NoteFiles/QHLaunchDestination.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(QHIconPalette, AutoColorKeysFollowTheHashOfTheUtf8Bytes)
{
    // The expected keys are spelled out, so a change of hash that moves one of these names to
    // another colour fails here.
    EXPECT_EQ(QHIconPalette::autoColorKey(QStringLiteral("a")), u"orange");
    EXPECT_EQ(QHIconPalette::autoColorKey(QStringLiteral("abc")), u"green");
    EXPECT_EQ(QHIconPalette::autoColorKey(QString()), u"brown");
    // Case matters, every byte of a non-ASCII name counts, and a long name wraps silently.
    EXPECT_NE(QHIconPalette::autoColorKey(QStringLiteral("A")), QHIconPalette::autoColorKey(QStringLiteral("a")));
    EXPECT_NE(QHIconPalette::autoColorKey(QStringLiteral("é")), QHIconPalette::autoColorKey(QStringLiteral("e")));
    EXPECT_NE(QHIconPalette::autoColorKey(QString(10000, u'x')), u"default");
}

TEST(QHIconPalette, SymbolsAreDistinctAndInCategoryOrder)
{
    const QStringList &all = QHIconPalette::allSymbols();
    EXPECT_EQ(all.size(), 114);
    // A set drops repeats, so an equal size shows that no symbol is listed twice.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 114);
    EXPECT_EQ(all.first(), u"pencil");
    EXPECT_EQ(all.last(), u"doc.text.magnifyingglass");
    EXPECT_EQ(QHIconPalette::categories().size(), 10);
    EXPECT_EQ(QHIconPalette::tintColors().size(), 10);
    EXPECT_EQ(QHIconPalette::tintColors().first().key, u"default");
}

TEST(QHLaunchDestination, ResolvesStoredValueThenLegacySwitch)
{
    using D = QHLaunchDestination;
    struct Case {
        std::optional<QString> stored;
        std::optional<bool> legacy;
        D expected;
    };
    // A known stored value wins over the switch. An unknown one, or one in the wrong case, counts
    // as absent: "sideways" with true gives lastNote, with false notesList.
    const Case cases[] = {
        { QStringLiteral("newNote"), false, D::newNote },
        { QStringLiteral("notesList"), true, D::notesList },
        { QStringLiteral("NewNote"), false, D::notesList },
        { QStringLiteral("sideways"), false, D::notesList },
        { QStringLiteral("sideways"), true, D::lastNote },
        { std::nullopt, std::nullopt, D::lastNote },
        { std::nullopt, false, D::notesList },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHLaunchDestinations::resolve(c.stored, c.legacy), c.expected)
            << c.stored.value_or("-").toStdString();
    for (D d : QHLaunchDestinations::allCases())
        EXPECT_EQ(QHLaunchDestinations::fromRawValue(QHLaunchDestinations::rawValue(d)), d);
}
