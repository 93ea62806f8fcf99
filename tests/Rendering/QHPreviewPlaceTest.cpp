/*
 * Checks how a scroll place, held as up to two landmark rows and a fraction between them, travels
 * between a note's rows and the page. On the way out, rows give landmarks and progress, pageTarget
 * swaps row ids for page positions, and scrollScript writes the call. On the way back, pagePlace
 * turns numbers or a raw message into a place. A missing landmark is -1 on the page side and an
 * empty optional on the other.
 */
#include "QHCore/Rendering/QHPreviewPlace.h"

#include "QHRenderTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using T = ParagraphType;
using Place = QHPreviewPlace;
using Target = QHPreviewPlace::PageTarget;

Paragraph row(const QString &text, ParagraphType type)
{
    Paragraph p(QHRange { 0, text.size() }, std::nullopt);
    p.text = text;
    p.type = type;
    return p;
}

QList<QUuid> ids(int count)
{
    QList<QUuid> out;
    for (int i = 0; i < count; ++i)
        out.append(QUuid::createUuid());
    return out;
}

} // namespace

TEST(QHPreviewPlace, LandmarksAndProgress)
{
    const QList<Paragraph> rows {
        row("\n", T::isEmpty()), // 0
        row("# One\n", T::heading(1)), // 1
        row("\n", T::isEmpty()), // 2
        row("text\n", T::undefined()), // 3
        row("---\n", T::horizontalRule()), // 4
    };
    using L = Place::Landmarks;
    EXPECT_EQ(Place::landmarks(0, {}), (L { std::nullopt, std::nullopt }));
    EXPECT_EQ(Place::landmarks(0, rows), (L { std::nullopt, 1 }));
    EXPECT_EQ(Place::landmarks(-5, rows), (L { std::nullopt, 1 }));
    // The search looks up from the given row for the first landmark and below it for the second,
    // so blank row 2 gives 1 and 3.
    EXPECT_EQ(Place::landmarks(2, rows), (L { 1, 3 }));
    // The given row itself counts as the upper landmark, while the rule in row 4 cannot serve as
    // the lower one.
    EXPECT_EQ(Place::landmarks(3, rows), (L { 3, std::nullopt }));
    EXPECT_EQ(Place::landmarks(99, rows), (L { 3, std::nullopt }));

    EXPECT_EQ(Place::progressOf(15, 10, 20), 0.5);
    EXPECT_EQ(Place::progressOf(5, 10, 20), 0);
    EXPECT_EQ(Place::progressOf(25, 10, 20), 1);
    // An empty or reversed span gives 0, so equal ends never lead to a division by zero.
    EXPECT_EQ(Place::progressOf(15, 10, 10), 0);
    EXPECT_EQ(Place::progressOf(15, 20, 10), 0);
}

TEST(QHPreviewPlace, PageTargetsAndPlacesFromThePage)
{
    const QList<QUuid> rowIDs = ids(4);
    const QHash<QUuid, qsizetype> byID { { rowIDs[0], 10 }, { rowIDs[2], 12 } };
    const Place place { Place::Row { rowIDs[0], 0 }, Place::Row { rowIDs[2], 2 }, 1.5, -0.2 };
    // Positions come from the hash, not from the rows' own 0 and 2, and the fractions 1.5 and -0.2
    // are clamped to 1 and 0.
    EXPECT_EQ(place.pageTarget(byID), (Target { 10, 12, 1, 0 }));
    EXPECT_EQ((Place { std::nullopt, std::nullopt, 0.25, 0.75 }).pageTarget(byID), (Target { -1, -1, 0.25, 0.75 }));
    // A landmark that the page does not hold voids the whole target; it is not treated like an
    // absent one, which becomes -1.
    EXPECT_EQ((Place { Place::Row { rowIDs[1], 1 }, std::nullopt, 0, 0 }).pageTarget(byID), std::nullopt);

    // Fractions may differ by 0.00009 but not by 0.0002, while positions must match exactly.
    EXPECT_TRUE((Target { 1, 2, 0.5, 0 }).isSame(Target { 1, 2, 0.50009, 0.00009 }));
    EXPECT_FALSE((Target { 1, 2, 0.5, 0 }).isSame(Target { 1, 2, 0.5002, 0 }));
    EXPECT_FALSE((Target { 1, 2, 0.5, 0 }).isSame(Target { 1, 3, 0.5, 0 }));

    EXPECT_EQ(Place::pagePlace(-1, -1, 0.3, rowIDs), (Place { std::nullopt, std::nullopt, 0.3, 0 }));
    EXPECT_EQ(
        Place::pagePlace(1, 3, 2, rowIDs), (Place { Place::Row { rowIDs[1], 1 }, Place::Row { rowIDs[3], 3 }, 1, 0 }));
    // Four ids allow indices 0 to 3, so 4 is refused in either slot.
    EXPECT_EQ(Place::pagePlace(1, 4, 0.5, rowIDs), std::nullopt);
    EXPECT_EQ(Place::pagePlace(4, -1, 0.5, rowIDs), std::nullopt);
}

TEST(QHPreviewPlace, ReportMessagesAreChecked)
{
    const QList<QUuid> rowIDs = ids(3);
    // NaN fails every ordered comparison, so a check for "below 0 or above 1" alone would let it
    // through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        QVariantMap message;
        // Empty means the message is refused whole. A fraction of 1.5 is refused here, though the
        // overload taking numbers clamps 2 to 1.
        std::optional<Place> expected;
    } cases[] = {
        { { { "a", 0.0 }, { "b", 2.0 }, { "f", 0.5 } },
            Place { Place::Row { rowIDs[0], 0 }, Place::Row { rowIDs[2], 2 }, 0.5, 0 } },
        { { { "a", -1 }, { "b", -1 }, { "f", 0 } }, Place { std::nullopt, std::nullopt, 0, 0 } },
        { { { "a", 0 }, { "b", 3 }, { "f", 0.5 } }, std::nullopt },
        { { { "a", -2 }, { "b", 1 }, { "f", 0.5 } }, std::nullopt },
        { { { "a", 0.5 }, { "b", 1 }, { "f", 0.5 } }, std::nullopt },
        { { { "a", 0 }, { "b", 1 }, { "f", 1.5 } }, std::nullopt },
        { { { "a", 0 }, { "b", 1 }, { "f", nan } }, std::nullopt },
        { { { "a", "0" }, { "b", 1 }, { "f", 0.5 } }, std::nullopt },
        { { { "a", 0 }, { "f", 0.5 } }, std::nullopt },
        { { { "a", 1e300 }, { "b", 1 }, { "f", 0.5 } }, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::number(&c - cases).toStdString());
        EXPECT_EQ(Place::pagePlace(c.message, rowIDs), c.expected);
    }
}

TEST(QHPreviewPlace, Scripts)
{
    // The leading test makes the call do nothing on a page that has not defined the function.
    EXPECT_EQ(Place::scrollScript({ 3, 5, 0.5, 0 }), "window.qhRowPlace && window.qhRowPlace(3, 5, 0.5, 0.0);");
    EXPECT_EQ(Place::scrollScript({ -1, 2, 1, 0.00001 }), "window.qhRowPlace && window.qhRowPlace(-1, 2, 1.0, 1e-05);");
    const QString withCondition = Place::pageScript("previewScroll", QStringLiteral("window.qhReportsScroll"));
    EXPECT_TRUE(withCondition.startsWith("<script>\n(function() {"));
    EXPECT_TRUE(withCondition.endsWith("})();\n</script>"));
    EXPECT_TRUE(withCondition.contains("if (!(window.qhReportsScroll)) return;"));
    EXPECT_TRUE(withCondition.contains("window.webkit.messageHandlers.previewScroll.postMessage({"));
    EXPECT_FALSE(Place::pageScript("previewScroll", std::nullopt).contains("if (!("));
}
