#include "Quillhive/SearchPopover/QHSearchNoteScans.h"

#include "QHCore/Collections/QHNoIndexRegion.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Notes in a real store file, the first made the newest.
struct Store {
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store;
    std::unique_ptr<QHModelContext> context;
    std::atomic<bool> cancelled { false };
    QDateTime newest = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    int made = 0;

    Store()
    {
        store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
        context = std::make_unique<QHModelContext>(store);
    }
    std::shared_ptr<QHNote> add(const QString &title, const QString &text, const QStringList &tags = {})
    {
        auto note = QHNote::create(title, text);
        note->setModifiedDate(newest.addSecs(-60 * made++));
        context->insert(note);
        for (const QString &name : tags) {
            auto tag = QHTag::create(name);
            context->insert(tag);
            note->addTag(tag);
        }
        return note;
    }
    // A fresh context, as a scan's own.
    QHModelContext &saved()
    {
        context->save();
        scanContext = std::make_unique<QHModelContext>(store);
        return *scanContext;
    }
    std::unique_ptr<QHModelContext> scanContext;
};

QStringList titles(const QHNoteScanResult &result)
{
    QStringList out;
    for (const QHNoteHit &hit : result.hits)
        out.append(hit.title);
    return out;
}

} // namespace

TEST(SearchPopoverScans, HitLimitAndTheTwoPageBound)
{
    {
        Store s;
        for (int i = 0; i < 150; ++i)
            s.add(QStringLiteral("n%1").arg(i), "zebra");
        const QHNoteScanResult r = QHSearchNoteScans::regexSearchWork("z.BRA", s.saved(), s.cancelled);
        EXPECT_EQ(r.hits.size(), 100);
        EXPECT_TRUE(r.more);
        EXPECT_EQ(r.hits.first().title, "n0");
        ASSERT_TRUE(r.hits.first().snippet);
        EXPECT_EQ(r.hits.first().snippet->text, "zebra");
    }
    {
        // Exactly 100 matching among 1,000: no more.
        Store s;
        for (int i = 0; i < 1000; ++i)
            s.add(QStringLiteral("n%1").arg(i), i % 10 == 0 ? "zebra" : "horse");
        const QHNoteScanResult r = QHSearchNoteScans::regexSearchWork("zebra", s.saved(), s.cancelled);
        EXPECT_EQ(r.hits.size(), 100);
        EXPECT_FALSE(r.more);
    }
    {
        // Only the 1,200th newest of 1,500 matches: beyond the 1,000 the expression visits, while
        // the text scans let the store pick their candidates first.
        Store s;
        for (int i = 0; i < 1500; ++i)
            s.add(QStringLiteral("n%1").arg(i), i == 1199 ? "zebra" : "horse");
        QHModelContext &context = s.saved();
        EXPECT_TRUE(QHSearchNoteScans::regexSearchWork("zebra", context, s.cancelled).hits.isEmpty());
        EXPECT_EQ(titles(QHSearchNoteScans::fallbackTextScan("zebra", context, s.cancelled)), QStringList { "n1199" });
    }
}

TEST(SearchPopoverScans, WhatEachScanSearches)
{
    Store s;
    const QString region = QHNoIndexRegion::openMarker + "\nzebra inside\n" + QHNoIndexRegion::closeMarker;
    s.add("Zebra title", "nothing here");
    s.add("regioned", "before\n" + region + "\nafter");
    s.add("commented", "a <!-- zebra --> b");
    s.add("Body", "a Zébra crossing");
    s.add("trashed", "zebra")->setIsTrashed(true);
    QHModelContext &context = s.saved();

    // The expression never reads titles, regions or the trash.
    EXPECT_EQ(titles(QHSearchNoteScans::regexSearchWork("zebra|zébra", context, s.cancelled)),
        (QStringList { "commented", "Body" }));
    // The text scans fold accents and case; a title match has no snippet.
    const QHNoteScanResult fallback = QHSearchNoteScans::fallbackTextScan("ZEBRA", context, s.cancelled);
    EXPECT_EQ(titles(fallback), (QStringList { "Zebra title", "commented", "Body" }));
    EXPECT_FALSE(fallback.hits.first().snippet);
    ASSERT_TRUE(fallback.hits[1].snippet);
    EXPECT_EQ(fallback.hits[1].snippet->text, "a <!-- zebra --> b");

    // Comments kept private hide the commented note from the indexed scan only.
    const QHParsedSearchQuery query = QHParsedSearchQuery::parse("zebra");
    EXPECT_EQ(titles(QHSearchNoteScans::indexedScan(query, { true, true }, context, s.cancelled)),
        (QStringList { "Zebra title", "Body" }));
    EXPECT_EQ(titles(QHSearchNoteScans::indexedScan(query, { false, true }, context, s.cancelled)),
        (QStringList { "Zebra title", "commented", "Body" }));
    // With the store's text test off (Turkish first), the test in memory gives the same notes.
    EXPECT_EQ(titles(QHSearchNoteScans::indexedScan(query, { true, false }, context, s.cancelled)),
        (QStringList { "Zebra title", "Body" }));
}

TEST(SearchPopoverScans, IndexedScanAppliesQualifiers)
{
    Store s;
    s.add("plans", "meeting plans", { "work/plans" });
    s.add("shop", "meeting shop", { "workshop" });
    auto favourite = s.add("fav", "meeting fav", { "work" });
    favourite->setIsFavourite(true);
    s.add("other", "meeting", {});
    QHModelContext &context = s.saved();
    const auto scan = [&](const QString &text) {
        return QHSearchNoteScans::indexedScan(QHParsedSearchQuery::parse(text), {}, context, s.cancelled);
    };
    EXPECT_EQ(titles(scan("meeting tag:work")), (QStringList { "plans", "fav" }));
    EXPECT_EQ(titles(scan("is:favourite tag:work")), QStringList { "fav" });
    const QHNoteScanResult qualifiersOnly = scan("tag:work");
    EXPECT_EQ(titles(qualifiersOnly), (QStringList { "plans", "fav" }));
    EXPECT_FALSE(qualifiersOnly.hits.first().snippet);
    EXPECT_EQ(qualifiersOnly.hits.first().tags, QStringList { "work/plans" });
}

TEST(SearchPopoverScans, IndexResultsBecomeHits)
{
    Store s;
    auto liveNote = s.add("live", "the zebra", { "a" });
    auto trashed = s.add("gone", "zebra");
    trashed->setIsTrashed(true);
    QHModelContext &context = s.saved();
    QList<QHSpotlightIndexer::SearchResult> results {
        { liveNote->id(), {}, "Indexed title" },
        { trashed->id(), {}, "Gone title" },
        { QUuid::createUuid(), {}, "" },
    };
    for (int i = 0; i < 147; ++i)
        results.append({ QUuid::createUuid(), {}, "x" });
    const QHNoteScanResult r = QHSearchNoteScans::hitsFromSpotlight(results, "zebra", context, s.cancelled);
    EXPECT_EQ(r.hits.size(), 100);
    EXPECT_TRUE(r.more);
    EXPECT_EQ(r.hits[0].title, "Indexed title");
    EXPECT_EQ(r.hits[0].tags, QStringList { "a" });
    ASSERT_TRUE(r.hits[0].snippet);
    EXPECT_EQ(r.hits[1], (QHNoteHit { trashed->id(), "Gone title", {}, {} }));
    EXPECT_EQ(r.hits[2].title, "");
}

TEST(SearchPopoverScans, CancelAndEndlessPatterns)
{
    Store s;
    s.add("a", QString(40, u'a') + "!");
    s.add("b", "ab");
    QHModelContext &context = s.saved();
    // A pattern that backtracks without end times out on its note and the scan goes on.
    const QHNoteScanResult r = QHSearchNoteScans::regexSearchWork("(a+)+b", context, s.cancelled);
    EXPECT_EQ(titles(r), QStringList { "b" });
    EXPECT_TRUE(QHSearchNoteScans::regexSearchWork("(", context, s.cancelled).hits.isEmpty());
    s.cancelled = true;
    EXPECT_TRUE(QHSearchNoteScans::regexSearchWork("a", context, s.cancelled).hits.isEmpty());
}

TEST(SearchPopoverScans, StoreTextMatchFollowsTheFirstLanguage)
{
    const QList<std::pair<QStringList, bool>> cases {
        { {}, true },
        { { "tr-TR", "en-US" }, false },
        { { "az" }, false },
        { { "en-US", "tr-TR" }, true },
        { { "de" }, true },
    };
    for (const auto &[languages, allowed] : cases)
        EXPECT_EQ(QHSearchNoteScans::storeTextMatchAllowed(languages), allowed) << languages.join(',').toStdString();
}

TEST(SearchPopoverScans, DateRangesReadInParallelWalkAsOneRead)
{
    // 2,400 notes, three to a second so that dates repeat across the cuts, with a trashed one
    // now and then; "zebra" in 1,500 of them (past the walk's 1,000), "okapi" only in the oldest.
    // The third note's row repeats the second's id (as a sync conflict leaves one): visited once.
    Store s;
    QUuid second;
    for (int i = 0; i < 2400; ++i) {
        auto note = s.add(QStringLiteral("n%1").arg(i), i % 8 < 5 ? "a zebra" : (i > 2350 ? "an okapi" : "a horse"));
        note->setModifiedDate(s.newest.addSecs(-(i / 3)));
        if (i % 97 == 0)
            note->setIsTrashed(true);
        if (i == 1)
            second = note->id();
        if (i == 2)
            note->setId(second);
    }
    QHModelContext &context = s.saved();
    const QHPredicate live = QHPredicate::equal(QStringLiteral("isTrashed"), false);
    const auto holds = [&](const char *text) {
        return live && (QHPredicate::contains(QStringLiteral("searchTitle"), text)
                           || QHPredicate::contains(QStringLiteral("searchText"), text));
    };
    for (const QHPredicate &predicate : { live, holds("zebra"), holds("okapi"), holds("gardn") }) {
        const QList<qint64> one = QHSearchNoteScans::walkKeys(context, predicate, s.cancelled, 1);
        for (const int ranges : { 2, 4, 7 })
            EXPECT_EQ(QHSearchNoteScans::walkKeys(context, predicate, s.cancelled, ranges, 1), one) << ranges;
    }
    EXPECT_EQ(QHSearchNoteScans::walkKeys(context, holds("zebra"), s.cancelled, 4, 1).size(), 1000);
    EXPECT_EQ(QHSearchNoteScans::walkKeys(context, holds("okapi"), s.cancelled, 4, 1).size(), 19);
    // Too few notes for ranges of 5,000: one read, the same keys.
    EXPECT_EQ(QHSearchNoteScans::walkKeys(context, live, s.cancelled, 4),
        QHSearchNoteScans::walkKeys(context, live, s.cancelled, 1));

    // The scans' bodies see those notes in that order: the 100-hit cut and "more" as in one read.
    const auto visit = [&](int ranges) {
        QStringList seen;
        bool more = false;
        QHSearchNoteScans::enumerateNotes(context, holds("zebra"), s.cancelled, [&](const QHNote &note) {
            if (seen.size() == 100) {
                more = true;
                return false;
            }
            seen.append(note.title());
            return true;
        }, ranges, 1);
        return std::pair(seen, more);
    };
    const auto [parallel, more] = visit(4);
    EXPECT_EQ(parallel.size(), 100);
    EXPECT_TRUE(more);
    EXPECT_EQ(parallel.mid(0, 3), (QStringList { "n1", "n3", "n4" }));
    EXPECT_EQ(visit(1), visit(4));

    // A search cancelled during the walk visits no further note; one cancelled before it starts
    // reads nothing and visits nothing.
    int visited = 0;
    QHSearchNoteScans::enumerateNotes(context, live, s.cancelled, [&](const QHNote &) {
        s.cancelled = ++visited == 3;
        return true;
    }, 4, 1);
    EXPECT_EQ(visited, 3);
    EXPECT_TRUE(s.cancelled);
    EXPECT_TRUE(QHSearchNoteScans::walkKeys(context, live, s.cancelled, 4, 1).isEmpty());
    EXPECT_EQ(visit(4).first.size(), 0);
}
