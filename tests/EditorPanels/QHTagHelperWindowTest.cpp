/*
 * Exercises the floating tag list in two ways: through the panel's own calls, and through keys
 * typed into an editor view that opens it. A replaced catalogue source supplies the tags, a shown
 * panel lists them, and a recording delegate collects what the panel reports back. The catalogue
 * and the installed panel makers are shared state, so the tests put them back when they finish.
 * Paths must be in the catalogue before a panel is shown, since the first listing comes from what
 * is current then.
 */
#include "Quillhive/EditorPanels/QHTagHelperWindow.h"
#include "tests/EditorTextView/QHEditorTextViewTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct Recorder : QHTagHelperDelegate {
    QStringList completed;
    QStringList committed;
    int dismissed = 0;
    void tagHelperDidComplete(const QString &path) override { completed.append(path); }
    void tagHelperDidCommit(const QString &path) override { committed.append(path); }
    void tagHelperDidDismiss() override { ++dismissed; }
};

// Turns the event loop in short slices until the condition holds or the time is up. It is asked
// once more at the end, so a condition met in the last slice still counts.
bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

// The catalogue serves these inputs for as long as the fixture lives.
struct Catalogue {
    explicit Catalogue(QStringList tags, QStringList projects = {})
    {
        QHTagPathCatalog::Inputs inputs { std::move(tags), std::move(projects), {} };
        // The lambda keeps its own copy of the inputs, so the source can be read after the
        // constructor has returned.
        QHTagPathCatalog::shared().setSource([inputs] { return inputs; });
        // Setting the built paths as current gives a panel shown at once a list, without waiting
        // for the source.
        QHTagPathCatalog::shared().setCurrent(
            std::make_shared<QHTagPaths>(QHTagPaths::build(inputs.tagTexts, inputs.projectNames)));
    }
    ~Catalogue()
    {
        QHTagPathCatalog::shared().setSource(&QHTagPathCatalog::readActiveCollection);
        QHTagPathCatalog::shared().setCurrent(std::make_shared<QHTagPaths>());
    }
};

// Goes straight to the panel, so no focus is needed; the result tells whether the panel took the
// key.
bool key(QHTagHelperWindow &panel, int code)
{
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    return panel.handleKeyDown(&event);
}

struct Shown {
    QWidget parent;
    QHTagHelperWindow panel;
    Recorder recorder;
    Shown()
    {
        parent.resize(400, 300);
        parent.show();
        parent.activateWindow();
        // Set before showing, so that no report from the panel is missed.
        panel.helperDelegate = &recorder;
        panel.show(QRect(parent.mapToGlobal(QPoint(20, 20)), QSize(2, 16)), &parent);
    }
};

} // namespace

TEST(EditorPanels, PathsTakeEveryParentAndMarkThoseWithChildren)
{
    // "a/b/c" brings in "a" and "a/b" though neither was given; "x" has nothing below it and stays
    // unmarked.
    const QHTagPaths tags = QHTagPaths::build({ "a/b/c", "x" }, {});
    EXPECT_EQ(tags.allPaths, QStringList({ "a", "a/b", "a/b/c", "x" }));
    EXPECT_EQ(tags.childIndicator, QSet<QString>({ "a", "a/b" }));

    // Project names are put under "projects", and the empty name adds no path.
    const QHTagPaths projects = QHTagPaths::build({}, { "Work", "Home", "" });
    EXPECT_EQ(projects.allPaths, QStringList({ "projects", "projects/Home", "projects/Work" }));
    EXPECT_EQ(projects.childIndicator, QSet<QString>({ "projects" }));

    // "work" comes in as the parent of work/notes beside the tag Work.
    const QHTagPaths cased = QHTagPaths::build({ "Work", "work/notes" }, {});
    // Compared as sets, so the order of two paths that differ only in case is left open.
    EXPECT_EQ(QSet<QString>(cased.allPaths.cbegin(), cased.allPaths.cend()), QSet<QString>({ "Work", "work", "work/notes" }));
    EXPECT_TRUE(cased.childIndicator.contains("work"));

    QStringList many;
    for (int i = 0; i < 30; ++i)
        many.append(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    // Thirty numbered tags and these three make 33 paths, enough to run into the limit of 20.
    many.append({ "wolf", "Work", "sword" });
    const QHTagPaths listed = QHTagPaths::build(many, {});
    // Case is ignored, but the path has to start with the text: "sword" contains "wo" and is left
    // out.
    EXPECT_EQ(listed.filtered("WO"), QStringList({ "wolf", "Work" }));
    EXPECT_EQ(listed.filtered("").size(), 20);
    EXPECT_EQ(listed.filtered("").first(), "sword");
}

TEST(EditorPanels, ReturnCommitsOrCompletesAndTheArrowsStopAtTheEnds)
{
    Catalogue catalogue({ "Work", "Work/clients", "home" });
    Shown shown;
    QHTagHelperWindow &panel = shown.panel;
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.filteredPaths(), QStringList({ "home", "Work", "Work/clients" }));
    EXPECT_EQ(panel.selectedRow(), 0);
    EXPECT_TRUE(key(panel, Qt::Key_Up));
    EXPECT_EQ(panel.selectedRow(), 0);
    // Four presses in a list of three rows, so the selection has to stop at row 2.
    for (int i = 0; i < 4; ++i)
        key(panel, Qt::Key_Down);
    EXPECT_EQ(panel.selectedRow(), 2);
    EXPECT_FALSE(key(panel, Qt::Key_A));

    panel.applyFilter("work");
    EXPECT_EQ(panel.filteredPaths(), QStringList({ "Work", "Work/clients" }));
    key(panel, Qt::Key_Down);
    // "Work/clients" is more than the typed "work", so Return completes it and the panel stays.
    // "Work" matches the typed text but for case, so the next Return commits and hides.
    EXPECT_TRUE(key(panel, Qt::Key_Return));
    EXPECT_EQ(shown.recorder.completed, QStringList({ "Work/clients" }));
    EXPECT_TRUE(panel.isVisible());
    key(panel, Qt::Key_Up);
    key(panel, Qt::Key_Return);
    EXPECT_EQ(shown.recorder.committed, QStringList({ "Work" }));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(key(panel, Qt::Key_Return));

    // With nothing listed Return commits what was typed.
    panel.show(QRect(0, 0, 2, 16), &shown.parent);
    panel.applyFilter("zz");
    EXPECT_TRUE(panel.filteredPaths().isEmpty());
    key(panel, Qt::Key_Return);
    EXPECT_EQ(shown.recorder.committed.last(), "zz");

    // A click completes a path with children and commits one without; a double click commits.
    panel.show(QRect(0, 0, 2, 16), &shown.parent);
    panel.applyFilter("w");
    // "w" lists Work and Work/clients; row 1 has no children, so one click commits it.
    panel.clickRow(1);
    EXPECT_EQ(shown.recorder.committed.last(), "Work/clients");
    panel.show(QRect(0, 0, 2, 16), &shown.parent);
    // Showing again has dropped the filter "w", which is why row 0 is "home".
    panel.doubleClickRow(0);
    EXPECT_EQ(shown.recorder.committed.last(), "home");
    EXPECT_EQ(shown.recorder.dismissed, 0);
}

TEST(EditorPanels, TheParentsEventsCloseThePanelOnceAndNotAfterACommit)
{
    Catalogue catalogue({ "a", "b" });
    for (const char *road : { "minimise", "close", "deactivate" }) {
        Shown shown;
        ASSERT_TRUE(shown.panel.isVisible()) << road;
        const auto happen = [&] {
            if (QByteArray(road) == "minimise") {
                shown.parent.showMinimized();
            } else if (QByteArray(road) == "close") {
                shown.parent.close();
            } else {
                // Sent by hand, so the test doesn't depend on another window taking the focus.
                QEvent deactivate(QEvent::WindowDeactivate);
                QApplication::sendEvent(&shown.parent, &deactivate);
            }
            QApplication::processEvents();
        };
        happen();
        EXPECT_FALSE(shown.panel.isVisible()) << road;
        EXPECT_EQ(shown.recorder.dismissed, 1) << road;
        // The same event again finds the panel already hidden and must not be reported a second
        // time.
        happen();
        EXPECT_EQ(shown.recorder.dismissed, 1) << road;
    }
    // After a commit the panel is hidden but still tied: the parent's events then do nothing.
    Shown shown;
    shown.panel.applyFilter("a");
    key(shown.panel, Qt::Key_Return);
    ASSERT_EQ(shown.recorder.committed, QStringList({ "a" }));
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&shown.parent, &deactivate);
    shown.parent.close();
    EXPECT_EQ(shown.recorder.dismissed, 0);
}

TEST(EditorPanels, AShowingTakesTheFreshPathsWhenTheyArrive)
{
    Catalogue catalogue({ "old" });
    Shown shown;
    EXPECT_EQ(shown.panel.filteredPaths(), QStringList({ "old" }));
    QHTagPathCatalog::shared().setSource([] { return QHTagPathCatalog::Inputs { { "new", "newer" }, {}, {} }; });
    shown.panel.show(QRect(0, 0, 2, 16), &shown.parent);
    // The filter is set before the new paths have to be there. "old" doesn't match it, so the two
    // expected rows can come only from the new source.
    shown.panel.applyFilter("ne");
    EXPECT_TRUE(waitUntil([&] { return shown.panel.filteredPaths() == QStringList({ "new", "newer" }); }));
    EXPECT_EQ(shown.panel.currentFilter(), "ne");
}

TEST(EditorPanels, HashInARealTextViewOpensTheInstalledPanel)
{
    Catalogue catalogue({ "work", "home" });
    QHTagHelperWindow *made = nullptr;
    QHEditorPanelMakers::installed().tagHelper = [&made] {
        auto panel = std::make_unique<QHTagHelperWindow>();
        // The editor receives the panel itself; this plain pointer is good only while the editor
        // lives, hence the inner block.
        made = panel.get();
        return panel;
    };
    {
        QHEditorTextViewTest::OpenEditor editor { QString() };
        QTest::keyClicks(&editor.view, QStringLiteral("#wo"));
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isVisible());
        EXPECT_EQ(made->filteredPaths(), QStringList({ "work" }));
        // The first Return completes "wo" to "work" and leaves the panel up; the second commits,
        // adds a space and closes it.
        QTest::keyClick(&editor.view, Qt::Key_Return);
        EXPECT_EQ(editor.text(), "#work");
        EXPECT_TRUE(made->isVisible());
        QTest::keyClick(&editor.view, Qt::Key_Return);
        EXPECT_EQ(editor.text(), "#work ");
        EXPECT_FALSE(made->isVisible());
    }
    // The maker refers to the local pointer above, so it must be gone before the test returns.
    QHEditorPanelMakers::installed() = {};
}
