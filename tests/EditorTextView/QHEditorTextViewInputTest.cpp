// What reaches the editor's text view besides key presses: input-method compositions, assistive
// technology through the accessible text, spelling marks, and the find bar.

#include "QHEditorTextViewTestSupport.h"

#include "QHPlatform/QHTextAttributes.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHEditorFindBar.h"
#include "Quillhive/EditorTextView/QHEditorSpelling.h"
#include "Quillhive/EditorTextView/QHEditorTextViewAccessible.h"

#include <QMenu>

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace QHEditorTextViewTest;

namespace {

// Sends the text view input that isn't a key press and reads the effect back from the note's text,
// the selection, the undo stack and the temporary attributes. Composition events go to the view
// with sendEvent, which returns after the view has handled them, so a test can check the result at
// once. Spelling marks are set either directly on a range or by loading a dictionary and running
// the pending check. Each test opens an editor of its own, but the accessible event observer is
// static and has to be cleared by the test that sets it.
void compose(QHEditorTextView &view, const QString &preedit)
{
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(&view, &event);
}

// The event carries no preedit text, so it ends a running composition and inserts the committed
// text in one delivery.
void commit(QHEditorTextView &view, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(&view, &event);
}

} // namespace

TEST(QHEditorTextViewInput, ACompositionStaysOutOfTheNoteUntilItsCommit)
{
    OpenEditor editor { QString() };
    compose(editor.view, QStringLiteral("ni"));
    EXPECT_EQ(editor.text(), QString());
    EXPECT_EQ(editor.view.preeditText(), QStringLiteral("ni"));
    // The preedit lives in the view alone: it neither changes the note nor registers an undo step.
    EXPECT_FALSE(editor.undo().canUndo());

    commit(editor.view, QStringLiteral("你好"));
    EXPECT_EQ(editor.text(), QStringLiteral("你好"));
    EXPECT_EQ(editor.view.preeditText(), QString());
    // The two committed characters take one UTF-16 unit each, so the caret stands at 2.
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 2, 0 }));
    editor.undo().undo();
    EXPECT_EQ(editor.text(), QString());
    EXPECT_FALSE(editor.undo().canUndo()) << "the commit is one undo step";
}

TEST(QHEditorTextViewInput, ACommitAfterEmptyingTheNoteIsTyped)
{
    OpenEditor editor(QStringLiteral("old text"));
    QTest::keyClick(&editor.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    ASSERT_EQ(editor.text(), QString());
    compose(editor.view, QStringLiteral("ni"));
    commit(editor.view, QStringLiteral("你"));
    EXPECT_EQ(editor.text(), QStringLiteral("你"));
}

TEST(QHEditorTextViewInput, TheInputMethodIsToldTheLineAroundTheCaret)
{
    OpenEditor editor(QStringLiteral("first\nsecond line"));
    // "first" and its line break take 6 units, so the second line starts at 6. The range runs from
    // 9 to 12, and the positions are told relative to the line: the anchor is 9 - 6 = 3 and the
    // caret 12 - 6 = 6.
    editor.view.setSelectedRange({ 9, 3 });
    EXPECT_EQ(editor.view.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("second line"));
    EXPECT_EQ(editor.view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
    EXPECT_EQ(editor.view.inputMethodQuery(Qt::ImAnchorPosition).toInt(), 3);
    EXPECT_EQ(editor.view.inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("ond"));
    EXPECT_TRUE(editor.view.inputMethodQuery(Qt::ImCursorRectangle).toRect().isValid());
}

TEST(QHEditorTextViewInput, TheAccessibleTextIsTheNoteWithCaretAndSelection)
{
    OpenEditor editor(QStringLiteral("Plan\n- [ ] call"));
    // Qt caches this interface and owns it, so the test must not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&editor.view);
    ASSERT_TRUE(accessible);
    QAccessibleTextInterface *text = accessible->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(text->text(0, text->characterCount()), editor.text());
    EXPECT_EQ(accessible->text(QAccessible::Value), editor.text());
    // The view's range is a location and a length, while the accessible selection is a start and
    // an end: 5 with length 4 is told as 5 to 9, with the cursor at the end.
    editor.view.setSelectedRange({ 5, 4 });
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(5, 9));
    EXPECT_EQ(text->cursorPosition(), 9);
    // Setting the cursor drops the selection that was there and leaves an empty range.
    text->setCursorPosition(2);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 2, 0 }));

    // A typed character is one insert event.
    QList<std::pair<QAccessible::Event, QString>> events;
    // The observer writes to a local list by reference, so it must be cleared before that list
    // goes out of scope. Testing the event's type first makes the cast to the insert event valid.
    QHEditorTextViewAccessible::setEventObserver([&](const QAccessibleEvent &event) {
        if (event.type() == QAccessible::TextInserted)
            events.append({ event.type(), static_cast<const QAccessibleTextInsertEvent &>(event).textInserted() });
    });
    QTest::keyClicks(&editor.view, QStringLiteral("x"));
    QHEditorTextViewAccessible::setEventObserver({});
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().second, QStringLiteral("x"));

    // Assistive technology edits through the view.
    accessible->editableTextInterface()->insertText(0, QStringLiteral("My "));
    // The "x" typed at position 2 made the first word "Plxan", so the check stops after "My Pl".
    EXPECT_TRUE(editor.text().startsWith(QStringLiteral("My Pl")));
}

TEST(QHEditorTextViewInput, SpellingMarksStayOutOfCodeTablesTagsAndPictures)
{
    OpenEditor editor(QStringLiteral("plain wrod\n```\nwrod\n```\n| a | b |\n| - | - |\n![wrod](pic.png) #wrodtag\n"));
    QHEditorTextView &view = editor.view;
    const QString text = editor.text();
    // A position without the attribute reads as 0, which counts as not marked.
    auto marked = [&](qsizetype at) {
        return view.temporaryAttributes().attribute(QHEditorTextView::spellingStateKey(), at).toInt() != 0;
    };
    // Begins with no marks at all, so that a mark seen below can only come from the calls in this
    // test.
    view.removeSpellingMarks({ 0, text.size() });
    // State 1 marks a range and state 0 clears it. The range at 6 with length 4 is the "wrod" of
    // the plain first line, the control case for the places that refuse a mark.
    view.setSpellingState(1, { 6, 4 });
    EXPECT_TRUE(marked(6));
    // In a code block, a table, a picture reference and a tag.
    const std::pair<QString, qsizetype> places[] = { { QStringLiteral("```\nwrod"), 4 }, { QStringLiteral("| a"), 0 },
        { QStringLiteral("wrod]"), 0 }, { QStringLiteral("wrodtag"), 0 } };
    for (const auto &[inside, offset] : places) {
        // The offset skips the part of the search text that only locates the place: the fenced
        // word is found at 11 and starts 4 later, at 15. A search text that is missing gives -1
        // plus the offset, which the assertion below catches.
        const qsizetype at = text.indexOf(inside) + offset;
        ASSERT_GE(at, offset) << inside.toStdString();
        view.setSpellingState(1, { at, 2 });
        EXPECT_FALSE(marked(at)) << inside.toStdString();
    }
    view.setSpellingState(0, { 6, 4 });
    EXPECT_FALSE(marked(6));
    // A range past the end changes nothing.
    view.setSpellingState(1, { text.size() + 3, 2 });
}

TEST(QHEditorTextViewInput, HunspellMarksMisspeltWordsWhenADictionaryIsInstalled)
{
    const std::optional<QString> dictionary = QHEditorSpelling::dictionaryPath(QStringLiteral("en_US"));
    if (!dictionary)
        GTEST_SKIP() << "no English dictionary on this machine";
    OpenEditor editor(QStringLiteral("The quick brwn fox\n"));
    QHEditorSpelling &spelling = *editor.view.spelling();
    ASSERT_TRUE(spelling.loadDictionary(*dictionary));
    EXPECT_TRUE(spelling.isCorrect(QStringLiteral("quick")));
    EXPECT_FALSE(spelling.isCorrect(QStringLiteral("brwn")));
    // Runs the outstanding check now; the marks are read right after it, without waiting for the
    // event loop.
    spelling.checkPending();
    auto marked = [&](qsizetype at) {
        return editor.view.temporaryAttributes().attribute(QHEditorTextView::spellingStateKey(), at).toInt() != 0;
    };
    // "The " takes 4 units and "quick " 6 more, so 4 is the start of the correct word and 10 that
    // of "brwn".
    EXPECT_TRUE(marked(10));
    EXPECT_FALSE(marked(4));
    // Switching the checking off also takes away the marks already set.
    editor.view.setContinuousSpellCheckingEnabled(false);
    EXPECT_FALSE(marked(10));
}

TEST(QHEditorTextViewInput, SpellingChecksOnlyTheWordsOfTheDictionarysScript)
{
    // An English word list of its own, so the test needs no installed dictionary.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("en_US"));
    // Hunspell reads a pair of files with one base name: the .aff names the encoding, and the .dic
    // starts with its word count, here 3. loadDictionary gets the path without a suffix.
    QHTest::writeFile(path + QStringLiteral(".aff"), "SET UTF-8\n");
    QHTest::writeFile(path + QStringLiteral(".dic"), "3\nthe\nquick\nfox\n");
    const QString text = QStringLiteral("The quick brwn fox 你好世界 สวัสดีครับ こんにちは 안녕하세요\n");
    OpenEditor editor(text);
    QHEditorSpelling &spelling = *editor.view.spelling();
    ASSERT_TRUE(spelling.loadDictionary(path));
    spelling.checkPending();
    const auto marked = [&](const QString &word) {
        return editor.view.temporaryAttributes()
                   .attribute(QHEditorTextView::spellingStateKey(), text.indexOf(word))
                   .toInt()
            != 0;
    };
    EXPECT_TRUE(marked(QStringLiteral("brwn")));
    // Apart from "quick", these words aren't in the list either. They stay unmarked because their
    // script isn't the dictionary's, so the checker must not report them as misspelt.
    for (const QString &word : { QStringLiteral("quick"), QStringLiteral("你好"), QStringLiteral("สวัสดี"),
             QStringLiteral("こんにちは"), QStringLiteral("안녕하세요") })
        EXPECT_FALSE(marked(word)) << word.toStdString();
}

TEST(QHEditorTextViewInput, TheMenuOverAMisspeltWordOffersHunspellsGuessesAndReplacesIt)
{
    const std::optional<QString> dictionary = QHEditorSpelling::dictionaryPath(QStringLiteral("en_US"));
    if (!dictionary)
        GTEST_SKIP() << "no English dictionary on this machine";
    OpenEditor editor(QStringLiteral("The quick brwn fox\n"));
    ASSERT_TRUE(editor.view.spelling()->loadDictionary(*dictionary));
    const auto menuAt = [&](qsizetype at) {
        // Takes the middle of one character's rectangle and adds the container's origin, since the
        // layout measures from the text container and the menu is asked for in the view's
        // coordinates.
        const QRectF rect = editor.view.editorLayout().rectsForRange({ at, 1 }).value(0);
        return std::unique_ptr<QMenu>(editor.view.menuForEvent((rect.center() + editor.view.textContainerOrigin()).toPoint(), {}));
    };
    // Position 5 lies in "quick" and 11 in "brwn". A correct word gets no guesses, so its menu
    // starts with Cut.
    const std::unique_ptr<QMenu> correct = menuAt(5);
    EXPECT_EQ(correct->actions().value(0)->text(), QStringLiteral("Cut"));

    const std::unique_ptr<QMenu> misspelt = menuAt(11);
    QAction *brown = nullptr;
    for (QAction *action : misspelt->actions())
        if (action->text() == QStringLiteral("brown"))
            brown = action;
    // The guess is looked up by its title because its rank among the suggestions is up to the
    // dictionary.
    ASSERT_NE(brown, nullptr);
    EXPECT_EQ(misspelt->actions().value(0)->text(), editor.view.spelling()->suggestions(QStringLiteral("brwn")).value(0));
    brown->trigger();
    EXPECT_EQ(editor.view.string(), QStringLiteral("The quick brown fox\n"));
}

TEST(QHEditorTextViewInput, TheFindBarUnfoldsFindsAndReplaces)
{
    OpenEditor editor(QStringLiteral("# Head\nfind me\n# Other\nFind me too\n"));
    // Folding takes the rows under the heading out of the text, so a search of the text alone
    // would miss them.
    editor.model->core()->toggleFold({ 0, 0 });
    ASSERT_FALSE(editor.text().contains(QStringLiteral("find me")));
    QTest::keyClick(&editor.view, Qt::Key_F, Qt::ControlModifier);
    QHEditorFindBar &bar = *editor.view.findBar();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(editor.text().contains(QStringLiteral("find me"))) << "the find bar searches folded rows too";
    bar.findField()->setText(QStringLiteral("find me"));
    // findNext searches on from the selection, so the caret goes to the start first. "# Head" and
    // its line break take 7 units, which puts the first match at 7.
    editor.view.setSelectedRange({ 0, 0 });
    const auto first = bar.findNext();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (QHRange { 7, 7 }));
    bar.replaceField()->setText(QStringLiteral("found"));
    // Letter case doesn't count, so "Find me" is the second match; it gets the replacement exactly
    // as written. A single undo below brings both back.
    EXPECT_EQ(bar.replaceAll(), 2);
    EXPECT_EQ(editor.text(), QStringLiteral("# Head\nfound\n# Other\nfound too\n"));
    editor.undo().undo();
    EXPECT_EQ(editor.text(), QStringLiteral("# Head\nfind me\n# Other\nFind me too\n"));
}

TEST(QHEditorTextViewInput, TheLayoutDrawsTheSelectionAndSpellingMarksOverItsBackgrounds)
{
    OpenEditor editor(QStringLiteral("```\ncode here\n```\nplain wrod\n"));
    // This is the layout manager's own set of attributes, what is drawn, and not the view's set
    // that holds the spelling state. Being a reference, it shows later changes too.
    const QHTemporaryAttributes &drawn = editor.view.layoutManager().temporaryAttributes();
    // The fence line takes 4 units, so this selects "code" and 5 lies inside it. The next
    // selection, at 20, is in "plain", and moving there must clear the drawn background at 5.
    editor.view.setSelectedRange({ 4, 4 });
    EXPECT_TRUE(drawn.attribute(QHTextAttributes::backgroundColor(), 5).isValid());
    editor.view.setSelectedRange({ 20, 2 });
    EXPECT_FALSE(drawn.attribute(QHTextAttributes::backgroundColor(), 5).isValid());
    EXPECT_TRUE(drawn.attribute(QHTextAttributes::backgroundColor(), 20).isValid());

    const qsizetype word = editor.text().indexOf(QStringLiteral("wrod"));
    editor.view.setSpellingState(1, { word, 4 });
    // The spelling state of the view arrives in the layout as an underline style, and clearing the
    // state removes the attribute altogether.
    EXPECT_EQ(drawn.attribute(QHTextAttributes::underlineStyle(), word).toInt(), 1);
    editor.view.setSpellingState(0, { word, 4 });
    EXPECT_FALSE(drawn.attribute(QHTextAttributes::underlineStyle(), word).isValid());
}
