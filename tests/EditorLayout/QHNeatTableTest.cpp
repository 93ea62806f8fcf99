// Markdown tables drawn as aligned grids: cutting rows into cells, the cells' display texts,
// measurement and its cache, a long table measured a slice at a time, row heights and the hit
// tests beside a table, and the grid drawn offscreen from tests/fixtures/EditorLayout/tables.md
// (kept beside the test program as EditorLayout-tables.png).

#include "tests/EditorLayout/QHEditorLayoutTestSupport.h"

#include "QHCore/Rendering/QHCanvasPreviewColors.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/EditorLayout/QHNeatTableMeasurement.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace A = QHTextAttributes;

namespace {

// Sums the differences of the three colour channels and ignores alpha: 0 for equal colours, 765
// between black and white. The tests' pixel thresholds are on this scale.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The leftmost x in [from, to) of the row band holding a pixel far from every colour given.
int leftmostInk(const QImage &image, int from, int to, int top, int bottom, const QList<QRgb> &grounds)
{
    // Columns form the outer loop, so the first hit is the leftmost one whatever its height. Both
    // upper bounds are exclusive, and -1 means that no pixel stood out.
    for (int x = from; x < to; ++x)
        for (int y = top; y < bottom; ++y) {
            const QRgb p = image.pixel(x, y);
            // The pixel must differ from every ground at once, so header shading or a border
            // passed in the list does not count as ink. Faint antialiased edges stay below 150
            // too, which can put the result a pixel or so inside the glyph.
            if (std::all_of(grounds.begin(), grounds.end(), [p](QRgb g) { return distance(p, g) > 150; }))
                return x;
        }
    return -1;
}

// Finds a table by the text its first row starts with. No table there gives an empty list, so
// callers assert the size before they index into it.
QList<QHNeatTableLayout::Row> rowsAt(macOSLayoutManager &layout, const QString &text, const QString &needle)
{
    return layout.neatTableRows(text.indexOf(needle)).value_or(QList<QHNeatTableLayout::Row> {});
}

} // namespace

// Checks the splitting of one row line into ranges of location and length, without a note or a
// layout. Bars at the ends only delimit, an escaped bar belongs to its cell, and line endings are
// left out. In the second case the bar at offset 5 follows a backslash, so the first cell runs
// from 1 to 8 and the bar at 9 closes it.
TEST(QHNeatTable, CellRangesOfARowLine)
{
    struct Case {
        QString line;
        QList<QHRange> cells;
    };
    const Case cases[] = {
        // Blanks stay in the ranges; trimming is the display text's job.
        { QStringLiteral("| a | b |\n"), { { 1, 3 }, { 5, 3 } } },
        { QStringLiteral("| a \\| b | c |"), { { 1, 8 }, { 10, 3 } } },
        { QStringLiteral("|"), {} },
        { QStringLiteral("||"), { { 1, 0 } } },
        { QStringLiteral("a|b"), { { 0, 1 }, { 2, 1 } } },
        { QStringLiteral("no bars"), { { 0, 7 } } },
        { QStringLiteral("\n"), { { 0, 0 } } },
        { QStringLiteral("| a |\r\n"), { { 1, 3 } } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(macOSLayoutManager::neatTableCellRanges({ 0, c.line.size() }, c.line), c.cells)
            << c.line.toStdString();
    // A row in the middle of a text keeps its own offsets.
    const QString text = QStringLiteral("x\n| a | b |\n");
    // The row starts at offset 2 and is 10 long with its line feed. The cells lie at 1 and 5
    // within the row, so 3 and 7 in the text: ranges are relative to the text, not to the row.
    EXPECT_EQ(macOSLayoutManager::neatTableCellRanges({ 2, 10 }, text), (QList<QHRange> { { 3, 3 }, { 7, 3 } }));
}

TEST(QHNeatTable, CellFontFollowsTheEditorFontSetting)
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // Stores or removes the setting, then asks for the font anew. QFont reports a pixel size of -1
    // when it was given in points, so the point size is used in that case.
    const auto sizeWith = [&](std::optional<double> size) {
        if (size)
            defaults.setDouble(QStringLiteral("editorFontSize"), *size);
        else
            defaults.removeObject(QStringLiteral("editorFontSize"));
        const QFont font = macOSLayoutManager::neatTableCellFont();
        return font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF();
    };
    // The unset case is tested only if the key has no value on entry; otherwise removing it might
    // still leave a value to be found.
    if (!defaults.object(QStringLiteral("editorFontSize"))) {
        EXPECT_EQ(sizeWith(std::nullopt), 15);
    }
    // Sizes that are too small are replaced by 15, not raised to the minimum: 7.5 gives 15, while
    // 8 is kept as it is.
    EXPECT_EQ(sizeWith(7.5), 15);
    EXPECT_EQ(sizeWith(8), 8);
    EXPECT_EQ(sizeWith(20), 20);
    defaults.removeObject(QStringLiteral("editorFontSize"));
}

// Follows one header row from Markdown to the strings drawn in the grid. Each cell exercises
// something different: emphasis and code, an escaped bar, and a word that begins with a dot.
TEST(QHNeatTable, CellTextDropsSyntaxAndKeepsStyles)
{
    const QString text = QStringLiteral("| **bold** `code` | a \\| b | see .pdf |\n| --- | --- | --- |\n");
    QHLayoutTestNote note(text);
    const QList<QHNeatTableLayout::Row> rows = rowsAt(note.layout, text, QStringLiteral("| **"));
    ASSERT_EQ(rows.size(), 2);
    const std::optional<QHNeatTableLayout> layout = note.layout.neatTableLayout(rows, 600);
    ASSERT_TRUE(layout);
    const QList<QHMutableAttributedString> &cells = layout->cells.at(0);
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells.at(0).string(), QStringLiteral("bold code"));
    EXPECT_TRUE(cells.at(0).attribute(A::font(), 0).value<QFont>().bold());
    const QFont cellFont = macOSLayoutManager::neatTableCellFont();
    EXPECT_EQ(cells.at(0).attribute(A::font(), 0).value<QFont>().family(), cellFont.family());
    // Inline code keeps the font the editor gave it.
    const qsizetype code = cells.at(0).string().indexOf(QStringLiteral("code"));
    EXPECT_TRUE(cells.at(0).attribute(QHInlineKeys::qhInlineCode(), code).isValid());
    // Locates the same word in the note's own text, where the syntax is still present, so that the
    // font in the cell can be compared with the font in the storage.
    const QHRange codeInNote { text.indexOf(QStringLiteral("code")), 4 };
    EXPECT_EQ(cells.at(0).attribute(A::font(), code).value<QFont>(),
        note.storage().attribute(A::font(), codeInNote.location).value<QFont>());
    EXPECT_EQ(cells.at(1).string(), QStringLiteral("a | b"));
    // A zero-width space before the dot allows a line break there, and a word joiner after it
    // forbids one, so ".pdf" wraps as a whole. Neither character has any width.
    EXPECT_EQ(cells.at(2).string(), QStringLiteral("see \u200B.\u2060pdf"));
    // The separator row has no cells.
    EXPECT_TRUE(layout->cells.at(1).isEmpty());
}

// The separator row decides the alignments and can add columns, the cell texts decide widths and
// heights, and the finished layout is cached. The last part counts cache entries to show which
// changes make a new one.
TEST(QHNeatTable, MeasurementAlignsColumnsAndCachesTheLayout)
{
    const QString text = QStringLiteral("| a | b | c |\n| :--- | :---: | ---: | : |\n| 1 |  | 3 |\n");
    QHLayoutTestNote note(text);
    const QList<QHNeatTableLayout::Row> rows = rowsAt(note.layout, text, QStringLiteral("| a"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(1).role, TableRole::separator);
    const std::optional<QHNeatTableLayout> layout = note.layout.neatTableLayout(rows, 600);
    ASSERT_TRUE(layout);
    // A colon on the left, on both sides or on the right gives left, centre or right. The fourth
    // cell holds a single colon, which counts as right and not as centre.
    EXPECT_EQ(
        layout->alignments, (QList<Qt::Alignment> { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight }));
    // The separator's fourth cell makes a fourth column.
    EXPECT_EQ(layout->columnWidths.size(), 4);
    EXPECT_FALSE(layout->scrolls);
    // An empty cell does not raise its row; the separator takes no height.
    const QFontMetricsF metrics(macOSLayoutManager::neatTableCellFont());
    const qreal line = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    // The 8 added to the line height is the cell's vertical padding. The separator keeps its place
    // in the list with height 0, so the indexes of rows and heights still match.
    EXPECT_EQ(layout->rowHeights, (QList<qreal> { line + 8, 0, line + 8 }));
    // Every column is at least its padding wide.
    for (const qreal w : layout->columnWidths)
        EXPECT_GE(w, 16);

    // The count is taken after the first layout at width 600, so asking again with the same rows
    // and width must find that entry and add nothing.
    const qsizetype cached = note.layout.neatTableCacheSize();
    note.layout.neatTableLayout(rows, 600);
    EXPECT_EQ(note.layout.neatTableCacheSize(), cached);
    // Zen mode and the theme each count towards the cache key. Each is switched back before the
    // next step, so every step adds one entry to the count: first cached + 1, then cached + 2.
    note.layout.setZenMode(true);
    note.layout.neatTableLayout(rows, 600);
    EXPECT_EQ(note.layout.neatTableCacheSize(), cached + 1);
    note.layout.setZenMode(false);
    QHTheme::shared().setTheme(QHMacThemeName::dark);
    note.layout.neatTableLayout(rows, 600);
    EXPECT_EQ(note.layout.neatTableCacheSize(), cached + 2);
    QHTheme::shared().setTheme(QHMacThemeName::light);
    // The cache is emptied whole when it is full.
    for (int width = 100; note.layout.neatTableCacheSize() < 65; ++width)
        note.layout.neatTableLayout(rows, width);
    // The loop stops at 65 entries. Width 2000 has not been asked for yet, so it must miss; the
    // full cache is emptied before the new layout goes in, which leaves exactly one.
    note.layout.neatTableLayout(rows, 2000);
    EXPECT_EQ(note.layout.neatTableCacheSize(), 1);
}

// Compares the heights of the note's lines with those of the grid, then switches between hidden
// and revealed Markdown to see which queries still report a table.
TEST(QHNeatTable, RowLinesTakeTheGridHeightsAndRangesFollowTheReveal)
{
    const QString text = QStringLiteral("| a | b |\n| - | - |\n| 1 | 2 |\n| 3 | 4 |\nafter\n");
    QHLayoutTestNote note(text);
    const QList<QHNeatTableLayout::Row> rows = rowsAt(note.layout, text, QStringLiteral("| a"));
    ASSERT_EQ(rows.size(), 4);
    const qreal width = note.layout.lineFragment(0).rect.width();
    const QHNeatTableLayout layout = *note.layout.neatTableLayout(rows, width);
    // The lines carry the grid's outer margins: the first row has 4 points more than its grid
    // height, the last has 8 more, and the rows between match exactly.
    EXPECT_EQ(note.layout.neatTableRowHeight(0, width), layout.rowHeights.at(0) + 4);
    EXPECT_EQ(note.layout.neatTableRowHeight(rows.at(2).range.location, width), layout.rowHeights.at(2));
    EXPECT_EQ(note.layout.neatTableRowHeight(rows.at(3).range.location, width), layout.rowHeights.at(3) + 8);
    EXPECT_EQ(note.layout.lineFragment(rows.at(2).range.location).rect.height(), layout.rowHeights.at(2));

    // The table starts the note, so the end of its last row is also its length: four rows of 10
    // characters give 0 to 40, line feeds included.
    const QHRange table { 0, rows.last().range.end() };
    EXPECT_EQ(note.layout.neatTableRange(5), table);
    EXPECT_EQ(note.layout.hiddenNeatTableRange(5), table);
    EXPECT_EQ(note.layout.neatTableRange(text.indexOf(QStringLiteral("after"))), std::nullopt);
    EXPECT_TRUE(note.layout.isInNeatTableSeparator(rows.at(1).range.location));
    EXPECT_FALSE(note.layout.isInNeatTableSeparator(rows.at(2).range.location));
    EXPECT_TRUE(note.layout.hiddenNeatTableRows(5));
    note.layout.setRevealedTable({ rows.at(1).range.location, 0 });
    EXPECT_TRUE(note.layout.hiddenNeatTableRows(5)) << "an empty reveal meets nothing";
    // One character inside the separator row is enough to reveal the whole table: the query at
    // offset 5, in the header, no longer finds hidden rows, and the row height has no value.
    note.layout.setRevealedTable({ rows.at(1).range.location, 1 });
    EXPECT_FALSE(note.layout.hiddenNeatTableRows(5));
    EXPECT_EQ(note.layout.neatTableRowHeight(0, width), std::nullopt);
    // The reveal is cleared first, so the missing answers below come from showing Markdown alone.
    note.layout.setRevealedTable(QHNotFoundRange);
    note.layout.setHidesMarkdown(false);
    EXPECT_EQ(note.layout.hiddenNeatTableRange(5), std::nullopt);
    EXPECT_EQ(note.layout.neatTableRangeWhileHiding(5), std::nullopt);
    EXPECT_FALSE(note.layout.isInNeatTableSeparator(rows.at(1).range.location));
}

// With a table at the very start or end of a note there is no line to click into beside it. The
// layout reports on which side a click asks for one, and reports nothing when the click is on the
// grid or when a line already exists.
TEST(QHNeatTable, ClicksBesideATableAtTheEdgesOfTheNote)
{
    const QString text = QStringLiteral("| a | b |\n| - | - |\n| 1 | 2 |");
    QHLayoutTestNote note(text);
    const QRectF first = note.layout.lineFragment(0).rect;
    const QRectF last = note.layout.lineFragment(text.size() - 1).rect;
    // Three points down is still within the 4 points of room above the grid, while 10 points down
    // is inside the first row. At the bottom, 4 points up is within the 8 points below the grid.
    EXPECT_EQ(note.layout.roomNeeded({ 100, first.top() + 3 }), QHNeatTableSelection::Room::above);
    EXPECT_EQ(note.layout.roomNeeded({ 100, first.top() + 10 }), std::nullopt);
    EXPECT_EQ(note.layout.roomNeeded({ 100, last.bottom() - 4 }), QHNeatTableSelection::Room::below);
    EXPECT_EQ(note.layout.hiddenNeatTableRange(QPointF(100, first.center().y())), (QHRange { 0, text.size() }));

    // After a final line feed there is room already.
    QHLayoutTestNote ended(text + u'\n');
    // The index still names the table's closing bar, since text itself does not have the added
    // line feed.
    const QRectF bottom = ended.layout.lineFragment(text.size() - 1).rect;
    EXPECT_EQ(ended.layout.roomNeeded({ 100, bottom.bottom() - 1 }), std::nullopt);
}

// Draws a fixture note into an image and probes single pixels. The probe points come from the
// layout's own line fragments and column widths, so they follow the font's metrics. Selection,
// scrolling and reveal are then changed on the same layout, with a new image after each change.
TEST(QHNeatTable, GridDrawnOffscreen)
{
    const QString text = QHTest::readFixture(QStringLiteral("EditorLayout/tables.md"));
    QHLayoutTestNote note(text);
    // The whole note is laid out before the host is sized, because the document height is used as
    // the widget's height.
    note.layout.ensureLayout(QRectF(0, 0, 600, 100000));
    QHLayoutHost host(note.layout);
    host.resize(600, int(std::ceil(note.layout.documentHeight())));
    QImage image = host.grabImage();
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("EditorLayout-tables.png")));
    const QRgb ground = QHTheme::shared().backgroundText().rgb();
    const QHCanvasPreviewColors &palette = QHCanvasPreviewColors::light();
    const QRgb header = palette.tableHeader.rgb();

    // The narrow table: every column's left-aligned text starts at the same x in every row.
    const QList<QHNeatTableLayout::Row> narrow = rowsAt(note.layout, text, QStringLiteral("| Name"));
    ASSERT_EQ(narrow.size(), 5);
    const QRectF fragment = note.layout.lineFragment(narrow.first().range.location).rect;
    const QHNeatTableLayout layout = *note.layout.neatTableLayout(narrow, fragment.width());
    EXPECT_FALSE(layout.scrolls);
    const int left = int(std::round(fragment.left()));
    int starts = -1;
    for (const QHNeatTableLayout::Row &row : narrow) {
        if (row.role == TableRole::separator)
            continue;
        const QRectF line = note.layout.lineFragment(row.range.location).rect;
        // The first line starts with 4 points of room above the grid, so its band begins 6 down to
        // skip the border as well; other rows need only 2.
        const int top = int(line.top()) + (row.range.location == narrow.first().range.location ? 6 : 2);
        const int ink = leftmostInk(image, left + 2, left + int(layout.columnWidths.at(0)) - 2, top,
            int(line.bottom()) - 2, { ground, header, palette.tableBorder.rgb() });
        ASSERT_GE(ink, 0) << "row " << row.range.location;
        // The first row found sets the reference. Later rows may differ by 2 pixels, as different
        // letters begin at slightly different distances from their origin.
        if (starts < 0)
            starts = ink;
        EXPECT_NEAR(ink, starts, 2) << "row " << row.range.location;
    }
    // Text begins after the cell's 8 points of left padding, with 3 pixels of tolerance for the
    // glyph's own edge.
    EXPECT_NEAR(starts, left + 8, 3);
    // The header is shaded: a point between its words.
    const QRectF headerLine = note.layout.lineFragment(narrow.first().range.location).rect;
    // Three pixels before the column's right edge lies within the 8 points of right padding, where
    // no letter can cover the shading.
    EXPECT_LT(
        distance(image.pixel(left + int(layout.columnWidths.at(0)) - 3, int(headerLine.center().y()) + 2), header), 6);

    // The wide table scrolls: clipped to the column, with a fade at its right edge.
    const QList<QHNeatTableLayout::Row> wide = rowsAt(note.layout, text, QStringLiteral("| Column one"));
    ASSERT_EQ(wide.size(), 4);
    const QHNeatTableLayout wideLayout = *note.layout.neatTableLayout(wide, fragment.width());
    EXPECT_TRUE(wideLayout.scrolls);
    const int clipRight = left + int(std::round(wideLayout.available));
    const QRectF wideHeader = note.layout.lineFragment(wide.first().range.location).rect;
    const int y = int(wideHeader.center().y()) + 2;
    // Just past the clip edge nothing of the grid may show, although the table itself is wider
    // than the column.
    EXPECT_LT(distance(image.pixel(clipRight + 3, y), ground), 3);
    // The fade ends in the background colour.
    EXPECT_LT(distance(image.pixel(clipRight - 1, y), ground), 12);

    // Scrolled sideways, the grid moves left by the offset.
    note.layout.neatTableOffsets().insert(wide.first().id, 40);
    // The offset is written straight into the map, so the display has to be invalidated before the
    // next image.
    note.layout.invalidateDisplayForWholeText();
    const QImage shifted = host.grabImage();
    bool moved = false;
    // One differing pixel on the header's line is enough; the distance moved is not measured.
    for (int x = left; x < clipRight && !moved; ++x)
        moved = image.pixel(x, y) != shifted.pixel(x, y);
    EXPECT_TRUE(moved);

    // Selected as a whole, the grid is filled with the selection colour and bordered.
    const QRectF dataLine = note.layout.lineFragment(narrow.at(2).range.location).rect;
    // Again a point in the right padding of column one, this time in a data row, which has no
    // shading of its own before the selection.
    const QPoint gap(left + int(layout.columnWidths.at(0)) - 3, int(dataLine.center().y()));
    EXPECT_LT(distance(image.pixel(gap), ground), 3);
    // The selected range leaves out the line feed that ends the last row, hence the end minus 1.
    note.layout.setSelectedNeatTable(
        QHRange { narrow.first().range.location, narrow.last().range.end() - 1 - narrow.first().range.location });
    const QImage selected = host.grabImage();
    EXPECT_GT(distance(selected.pixel(gap), ground), 6);
    // One pixel inside the left edge is the border, which stands out far more than the fill: over
    // 30 against over 6.
    EXPECT_GT(distance(selected.pixel(left + 1, int(dataLine.center().y())), ground), 30);
    // Cleared so that the selection does not colour the next image.
    note.layout.setSelectedNeatTable(std::nullopt);

    // Revealed for editing, the narrow table shows its Markdown: no grid, its lines hold text.
    const QHRange narrowRange { narrow.first().range.location,
        narrow.last().range.end() - narrow.first().range.location };
    note.layout.setRevealedTable(narrowRange);
    // Revealing changes which characters have glyphs, so the old glyphs are dropped after the
    // reveal is set and the lines are laid out anew before drawing.
    note.layout.invalidateGlyphs(narrowRange);
    note.layout.ensureLayout(QRectF(0, 0, 600, 100000));
    const QImage revealed = host.grabImage();
    const QRectF revealedLine = note.layout.lineFragment(narrow.first().range.location).usedRect;
    EXPECT_GT(revealedLine.width(), 50);
    EXPECT_GT(
        distance(revealed.pixel(left + int(layout.columnWidths.at(0)) - 3, int(revealedLine.center().y())), header), 6);
}

// Adding a row changes the height of a line that was not edited: the former last row gives up its
// 8 points of bottom margin. The insertion comes after that row, so its offset stays valid
// throughout.
TEST(QHNeatTable, ARowAddedAtTheEndLaysOutTheRowsAboveAgain)
{
    const QString text = QStringLiteral("| a | b |\n| - | - |\n| 1 | 2 |\nafter\n");
    QHLayoutTestNote note(text);
    note.layout.ensureLayout(QRectF(0, 0, 600, 10000));
    const qsizetype oldLast = text.indexOf(QStringLiteral("| 1"));
    const qreal width = note.layout.lineFragment(0).rect.width();
    const qreal before = note.layout.lineFragment(oldLast).rect.height();
    ASSERT_EQ(before, note.layout.neatTableRowHeight(oldLast, width));
    // The row that was last loses the room below the grid to the new last row.
    note.storage().replaceCharacters({ text.indexOf(QStringLiteral("after")), 0 }, QStringLiteral("| 3 | 4 |\n"));
    // The new row has to be styled before it counts as part of the table, so layout is forced only
    // after this wait.
    note.waitForStyling();
    note.layout.ensureLayout(QRectF(0, 0, 600, 10000));
    EXPECT_EQ(note.layout.lineFragment(oldLast).rect.height(), before - 8);
    EXPECT_EQ(note.layout.lineFragment(oldLast).rect.height(), note.layout.neatTableRowHeight(oldLast, width));
}

// Lays out one screenful of a 202-row table, edits the text above it while measuring is still
// going on, then lets the event loop finish. The result must equal a measurement made in one go,
// and the visible lines must have taken the new heights.
TEST(QHNeatTable, ALongTableIsMeasuredFromTheRowsShownAndTheRestOnLaterTurns)
{
    // Far more rows than a screen shows; a row out of sight widens the first column, so the
    // second one wraps once the whole table is measured.
    QString text = QStringLiteral("Above the table\n\n| n | words |\n| - | - |\n");
    // Row 150 repeats a 5-character word 60 times. It lies far below the first screenful, so its
    // effect on the column widths shows only once all rows are measured.
    for (int r = 0; r < 200; ++r)
        text += QStringLiteral("| %1 | some words for row %2 |\n")
                    .arg(r == 150 ? QStringLiteral("wide ").repeated(60) : QString::number(r))
                    .arg(r);
    text += QStringLiteral("\nBelow the table\n");
    QHLayoutTestNote note(text);
    int redraws = 0;
    QObject::connect(&note.layout, &macOSLayoutManager::needsDisplay, [&](const QRectF &) { ++redraws; });

    note.layout.ensureLayout(QRectF(0, 0, 600, 600));
    const qint64 measuredFirst = note.layout.neatTableRowsMeasured();
    EXPECT_GT(measuredFirst, 10);
    EXPECT_LT(measuredFirst, 100) << "only about a screenful of the 202 rows is measured at first";
    const qsizetype fifth = text.indexOf(QStringLiteral("| 5 |"));
    // Read while row 150 is still unmeasured, so the second column is wide enough for the text to
    // fit on one line.
    const qreal oneLine = note.layout.lineFragment(fifth).rect.height();
    // An edit above the table while it is measured moves it.
    note.storage().replaceCharacters({ 0, 0 }, QStringLiteral("Just "));
    QCoreApplication::processEvents();
    // Only a finished layout enters the cache, so an empty cache after this turn shows that
    // measuring is still under way.
    EXPECT_EQ(note.layout.neatTableCacheSize(), 0) << "the rest comes on later turns of the event loop";

    ASSERT_TRUE(QHEventWait::until([&] { return note.layout.neatTableCacheSize() == 1; }, 20000));
    // 200 data rows, the header and the separator make 202. The exact count also shows that the
    // edit above the table did not make any row be measured twice.
    EXPECT_EQ(note.layout.neatTableRowsMeasured(), 202);
    EXPECT_GT(redraws, 0);
    const QList<QHNeatTableLayout::Row> rows = rowsAt(note.layout, note.storage().string(), QStringLiteral("| n"));
    const qreal width = note.layout.lineFragment(0).rect.width();
    const std::optional<QHNeatTableLayout> measured = note.layout.neatTableLayout(rows, width);
    ASSERT_TRUE(measured);
    // The reference gets the line width less the container's padding on both sides, which is the
    // room the layout itself gives a table.
    QHNeatTableMeasurement atOnce(rows, note.storage().attributedString(), macOSLayoutManager::neatTableCellFont(),
        width - 2 * note.layout.textContainer().lineFragmentPadding());
    atOnce.measureAll();
    EXPECT_TRUE(measured == atOnce.layout());
    // The rows shown were laid out again at their measured heights.
    EXPECT_GT(measured->rowHeights.at(7), oneLine);
    // Data row 5 is at index 7, after the header and the separator. Its offset grew by 5 when
    // "Just " was inserted at the start.
    EXPECT_EQ(note.layout.lineFragment(fifth + 5).rect.height(), measured->rowHeights.at(7));
}
