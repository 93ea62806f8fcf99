// The command palette: which commands the catalogue offers for a line and a document, how typing
// after the "/" narrows them, and the floating list that the editor drives by keys.

#include "QHEditorTextViewTestSupport.h"

#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/EditorTextView/QHCommandCatalogue.h"
#include "Quillhive/EditorTextView/QHCommandPaletteWindow.h"
#include "Quillhive/EditorTextView/QHEditorTextViewPanels.h"

#include <QKeyEvent>
#include <QTest>

namespace {

QStringList labels(const QList<QHCommandItem> &items)
{
    QStringList found;
    for (const QHCommandItem &item : items)
        found.append(item.label);
    return found;
}

// The flags go by position. The seventh is nativeTaskAttributes: clearing that field further down
// leaves no task command at all.
QHEditorCapabilities onlyNativeTaskAttributes()
{
    return QHEditorCapabilities(false, false, false, false, false, false, true, false);
}

// Keeps the ids of chosen commands in order, and counts dismissals separately, because a choice
// may or may not close the palette.
struct RecordingDelegate : QHCommandPaletteDelegate {
    void commandPaletteDidSelect(const QHCommandItem &item) override { chosen.append(item.id); }
    void commandPaletteDidDismiss() override { ++dismissals; }
    QStringList chosen;
    int dismissals = 0;
};

// Hands the key to the palette without going through focus; false means that the palette left it
// for the editor.
bool press(QHCommandPaletteWindow &palette, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    return palette.handleKeyDown(&event);
}

} // namespace

TEST(QHCommandCatalogue, TheFilterKeepsCommandsWithAWordStartingWithIt)
{
    const QHEditorCapabilities all = QHEditorCapabilities::all();
    const auto general = QHCommandContext::general;
    const auto task = QHCommandContext::task;
    // A word anywhere in the label counts: "h" finds Hide in "Show or Hide Properties" and History
    // in "Version History". Case is ignored, and the same "today" gives different commands for a
    // task and for a general line. "due d" finds nothing, since no single word can start with text
    // that holds a space.
    const struct {
        QString filter;
        QHCommandContext context;
        QStringList expected;
    } cases[] = {
        { QStringLiteral("h"), general,
            { QStringLiteral("Heading 1"), QStringLiteral("Heading 2"), QStringLiteral("Heading 3"),
                QStringLiteral("Horizontal Rule"), QStringLiteral("Show or Hide Properties"),
                QStringLiteral("Version History") } },
        { QStringLiteral("1"), general, { QStringLiteral("Heading 1") } },
        { QStringLiteral("TODAY"), task, { QStringLiteral("Schedule: Today") } },
        { QStringLiteral("today"), general, { QStringLiteral("Today's Daily Note"), QStringLiteral("Today's Date") } },
        { QStringLiteral("prio"), task,
            { QStringLiteral("Priority: High"), QStringLiteral("Priority: Low"), QStringLiteral("Priority: Medium") } },
        { QStringLiteral("due d"), task, {} },
    };
    // The filter is printed on failure, since the rows share this one check.
    for (const auto &c : cases)
        EXPECT_EQ(labels(QHCommandCatalogue::listing(c.filter, c.context, all)), c.expected) << c.filter.toStdString();
}

TEST(QHCommandCatalogue, TheDocumentsCapabilitiesDecideWhatIsOffered)
{
    const QHEditorCapabilities all = QHEditorCapabilities::all();
    EXPECT_EQ(QHCommandCatalogue::listing(QString(), QHCommandContext::task, all).size(), 12)
        << "every task command but the outline row's";
    // Both counts follow the catalogue, so adding or removing a command there means changing them
    // here.
    EXPECT_EQ(QHCommandCatalogue::listing(QString(), QHCommandContext::general, all).size(), 19);

    // One flag is turned off in a full set, so the missing Table command can be put down to that
    // flag alone.
    QHEditorCapabilities noTables = all;
    noTables.tables = false;
    EXPECT_FALSE(labels(QHCommandCatalogue::listing(QString(), QHCommandContext::general, noTables))
                     .contains(QStringLiteral("Table")));

    const QHEditorCapabilities outline = onlyNativeTaskAttributes();
    EXPECT_EQ(labels(QHCommandCatalogue::listing(QString(), QHCommandContext::task, outline)),
        QStringList { QStringLiteral("Row Attributes…") });
    // Clearing the last flag empties the task list, while general lines still have the commands
    // that need no capability.
    QHEditorCapabilities none = outline;
    none.nativeTaskAttributes = false;
    EXPECT_FALSE(QHCommandCatalogue::hasAvailableCommands(QHCommandContext::task, none));
    EXPECT_TRUE(QHCommandCatalogue::hasAvailableCommands(QHCommandContext::general, none)) << "line prefixes";
}

TEST(QHCommandPaletteWindow, KeysMoveChooseAndCloseAndTaskCommandsKeepItUp)
{
    QHCommandPaletteWindow palette;
    RecordingDelegate delegate;
    palette.paletteDelegate = &delegate;
    // The anchor is a rectangle one wide and 16 high, the shape of a caret, and there is no parent
    // widget.
    palette.show(QHCommandContext::task, QHEditorCapabilities::all(), QRect(100, 100, 1, 16), nullptr);
    ASSERT_TRUE(palette.isVisible());
    // Twelve commands are listed here, but the height stops at eight rows: 8 * 28 + 12 = 236.
    EXPECT_EQ(palette.height(), 8 * 28 + 12) << "eight rows show, the rest scroll";

    palette.updateFilter(QStringLiteral("prio"));
    // Three rows give 3 * 28 = 84, plus 12 as before, plus 24 that appear once a filter is typed:
    // 120 in all.
    EXPECT_EQ(palette.height(), 3 * 28 + 12 + 24);
    // Up is taken even though there is nowhere to go, so it doesn't move the editor's caret.
    // Return then picks the first of High, Low and Medium.
    EXPECT_TRUE(press(palette, Qt::Key_Up)) << "the first row stays selected";
    EXPECT_TRUE(press(palette, Qt::Key_Return));
    EXPECT_EQ(delegate.chosen, QStringList { QStringLiteral("priority-high") });
    EXPECT_TRUE(palette.isVisible()) << "a priority leaves the palette up";
    EXPECT_EQ(delegate.dismissals, 0);

    palette.updateFilter(QStringLiteral("zzz"));
    // With no rows left, the 12 and the filter's 24 remain.
    EXPECT_EQ(palette.height(), 36);
    EXPECT_FALSE(press(palette, Qt::Key_A)) << "other keys go to the editor";
    EXPECT_TRUE(press(palette, Qt::Key_Return));
    EXPECT_FALSE(palette.isVisible()) << "Return on an empty list closes it";
    EXPECT_EQ(delegate.dismissals, 1);
    EXPECT_FALSE(press(palette, Qt::Key_Escape)) << "a hidden palette takes no keys";

    palette.show(QHCommandContext::general, QHEditorCapabilities::all(), QRect(100, 100, 1, 16), nullptr);
    // This lists the three headings, so one Down selects Heading 2.
    palette.updateFilter(QStringLiteral("head"));
    EXPECT_TRUE(press(palette, Qt::Key_Down));
    EXPECT_TRUE(press(palette, Qt::Key_Return));
    EXPECT_EQ(delegate.chosen.last(), QStringLiteral("heading2"));
    EXPECT_FALSE(palette.isVisible());
    // The counter runs on from the first showing: one for the empty list, one for this choice,
    // because a general command closes the palette.
    EXPECT_EQ(delegate.dismissals, 2);
}

TEST(QHCommandPaletteWindow, TypedInTheEditorItNarrowsAndItsChoiceRewritesTheLine)
{
    using namespace QHEditorTextViewTest;
    QHEditorPanelMakers::installed().commandPalette = [] { return std::make_unique<QHCommandPaletteWindow>(); };
    {
        OpenEditor editor(QStringLiteral("Title "));
        QTest::keyClicks(&editor.view, QStringLiteral("/"));
        // The cast gives access to listedLabels and is null if another kind of palette was made.
        // The editor's state holds the palette, so the pointer is used only inside this block.
        auto *palette = dynamic_cast<QHCommandPaletteWindow *>(editor.view.panelState().madeCommandPalette());
        ASSERT_TRUE(palette);
        // The palette may come up only after the event loop has run, so its visibility is waited
        // for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return palette->isVisible(); }));
        QTest::keyClicks(&editor.view, QStringLiteral("head"));
        EXPECT_EQ(palette->listedLabels(),
            (QStringList { QStringLiteral("Heading 1"), QStringLiteral("Heading 2"), QStringLiteral("Heading 3") }));
        // The keys go to the editor view, which passes them on while the palette is up.
        QTest::keyClick(&editor.view, Qt::Key_Down);
        QTest::keyClick(&editor.view, Qt::Key_Return);
        // The typed "/head" has gone from the line and "## " stands in front of it.
        EXPECT_EQ(editor.text(), QStringLiteral("## Title "));
        EXPECT_FALSE(palette->isVisible());
    }
    // Later tests must not find this maker still installed.
    QHEditorPanelMakers::installed() = {};
}

TEST(QHCommandPaletteWindow, ItsWindowCommandsRunAsTheirMenuItemsAndOnlyEnabledOnesAreListed)
{
    using namespace QHEditorTextViewTest;
    QHEditorPanelMakers::installed().commandPalette = [] { return std::make_unique<QHCommandPaletteWindow>(); };
    {
        OpenEditor editor(QStringLiteral("Title "));
        QStringList sent;
        bool snapshotsEnabled = true;
        // Makes a handler that notes its action's name. The name is captured by value because the
        // parameter ends with the call. The empty second function sets no condition, and these
        // commands are offered all the same.
        const auto recording = [&sent](const QString &action) {
            return QHCommandRouter::Handler { [&sent, action](QAction *) { sent.append(action); }, {} };
        };
        // The handlers are tied to the view. The one for snapshots also has an enabling function,
        // which reads the local flag, so changing the flag later changes what is offered. They
        // refer to locals of this block, which must still exist when keys are sent.
        QHCommandRouter::registerHandlers(&editor.view,
            {
                { QStringLiteral("saveSnapshot:"),
                    { [&sent](QAction *) { sent.append(QStringLiteral("saveSnapshot:")); },
                        [&snapshotsEnabled](QAction *) { return snapshotsEnabled; } } },
                { QStringLiteral("showVersionHistory:"), recording(QStringLiteral("showVersionHistory:")) },
                { QStringLiteral("addPropertyFromPalette:"), recording(QStringLiteral("addPropertyFromPalette:")) },
                { QStringLiteral("toggleNoteProperties:"), recording(QStringLiteral("toggleNoteProperties:")) },
            });
        // Each typed text must narrow the list to one command. "/hide" does so by a word in the
        // middle of its label.
        const struct {
            QString typed;
            QString label;
            QString action;
        } commands[] = {
            { QStringLiteral("/save"), QStringLiteral("Save Snapshot"), QStringLiteral("saveSnapshot:") },
            { QStringLiteral("/version"), QStringLiteral("Version History"), QStringLiteral("showVersionHistory:") },
            { QStringLiteral("/add"), QStringLiteral("Add Property"), QStringLiteral("addPropertyFromPalette:") },
            { QStringLiteral("/hide"), QStringLiteral("Show or Hide Properties"),
                QStringLiteral("toggleNoteProperties:") },
        };
        // One editor serves all four commands, so each round has to leave the line as it found it.
        for (const auto &command : commands) {
            QTest::keyClicks(&editor.view, command.typed);
            auto *palette = dynamic_cast<QHCommandPaletteWindow *>(editor.view.panelState().madeCommandPalette());
            ASSERT_TRUE(palette);
            ASSERT_TRUE(QTest::qWaitFor([&] { return palette->isVisible(); }));
            EXPECT_EQ(palette->listedLabels(), QStringList { command.label });
            QTest::keyClick(&editor.view, Qt::Key_Return);
            EXPECT_EQ(sent, QStringList { command.action }) << command.label.toStdString();
            EXPECT_EQ(editor.text(), QStringLiteral("Title ")) << "the typed command goes";
            // Emptied so that the next round compares against its own action alone.
            sent.clear();
        }

        // A command whose menu item is disabled is not offered.
        snapshotsEnabled = false;
        // "/s" fits Save Snapshot as well as Show or Hide Properties. The second must still be
        // listed, which shows that the first is missing because it is disabled and not because the
        // list is empty.
        QTest::keyClicks(&editor.view, QStringLiteral("/s"));
        auto *palette = dynamic_cast<QHCommandPaletteWindow *>(editor.view.panelState().madeCommandPalette());
        ASSERT_TRUE(QTest::qWaitFor([&] { return palette->isVisible(); }));
        EXPECT_FALSE(palette->listedLabels().contains(QStringLiteral("Save Snapshot")));
        EXPECT_TRUE(palette->listedLabels().contains(QStringLiteral("Show or Hide Properties")));
        // Escape leaves the palette without running a command, so nothing has been recorded.
        QTest::keyClick(&editor.view, Qt::Key_Escape);
        EXPECT_TRUE(sent.isEmpty());
    }
    QHEditorPanelMakers::installed() = {};
}
