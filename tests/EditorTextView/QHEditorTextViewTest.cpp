// The editor's text view over a real note, keys sent as a user types them: typing and the
// outliner keys through the core, the change gate, named undo steps, deletions, caret movement
// over hidden syntax, block insertion and the deferred full redraw.

#include "QHEditorTextViewTestSupport.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/EditorTextView/QHEditorKeyBindings.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace QHEditorTextViewTest;

// Opening a note appears here with the caret at its end, so Return acts after "a". The seven units
// become fourteen: a line break plus a fresh six-unit "- [ ] " marker, with the caret behind it.
// One undo must take back both the break and the marker, so they have to stay in a single step.
TEST(QHEditorTextView, ReturnContinuesATaskAsOneUndoStepNamedReturn)
{
    OpenEditor editor(QStringLiteral("- [ ] a"));
    QTest::keyClick(&editor.view, Qt::Key_Return);
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] a\n- [ ] "));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { editor.text().size(), 0 }));
    EXPECT_EQ(editor.undo().undoActionName(), QStringLiteral("Return"));
    // A lower bound, because one key press may reach the delegate as more than one text change.
    EXPECT_GE(editor.delegate.textChanges, 1);
    editor.undo().undo();
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] a"));
}

// A refused Tab must still be consumed by the view: the text stays as it is, the user gets one
// beep and one notice, and Qt's usual focus change on Tab doesn't happen.
TEST(QHEditorTextView, TabOnAHeadingBeepsWithItsNotice)
{
    OpenEditor editor(QStringLiteral("# H"));
    QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
    QTest::keyClick(&editor.view, Qt::Key_Tab);
    EXPECT_EQ(editor.text(), QStringLiteral("# H"));
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(editor.delegate.notices, QStringList { QStringLiteral("Headings cannot be indented") });
    EXPECT_TRUE(editor.view.hasFocus()) << "Tab must not move the focus";
}

TEST(QHEditorTextView, TabInACodeBlockInsertsATabAndIndentRowThereOnlyBeeps)
{
    OpenEditor editor(QStringLiteral("```\ncode\n```\n"));
    // Offset 4 is the start of "code": three backticks and a line break come before it. The tab
    // goes in there and pushes the caret to 5.
    editor.view.setSelectedRange({ 4, 0 });
    QTest::keyClick(&editor.view, Qt::Key_Tab);
    EXPECT_EQ(editor.text(), QStringLiteral("```\n\tcode\n```\n"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 5, 0 }));
    // The spy starts after the Tab press, so its count covers just the row command. Tab and
    // indentRow: differ inside a code block: the key inserts a character, while the command has no
    // row to indent and leaves the text alone.
    QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
    editor.view.doCommandBySelector(QStringLiteral("indentRow:"));
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(editor.text(), QStringLiteral("```\n\tcode\n```\n"));
}

// Each input goes in key by key, since the completion depends on what was typed just before. For
// "- [ ]task" the space turns "- [" into "- [ ] ", the typed "]" is swallowed, and "task" follows
// the marker. In "- [ x] " the "x" comes between, so the later "] " is written literally.
TEST(QHEditorTextView, ATaskBoxTypedOutInFullIsWrittenOnce)
{
    struct Case {
        const char *typed;
        const char *text;
    };
    // A space after "- [" completes the box; the "] " the user goes on to type steps over it, and
    // only right after the completion.
    const Case cases[] = {
        { "- [ ] task", "- [ ] task" },
        { "- [ ]task", "- [ ] task" },
        { "- [ task", "- [ ] task" },
        { "\t- [ ] a", "\t- [ ] a" },
        { "- [ ] ] a", "- [ ] ] a" },
        { "- [ x] ", "- [ ] x] " },
    };
    for (bool shown : { true, false }) {
        // The setting lives in the shared defaults and is changed before the editor opens, so the
        // same typing is tried with the markers shown and hidden. Both runs must give the same
        // text.
        QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), shown);
        for (const Case &c : cases) {
            OpenEditor editor { QString() };
            QTest::keyClicks(&editor.view, QString::fromUtf8(c.typed));
            EXPECT_EQ(editor.text(), QString::fromUtf8(c.text)) << c.typed << " shown " << shown;
        }
    }
    // The loop ends with the markers hidden; showing them again lets the caret steps below move
    // through the box one character at a time.
    QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), true);

    // Moving away and back types the bracket as typed.
    OpenEditor editor { QString() };
    // After these four keys the text is already "- [ ] " with the caret at 6. Left and Right bring
    // the caret back to the same offset, so the offset alone can't decide whether "]" is stepped
    // over: the caret movement has to cancel it.
    QTest::keyClicks(&editor.view, QStringLiteral("- [ "));
    QTest::keyClick(&editor.view, Qt::Key_Left);
    QTest::keyClick(&editor.view, Qt::Key_Right);
    QTest::keyClicks(&editor.view, QStringLiteral("]"));
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] ]"));
}

// One key press removes fifteen units, the fourteen of "due:2025-01-01" and the space before it.
// The caret ends at 10, right behind "call", with no stray blank left.
TEST(QHEditorTextView, BackspaceAfterTaskMetadataRemovesItWithTheSpaceBefore)
{
    OpenEditor editor(QStringLiteral("- [ ] call due:2025-01-01"));
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] call"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 10, 0 }));
}

// Whether a partner is added depends on the fences already above. The third case has one open
// fence, so the typed one closes it; adding another there would open a new block over whatever
// follows.
TEST(QHEditorTextView, AThirdBacktickOpensABlockWithItsClosingFence)
{
    struct Case {
        const char *before;
        const char *after;
    };
    // Without other fences, and after a closed block, the new fence gets its partner; a fence that
    // pairs an open one gets none.
    const Case cases[] = {
        { "", "```\n\n```" },
        { "```\nx\n```\n", "```\nx\n```\n```\n\n```" },
        { "```\nx\n", "```\nx\n```" },
    };
    for (const Case &c : cases) {
        OpenEditor editor(QString::fromUtf8(c.before));
        // The length before typing is where the new fence begins, as the caret is at the end of
        // the note.
        const qsizetype start = editor.text().size();
        QTest::keyClicks(&editor.view, QStringLiteral("```"));
        EXPECT_EQ(editor.text(), QString::fromUtf8(c.after)) << c.before;
        // Growth of more than three units means a closing fence was added. The caret then belongs
        // on the empty line between the two, past three backticks and a line break: for the second
        // case 10 + 4 = 14. A fence that merely closes a block has no such line, so the check is
        // passed over.
        if (editor.text().size() > start + 3) {
            EXPECT_EQ(editor.view.selectedRange(), (QHRange { start + 4, 0 })) << c.before;
        }
    }
}

TEST(QHEditorTextView, TheCaretNeverRestsInsideAHiddenTaskMarker)
{
    // Hiding is set before the note opens, so the marker is hidden from the first rendering on.
    QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), false);
    OpenEditor editor(QStringLiteral("- [ ] a"));
    // Everything below relies on a hidden range at the marker. Without it the caret would move by
    // single characters and the later failures would point to the wrong place.
    ASSERT_TRUE(editor.view.hiddenTaskMarkerRange(0)) << "the renderer marks the task box";
    editor.view.setSelectedRange({ 6, 0 });
    // From 6, right behind the marker, a plain step would land on 5, inside text the user can't
    // see. The caret jumps over all six units to 0 instead.
    QTest::keyClick(&editor.view, Qt::Key_Left);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 0, 0 }));

    // Typing before the marker lands after it; a typed line break is not moved.
    QTest::keyClicks(&editor.view, QStringLiteral("b"));
    // The caret was at 0, yet "b" is inserted at 6. Put in at 0 it would give "b- [ ] a", and the
    // line would stop being a task.
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] ba"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 7, 0 }));

    // Backspace right after the marker removes it whole.
    editor.view.setSelectedRange({ 6, 0 });
    // This checks that the box is gone, without fixing what else the line may look like
    // afterwards.
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_FALSE(editor.text().startsWith(QStringLiteral("- [ ]"))) << editor.text().toStdString();
}

// The anchor stays at 1 throughout: the first Right selects {1, 1}, the first Left shrinks it to
// nothing, and the second Left extends to the other side as {0, 1}. The range alone doesn't say
// which end moved, which is why the step is handed over with it. It must be cleared afterwards, or
// a later selection change would be taken for an extension.
TEST(QHEditorTextView, ShiftExtensionTellsTheSelectionFilterItsDirection)
{
    OpenEditor editor(QStringLiteral("abc"));
    editor.view.setSelectedRange({ 1, 0 });
    QTest::keyClick(&editor.view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&editor.view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&editor.view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(editor.control.stepsSeen,
        (QList<int> { int(QHEditorTextView::SelectionStep::right), int(QHEditorTextView::SelectionStep::left),
            int(QHEditorTextView::SelectionStep::left) }));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 0, 1 }));
    EXPECT_FALSE(editor.view.selectionStep());
    // A plain movement is marked as a key movement only while it runs.
    editor.control.stepsSeen.clear();
    QTest::keyClick(&editor.view, Qt::Key_Right);
    EXPECT_EQ(editor.control.stepsSeen, QList<int> { -1 });
    EXPECT_FALSE(editor.view.isMovingCaretByKey());
}

// Emptying the note leaves a block in place that refuses inserted text until a key is pressed.
TEST(QHEditorTextView, ADeletionThatEmptiesTheNoteBlocksInsertionsUntilTheNextKeyPress)
{
    OpenEditor editor(QStringLiteral("abc"));
    QTest::keyClick(&editor.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_EQ(editor.text(), QString());
    // A direct call brings text in without a key press, so the block still holds and "x" is
    // dropped. The "y" below comes through a real key event, which lifts the block before its text
    // is inserted.
    editor.view.insertText(QStringLiteral("x"));
    EXPECT_EQ(editor.text(), QString());
    QTest::keyClicks(&editor.view, QStringLiteral("y"));
    EXPECT_EQ(editor.text(), QStringLiteral("y"));
}

TEST(QHEditorTextView, BackspaceNeverJoinsALineWithACodeFence)
{
    OpenEditor editor(QStringLiteral("```\ncode\n```\nafter"));
    // Offset 13 is the start of "after". Backspace there would delete the line break behind the
    // closing fence and give "```after", which no longer closes a block, so the code would run on
    // to the end of the note.
    editor.view.setSelectedRange({ 13, 0 });
    QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(editor.text(), QStringLiteral("```\ncode\n```\nafter"));
}

TEST(QHEditorTextView, BackspaceAtTheStartRemovesAnEmptyFirstLine)
{
    OpenEditor editor(QStringLiteral("\nfirst"));
    // At offset 0 there is nothing before the caret for an ordinary Backspace to remove. The empty
    // line itself is deleted instead, and "first" moves up.
    editor.view.setSelectedRange({ 0, 0 });
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_EQ(editor.text(), QStringLiteral("first"));
}

// Three key presses share one undo step, so a single Ctrl+Z removes "abc" as a whole and puts the
// caret back at 5, where typing began. Undo and redo are sent as keys here, which also covers
// their way through the view's key handling.
TEST(QHEditorTextView, TypingCoalescesIntoOneTypingStepAndUndoRestoresTheCaret)
{
    OpenEditor editor(QStringLiteral("Plan\n"));
    QTest::keyClicks(&editor.view, QStringLiteral("abc"));
    EXPECT_EQ(editor.text(), QStringLiteral("Plan\nabc"));
    EXPECT_EQ(editor.undo().undoActionName(), QStringLiteral("Typing"));
    QTest::keyClick(&editor.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), QStringLiteral("Plan\n"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 5, 0 }));
    QTest::keyClick(&editor.view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.text(), QStringLiteral("Plan\nabc"));
}

// A view without a note can't insert anything itself, so it passes the typed text to its control,
// which can start a note with it.
TEST(QHEditorTextView, TypingWithNoNoteOpenAsksForANewNote)
{
    QHEditorTextView view;
    RecordingControl control;
    view.setViewControl(&control);
    view.insertText(QStringLiteral("idea"));
    // With the trash showing, the second insertion must not ask for a note; the list below
    // therefore still holds just "idea".
    control.trashed = true;
    view.insertText(QStringLiteral("more"));
    EXPECT_EQ(control.createdNotes, QStringList { QStringLiteral("idea") });
}

TEST(QHEditorTextView, InsertBlockRefusesAFoldedRowAndNeedsAModel)
{
    OpenEditor editor(QStringLiteral("# Head\nchild\n"));
    editor.view.setSelectedRange({ 2, 0 });
    // Folding takes "child" out of the view's text, so that text is what is displayed and not the
    // whole note. Offsets given to the view count in this shorter text.
    editor.model->core()->toggleFold({ 2, 0 });
    const QString folded = editor.text();
    ASSERT_EQ(folded, QStringLiteral("# Head\n"));
    QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
    // Inserting next to a folded heading could put the block between it and its hidden rows, so
    // the call returns an empty result. The notice, the beep and the unchanged text together show
    // that nothing was half done.
    EXPECT_FALSE(editor.view.insertBlock(QStringLiteral("| a |\n| - |\n")));
    EXPECT_EQ(editor.delegate.notices, QStringList { QStringLiteral("Unfold this section first") });
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(editor.text(), folded);

    // Without a note there is no document to insert into, and the call has to fail quietly instead
    // of reaching for a missing model.
    QHEditorTextView bare;
    EXPECT_FALSE(bare.insertBlock(QStringLiteral("```\n```\n")));
}

TEST(QHEditorTextView, InsertBlockPlacesTheBlockAsOneUndoableChange)
{
    OpenEditor editor(QStringLiteral("text"));
    const auto inserted = editor.view.insertBlock(QStringLiteral("---"));
    ASSERT_TRUE(inserted);
    EXPECT_TRUE(editor.text().contains(QStringLiteral("---")));
    // The result reports where the block went and the exact text written. It is compared with the
    // note at that place, not with the bare "---", since the inserted text may include line breaks
    // that set the block apart.
    EXPECT_EQ(editor.text().mid(inserted->location, inserted->text.size()), inserted->text);
    editor.undo().undo();
    EXPECT_EQ(editor.text(), QStringLiteral("text"));
}

TEST(QHEditorTextView, APartialRedrawSchedulesOneFullRedrawAndAnEmptyNoteNone)
{
    // Rendering a region of 50 by 10 makes the viewport paint just a corner, the kind of partial
    // redraw that leaves the rest of the gutter out of date.
    auto paintStrip = [](QHEditorTextView &view) {
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        view.viewport()->render(&image, {}, QRegion(0, 0, 50, 10));
    };
    {
        OpenEditor editor(QStringLiteral("line\n"));
        // Redraws queued by opening the note are run first, so that the flag read next comes from
        // the strip alone.
        drainEvents();
        paintStrip(editor.view);
        EXPECT_TRUE(editor.view.gutterRefreshPending());
        // A second strip arrives while the full redraw is still waiting. After the events have run
        // the flag is down, so the full redraw doesn't schedule another one and the view doesn't
        // keep repainting. The test reads the flag; it doesn't count the paints.
        paintStrip(editor.view);
        drainEvents();
        EXPECT_FALSE(editor.view.gutterRefreshPending());
    }
    OpenEditor empty { QString() };
    drainEvents();
    paintStrip(empty.view);
    EXPECT_FALSE(empty.view.gutterRefreshPending());
}

// While a section is hoisted its root row must survive, or the view would have nothing to be
// rooted in. The core is hoisted at the first row, "# A", and the deletions are then tried from a
// selection and from a caret.
TEST(QHEditorTextView, ACaretDeletionOfTheHoistedRootIsRefused)
{
    OpenEditor editor(QStringLiteral("# A\nbody\n# B\n"));
    ASSERT_TRUE(editor.model->core()->hoist(0));
    // The root's words go (a selection, so allowed): its empty line stays the root.
    editor.view.setSelectedRange({ 0, 3 });
    ASSERT_TRUE(editor.view.guardedReplace({ 0, 3 }, QString()));
    ASSERT_TRUE(editor.text().startsWith(QStringLiteral("\nbody")));
    // The caret stands at the start of "body", so {0, 1} is the line break a Backspace would
    // remove. Deleting it would merge the now empty root line into the row below.
    editor.view.setSelectedRange({ 1, 0 });
    EXPECT_FALSE(editor.view.shouldChangeTextInRange({ 0, 1 }, QString()));
    // A change that is no deletion, or not from a caret, passes.
    EXPECT_TRUE(editor.view.shouldChangeTextInRange({ 0, 0 }, QStringLiteral("x")));
    // The same range is now selected, so it is no longer a deletion from a caret and the hoist
    // check doesn't object.
    editor.view.setSelectedRange({ 0, 1 });
    EXPECT_FALSE(editor.view.caretDeleteRemovesHoistRoot({ 0, 1 }, QString()));
}

// Each of the two calls is passed on to the focus mode once, which makes two scrolls. When
// typewriter scrolling is suppressed neither call adds to the count, though the mode itself stays
// on.
TEST(QHEditorTextView, TypewriterScrollingReplacesScrollingToARange)
{
    OpenEditor editor(QStringLiteral("a\nb\n"));
    RecordingFocusMode focus;
    editor.control.focus = &focus;
    focus.typewriter = true;
    editor.view.scrollRangeToVisible({ 0, 0 });
    editor.view.keepCaretAtTypewriterPosition();
    EXPECT_EQ(focus.typewriterScrolls, 2);
    focus.suppressed = true;
    editor.view.scrollRangeToVisible({ 0, 0 });
    editor.view.keepCaretAtTypewriterPosition();
    EXPECT_EQ(focus.typewriterScrolls, 2);
}

// Lines far below what was shown have only reckoned heights until they are laid out: scrolling to
// the end of a note of wrapping lines lays out what will show first, so the caret is on screen.
TEST(QHEditorTextView, ScrollingToTheEndOfALongNoteShowsTheCaret)
{
    // Each line has 16 times 16 characters and a line break, 257 units, so it wraps at the width
    // of an ordinary view. The true height of the note then differs from any estimate by unwrapped
    // lines.
    const QString line = QStringLiteral("words that wrap ").repeated(16) + u'\n';
    for (const bool byKey : { false, true }) {
        SCOPED_TRACE(byKey ? "Ctrl+End" : "scrolled to the range");
        OpenEditor editor(line.repeated(600));
        // Caret and scroll position go back to the top first, so the end of the note has to be
        // reached from far away.
        editor.view.setSelectedRange({ 0, 0 });
        editor.view.verticalScrollBar()->setValue(0);
        drainEvents();
        const qsizetype end = editor.text().size();
        // The key has to scroll by itself as part of the caret movement, while the other way sets
        // the selection and then asks for the scroll. Both must end in the same place.
        if (byKey) {
            QTest::keyClick(&editor.view, Qt::Key_End, Qt::ControlModifier);
        } else {
            editor.view.setSelectedRange({ end, 0 });
            editor.view.scrollRangeToVisible({ end, 0 });
        }
        // Layout and scrolling may finish in queued events, so the caret is measured after they
        // have run.
        drainEvents();
        ASSERT_EQ(editor.view.selectedRange(), (QHRange { end, 0 }));
        // The caret as input methods are told of it, in the view's own coordinates.
        const QRect caret = editor.view.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The viewport's rectangle is mapped into the view, because the caret rectangle uses the
        // view's coordinates. The whole caret must lie inside it; a partly cut one fails.
        const QRect shown(editor.view.viewport()->mapTo(&editor.view, QPoint(0, 0)), editor.view.viewport()->size());
        EXPECT_TRUE(shown.contains(caret)) << caret.y() << " not within " << shown.y() << "+" << shown.height();
    }
}

TEST(QHEditorTextView, RevealingATextCanSkipLabels)
{
    OpenEditor editor(QStringLiteral("Tasks: list\nmy Tasks here\nTasks"));
    // The first "Tasks" is followed by a colon and is passed over. The match in the second line
    // starts at 12 + 3 = 15. With the flag off, the search takes the one at 0, and a text that
    // isn't found leaves the selection where it was.
    editor.view.revealFirstOccurrence(QStringLiteral("Tasks"), true);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 15, 5 }));
    editor.view.revealFirstOccurrence(QStringLiteral("Tasks"), false);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 0, 5 }));
    editor.view.revealFirstOccurrence(QStringLiteral("missing"), false);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 0, 5 }));
}

TEST(QHEditorTextView, FocusIsReportedToTheViewController)
{
    OpenEditor editor(QStringLiteral("a"));
    RecordingFocusMode focus;
    focus.dimming = true;
    editor.control.focus = &focus;
    // Opening the editor may already have reported focus, so the record is emptied before the
    // events under test.
    editor.control.revealCalls.clear();
    // The focus events are sent straight to the view, so the result doesn't depend on the window
    // system really moving the focus. Leaving and returning must give one report each, in that
    // order, with the dimming cleared once and refreshed once.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&editor.view, &out);
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(&editor.view, &in);
    EXPECT_EQ(editor.control.revealCalls, (QList<bool> { false, true }));
    EXPECT_EQ(focus.clears, 1);
    EXPECT_EQ(focus.refreshes, 1);
}

TEST(QHEditorTextView, ToggleFoldFindsTheRowByItsID)
{
    OpenEditor editor(QStringLiteral("# Head\nchild\n# Leaf\n"));
    QHDocumentCore &core = *editor.model->core();
    // An id that belongs to no row is answered with false and changes nothing. The same goes for
    // the third row, "# Leaf", which has no rows below it to fold.
    EXPECT_FALSE(editor.view.toggleFold(QUuid::createUuid(), false));
    EXPECT_FALSE(editor.view.toggleFold(core.paragraphs().at(2).id, false));
    EXPECT_TRUE(editor.view.toggleFold(core.paragraphs().at(0).id, false));
    EXPECT_EQ(editor.text(), QStringLiteral("# Head\n# Leaf\n"));
    // The heading is still the first paragraph after folding, so its id finds it again and the
    // second toggle brings "child" back.
    EXPECT_TRUE(editor.view.toggleFold(core.paragraphs().at(0).id, false));
    EXPECT_EQ(editor.text(), QStringLiteral("# Head\nchild\n# Leaf\n"));
}

// The view doesn't fold anything on this key; it asks its delegate. The delegate here just counts
// the request, so the text stays as it was.
TEST(QHEditorTextView, ControlLTogglesTheFoldThroughTheDelegate)
{
    OpenEditor editor(QStringLiteral("# Head\nchild\n"));
    QTest::keyClick(&editor.view, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(editor.delegate.foldToggles, 1);
    EXPECT_EQ(editor.text(), QStringLiteral("# Head\nchild\n"));
}

TEST(QHEditorTextView, SpellingIsOnByDefaultAndAStoredChoiceIsKept)
{
    // With the stored value gone, building a view must make the key read as true and turn spell
    // checking on.
    QHUserDefaults::standard().removeObject(QStringLiteral("spellingEnabled"));
    {
        QHEditorTextView view;
        EXPECT_TRUE(QHUserDefaults::standard().boolForKey(QStringLiteral("spellingEnabled")));
        EXPECT_TRUE(view.isContinuousSpellCheckingEnabled());
    }
    // A stored false must survive the building of another view: the default may fill a gap but
    // must not overwrite a choice.
    QHUserDefaults::standard().setBool(QStringLiteral("spellingEnabled"), false);
    QHEditorTextView off;
    EXPECT_FALSE(off.isContinuousSpellCheckingEnabled());
    QHUserDefaults::standard().setBool(QStringLiteral("spellingEnabled"), true);
}

// The table is asked directly, without a view. Some entries follow how Qt reports keys: Shift+Tab
// arrives as Key_Backtab with Shift still set, and the keypad's Enter is a key of its own with the
// keypad modifier, so both need their own match.
TEST(QHEditorTextView, TheKeyBindingTableNamesTheCommands)
{
    struct Case {
        QKeyCombination key;
        const char *selector;
    };
    const Case cases[] = {
        { QKeyCombination(Qt::Key_Backspace), "deleteBackward:" },
        { QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace), "deleteWordBackward:" },
        { QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backspace), "deleteToBeginningOfLine:" },
        { QKeyCombination(Qt::Key_Delete), "deleteForward:" },
        { QKeyCombination(Qt::Key_Return), "insertNewline:" },
        { QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), "insertNewline:" },
        { QKeyCombination(Qt::Key_Tab), "insertTab:" },
        { QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab), "insertBacktab:" },
        { QKeyCombination(Qt::Key_Left), "moveLeft:" },
        { QKeyCombination(Qt::ShiftModifier, Qt::Key_Right), "moveRightAndModifySelection:" },
        { QKeyCombination(Qt::ControlModifier, Qt::Key_Left), "moveWordLeft:" },
        { QKeyCombination(Qt::ControlModifier, Qt::Key_End), "moveToEndOfDocument:" },
        { QKeyCombination(Qt::Key_PageDown), "pageDown:" },
        { QKeyCombination(Qt::ControlModifier, Qt::Key_Z), "undo:" },
        { QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z), "redo:" },
        { QKeyCombination(Qt::ControlModifier, Qt::Key_F), "performFindPanelAction:" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHEditorKeyBindings::selector(c.key), QString::fromLatin1(c.selector)) << c.selector;
    // A plain letter has no command, which leaves it to be typed as text.
    EXPECT_FALSE(QHEditorKeyBindings::selector(QKeyCombination(Qt::Key_A)));
    EXPECT_TRUE(QHEditorKeyBindings::isRowMoveKey(QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Up)));
    // Shift+Up extends the selection, so Shift without Alt must not count as moving a row.
    EXPECT_FALSE(QHEditorKeyBindings::isRowMoveKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_Up)));
}

TEST(QHEditorTextView, CaretMovesByCharacterWordLineAndDocument)
{
    OpenEditor editor(QStringLiteral("one two\n👍🏽 x\nlast"));
    editor.view.setSelectedRange({ 0, 0 });
    // A word step stops at the end of "one", offset 3, not at the start of the next word. End then
    // goes to 7, before the line break, and one more Right crosses the break to 8.
    QTest::keyClick(&editor.view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(editor.view.selectedRange().location, 3);
    QTest::keyClick(&editor.view, Qt::Key_End);
    EXPECT_EQ(editor.view.selectedRange().location, 7);
    QTest::keyClick(&editor.view, Qt::Key_Right);
    EXPECT_EQ(editor.view.selectedRange().location, 8);
    // A skin-toned emoji is one user-perceived character: one step over its four units.
    QTest::keyClick(&editor.view, Qt::Key_Right);
    EXPECT_EQ(editor.view.selectedRange().location, 12);
    // Backspace removes the whole emoji from 12 back to 8. Deleting a single unit would leave half
    // a surrogate pair, and deleting one code point would leave the thumb without its skin tone.
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_EQ(editor.text(), QStringLiteral("one two\n x\nlast"));
    // The caret is at the start of " x", which with its line break covers 8 to 10, so Down lands
    // at 11, the start of "last".
    QTest::keyClick(&editor.view, Qt::Key_Down);
    EXPECT_EQ(editor.view.selectedRange().location, 11);
    QTest::keyClick(&editor.view, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 0, 11 }));
    QTest::keyClick(&editor.view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { editor.text().size(), 0 }));
}

TEST(QHEditorTextView, BackspaceIntoAFoldedRowOpensIt)
{
    OpenEditor editor(QStringLiteral("# Head\nchild\n# Next\n"));
    editor.model->core()->toggleFold({ 0, 0 });
    ASSERT_EQ(editor.text(), QStringLiteral("# Head\n# Next\n"));
    // Joining the folded heading with the next line opens the fold first.
    editor.view.setSelectedRange({ 7, 0 });
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_TRUE(editor.text().contains(QStringLiteral("child"))) << editor.text().toStdString();
}

TEST(QHEditorTextView, ClicksPlaceTheCaretAndSelectWordsAndLines)
{
    OpenEditor editor(QStringLiteral("alpha beta gamma\nsecond line\n"));
    QWidget *surface = editor.view.viewport();
    const QRect beta = editor.view.editorLayout().rectsForRange({ 7, 1 }).value(0).toAlignedRect();
    // The layout gives rectangles in the text's own coordinates, so the container origin is added
    // to get a point in the viewport, which is where the mouse events are sent.
    const QPoint inBeta = beta.center() + editor.view.textContainerOrigin().toPoint();
    QTest::mouseClick(surface, Qt::LeftButton, {}, inBeta);
    EXPECT_EQ(editor.view.selectedRange().length, 0);
    // The click hits the middle of the "e" at offset 7, and rounding may put the caret on either
    // side of it, at 7 or 8. Both are accepted, and the later check uses the offset actually
    // reached.
    EXPECT_NEAR(double(editor.view.selectedRange().location), 7.5, 1.0);
    const qsizetype caret = editor.view.selectedRange().location;

    // Offset 20 is the fourth letter of the second line, which starts at 17. From a caret at 7 or
    // 8 the selection is at least 12 long.
    const QRect second = editor.view.editorLayout().rectsForRange({ 20, 1 }).value(0).toAlignedRect();
    QTest::mouseClick(
        surface, Qt::LeftButton, Qt::ShiftModifier, second.center() + editor.view.textContainerOrigin().toPoint());
    EXPECT_EQ(editor.view.selectedRange().location, caret) << "shift-click extends from the caret";
    EXPECT_GT(editor.view.selectedRange().length, 10);

    QTest::mouseDClick(surface, Qt::LeftButton, {}, inBeta);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 6, 4 }));
    // This press follows the double click at the same point at once, so it counts as the third.
    // The selected 17 units include the line break.
    QTest::mousePress(surface, Qt::LeftButton, {}, inBeta);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, inBeta);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 0, 17 })) << "a third click selects the line";
}

TEST(QHEditorTextView, TheAccessoryAboveTheTextTakesItsRoomOnlyWhileShown)
{
    struct Accessory : QWidget {
        bool hasHeightForWidth() const override { return true; }
        int heightForWidth(int) const override { return 40; }
    };
    OpenEditor editor(QStringLiteral("first line\n"));
    const qreal plainTop = editor.view.textContainerOrigin().y();
    auto *accessory = new Accessory;
    editor.view.setTopAccessoryView(accessory);
    // The view reserves 52 for an accessory that asks for 40, so 12 more are added around it. The
    // text's origin must move down by the same amount, or the two would overlap.
    EXPECT_EQ(editor.view.topAccessoryHeight(), 52);
    EXPECT_EQ(editor.view.textContainerOrigin().y(), plainTop + 52);
    accessory->hide();
    // After hiding or showing the accessory the test asks for a new layout, and the reserved room
    // is worked out again from whether it is shown.
    editor.view.layoutTopAccessory();
    EXPECT_EQ(editor.view.topAccessoryHeight(), 0);
    accessory->show();
    editor.view.layoutTopAccessory();
    // It is shown again first, so removing it has to give back the room by itself. The accessory
    // isn't deleted by this call; that stays with the caller, as below.
    editor.view.setTopAccessoryView(nullptr);
    EXPECT_EQ(editor.view.textContainerOrigin().y(), plainTop);
    delete accessory;
}

TEST(QHEditorTextView, DeleteAtAHiddenTaskMarkerRemovesItWhole)
{
    QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), false);
    OpenEditor editor(QStringLiteral("- [ ] a"));
    editor.view.setSelectedRange({ 0, 0 });
    // The caret is before the marker, where a plain Delete would take just the "-" and leave
    // broken syntax on show. The checks ask that the box is gone and that the "a" behind it
    // remains.
    QTest::keyClick(&editor.view, Qt::Key_Delete);
    EXPECT_FALSE(editor.text().startsWith(QStringLiteral("- [ ]"))) << editor.text().toStdString();
    EXPECT_TRUE(editor.text().endsWith(u'a'));
}

TEST(QHEditorTextView, WordAndLineDeletionsFollowTheKeys)
{
    OpenEditor editor(QStringLiteral("one two three"));
    // The first deletion takes "three" and keeps the space before it. The second clears from the
    // caret to the start of the line, here all that is left.
    QTest::keyClick(&editor.view, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), QStringLiteral("one two "));
    QTest::keyClick(&editor.view, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.text(), QString());
}

TEST(QHEditorTextView, DroppedTextGoesInAtTheDropPointAsOneStep)
{
    OpenEditor editor(QStringLiteral("alpha beta\n"));
    // The drop point is the caret position right behind "alpha". The six units of " gamma" go in
    // at 5 and stay selected as {5, 6}, and one undo removes them.
    const QPointF end = editor.view.editorLayout().caretRect(5).center() + editor.view.textContainerOrigin();
    QMimeData text;
    text.setText(QStringLiteral(" gamma"));
    QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(editor.view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(end, Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(editor.view.viewport(), &drop);
    EXPECT_EQ(editor.text(), QStringLiteral("alpha gamma beta\n"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 5, 6 }));
    editor.undo().undo();
    EXPECT_EQ(editor.text(), QStringLiteral("alpha beta\n"));

    // Files are attachments, not text: not taken here.
    QMimeData file;
    file.setUrls({ QUrl::fromLocalFile(editor.path) });
    // The file drag carries text too, so it must be refused because of its URLs. A check for text
    // alone would accept it and insert the path.
    file.setText(editor.path);
    QDragEnterEvent fileEnter(end.toPoint(), Qt::CopyAction, &file, Qt::LeftButton, {});
    QCoreApplication::sendEvent(editor.view.viewport(), &fileEnter);
    EXPECT_FALSE(fileEnter.isAccepted());
}

TEST(QHEditorTextView, TheInsetFollowsTheDocumentWidthAndNeverFallsBelowEightPoints)
{
    QHEditorSettings &settings = QHEditorSettings::shared();
    // The settings object is shared, so the width found here is put back at the end for whatever
    // runs next.
    const QHDocumentWidth before = settings.documentWidth();
    OpenEditor editor(QStringLiteral("text\n"));
    settings.setDocumentWidth(QHDocumentWidth::narrow);
    // At 160 the view is too small to leave margins beside the column, so the inset stops at its
    // lower limit of 8. At 2400 the narrow column leaves wide margins, while the full width goes
    // back to 8 in the same view.
    editor.view.resize(160, 300);
    drainEvents();
    EXPECT_EQ(editor.view.textContainerInset().left(), 8);
    editor.view.resize(2400, 300);
    drainEvents();
    EXPECT_GT(editor.view.textContainerInset().left(), 100);
    EXPECT_EQ(editor.view.textContainerInset().top(), 16);
    settings.setDocumentWidth(QHDocumentWidth::full);
    drainEvents();
    EXPECT_EQ(editor.view.textContainerInset().left(), 8);
    settings.setDocumentWidth(before);
}

// Losing focus normally tells the control to stop revealing. While a hover preview is being opened
// that report is held back, since the markdown would otherwise change under the pointer; lowering
// the flag doesn't send it late.
TEST(QHEditorTextView, OpeningAHoverPreviewKeepsTheRevealedMarkdown)
{
    OpenEditor editor(QStringLiteral("a"));
    editor.control.revealCalls.clear();
    editor.view.setOpeningHoverPreview(true);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&editor.view, &out);
    editor.view.setOpeningHoverPreview(false);
    EXPECT_TRUE(editor.control.revealCalls.isEmpty());
}

TEST(QHEditorTextView, ReturnInACodeBlockIsAPlainLineBreak)
{
    OpenEditor editor(QStringLiteral("```\n- [ ] not a task\n```\n"));
    // Offset 20 is the end of the second line: 4 for the fence line and 16 for its text. The line
    // looks like a task, but inside the block no new marker is added and the caret moves by one,
    // to 21. The undo name shows that the outliner's Return step wasn't used.
    editor.view.setSelectedRange({ 20, 0 });
    QTest::keyClick(&editor.view, Qt::Key_Return);
    EXPECT_EQ(editor.text(), QStringLiteral("```\n- [ ] not a task\n\n```\n"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 21, 0 }));
    EXPECT_NE(editor.undo().undoActionName(), QStringLiteral("Return"));
}

TEST(QHEditorTextView, BackspaceAfterHiddenQuoteMarksDropsOneLevel)
{
    QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), false);
    OpenEditor editor(QStringLiteral("> > quoted\n"));
    const qsizetype words = editor.text().indexOf(QStringLiteral("quoted"));
    editor.view.setSelectedRange({ words, 0 });
    // Dropping a level depends on quote marks being hidden. Where none are, Backspace is an
    // ordinary deletion and the expectation below wouldn't apply.
    if (!editor.view.lastQuoteLevelRange())
        GTEST_SKIP() << "the renderer hides no quote marks here";
    // From offset 4 a plain Backspace would remove a single space and give "> >quoted". Here the
    // inner "> " goes as a unit, leaving one quote level.
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_EQ(editor.text(), QStringLiteral("> quoted\n"));
}
