// Identities across a rebuild of the cache: lines are aligned old to new by their text, rebuilt
// rows take the identities of the rows they continue, and folds stay attached to a row.

#include "QHDocumentModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;
using Pairs = QList<std::pair<int, int>>;

// Splits a string into one-character lines, so "aab" becomes "a", "a", "b" and a whole note fits
// in a table cell. An empty string gives an empty list.
QStringList letters(const char *text)
{
    QStringList lines;
    for (const char *c = text; *c; ++c)
        lines.append(QString(QChar::fromLatin1(*c)));
    return lines;
}

TEST(ParagraphLineAlignment, Table)
{
    // Both pair lists hold an old index first and a new index second. A match hands the old line's
    // identity to the new line. A reassignment names the new line that takes over from an old line
    // with no partner.
    struct Case {
        const char *name;
        QStringList old;
        QStringList now;
        Pairs matches;
        Pairs reassignments;
    };
    // In "two replaced by one", a and c match, x continues as z (1, 1), and y has no line left to
    // pair with, so it is reassigned to z as well (2, 1). In "leading line deleted" the x has no
    // new line before it, so it appears in neither list. A fold on such a row ends up without a
    // home, as the orphan test further down shows.
    const QList<Case> cases {
        { "identical", letters("abc"), letters("abc"), { { 0, 0 }, { 1, 1 }, { 2, 2 } }, {} },
        { "old empty", {}, letters("ab"), {}, {} },
        { "new empty", letters("ab"), {}, {}, {} },
        { "edited in place", letters("abc"), letters("aBc"), { { 0, 0 }, { 1, 1 }, { 2, 2 } }, {} },
        { "two replaced by one", { "a", "x", "y", "c" }, { "a", "z", "c" }, { { 0, 0 }, { 1, 1 }, { 3, 2 } },
            { { 2, 1 } } },
        { "deleted after a kept line", letters("axy"), letters("a"), { { 0, 0 } }, { { 1, 0 }, { 2, 0 } } },
        { "leading line deleted", letters("xa"), letters("a"), { { 1, 0 } }, {} },
        { "inserted", letters("ac"), letters("abc"), { { 0, 0 }, { 1, 2 } }, {} },
        { "duplicates", letters("aab"), letters("ab"), { { 0, 0 }, { 2, 1 } }, { { 1, 0 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QHDocumentCore::LineAlignment alignment = QHDocumentCore::alignParagraphLines(c.old, c.now);
        // The lists are compared whole, so the order of the pairs counts too: ascending by old
        // index.
        EXPECT_EQ(alignment.matches, c.matches);
        EXPECT_EQ(alignment.reassignments, c.reassignments);
    }
}

TEST(ParagraphLineAlignment, CanonicallyEquivalentLinesMatch)
{
    // The first strings are the same word as four and as five UTF-16 units, so comparing them unit
    // by unit would call them different. The second lines differ to keep the two lists from being
    // equal as a whole.
    const QStringList composed { QStringLiteral("caf\u00e9"), QStringLiteral("x") };
    const QStringList decomposed { QStringLiteral("cafe\u0301"), QStringLiteral("y") };
    const QHDocumentCore::LineAlignment alignment = QHDocumentCore::alignParagraphLines(composed, decomposed);
    ASSERT_FALSE(alignment.matches.isEmpty());
    EXPECT_EQ(alignment.matches.first(), std::make_pair(0, 0));
}

TEST(ParagraphLineAlignment, LargeMiddlesFallBackToOneBlock)
{
    // Every line changed: a diff pairs the changed block line by line only up to the cap.
    QStringList old;
    QStringList square;
    QStringList wider;
    for (int i = 0; i < 2000; ++i) {
        old.append(QStringLiteral("old %1").arg(i));
        square.append(i % 2 ? QStringLiteral("old %1").arg(i) : QStringLiteral("new %1").arg(i));
        wider.append(i % 2 ? QStringLiteral("old %1").arg(i) : QStringLiteral("new %1").arg(i));
    }
    wider.append(QStringLiteral("one more"));
    const QHDocumentCore::LineAlignment diffed = QHDocumentCore::alignParagraphLines(old, square);
    // 1000 odd lines match by equal text and 1000 even ones are paired as edited in place, which
    // leaves no old line without a partner.
    EXPECT_EQ(diffed.matches.size(), 2000);
    const QHDocumentCore::LineAlignment block = QHDocumentCore::alignParagraphLines(old, wider);
    // Only the first middle line keeps an identity; every other old line goes to the last new one.
    EXPECT_EQ(block.matches, (Pairs { { 0, 0 } }));
    // All old lines but the first are reassigned, even the odd ones whose text is still there. The
    // target 2000 is the last index of the 2001 new lines.
    EXPECT_EQ(block.reassignments.size(), 1999);
    EXPECT_EQ(block.reassignments.first(), std::make_pair(1, 2000));
}

// An editor whose row with the given text is folded over the given hidden rows.
void fold(Editor &editor, const QString &line, const QStringList &hidden)
{
    // The row must be among the visible ones, since its index is used directly to read and update
    // the list.
    const qsizetype index = editor.indexOf(line);
    // A section belongs to a row through the row's id alone, which is why identities must survive
    // a rebuild for folds to stay attached.
    FoldedSection section(editor.rows().at(index).id);
    for (const QString &text : hidden)
        section.appendParagraph(row(text));
    // The list is extended and set again rather than replaced, so a test can call this for several
    // rows and keep the earlier folds. The hidden lines are not taken out of the text, so they
    // must not be part of it.
    QList<FoldedSection> sections = editor.core().foldedSections();
    sections.append(section);
    editor.core().setFoldedSections(sections);
    // The flag on the row and the section stored for it must agree. Changing the row through the
    // list's update also lets the list keep its set of folded ids in step.
    editor.core().paragraphs().update(index, [](Paragraph &paragraph) {
        paragraph.childrenAreFolded = true;
        paragraph.hasChildren = true;
    });
}

// Replaces the text wholesale behind the cache's back, then rebuilds keeping identities.
void rewrite(Editor &editor, const QString &text)
{
    // Core and storage are both disconnected before the text changes. Otherwise the edit would
    // reach the cache as an ordinary change and there would be no stale rows left to align.
    editor.core().setMutator(nullptr);
    editor.mutator.storage().setDelegate(nullptr);
    editor.mutator.storage().replaceCharacters({ 0, editor.mutator.length() }, text);
    // The rebuild reads the new text through the mutator, so it has to be attached again first.
    editor.core().setMutator(&editor.mutator);
    editor.core().rebuildParagraphCachePreservingIdentity();
}

TEST(ParagraphIdentity, UnchangedTextKeepsEveryIdentityAndFold)
{
    Editor editor(QStringLiteral("# A\nb\n# C\n"));
    fold(editor, QStringLiteral("# A"), { QStringLiteral("hidden\n") });
    QList<QUuid> ids;
    // The ids are copied out beforehand because the rebuild replaces the rows they are read from.
    for (const Paragraph &paragraph : editor.rows())
        ids.append(paragraph.id);
    editor.core().rebuildParagraphCachePreservingIdentity();
    QList<QUuid> after;
    for (const Paragraph &paragraph : editor.rows())
        after.append(paragraph.id);
    EXPECT_EQ(after, ids);
    EXPECT_TRUE(editor.rows().at(0).childrenAreFolded);
    EXPECT_EQ(editor.core().foldedSections().size(), 1);
    // Three lines give three rows: the final line break ends the last row and does not open an
    // empty fourth one.
    EXPECT_EQ(editor.core().parCopy().size(), 3);
}

TEST(ParagraphIdentity, AnEditedFoldedRowKeepsItsFold)
{
    Editor editor(QStringLiteral("top\n# Folded\nbottom\n"));
    const QUuid folded = editor.idOf(QStringLiteral("# Folded"));
    fold(editor, QStringLiteral("# Folded"), { QStringLiteral("child\n") });
    rewrite(editor, QStringLiteral("top\n# Folded, renamed\nbottom\n"));
    // The text of row 1 no longer equals the old one. Its identity comes from its place between
    // two unchanged neighbours, as in the "edited in place" case.
    EXPECT_EQ(editor.rows().at(1).id, folded);
    EXPECT_TRUE(editor.rows().at(1).childrenAreFolded);
}

TEST(ParagraphIdentity, TheFoldOfADeletedRowHangsUnderTheRowBefore)
{
    Editor editor(QStringLiteral("anchor\n# Gone\nafter\n"));
    // The anchor gets a fold of its own first, so the test covers merging two sections and not
    // just moving one.
    fold(editor, QStringLiteral("anchor"), { QStringLiteral("own child\n") });
    fold(editor, QStringLiteral("# Gone"), { QStringLiteral("gone child\n") });
    const QUuid anchor = editor.idOf(QStringLiteral("anchor"));
    // Old rows 0 and 2 match new rows 0 and 1, and the deleted row 1 is reassigned to row 0, so
    // its section goes to the anchor.
    rewrite(editor, QStringLiteral("anchor\nafter\n"));
    ASSERT_EQ(editor.core().foldedSections().size(), 1);
    const FoldedSection &merged = editor.core().foldedSections().first();
    EXPECT_EQ(merged.id, anchor);
    ASSERT_EQ(merged.paragraphs().size(), 2);
    EXPECT_EQ(merged.paragraphs().at(1).text, QStringLiteral("gone child\n"));
    // The merged count is the sum of both hidden texts with their line breaks: 10 for "own child"
    // and 11 for "gone child". The anchor's own child stays in front.
    EXPECT_EQ(merged.characters, 21);
    EXPECT_TRUE(editor.rows().at(0).childrenAreFolded);
}

TEST(ParagraphIdentity, AFoldedTopRowDeletedLeavesAnOrphanThatIsStillSaved)
{
    Editor editor(QStringLiteral("# Top\nrest\n"));
    fold(editor, QStringLiteral("# Top"), { QStringLiteral("kept child\n") });
    // The child's id is noted now, as it is the one later reported as orphaned.
    const QUuid child = editor.core().foldedSections().first().paragraphs().first().id;
    rewrite(editor, QStringLiteral("rest\n"));
    // The deleted row was the first, so no row above can take its section. The section stays in
    // the list without an owner and is counted once.
    EXPECT_EQ(editor.core().reportFoldIntegrity(QStringLiteral("test")), 1);
    const QHDocumentCore::SavableState state = editor.core().savableState(std::nullopt);
    // The orphan's hidden lines are written after the visible text, so a lost fold costs the child
    // its place but not its content.
    EXPECT_EQ(state.body, QStringLiteral("rest\nkept child\n"));
    EXPECT_EQ(state.orphanedRowIDs, QList<QUuid> { child });
}

TEST(ParagraphIdentity, InsertedLinesGetFreshIdentitiesAndTheRestKeepTheirs)
{
    Editor editor(QStringLiteral("a\nb\n"));
    const QUuid a = editor.idOf(QStringLiteral("a"));
    const QUuid b = editor.idOf(QStringLiteral("b"));
    // Old row 1 matches new row 2, so identities follow the text and not the index.
    rewrite(editor, QStringLiteral("a\nnew\nb\n"));
    EXPECT_EQ(editor.rows().at(0).id, a);
    EXPECT_EQ(editor.rows().at(2).id, b);
    EXPECT_NE(editor.rows().at(1).id, a);
    EXPECT_NE(editor.rows().at(1).id, b);
}

TEST(ParagraphIdentity, NothingToAdoptFromChangesNothing)
{
    Editor editor(QStringLiteral("a\n"));
    const QUuid a = editor.idOf(QStringLiteral("a"));
    editor.core().adoptParagraphIdentities({});
    EXPECT_EQ(editor.rows().at(0).id, a);
    // Braces are needed here: with parentheses this would declare a function instead of an editor.
    Editor empty { QString() };
    // Old rows alone create nothing: identities are handed to rows that exist, and an empty note
    // has none.
    empty.core().adoptParagraphIdentities({ row(QStringLiteral("a\n")) });
    EXPECT_TRUE(empty.rows().isEmpty());
    EXPECT_TRUE(empty.core().parCopy().isEmpty());
}

} // namespace
