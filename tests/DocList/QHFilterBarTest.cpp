// The filter field: callbacks only for what the user does, the two modes and the invalid border.

#include "Quillhive/DocList/QHFilterBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Writes all four callbacks into one list, so a test can check their order as well as their
// number. The callbacks hold this object's address, so it must stay where it was built.
struct Recorder {
    QHFilterBar bar;
    QStringList events;

    Recorder()
    {
        bar.onTextChange = [this](const QString &text) { events.append("change:" + text); };
        bar.onCommit = [this](const QString &text) { events.append("commit:" + text); };
        bar.onModeChange = [this](QHFilterBar::Mode mode) {
            events.append(mode == QHFilterBar::Mode::regex ? "mode:regex" : "mode:substring");
        };
        bar.onLibraryButton = [this] { events.append("library"); };
        bar.resize(300, 28);
    }
};

TEST(FilterBar, TypingAndReturnReportTheWholeTextButCodeDoesNot)
{
    Recorder r;
    EXPECT_EQ(r.bar.textField()->placeholderText(), "Filter");
    // isHidden() gives the button's own state. isVisible() would be false in any case, as the bar
    // is never shown.
    EXPECT_TRUE(r.bar.regexToggleButton()->isHidden());
    EXPECT_TRUE(r.bar.libraryButton()->isHidden());
    r.bar.textField()->setText("ab");
    r.bar.setTextAndFocus("abc");
    EXPECT_TRUE(r.events.isEmpty());
    // The cursor goes to the end so that the typed d gives abcd, whatever position the earlier
    // calls left behind.
    r.bar.textField()->setCursorPosition(3);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "d");
    QApplication::sendEvent(r.bar.textField(), &key);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(r.bar.textField(), &enter);
    EXPECT_EQ(r.events, QStringList({ "change:abcd", "commit:abcd" }));
}

TEST(FilterBar, ModesReportOnlyRealChanges)
{
    Recorder r;
    r.bar.setSupportsRegex(true);
    EXPECT_FALSE(r.bar.regexToggleButton()->isHidden());
    // Substring is already the mode, so setting it again reports nothing.
    r.bar.setMode(QHFilterBar::Mode::substring);
    EXPECT_TRUE(r.events.isEmpty());

    // On: the text stays, the placeholder changes.
    r.bar.textField()->setText("a+");
    r.bar.regexToggleButton()->click();
    EXPECT_EQ(r.events, QStringList({ "mode:regex" }));
    EXPECT_EQ(r.bar.textField()->text(), "a+");
    EXPECT_EQ(r.bar.textField()->placeholderText(), "Enter a regular expression");
    // A new substring placeholder waits for the substring mode.
    r.bar.setSubstringPlaceholder("Filter cards");
    EXPECT_EQ(r.bar.textField()->placeholderText(), "Enter a regular expression");

    // Off with text: the empty commit, then the mode.
    r.bar.regexToggleButton()->click();
    // The commit carries an empty text, which clears the filter before the mode changes. Emptying
    // the field in this way does not report a text change.
    EXPECT_EQ(r.events, QStringList({ "mode:regex", "commit:", "mode:substring" }));
    EXPECT_TRUE(r.bar.textField()->text().isEmpty());
    EXPECT_EQ(r.bar.textField()->placeholderText(), "Filter cards");

    // Off with an empty field: only the mode.
    r.events.clear();
    r.bar.regexToggleButton()->click();
    r.bar.regexToggleButton()->click();
    EXPECT_EQ(r.events, QStringList({ "mode:regex", "mode:substring" }));
}

TEST(FilterBar, InvalidPatternBorderAndDeferredLibraryButton)
{
    // Made on the heap so that it can be deleted in mid-test, while a click is still waiting.
    auto *r = new Recorder;
    r->bar.setHasInvalidRegex(true);
    EXPECT_TRUE(r->bar.textField()->styleSheet().contains("red"));
    r->bar.setHasInvalidRegex(false);
    EXPECT_FALSE(r->bar.textField()->styleSheet().contains("red"));

    r->bar.setSupportsRegex(true);
    // The callback does not run inside the click but on the next turn of the event loop, so the
    // list is still empty right after it.
    r->bar.libraryButton()->click();
    EXPECT_TRUE(r->events.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(r->events, QStringList({ "library" }));

    // Freed before the next turn: nothing is called.
    bool called = false;
    r->bar.onLibraryButton = [&] { called = true; };
    r->bar.libraryButton()->click();
    // The click above is still queued here. Deleting the bar must cancel it, or the flag would be
    // set by the events run next.
    delete r;
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
