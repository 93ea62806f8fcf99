// The editor's writing aids on real notes, offscreen: focus dimming and typewriter scrolling,
// the caret kept out of hidden task boxes, zen mode with the status bar, and parts-of-speech
// colouring.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorStatusBar.h"
#include "Quillhive/Editor/QHFocusModeController.h"
#include "Quillhive/Editor/QHPartsOfSpeechController.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Mode = QHFocusModeController::FocusMode;
using Tag = QHLexicalTagger::Tag;

// Puts a real editor on a note of its own temporary collection, for most tests below. A test calls
// show() with the Markdown, turns aids on through focus() and pos() or the editor's commands, then
// reads the result back with at() and colourAt(). QHEditorSettings is shared by the whole process,
// so a setting changed in one test is still changed in the next unless it is put back; the
// destructor and the last lines of several tests do that.
struct AidsEditor {
    AidsEditor()
    {
        // The collection is made active and the model container switched to it before the editor
        // is shown, so the editor starts on this test's notes and not on those of an earlier test.
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        editor.resize(700, 400);
        editor.show();
    }
    ~AidsEditor()
    {
        // The aids go off while the note is still attached. Unless a test has turned persistence
        // off, switching them off here also writes the shared settings, so the next editor does
        // not start with typewriter scrolling or dimming on.
        focus()->setTypewriterEnabled(false);
        focus()->setFocusMode(Mode::off);
        pos()->clearTags();
        pos()->setEnabled(false);
        // The editor lets go of the note first, and only then are the models detached from their
        // documents. The cast gives null for a document with no editor model or one of another
        // type, and such a document is skipped.
        editor.detach();
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
    }
    // May be called more than once in a test, as when an empty note is followed by a filled one;
    // aids that are already on stay on across the change.
    void show(const QString &body)
    {
        QHDocument *document = openTestNote(collection, documents, QStringLiteral("Aids.md"), body);
        editor.attachDocument(document, NotePresentation::top());
        // The text need not be there as soon as attachDocument() returns, so this polls for up to
        // two seconds until the view holds the body. The short wait after it lets queued follow-up
        // work run before the test starts measuring.
        QHEventWait::until([this, body] { return view()->string() == body; }, 2000);
        QHEventWait::wait(20);
        // Focus comes last and is needed: the focus controller gives no focused range while
        // another widget has the keyboard focus.
        view()->setFocus();
    }
    QHEditorTextView *view() { return editor.textView(); }
    QHFocusModeController *focus() { return editor.focusModeController(); }
    QHPartsOfSpeechController *pos() { return editor.partsOfSpeechController(); }
    QString text() { return view()->string(); }
    // Finds the first occurrence, or -1. Needles therefore carry enough context to be unique, such
    // as "runs home" for the verb of the heading when "runs" also occurs in lines above it.
    qsizetype at(const QString &needle) { return text().indexOf(needle); }
    // The temporary foreground colour at the character; invalid when none.
    QVariant colourAt(qsizetype index)
    {
        // This reads the layout manager's temporary attributes, not the note's own text
        // attributes. Dimming and parts-of-speech colours both arrive here, so a test with both
        // aids on has to compare the colour itself; a valid value alone does not tell which aid
        // set it.
        return view()->layoutManager().temporaryAttributes().attribute(QHTextAttributes::foregroundColor(), index);
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // editor goes before the documents it shows, and the documents before the collection that
    // holds their files.
    QHTestCollection collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QHEditorViewController editor;
};

} // namespace

// Steps 0 to 3 give 0.3 plus a tenth for each step, so step 3 gives 0.6. A step outside that
// range, such as 7 or -1, falls back to 0.5, the same as step 2. A focus mode number that is not
// known, here 5, falls back to off.
TEST(EditorFocusMode, TypewriterFractionByStep)
{
    const std::pair<qint64, qreal> cases[]
        = { { 0, 0.3 }, { 1, 0.4 }, { 2, 0.5 }, { 3, 0.6 }, { 7, 0.5 }, { -1, 0.5 } };
    for (const auto &[step, fraction] : cases)
        EXPECT_DOUBLE_EQ(QHFocusModeController::typewriterFraction(step), fraction) << step;
    EXPECT_EQ(QHFocusModeController::focusModeFromSetting(2), Mode::sentence);
    EXPECT_EQ(QHFocusModeController::focusModeFromSetting(5), Mode::off);
}

TEST(EditorFocusMode, BlocksStayWholeAndSentencesEndWithTheirParagraph)
{
    AidsEditor e;
    // One note holds a table, a fenced block and a sentence broken over two lines, so that a
    // single text covers both the blocks that must stay whole and the sentence that must be cut.
    e.show(QStringLiteral("Intro line.\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\n```\ncode one\ncode two\n```\n"
                          "First one. Second runs on\nnext line here.\n"));
    const QString text = e.text();
    const qsizetype tableStart = e.at(QStringLiteral("| a"));
    // The last table row is nine characters and its line break, so adding 10 puts the end just
    // past the break. The fence end below works the same way: three backticks and a break make 4.
    const qsizetype tableEnd = e.at(QStringLiteral("| 1 | 2 |\n")) + 10;
    const qsizetype fenceStart = e.at(QStringLiteral("```"));
    const qsizetype fenceEnd = text.lastIndexOf(QStringLiteral("```")) + 4;
    // Both modes must give the same range inside a block: sentence mode may not pick out a single
    // table row or line of code. The loop ends with sentence mode on, and the checks after it rely
    // on that.
    for (Mode mode : { Mode::paragraph, Mode::sentence }) {
        e.focus()->setFocusMode(mode);
        e.view()->setSelectedRange({ e.at(QStringLiteral("| 1")) + 2, 0 });
        EXPECT_EQ(e.focus()->focusedRange(), (QHRange { tableStart, tableEnd - tableStart }));
        e.view()->setSelectedRange({ e.at(QStringLiteral("code two")), 0 });
        EXPECT_EQ(e.focus()->focusedRange(), (QHRange { fenceStart, fenceEnd - fenceStart }));
    }
    // The sentence that runs over the line break is cut at its paragraph's end.
    const qsizetype second = e.at(QStringLiteral("Second"));
    // The caret goes inside the word "Second", not at its edge, so the range found has to reach
    // back to the start of the sentence.
    e.view()->setSelectedRange({ second + 3, 0 });
    const QHRange focused = *e.focus()->focusedRange();
    EXPECT_EQ(focused.location, second);
    // The range ends where "next line" begins, so the line break after "runs on" belongs to the
    // focused sentence.
    EXPECT_EQ(focused.end(), e.at(QStringLiteral("next line")));

    // Outside the focused sentence the text is dimmed, inside it is not; the text is unchanged.
    EXPECT_TRUE(e.colourAt(0).isValid());
    EXPECT_FALSE(e.colourAt(second + 1).isValid());
    EXPECT_TRUE(e.colourAt(e.at(QStringLiteral("next line"))).isValid());
    // Dimming is drawn through temporary attributes only. If it went through the text it would
    // leave an undo step, or mark the note as edited, each time the caret moved.
    EXPECT_EQ(e.text(), text);
    EXPECT_FALSE(e.view()->undoManager()->canUndo());

    // Turning the mode off has to clear both the colours already set and the layout manager's own
    // dimming flag.
    e.focus()->setFocusMode(Mode::off);
    EXPECT_FALSE(e.colourAt(0).isValid());
    EXPECT_FALSE(e.view()->layoutManager().focusModeDimming());
}

// A focused range needs two things: some text, and the keyboard focus in the text view. The test
// takes away one at a time, with paragraph mode left on throughout.
TEST(EditorFocusMode, NothingDimsWithoutTheFocusOrText)
{
    AidsEditor e;
    e.show(QString());
    e.focus()->setFocusMode(Mode::paragraph);
    EXPECT_FALSE(e.focus()->focusedRange());

    e.show(QStringLiteral("One.\n\nTwo.\n"));
    auto *other = new QLabel(&e.editor);
    // A label takes no focus by default, so it needs a focus policy before setFocus() can work. It
    // is a child of the editor and is deleted with it.
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    // The window is asked, not the application, because a window remembers its focus child even
    // when it is not the active one, which offscreen it may not be.
    ASSERT_EQ(e.editor.window()->focusWidget(), other);
    // The range found while the view had the focus is cleared by hand. What refreshFocus() leaves
    // behind is then its own answer and not an old range.
    e.focus()->setFocusedRange(std::nullopt);
    e.focus()->refreshFocus();
    EXPECT_FALSE(e.focus()->focusedRange());
    e.view()->setFocus();
    e.focus()->refreshFocus();
    EXPECT_TRUE(e.focus()->focusedRange());
}

TEST(EditorFocusMode, TypewriterHoldsTheCaretLineAndOffDropsTheOverscroll)
{
    AidsEditor e;
    QString body;
    for (int i = 0; i < 80; ++i)
        body += QStringLiteral("Line %1 of the note\n").arg(i);
    e.show(body);
    // Step 1 means a fraction of 0.4: the top of the caret line rests 0.4 of the way down the
    // viewport, and the remaining 0.6 is added as room below the text so that the last line can
    // get up there too. In a viewport 300 high that is 120 and 180.
    QHEditorSettings::shared().setTypewriterPositionStep(1);
    e.view()->setSelectedRange({ e.at(QStringLiteral("Line 40 ")), 0 });
    e.focus()->setTypewriterEnabled(true);
    const qreal h = e.view()->viewport()->height();
    EXPECT_NEAR(e.view()->bottomOverscroll(), h * 0.6, 1);
    // caretLineTop() is measured in the document, so the scroll position is taken off to get the
    // place in the viewport. The tolerance leaves room for the scroll bar's whole-number values.
    const qreal top = *e.focus()->caretLineTop() - e.view()->verticalScrollBar()->value();
    EXPECT_NEAR(top, 0.4 * h, 1.5);
    EXPECT_TRUE(QHEditorSettings::shared().typewriterScrollingEnabled());

    const int value = e.view()->verticalScrollBar()->value();
    e.focus()->setTypewriterEnabled(false);
    EXPECT_EQ(e.view()->bottomOverscroll(), 0);
    EXPECT_EQ(e.view()->verticalScrollBar()->value(), value);
    // The step is a shared setting and outlives this editor, so it goes back to 2 for the tests
    // that follow.
    QHEditorSettings::shared().setTypewriterPositionStep(2);
}

TEST(EditorFocusMode, AnEditorThatKeepsToItselfLeavesTheSettings)
{
    AidsEditor e;
    // Both settings start from known values that differ from what the controller is about to be
    // given. Sentence mode is stored as 2, so a write that slipped through would show up as
    // something other than 0.
    QHEditorSettings::shared().setFocusDimmingMode(0);
    QHEditorSettings::shared().setTypewriterScrollingEnabled(false);
    e.focus()->setPersistsToDefaults(false);
    e.focus()->setFocusMode(Mode::sentence);
    e.focus()->setTypewriterEnabled(true);
    EXPECT_EQ(QHEditorSettings::shared().focusDimmingMode(), 0);
    EXPECT_FALSE(QHEditorSettings::shared().typewriterScrollingEnabled());
}

TEST(EditorFocusMode, StatusBarLabelShowsTheAidsAndTurnsThemOff)
{
    AidsEditor e;
    e.show(QStringLiteral("Text\n"));
    QLabel *label = e.editor.statusBar()->focusLabel();
    // isHidden() reports the label's own hidden state, so the answer does not depend on whether
    // the window or the bar around it is on screen.
    EXPECT_TRUE(label->isHidden());
    e.focus()->setTypewriterEnabled(true);
    EXPECT_EQ(label->text(), QStringLiteral("Typewriter"));
    e.focus()->setFocusMode(Mode::sentence);
    EXPECT_EQ(label->text(), QStringLiteral("Typewriter + Sentence"));
    EXPECT_FALSE(label->isHidden());
    // One click turns off both aids together, and with nothing left to name the label hides
    // itself.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(e.focus()->typewriterEnabled());
    EXPECT_EQ(e.focus()->focusMode(), Mode::off);
    EXPECT_TRUE(label->isHidden());
}

TEST(EditorWritingModes, FocusCommandsToggleAndThePositionRounds)
{
    AidsEditor e;
    e.show(QStringLiteral("Text\n"));
    // A command for another mode replaces the current one, while the same command given twice
    // switches dimming off. That is why paragraph follows sentence directly, and a second
    // paragraph ends in off.
    e.editor.setFocusSentence();
    e.editor.setFocusParagraph();
    EXPECT_EQ(e.focus()->focusMode(), Mode::paragraph);
    e.editor.setFocusParagraph();
    EXPECT_EQ(e.focus()->focusMode(), Mode::off);
    // The position arrives as a fraction and is rounded to the nearest step, with a half going up:
    // 2.5 becomes 3 and 1.4 becomes 1.
    e.editor.setTypewriterPosition(2.5);
    EXPECT_EQ(QHEditorSettings::shared().typewriterPositionStep(), 3);
    e.editor.setTypewriterPosition(1.4);
    EXPECT_EQ(QHEditorSettings::shared().typewriterPositionStep(), 1);
    QHEditorSettings::shared().setTypewriterPositionStep(2);
}

TEST(EditorWritingModes, TheCaretStaysOutOfHiddenTaskBoxes)
{
    // The Markdown switch is shared and not part of the editor, so it is set before the editor is
    // built and the assertion below confirms that it took effect in this view.
    QHHiddenMarkdown::setShowsMarkdown(false);
    AidsEditor e;
    e.show(QStringLiteral("Intro\n- [ ] buy milk\n"));
    ASSERT_TRUE(e.view()->layoutManager().hidesMarkdown());
    const qsizetype box = e.at(QStringLiteral("- [ ]"));
    // The box is "- [ ] ", six characters with its trailing space. "Intro" and its break take up 0
    // to 5, so the box starts at 6 and the text after it at 12; a click at 8 must land on 12, and
    // a click at 6 stays there.
    const qsizetype after = box + 6;
    // A click inside the box puts the caret after it; one at its first character stays.
    EXPECT_EQ(e.editor.filterSelection({ 0, 0 }, { box + 2, 0 }), (QHRange { after, 0 }));
    EXPECT_EQ(e.editor.filterSelection({ 0, 0 }, { box, 0 }), (QHRange { box, 0 }));
    // Shift-left from just after the box selects the whole box.
    e.view()->setSelectedRange({ after, 0 });
    // One command has to cross all six characters. Moving by a single character would leave the
    // end of the selection inside the box, where nothing is drawn.
    ASSERT_TRUE(e.view()->doCommandBySelector(QStringLiteral("moveLeftAndModifySelection:")));
    EXPECT_EQ(e.view()->selectedRange(), (QHRange { box, 6 }));
}

// Text inserted at the start of the line turns it into a task. The test then selects exactly those
// six characters before undoing, so that the redo has a selection of the hidden box it could bring
// back; a caret must come out instead.
TEST(EditorWritingModes, AnUndoThatWouldSelectOnlyTheBoxLeavesACaret)
{
    QHHiddenMarkdown::setShowsMarkdown(false);
    AidsEditor e;
    e.show(QStringLiteral("Intro\nbuy milk\n"));
    const qsizetype line = e.at(QStringLiteral("buy"));
    e.view()->setSelectedRange({ line, 0 });
    e.view()->insertText(QStringLiteral("- [ ] "), std::nullopt);
    // The short waits let work queued by each edit finish before the next step, so that undo and
    // redo start from a settled text and selection.
    QHEventWait::wait(20);
    e.view()->setSelectedRange({ line, 6 });
    e.view()->undoManager()->undo();
    QHEventWait::wait(20);
    e.view()->undoManager()->redo();
    QHEventWait::wait(20);
    EXPECT_EQ(e.view()->selectedRange().length, 0);
}

TEST(EditorWritingModes, PreferredZenAppliesAtTheFirstShowingOnly)
{
    QHEditorSettings::shared().setPreferZenMode(true);
    {
        // The inner scope destroys this editor before the preference is put back, because a living
        // editor follows a change of that setting.
        QHEditorViewController editor;
        editor.resize(600, 300);
        // Building and resizing the editor do not apply the preference; the first show() does.
        // After the user has left zen mode by hand, hiding and showing the editor again must not
        // force it back.
        EXPECT_FALSE(editor.focusModeController()->zenMode());
        editor.show();
        EXPECT_TRUE(editor.focusModeController()->zenMode());
        EXPECT_TRUE(editor.statusBar()->minimalMode());
        editor.toggleZenMode();
        editor.hide();
        editor.show();
        EXPECT_FALSE(editor.focusModeController()->zenMode());
    }
    QHEditorSettings::shared().setPreferZenMode(false);
}

TEST(EditorWritingModes, LeavingZenHidesTheBarAgainUnlessTheSettingShowsIt)
{
    AidsEditor e;
    e.show(QStringLiteral("Text\n"));
    QHEditorSettings::shared().setStatusBarVisible(false);
    EXPECT_TRUE(e.editor.statusBar()->isHidden());
    e.editor.toggleZenMode();
    EXPECT_FALSE(e.editor.statusBar()->isHidden());
    // This flag records that the bar is up because of zen mode and not because of the setting,
    // which is how leaving zen knows that it may hide the bar again.
    EXPECT_TRUE(e.editor.statusBarForcedForZen());
    // The setting changes under zen mode, and applies when zen mode ends.
    QHEditorSettings::shared().setStatusBarVisible(true);
    // The setting ends up hidden again while zen still holds the bar up. The value in force when
    // zen ends decides, so the bar disappears at the next toggle.
    QHEditorSettings::shared().setStatusBarVisible(false);
    EXPECT_FALSE(e.editor.statusBar()->isHidden());
    e.editor.toggleZenMode();
    EXPECT_TRUE(e.editor.statusBar()->isHidden());
    EXPECT_FALSE(e.editor.statusBar()->minimalMode());
    QHEditorSettings::shared().setStatusBarVisible(true);
}

TEST(EditorWritingModes, TheStatusBarSettingReachesEveryEditor)
{
    AidsEditor first;
    first.show(QStringLiteral("Text\n"));
    QHEditorViewController second;
    second.resize(600, 300);
    second.show();
    // The command flips the setting, so it must start from shown for both bars to end up hidden.
    QHEditorSettings::shared().setStatusBarVisible(true);
    // Only the first editor is named as the target. The second hides its bar because it listens to
    // the shared setting that the command changes.
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("toggleStatusBar:"), &first.editor));
    EXPECT_TRUE(first.editor.statusBar()->isHidden());
    EXPECT_TRUE(second.statusBar()->isHidden());
    QHEditorSettings::shared().setStatusBarVisible(true);
    EXPECT_FALSE(second.statusBar()->isHidden());
}

TEST(EditorPartsOfSpeech, ColoursTheChosenClassOutsideCodeAndTasks)
{
    AidsEditor e;
    e.show(QStringLiteral("The cat runs quickly\nThe `cat runs` fast\n- [ ] The dog runs\n# She runs home\n"));
    // Switching the colouring on is not enough: with no class chosen there is neither a colour nor
    // a pill.
    e.pos()->setEnabled(true);
    EXPECT_FALSE(e.colourAt(e.at(QStringLiteral("runs"))).isValid());
    EXPECT_FALSE(e.editor.partsOfSpeechPill());
    e.pos()->toggleTag(Tag::verb);
    EXPECT_TRUE(e.colourAt(e.at(QStringLiteral("runs"))).isValid());
    // Each needle is checked at its first character. "cat runs" tests the noun in the first line,
    // "runs`" the verb inside inline code, and "runs" with a line break the verb of the task,
    // since the first line goes on after its verb.
    for (const char *plain : { "The cat", "cat runs", "quickly", "runs`", "dog runs", "runs\n" })
        EXPECT_FALSE(e.colourAt(e.at(QString::fromLatin1(plain))).isValid()) << plain;
    // Adding 4 steps over "dog " to the verb in the task line, which stays plain. The verb in the
    // heading below is coloured, so it is tasks and code that are left out, not every line with
    // Markdown.
    EXPECT_FALSE(e.colourAt(e.at(QStringLiteral("dog runs")) + 4).isValid());
    EXPECT_TRUE(e.colourAt(e.at(QStringLiteral("runs home"))).isValid());
    EXPECT_TRUE(QHEditorSettings::shared().partsOfSpeechSelections().contains(QStringLiteral("Verb")));
    ASSERT_TRUE(e.editor.partsOfSpeechPill());

    // The last class deselected takes every colour away; the pill turns colouring off.
    e.pos()->toggleTag(Tag::verb);
    EXPECT_FALSE(e.colourAt(e.at(QStringLiteral("runs"))).isValid());
    // A second class is chosen so that there are colours on screen again for the pill to remove.
    // Its click must clear them, disable the controller and store the disabled state.
    e.pos()->toggleTag(Tag::noun);
    EXPECT_TRUE(e.colourAt(e.at(QStringLiteral("cat"))).isValid());
    e.editor.posIndicatorPillClicked();
    EXPECT_FALSE(e.pos()->isEnabled());
    EXPECT_FALSE(QHEditorSettings::shared().partsOfSpeechEnabled());
    EXPECT_FALSE(e.colourAt(e.at(QStringLiteral("cat"))).isValid());
}

TEST(EditorPartsOfSpeech, WithFocusOnOnlyTheFocusedParagraphIsColoured)
{
    AidsEditor e;
    e.show(QStringLiteral("The cat runs\n\nThe dog runs\n"));
    e.pos()->setEnabled(true);
    e.pos()->toggleTag(Tag::verb);
    e.view()->setSelectedRange({ 0, 0 });
    e.focus()->setFocusMode(Mode::paragraph);
    // Dimming sets the foreground colour too, so the verb in the other paragraph can have a valid
    // colour. Comparing with the verb's own colour tells the two apart.
    const QColor verb = *QHPartsOfSpeechController::colour(Tag::verb);
    EXPECT_EQ(e.colourAt(e.at(QStringLiteral("runs"))).value<QColor>(), verb);
    EXPECT_NE(e.colourAt(e.at(QStringLiteral("dog runs")) + 4).value<QColor>(), verb);
    // Typing refreshes the colouring of the edited paragraph.
    e.view()->setSelectedRange({ e.at(QStringLiteral("cat")), 0 });
    e.view()->insertText(QStringLiteral("big "), std::nullopt);
    // The colouring is refreshed after the edit and not within it, so the test waits before
    // looking. The position of "runs" is searched for again because the inserted word has moved it
    // by four.
    QHEventWait::wait(30);
    EXPECT_EQ(e.colourAt(e.at(QStringLiteral("runs"))).value<QColor>(), verb);
    // The focus controller's change must reach the colouring as well: with dimming off, the second
    // paragraph gets its verb colour without any edit.
    e.focus()->setFocusMode(Mode::off);
    EXPECT_EQ(e.colourAt(e.at(QStringLiteral("dog runs")) + 4).value<QColor>(), verb);
}

TEST(EditorNotifications, ARenamedAttachmentIsRewrittenInLinkTargetsOnly)
{
    AidsEditor e;
    e.show(QStringLiteral("![](a.png) and ![x](.attachments/a.png)\nplain a.png stays\n(a.pngx) stays\n"));
    const auto post = [](const QVariantMap &userInfo) {
        // The text is checked right after the post with no wait, so the editor has to do the
        // rewrite during the call.
        QHNotificationCenter::defaultCenter().post(
            QHAttachmentManager::attachmentRenamedNotification, nullptr, userInfo);
    };
    // Neither a post without a new name nor one with the same name twice may touch the note.
    post({ { QStringLiteral("oldName"), QStringLiteral("a.png") } });
    post({ { QStringLiteral("oldName"), QStringLiteral("a.png") },
        { QStringLiteral("newName"), QStringLiteral("a.png") } });
    EXPECT_EQ(e.text(), QStringLiteral("![](a.png) and ![x](.attachments/a.png)\nplain a.png stays\n(a.pngx) stays\n"));
    // Only a target in parentheses that is the name itself, with or without the attachments folder
    // before it, is rewritten. "(a.pngx)" merely begins with the old name and stays, as does the
    // name in running text.
    post({ { QStringLiteral("oldName"), QStringLiteral("a.png") },
        { QStringLiteral("newName"), QStringLiteral("b.png") } });
    EXPECT_EQ(e.text(), QStringLiteral("![](b.png) and ![x](.attachments/b.png)\nplain a.png stays\n(a.pngx) stays\n"));

    // An outside file keeps its links: its attachments are not the collection's.
    QHDocument *document = e.editor.currentDocument();
    document->isExternalPlain = true;
    post({ { QStringLiteral("oldName"), QStringLiteral("b.png") },
        { QStringLiteral("newName"), QStringLiteral("c.png") } });
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("![](b.png)")));
    document->isExternalPlain = false;
}

TEST(EditorNotifications, ReloadAndMergeToastsForTheShownDocumentOnly)
{
    AidsEditor e;
    e.show(QStringLiteral("Text\n"));
    QHDocument *document = e.editor.currentDocument();
    // Gives an empty string while there is no toast, so a missing toast and a wrong text can be
    // checked in the same way.
    const auto toastText = [&e]() -> QString {
        QWidget *toast = e.editor.syncToast();
        return toast ? toast->findChild<QLabel *>(QStringLiteral("pillLabel"))->text() : QString();
    };
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    // The sender of the notification decides. This document is not the one shown, so its reload
    // must not raise a toast.
    QHDocument other;
    center.post(QHDocument::didReloadExternallyNotification, &other, {});
    EXPECT_EQ(toastText(), QString());

    // A device name counts only if it is text: the number 7 gives the same wording as no name at
    // all.
    const std::pair<QVariantMap, QString> reloads[] = {
        { {}, QStringLiteral("Updated externally") },
        { { { QStringLiteral("deviceName"), 7 } }, QStringLiteral("Updated externally") },
        { { { QStringLiteral("deviceName"), QStringLiteral("Laptop") } }, QStringLiteral("Updated from Laptop") },
    };
    for (const auto &[userInfo, text] : reloads) {
        center.post(QHDocument::didReloadExternallyNotification, document, userInfo);
        EXPECT_EQ(toastText(), text);
    }
    // An empty name counts as no name. The restored flag must be a real boolean, so the text "yes"
    // still reads as having left the hoist, although Qt's own toBool() would turn that string into
    // true.
    const std::pair<QVariantMap, QString> merges[] = {
        { { { QStringLiteral("deviceName"), QString() } }, QStringLiteral("Updated externally \u2014 exited hoist") },
        { { { QStringLiteral("deviceName"), QStringLiteral("Laptop") }, { QStringLiteral("hoistRestored"), true } },
            QStringLiteral("Updated from Laptop \u2014 note re-hoisted") },
        { { { QStringLiteral("hoistRestored"), QStringLiteral("yes") } },
            QStringLiteral("Updated externally \u2014 exited hoist") },
    };
    for (const auto &[userInfo, text] : merges) {
        center.post(QHDocument::hoistDisruptedByMergeNotification, document, userInfo);
        EXPECT_EQ(toastText(), text);
    }
}

TEST(EditorNotifications, AnOutsideFileKeepsTheBarThroughZenAndTheSetting)
{
    AidsEditor e;
    e.show(QStringLiteral("Text\n"));
    QHEditorSettings::shared().setStatusBarVisible(false);
    ASSERT_TRUE(e.editor.statusBar()->isHidden());
    e.editor.currentDocument()->isExternalPlain = true;
    // Setting the flag on the document does not tell the editor anything. The signal is emitted by
    // hand so that the editor looks at the document again and updates its bar.
    emit e.editor.notePresented();
    EXPECT_FALSE(e.editor.statusBar()->isHidden());
    // Into zen mode and out again. Leaving it would normally hide the bar, since the setting says
    // hidden, but an outside file keeps it.
    e.editor.toggleZenMode();
    e.editor.toggleZenMode();
    EXPECT_FALSE(e.editor.statusBar()->isHidden());
    // With the toolbar allowed in zen mode, the bar must not change to its minimal form. The
    // document is made an ordinary note again first, so that the bar follows the setting once
    // more.
    QHEditorSettings::shared().setShowToolbarInZen(true);
    e.editor.currentDocument()->isExternalPlain = false;
    emit e.editor.notePresented();
    EXPECT_TRUE(e.editor.statusBar()->isHidden());
    e.editor.toggleZenMode();
    EXPECT_FALSE(e.editor.statusBar()->minimalMode());
    e.editor.toggleZenMode();
    QHEditorSettings::shared().setShowToolbarInZen(false);
    QHEditorSettings::shared().setStatusBarVisible(true);
}

TEST(EditorNotifications, ZenFollowsAChangedPreference)
{
    AidsEditor e;
    e.show(QStringLiteral("Text\n"));
    QHEditorSettings::shared().setPreferZenMode(true);
    EXPECT_TRUE(e.focus()->zenMode());
    // The user leaves zen by hand while the preference stays on. Turning the preference off must
    // then leave zen off, which shows that a change sets the mode to the preference's value and
    // does not flip it.
    e.editor.toggleZenMode();
    EXPECT_FALSE(e.focus()->zenMode());
    QHEditorSettings::shared().setPreferZenMode(false);
    EXPECT_FALSE(e.focus()->zenMode());
    QHEditorSettings::shared().setPreferZenMode(true);
    EXPECT_TRUE(e.focus()->zenMode());
    QHEditorSettings::shared().setPreferZenMode(false);
    EXPECT_FALSE(e.focus()->zenMode());
}

TEST(EditorWritingModes, TheFocusMenuIsMarkedWhileAnAidIsOn)
{
    QWidget window;
    auto *bar = new QMenuBar(&window);
    bar->addMenu(QStringLiteral("Focus"));
    // The window owns both the menu bar and the editor, and both are deleted with it. Persistence
    // is turned off for the two controllers because this test has no fixture to put the settings
    // back.
    auto *editor = new QHEditorViewController(&window);
    editor->focusModeController()->setPersistsToDefaults(false);
    editor->partsOfSpeechController()->setPersistsToDefaults(false);
    const auto title = [bar] { return bar->actions().first()->text(); };
    editor->focusModeController()->setTypewriterEnabled(true);
    EXPECT_EQ(title(), QStringLiteral("\u25CF Focus"));
    editor->focusModeController()->setTypewriterEnabled(false);
    EXPECT_EQ(title(), QStringLiteral("Focus"));
    // Enabled colouring without a chosen class does nothing visible, so it does not mark the menu;
    // the first chosen class does.
    editor->partsOfSpeechController()->setEnabled(true);
    EXPECT_EQ(title(), QStringLiteral("Focus"));
    editor->togglePartOfSpeech(0);
    EXPECT_EQ(title(), QStringLiteral("\u25CF Focus"));
    // An index beyond the classes is ignored, so clearing afterwards is enough to remove the mark.
    editor->togglePartOfSpeech(99);
    editor->clearPartsOfSpeech();
    EXPECT_EQ(title(), QStringLiteral("Focus"));
}

TEST(EditorWritingModes, SpellingAndShowMarkdownSwitches)
{
    AidsEditor e;
    e.show(QStringLiteral("Text\n"));
    QHEditorViewController other;
    QHUserDefaults::standard().setBool(QStringLiteral("spellingEnabled"), true);
    e.view()->setContinuousSpellCheckingEnabled(true);
    other.textView()->setContinuousSpellCheckingEnabled(true);
    // Spell checking changes in this editor and in the stored default, while an editor that is
    // already open keeps its own state.
    e.editor.toggleSpelling();
    EXPECT_FALSE(e.view()->isContinuousSpellCheckingEnabled());
    EXPECT_FALSE(QHUserDefaults::standard().boolForKey(QStringLiteral("spellingEnabled")));
    EXPECT_TRUE(other.textView()->isContinuousSpellCheckingEnabled());
    e.editor.toggleSpelling();

    QHHiddenMarkdown::setShowsMarkdown(false);
    ASSERT_TRUE(e.view()->layoutManager().hidesMarkdown());
    e.editor.toggleShowMarkdown();
    EXPECT_FALSE(e.view()->layoutManager().hidesMarkdown());
    e.editor.toggleShowMarkdown();
    EXPECT_TRUE(e.view()->layoutManager().hidesMarkdown());
    // Syntax always shows in an outside file.
    e.editor.currentDocument()->isExternalPlain = true;
    // Two toggles bring the shared switch back to hiding Markdown. The view still shows it,
    // because the outside file overrules the switch.
    e.editor.toggleShowMarkdown();
    e.editor.toggleShowMarkdown();
    EXPECT_FALSE(e.view()->layoutManager().hidesMarkdown());
    e.editor.currentDocument()->isExternalPlain = false;
}
