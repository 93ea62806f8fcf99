// The geometry rules of tables drawn as aligned grids: fitting, readable columns, words, file-type
// breaks and the sideways shift.

#include "QHCore/Rendering/QHTableColumns.h"

#include <gtest/gtest.h>

namespace C = QHTableColumns;

// Checks the numbers and strings behind table layout without drawing anything. The fit takes
// minimum and natural widths with the available room, and returns the column widths and whether
// the table scrolls; the readable column and the offset functions belong to the scrolling case.
// The two text functions work on cell contents: one returns word ranges, the other changes an
// attributed string in place.
TEST(QHTableColumns, Fit)
{
    struct Case {
        const char *name;
        QList<qreal> minimum;
        QList<qreal> natural;
        qreal available;
        QList<qreal> widths;
        bool scrolls;
    };
    // With minimums 50 and 50 in a room of 200, 100 is left to share. The columns want 50 and 250
    // more, so they get about 16.7 and 83.3 of it and end at 66.7 and 133.3. Minimums of 150 and
    // 300 do not fit 300, so each column takes its natural width capped at the readable 200, but
    // never less than its minimum: 200 and 300, which scroll.
    const Case cases[] = {
        { "natural widths fit", { 50, 50 }, { 100, 300 }, 500, { 100, 300 }, false },
        { "slack shared above the minimums", { 50, 50 }, { 100, 300 }, 200,
            { 50 + 100.0 * 50 / 300, 50 + 100.0 * 250 / 300 }, false },
        { "readable widths that scroll", { 150, 300 }, { 400, 500 }, 300, { 200, 300 }, true },
        { "exactly the minimums takes the readable rule", { 150, 150 }, { 400, 400 }, 300, { 200, 200 }, true },
        { "no room gives natural widths", { 50, 50 }, { 100, 300 }, 0, { 100, 300 }, false },
        { "negative room gives natural widths", { 50, 50 }, { 100, 300 }, -10, { 100, 300 }, false },
        { "natural below minimum counts as the minimum", { 120, -5 }, { 80, 40 }, 1000, { 120, 40 }, false },
        { "extra entries are ignored", { 10, 10, 10 }, { 20 }, 100, { 20 }, false },
        { "no columns", {}, { 20 }, 100, {}, false },
        // Within half a point of the room does not scroll.
        { "tolerance", { 250 }, { 300 }, 249.6, { 250 }, false },
    };
    for (const Case &c : cases) {
        const C::Fit fit = C::fit(c.minimum, c.natural, c.available);
        // The sizes must agree before the loop, because at(i) on a shorter list of expected widths
        // would be out of range.
        ASSERT_EQ(fit.widths.size(), c.widths.size()) << c.name;
        for (qsizetype i = 0; i < fit.widths.size(); ++i)
            EXPECT_NEAR(fit.widths.at(i), c.widths.at(i), 1e-9) << c.name;
        EXPECT_EQ(fit.scrolls, c.scrolls) << c.name;
    }
    // The shared widths add up to the room.
    const C::Fit shared = C::fit({ 30, 40, 50 }, { 90, 100, 300 }, 250);
    EXPECT_NEAR(shared.widths.at(0) + shared.widths.at(1) + shared.widths.at(2), 250, 1e-9);
}

TEST(QHTableColumns, ReadableColumnAndShift)
{
    // Half of 300 is 150, which is raised to 200; half of 1000 is used as it is.
    EXPECT_EQ(C::readableColumn(300), 200);
    EXPECT_EQ(C::readableColumn(1000), 500);
    // The content overhangs by 20.2, rounded up to 21 so that its last fraction can still be
    // brought into view.
    EXPECT_EQ(C::furthestOffset(820.2, 800), 21);
    EXPECT_EQ(C::furthestOffset(700, 800), 0);
    EXPECT_EQ(C::clamped(-5, 820.2, 800), 0);
    EXPECT_EQ(C::clamped(40, 820.2, 800), 21);
    EXPECT_EQ(C::clamped(10, 820.2, 800), 10);
}

TEST(QHTableColumns, WordRanges)
{
    // Ranges are position and length. The no-break space at index 4 separates words like a plain
    // space, so "cd" starts at 5.
    EXPECT_EQ(C::wordRanges(QStringLiteral("  ab\u00a0cd ")), (QList<QHRange> { { 2, 2 }, { 5, 2 } }));
    EXPECT_EQ(C::wordRanges(QStringLiteral("a\u2028b\u2029c\td\re\nf")).size(), 6);
    // Vertical tab and form feed are not separators.
    EXPECT_EQ(C::wordRanges(QStringLiteral("a\vb\fc")), (QList<QHRange> { { 0, 5 } }));
    EXPECT_TRUE(C::wordRanges(QString()).isEmpty());
    EXPECT_TRUE(C::wordRanges(QStringLiteral(" \t ")).isEmpty());
}

TEST(QHTableColumns, BreakBeforeFileTypes)
{
    struct Case {
        QString in;
        QString out;
    };
    const QString zws(QChar(0x200B));
    const QString wj(QChar(0x2060));
    // A dot counts only when white space stands before it and a character other than white space
    // follows, so "end . next" and a leading ".p" stay as they are. The zero-width space allows a
    // line break before the dot, and the word joiner forbids one between the dot and the type.
    const Case cases[] = {
        { QStringLiteral("report .pdf"), QStringLiteral("report ") + zws + u'.' + wj + QStringLiteral("pdf") },
        { QStringLiteral("a .7z and b\u00a0.x"),
            QStringLiteral("a ") + zws + u'.' + wj + QStringLiteral("7z and b\u00a0") + zws + u'.' + wj + u'x' },
        { QStringLiteral("report.pdf"), QStringLiteral("report.pdf") },
        { QStringLiteral("end . next"), QStringLiteral("end . next") },
        { QStringLiteral("end ."), QStringLiteral("end .") },
        { QStringLiteral(".p"), QStringLiteral(".p") },
    };
    for (const Case &c : cases) {
        QHMutableAttributedString s(c.in, { { QStringLiteral("k"), 1 } });
        C::breakBeforeFileTypes(s);
        EXPECT_EQ(s.string(), c.out) << c.in.toStdString();
        // The inserted characters take their neighbours' attributes.
        EXPECT_EQ(s.attribute(QStringLiteral("k"), 0), QVariant(1));
    }
}
