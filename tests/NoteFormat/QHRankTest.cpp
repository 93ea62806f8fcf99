/*
 * Checks the string ranks that order notes: a base of digits and letters, then an underscore and
 * four hex digits. Worked bases come first, then ranks made next to many samples, which must sort
 * where asked. The last test reads ranks from notes: QHRankComparator turns a context into a key,
 * looks up the rank under it, and falls back on the modified date when neither note has one.
 */
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHRank.h"
#include "QHCore/Index/QHRankComparator.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(QHRank, WorkedBases)
{
    struct Case {
        const char *operation;
        QString a;
        QString b;
        QString expected;
    };
    // With 0-9 and a-z read as 0 to 35, a new digit is the midpoint rounded down. After i (18)
    // comes (18 + 36) / 2 = 27, r; between i and r lies (18 + 27) / 2 = 22, m. When no digit fits,
    // one is added: z becomes zi, and between i and ii the second digit is 18 / 2 = 9.
    const QList<Case> cases = {
        { "after", "i", {}, "r" },
        { "after", "y", {}, "z" },
        { "after", "z", {}, "zi" },
        { "after", "zi", {}, "zr" },
        { "before", "i", {}, "9" },
        { "before", "1", {}, "0" },
        { "before", "01", {}, "00" },
        { "between", "i", "r", "m" },
        { "between", "a", "b", "ai" },
        { "between", "az", "b", "azi" },
        { "between", "i", "ii", "i9" },
    };
    for (const Case &test : cases) {
        const QString op = QString::fromLatin1(test.operation);
        const QString made = op == u"after" ? QHRank::after(test.a)
            : op == u"before"               ? QHRank::before(test.a)
                                            : QHRank::between(test.a, test.b);
        EXPECT_EQ(QHRank::base(made), test.expected) << test.operation << ' ' << test.a.toStdString();
        // The five extra characters are the underscore and the four hex digits.
        EXPECT_EQ(made.size(), test.expected.size() + 5);
    }
    // Each step halves the room left above the last digit, so ranks stay short: ten notes added in
    // a row need two digits at most.
    QStringList fresh { QHRank::first() };
    for (int i = 1; i < 10; ++i)
        fresh << QHRank::after(fresh.last());
    QStringList bases;
    for (const QString &rank : fresh)
        bases << QHRank::base(rank);
    EXPECT_EQ(bases.join(u','), QStringLiteral("i,r,v,x,y,z,zi,zr,zv,zx"));
}

TEST(QHRank, RefusalsAndSuffixes)
{
    const QString first = QHRank::first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^i_[0-9a-f]{4}$")).match(first).hasMatch());
    EXPECT_FALSE(QHRank::canPlaceBetween(QStringLiteral("i_0001"), QStringLiteral("i_0002")));
    EXPECT_FALSE(QHRank::canPlaceBetween(QStringLiteral("r"), QStringLiteral("i")));
    // 0 is the lowest digit, so nothing made from the alphabet fits between i and i0.
    EXPECT_FALSE(QHRank::canPlaceBetween(QStringLiteral("i"), QStringLiteral("i0")));
    EXPECT_FALSE(QHRank::canPlaceBetween(QStringLiteral("I"), QStringLiteral("r")));
    // A base of zeros has no digit left to lower, while the 01 further down can still become 00.
    EXPECT_FALSE(QHRank::canInsertBefore(QStringLiteral("000_abcd")));
    EXPECT_FALSE(QHRank::canInsertBefore(QStringLiteral("_abcd")));
    EXPECT_FALSE(QHRank::canInsertBefore(QStringLiteral("\u00E9")));
    EXPECT_TRUE(QHRank::canInsertBefore(QStringLiteral("01")));
    EXPECT_EQ(QHRank::base(QStringLiteral("abc")), QStringLiteral("abc"));
}

// Every rank the operations make sorts where it was asked for, also for ranks read from files.
TEST(QHRank, MadeRanksSortWhereAsked)
{
    QStringList samples = { "i", "ii", "i0", "i9", "0", "00", "01", "z", "zz", "zzz", "a", "az", "b", "", "_", "i_ffff",
        "i_0000", "I", "~", "\u00E9", "0z", "y9", "9" };
    // The fixed seed gives the same samples on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    const QString pool = QHRank::alphabet + QStringLiteral("_~A");
    for (int n = 0; n < 200; ++n) {
        QString s;
        for (int len = random.bounded(1, 6); len > 0; --len)
            s += pool[random.bounded(int(pool.size()))];
        samples << s;
    }
    for (const QString &a : samples) {
        // after is called with no check beforehand, even for the empty string and for characters
        // outside the alphabet, so it has to give a later rank for those too.
        EXPECT_GT(QHRank::compare(QHRank::after(a), a), 0) << a.toStdString();
        if (QHRank::canInsertBefore(a)) {
            EXPECT_LT(QHRank::compare(QHRank::before(a), a), 0) << a.toStdString();
        }
        // Every ordered pair of the 223 samples is tried, a sample with itself included;
        // canPlaceBetween has to refuse the equal and reversed pairs.
        for (const QString &b : samples) {
            if (!QHRank::canPlaceBetween(a, b))
                continue;
            const QString made = QHRank::between(a, b);
            EXPECT_GT(QHRank::compare(made, a), 0) << a.toStdString() << " " << b.toStdString();
            EXPECT_LT(QHRank::compare(made, b), 0) << a.toStdString() << " " << b.toStdString();
        }
    }
}

TEST(QHRankComparator, KeysLookupAndOrder)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}"));
    using C = QHRankComparator::Context;
    EXPECT_EQ(C::tag(QStringLiteral("a/b")).key(), QStringLiteral("a/b"));
    EXPECT_EQ(C::savedQuery(id).key(), QStringLiteral("__query_3F2504E0-4F89-41D3-9A0C-0305E82C3301"));
    EXPECT_EQ(C::databaseView(id).key(), QStringLiteral("__dbview_3F2504E0-4F89-41D3-9A0C-0305E82C3301"));
    EXPECT_EQ(C::allNotes().key(), QStringLiteral("__all"));
    EXPECT_EQ(C::untagged().key(), QStringLiteral("__untagged"));

    const auto note = QHNote::create();
    note->setTagRanks(
        { { QStringLiteral("__all"), QStringLiteral("r") }, { QStringLiteral("a"), QStringLiteral("m") } });
    // No rank is stored for a/b/c or a/b, so the lookup climbs to a. The unknown tag x in the next
    // line ends at __all.
    EXPECT_EQ(QHRankComparator::lookupRank(*note, C::tag(QStringLiteral("a/b/c"))), QStringLiteral("m"));
    EXPECT_EQ(QHRankComparator::lookupRank(*note, C::tag(QStringLiteral("x"))), QStringLiteral("r"));
    // Untagged notes and saved queries don't borrow the __all rank as tags do.
    EXPECT_FALSE(QHRankComparator::lookupRank(*note, C::untagged()));
    EXPECT_FALSE(QHRankComparator::lookupRank(*note, C::savedQuery(id)));

    // i9 was made between i and ii: it sorts between them.
    const auto low = QHNote::create(), made = QHNote::create(), high = QHNote::create();
    low->setTagRanks({ { QStringLiteral("t"), QStringLiteral("i_ffff") } });
    made->setTagRanks({ { QStringLiteral("t"), QStringLiteral("i9_0000") } });
    high->setTagRanks({ { QStringLiteral("t"), QStringLiteral("ii_0000") } });
    // Plain text order would put i9_0000 first, since 9 comes before the underscore, so the bases
    // must be compared before the suffixes.
    EXPECT_LT(QHRankComparator::compare(*low, *made, C::tag(QStringLiteral("t"))), 0);
    EXPECT_LT(QHRankComparator::compare(*made, *high, C::tag(QStringLiteral("t"))), 0);

    const auto unranked1 = QHNote::create(), unranked2 = QHNote::create();
    const QDateTime date(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    unranked1->setModifiedDate(date);
    unranked2->setModifiedDate(date);
    EXPECT_EQ(QHRankComparator::compare(*unranked1, *unranked2, C::untagged()), 0);
    // A ranked note comes before one without a rank; between the two unranked notes the later
    // modified date comes first.
    EXPECT_LT(QHRankComparator::compare(*low, *unranked1, C::tag(QStringLiteral("t"))), 0);
    unranked2->setModifiedDate(date.addSecs(5));
    EXPECT_LT(QHRankComparator::compare(*unranked2, *unranked1, C::untagged()), 0);
}
