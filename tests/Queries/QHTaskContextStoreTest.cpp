/*
 * Checks how task contexts are counted, normalised and matched against near misspellings. The
 * counting test writes tasks through one context, saves them and reads them back through a second
 * context on the same store, so it depends on that save. The other tests need no index: they run
 * tables of cases through functions that work on plain strings.
 */
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHTaskContextStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(QHTaskContextStore, CountsEveryUseAndSortsByCharacterCodes)
{
    QTemporaryDir folder;
    const auto store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    {
        QHModelContext context(store);
        auto note = QHNote::create("n");
        context.insert(note);
        const QList<QStringList> contextLists { { "office", "home" }, { "office", "office", "" }, {}, { "Errands" } };
        for (const QStringList &contexts : contextLists) {
            auto task = QHTask::create(QUuid::createUuid(), "t", 0);
            task->setContexts(contexts);
            task->setNote(note);
            context.insert(task);
        }
        context.save();
    }
    QHModelContext context(store);
    const QMap<QString, qint64> counts = QHTaskContextStore::counts(context);
    // "office" occurs once in the first task and twice in the second, and repeats within a task
    // count, giving 3. The empty string is left out.
    EXPECT_EQ(counts, (QMap<QString, qint64> { { "office", 3 }, { "home", 1 }, { "Errands", 1 } }));
    // By character code a capital sorts before the small letters: "E" is 69 and "h" is 104.
    EXPECT_EQ(QHTaskContextStore::allKnownContexts(context), (QStringList { "Errands", "home", "office" }));
}

TEST(QHTaskContextStore, TypedContextsAreTrimmedJoinedByUnderscoresAndLowerCased)
{
    // Each inner whitespace character becomes an underscore of its own, so two spaces give two,
    // while whitespace at the ends is dropped.
    const std::pair<const char *, const char *> cases[] = {
        { "  Home\tOffice \n", "home_office" },
        { "  Home Office ", "home_office" },
        { "a  b", "a__b" },
        { "Waiting", "waiting" },
        { " \t\n", "" },
    };
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(QHTaskContextStore::normalised(QString::fromUtf8(typed)), QString::fromUtf8(kept)) << typed;
}

TEST(QHTaskContextStore, NearMatchesAreKnownContextsOneEditAwayInTheirOrder)
{
    struct Case {
        const char *context;
        QStringList known;
        QStringList near;
    };
    // "ab" finds nothing although "abc" and "a" are one edit away: two characters are too few to
    // match on. The accent case ends the same way, as it has three scalars but two characters.
    const Case cases[] = {
        // The equality skip is exact, so "Home" stays, one substitution away.
        { "home", { "Home", "hone", "house" }, { "Home", "hone" } },
        { "Homes", { "client", "home" }, { "home" } },
        { "clients", { "client" }, { "client" } },
        { "cleint", { "client" }, {} },
        { "client", { "client" }, {} },
        { "ab", { "abc", "a" }, {} },
        { "abc", { "ab", "abcd", "xbc", "bca" }, { "ab", "abcd", "xbc" } },
        // Scalars, not UTF-16 units: one emoji is one edit.
        { "caf\xF0\x9F\x98\x80", { "cafe", "caf" }, { "cafe", "caf" } },
        // Characters, not scalars: "e" and a combining accent make one.
        { "e\xCC\x81x", { "e\xCC\x81" }, {} },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QHTaskContextStore::nearMatches(QString::fromUtf8(c.context), c.known, 1), c.near) << c.context;
    }
    // Two swapped letters cost two substitutions, so "cleint" reaches "client" with a limit of 2
    // but not with 1.
    EXPECT_EQ(QHTaskContextStore::nearMatches(QStringLiteral("cleint"), { QStringLiteral("client") }, 2),
        QStringList { QStringLiteral("client") });
}
