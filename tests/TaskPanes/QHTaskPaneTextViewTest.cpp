// The task pane's growing text field offscreen, driven with keys: its own undo behind the Edit
// menu, Return as a commit or a line break, Escape and Tab, and its height line by line.

#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/TaskPanes/QHTaskPaneTextView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Puts the text field and a plain line edit into one active window and counts what the field
// reports while keys are sent to it. The line edit is there as a second place for the focus and as
// a field with an undo history of its own. Commit and cancel are optional callbacks that a test
// has to switch on, while edits are counted from the start. Menu commands go through the command
// router with the window as their starting point, so they find the field by its focus.
struct Window {
    QWidget window;
    QHTaskPaneTextView *view;
    QLineEdit *other;
    int commits = 0;
    int cancels = 0;
    int edits = 0;

    explicit Window(int minimumLines = 3)
    {
        auto *layout = new QVBoxLayout(&window);
        QFont font = QApplication::font();
        // A fixed size, whatever the application's font is.
        font.setPointSizeF(13);
        view = new QHTaskPaneTextView(font, minimumLines);
        other = new QLineEdit;
        layout->addWidget(view);
        layout->addWidget(other);
        layout->addStretch(1);
        window.resize(300, 400);
        QObject::connect(view, &QHTaskPaneTextView::edited, [this] { ++edits; });
        window.show();
        QApplication::setActiveWindow(&window);
        view->setFocus();
    }
    // Kept apart from the constructor, so a test can also see what the keys do when no callback is
    // set.
    void enableCallbacks()
    {
        view->onCommit = [this] { ++commits; };
        view->onCancel = [this] { ++cancels; };
    }
};

// An Edit menu item as the menu bar makes it, sent in the window.
struct Item {
    QAction action;
    QWidget *window;
    Item(const QString &name, QWidget *window)
        : window(window)
    {
        // The command is known by its name, such as "undo:", and the router looks for its target
        // when it is validated or sent.
        QHCommandRouter::setAction(&action, name);
    }
    bool enabled() { return QHCommandRouter::validate(&action, window); }
    bool send() { return QHCommandRouter::sendAction(&action, window); }
};

} // namespace

// The line edit is typed into first, so that it has something to undo and a command that went
// astray would show in its text.
TEST(TaskPaneTextView, UndoStaysInsideTheFieldAndTextSetByCodeIsNotUndoable)
{
    Window w;
    w.other->setText(QStringLiteral("other"));
    w.other->setFocus();
    QTest::keyClicks(w.other, QStringLiteral(" field"));
    w.view->setFocus();
    w.view->setText(QStringLiteral("Call Ann"));
    EXPECT_EQ(w.edits, 0) << "text set by code counted as an edit";
    Item undo(QStringLiteral("undo:"), &w.window);
    EXPECT_FALSE(undo.enabled()) << "text set by code is undoable";

    w.view->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.view, QStringLiteral(" now"));
    EXPECT_GT(w.edits, 0);
    EXPECT_TRUE(undo.enabled());
    EXPECT_EQ(undo.action.text(), QStringLiteral("Undo Typing"));
    // One undo takes back all four typed characters, so the typing is a single step.
    EXPECT_TRUE(undo.send());
    EXPECT_EQ(w.view->text(), QStringLiteral("Call Ann"));
    EXPECT_EQ(w.other->text(), QStringLiteral("other field")) << "the field's undo reached another field";
    Item redo(QStringLiteral("redo:"), &w.window);
    EXPECT_TRUE(redo.enabled());
    EXPECT_TRUE(redo.send());
    EXPECT_EQ(w.view->text(), QStringLiteral("Call Ann now"));

    // New text by code ends the history.
    w.view->setText(QStringLiteral("Water plants"));
    EXPECT_FALSE(undo.enabled());
}

TEST(TaskPaneTextView, KeysCommitCancelAndMoveOnAsTheFieldIsSetUp)
{
    // The text and both counts are checked for each key, so a Return that commits and also breaks
    // the line would fail.
    struct Case {
        const char *name;
        bool returnCommits;
        bool callbacks;
        Qt::Key key;
        QString text;
        int commits;
        int cancels;
        bool focusMoves;
    };
    // With returnCommits set, Return is swallowed even without a callback, and Tab leaves the
    // field. Without it both keys put their character into the text.
    const QList<Case> cases = {
        { "Return commits once", true, true, Qt::Key_Return, QStringLiteral("words"), 1, 0, false },
        { "Enter commits once", true, true, Qt::Key_Enter, QStringLiteral("words"), 1, 0, false },
        { "Return without a commit does nothing", true, false, Qt::Key_Return, QStringLiteral("words"), 0, 0, false },
        { "Return breaks the line", false, true, Qt::Key_Return, QStringLiteral("words\n"), 0, 0, false },
        { "Escape cancels", false, true, Qt::Key_Escape, QStringLiteral("words"), 0, 1, false },
        { "Tab moves on", true, true, Qt::Key_Tab, QStringLiteral("words"), 0, 0, true },
        { "Tab is a tab", false, true, Qt::Key_Tab, QStringLiteral("words\t"), 0, 0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.view->returnCommits = c.returnCommits;
        if (c.callbacks)
            w.enableCallbacks();
        w.view->setText(QStringLiteral("words"));
        w.view->moveCursor(QTextCursor::End);
        QTest::keyClick(w.view, c.key);
        EXPECT_EQ(w.view->text(), c.text);
        EXPECT_EQ(w.commits, c.commits);
        EXPECT_EQ(w.cancels, c.cancels);
        EXPECT_EQ(QApplication::focusWidget() == w.other, c.focusMoves);
    }
}

// Measures the height before, at and past the minimum of two lines.
TEST(TaskPaneTextView, TheFieldGrowsByOneLinePastItsMinimum)
{
    Window w(2);
    // The layout applies a new height when events are processed, so this comes before each
    // measurement.
    QApplication::processEvents();
    const qreal line = QFontMetricsF(w.view->font()).lineSpacing();
    const int empty = w.view->height();
    // Two lines and 12 of padding are rounded up, then the frame is added on both sides. With a
    // line spacing of 15.6 that is 43.2, so 44 plus twice the frame width.
    EXPECT_EQ(empty, int(std::ceil(2 * line + 12)) + 2 * w.view->frameWidth());
    w.view->setText(QStringLiteral("one\ntwo"));
    QApplication::processEvents();
    EXPECT_EQ(w.view->height(), empty) << "two lines of two made the field grow";
    w.view->moveCursor(QTextCursor::End);
    QTest::keyClick(w.view, Qt::Key_Return);
    QTest::keyClicks(w.view, QStringLiteral("three"));
    QApplication::processEvents();
    // Both heights were rounded up to whole numbers, so their difference can miss the line spacing
    // by less than one.
    EXPECT_NEAR(w.view->height() - empty, line, 1.0);
    QTest::keyClick(w.view, Qt::Key_Backspace);
    // With the key before it this makes six: five letters of "three" and the line break. Without
    // the sixth the empty third line would keep the field tall.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(w.view, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_EQ(w.view->height(), empty) << "the field did not shrink back";
}
