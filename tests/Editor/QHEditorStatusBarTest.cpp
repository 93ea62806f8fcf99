// The editor's status bar over real notes: the block buttons' prefixes, the heading picker, the
// word count, and the admonition group folding into "More…" when the bar is narrow.

#include "Quillhive/Editor/QHEditorStatusBar.h"

#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Tests the status bar in two settings: a bare bar built with a null editor, for what it works out
// alone, and this fixture's real editor over a note file, for what passes between bar and text.
// The usual path is to place the selection, call the bar's handler and read the text and selection
// back. The word count comes after a pause, so it is polled for and not read at once. The default
// locale and the bar's visible setting are shared by the whole process, so the tests that change
// them set them again at their end.
struct BarEditor {
    BarEditor()
    {
        // Store and index are switched before a note is opened, so that both speak of the
        // collection into which openTestNote writes the file and its index row.
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        editor.resize(900, 480);
        editor.show();
    }
    ~BarEditor()
    {
        // The editor lets go first, then each model leaves its document while both are alive.
        editor.detach();
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
    }
    void show(const QString &body)
    {
        QHDocument *document = openTestNote(collection, documents, QStringLiteral("Bar.md"), body);
        editor.attachDocument(document, NotePresentation::top());
        QHEventWait::wait(20);
    }
    QHEditorStatusBar *bar() { return editor.statusBar(); }
    QHEditorTextView *view() { return editor.textView(); }

    QHTestCollection collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    // Declared last and so destroyed first, before the documents and the collection it shows.
    QHEditorViewController editor;
};

} // namespace

TEST(EditorStatusBar, StripBlockMarkerRemovesOneMarker)
{
    // One marker includes what belongs to it: "- [x] " and "> [!TIP] " go whole, while "> - kept
    // bullet" loses only the quote. A fence takes its language along but leaves the newline, and a
    // rule leaves nothing. "#hashtag" stays because a heading needs a space after the #, which a
    // quote does not.
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("## Title"), QStringLiteral("Title") },
        { QStringLiteral("- [x] done"), QStringLiteral("done") },
        { QStringLiteral("* item"), QStringLiteral("item") },
        { QStringLiteral("12. step"), QStringLiteral("step") },
        { QStringLiteral("> [!TIP] hint"), QStringLiteral("hint") },
        { QStringLiteral(">quoted"), QStringLiteral("quoted") },
        { QStringLiteral("> - kept bullet"), QStringLiteral("- kept bullet") },
        { QStringLiteral("```swift\nx"), QStringLiteral("\nx") },
        { QStringLiteral("---  "), QString() },
        { QStringLiteral("#hashtag"), QStringLiteral("#hashtag") },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(QHEditorStatusBar::stripBlockMarker(text), expected) << text.toStdString();
}

TEST(EditorStatusBar, PrefixesSetTheBlockKindOfOneLineOrOfEachEligibleLine)
{
    BarEditor e;
    e.show(QStringLiteral("# Title\nplain\n- [ ] task\n> quote\n"));
    // Offset 2 is just behind "# ". The new marker "- " replaces the old one and is as long, so
    // the caret stays at 2.
    e.view()->setSelectedRange({ 2, 0 });
    e.bar()->applyLinePrefix(QStringLiteral("- "));
    EXPECT_EQ(e.view()->string(), QStringLiteral("- Title\nplain\n- [ ] task\n> quote\n"));
    EXPECT_EQ(e.view()->selectedRange(), (QHRange { 2, 0 }));

    // Across lines the task is skipped and the whole change is one undo step (a later click).
    QHEventWait::wait(10);
    // One short of the full length leaves out the final newline but still touches all four lines.
    e.view()->setSelectedRange({ 0, e.view()->string().size() - 1 });
    e.bar()->applyLinePrefix(QStringLiteral("1. "));
    // Title and plain become 1 and 2. The task keeps its marker and breaks the run, so the quote
    // behind it starts again at 1.
    EXPECT_EQ(e.view()->string(), QStringLiteral("1. Title\n2. plain\n- [ ] task\n1. quote\n"));
    // A single undo takes back all the numbers but keeps the "- " of the first change, so the two
    // calls are separate steps.
    e.view()->undoManager()->undo();
    EXPECT_EQ(e.view()->string(), QStringLiteral("- Title\nplain\n- [ ] task\n> quote\n"));

    // A task line alone is refused; the Task button cycles it instead.
    e.view()->setSelectedRange({ e.view()->string().indexOf(QStringLiteral("task")), 0 });
    e.bar()->applyLinePrefix(QStringLiteral("> "));
    EXPECT_TRUE(e.view()->string().contains(QStringLiteral("- [ ] task")));
    e.bar()->taskClicked();
    EXPECT_FALSE(e.view()->string().contains(QStringLiteral("- [ ] task"))) << e.view()->string().toStdString();
}

TEST(EditorStatusBar, ABlankLineGetsTheBarePrefix)
{
    BarEditor e;
    e.show(QStringLiteral("one\n  \ntwo\n"));
    // The blank line holds two spaces at offsets 4 and 5. They are replaced, not kept as an
    // indent: the six characters of "- [ ] " run from 4 to 10, and the caret moves behind them to
    // 10.
    e.view()->setSelectedRange({ 5, 0 });
    e.bar()->taskClicked();
    EXPECT_EQ(e.view()->string(), QStringLiteral("one\n- [ ] \ntwo\n"));
    EXPECT_EQ(e.view()->selectedRange(), (QHRange { 10, 0 }));
}

TEST(EditorStatusBar, HeadingPickerShowsTheCaretsLevelAndSetsIt)
{
    BarEditor e;
    e.show(QStringLiteral("### Three\nplain\n"));
    e.view()->setSelectedRange({ 2, 0 });
    e.bar()->editorSelectionDidChange();
    EXPECT_EQ(e.bar()->headingPicker()->text(), QStringLiteral("H3"));
    // Markdown headings end at level 6, so for 7 the picker falls back to the bare "H" it shows
    // for no heading.
    e.bar()->updateHeadingPicker(ParagraphType::heading(7));
    EXPECT_EQ(e.bar()->headingPicker()->text(), QStringLiteral("H"));

    e.view()->setSelectedRange({ e.view()->string().indexOf(QStringLiteral("plain")), 0 });
    // The entry is found by the number in its data and not by its title; 12 is the one that puts
    // "## " before the line.
    for (QAction *item : e.bar()->headingMenu()->actions())
        if (item->data().toInt() == 12)
            item->trigger();
    EXPECT_TRUE(e.view()->string().contains(QStringLiteral("## plain"))) << e.view()->string().toStdString();
}

TEST(EditorStatusBar, WordsAreCountedAfterThePause)
{
    // The expected "1,234 words" needs a locale that groups thousands with a comma, so the
    // machine's own must not decide.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QHEditorStatusBar bar(nullptr);
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("word"), QStringLiteral("1 words") },
        { QStringLiteral("two, words!"), QStringLiteral("2 words") },
        { QStringLiteral("w ").repeated(1234), QStringLiteral("1,234 words") },
    };
    for (const auto &[text, expected] : cases) {
        // Two calls in a row stand for fast typing: the later text replaces the earlier one, and
        // the label must come to the count of the second.
        bar.scheduleWordCount(QStringLiteral("ignored burst"));
        bar.scheduleWordCount(text);
        EXPECT_TRUE(QHEventWait::until([&] { return bar.wordCountLabel()->text() == expected; }, 3000))
            << bar.wordCountLabel()->text().toStdString();
    }
    QLocale::setDefault(QLocale::system());
}

// Typing carries the caret along with the text: the bar hears of it as of any other move, so the
// count and the heading picker follow what is typed.
TEST(EditorStatusBar, TheCountAndTheHeadingFollowTyping)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    BarEditor e;
    e.show(QStringLiteral("one two\n"));
    // The text is 8 characters long with its newline, so the caret stands on the empty last line
    // and the typed word starts a line of its own.
    e.view()->setSelectedRange({ 8, 0 });
    EXPECT_TRUE(
        QHEventWait::until([&] { return e.bar()->wordCountLabel()->text() == QStringLiteral("2 words"); }, 3000))
        << e.bar()->wordCountLabel()->text().toStdString();
    int told = 0;
    // Connected only after the caret was placed, so that move is not counted.
    QObject::connect(e.view(), &QHEditorTextView::selectionChanged, [&] { ++told; });
    QTest::keyClicks(e.view(), QStringLiteral("three"));
    // Five keys move the caret from 8 to 13.
    EXPECT_EQ(e.view()->selectedRange(), (QHRange { 13, 0 }));
    EXPECT_TRUE(
        QHEventWait::until([&] { return e.bar()->wordCountLabel()->text() == QStringLiteral("3 words"); }, 3000))
        << e.bar()->wordCountLabel()->text().toStdString();
    // At least one signal is asked for, so the view is free to report several keys together.
    EXPECT_GE(told, 1);
    // A change after the caret leaves the caret where it is; the count follows all the same.
    e.view()->setSelectedRange({ 0, 0 });
    // Changes the storage directly at the end of the text, 13, while the caret is at 0. No
    // selection change announces this edit, so the count has to hear of the text itself.
    e.view()->textStorage()->replaceCharacters({ 13, 0 }, QStringLiteral(" four five"));
    EXPECT_EQ(e.view()->selectedRange(), (QHRange { 0, 0 }));
    EXPECT_TRUE(
        QHEventWait::until([&] { return e.bar()->wordCountLabel()->text() == QStringLiteral("5 words"); }, 3000))
        << e.bar()->wordCountLabel()->text().toStdString();
    // Typed at offset 0, this turns the first line into "## one two", and the picker must show it
    // without a call from the test.
    QTest::keyClicks(e.view(), QStringLiteral("## "));
    EXPECT_TRUE(QHEventWait::until([&] { return e.bar()->headingPicker()->text() == QStringLiteral("H2"); }, 3000))
        << e.bar()->headingPicker()->text().toStdString();
    QLocale::setDefault(QLocale::system());
}

TEST(EditorStatusBar, AdmonitionsFoldIntoMoreWhenNarrowButNotInMinimalMode)
{
    // Inside a window, so that the bar may be narrower than its layout asks.
    QWidget host;
    host.resize(2000, 100);
    QHEditorStatusBar bar(nullptr, &host);
    host.show();
    // The exact threshold: at this width everything still fits, and one pixel less folds the
    // group.
    const int full = bar.fullContentWidth();
    bar.resize(full, QHEditorStatusBar::barHeight);
    EXPECT_FALSE(bar.admonitionGroup()->isHidden());
    EXPECT_TRUE(bar.overflowButton()->isHidden());
    bar.resize(full - 1, QHEditorStatusBar::barHeight);
    EXPECT_TRUE(bar.admonitionGroup()->isHidden());
    EXPECT_FALSE(bar.overflowButton()->isHidden());
    QMenu *menu = bar.makeOverflowMenu();
    EXPECT_EQ(menu->actions().size(), 5);

    bar.setMinimalMode(true);
    // Widening first makes the next line a real step from wide to narrow, so the folding is worked
    // out again in minimal mode. The group goes, but no "More…" takes its place.
    bar.resize(full + 200, QHEditorStatusBar::barHeight);
    bar.resize(full - 50, QHEditorStatusBar::barHeight);
    EXPECT_TRUE(bar.admonitionGroup()->isHidden());
    EXPECT_TRUE(bar.overflowButton()->isHidden());
    // The width stays at full - 50, so no resize helps here: leaving minimal mode must itself
    // bring "More…" back.
    bar.setMinimalMode(false);
    EXPECT_FALSE(bar.overflowButton()->isHidden());
}

TEST(EditorStatusBar, TheMenuItemHidesAndShowsTheBar)
{
    BarEditor e;
    // The setting is shared and may hold any value from before. Storing it does not move the bar;
    // applyStatusBarVisibility carries it out.
    QHEditorSettings::shared().setStatusBarVisible(true);
    e.editor.applyStatusBarVisibility();
    ASSERT_FALSE(e.bar()->isHidden());
    // The text view gets the height the bar leaves, and the whole height once the bar is hidden.
    EXPECT_EQ(e.view()->height(), e.editor.height() - QHEditorStatusBar::barHeight);
    e.bar()->setExternalLabel(QStringLiteral("External · .md"));
    EXPECT_FALSE(e.bar()->externalLabel()->isHidden());
    // An empty label hides the field, so a note of the collection leaves no gap from an external
    // file shown before.
    e.bar()->setExternalLabel(QString());
    EXPECT_TRUE(e.bar()->externalLabel()->isHidden());

    QHEditorSettings::shared().setStatusBarVisible(false);
    e.editor.applyStatusBarVisibility();
    EXPECT_TRUE(e.bar()->isHidden());
    EXPECT_EQ(e.view()->height(), e.editor.height());
    QHEditorSettings::shared().setStatusBarVisible(true);
}

TEST(EditorStatusBar, EveryButtonShowsItsSymbol)
{
    QHEditorStatusBar bar(nullptr);
    const QList<QToolButton *> buttons = bar.findChildren<QToolButton *>();
    ASSERT_FALSE(buttons.isEmpty());
    for (const QToolButton *button : buttons) {
        // The heading picker is the one button that shows text, its level.
        if (button == bar.headingPicker())
            continue;
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        EXPECT_TRUE(button->text().isEmpty()) << button->objectName().toStdString();
    }
}

TEST(EditorStatusBar, LeavingTheNoteClearsTheCountAndTheHeading)
{
    BarEditor e;
    e.show(QStringLiteral("# One two three\n"));
    e.view()->setSelectedRange({ 2, 0 });
    // The "#" is not counted as a word. Waiting for 3 first makes sure that the 0 below is a
    // change and not the starting value.
    EXPECT_TRUE(QHEventWait::until([&] { return e.bar()->wordCountLabel()->text() == QStringLiteral("3 words"); }, 3000));
    e.editor.detach(QStringLiteral("No note"));
    EXPECT_TRUE(QHEventWait::until([&] { return e.bar()->wordCountLabel()->text() == QStringLiteral("0 words"); }, 3000))
        << e.bar()->wordCountLabel()->text().toStdString();
    // Read without a wait of its own, since the count has already caught up with the detach.
    EXPECT_EQ(e.bar()->headingPicker()->text(), QStringLiteral("H"));
}
