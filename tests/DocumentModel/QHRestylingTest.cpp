// Restyling the row an edit touched, and the code-line memos behind code colouring, with the real
// code scanner: which lines are queued and handed back for recolouring after an edit.

#include "QHDocumentModelTestSupport.h"

#include "tests/support/QHLogRecorder.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// The log category the recorder is given below, so the tests read just the messages of this
// category.
const QString kLog = QStringLiteral("com.quillhive.FoldIntegrity");

// A renderer that hands back the row's text with one attribute, and counts its calls.
struct Renderer {
    // The returned function keeps a pointer to this renderer, so the renderer must stay alive and
    // in place as long as the function may be called.
    QHDocumentCore::RenderParagraph function()
    {
        return [this](const QString &text, const ParagraphType &, int, const QHRenderContext &context) {
            // Counted before the output runs, so a call that starts a nested restyle is already
            // included.
            ++calls;
            contexts.append(context);
            return output ? output(text) : QHMutableAttributedString(text, { { QStringLiteral("fresh"), true } });
        };
    }
    // Left unset, the renderer falls back to the "fresh" attribute. It is looked up at each call,
    // so a test may set it after construction.
    std::function<QHMutableAttributedString(const QString &)> output;
    int calls = 0;
    QList<QHRenderContext> contexts;
};

TEST(Restyling, AttributesOnlyRenderingReplacesEveryRun)
{
    Editor editor(QStringLiteral("one\ntwo"));
    // Marks the second row, characters 4 to 6, with an attribute the rendering does not have, to
    // show that old attributes are replaced and not merged.
    editor.mutator.addAttributes({ { QStringLiteral("stale"), true } }, { 4, 3 });
    Renderer renderer;
    // The end of the text selects the last row.
    editor.core().performReplacements({ 7, 0 }, renderer.function());
    // A single call means that just the row at the given position is rendered, not the one before
    // it.
    EXPECT_EQ(renderer.calls, 1);
    EXPECT_EQ(editor.text(), QStringLiteral("one\ntwo"));
    for (qsizetype i = 4; i < 7; ++i) {
        const QVariantMap attributes = editor.mutator.attributes(i);
        EXPECT_TRUE(attributes.contains(QStringLiteral("fresh")));
        EXPECT_FALSE(attributes.contains(QStringLiteral("stale")));
    }
    EXPECT_FALSE(editor.mutator.attributes(0).contains(QStringLiteral("fresh")));
    // Writing attributes is not an edit by the user and must not leave a step to undo.
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
}

TEST(Restyling, NothingHappensWithoutARowOrInsideARestyle)
{
    Editor empty { QString() };
    Renderer renderer;
    // An empty text has no row to restyle, so the renderer is not even asked.
    empty.core().performReplacements({ 0, 0 }, renderer.function());
    EXPECT_EQ(renderer.calls, 0);

    Editor editor(QStringLiteral("one"));
    Renderer inner;
    Renderer outer;
    // Starts a second restyle from within the first. The flag is set while the outer renderer
    // runs, so the inner call returns without rendering. Without this guard a renderer that
    // triggers a restyle could recurse.
    outer.output = [&](const QString &text) {
        EXPECT_TRUE(editor.core().isPerformingReplacements());
        editor.core().performReplacements({ 0, 0 }, inner.function());
        return QHMutableAttributedString(text);
    };
    editor.core().performReplacements({ 0, 0 }, outer.function());
    EXPECT_EQ(outer.calls, 1);
    EXPECT_EQ(inner.calls, 0);
    // The flag must be cleared at the end, or every later restyle would be ignored.
    EXPECT_FALSE(editor.core().isPerformingReplacements());
}

TEST(Restyling, RenderingsThatChangeCharactersAreLoggedAndNotWritten)
{
    struct Case {
        std::function<QHMutableAttributedString(const QString &)> output;
        QString message;
    };
    // The first row "# h" is four characters with its line break. The cases render it as five,
    // three and four characters; the last one differs in the capital H alone, which a comparison
    // of lengths would miss.
    const QList<Case> cases {
        { [](const QString &text) { return QHMutableAttributedString(text + "x"); },
            QStringLiteral("performReplacements length mismatch — paragraph type=heading(1) paraRange.length=4 "
                           "renderedLength=5. Bailing out; rendered text not applied.") },
        { [](const QString &text) { return QHMutableAttributedString(text.chopped(1)); },
            QStringLiteral("performReplacements length mismatch — paragraph type=heading(1) paraRange.length=4 "
                           "renderedLength=3. Bailing out; rendered text not applied.") },
        // Same length, other characters: never saved into the note.
        { [](const QString &text) { return QHMutableAttributedString(text.toUpper()); },
            QStringLiteral("performReplacements character mismatch — paragraph type=heading(1) paraRange.length=4 "
                           "renderedLength=4. Bailing out; rendered text not applied.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Editor editor(QStringLiteral("# h\nbody"));
        // The old attribute shows afterwards that the row was left entirely alone, attributes
        // included.
        editor.mutator.addAttributes({ { QStringLiteral("stale"), true } }, { 0, 4 });
        QHLogRecorder log({ kLog });
        Renderer renderer;
        renderer.output = c.output;
        editor.core().performReplacements({ 1, 0 }, renderer.function());
        EXPECT_EQ(editor.text(), QStringLiteral("# h\nbody"));
        EXPECT_TRUE(editor.mutator.attributes(0).contains(QStringLiteral("stale")));
        // Each refusal logs exactly one message, at critical level, with both lengths in it.
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines().at(0).type, QtCriticalMsg);
        EXPECT_EQ(log.lines().at(0).message, c.message);
    }
}

TEST(Restyling, ContextsOfRows)
{
    // Seven rows of different kinds: a quote, a table header and its separator, three lines of a
    // comment, and a fence that nothing closes.
    Editor editor(QStringLiteral("> quote\n| a |\n|---|\n<!--\nhidden\n-->\n```\n"));
    Renderer renderer;
    for (qsizetype i = 0; i < editor.rows().size(); ++i)
        editor.core().performReplacements(editor.rows().rangeAt(i), renderer.function());
    // One rendering per row, so the index of a context is also the index of its row.
    ASSERT_EQ(renderer.contexts.size(), 7);
    EXPECT_EQ(renderer.contexts.at(0), QHRenderContext::blockQuote(1));
    EXPECT_EQ(renderer.contexts.at(1), QHRenderContext::tableRow(editor.rows().at(1).tableRole));
    EXPECT_TRUE(renderer.contexts.at(1).isInsideTable);
    EXPECT_EQ(renderer.contexts.at(3), QHRenderContext::htmlComment());
    EXPECT_EQ(renderer.contexts.at(4), QHRenderContext::htmlComment());
    // The last fence has no partner, so it gets a context of its own and not that of a normal
    // fence.
    EXPECT_EQ(renderer.contexts.at(6), QHRenderContext::codeBlockFenceUnpaired());
}

// A C block whose lines are all restyled once, with the queue emptied.
struct CodeNote {
    explicit CodeNote(const QString &text)
        : editor(text)
    {
        // Restyling each row once gives the code lines their memos, the state that later edits are
        // compared with.
        for (qsizetype i = 0; i < editor.rows().size(); ++i)
            restyle(i);
        // The first pass may have queued lines itself. Emptying the queue means a test sees only
        // what its own edit adds; the memos stay.
        editor.core().setCodeRecolourFrom({});
    }
    void restyle(qsizetype index)
    {
        // An empty range at the row's start is enough to select the row, as it would be for a
        // caret.
        editor.core().performReplacements({ editor.rows().rangeAt(index).location, 0 }, renderer.function());
    }
    QUuid id(qsizetype index) { return editor.rows().at(index).id; }
    // Gives the row indices handed back for recolouring when starting from the given row. The call
    // also renews memos, as the language test relies on, so it is not a mere query.
    QList<qsizetype> recolouredFrom(qsizetype index)
    {
        QList<qsizetype> indices;
        for (const QHDocumentCore::CodeLineRecolour &line : editor.core().codeLinesToRecolour(id(index)))
            indices.append(line.index);
        return indices;
    }

    Editor editor;
    Renderer renderer;
};

// The fences are rows 0 and 6, the code lines rows 1 to 5. The comment end on row 3 closes nothing
// yet; it gives a comment opened on row 1 a place to stop.
const QString kCode = QStringLiteral("```c\nint a;\nint b;\nint c; */\nint d;\nint e;\n```\nafter");

TEST(CodeColouring, TypingThatKeepsALinesEndQueuesNothing)
{
    CodeNote note(kCode);
    // Row 1 ends outside any comment both before and after, so the lines below it start as they
    // did and need no new colours.
    note.editor.replace(QStringLiteral("int a;"), QStringLiteral("int ab;"));
    note.restyle(1);
    EXPECT_EQ(note.editor.core().codeRecolourFrom(), QList<QUuid>());
    // Nothing in the block changed: just the line asked for.
    EXPECT_EQ(note.recolouredFrom(2), QList<qsizetype>({ 2 }));
    // The last code line: the row after it is no code line.
    note.editor.replace(QStringLiteral("int e;"), QStringLiteral("int e; /*"));
    // Row 5 now ends inside a comment, but the next row is the closing fence, so there is no line
    // to queue.
    note.restyle(5);
    EXPECT_EQ(note.editor.core().codeRecolourFrom(), QList<QUuid>());
}

TEST(CodeColouring, OpeningACommentRecoloursDownToTheFirstUnchangedLine)
{
    CodeNote note(kCode);
    note.editor.replace(QStringLiteral("int a;"), QStringLiteral("int a; /*"));
    // Restyled twice on purpose: row 2 must stand in the queue once, not once per restyle.
    note.restyle(1);
    note.restyle(1);
    EXPECT_EQ(note.editor.core().codeRecolourFrom(), QList<QUuid>({ note.id(2) }));
    // Line 3 closes the comment, so line 4 starts as it did.
    const QList<QHDocumentCore::CodeLineRecolour> lines = note.editor.core().codeLinesToRecolour(note.id(2));
    // Row 2 and row 3 now start inside the comment and are handed back. Row 4 starts outside it as
    // before, so the walk stops there.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).index, 2);
    EXPECT_EQ(lines.at(1).index, 3);
    // The state handed out with row 2 already lies inside the comment opened on row 1, so the line
    // can be coloured without scanning from the fence again.
    EXPECT_EQ(lines.at(0).context.codeLineState.inside.kind, QHCodeLineState::Inside::Kind::comment);
    EXPECT_EQ(lines.at(0).context.codeLanguage, QStringLiteral("c"));
    EXPECT_TRUE(lines.at(0).context.isInsideCodeBlock);
}

TEST(CodeColouring, ALanguageChangeDropsTheBlocksMemos)
{
    CodeNote note(kCode);
    // One memo for each of the rows 1 to 5; the fences and the text after the block have none.
    ASSERT_EQ(note.editor.core().codeLineMemos().size(), 5);
    note.editor.replace(QStringLiteral("```c"), QStringLiteral("```python"));
    note.restyle(0);
    // A memo holds for one language only, so all of them are dropped and the first code line is
    // queued. Restyling the fence again below does not queue it twice.
    EXPECT_EQ(note.editor.core().codeRecolourFrom(), QList<QUuid>({ note.id(1) }));
    EXPECT_TRUE(note.editor.core().codeLineMemos().isEmpty());
    note.restyle(0);
    EXPECT_EQ(note.editor.core().codeRecolourFrom(), QList<QUuid>({ note.id(1) }));
    // Recoloured, the block has memos in its new language; the same language again queues nothing.
    EXPECT_EQ(note.recolouredFrom(1), QList<qsizetype>({ 1, 2, 3, 4, 5 }));
    note.editor.core().setCodeRecolourFrom({});
    note.restyle(0);
    EXPECT_EQ(note.editor.core().codeRecolourFrom(), QList<QUuid>());
    EXPECT_EQ(note.editor.core().codeLineMemos().value(note.id(3)).language, QStringLiteral("python"));
}

TEST(CodeColouring, ALineNeverRenderedRescansFromItsFence)
{
    // A plain editor, with no row restyled, so there are no memos to start from.
    Editor editor(kCode);
    const QHRenderContext context = editor.core().codeBlockContext(qsizetype(4));
    EXPECT_EQ(context.codeLanguage, QStringLiteral("c"));
    // Reaching row 4 scans rows 1 to 4 and leaves a memo for each. Row 5 is not needed and gets
    // none.
    EXPECT_EQ(editor.core().codeLineMemos().size(), 4);
    for (qsizetype i = 1; i <= 4; ++i)
        EXPECT_TRUE(editor.core().codeLineMemos().contains(editor.rows().at(i).id));
    // Outside code, or a row value no longer where it was: the plain code context.
    EXPECT_EQ(editor.core().codeBlockContext(qsizetype(7)), QHRenderContext::codeBlockContent());
    EXPECT_EQ(editor.core().codeBlockContext(qsizetype(99)), QHRenderContext::codeBlockContent());
    // A copy of row 2 that claims the location of row 3. It stands for a row value kept across an
    // edit, which must not be given the state of another line.
    Paragraph moved = editor.rows().at(2);
    moved.range.location = editor.rows().rangeAt(3).location;
    EXPECT_EQ(editor.core().codeBlockContext(moved), QHRenderContext::codeBlockContent());
    EXPECT_EQ(editor.core().codeBlockContext(editor.rows().at(2)).codeLanguage, QStringLiteral("c"));
    // A fence naming no known language: no language, the start state throughout.
    Editor unknown(QStringLiteral("```nolanguage\nint a; /*\nint b;\n```"));
    const QHRenderContext plain = unknown.core().codeBlockContext(qsizetype(2));
    EXPECT_EQ(plain.codeLanguage, std::nullopt);
    EXPECT_EQ(plain.codeLineState, QHCodeLineState::start());
}

} // namespace
