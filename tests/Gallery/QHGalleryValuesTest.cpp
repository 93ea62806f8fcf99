// The gallery's rules as tables: card heights, tag icons, the stored card size, fetch parameter
// equality, the ring's arcs and the pills' flow.

#include "QHCore/NoteFiles/QHIconPalette.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Gallery/QHGalleryCard.h"
#include "Quillhive/Gallery/QHGalleryValues.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "tests/support/QHTestSupport.h"

#include <QJsonValue>

#include <gtest/gtest.h>

namespace {

// Sets only the text and whether there is a tag, the two things the height cases vary. One tag is
// enough.
GalleryNoteData card(const QString &text, bool tags)
{
    GalleryNoteData data;
    data.textPreview = text;
    if (tags)
        data.tagNames = { QStringLiteral("work") };
    return data;
}

// Goes through the same palette key and colour lookup as the icon picker, so expected colours
// follow the palette and need no values written here.
std::optional<QColor> autoTint(const QString &tag)
{
    return QHIconPickerPopover::tintColor(QHIconPalette::autoColorKey(tag));
}

} // namespace

// The expected heights are sums: 37 fixed, the text block, 10 fixed, and 34 more when there are
// tags. The text block is 16 plus 22 for each wrapped row or 40 for a heading line, held between
// 80 and 480. Three headings make 16 + 120 = 136, so the height is 183; a single heading makes 56
// and is raised to 80.
TEST(GalleryValues, EstimatedCardHeight)
{
    const QString line300(300, u'x');
    // Two thousand rows would need 44,000 points, far past the cap of 480 on the text block.
    const QString longText = QString(QStringLiteral("a line of text\n")).repeated(2000);
    struct Case {
        const char *name;
        GalleryNoteData data;
        double width;
        double scale;
        double height;
    };
    // At width 260 a row holds 32 bytes, so 300 bytes take 10 rows and the text block is 16 + 220
    // = 236, giving 37 + 236 + 10 = 283. Halving both width and scale halves the empty card, from
    // 127 to 63.5.
    const Case cases[] = {
        { "empty, no tags", card({}, false), 260, 1, 127 },
        { "empty, tags", card({}, true), 260, 1, 161 },
        { "one 300-byte line: 10 rows of 22", card(line300, false), 260, 1, 283 },
        { "a final line feed starts no row", card(line300 + u'\n', false), 260, 1, 283 },
        { "long text stops at the cap", card(longText, false), 260, 1, 527 },
        { "long text with tags", card(longText, true), 260, 1, 561 },
        { "a heading line counts 40", card(QStringLiteral("# Title"), false), 260, 1, 37 + 80 + 10 },
        { "headings add up past the minimum", card(QStringLiteral("#a\n#b\n#c"), false), 260, 1, 37 + 136 + 10 },
        { "empty at half size", card({}, false), 130, 0.5, 63.5 },
        // 100 accented letters are 200 bytes: 7 rows of 32, where 100 ASCII letters take 4.
        { "accents wrap by bytes", card(QString(100, QChar(0xE9)), false), 260, 1, 37 + 16 + 7 * 22 + 10 },
        // 50 emoji are 200 bytes, 4 each: 7 rows.
        { "characters beyond the basic plane", card(QStringLiteral("\U0001F600").repeated(50), false), 260, 1,
            37 + 16 + 7 * 22 + 10 },
        { "ASCII of the same length", card(QString(100, u'e'), false), 260, 1, 37 + 16 + 4 * 22 + 10 },
        // A column narrower than 8 points gives one character per row: 5 rows.
        { "narrow column", card(QStringLiteral("abcde"), false), 4, 1, 37 + 16 + 5 * 22 + 10 },
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(QHGallery::estimatedCardHeight(c.data, c.width, c.scale), c.height) << c.name;
}

// Symbol and tint are settled separately, so one icon may draw on two sources: a row with only a
// red tint and a store entry with only a house give a red house. Where both sources set a value,
// the row's is used.
TEST(GalleryValues, TagIconComesFromTheTagOrItsNearestParent)
{
    using Entry = QHTagIconEntry;
    struct Case {
        const char *name;
        QHash<QString, QHGalleryTagIcon> rows;
        QHash<QString, Entry> store;
        QString tag;
        QHGallery::ResolvedTagIcon expected;
    };
    // Three levels deep, so the lookup has to climb past work/projects, which has no entry, before
    // it reaches work.
    const QString alpha = QStringLiteral("work/projects/alpha");
    // No tint and the default tint differ: without one the automatic colour is used, while default
    // gives no colour at all. The automatic colour belongs to the tag that supplied the symbol,
    // here work, and to the full tag when nothing was found on the way up.
    const Case cases[] = {
        { "a parent's symbol, the parent's automatic colour", {},
            { { "work", Entry { QStringLiteral("briefcase"), std::nullopt } } }, alpha,
            { QStringLiteral("briefcase"), autoTint(QStringLiteral("work")) } },
        { "nothing anywhere: tag, the full tag's colour", {}, {}, alpha, { QStringLiteral("tag"), autoTint(alpha) } },
        { "the row's tint with the store's symbol", { { "home", { std::nullopt, QStringLiteral("red") } } },
            { { "home", Entry { QStringLiteral("house"), std::nullopt } } }, QStringLiteral("home"),
            { QStringLiteral("house"), QHIconPickerPopover::tintColor(QStringLiteral("red")) } },
        { "a tint alone keeps the tag symbol", { { "home", { std::nullopt, QStringLiteral("blue") } } }, {},
            QStringLiteral("home"), { QStringLiteral("tag"), QHIconPickerPopover::tintColor(QStringLiteral("blue")) } },
        { "the default tint gives no colour", { { "home", { QStringLiteral("star"), QStringLiteral("default") } } }, {},
            QStringLiteral("home"), { QStringLiteral("star"), std::nullopt } },
        { "the row wins over the store", { { "home", { QStringLiteral("star"), QStringLiteral("pink") } } },
            { { "home", Entry { QStringLiteral("house"), QStringLiteral("red") } } }, QStringLiteral("home"),
            { QStringLiteral("star"), QHIconPickerPopover::tintColor(QStringLiteral("pink")) } },
    };
    for (const Case &c : cases) {
        // Answers with nothing for an unknown tag. QHash::value alone would return an empty entry,
        // which cannot be told from a tag that is stored without symbol or tint.
        const auto store = [&c](const QString &text) -> std::optional<Entry> {
            if (!c.store.contains(text))
                return std::nullopt;
            return c.store.value(text);
        };
        const QHGallery::ResolvedTagIcon resolved = QHGallery::resolveTagIcon(c.tag, c.rows, store);
        EXPECT_EQ(resolved.symbol, c.expected.symbol) << c.name;
        EXPECT_EQ(resolved.tint, c.expected.tint) << c.name;
    }
}

// Numbers outside the range go to the nearest end, so 9 becomes 5 and -2 becomes 0. Text or a
// fraction is not a usable index and gives the regular size, 4; 2.5 is not rounded to a neighbour.
TEST(GalleryValues, StoredCardSizeIsClampedAndDefaultsToRegular)
{
    // A settings file of its own in the test's home keeps these values out of the shared defaults
    // that other tests read.
    QHUserDefaults defaults(QHTest::homeDir() + QStringLiteral("/card-size.json"));
    const std::pair<std::optional<QJsonValue>, int> cases[] = {
        { std::nullopt, 4 },
        { QJsonValue(9), 5 },
        { QJsonValue(-2), 0 },
        { QJsonValue(QStringLiteral("big")), 4 },
        { QJsonValue(2.5), 4 },
        { QJsonValue(1), 1 },
    };
    // All cases write to the same key, so the one with no stored value has to remove it; otherwise
    // a value left by an earlier case would be read.
    for (const auto &[stored, index] : cases) {
        if (stored)
            defaults.setObject(QHGallery::cardScaleIndexKey, *stored);
        else
            defaults.removeObject(QHGallery::cardScaleIndexKey);
        EXPECT_EQ(QHGallery::cardScaleIndex(defaults), index)
            << (stored ? stored->toVariant().toString().toStdString() : "none");
    }
    // The base column is 260 points wide: 1.2 times that is 312 at the largest size, and half of
    // it is 130 at the smallest.
    EXPECT_DOUBLE_EQ(QHGallery::cardScales.at(5) * QHGallery::baseColumnWidth, 312);
    EXPECT_DOUBLE_EQ(QHGallery::cardScales.at(0) * QHGallery::baseColumnWidth, 130);
    const QStringList titles { "50%", "65%", "70%", "80%", "100% (Regular)", "120%" };
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(QHGallery::cardSizeTitle(index), titles.at(index));
    EXPECT_EQ(QHGallery::scalePercent(0.65), 65);
}

// Two parameter sets that would list the same cards must compare equal. The daily order therefore
// counts only while the filter is daily notes.
TEST(GalleryValues, FetchParametersCompareTheDailyOrderOnlyForDailyNotes)
{
    QHGalleryFetchParams a;
    QHGalleryFetchParams b;
    b.dailyNotesNewestFirst = !a.dailyNotesNewestFirst;
    EXPECT_EQ(a, b);
    // Nothing but the filter changes here, yet the difference in daily order set above now makes
    // the two unequal.
    a.filter = b.filter = QHDocListFilter::dailyNotes();
    EXPECT_FALSE(a == b);
    b.dailyNotesNewestFirst = a.dailyNotesNewestFirst;
    EXPECT_EQ(a, b);
    // This copy and the two after it each differ from a in a single field, so every failure points
    // to the field that equality overlooked.
    QHGalleryFetchParams searched = a;
    searched.searchQuery = QStringLiteral("x");
    EXPECT_FALSE(a == searched);
    QHGalleryFetchParams regex = a;
    regex.regexMode = true;
    EXPECT_FALSE(a == regex);
    QHGalleryFetchParams tag = a;
    tag.filter = QHDocListFilter::tag(QStringLiteral("x"));
    EXPECT_FALSE(a == tag);
    // Raw values match by exact case. Text that is not recognised, such as Tag with a capital,
    // falls back to no grouping.
    EXPECT_EQ(QHGallery::groupingFromRawValue(QStringLiteral("tag")), GalleryGrouping::tag);
    EXPECT_EQ(QHGallery::groupingFromRawValue(QStringLiteral("Tag")), GalleryGrouping::none);
}

// Arguments are open, done and overdue counts; angles are in degrees, and the full circle runs
// from -90 to 270. Overdue tasks are part of the open ones, so the circle is shared by open plus
// done. With 3 open and 1 done each task takes 90 degrees, and the 5 overdue are cut to 3, leaving
// no plain open arc.
TEST(GalleryCard, RingSharesItsCircleAmongDoneOverdueAndOpenTasks)
{
    using Arc = QHGalleryCard::Arc;
    using Kind = Arc::Kind;
    // Overdue is capped at the open count: active 3, done 1, overdue 5 is a quarter done and
    // three quarters overdue.
    EXPECT_EQ(QHGalleryCard::ringArcs(3, 1, 5), (QList<Arc> { { Kind::done, -90, 0 }, { Kind::overdue, 0, 270 } }));
    EXPECT_EQ(QHGalleryCard::ringArcs(2, 0, 0), (QList<Arc> { { Kind::active, -90, 270 } }));
    // One open and one done task take 180 degrees each, and the open arc starts at 90, where the
    // done arc ends.
    EXPECT_EQ(QHGalleryCard::ringArcs(1, 1, 0), (QList<Arc> { { Kind::done, -90, 90 }, { Kind::active, 90, 270 } }));
    // Finished tasks alone draw nothing: with no open task there is no ring, however many are
    // done.
    EXPECT_TRUE(QHGalleryCard::ringArcs(0, 4, 0).isEmpty());

    GalleryNoteData data;
    data.activeTaskCount = 3;
    data.doneTaskCount = 1;
    // The caption reads done over total, and the total is open plus done: 1 of 3 + 1.
    EXPECT_EQ(QHGalleryCard::caption(data), QStringLiteral("1/4"));
    EXPECT_TRUE(QHGalleryCard::showsRing(data));
    data.activeTaskCount = 0;
    EXPECT_FALSE(QHGalleryCard::showsRing(data));
}

// Pills keep their order and are 4 points apart in both directions. Two of 40 take 84 of the 100
// points, and a third would need 128, so it starts the second row.
TEST(GalleryCard, PillsFlowIntoTwoRowsAndHideTheRest)
{
    // Width 100: rows of [40, 40], [40, 40], then everything later hides, even one that fits.
    const QList<QSizeF> sizes { { 40, 20 }, { 40, 20 }, { 40, 20 }, { 40, 20 }, { 90, 20 }, { 10, 20 } };
    const QHGalleryCard::Flow flow = QHGalleryCard::flowPills(sizes, 100);
    // Two rows of 20 with the gap of 4 between them.
    EXPECT_DOUBLE_EQ(flow.height, 44);
    // Hidden pills keep an empty place in the list, so frame and pill can be matched by index.
    ASSERT_EQ(flow.frames.size(), 6);
    // The first row lies at the bottom of the flow.
    EXPECT_EQ(flow.frames.at(0), QRectF(0, 24, 40, 20));
    EXPECT_EQ(flow.frames.at(1), QRectF(44, 24, 40, 20));
    EXPECT_EQ(flow.frames.at(2), QRectF(0, 0, 40, 20));
    EXPECT_EQ(flow.frames.at(3), QRectF(44, 0, 40, 20));
    // The 90-point pill would need a third row and is hidden. The 10-point one would end at 98 and
    // fit the second row, but it hides too, since nothing after the first hidden pill is shown.
    EXPECT_FALSE(flow.frames.at(4));
    EXPECT_FALSE(flow.frames.at(5));

    // A single pill wider than the flow is cut to its width.
    const QHGalleryCard::Flow wide = QHGalleryCard::flowPills({ { 300, 20 } }, 100);
    EXPECT_EQ(wide.frames.at(0), QRectF(0, 0, 100, 20));
    // With no pills the flow takes up no height, not even the gap between rows.
    EXPECT_DOUBLE_EQ(QHGalleryCard::flowPills({}, 100).height, 0);
}

// Lays out the same card without and then with an open task, the second time at half size, to show
// that the ring appears with the task and takes room from the pills.
TEST(GalleryCard, WithoutTagsThePictureStartsTwentyFivePointsDown)
{
    GalleryNoteData data;
    data.displayTitle = QStringLiteral("Untitled");
    data.dateString = QStringLiteral("1 Jan 2026");
    const QHGalleryCard::Layout plain = QHGalleryCard::layout(QRectF(0, 0, 260, 200), data, 1);
    EXPECT_DOUBLE_EQ(plain.snapshot.top(), 25);
    EXPECT_FALSE(plain.ring);
    // Without a ring the pills may reach 12 points from the right edge.
    EXPECT_DOUBLE_EQ(plain.tagFlow.right(), 248);
    data.activeTaskCount = 1;
    const QHGalleryCard::Layout ringed = QHGalleryCard::layout(QRectF(0, 0, 260, 200), data, 0.5);
    // Has to stop the test on failure, because the lines below dereference the ring.
    ASSERT_TRUE(ringed.ring);
    // At half size the ring is 15 points across and 5 from the edge, so it starts at 240 and the
    // pills must end at 236.
    EXPECT_EQ(*ringed.ring, QRectF(260 - 5 - 15, 5, 15, 15));
    EXPECT_DOUBLE_EQ(ringed.tagFlow.right(), ringed.ring->left() - 4);
    // The separator stays one point thick at half size, so it does not thin out with the card.
    EXPECT_DOUBLE_EQ(ringed.separator.height(), 1);
    EXPECT_DOUBLE_EQ(ringed.separator.bottom(), 200 - 16);
}
