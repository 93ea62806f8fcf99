// The project picker over the projects that a real index's tasks name, driven by the keys its
// opener forwards, with the prompts answered by a presenter.

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHTaskProjectRegistry.h"
#include "Quillhive/TaskWidgets/QHProjectPickerPanel.h"
#include "Quillhive/Widgets/QHTextPrompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Both callbacks append to one list, so a test can check the order between them as well as their
// content: a choice must come before the dismissal that follows it. A test that opens the panel
// again clears the list first.
struct Recorder : QHProjectPickerDelegate {
    void projectPickerDidChoose(const QHProjectPickerChoice &choice) override
    {
        heard.append(QStringLiteral("choose ") + choice.path);
    }
    void projectPickerDidDismiss() override { heard.append(QStringLiteral("dismiss")); }
    QStringList heard;
};

class QHProjectPickerPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context lives only until SetUp returns. Nothing later in a test holds it, so the
        // panel sees these tasks through the registry alone.
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        auto note = QHNote::create("n");
        context->insert(note);
        // No task names "work" itself; it is known only as the parent of two paths. The top level
        // therefore shows two projects, "home" and "work", and only "work" has something beneath
        // it. The children are inserted as ops, api but expected as api, ops, so the order of
        // insertion must not show in the rows.
        const char *const projects[] = { "work/ops", "work/api", "home" };
        for (const char *project : projects) {
            auto task = QHTask::create(QUuid::createUuid(), "t", 0);
            task->setProject(QString::fromUtf8(project));
            task->setNote(note);
            context->insert(task);
        }
        context->save();
        QHProjectRegistry::setRegistered(std::make_shared<QHTaskProjectRegistry>());
        window.setGeometry(100, 100, 400, 300);
        window.show();
        panel.pickerDelegate = &recorder;
    }
    void TearDown() override
    {
        // The registry and both presenters are static and outlive the fixture. The presenters set
        // in a test capture its local variables by reference, so they must be gone before another
        // test can raise a prompt.
        QHProjectRegistry::setRegistered(nullptr);
        QHTextPrompt::setPresenter({});
        QHAlert::setPresenter({});
    }

    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
    // function returning void. The wait matters because the rows may not be there yet when show()
    // returns.
    void open()
    {
        panel.show(QRect(120, 140, 1, 16), &window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.hasLoaded(); }));
    }
    // Hands the event straight to the panel, as an opener does that keeps the keyboard focus. The
    // result says whether the panel used the key; false means that the opener may handle it
    // itself.
    bool key(int code, const QString &text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        return panel.handleKey(&event);
    }
    // Sends one key press per character, with no key code, so only the text can tell the panel
    // what was typed. The call stands to the left of && so that every character is sent even after
    // one was refused.
    bool type(const QString &text)
    {
        bool used = true;
        for (const QChar c : text)
            used = key(0, QString(c)) && used;
        return used;
    }

    QWidget window;
    QHProjectPickerPanel panel;
    Recorder recorder;
};

} // namespace

TEST_F(QHProjectPickerPanelTest, SlashDrillsIntoWorkWhereTypingNarrowsItsProjects)
{
    open();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.rowTitles(), (QStringList { "New Project…", "home", "work" }));
    EXPECT_EQ(panel.rowDetails(), (QStringList { "", "", "›" }));
    EXPECT_EQ(panel.selectedRow(), 1) << "the first project";
    // Three rows of 28 and a fixed 36 make 120. A change in the number of rows or in the row
    // height has to be followed here.
    EXPECT_EQ(panel.height(), 3 * 28 + 36);

    EXPECT_TRUE(key(Qt::Key_Slash, "/")) << "home has no sub-projects: used, nothing happens";
    EXPECT_EQ(panel.drillPrefix(), QString());
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Slash, "/"));
    EXPECT_EQ(panel.drillPrefix(), QStringLiteral("work"));
    EXPECT_EQ(panel.rowTitles(), (QStringList { "New Project…", "… up to all projects", "work — this project", "api", "ops" }));
    // The selection passes over the three fixed rows and lands on "api", just as it passes over
    // "New Project…" at the top level.
    EXPECT_EQ(panel.selectedRow(), 3);
    EXPECT_EQ(panel.filterLabelText(), QStringLiteral("work/  Type to filter…"));

    // The filter looks at the whole path: "w" keeps both.
    EXPECT_TRUE(type("w"));
    // Neither "api" nor "ops" contains a "w", but "work/api" and "work/ops" do. mid(3) leaves the
    // three fixed rows out of the comparison.
    EXPECT_EQ(panel.rowTitles().mid(3), (QStringList { "api", "ops" }));
    EXPECT_TRUE(key(Qt::Key_Backspace));
    // The match ignores case, while the label below shows the filter as it was typed. "work/api"
    // contains no "op" and drops out.
    EXPECT_TRUE(type("Op"));
    EXPECT_EQ(panel.rowTitles().mid(3), QStringList { "ops" });
    EXPECT_EQ(panel.filterLabelText(), QStringLiteral("work/  Op"));
    EXPECT_FALSE(key(Qt::Key_Space, " ")) << "a space goes back to the opener";
    EXPECT_FALSE(key(Qt::Key_A, "a", Qt::ControlModifier));

    // Nothing moved the selection after the filter changed, so Return also shows that filtering
    // leaves the remaining project selected.
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(recorder.heard, (QStringList { "choose work/ops", "dismiss" }));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(key(Qt::Key_Down)) << "a hidden panel uses no key";

    // It opens again where it was left, with the filter cleared; Escape climbs, then closes.
    recorder.heard.clear();
    open();
    EXPECT_EQ(panel.drillPrefix(), QStringLiteral("work"));
    EXPECT_EQ(panel.filterText(), QString());
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_EQ(panel.drillPrefix(), QString());
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(recorder.heard, QStringList { "dismiss" });
}

TEST_F(QHProjectPickerPanelTest, ControlReturnChoosesTheSelectedProjectOrTheTypedPath)
{
    open();
    // Moves from "home" to "work". Return alone would drill into a project with children; with
    // Control it chooses that project.
    key(Qt::Key_Down);
    EXPECT_TRUE(key(Qt::Key_Return, QString(), Qt::ControlModifier));
    EXPECT_EQ(recorder.heard, (QStringList { "choose work", "dismiss" })) << "work itself, though it has children";

    recorder.heard.clear();
    open();
    // No known path contains "ab", so only "New Project…" is left. With no project to select,
    // Control+Return takes the filter text itself as the path.
    type("ab");
    EXPECT_EQ(panel.rowTitles(), QStringList { "New Project…" });
    EXPECT_TRUE(key(Qt::Key_Return, QString(), Qt::ControlModifier));
    EXPECT_EQ(recorder.heard, (QStringList { "choose ab", "dismiss" }));
    EXPECT_FALSE(QHProjectRegistry::registered()->allKnownNames().contains(QStringLiteral("ab")))
        << "a typed path is not registered";
}

TEST_F(QHProjectPickerPanelTest, NewProjectRegistersTheNameUnlessItIsKnownInAnyCase)
{
    QStringList asked;
    // The answers and buttons are used up in step, one pair per prompt. The first name is trimmed
    // and put beneath "work", the second is refused as known, and the third prompt is cancelled
    // with button 1. takeFirst() needs a list that is not empty, so a fourth prompt would need
    // another pair.
    QStringList answers { " web ", "WORK/OPS", "" };
    QList<int> buttons { 0, 0, 1 };
    // Stands in for the dialog: it notes what the user would read, fills in the text and returns
    // the index of the pressed button.
    QHTextPrompt::setPresenter([&](QHTextPrompt &prompt) {
        asked.append(prompt.alert.messageText + " | " + prompt.alert.informativeText + " | " + prompt.placeholder);
        prompt.text = answers.takeFirst();
        return buttons.takeFirst();
    });
    QStringList alerts;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText + " | " + alert.informativeText);
        return 0;
    });

    open();
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(panel.drillPrefix(), QStringLiteral("work")) << "Return drills into a project with children";
    EXPECT_TRUE(key(Qt::Key_Up) && key(Qt::Key_Up) && key(Qt::Key_Up));
    EXPECT_EQ(panel.selectedRow(), 0) << "Up stops on the first row";
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(asked.value(0),
        QStringLiteral("New Project | Enter a sub-project name beneath `work/`: | sub-project"));
    EXPECT_EQ(recorder.heard, (QStringList { "choose work/web", "dismiss" }));
    EXPECT_TRUE(QHProjectRegistry::registered()->allKnownNames().contains(QStringLiteral("work/web")));

    // Known now: the next opening lists it; a known name in another case is refused, then the
    // prompt asks again and Cancel leaves the panel as it was.
    recorder.heard.clear();
    // The panel is still inside "work", where the name was added, so the three fixed rows come
    // first again.
    open();
    EXPECT_EQ(panel.rowTitles().mid(3), (QStringList { "api", "ops", "web" }));
    // Escape climbs to the top level and selects "home" in row 1. One Up then reaches "New
    // Project…", and the prompt now uses the wording for a whole path instead of a sub-project.
    key(Qt::Key_Escape);
    EXPECT_EQ(panel.selectedRow(), 1);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    // Two equal entries: the prompt whose answer was refused, and the one that came up again after
    // the alert.
    EXPECT_EQ(asked.mid(1),
        (QStringList { "New Project | Enter a project name (use `/` for sub-projects): | my-project",
            "New Project | Enter a project name (use `/` for sub-projects): | my-project" }));
    EXPECT_EQ(alerts,
        QStringList { "Project Exists | A project named \"WORK/OPS\" already exists. Choose a different name." });
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(recorder.heard.isEmpty());
}

TEST_F(QHProjectPickerPanelTest, AClickElsewhereInTheApplicationClosesIt)
{
    open();
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(10, 40));
    EXPECT_TRUE(panel.isVisible()) << "a click inside stays";
    // The event goes to the window and not to the panel, so the panel has to notice clicks that
    // other widgets of the application receive.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(recorder.heard.last(), QStringLiteral("dismiss"));
}
