/*
 * Checks how typing is gathered into undo steps and what undo and redo bring back. Editor stands
 * in for a text view: it announces a change to the typing recorder, makes it in the storage, moves
 * the selection and lets posted events run. Adjoining edits should then share one step on the undo
 * manager, until a caret jump, an explicit break or another registration starts a new one. The
 * later tests cover styles, selection, steps that no longer fit the text, and edits made during an
 * undo.
 */
#include "QHPlatform/QHTypingUndo.h"

#include "QHPlatform/QHTextStorage.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHStyledText.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>

using QHStyledText::describe;
using QHStyledText::parse;

namespace {

// A text view in miniature: every change is recorded, made, and ends its event-loop turn.
struct Editor {
    explicit Editor(const QString &written)
        : storage(parse(written))
    {
        // Both functions capture this, so an Editor must stay where it was built and not be copied
        // or moved.
        typing.setSelectionAccess([this] { return selection; }, [this](QHRange range) { selection = range; });
    }

    void type(QHRange range, const QString &text)
    {
        // Comes before the edit because only the range and the new length are passed: the text
        // about to be replaced can be read only while the storage still holds it. The selection is
        // also still the one from before typing.
        typing.recordTyping(range, text.size());
        storage.replaceCharacters(range, text);
        selection = { range.location + text.size(), 0 };
        endTurn();
    }

    // Delivers the events posted so far, as a return to the event loop between two keystrokes
    // would.
    static void endTurn() { QCoreApplication::sendPostedEvents(); }

    // The text after each undo until none is left.
    QStringList undoAll()
    {
        QStringList texts;
        while (undo.canUndo()) {
            undo.undo();
            texts.append(storage.string());
        }
        return texts;
    }

    void redoAll()
    {
        while (undo.canRedo())
            undo.redo();
    }

    QHTextStorage storage;
    QHUndoManager undo;
    // Declared after the storage and the undo manager it refers to, so it is built after them and
    // destroyed before them.
    QHTypingUndo typing { storage, undo };
    QHRange selection;
};

} // namespace

TEST(QHTypingUndo, TypingCoalescesUntilSomethingBreaksIt)
{
    struct Case {
        const char *name;
        QString text;
        std::function<void(Editor &)> script;
        QStringList undone;
    };
    const Case cases[] = {
        { "letters one after another", "[|]",
            [](Editor &e) {
                e.type({ 0, 0 }, "a");
                e.type({ 1, 0 }, "b");
                e.type({ 2, 0 }, "c");
            },
            { "" } },
        { "backspace over what was typed", "[xy|]",
            [](Editor &e) {
                e.type({ 2, 0 }, "a");
                e.type({ 3, 0 }, "b");
                e.type({ 3, 1 }, "");
                e.type({ 3, 0 }, "c");
            },
            { "xy" } },
        { "backspace past where typing began", "[xy|]",
            [](Editor &e) {
                e.type({ 2, 0 }, "a");
                e.type({ 2, 1 }, "");
                // Deletes the "y" that was there before typing began. The step must grow to the
                // left to take it in, or undo could not get back to "xy".
                e.type({ 1, 1 }, "");
                e.type({ 1, 0 }, "z");
            },
            { "xy" } },
        { "backspace past the start of typing over a selection", "[hello|]",
            [](Editor &e) {
                e.type({ 1, 2 }, "X");
                e.type({ 1, 1 }, "");
                // The text goes "hXlo", "hlo", "lo". Undo has to return both the replaced "el" and
                // the "h" in front of it.
                e.type({ 0, 1 }, "");
            },
            { "hello" } },
        { "forward delete at the caret", "[abcd|]",
            [](Editor &e) {
                e.type({ 2, 0 }, "X");
                // Removes the "c" after the caret, so here the step grows to the right.
                e.type({ 3, 1 }, "");
            },
            { "abcd" } },
        { "typing over a selection", "[hello|]",
            [](Editor &e) {
                e.type({ 0, 5 }, "J");
                e.type({ 1, 0 }, "o");
            },
            { "hello" } },
        { "a caret jump", "[abcd|]",
            [](Editor &e) {
                e.type({ 0, 0 }, "X");
                // The caret stood at 1 after the "X"; typing at 4 doesn't adjoin it and opens a
                // second step.
                e.type({ 4, 0 }, "Y");
            },
            { "Xabcd", "abcd" } },
        { "breakUndoCoalescing", "[|]",
            [](Editor &e) {
                e.type({ 0, 0 }, "a");
                e.typing.breakUndoCoalescing();
                e.type({ 1, 0 }, "b");
            },
            { "a", "" } },
        { "another registration", "[|]",
            [](Editor &e) {
                e.type({ 0, 0 }, "a");
                // Does nothing when undone, but it lies between the two letters on the undo stack
                // and so keeps them apart. That is why "a" appears twice in the expected list.
                e.undo.registerUndo(&e, [] {});
                e.endTurn();
                e.type({ 1, 0 }, "b");
            },
            { "a", "a", "" } },
        { "undo", "[|]",
            [](Editor &e) {
                e.type({ 0, 0 }, "a");
                e.undo.undo();
                // Typing after an undo starts a fresh step, which the next letter joins, so a
                // single undo clears "bc".
                e.type({ 0, 0 }, "b");
                e.type({ 1, 0 }, "c");
            },
            { "" } },
        { "a change that is not typing", "[ab|]",
            [](Editor &e) {
                e.type({ 2, 0 }, "c");
                // Recorded under its own name, a paste neither joins the typing before it nor lets
                // the "g" after it join.
                e.typing.recordChange({ 3, 0 }, 3, "Paste");
                e.storage.replaceCharacters({ 3, 0 }, "def");
                e.endTurn();
                e.type({ 6, 0 }, "g");
            },
            { "abcdef", "abc", "ab" } },
    };
    for (const Case &c : cases) {
        Editor editor(c.text);
        c.script(editor);
        // Kept before undoing, as the text that redo has to arrive at.
        const QString typed = editor.storage.string();
        EXPECT_EQ(editor.undoAll(), c.undone) << c.name;
        editor.redoAll();
        EXPECT_EQ(editor.storage.string(), typed) << c.name << ": redo gives the typed text back";
    }
}

TEST(QHTypingUndo, UndoPutsStyledTextAndSelectionBack)
{
    Editor editor("[ab|b=1][cd|i=1]");
    editor.selection = { 1, 2 };
    editor.type({ 1, 2 }, "X");
    editor.type({ 2, 0 }, "Y");
    // The typed letters replace "bc", which spans both runs, and take the style of the "b" at its
    // start.
    EXPECT_EQ(describe(editor.storage.attributedString()), "[aXY|b=1][d|i=1]");
    EXPECT_EQ(editor.undo.undoActionName(), "Typing");
    editor.undo.undo();
    EXPECT_EQ(describe(editor.storage.attributedString()), "[ab|b=1][cd|i=1]");
    EXPECT_EQ(editor.selection, (QHRange { 1, 2 })) << "the selection before typing";
    EXPECT_EQ(editor.undo.redoActionName(), "Typing");
    // Moved away on purpose, so that { 3, 0 } after the redo can only come from the selection kept
    // when undo ran: "Y" typed at 2 left the caret at 3.
    editor.selection = { 0, 0 };
    editor.undo.redo();
    EXPECT_EQ(describe(editor.storage.attributedString()), "[aXY|b=1][d|i=1]");
    EXPECT_EQ(editor.selection, (QHRange { 3, 0 })) << "the selection when undo ran";
}

TEST(QHTypingUndo, AttributeChangesComeBackToo)
{
    Editor editor("[abcd|]");
    // Old and new length are both 2 because only attributes change; the step still has to hold the
    // styles from before.
    editor.typing.recordChange({ 1, 2 }, 2, "Bold");
    editor.storage.addAttribute("b", 1, { 1, 2 });
    EXPECT_EQ(editor.undo.undoActionName(), "Bold");
    editor.undo.undo();
    EXPECT_EQ(describe(editor.storage.attributedString()), "[abcd|]");
    editor.undo.redo();
    EXPECT_EQ(describe(editor.storage.attributedString()), "[a|][bc|b=1][d|]");
}

TEST(QHTypingUndo, AStepThatNoLongerFitsDoesNothing)
{
    Editor editor("[xy|]");
    editor.type({ 2, 0 }, "abc");
    editor.storage.deleteCharacters({ 0, 4 }); // not recorded
    // The step covers "abc" at { 2, 3 }, but only one character is left. It must leave the text
    // alone and register nothing for redo.
    editor.undo.undo();
    EXPECT_EQ(editor.storage.string(), "c");
    EXPECT_FALSE(editor.undo.canRedo());
}

TEST(QHTypingUndo, NothingIsRecordedWhileUndoing)
{
    Editor editor("[ab|]");
    editor.type({ 2, 0 }, "c");
    // A hook that reacts to the undo's edit with a recorded edit of its own.
    editor.undo.registerUndo(&editor, [&] {
        editor.typing.recordTyping({ 0, 0 }, 1);
        editor.storage.replaceCharacters({ 0, 0 }, ">");
    });
    // Runs only the hook registered last; the typed "c" is an earlier step and stays. Anything
    // registered during an undo would become a redo step, so canRedo shows whether the nested
    // recording was ignored.
    editor.undo.undo();
    EXPECT_EQ(editor.storage.string(), ">abc");
    EXPECT_FALSE(editor.undo.canRedo()) << "the edit made while undoing registered nothing";
    EXPECT_FALSE(editor.typing.isCoalescing());
}
