// The editor layout over a real note model: where hidden syntax leaves the text, task boxes and
// their words, hit tests on hidden characters, lazy layout, edits, settings and the small rules
// of its state.

#include "tests/EditorLayout/QHEditorLayoutTestSupport.h"

#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHParagraphStyle.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/EditorLayout/QHEditorTextContainer.h"
#include "Quillhive/EditorLayout/QHParagraphTops.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHEditorColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

namespace A = QHTextAttributes;

namespace {

// Each line has its own number and ends in a newline, so a count of 5000 gives 5000 separate
// paragraphs, each short enough to read easily in a failure message.
QString numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Line %1 of a long note with some words in it\n").arg(i);
    return text;
}

} // namespace

TEST(QHParagraphTops, TopsAndLookupsFollowHeightChanges)
{
    QHParagraphTops tops;
    // Four heights give the tops 0, 10, 10 and 30. The second paragraph has no height, as a
    // collapsed one would, so it shares its top with the third.
    tops.reset({ 10, 0, 20, 5 });
    EXPECT_EQ(tops.top(0), 0);
    EXPECT_EQ(tops.top(2), 10);
    EXPECT_EQ(tops.total(), 35);
    // y, paragraph: the empty paragraph at 10 is passed over for the one that starts there.
    const std::vector<std::pair<qreal, qsizetype>> cases { { -5, 0 }, { 0, 0 }, { 9.9, 0 }, { 10, 2 }, { 29.9, 2 },
        { 30, 3 }, { 34, 3 }, { 500, 3 } };
    // The ends clamp instead of failing: -5 lies above the text and gives paragraph 0, while 500
    // lies past the total of 35 and gives the last one, 3. A paragraph owns its top but not its
    // bottom, so 29.9 is still paragraph 2 and 30 is paragraph 3.
    for (const auto &[y, index] : cases)
        EXPECT_EQ(tops.indexAt(y), index) << "y " << y;
    // Giving the empty paragraph 7 points moves what follows down by 7: the heights are now 10, 7,
    // 20, 5, so paragraph 2 starts at 10 + 7 = 17.
    tops.setHeight(1, 7);
    EXPECT_EQ(tops.top(2), 17);
    // Two heights, the 7 and the 20, leave and three come in, which leaves 10, 1, 1, 1, 5 with a
    // total of 18. The tops are 0, 10, 11, 12, 13, so 11.5 falls in paragraph 2.
    tops.replace(1, 2, { 1, 1, 1 });
    EXPECT_EQ(tops.count(), 5);
    EXPECT_EQ(tops.total(), 18);
    EXPECT_EQ(tops.indexAt(11.5), 2);
}

TEST(QHEditorTextContainer, KeepsAMarginOf48PointsOnEachSide)
{
    const QHEditorTextContainer container(QSizeF(600, 1000));
    // Filled with non-zero numbers on purpose: a container that left the out-parameter alone would
    // then fail the null check below.
    QRectF remaining(1, 2, 3, 4);
    const QRectF rect = container.lineFragmentRect(QRectF(0, 30, 600, 17), &remaining);
    // 48 points go from the left and from the right, so 600 - 96 leaves 504. The proposed top and
    // height pass through unchanged.
    EXPECT_EQ(rect, QRectF(48, 30, 504, 17));
    EXPECT_TRUE(remaining.isNull());
}

TEST(macOSLayoutManager, HiddenSyntaxTakesNoRoomAndARevealedSpanGetsItsWidthBack)
{
    // Indexes in the bold line: the opening marks are 0 and 1, "b" is 2, the closing marks 3 and
    // 4, the space 5, "x" 6 and the newline 7. The plain "b" of the second line is therefore 8.
    QHLayoutTestNote note(QStringLiteral("**b** x\nb x\n"));
    macOSLayoutManager &layout = note.layout;
    // "b" of the bold line stands where the plain line's "b" stands.
    EXPECT_NEAR(layout.caretRect(2).x(), layout.caretRect(8).x(), 0.01);
    // Hidden marks have no width, so the caret before them and the caret after them share one x.
    EXPECT_NEAR(layout.caretRect(0).x(), layout.caretRect(2).x(), 0.01);
    // Measured from the line's start to "x", across both pairs of marks, so that the same distance
    // taken again after the reveal differs by the width of the marks alone.
    const qreal hiddenWidth = layout.caretRect(6).x() - layout.caretRect(0).x();

    // The range is location and length: characters 0 to 4, which is "**b**" without the space. The
    // reveal is set before the glyphs are invalidated, so that glyphs made again for these
    // characters are made with the reveal in place.
    layout.setRevealedMarkdown({ 0, 5 });
    layout.invalidateGlyphs({ 0, 5 });
    const qreal shownWidth = layout.caretRect(6).x() - layout.caretRect(0).x();
    const QFont bold = note.storage().attribute(A::font(), 2).value<QFont>();
    // The four marks are measured in the font found on the bold "b", not in the body font. The
    // tolerance of 1.5 leaves room for small differences between the layout's widths and those of
    // the font metrics.
    EXPECT_NEAR(shownWidth - hiddenWidth, QFontMetricsF(bold).horizontalAdvance(QStringLiteral("****")), 1.5);

    // Markdown shown: nothing is hidden at all.
    layout.setRevealedMarkdown(QHNotFoundRange);
    layout.setHidesMarkdown(false);
    // With hiding off no reveal is needed: two visible marks stand before the bold "b", so it lies
    // to the right of the plain "b" that starts its line.
    EXPECT_GT(layout.caretRect(2).x(), layout.caretRect(8).x() + 1);
}

// An aliased link shows its alias: "[[Plan#Goals|" and "]]" take no room, so the alias stands where
// the same words stand on a plain line; revealed, the whole source takes its room again.
TEST(macOSLayoutManager, AnAliasedLinkShowsOnlyItsAlias)
{
    const QString text = QStringLiteral("[[Plan#Goals|the goals]] x\nthe goals x\n");
    QHLayoutTestNote note(text);
    macOSLayoutManager &layout = note.layout;
    const qsizetype alias = text.indexOf(QStringLiteral("the goals"));
    const qsizetype plain = text.indexOf(u'\n') + 1;
    // The offsets count from the start of the words on the plain line: 0 and 4 begin "the" and
    // "goals", 9 is the space after them and 11 is the newline after "x".
    for (const qsizetype offset : { 0, 4, 9, 11 }) {
        SCOPED_TRACE(offset);
        // From offset 9 on, the link line has the two hidden closing brackets in between, so its
        // index is 2 further on. The alias starts at 13, so offset 9 maps to 13 + 2 + 9 = 24, the
        // space after "]]".
        const qsizetype at = offset < 9 ? alias + offset : alias + 2 + offset;
        EXPECT_NEAR(layout.caretRect(at).x(), layout.caretRect(plain + offset).x(), 0.01);
    }
    EXPECT_NEAR(layout.caretRect(0).x(), layout.caretRect(alias).x(), 0.01);

    // The length is 13 characters of prefix, 9 of alias and 2 of closing brackets, 24 in all, so
    // the reveal covers the link and nothing after it.
    layout.setRevealedMarkdown({ 0, alias + 11 });
    layout.invalidateGlyphs({ 0, alias + 11 });
    EXPECT_GT(layout.caretRect(alias).x(), layout.caretRect(plain).x() + 1);
}

TEST(macOSLayoutManager, AClickOnHiddenSyntaxGivesTheCharacterAfterIt)
{
    QHLayoutTestNote note(QStringLiteral("**b** x\n"));
    macOSLayoutManager &layout = note.layout;
    const QRectF caret = layout.caretRect(2);
    // Half a point left of the visible "b", where the two hidden marks also stand with no width.
    // The answer has to be 2, a character the user can see, and not 0 or 1.
    const QPointF onStart(caret.x() - 0.5, caret.center().y());
    EXPECT_EQ(layout.characterIndexForPoint(onStart), 2);
    // Past the end of the line: after the hidden closing marks.
    EXPECT_EQ(layout.characterIndexForPoint(QPointF(590, caret.center().y())), 7);
    // A point on the second line's height of a one-line note is the last paragraph.
    EXPECT_EQ(layout.characterIndexForPoint(QPointF(0, caret.bottom() + 40)), 8);
}

TEST(macOSLayoutManager, TaskWordsStartAtTheHeadIndentWithTheBoxBeforeThem)
{
    QHLayoutTestNote note(QStringLiteral("- [ ] open task\n\t- [x] done child\n"));
    macOSLayoutManager &layout = note.layout;
    const QPointF origin = layout.textContainerOrigin();
    // The markers are the two "-" characters. The first line takes 16 characters with its newline
    // and the child's tab is number 16, so the child's marker is at 17.
    for (const qsizetype marker : { qsizetype(0), qsizetype(17) }) {
        // The words begin two characters after the closing bracket, past the bracket itself and
        // the space: for the first task the bracket is at 4 and the words at 6.
        const qsizetype words = note.storage().string().indexOf(u']', marker) + 2;
        const QHParagraphStyle style = note.storage().attribute(A::paragraphStyle(), marker).value<QHParagraphStyle>();
        const QFont font = note.storage().attribute(A::font(), words).value<QFont>();
        // Qt gives a pixel size of -1 for a font that was set up in points, hence the fall back to
        // the point size.
        const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        // The caret's x is in view coordinates, so the container's origin and its 48 point margin
        // are added to the paragraph's own head indent.
        EXPECT_NEAR(layout.caretRect(words).x(), origin.x() + 48 + style.headIndent, 0.5) << "marker " << marker;
        // The child is one tab deep and a tab is worth 28 points. Taking it off the head indent
        // leaves the room for the box and its gap, which is then the same rule for both levels.
        const qreal tabs = marker == 0 ? 0 : 28;
        EXPECT_NEAR(style.headIndent - tabs,
            QHHiddenMarkdown::taskWordsOffset(size, QFontMetricsF(font).horizontalAdvance(u' ')), 1.0);

        const std::optional<QRectF> box = layout.taskCircleRect(marker);
        ASSERT_TRUE(box.has_value());
        // The box starts 1 point inside the task's own indent, and the check after it keeps its
        // right edge before the first word.
        EXPECT_NEAR(box->left(), origin.x() + 48 + tabs + 1, 0.5);
        EXPECT_LT(box->right(), layout.caretRect(words).x());
        const QRectF line = layout.lineFragment(words).usedRect;
        EXPECT_GE(box->top(), line.top());
        EXPECT_LE(box->bottom(), line.bottom());
    }
}

TEST(macOSLayoutManager, OpeningALongNoteLaysOutAScreenfulAndAnEditRelaysOneParagraph)
{
    QHLayoutTestNote note(numberedLines(5000));
    macOSLayoutManager &layout = note.layout;
    // One frame 800 points high is asked for. The bounds below are loose because line heights
    // depend on the font, but 100 of 5000 paragraphs is far below what laying out the whole note
    // would give.
    layout.ensureLayout(QRectF(0, 0, 600, 800));
    const qsizetype laid = layout.laidOutParagraphCount();
    EXPECT_GT(laid, 20);
    EXPECT_LT(laid, 100);
    // The height has to speak for the whole note although few paragraphs are laid out, so those
    // not yet laid out must count too. Ten points a line is a low floor for 5000 lines.
    EXPECT_GT(layout.documentHeight(), 5000 * 10);

    // A jump deep into the note: the paragraphs above the frame take their real heights, and the
    // layout says how far the paragraph at the frame's top moved.
    const QRectF deep(0, layout.documentHeight() / 3, 600, 800);
    // Looked up before the layout runs, because heights above the frame may change in the next
    // call. The same paragraph is then looked for at the old top plus the returned shift, as a
    // scroll view has to do to keep its text still.
    const std::optional<qsizetype> atTop = layout.paragraphIndexAt(deep.top());
    const qreal shift = layout.ensureLayout(deep);
    EXPECT_EQ(layout.paragraphIndexAt(deep.top() + shift), atTop);

    // Far down the note, through the prefix sums.
    const qreal y = layout.documentHeight() / 2;
    // A round trip: from a point to a character, then from that character's caret back to a
    // height. The 40 points of tolerance allow for the point lying anywhere within a line or its
    // spacing.
    const qsizetype index = layout.characterIndexForPoint(QPointF(100, y));
    EXPECT_NEAR(layout.caretRect(index).center().y(), y, 40);

    // The counter runs on over the life of the layout, so only the difference matters. The
    // inserted "x" adds no newline, so the paragraphs stay the same and just the first one is laid
    // out again.
    const qint64 before = layout.paragraphLayoutCount();
    note.storage().replaceCharacters({ 3, 0 }, QStringLiteral("x"));
    EXPECT_EQ(layout.paragraphLayoutCount() - before, 1);
}

TEST(macOSLayoutManager, TwoViewsOnOneStorageStayInStepThroughAnEditScript)
{
    QHLayoutTestNote note(QStringLiteral("# Title\n\nfirst **bold** line\n- [ ] task\n\tchild\n> quote\n"));
    macOSLayoutManager second;
    second.setHidesMarkdown(true);
    second.setContainerWidth(600);
    second.setTextStorage(&note.storage());
    second.setDataSource(note.source);

    // A fixed seed gives the same script on each run, so the step number in a failure message is
    // enough to find the edit again.
    QRandomGenerator random(37);
    // The pieces change structure as well as text: a newline splits a paragraph, "**" may open or
    // close bold, and a tab or a line start token may change the kind or the depth of a line.
    const QStringList pieces { QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("**"),
        QStringLiteral("- [ ] "), QStringLiteral("word "), QStringLiteral("\t"), QStringLiteral("# ") };
    for (int step = 0; step < 60; ++step) {
        QHTextStorage &storage = note.storage();
        const qsizetype length = storage.length();
        // The upper bound of bounded is exclusive, so length + 1 lets an insertion land at the
        // very end of the text as well.
        const qsizetype at = random.bounded(int(length + 1));
        if (random.bounded(3) == 0 && length > 0) {
            // A deletion needs at least one character to take, so a position at the very end steps
            // back by one. With length 10 and position 10 it starts at 9, where the 1 to 5
            // characters drawn are cut down to the single one left.
            const qsizetype count = std::min<qsizetype>(random.bounded(1, 6), length - std::min(at, length - 1));
            storage.deleteCharacters({ std::min(at, length - 1), std::max<qsizetype>(1, count) });
        } else {
            storage.replaceCharacters({ at, 0 }, pieces.at(random.bounded(int(pieces.size()))));
        }
        qhDrainEvents();

        // Both views agree with each other and with a layout made afresh on the same text.
        macOSLayoutManager fresh;
        fresh.setHidesMarkdown(true);
        fresh.setContainerWidth(600);
        fresh.setTextStorage(&storage);
        fresh.setDataSource(note.source);
        ASSERT_EQ(note.layout.layoutParagraphCount(), fresh.layoutParagraphCount()) << "step " << step;
        ASSERT_EQ(second.layoutParagraphCount(), fresh.layoutParagraphCount()) << "step " << step;
        // Tall enough for the whole text, so that none of the three views answers from heights it
        // has not yet worked out. Total heights could otherwise differ just because different
        // parts had been laid out.
        const QRectF all(0, 0, 600, 100000);
        for (macOSLayoutManager *view : { &note.layout, &second, &fresh })
            view->ensureLayout(all);
        ASSERT_DOUBLE_EQ(note.layout.documentHeight(), fresh.documentHeight()) << "step " << step;
        ASSERT_DOUBLE_EQ(second.documentHeight(), fresh.documentHeight()) << "step " << step;
        // Every third position keeps the 60 steps quick. The bound is inclusive because the caret
        // after the last character is a valid place too.
        for (qsizetype i = 0; i <= storage.length(); i += 3) {
            ASSERT_EQ(note.layout.caretRect(i), fresh.caretRect(i)) << "step " << step << " index " << i;
            ASSERT_EQ(second.caretRect(i), fresh.caretRect(i)) << "step " << step << " index " << i;
        }
    }
}

TEST(macOSLayoutManager, RevealedRangesFollowTheEditsAroundThem)
{
    QHLayoutTestNote note(QStringLiteral("0123456789 **bold** tail\n"));
    macOSLayoutManager &layout = note.layout;
    // One row is one edit on a fresh note: the range replaced, the text put there and the revealed
    // range expected afterwards. An edit of length 0 is an insertion.
    struct Case {
        QHRange edit;
        QString replacement;
        QHRange expected;
    };
    const QList<Case> cases {
        { { 0, 0 }, QStringLiteral("x"), { 12, 8 } }, // typed before: moves right
        { { 14, 0 }, QStringLiteral("x"), { 11, 9 } }, // typed inside: grows
        { { 10, 12 }, QString(), { 11, 0 } }, // the whole range deleted: length 0, never negative
    };
    for (const Case &c : cases) {
        QHLayoutTestNote fresh(QStringLiteral("0123456789 **bold** tail\n"));
        // Ten digits and a space stand before the marks, so the 8 characters of "**bold**" begin
        // at 11. The range is set before the edit, since the test is about how it is carried
        // along.
        fresh.layout.setRevealedMarkdown({ 11, 8 });
        fresh.storage().replaceCharacters(c.edit, c.replacement);
        EXPECT_EQ(fresh.layout.revealedMarkdown(), c.expected) << c.edit.location << "+" << c.edit.length;
    }
    Q_UNUSED(layout)
}

TEST(macOSLayoutManager, FocusedRangeRedrawsOnlyWhenItChanges)
{
    QHLayoutTestNote note(QStringLiteral("one\ntwo\n"));
    int redraws = 0;
    // The lambda holds the counter by reference, so each signal shows at once, with no need to run
    // the event loop between the calls.
    QObject::connect(&note.layout, &macOSLayoutManager::needsDisplay, [&] { ++redraws; });
    note.layout.setFocusedTextRange(QHRange { 0, 4 });
    EXPECT_EQ(redraws, 1);
    note.layout.setFocusedTextRange(QHRange { 0, 4 });
    EXPECT_EQ(redraws, 1);
    // Moving the focus from one line to the other adds two signals, which takes the count from 1
    // to 3, whereas setting the first focus added one and repeating it added none.
    note.layout.setFocusedTextRange(QHRange { 4, 4 });
    EXPECT_EQ(redraws, 3);
}

TEST(macOSLayoutManager, DrawingSettingsFollowTheUserDefaults)
{
    qhUseLayoutTestSettings();
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // Values left in the standard defaults would hide the built-in ones, so the keys are removed
    // before the layout is asked for anything.
    for (const char *key : { "taskHelper", "showInlineImages", "showExternalImages", "paragraphDragButtons",
             "showTaskCommentIndicator", "showFoldIndicator", "showIndentGuides" })
        defaults.removeObject(QString::fromLatin1(key));
    macOSLayoutManager layout;
    EXPECT_TRUE(layout.drawFoldIndicator());
    EXPECT_TRUE(layout.drawIndentGuides());
    EXPECT_TRUE(layout.inlineImagesEnabled());
    EXPECT_FALSE(layout.externalImagesEnabled());
    EXPECT_FALSE(layout.drawParagraphDragButtons());
    EXPECT_FALSE(layout.drawTaskCommentIndicator());
    EXPECT_TRUE(layout.drawTaskHelper());
    // The layout already exists when the setting changes, and it must answer with the new value
    // without being built again.
    defaults.setBool(QStringLiteral("showIndentGuides"), false);
    EXPECT_FALSE(layout.drawIndentGuides());
    // Removing the key is not the same as storing true: the answer has to come from the built-in
    // default, and no value stays behind for later tests.
    defaults.removeObject(QStringLiteral("showIndentGuides"));
    EXPECT_TRUE(layout.drawIndentGuides());
}

TEST(macOSLayoutManager, TheReadableAlphaCacheIsEmptiedAtItsBound)
{
    macOSLayoutManager layout;
    // Thirty-two different reds, from 0 up to 31 * 7 = 217, so each call adds an entry and the
    // colour stays within the valid range.
    for (int i = 0; i < 32; ++i)
        layout.readableAlpha(QColor(i * 7, 40, 90));
    EXPECT_EQ(layout.readableAlphaCacheSize(), 32);
    layout.readableAlpha(QColor(1, 2, 3));
    // The thirty-third colour finds the cache full. The cache is emptied and then takes the new
    // colour, hence a size of 1 and not 0 or 33.
    EXPECT_EQ(layout.readableAlphaCacheSize(), 1);
    const qreal alpha = layout.readableAlpha(QColor(1, 2, 3));
    EXPECT_GT(alpha, 0);
    EXPECT_LE(alpha, 1);
}

TEST(macOSLayoutManager, CodeLinesCountFromTheirOpeningFence)
{
    QHLayoutTestNote note(QStringLiteral("text\n```\nfirst\nsecond\n```\n"));
    const QHParagraphList &paragraphs = note.source->paragraphs();
    // Paragraph 1 is the opening fence, so the first code line is at distance 1 and the next at 2;
    // these can serve directly as line numbers. Paragraph 0 has no fence above it and gets 1 as
    // well.
    EXPECT_EQ(macOSLayoutManager::distanceToOpeningFence(2, paragraphs), 1);
    EXPECT_EQ(macOSLayoutManager::distanceToOpeningFence(3, paragraphs), 2);
    EXPECT_EQ(macOSLayoutManager::distanceToOpeningFence(0, paragraphs), 1);
}

TEST(macOSLayoutManager, TrailingClusterTextsFollowCountsModesAndHoisting)
{
    QHLayoutTestNote note(QStringLiteral("- Parent\n\t- [ ] a\n\t- [x] b\nplain\n"));
    macOSLayoutManager &layout = note.layout;
    QHLayoutTestDataSource &source = *note.source;
    // Without a hoistable row there is no arrow, so the checks that follow see the badge alone and
    // a cluster without a badge is no cluster.
    source.hoistableAnswer = false;
    const auto badge = [&](qsizetype row) -> QString {
        const std::optional<macOSLayoutManager::ClusterTexts> texts = layout.trailingClusterTexts(row, 500);
        return texts && texts->badge ? texts->badge->string() : QStringLiteral("<none>");
    };
    // The total comes first and the done count second, while the badge shows them the other way
    // round: 5 and 2 read "2/5". Once the two are equal, a check mark takes the place of the
    // numbers.
    source.counts[0] = { 5, 2 };
    EXPECT_EQ(badge(0), QStringLiteral("2/5"));
    source.counts[0] = { 5, 5 };
    EXPECT_EQ(badge(0), QStringLiteral("\u2713"));
    source.estimates[0] = QStringLiteral("1h");
    // The escape takes exactly four hex digits, so this is a sigma followed by "1h". The estimate
    // stands before the check mark, with a space between them.
    EXPECT_EQ(badge(0), QStringLiteral("\u03A31h \u2713"));
    source.counts[0] = { 0, 0 };
    source.estimates.clear();
    EXPECT_FALSE(layout.trailingClusterTexts(0, 500).has_value());
    // A row that is no parent gets no badge, and without an arrow or chits no cluster at all.
    source.counts[3] = { 3, 1 };
    EXPECT_FALSE(layout.trailingClusterTexts(3, 500).has_value());

    // Zen mode: no badge, the arrow stays.
    source.counts[0] = { 2, 1 };
    source.hoistableAnswer = true;
    layout.setZenMode(true);
    const std::optional<macOSLayoutManager::ClusterTexts> zen = layout.trailingClusterTexts(0, 500);
    ASSERT_TRUE(zen.has_value());
    EXPECT_FALSE(zen->badge.has_value());
    ASSERT_TRUE(zen->arrow.has_value());
    EXPECT_EQ(zen->arrow->string(), QStringLiteral("\u2198"));
}

TEST(macOSLayoutManager, ALongLastLineWrapsItsClusterBelowAndGrowsTheLine)
{
    // Twenty words make about a hundred characters, long enough to wrap in this column. The
    // trailing space is trimmed, so the last line ends in a visible word.
    const QString longLine = QStringLiteral("- ") + QString(QStringLiteral("word ")).repeated(20).trimmed();
    QHLayoutTestNote note(longLine + QStringLiteral("\n\t- child\n"));
    macOSLayoutManager &layout = note.layout;
    note.source->hoistableAnswer = false;
    const QHRange parent = note.source->paragraphs().rangeAt(0);
    // The last character of the parent's range is its newline, which belongs to its last line.
    // That is the line that has to make room for the cluster.
    const macOSLayoutManager::LineFragment before = layout.lineFragment(parent.end() - 1);
    note.source->counts[0] = { 4, 1 };
    // The count was changed directly in the data source, so the paragraph is invalidated by hand
    // before its line is measured again.
    layout.invalidateParagraphs({ 0 });
    const macOSLayoutManager::LineFragment after = layout.lineFragment(parent.end() - 1);
    const macOSLayoutManager::TrailingCluster cluster = layout.trailingCluster(0);
    ASSERT_TRUE(cluster.badge.has_value());
    const qreal badgeHeight = cluster.badge->rect.height();
    // Where the last line ends depends on the font, so the test works out which case applies: the
    // badge needs a gap of 6 points and may run past the column by up to 9. Otherwise it goes
    // below the text.
    if (before.usedRect.right() + 6 + cluster.badge->rect.width() > before.rect.right() + 9) {
        // The line's old spacing is dropped and replaced, so the sum comes to the used height,
        // plus the badge, plus 1 above and 3 below it. With a used height of 17, a line of 20 and
        // a badge of 12, it is 20 + 12 + 4 - 3 = 33.
        EXPECT_NEAR(after.rect.height(),
            before.rect.height() + badgeHeight + 1 + 3 - (before.rect.height() - before.usedRect.height()), 0.01);
        EXPECT_NEAR(cluster.badge->rect.left(), after.rect.left(), 0.01);
        EXPECT_NEAR(cluster.badge->rect.top(), after.usedRect.bottom() + 1, 0.01);
    } else {
        EXPECT_NEAR(cluster.badge->rect.left(), after.usedRect.right() + 6, 0.01);
    }
    EXPECT_GE(note.source->flushes, 1);
}

TEST(macOSLayoutManager, AChitRowShowsWhatFitsAndCountsTheRest)
{
    macOSLayoutManager layout;
    QFont font;
    font.setPixelSize(12);
    const QList<QHBikeAttributeChits::Chit> chits { { QStringLiteral("alpha"), {}, {} },
        { QStringLiteral("beta"), {}, {} }, { QStringLiteral("gamma"), QStringLiteral("red"), {} } };
    const std::optional<macOSLayoutManager::StyledText> all = layout.chitRow(chits, font, Qt::black, Qt::gray, 1000);
    ASSERT_TRUE(all.has_value());
    // A plain chit is padded with a thin space on each side, which gives its background some air.
    // "gamma" has a colour name and is written bare. Two ordinary spaces part the chits.
    EXPECT_EQ(all->string(), QStringLiteral("\u2009alpha\u2009  \u2009beta\u2009  gamma"));
    const std::optional<macOSLayoutManager::StyledText> none = layout.chitRow(chits, font, Qt::black, Qt::gray, 5);
    ASSERT_TRUE(none.has_value());
    // When not even the first chit fits, the row still says that something is there: the rest is
    // then all three, shown as a padded "+3". An empty list gives no row at all.
    EXPECT_EQ(none->string(), QStringLiteral("\u2009+3\u2009"));
    EXPECT_FALSE(layout.chitRow({}, font, Qt::black, Qt::gray, 1000).has_value());
}

TEST(macOSLayoutManager, AChitTakesTheColoursOfItsToneAndAFlagItsColour)
{
    macOSLayoutManager layout;
    QFont font;
    font.setPixelSize(12);
    const std::optional<macOSLayoutManager::StyledText> row = layout.chitRow(
        { { QStringLiteral("2024-01-01"), {}, QHTaskCardText::Tone::red }, { QStringLiteral("P1"), {}, {} },
            { QStringLiteral("\u2691"), QStringLiteral("purple"), {} } },
        font, Qt::black, Qt::gray, 1000);
    ASSERT_TRUE(row.has_value());
    // Three chits with two gaps between them make five spans, so the chits are at 0, 2 and 4. The
    // count is asserted because the indexing below relies on it.
    ASSERT_EQ(row->spans.size(), 5);
    const bool dark = QHTaskCardStyle::isDark();
    EXPECT_EQ(row->spans[0].foreground, QHTaskCardStyle::toneTextColor(QHTaskCardText::Tone::red, dark));
    EXPECT_EQ(row->spans[0].background, QHTaskCardStyle::toneFillColor(QHTaskCardText::Tone::red, dark));
    EXPECT_EQ(row->spans[2].foreground, QColor(Qt::black));
    EXPECT_EQ(row->spans[4].foreground, QHEditorColors::bikeFlagColor(QStringLiteral("purple")));
    // Colour names are matched with their case: "Purple" is not known, and an unknown name falls
    // back to the secondary label colour.
    EXPECT_EQ(QHEditorColors::bikeFlagColor(QStringLiteral("Purple")), QHEditorColors::secondaryLabel());
}

namespace {

// Paints one horizontal strip of the document on white. The painter is shifted up by y, so
// document height y lands on row 0 of the image, while the layout still gets its rect in document
// coordinates.
QImage drawFrame(macOSLayoutManager &layout, qreal y, qreal height)
{
    QImage image(620, int(height), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(0, -y);
    layout.draw(&painter, QRectF(0, y, 620, height));
    return image;
}

} // namespace

// Guides of parents above a frame and numbers of code lines far from their fence come from what
// the layout kept of the rows above; after edits above the frame they still match a fresh layout.
TEST(macOSLayoutManager, AFrameDeepInALongBlockDrawsAsAFreshLayoutWouldAfterEditsAbove)
{
    QString text = QStringLiteral("- parent\n");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("\t- child %1\n").arg(i);
    text += QStringLiteral("```\n");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("code %1\n").arg(i);
    text += QStringLiteral("```\nend\n");
    QHLayoutTestNote note(text);
    macOSLayoutManager &layout = note.layout;
    const QRectF all(0, 0, 620, 1e6);
    layout.ensureLayout(all);
    // The frame starts 20 points above the wanted line. The search text ends in a newline, so a
    // shorter number cannot match the start of a longer one. Both layouts share one storage, so an
    // index found there is valid for either.
    const auto frameAt = [&](macOSLayoutManager &l, const QString &line) {
        const qsizetype at = note.storage().string().indexOf(line);
        return l.lineFragment(at).rect.top() - 20;
    };
    // A guide of the parent far above runs through a frame among its children.
    const QImage children = drawFrame(layout, frameAt(layout, QStringLiteral("child 200\n")), 200);
    int guide = 0;
    // Counts the rows in which pixel column 24 is not white. More than 150 of 200 means a nearly
    // unbroken vertical line, which stray text or a single mark could not give.
    for (int y = 0; y < children.height(); ++y)
        guide += children.pixel(24, y) != QColor(Qt::white).rgb();
    EXPECT_GT(guide, 150);
    // The picture itself is not kept. Drawing the code frame once before the edits gives the
    // layout a chance to keep numbers that the edits will make out of date.
    drawFrame(layout, frameAt(layout, QStringLiteral("code 250\n")), 200);

    // Rows above both frames change: a row more among the children, a fence that moves.
    note.storage().replaceCharacters({ 9, 0 }, QStringLiteral("\t- new child\n"));
    // Searched for after the first edit, which has moved the fence. The four characters replaced
    // are the fence and its newline; the line added below them takes "code 250" from distance 251
    // to 252.
    const qsizetype fence = note.storage().string().indexOf(QStringLiteral("```\n"));
    note.storage().replaceCharacters({ fence, 4 }, QStringLiteral("```\ncode new\n"));
    qhDrainEvents();
    note.waitForStyling();

    macOSLayoutManager fresh;
    fresh.setHidesMarkdown(true);
    fresh.setContainerWidth(600);
    fresh.setTextStorage(&note.storage());
    fresh.setDataSource(note.source);
    layout.ensureLayout(all);
    fresh.ensureLayout(all);
    for (const QString &line : { QStringLiteral("child 200\n"), QStringLiteral("code 250\n") }) {
        const qreal y = frameAt(layout, line);
        // Equal tops come first: if the frames began at different heights, comparing the pictures
        // would say nothing about guides or numbers.
        ASSERT_EQ(y, frameAt(fresh, line));
        EXPECT_TRUE(drawFrame(layout, y, 200) == drawFrame(fresh, y, 200)) << line.toStdString();
    }
}

TEST(macOSLayoutManager, LinesCollapsedByADragTakeNoHeightAndComeBackAfterIt)
{
    QHLayoutTestNote note(QStringLiteral("- row\n\t- child one\n\t- child two\nafter\n"));
    macOSLayoutManager &layout = note.layout;
    const QRectF all(0, 0, 620, 10000);
    layout.ensureLayout(all);
    const qreal height = layout.documentHeight();
    // The children start at 6, after "- row" and its newline, and the range runs up to the start
    // of "after", so both child lines lie wholly inside it.
    const QHRange children { 6, note.storage().string().indexOf(QStringLiteral("after")) - 6 };
    // Each child fits on one line, so the first line and the last line of the range make up its
    // full height. Both are measured before the collapse, when they still have a height.
    const qreal childrenHeight
        = layout.lineFragment(children.location).rect.height() + layout.lineFragment(children.end() - 1).rect.height();
    const qreal afterTop = layout.lineFragment(children.end()).rect.top();

    layout.setDragCollapsedRange(children);
    layout.ensureLayout(all);
    EXPECT_EQ(layout.lineFragment(children.location).rect.height(), 0);
    EXPECT_NEAR(layout.documentHeight(), height - childrenHeight, 0.01);
    EXPECT_NEAR(layout.lineFragment(children.end()).rect.top(), afterTop - childrenHeight, 0.01);
    // A line only partly inside keeps its height.
    layout.setDragCollapsedRange(QHRange { 8, 4 });
    layout.ensureLayout(all);
    EXPECT_GT(layout.lineFragment(8).rect.height(), 0);

    layout.setDragCollapsedRange(std::nullopt);
    layout.ensureLayout(all);
    EXPECT_NEAR(layout.documentHeight(), height, 0.01);
}

TEST(macOSLayoutManager, CaretsAndHitTestsAgreeAcrossWrappedLines)
{
    const QString words = QString(QStringLiteral("wrapping words ")).repeated(12);
    QHLayoutTestNote note(QStringLiteral("# Head\n") + words + QStringLiteral("\n**bold** end\n"));
    macOSLayoutManager &layout = note.layout;
    const qsizetype start = 7;
    const qsizetype end = start + words.size();
    // Makes sure the paragraph really wraps. On a single line the loop and the selection below
    // would pass without testing what they are for.
    ASSERT_GT(layout.lineFragment(end - 1).rect.top(), layout.lineFragment(start).rect.top());
    for (qsizetype i = start; i < end; ++i) {
        const QRectF caret = layout.caretRect(i);
        // Half a point right of the caret is inside the character that follows it, so the hit test
        // must return the same index, also for the first character after a wrap.
        EXPECT_EQ(layout.characterIndexForPoint(caret.center() + QPointF(0.5, 0)), i) << "index " << i;
    }
    // A selection over the wrap: one rect per line, the first reaching the column's end.
    const QHRange across { start + 20, words.size() - 30 };
    const QList<QRectF> rects = layout.rectsForCharacterRange(across);
    ASSERT_GE(rects.size(), 2);
    EXPECT_NEAR(rects.first().left(), layout.caretRect(across.location).left(), 0.01);
    EXPECT_NEAR(rects.last().right(), layout.caretRect(across.end()).left(), 0.01);
    for (qsizetype r = 1; r < rects.size(); ++r)
        EXPECT_GT(rects.at(r).top(), rects.at(r - 1).top());
    // Hidden characters are never inside a rect: "**bold**" selected whole spans only "bold".
    const qsizetype bold = end + 1;
    // The marks at bold and bold + 1 and the two after the word are hidden, so the rect must run
    // from the caret before "b" to the caret after "d", at bold + 6.
    const QList<QRectF> boldRects = layout.rectsForCharacterRange({ bold, 8 });
    ASSERT_EQ(boldRects.size(), 1);
    EXPECT_NEAR(boldRects.first().left(), layout.caretRect(bold + 2).left(), 0.01);
    EXPECT_NEAR(boldRects.first().right(), layout.caretRect(bold + 6).left(), 0.01);
}

TEST(macOSLayoutManager, InlinePicturesGetRoomBelowTheirParagraphAndAreDrawnAfterTheText)
{
    QHLayoutTestNote note(QStringLiteral("first\n![a](a.png)\nlast\n"));
    macOSLayoutManager &layout = note.layout;
    const qsizetype picture = note.storage().string().indexOf(u'!');
    const macOSLayoutManager::LineFragment before = layout.lineFragment(picture);
    QList<QHRange> drawn;
    // The first hook gives the height a paragraph needs for its pictures, or nothing for one that
    // has none. Here only paragraph 1 answers, and only when it is offered some width.
    layout.setInlinePictureHooks({ [](qsizetype paragraph, qreal width) -> std::optional<qreal> {
                                      if (paragraph != 1 || width <= 0)
                                          return std::nullopt;
                                      return 120;
                                  },
        [&](QPainter &, QHRange characters) { drawn.append(characters); }, {} });
    const macOSLayoutManager::LineFragment after = layout.lineFragment(picture);
    // The pictures' height and 2 points more below the text, the line's own spacing included.
    EXPECT_NEAR(after.rect.height(), after.usedRect.height() + 122, 0.01);
    // The extra room belongs to the line's rect alone. The used rect stays the height of the text,
    // so what is measured from it, such as a caret or a box, does not stretch over the picture.
    EXPECT_EQ(after.usedRect.height(), before.usedRect.height());
    // The first and the last line still have equal heights, so the room went to the picture's
    // paragraph and to neither of its neighbours. The note's last visible character is at length -
    // 2, before the newline.
    EXPECT_NEAR(
        layout.lineFragment(0).rect.height(), layout.lineFragment(note.storage().length() - 2).rect.height(), 0.01);
    QImage image(620, 400, QImage::Format_ARGB32);
    QPainter painter(&image);
    layout.draw(&painter, QRectF(0, 0, 620, 400));
    ASSERT_EQ(drawn.size(), 1);
    EXPECT_TRUE(drawn.first().contains(picture));
}
