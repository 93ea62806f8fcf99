// Typed triggers and the helper panels they open, over a real note with panels that record what
// they are shown and answer like the real ones: "[[" note links, "#" tags, "@" dates, the "/"
// palette and its commands, and the task metadata that the pickers write.

#include "QHEditorTextViewTestSupport.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/EditorTextView/QHEditorTextViewPanels.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace QHEditorTextViewTest;

namespace {

// Shared by the fake panels: what each was asked.
template <typename Base> struct FakePanel : Base {
    // Visibility is a plain flag that show sets and orderOut clears, so the fakes need no window
    // of their own.
    bool isVisible() const override { return visible; }
    void detach() override { ++detaches; }
    void orderOut() override { visible = false; }
    bool visible = false;
    int shows = 0;
    int detaches = 0;
};

// Offers three fixed tag paths and keeps each filter it was given. A path matches when it starts
// with the filter, whatever the case: "wo" leaves "work" and "work/home", "z" leaves none.
struct FakeTagHelper : FakePanel<QHTagHelperPanel> {
    void reloadPaths() override { }
    void applyFilter(const QString &filter) override
    {
        filters.append(filter);
        filtered.clear();
        for (const QString &path : paths) {
            if (path.toLower().startsWith(filter.toLower()))
                filtered.append(path);
        }
    }
    QStringList filteredPaths() const override { return filtered; }
    // Starts with the empty filter, so filteredPaths holds all the paths until the view narrows
    // them.
    void show(const QRect &, QWidget *) override
    {
        visible = true;
        ++shows;
        applyFilter(QString());
    }
    // orderOut hides without a word, while dismiss also tells the delegate. The panel is hidden
    // first, so a delegate that asks finds it no longer visible.
    void dismiss() override
    {
        orderOut();
        helperDelegate->tagHelperDidDismiss();
    }
    // False means the key wasn't used, so it remains the text view's to handle.
    bool handleKeyDown(QKeyEvent *) override { return false; }

    QStringList paths { QStringLiteral("project"), QStringLiteral("work"), QStringLiteral("work/home") };
    QStringList filtered;
    QStringList filters;
};

// Records which note was left out of the list and what text was searched for, and can submit that
// text itself.
struct FakeBacklinkHelper : FakePanel<QHBacklinkHelperPanel> {
    void show(
        const std::optional<QUuid> &excluded, const std::optional<ExternalContext> &, const QRect &, QWidget *) override
    {
        visible = true;
        ++shows;
        excluding = excluded;
    }
    void setSearchText(const QString &text) override { search = text; }
    void updateResults(const QString &) override { }
    void dismiss() override
    {
        orderOut();
        helperDelegate->backlinkHelperDidDismiss();
    }
    // Return with no row chosen submits the search text, as the real helper does.
    bool handleKeyDown(QKeyEvent *event) override
    {
        // Other keys, and Return with nothing to submit, are left to the text view.
        if (event->key() != Qt::Key_Return || search.isEmpty())
            return false;
        // The text goes to the delegate while the helper is still open; the dismissal follows as a
        // separate message.
        helperDelegate->backlinkHelperDidCommitText(search);
        dismiss();
        return true;
    }

    std::optional<QUuid> excluding;
    QString search;
};

// Keeps the latest day allowed and the caption it was shown with. It doesn't enforce that limit; a
// test calls pick with the day it wants.
struct FakeDatePicker : FakePanel<QHDatePickerPanel> {
    void show(const std::optional<QDate> &latestDay, const QString &shownCaption, const QRect &, QWidget *) override
    {
        visible = true;
        ++shows;
        latest = latestDay;
        caption = shownCaption;
    }
    void dismiss() override
    {
        orderOut();
        pickerDelegate->datePickerDidDismiss();
    }
    bool handleKeyDown(QKeyEvent *) override { return false; }
    // A pick hides the panel without dismiss, so the delegate hears of the picked day and of no
    // dismissal.
    void pick(const QDate &date)
    {
        pickerDelegate->datePickerDidPick(date);
        orderOut();
    }

    std::optional<QDate> latest;
    QString caption;
};

// Claims to have commands for any context and records each filter. A test runs a command through
// choose, which passes on whatever item it is given, whether or not it fits the filter.
struct FakePalette : FakePanel<QHCommandPalettePanel> {
    bool hasCommands(QHCommandContext, const QHEditorCapabilities &) const override { return true; }
    void show(QHCommandContext shownContext, const QHEditorCapabilities &, const QRect &, QWidget *) override
    {
        visible = true;
        ++shows;
        context = shownContext;
    }
    void updateFilter(const QString &filter) override { filters.append(filter); }
    // Only Escape is used here. Letters fall through to the text view, which types them and hands
    // the new filter back through updateFilter.
    bool handleKeyDown(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Escape)
            return false;
        orderOut();
        paletteDelegate->commandPaletteDidDismiss();
        return true;
    }
    // A commit: the command, then the close, unless a task command keeps the palette up.
    void choose(const QHCommandItem &item)
    {
        paletteDelegate->commandPaletteDidSelect(item);
        using Kind = QHCommandAction::Kind;
        // Both conditions are needed: a priority set from the task context keeps the palette up,
        // while picking contexts from that same context, or a link from the general one, closes it
        // and reports the dismissal.
        const bool staysUp = item.context == QHCommandContext::task
            && (item.action.kind == Kind::insertMetadata || item.action.kind == Kind::schedule);
        if (!staysUp) {
            orderOut();
            paletteDelegate->commandPaletteDidDismiss();
        }
    }

    QHCommandContext context = QHCommandContext::general;
    QStringList filters;
};

// The panels the text view made in the running test.
struct Made {
    // These pointers don't own anything: each maker hands its panel over as a unique_ptr, so a
    // pointer is only good while the panel's owner lives. Null means that the running test hasn't
    // made that panel yet.
    FakeTagHelper *tag = nullptr;
    FakeBacklinkHelper *backlink = nullptr;
    FakeDatePicker *date = nullptr;
    FakePalette *palette = nullptr;
    QHContextPickerPanel *context = nullptr;
};
// Lives outside the fixture so that the makers, which capture nothing, can write to it.
Made made;

// Puts recording panels in the place of the real ones for each test. The makers run only when the
// text view asks for a panel, and each notes the new panel in made before giving it away.
class QHEditorTextViewPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops the pointers of the test before, whose panels are gone, so that a null check
        // speaks for this test alone.
        made = {};
        QHEditorPanelMakers &makers = QHEditorPanelMakers::installed();
        makers.tagHelper = [] {
            auto panel = std::make_unique<FakeTagHelper>();
            made.tag = panel.get();
            return panel;
        };
        makers.backlinkHelper = [] {
            auto panel = std::make_unique<FakeBacklinkHelper>();
            made.backlink = panel.get();
            return panel;
        };
        makers.datePicker = [] {
            auto panel = std::make_unique<FakeDatePicker>();
            made.date = panel.get();
            return panel;
        };
        makers.commandPalette = [] {
            auto panel = std::make_unique<FakePalette>();
            made.palette = panel.get();
            return panel;
        };
        // The context picker is the real panel, not a fake, so its rows, ticks, filter and key
        // handling are tested as they are.
        makers.contextPicker = [] {
            auto panel = std::make_unique<QHContextPickerPanel>();
            made.context = panel.get();
            return panel;
        };
    }
    // Makers and alert presenter are process-wide. Some presenters hold references to a test's
    // locals, so they must not stay installed for the next test.
    void TearDown() override
    {
        QHEditorPanelMakers::installed() = {};
        QHAlert::setPresenter({});
    }
};

// Builds a palette item in which only the context and the action matter here; the id and label are
// fillers.
QHCommandItem command(QHCommandAction action, QHCommandContext context = QHCommandContext::general)
{
    return { QStringLiteral("id"), QStringLiteral("label"), QString(), context, action };
}

QHCommandItem command(QHCommandAction::Kind kind)
{
    return command(QHCommandAction { kind });
}

// Types "/" and waits until the palette has opened.
void openPalette(OpenEditor &editor)
{
    QTest::keyClicks(&editor.view, QStringLiteral("/"));
    // The panel is made when the slash is typed but shown later by a delayed task, so the wait has
    // to run the event loop until it is visible.
    ASSERT_TRUE(made.palette);
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.palette->visible; }));
}

// The transient messages on screen.
QStringList shownMessages()
{
    QStringList texts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Qt::ToolTip is made of several bits, some of them shared with other window types.
        // Comparing the masked flags with the whole value keeps ordinary windows out, which a test
        // for any common bit would let in.
        if (widget->isVisible() && (widget->windowFlags() & Qt::ToolTip) == Qt::ToolTip) {
            for (const QLabel *label : widget->findChildren<QLabel *>())
                texts.append(label->text());
        }
    }
    return texts;
}

} // namespace

// ---- Note links ----

TEST_F(QHEditorTextViewPanels, NoteLinkPicksWriteTheLinkAndPutTheCaretAfterIt)
{
    OpenEditor editor { QString() };
    QTest::keyClicks(&editor.view, QStringLiteral("[[Pla"));
    ASSERT_TRUE(made.backlink);
    EXPECT_TRUE(made.backlink->visible);
    // The anchor is the position right after the two brackets, where the search text begins; what
    // is typed from there to the caret is the search.
    EXPECT_EQ(editor.view.panelState().backlinkHelperAnchor, 2);
    EXPECT_EQ(made.backlink->search, QStringLiteral("Pla"));
    EXPECT_EQ(made.backlink->excluding, editor.model->noteID()) << "the open note is left out";

    editor.view.backlinkHelperDidChooseNote(QStringLiteral("Plan"), QUuid::createUuid());
    EXPECT_EQ(editor.text(), QStringLiteral("[[Plan]] "));
    // The pick replaces "[[Pla" with the whole link and a space: 2 + 4 + 2 + 1 = 9 units, with the
    // caret after them.
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 9, 0 }));
    EXPECT_FALSE(editor.view.panelState().backlinkHelperAnchor);

    // Free text and Return: the key reaches the open helper first.
    QTest::keyClicks(&editor.view, QStringLiteral("[[Idea"));
    QTest::keyClick(&editor.view, Qt::Key_Return);
    EXPECT_EQ(editor.text(), QStringLiteral("[[Plan]] [[Idea]] "));
    EXPECT_EQ(editor.view.selectedRange().location, editor.text().size());
    EXPECT_FALSE(made.backlink->visible);
}

TEST_F(QHEditorTextViewPanels, InAnOutsideFileANoteLinkIsAMarkdownLinkToTheNote)
{
    OpenEditor editor { QString() };
    // Marks the document as a plain outside file, which is what makes the same pick write another
    // kind of link.
    editor.document->isExternalPlain = true;
    QTest::keyClicks(&editor.view, QStringLiteral("see [["));
    const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    editor.view.backlinkHelperDidChooseNote(QStringLiteral("Plan"), id);
    // The id is written in upper case and without the braces it was parsed from.
    EXPECT_EQ(editor.text(), QStringLiteral("see [Plan](quillhive://open?uuid=0F8FAD5B-D9CB-469F-A165-70867728950E) "));
}

TEST_F(QHEditorTextViewPanels, AClosingBracketClosesTheNoteLinkHelperAndStays)
{
    OpenEditor editor { QString() };
    QTest::keyClicks(&editor.view, QStringLiteral("[[Plan]"));
    EXPECT_FALSE(made.backlink->visible);
    // Closing must clear the anchor as well as hide the panel, because the anchor decides whether
    // a late pick still has a place to go.
    EXPECT_FALSE(editor.view.panelState().backlinkHelperAnchor);
    EXPECT_EQ(editor.text(), QStringLiteral("[[Plan]"));
    // A pick that arrives with no anchor writes nothing.
    editor.view.backlinkHelperDidChooseNote(QStringLiteral("Late"), QUuid::createUuid());
    EXPECT_EQ(editor.text(), QStringLiteral("[[Plan]"));
}

TEST_F(QHEditorTextViewPanels, AFileOfTheOutsideFolderIsLinkedByItsPathFromTheNote)
{
    OpenEditor editor { QString() };
    editor.document->isExternalPlain = true;
    const QString root = QFileInfo(editor.path).path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sub")));
    QHTest::writeFile(root + QStringLiteral("/sub/Other note.md"), "x");
    // The store of outside folders is shared by the process, so the folder is removed again at the
    // end of the test.
    const std::optional<QHExternalFolder> folder = QHExternalFoldersStore::shared().addFolder(root);
    ASSERT_TRUE(folder);
    QTest::keyClicks(&editor.view, QStringLiteral("[[Oth"));
    editor.view.backlinkHelperDidChooseExternalFile({ folder->id, QStringLiteral("sub/Other note.md"),
        QStringLiteral("Other note.md"), QStringLiteral("md"), {}, {} });
    // The link's text drops the file's suffix, while the path keeps it and is relative to the
    // note's folder, with its space encoded.
    EXPECT_EQ(editor.text(), QStringLiteral("[Other note](sub/Other%20note.md) "));

    // A file the folder no longer holds is not linked.
    QTest::keyClicks(&editor.view, QStringLiteral("[["));
    editor.view.backlinkHelperDidChooseExternalFile(
        { folder->id, QStringLiteral("gone.md"), QStringLiteral("gone.md"), QStringLiteral("md"), {}, {} });
    // The two brackets stay as typed text, yet the helper's anchor is cleared just as after a
    // successful pick.
    EXPECT_EQ(editor.text(), QStringLiteral("[Other note](sub/Other%20note.md) [["));
    EXPECT_FALSE(editor.view.panelState().backlinkHelperAnchor);
    QHExternalFoldersStore::shared().removeFolder(folder->id);
}

TEST_F(QHEditorTextViewPanels, RelativeLinkPathsClimbToTheCommonFolderAndAreEncoded)
{
    // Both paths are files, and the climb starts at the folder of the first. From /a/b/note.md to
    // /a/c/d.md the common folder is /a, so one "../" is followed by c/d.md. A "#" has to become
    // %23, as it would otherwise start a fragment and cut the file name short.
    const struct {
        const char *base;
        const char *target;
        const char *expected;
    } cases[] = {
        { "/a/b/note.md", "/a/c/d.md", "../c/d.md" },
        { "/a/b/note.md", "/a/b/sub/x.md", "sub/x.md" },
        { "/a/b/note.md", "/a/b/with space#1.md", "with%20space%231.md" },
        { "/a/b/c/note.md", "/x.md", "../../../x.md" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QHEditorTextView::relativeLinkPath(QString::fromUtf8(c.base), QString::fromUtf8(c.target)),
            QString::fromUtf8(c.expected))
            << c.target;
    }
}

// ---- Tags ----

TEST_F(QHEditorTextViewPanels, TheTagHelperFiltersByWhatFollowsTheHashAndASpaceClosesIt)
{
    OpenEditor editor { QString() };
    QTest::keyClicks(&editor.view, QStringLiteral("#pro"));
    ASSERT_TRUE(made.tag);
    EXPECT_TRUE(made.tag->visible);
    // As with note links, the anchor stands behind the trigger, so the filter "pro" comes without
    // its hash.
    EXPECT_EQ(editor.view.panelState().tagHelperAnchor, 1);
    EXPECT_EQ(made.tag->filters.last(), QStringLiteral("pro"));
    QTest::keyClicks(&editor.view, QStringLiteral(" "));
    EXPECT_FALSE(made.tag->visible);
    EXPECT_FALSE(editor.view.panelState().tagHelperAnchor);

    // No tag starts with "z"; a "#" inside a word is no tag.
    QTest::keyClicks(&editor.view, QStringLiteral("#z a#w"));
    // The count still stems from "#pro". The "w" of "a#w" would match two paths, so it is only the
    // letter before the hash that keeps the helper from showing again.
    EXPECT_EQ(made.tag->shows, 1);
}

TEST_F(QHEditorTextViewPanels, ACompletedTagKeepsTheHelperOnItsChildrenAndACommitEndsIt)
{
    OpenEditor editor { QString() };
    QTest::keyClicks(&editor.view, QStringLiteral("#wo"));
    // Completing writes the path without a space and filters again with it, so that "work/home"
    // can be chosen next.
    editor.view.tagHelperDidComplete(QStringLiteral("work"));
    EXPECT_EQ(editor.text(), QStringLiteral("#work"));
    EXPECT_EQ(made.tag->filters.last(), QStringLiteral("work"));
    EXPECT_TRUE(made.tag->visible);
    // Committing adds the space that ends the tag: "#work " has 6 units, and the caret goes behind
    // them.
    editor.view.tagHelperDidCommit(QStringLiteral("work"));
    EXPECT_EQ(editor.text(), QStringLiteral("#work "));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 6, 0 }));
    EXPECT_FALSE(made.tag->visible);
    EXPECT_FALSE(editor.view.panelState().tagHelperAnchor);
}

// ---- Dates ----

TEST_F(QHEditorTextViewPanels, ADatePickedForATaskBecomesItsDueWord)
{
    OpenEditor editor(QStringLiteral("- [ ] Call Ann \nnext"));
    QList<QUuid> changed;
    // Collects the id of each task reported as changed, to show that a picked date counts as a
    // single change and not one for each edit in the text.
    editor.model->core()->setOnTaskDiscreteChange([&](const QUuid &id) { changed.append(id); });
    // The checkbox takes 6 units and "Call Ann " 9, so 15 is the end of the task's line, before
    // the break.
    editor.view.setSelectedRange({ 15, 0 });
    QTest::keyClicks(&editor.view, QStringLiteral("@"));
    ASSERT_TRUE(made.date);
    ASSERT_TRUE(made.date->visible);
    made.date->pick(QDate(2025, 3, 5));
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call Ann due:2025-03-05\nnext"));
    // "due:" and the ten characters of the day follow the 15 units before them: 15 + 14 = 29.
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 29, 0 })) << "the caret ends the line";
    EXPECT_EQ(changed.size(), 1);

    // A second due day replaces the first.
    QTest::keyClicks(&editor.view, QStringLiteral(" @"));
    made.date->pick(QDate(2025, 4, 1));
    // The typed space and "@" are gone too, so replacing the day leaves no stray blank at the end
    // of the line.
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call Ann due:2025-04-01\nnext"));
}

TEST_F(QHEditorTextViewPanels, ADatePickedInPlainTextReplacesTheAt)
{
    OpenEditor editor { QString() };
    // The first "@" follows a letter and must be ignored; the second follows a space and opens the
    // picker.
    QTest::keyClicks(&editor.view, QStringLiteral("x@ Meet @"));
    ASSERT_TRUE(made.date);
    EXPECT_EQ(made.date->shows, 1) << "an @ inside a word opens nothing";
    made.date->pick(QDate(2025, 3, 5));
    // Outside a task the day is plain text: no "due:" before it, and a space after it to type on
    // from.
    EXPECT_EQ(editor.text(), QStringLiteral("x@ Meet 2025-03-05 "));
    EXPECT_EQ(editor.view.selectedRange().location, editor.text().size());
}

TEST_F(QHEditorTextViewPanels, AScheduledDayAfterTheDueDayIsRefusedWithAMessage)
{
    OpenEditor editor(QStringLiteral("- [ ] Call due:2025-03-05"));
    QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
    editor.view.setSelectedRange({ 8, 0 });
    // The tenth comes after the due day, the fifth, so nothing is written. The refusal is told by
    // one beep and one transient message.
    editor.view.applyScheduledDate(QDate(2025, 3, 10));
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call due:2025-03-05"));
    EXPECT_EQ(beeps.size(), 1);
    ASSERT_EQ(shownMessages().size(), 1);
    // Only the two ends are compared, which leaves the way the day is written between them open.
    EXPECT_TRUE(shownMessages().first().startsWith(QStringLiteral("Due ")));
    EXPECT_TRUE(shownMessages().first().endsWith(QStringLiteral(". Move the due date first.")));

    editor.view.applyScheduledDate(QDate(2025, 3, 1));
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call due:2025-03-05 scheduled:2025-03-01"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 8, 0 })) << "the caret stays";
    // No date removes the scheduled word together with the space before it. The beep count below
    // is still 1, so neither the earlier date nor the removal was refused.
    editor.view.applyScheduledDate(std::nullopt);
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call due:2025-03-05"));
    EXPECT_EQ(beeps.size(), 1);
}

TEST_F(QHEditorTextViewPanels, TheContextsWarningIsAskedUntilItIsAccepted)
{
    OpenEditor editor(QStringLiteral("- [ ] Call"));
    // The flag is kept in the user defaults, which outlive a test, so it is removed to make the
    // warning due again.
    QHUserDefaults::standard().removeObject(QStringLiteral("QHContextSyncWarningShown"));
    int asked = 0;
    int answer = 1;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        ++asked;
        EXPECT_EQ(alert.messageText, QStringLiteral("Only add task contexts once every device is updated"));
        EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("Add Context"), QStringLiteral("Cancel") }));
        // The answer is an index into the buttons: 0 is "Add Context" and 1 is "Cancel". The
        // lambda reads it by reference, so the test can change it between the calls.
        return answer;
    });
    const QStringList contexts { QStringLiteral("home"), QStringLiteral("phone") };
    editor.view.contextPickerDidChoose(contexts);
    // Cancel writes nothing and leaves the flag unset, which is why the next choice asks again.
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call"));
    answer = 0;
    editor.view.contextPickerDidChoose(contexts);
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call context:home,phone"));
    EXPECT_TRUE(QHUserDefaults::standard().boolForKey(QStringLiteral("QHContextSyncWarningShown")));
    editor.view.contextPickerDidChoose({ QStringLiteral("work") });
    // A choice replaces the task's whole list instead of adding to it. It comes without a
    // question, as the flag is now set, so the count stays at 2.
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call context:work"));
    EXPECT_EQ(asked, 2);
}

// ---- The command palette ----

TEST_F(QHEditorTextViewPanels, ThePaletteOpensAfterTheDelayAndEscapeRemovesItsTrigger)
{
    OpenEditor editor(QStringLiteral("Hello "));
    openPalette(editor);
    EXPECT_EQ(made.palette->context, QHCommandContext::general);
    QTest::keyClicks(&editor.view, QStringLiteral("pri"));
    // The filter is what follows the slash, without the slash itself.
    EXPECT_EQ(made.palette->filters.last(), QStringLiteral("pri"));
    // Escape reaches the palette first, and its dismissal makes the view take out the slash and
    // the filter, "/pri", as a whole.
    QTest::keyClick(&editor.view, Qt::Key_Escape);
    EXPECT_EQ(editor.text(), QStringLiteral("Hello "));
    EXPECT_FALSE(editor.view.panelState().commandPaletteAnchor);

    // A space ends it and stays.
    openPalette(editor);
    QTest::keyClicks(&editor.view, QStringLiteral(" "));
    EXPECT_FALSE(made.palette->visible);
    EXPECT_EQ(editor.text(), QStringLiteral("Hello / "));
}

TEST_F(QHEditorTextViewPanels, ADoubleSlashTypedQuicklyLeavesOneSlashAndNoPalette)
{
    OpenEditor editor { QString() };
    // The first slash follows a letter and triggers nothing. The second follows a space and starts
    // the delayed opening; the third arrives before that is over, so it cancels the opening and
    // isn't written.
    QTest::keyClicks(&editor.view, QStringLiteral("a/ //"));
    EXPECT_EQ(editor.text(), QStringLiteral("a/ /"));
    EXPECT_FALSE(editor.view.panelState().commandPaletteAnchor);
    EXPECT_FALSE(editor.view.panelState().commandPaletteShowTask.isActive());
    // Gives an opening that was still pending the time to happen, which a check made at once would
    // miss.
    QTest::qWait(400);
    // The panel may not have been made at all, so null passes just like a panel that was never
    // shown.
    EXPECT_TRUE(!made.palette || made.palette->shows == 0);
}

TEST_F(QHEditorTextViewPanels, AChosenSnippetReplacesTheTriggerAsOneUndoStep)
{
    OpenEditor editor(QStringLiteral("Hello "));
    openPalette(editor);
    QTest::keyClicks(&editor.view, QStringLiteral("hr"));
    // "/hr" is removed and the link put in its place: "Hello " takes 6 units and the opening
    // bracket 1, so the caret lands at 7.
    made.palette->choose(command(QHCommandAction::Kind::insertLink));
    EXPECT_EQ(editor.text(), QStringLiteral("Hello [](url)"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 7, 0 })) << "between the brackets";
    EXPECT_FALSE(editor.view.panelState().commandPaletteAnchor);
    editor.undo().undo();
    // Undo returns to the state just before the command, trigger included, since the typing was an
    // earlier step.
    EXPECT_EQ(editor.text(), QStringLiteral("Hello /hr"));
}

TEST_F(QHEditorTextViewPanels, TaskCommandsKeepThePaletteUpForMore)
{
    OpenEditor editor(QStringLiteral("- [ ] Call "));
    openPalette(editor);
    // The caret stands on a task's line, and that alone makes the palette open with the task
    // commands.
    EXPECT_EQ(made.palette->context, QHCommandContext::task);
    made.palette->choose(command(
        QHCommandAction::insertMetadata(QStringLiteral("priority"), QStringLiteral("1")), QHCommandContext::task));
    // The slash is taken out and the space before it kept, so the word follows the title after a
    // single blank.
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call priority:1"));
    EXPECT_TRUE(made.palette->visible);
    EXPECT_TRUE(editor.view.panelState().commandPaletteChainingMode);

    // While chaining typing leaves it up; the context picker opens with the task's contexts.
    QHAlert::setPresenter([](const QHAlert &) { return 0; });
    editor.view.contextPickerDidChoose({ QStringLiteral("home"), QStringLiteral("work") });
    // This command is not among those that keep the palette up, so the palette closes and the
    // chaining ends.
    made.palette->choose(command(QHCommandAction::Kind::pickContext, QHCommandContext::task));
    ASSERT_TRUE(made.context);
    // The picker starts with the contexts already on the line, read from the text the line before
    // last has written.
    EXPECT_EQ(made.context->selected(), (QStringList { QStringLiteral("home"), QStringLiteral("work") }));
    EXPECT_FALSE(editor.view.panelState().commandPaletteChainingMode);
}

// The index knows these contexts; the context picker opens from the palette on the caret's task.
void openContextPicker(OpenEditor &editor, const QStringList &known)
{
    {
        // The known contexts are put in the index on a task of another note. They have to be saved
        // before the picker opens, since its list is loaded from the index.
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        auto note = QHNote::create("n");
        context->insert(note);
        auto task = QHTask::create(QUuid::createUuid(), "t", 0);
        task->setContexts(known);
        task->setNote(note);
        context->insert(task);
        context->save();
    }
    openPalette(editor);
    made.palette->choose(command(QHCommandAction::Kind::pickContext, QHCommandContext::task));
    ASSERT_TRUE(made.context);
    EXPECT_TRUE(made.context->isVisible());
    // The picker is visible before its rows are there, so keys must wait until the loading is
    // over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.context->hasLoaded(); }));
}

TEST_F(QHEditorTextViewPanels, TwoContextsTickedInThePickerAreWrittenToTheTaskLine)
{
    OpenEditor editor(QStringLiteral("- [ ] Call "));
    QHAlert::setPresenter([](const QHAlert &) { return 0; });
    openContextPicker(editor, { QStringLiteral("office"), QStringLiteral("abc"), QStringLiteral("home") });
    // The row for a new context comes first and the known ones follow in alphabetical order, not
    // in the order they were stored. The selection starts at row 1, the first known one.
    EXPECT_EQ(made.context->rowTitles(), (QStringList { "New Context…", "abc", "home", "office" }));
    EXPECT_EQ(made.context->selectedRow(), 1);

    // From row 1 each Down moves one row on before Space ticks it, so "home" in row 2 and "office"
    // in row 3 get the ticks while "abc" is left out.
    QTest::keyClick(&editor.view, Qt::Key_Down);
    QTest::keyClick(&editor.view, Qt::Key_Space);
    QTest::keyClick(&editor.view, Qt::Key_Down);
    QTest::keyClick(&editor.view, Qt::Key_Space);
    EXPECT_EQ(made.context->rowChecks(), (QStringList { "", "", "✓", "✓" }));
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call ")) << "the keys went to the picker";
    QTest::keyClick(&editor.view, Qt::Key_Return);
    EXPECT_FALSE(made.context->isVisible());
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call context:home,office"));

    // Opened again on that line, both are ticked; Escape hands nothing over.
    editor.view.setSelectedRange({ 11, 0 });
    // The caret at 11 follows the space after "Call", where a slash can open the palette. Choosing
    // the command takes that slash out again, so the line is unchanged at the end.
    openContextPicker(editor, {});
    EXPECT_EQ(made.context->selected(), (QStringList { "home", "office" }));
    QTest::keyClick(&editor.view, Qt::Key_Down);
    QTest::keyClick(&editor.view, Qt::Key_Space);
    QTest::keyClick(&editor.view, Qt::Key_Escape);
    EXPECT_FALSE(made.context->isVisible());
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call context:home,office"));
}

TEST_F(QHEditorTextViewPanels, ANewContextOneEditFromAKnownOneIsOfferedAsTheKnownOne)
{
    OpenEditor editor(QStringLiteral("- [ ] Call "));
    QStringList asked;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        asked.append(alert.messageText + " | " + alert.informativeText + " | " + alert.buttons.join(" / "));
        // Button 0 of this alert accepts the known context in place of the typed one.
        return 0;
    });
    openContextPicker(editor, { QStringLiteral("home"), QStringLiteral("abc") });

    QTest::keyClicks(&editor.view, QStringLiteral("Homes"));
    // The typed text matches neither known context, which leaves the row for a new one alone and
    // selected.
    EXPECT_EQ(made.context->rowTitles(), QStringList { "New Context “Homes”" });
    QTest::keyClick(&editor.view, Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(),
        QStringLiteral("Did you mean “home”? | “homes” is very close to the existing context “home”. Two spellings "
                       "split the same list in two. | Use “home” / Keep “homes” / Edit"));
    // "Homes" becomes "homes", one letter more than "home", so the known context is ticked. The
    // filter is cleared and the picker stays open: Return with text in the filter adds a context,
    // and only Return without any hands the choice over.
    EXPECT_EQ(made.context->selected(), QStringList { "home" });
    EXPECT_EQ(made.context->filterText(), QString());
    EXPECT_TRUE(made.context->isVisible());

    // Fewer than three characters are never near anything.
    QTest::keyClicks(&editor.view, QStringLiteral("ab"));
    // "ab" also matches the known "abc", so the selection has to be moved up to the row for the
    // new context.
    QTest::keyClick(&editor.view, Qt::Key_Up);
    QTest::keyClick(&editor.view, Qt::Key_Return);
    // "ab" is one edit from "abc" as well, but it is too short to be compared, so no second
    // question comes.
    EXPECT_EQ(asked.size(), 1);
    // The choice keeps the order of ticking, and the task's line is written in it, while the rows
    // are sorted with the new context among them.
    EXPECT_EQ(made.context->selected(), (QStringList { "home", "ab" }));
    EXPECT_EQ(made.context->rowTitles(), (QStringList { "New Context…", "ab", "abc", "home" }));
    QTest::keyClick(&editor.view, Qt::Key_Return);
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call context:home,ab"));
}

TEST_F(QHEditorTextViewPanels, TheSchedulePickerIsLimitedByTheDueDay)
{
    OpenEditor editor(QStringLiteral("- [ ] Call due:2025-03-05"));
    editor.view.setSelectedRange({ 8, 0 });
    editor.view.commandPaletteDidSelect(command(QHCommandAction::Kind::openSchedulePicker));
    ASSERT_TRUE(made.date);
    // The due day itself is the last one that may be picked, and the caption names it.
    EXPECT_EQ(made.date->latest, QDate(2025, 3, 5));
    EXPECT_TRUE(made.date->caption.startsWith(QStringLiteral("Due ")));
    made.date->pick(QDate(2025, 3, 4));
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] Call due:2025-03-05 scheduled:2025-03-04"));
    // The picker serves several keys, and after a pick the key falls back to "due", so that the
    // next date typed with "@" is a due day and not another scheduled one.
    EXPECT_EQ(editor.view.panelState().datePickerMetadataKey, QStringLiteral("due"));

    // The same picker now writes a third key, and its word goes to the end of the line behind the
    // other two.
    editor.view.commandPaletteDidSelect(command(QHCommandAction::Kind::insertDoneDate));
    made.date->pick(QDate(2025, 3, 6));
    EXPECT_TRUE(editor.text().endsWith(QStringLiteral(" done:2025-03-06")));
}

TEST_F(QHEditorTextViewPanels, AClickInTheTextWhileThePaletteIsUpRemovesTheTrigger)
{
    OpenEditor editor(QStringLiteral("Hello "));
    openPalette(editor);
    QTest::keyClicks(&editor.view, QStringLiteral("x"));
    // The click goes to the viewport, as a real one would. It ends the palette like Escape does,
    // taking out the slash together with the filter, "/x".
    QTest::mouseClick(editor.view.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(made.palette->visible);
    EXPECT_EQ(editor.text(), QStringLiteral("Hello "));
}

TEST_F(QHEditorTextViewPanels, BackspacePastTheTriggerClosesTheHelpers)
{
    OpenEditor editor { QString() };
    QTest::keyClicks(&editor.view, QStringLiteral("[[ab"));
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_EQ(made.backlink->search, QStringLiteral("a"));
    // This Backspace leaves the caret right at the anchor, 2, with an empty search. The next one
    // deletes a bracket and puts the caret at 1, before the anchor, so the trigger no longer
    // exists.
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    EXPECT_FALSE(made.backlink->visible);
    EXPECT_FALSE(editor.view.panelState().backlinkHelperAnchor);
}

TEST_F(QHEditorTextViewPanels, NoTriggerOpensAnythingInsideCode)
{
    OpenEditor editor(QStringLiteral("```\ncode \n```"));
    // The fence line takes 4 units and "code " 5, so 9 is the end of the code line. Its final
    // space matters: each trigger stands where it would open a panel in ordinary text.
    editor.view.setSelectedRange({ 9, 0 });
    QTest::keyClicks(&editor.view, QStringLiteral("[[ @ / #x"));
    // The palette opens after a delay, so only a wait can show that it stays away.
    QTest::qWait(400);
    EXPECT_EQ(editor.text(), QStringLiteral("```\ncode [[ @ / #x\n```"));
    // A panel that was never asked for is null, which passes like one that is hidden.
    for (const QHEditorPanel *panel :
        std::initializer_list<const QHEditorPanel *> { made.tag, made.backlink, made.date, made.palette })
        EXPECT_TRUE(!panel || !panel->isVisible());
    EXPECT_FALSE(editor.view.panelState().commandPaletteAnchor);
}

// ---- Commands on the text ----

TEST_F(QHEditorTextViewPanels, LinePrefixesReplaceTheLinesMarker)
{
    // The new prefix takes the place of the old marker, and the caret goes right behind it. A
    // heading loses the line's indent, so "## " puts the caret at 3; a list item keeps it, so two
    // tabs and "- " put it at 4.
    const struct {
        const char *line;
        const char *prefix;
        const char *expected;
        qsizetype caret;
    } cases[] = {
        { "\t- [ ] buy milk", "## ", "## buy milk", 3 },
        { "\t\t> quote", "- ", "\t\t- quote", 4 },
        { "plain", "> ", "> plain", 2 },
        { "### title", "- [ ] ", "- [ ] title", 6 },
    };
    for (const auto &c : cases) {
        OpenEditor editor(QString::fromUtf8(c.line));
        editor.view.setSelectedRange({ 2, 0 });
        editor.view.applyLinePrefix(QString::fromUtf8(c.prefix));
        EXPECT_EQ(editor.text(), QString::fromUtf8(c.expected)) << c.line;
        EXPECT_EQ(editor.view.selectedRange().location, c.caret) << c.line;
    }
}

TEST_F(QHEditorTextViewPanels, ANumberedPrefixRenumbersTheListAndFollowsItsMarker)
{
    OpenEditor editor(QStringLiteral("1. one\n2. two\nthree"));
    editor.view.setSelectedRange({ 15, 0 });
    // The given number only asks for a numbered item; the list decides which. After two items the
    // line becomes 3, and the caret goes behind its marker: the line starts at 14, and "3. " has 3
    // units.
    editor.view.applyLinePrefix(QStringLiteral("1. "));
    EXPECT_EQ(editor.text(), QStringLiteral("1. one\n2. two\n3. three"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 17, 0 }));
}

TEST_F(QHEditorTextViewPanels, CommentBlocksWrapTheSelectionOrOpenAtTheCaret)
{
    {
        OpenEditor editor(QStringLiteral("a\n\nb"));
        editor.view.setSelectedRange({ 2, 0 });
        editor.view.insertCommentBlock();
        EXPECT_EQ(editor.text(), QStringLiteral("a\n<!--\n\n-->\n\nb"));
        EXPECT_EQ(editor.view.selectedRange(), (QHRange { 7, 0 }));
    }
    {
        OpenEditor editor(QStringLiteral("some words"));
        // In the middle of a line the comment stays within it. The caret goes between the two
        // inner spaces: 2 units of text and 5 of the opening give 7.
        editor.view.setSelectedRange({ 2, 0 });
        editor.view.insertCommentBlock();
        EXPECT_EQ(editor.text(), QStringLiteral("so<!--  -->me words"));
        EXPECT_EQ(editor.view.selectedRange(), (QHRange { 7, 0 }));
        // The earlier comment ends at 11, so this range is "e" and the space after it. The
        // selected space is kept beside the one the comment adds, hence the two blanks before the
        // closing mark.
        editor.view.setSelectedRange({ 12, 2 });
        editor.view.insertCommentBlock();
        EXPECT_EQ(editor.text(), QStringLiteral("so<!--  -->m<!-- e  -->words"));
    }
    {
        OpenEditor editor(QStringLiteral("# Heading"));
        QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
        editor.view.setSelectedRange({ 3, 0 });
        // A heading can't take a comment, so the text stays and the refusal is a beep.
        editor.view.insertCommentBlock();
        EXPECT_EQ(editor.text(), QStringLiteral("# Heading"));
        EXPECT_EQ(beeps.size(), 1);
    }
}

TEST_F(QHEditorTextViewPanels, FootnotesTakeTheNextNumber)
{
    OpenEditor editor(QStringLiteral("see [^2] and [^7]"));
    editor.view.setSelectedRange({ 3, 0 });
    editor.view.insertFootnote();
    // The number is the highest in the note plus one, 7 + 1, not the lowest that is free. The
    // reference goes in at the caret and the definition to the end after a blank line, while the
    // caret stays behind the reference: 3 + 4 = 7.
    EXPECT_EQ(editor.text(), QStringLiteral("see[^8] [^2] and [^7]\n\n[^8]: "));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 7, 0 }));
}

TEST_F(QHEditorTextViewPanels, ACodeFenceWrapsTheSelectedLines)
{
    OpenEditor editor(QStringLiteral("a\nb\nc"));
    // The range ends at the start of the third line without touching its text, so "c" stays
    // outside the fence.
    editor.view.setSelectedRange({ 0, 4 });
    editor.view.wrapSelectionInCodeFence();
    EXPECT_EQ(editor.text(), QStringLiteral("```\na\nb\n```\nc"));
    // The caret ends the opening fence line, behind its three backticks.
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 3, 0 }));

    // Inside code it only beeps.
    QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
    editor.view.setSelectedRange({ 4, 1 });
    editor.view.wrapSelectionInCodeFence();
    EXPECT_EQ(beeps.size(), 1);
    EXPECT_EQ(editor.text(), QStringLiteral("```\na\nb\n```\nc"));
}

// ---- Rows of an outline file ----

namespace {

// A round-trip record that keeps attributes and display modes in maps.
struct FakeRoundTrip : QHOutlineRoundTrip {
    std::optional<QString> rootID() const override { return QStringLiteral("root"); }
    // Hands out a full copy, as a change is made on a copy that then takes the record's place in
    // the document.
    std::unique_ptr<QHOutlineRoundTrip> clone() const override { return std::make_unique<FakeRoundTrip>(*this); }
    // An unknown row id gives no paragraph, which is what makes a status for the row "missing"
    // fail.
    std::optional<QUuid> paragraphID(const QString &bikeRowID) const override
    {
        return rows.contains(bikeRowID) ? std::optional(rows.value(bikeRowID)) : std::nullopt;
    }
    QList<std::pair<QString, QString>> extraAttributes(const QUuid &rowID) const override
    {
        QList<std::pair<QString, QString>> found;
        for (auto it = attributes.begin(); it != attributes.end(); ++it) {
            if (it.key().first == rowID)
                found.append({ it.key().second, it.value() });
        }
        return found;
    }
    // No value removes the attribute. Undoing the first setting of an attribute needs this, as
    // there was no value before it.
    void setExtraAttribute(const QString &name, const std::optional<QString> &value, const QUuid &rowID, bool) override
    {
        if (value)
            attributes.insert({ rowID, name }, *value);
        else
            attributes.remove({ rowID, name });
    }
    QMap<QString, QString> attachmentModes(const QUuid &rowID) const override { return modes.value(rowID); }
    // Modes are kept for each row by the picture's source; no mode removes the entry, so the row
    // reads as if it had none stored.
    void setAttachmentMode(const std::optional<QString> &stored, const QString &source, const QUuid &rowID) override
    {
        if (stored)
            modes[rowID].insert(source, *stored);
        else
            modes[rowID].remove(source);
    }

    QHash<QString, QUuid> rows;
    QMap<std::pair<QUuid, QString>, QString> attributes;
    QHash<QUuid, QMap<QString, QString>> modes;
};

// Reads the document's record anew at each call, because a change puts another object there and a
// reference kept from before would not show it. The cast holds as clone makes a FakeRoundTrip too.
const FakeRoundTrip &roundTripOf(const OpenEditor &editor)
{
    return static_cast<const FakeRoundTrip &>(*editor.document->externalRoundTrip);
}

} // namespace

TEST_F(QHEditorTextViewPanels, OutlineRowAttributesAndDisplayModesUndoAndRedoByName)
{
    OpenEditor editor(QStringLiteral("- [ ] row\n![](pic.png)"));
    const QUuid row = *editor.view.paragraphID(0);
    auto record = std::make_shared<FakeRoundTrip>();
    record->rows.insert(QStringLiteral("b1"), row);
    editor.document->isExternalBike = true;
    editor.document->externalRoundTrip = record;
    int posted = 0;
    // Delivery on the posting thread means that the count is already up when the setter returns.
    // The observer holds a reference to the local count, so it is removed before the test ends.
    const auto observer = QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("QHBikeEditorChanged"),
        nullptr, QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &) { ++posted; });

    editor.view.setBikeRowAttribute(QStringLiteral("color"), QStringLiteral("red"), row);
    EXPECT_EQ(roundTripOf(editor).extraAttributeValue(QStringLiteral("color"), row), QStringLiteral("red"));
    EXPECT_TRUE(record->attributes.isEmpty()) << "the record is changed as a copy";
    EXPECT_EQ(editor.undo().undoActionName(), QStringLiteral("Row Attribute"));
    EXPECT_EQ(posted, 1);
    editor.view.setBikeRowAttribute(QStringLiteral("color"), QStringLiteral("red"), row);
    EXPECT_EQ(posted, 1) << "the same value changes nothing";

    editor.undo().undo();
    // Undo must remove the attribute, not leave an empty one, so the value is absent here. It also
    // posts the notification, which brings the count to 2.
    EXPECT_EQ(roundTripOf(editor).extraAttributeValue(QStringLiteral("color"), row), std::nullopt);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(editor.undo().redoActionName(), QStringLiteral("Row Attribute"));
    editor.undo().redo();
    EXPECT_EQ(roundTripOf(editor).extraAttributeValue(QStringLiteral("color"), row), QStringLiteral("red"));

    // With nothing stored the mode counts as inline, so this sets what already holds and must not
    // register an undo step.
    editor.view.setBikeAttachmentMode(QHBikeAttachmentMode::inlineMode, QStringLiteral("pic.png"), row);
    EXPECT_EQ(editor.undo().undoActionName(), QStringLiteral("Row Attribute")) << "inline was already the mode";
    editor.view.setBikeAttachmentMode(QHBikeAttachmentMode::thumbnail, QStringLiteral("pic.png"), row);
    EXPECT_EQ(roundTripOf(editor).attachmentModes(row).value(QStringLiteral("pic.png")), QStringLiteral("thumbnail"));
    EXPECT_EQ(editor.undo().undoActionName(), QStringLiteral("Attachment Display"));
    editor.undo().undo();
    // Undo takes the stored mode away instead of writing "inline", which leaves the record as it
    // was before the change.
    EXPECT_FALSE(roundTripOf(editor).attachmentModes(row).contains(QStringLiteral("pic.png")));

    EXPECT_FALSE(editor.view.setBikeRowStatus(QStringLiteral("Done"), QStringLiteral("b1"))) << "names match exactly";
    EXPECT_FALSE(editor.view.setBikeRowStatus(QStringLiteral("done"), QStringLiteral("missing")));
    // The status is given by the outline's own row id, which the record turns into a paragraph;
    // the change itself shows in the text, as the ticked checkbox.
    EXPECT_TRUE(editor.view.setBikeRowStatus(QStringLiteral("done"), QStringLiteral("b1")));
    EXPECT_TRUE(editor.text().startsWith(QStringLiteral("- [x] row")));
    QHNotificationCenter::defaultCenter().removeObserver(observer);
    editor.document->isExternalBike = false;
}
