// The whole note rebuilt for saving from the rows shown, the folded sections and the hoist levels,
// and the stashed paragraphs kept outside the storage.

#include "QHDocumentModelTestSupport.h"

#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// Rows go in one by one through appendParagraph, because the section also carries a character
// total that later tests read. The owner is the id of the row the section hides under; an id that
// no row has makes the section an orphan.
FoldedSection section(const QUuid &owner, const QList<Paragraph> &rows)
{
    FoldedSection folded(owner);
    for (const Paragraph &paragraph : rows)
        folded.appendParagraph(paragraph);
    return folded;
}

// Changes the stored row in place. Installing a section with setFoldedSections and flagging its
// parent row are two separate steps in these tests, and a fold that opens under its row needs
// both.
void markFolded(Editor &editor, qsizetype index)
{
    editor.core().paragraphs().update(index, [](Paragraph &paragraph) {
        paragraph.childrenAreFolded = true;
        paragraph.hasChildren = true;
    });
}

// Works on a copy, so the row keeps its id and a section can still name it as owner. Unlike
// markFolded it leaves hasChildren as it was.
Paragraph folded(Paragraph paragraph)
{
    paragraph.childrenAreFolded = true;
    return paragraph;
}

// With no rows the text queries answer nullopt, which differs from an empty string, while
// savableState still returns a usable state with an empty body.
TEST(SavableState, AnEmptyModel)
{
    QHHeadlessTextMutator mutator;
    QHDocumentCore &core = mutator.core();
    EXPECT_EQ(core.fullDocumentText(), std::nullopt);
    EXPECT_EQ(core.visibleDocumentText(), std::nullopt);
    EXPECT_EQ(core.virtualUnfoldAll(), std::nullopt);
    const QHDocumentCore::SavableState state = core.savableState(QHRange { 3, 2 });
    EXPECT_EQ(state.body, QString());
    EXPECT_TRUE(state.taskEntries.isEmpty());
    EXPECT_TRUE(state.foldedIndices.isEmpty());
    // The cursor index is the start of the given selection, passed through as 3 although there is
    // no text to hold it.
    EXPECT_EQ(state.cursorIndex, 3);
}

TEST(SavableState, WithoutFoldsTheBodyIsTheText)
{
    const QString text = QStringLiteral("# Title\n- [ ] task\nplain");
    Editor editor(text);
    EXPECT_EQ(editor.core().fullDocumentText(), text);
    EXPECT_TRUE(editor.core().foldedParentIndices().isEmpty());
    EXPECT_EQ(editor.core().virtualFullParagraphs().size(), editor.rows().size());
    const QList<QHDocumentCore::TaskParagraphEntry> tasks = editor.core().taskParagraphEntries();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.first().paragraphIndex, 1);
    EXPECT_EQ(tasks.first().id, editor.rows().at(1).id);
    // The hash covers the whole row text, its line feed included.
    EXPECT_EQ(tasks.first().hash, QHFileFrontMatter::taskHash(QStringLiteral("- [ ] task\n")));
}

TEST(SavableState, NestedFoldsAreOpenedInPlace)
{
    // "# A" is folded over "- b" (itself folded, its child flattened into A's section) and a task.
    Editor editor(QStringLiteral("# A\n# Z\n"));
    // The nested parent carries the folded flag but has no section of its own: its child simply
    // follows it in A's section.
    const Paragraph b = folded(row(QStringLiteral("- b\n"), ParagraphType::unordered()));
    const Paragraph child = row(QStringLiteral("\t- c\n"), ParagraphType::unordered());
    const Paragraph task = row(QStringLiteral("- [ ] t\n"), ParagraphType::task());
    editor.core().setFoldedSections({ section(editor.rows().at(0).id, { b, child, task }) });
    markFolded(editor, 0);
    const QHDocumentCore::SavableState state = editor.core().savableState(QHRange { 2, 5 });
    // A's three hidden rows land between "# A" and "# Z", in the order of the section.
    EXPECT_EQ(state.body, QStringLiteral("# A\n- b\n\t- c\n- [ ] t\n# Z\n"));
    // Just the fold on the visible row is listed. The flag on "- b", which is row 1 of the body,
    // adds no index.
    EXPECT_EQ(state.foldedIndices, QList<int> { 0 });
    ASSERT_EQ(state.taskEntries.size(), 1);
    // Indices count rows of the rebuilt note: A is 0, b is 1, c is 2 and the task is 3, though the
    // view has two rows.
    EXPECT_EQ(state.taskEntries.first().paragraphIndex, 3);
    EXPECT_EQ(state.taskEntries.first().id, task.id);
    EXPECT_EQ(state.cursorIndex, 2);
    EXPECT_EQ(editor.core().fullDocIndex(task.id), 3);
    // The lengths of the three hidden rows, line feeds included: "- b", "\t- c" and "- [ ] t" give
    // 17 together.
    EXPECT_EQ(editor.core().countOfCharactersCurrentlyFolded(), 4 + 5 + 8);
    // The view with folds opened, and the model untouched.
    EXPECT_EQ(editor.core().visibleDocumentText(), state.body);
    EXPECT_TRUE(editor.rows().at(0).childrenAreFolded);
    EXPECT_EQ(editor.rows().size(), 2);
}

TEST(SavableState, SectionsThatMatchNoRow)
{
    Editor editor(QStringLiteral("a\nb\n"));
    const Paragraph first = row(QStringLiteral("x\n"));
    const Paragraph second = row(QStringLiteral("y\n"));
    // A section without owner, and a second section for an owner that already opened one.
    FoldedSection ownerless = section(QUuid(), { first });
    // The helper needs an id, so it is cleared afterwards. A null QUuid would still count as an id
    // that is set.
    ownerless.id = std::nullopt;
    const QUuid a = editor.rows().at(0).id;
    // The row y, with the same id, sits in both sections of the first row, so the result shows
    // whether a row is placed twice.
    editor.core().setFoldedSections(
        { section(a, { second }), section(a, { second, row(QStringLiteral("z\n")) }), ownerless });
    markFolded(editor, 0);
    // A row flagged without a section keeps its flag and hides nothing.
    editor.core().paragraphs().update(1, [](Paragraph &paragraph) { paragraph.childrenAreFolded = true; });
    // Opened before the unfold, so that the recovery lines it writes are counted.
    QHTest::LoggedLines log;
    const std::optional<QList<Paragraph>> rows = editor.core().virtualUnfoldAll();
    ASSERT_TRUE(rows.has_value());
    QStringList texts;
    for (const Paragraph &paragraph : *rows)
        texts.append(paragraph.text.value_or(QString()));
    // The first section opens under "a". Its second section adds no second y, and its z goes to
    // the end together with the ownerless x, so no text is lost.
    EXPECT_EQ(texts, QStringList({ "a\n", "y\n", "b\n", "z\n", "x\n" }));
    EXPECT_TRUE(rows->at(2).childrenAreFolded);
    // One line for z and one for x; the repeated y is not reported as an orphan.
    EXPECT_EQ(log.countMentioning({ QStringLiteral("com.quillhive.FoldIntegrity"),
                  QStringLiteral("RECOVERED orphaned folded child"), QStringLiteral("appended to reconstruction") }),
        2);
}

TEST(SavableState, OrphanedRowsAreSavedListedAndLogged)
{
    Editor editor(QStringLiteral("kept\n"));
    const Paragraph orphan = row(QStringLiteral("orphan child\n"));
    // The owner is a fresh id that matches no row, so the section has no place to open.
    editor.core().setFoldedSections({ section(QUuid::createUuid(), { orphan }) });
    QHTest::LoggedLines log;
    const QHDocumentCore::SavableState state = editor.core().savableState(std::nullopt);
    EXPECT_EQ(state.body, QStringLiteral("kept\norphan child\n"));
    EXPECT_EQ(state.orphanedRowIDs, QList<QUuid> { orphan.id });
    // The log writes ids in upper case and without braces, so the expected id is brought into that
    // form.
    EXPECT_EQ(log.countMentioning({ QStringLiteral("RECOVERED orphaned folded child"),
                  orphan.id.toString(QUuid::WithoutBraces).toUpper() }),
        1);
    EXPECT_EQ(log.countMentioning({ QStringLiteral("saving 1 folded row(s) whose row is gone") }), 1);
}

TEST(SavableState, HoistsAreLeftInnermostFirst)
{
    // The view shows "child" without a final line break; the levels hold what lies around it.
    Editor editor(QStringLiteral("# Root\nchild"));
    HoistState outer(QUuid::createUuid());
    outer.prefixParagraphs = { row(QStringLiteral("before\n")) };
    // The test fills the prefix rows directly and so sets their length by hand: "before" and its
    // line feed make 7.
    outer.prefixCharCount = 7;
    outer.suffixParagraphs = { row(QStringLiteral("after outer\n")) };
    HoistState inner(editor.rows().at(0).id);
    inner.prefixParagraphs = { row(QStringLiteral("# Parent\n")) };
    inner.prefixCharCount = 9;
    inner.suffixParagraphs = { row(QStringLiteral("after inner")) };
    // A fold stashed by the inner level, on its prefix row.
    const Paragraph parent = folded(inner.prefixParagraphs.first());
    // The stored prefix row must be the flagged copy, with the same id as the section's owner, or
    // the fold would not open at that row.
    inner.prefixParagraphs = { parent };
    inner.stashedFoldedSections = { section(parent.id, { row(QStringLiteral("\tunder parent\n")) }) };
    // The last entry is the innermost level, the one nearest to the view.
    editor.core().setHoistStack({ outer, inner });
    EXPECT_EQ(editor.core().hoistPrefixCharLength(), 16);
    const QHDocumentCore::SavableState state = editor.core().savableState(std::nullopt);
    // The inner level wraps the view first, then the outer one. "child" and "after inner" end
    // without a line feed, and each gains one because another row follows.
    EXPECT_EQ(
        state.body, QStringLiteral("before\n# Parent\n\tunder parent\n# Root\nchild\nafter inner\nafter outer\n"));
    // Without a selection the index is the hoist prefix length, 7 + 9 = 16. The 14 characters
    // opened under the parent are not counted in it.
    EXPECT_EQ(state.cursorIndex, 16);
    EXPECT_EQ(state.foldedIndices, QList<int> { 1 });
    // The view itself is not hoisted out.
    EXPECT_EQ(editor.core().visibleDocumentText(), QStringLiteral("# Root\nchild"));
}

TEST(StashedText, RefreshKeepsWhatDoesNotFit)
{
    Editor editor(QStringLiteral("shown\n"));
    FoldedSection hidden = section(editor.rows().at(0).id, { row(QStringLiteral("ab\n")), row(QString()) });
    // Taken before the refresh, to show that new attributed text leaves the section's total alone.
    const qsizetype characters = hidden.characters;
    editor.core().setFoldedSections({ hidden });
    HoistState hoist(QUuid::createUuid());
    hoist.prefixParagraphs = { row(QStringLiteral("xyz\n")) };
    editor.core().setHoistStack({ hoist });
    // Gives three outcomes: nothing for the empty row, a text of the wrong length for "xyz", and
    // an upper-case text of equal length for "ab". Stored ranges and totals depend on the length,
    // so the last one alone can be taken over.
    const auto render = [](const Paragraph &paragraph) -> std::shared_ptr<const QHAttributedString> {
        const QString text = paragraph.text.value_or(QString());
        if (text.isEmpty())
            return nullptr;
        // One character too many for the hoist's row.
        const QString rendered = text.startsWith(u'x') ? text + u'!' : text.toUpper();
        return std::make_shared<const QHAttributedString>(rendered, QVariantMap { { "bold", true } });
    };
    const QHDocumentCore::RefreshCounts counts = editor.core().refreshStashedAttrText(render);
    EXPECT_EQ(counts.rendered, 1);
    // The empty row and the hoist's row, whose rendering has 5 characters against its 4.
    EXPECT_EQ(counts.kept, 2);
    const QHDocumentCore::StashCounts stash = editor.core().stashDiagnostics();
    // A hoist level counts as a section here: one fold plus one hoist, with 2 + 1 rows.
    EXPECT_EQ(stash.sections, 2);
    EXPECT_EQ(stash.paragraphs, 3);
    const FoldedSection &after = editor.core().foldedSections().first();
    EXPECT_EQ(after.paragraphs().first().attrText->string(), QStringLiteral("AB\n"));
    EXPECT_EQ(after.characters, characters);
    EXPECT_EQ(editor.core().hoistStack().first().prefixParagraphs.first().attrText->string(), QStringLiteral("xyz\n"));
}

TEST(StashedText, AHoistWithNothingAroundItCountsAsStashed)
{
    Editor editor(QStringLiteral("root\n"));
    EXPECT_FALSE(editor.core().hasStashedContent());
    // Both row lists stay empty, yet being hoisted is itself a state to be noticed, so presence is
    // not judged by the number of rows.
    editor.core().setHoistStack({ HoistState(editor.rows().at(0).id) });
    EXPECT_TRUE(editor.core().hasStashedContent());
    EXPECT_EQ(editor.core().stashDiagnostics().sections, 1);
    EXPECT_EQ(editor.core().stashDiagnostics().paragraphs, 0);
    const QHDocumentCore::RefreshCounts counts
        = editor.core().refreshStashedAttrText([](const Paragraph &) { return nullptr; });
    EXPECT_EQ(counts.rendered + counts.kept, 0);
}

// Plain text and range length grow by the line break even when the paragraph has neither text nor
// attributed text, and no attributed text is created for it.
TEST(StashedText, LineBreakAppendedToABareParagraph)
{
    Paragraph paragraph;
    OpenCore::appendLineBreak(QHAttributedString(QStringLiteral("\n")), paragraph);
    EXPECT_EQ(paragraph.text, QStringLiteral("\n"));
    EXPECT_EQ(paragraph.attrText, nullptr);
    EXPECT_EQ(paragraph.range.length, 1);
}

} // namespace
