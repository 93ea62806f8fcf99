// Which cards each filter, order and search gives over the fixture collection, and what a card
// row carries.

#include "QHCore/Index/QHTag.h"
#include "tests/Gallery/QHGalleryFixture.h"

#include <QSet>

namespace {

using QHGalleryTest::titles;

// The defaults give title order and no search, so a test that names only a filter gets back an
// alphabetical list it can write down directly.
QHGalleryFetchParams params(const QHDocListFilter &filter, QHDocSortOrder sort = QHDocSortOrder::titleAZ,
    const QString &search = {}, bool regex = false)
{
    QHGalleryFetchParams p;
    p.filter = filter;
    p.sort = sort;
    p.searchQuery = search;
    p.regexMode = regex;
    return p;
}

// The title on the daily note's row. Digits sort ahead of letters, so in title order it comes
// before every other expected note.
const QString daily = QStringLiteral("20261201");

} // namespace

// Compares whole title lists, so an extra note, a lost note or a wrong order each fail the case.
// The filters take no search text here.
TEST(GalleryFetch, EachFilterListsItsNotes)
{
    QHGalleryTest::ensureIndexed();
    // The same word in two encodings: one code point for the accented letter, or a plain e
    // followed by a combining accent. Either spelling has to find both cafe notes, so tag matching
    // must not depend on how the text was composed.
    const QString cafeNFC = QStringLiteral("caf\u00e9");
    const QString cafeNFD = QStringLiteral("cafe\u0301");
    // The ten live notes that are not daily notes, in title order. Later tests count on this same
    // set when they expect ten rows.
    const QStringList all { "Alpha plan", "Cafe composed", "Cafe decomposed", "Done dated", "Due soon", "Favourite",
        "Picture", "Prefix a", "Prefix ab", "Prefix abc" };
    struct Case {
        const char *name;
        QHDocListFilter filter;
        QStringList expected;
    };
    // A tag filter takes the exact tag, while a tag prefix works on whole path parts: work also
    // reaches work/projects/alpha, and a reaches a/b/c but not ab, which merely starts with the
    // same letter.
    const Case cases[] = {
        { "all notes: no daily, archived or trashed note", QHDocListFilter::allNotes(), all },
        { "a tag lists its daily note", QHDocListFilter::tag(QStringLiteral("work")), { daily, "Favourite" } },
        { "a tag prefix lists the tags below it", QHDocListFilter::tagPrefix(QStringLiteral("work")),
            { daily, "Alpha plan", "Favourite" } },
        { "prefix a: a and a/b/c, not ab", QHDocListFilter::tagPrefix(QStringLiteral("a")),
            { "Prefix a", "Prefix abc" } },
        { "composed tag text", QHDocListFilter::tag(cafeNFC), { "Cafe composed", "Cafe decomposed" } },
        { "decomposed tag text", QHDocListFilter::tag(cafeNFD), { "Cafe composed", "Cafe decomposed" } },
        { "untagged", QHDocListFilter::untagged(), { "Done dated", "Due soon", "Picture" } },
        { "favourites", QHDocListFilter::favourites(), { "Favourite" } },
        { "daily notes", QHDocListFilter::dailyNotes(), { daily } },
        { "archived", QHDocListFilter::archived(), { "Old" } },
        { "trash", QHDocListFilter::trash(), { "Gone" } },
        { "open tasks", QHDocListFilter::openTasks(), { "Alpha plan", "Due soon" } },
        // A saved query that is gone shows every live note, daily notes included.
        { "a missing saved query", QHDocListFilter::savedQuery(QUuid::createUuid()), QStringList { daily } + all },
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(params(c.filter)), c.expected) << c.name;
}

// Each search runs on top of the all-notes filter, so it can only narrow those ten notes and never
// bring in a daily, archived or trashed one.
TEST(GalleryFetch, SearchNarrowsByQualifiersWordsAndPatterns)
{
    QHGalleryTest::ensureIndexed();
    struct Case {
        const char *name;
        QString search;
        bool regex;
        QStringList expected;
    };
    // Unlike the tag filter, the tag:work qualifier also matches tags below work, which is why
    // Alpha plan appears. The daily note tagged work stays out because the filter has already
    // dropped it. In the pattern cases the anchors keep Prefix abc from matching, and a pattern
    // that does not compile gives no rows instead of falling back to the full list.
    const Case cases[] = {
        { "qualifier alone", QStringLiteral("tag:work"), false, { "Alpha plan", "Favourite" } },
        { "a word only in the text", QStringLiteral("quarter"), false, { "Picture" } },
        { "a word and a qualifier", QStringLiteral("has:tasks renew"), false, { "Due soon" } },
        { "favourite flag", QStringLiteral("is:favourite"), false, { "Favourite" } },
        { "overdue flag", QStringLiteral("is:overdue"), false, { "Alpha plan" } },
        { "a pattern in the text, any case", QStringLiteral("QUART.R"), true, { "Picture" } },
        { "a pattern in the title", QStringLiteral("^Prefix ab$"), true, { "Prefix ab" } },
        { "a pattern that does not compile", QStringLiteral("[unclosed"), true, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(params(QHDocListFilter::allNotes(), QHDocSortOrder::titleAZ, c.search, c.regex)), c.expected)
            << c.name;
    // An empty search in regex mode is no search at all: all ten notes stay, in contrast to the
    // broken pattern above, which gives none.
    EXPECT_EQ(titles(params(QHDocListFilter::allNotes(), QHDocSortOrder::titleAZ, {}, true)).size(), 10);
}

TEST(GalleryFetch, OrdersAndCardDates)
{
    QHGalleryTest::ensureIndexed();
    EXPECT_EQ(titles(params(QHDocListFilter::allNotes(), QHDocSortOrder::creationDate)),
        (QStringList { "Picture", "Favourite", "Cafe decomposed", "Cafe composed", "Alpha plan", "Done dated",
            "Due soon", "Prefix abc", "Prefix ab", "Prefix a" }));
    // Checking the first title is enough to show the reversal, since Prefix abc is the last entry
    // in A to Z order.
    EXPECT_EQ(
        titles(params(QHDocListFilter::allNotes(), QHDocSortOrder::titleZA)).first(), QStringLiteral("Prefix abc"));

    // By due date: open dated tasks first, earliest first; a note whose only dated task is done
    // has no due date.
    const QList<QHGalleryRow> due = QHGalleryFetch::fetchRows(
        params(QHDocListFilter::allNotes(), QHDocSortOrder::dueDate), QHGalleryTest::store())
                                        .rows;
    // Stops the test here if the count is off, because the index reads below would otherwise run
    // past the end of a short list.
    ASSERT_EQ(due.size(), 10);
    EXPECT_EQ(due.at(0).title, QStringLiteral("Alpha plan"));
    EXPECT_EQ(due.at(1).title, QStringLiteral("Due soon"));
    // Looked up by title, not by position, so the test makes no claim about how notes without a
    // due date are ordered among themselves.
    const auto done
        = std::find_if(due.cbegin(), due.cend(), [](const QHGalleryRow &row) { return row.title == "Done dated"; });
    ASSERT_NE(done, due.cend());
    EXPECT_EQ(done->dateString, QStringLiteral("No due date"));
    EXPECT_NE(due.at(0).dateString, QStringLiteral("No due date"));
}

// Passes the current time in, so the edge of the window is tested to the second without depending
// on the real clock.
TEST(GalleryFetch, LastSevenDaysIncludesExactlySevenDaysAgo)
{
    QHGalleryTest::ensureIndexed();
    // Relies on note 5 of the fixture being the one titled Picture. Its stored modification date
    // is the base for both times below.
    const std::shared_ptr<QHNote> picture = QHGalleryTest::note(QHGalleryTest::noteID(5));
    ASSERT_TRUE(picture);
    const QDateTime modified = picture->modifiedDate();
    const QHGalleryFetchParams recent = params(QHDocListFilter::lastSevenDays());
    // Exactly seven days after the change the note is still listed; one second later it is gone.
    // The limit is therefore inclusive, and a strict comparison would fail the first check.
    EXPECT_TRUE(titles(recent, modified.addDays(7)).contains(QStringLiteral("Picture")));
    EXPECT_FALSE(titles(recent, modified.addDays(7).addSecs(1)).contains(QStringLiteral("Picture")));
}

TEST(GalleryFetch, RowsCarryCountsTagsAndTheirStoredIcons)
{
    QHGalleryTest::ensureIndexed();
    // The prefix filter is needed to reach Alpha plan, whose only tag lies two levels below work.
    // Icons come back once for the whole result, keyed by tag, and not on each row.
    const QHGalleryFetch::Result result
        = QHGalleryFetch::fetchRows(params(QHDocListFilter::tagPrefix(QStringLiteral("work"))), QHGalleryTest::store());
    const auto alpha = std::find_if(
        result.rows.cbegin(), result.rows.cend(), [](const QHGalleryRow &row) { return row.title == "Alpha plan"; });
    ASSERT_NE(alpha, result.rows.cend());
    EXPECT_EQ(alpha->activeTaskCount, 2);
    EXPECT_EQ(alpha->doneTaskCount, 1);
    EXPECT_EQ(alpha->overdueTaskCount, 1);
    EXPECT_EQ(alpha->tagNames, QStringList { QStringLiteral("work/projects/alpha") });
    EXPECT_TRUE(alpha->fileURL.has_value());
    EXPECT_TRUE(alpha->text.contains(QStringLiteral("Ship the build")));
    EXPECT_FALSE(alpha->contentHash.isEmpty());

    EXPECT_EQ(result.tagIcons.value(QStringLiteral("work")).symbolName, QStringLiteral("briefcase"));
    // The alpha tag has no icon of its own: the symbol of work, the automatic colour of work.
    QHash<QString, QHGallery::ResolvedTagIcon> memo;
    // The memo is filled by the call and can be passed on to the next card. The walk from
    // work/projects/alpha up to work leaves one entry, for the tag asked about, and none for the
    // parents it tried.
    const GalleryNoteData data = QHGallery::noteData(*alpha, result.tagIcons, memo);
    EXPECT_EQ(data.tagSymbols.value(QStringLiteral("work/projects/alpha")), QStringLiteral("briefcase"));
    EXPECT_EQ(memo.size(), 1);
}
