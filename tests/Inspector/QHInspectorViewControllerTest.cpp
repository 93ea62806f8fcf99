// The inspector and its Outline and Tasks tabs over a real note in a real editor, offscreen.

#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/Inspector/QHOutlineViewController.h"
#include "Quillhive/Inspector/QHTasksViewController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Handling one event may post another, so several passes are made. The fixed count does not wait
// for timers to run out, which lets tests see a delayed rebuild while it is still pending.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// An editor and an inspector side by side in one window, over notes of a temporary collection.
struct InspectedEditor {
    InspectedEditor()
    {
        // The collection is made active in both shared stores before the editor and inspector are
        // built, so they start out on it.
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        auto *splitter = new QSplitter(&window);
        editor = new QHEditorViewController(splitter);
        inspector = new QHInspectorViewController(splitter);
        inspector->setEditor(editor);
        window.setCentralWidget(splitter);
        window.resize(1000, 600);
        // The window is really shown, since the tests check visibility, row widgets and the
        // toolbar's effect on the close button.
        window.show();
        drain();
    }
    // Cuts the ties between editor, models and documents while they all still exist; the members
    // are destroyed after this body. A document whose model is missing or of another type is
    // skipped by the cast.
    ~InspectedEditor()
    {
        editor->detach();
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
    }

    // Writes a note with the given body, adds its index row, opens it in the editor and brings the
    // inspector up to date. The returned document belongs to this fixture and lives as long as it
    // does. A second call attaches another note and keeps the first document alive.
    QHDocument *show(const QString &body)
    {
        const QUuid id = QUuid::createUuid();
        const QString name = id.toString(QUuid::WithoutBraces) + QStringLiteral(".md");
        collection.write(name, QHTestCollection::note(id, body));
        collection.addRow(id, name);
        auto document = std::make_unique<QHDocument>();
        document->initWithContentsOfURL(collection.path(name), QHDocumentTypes::markdown);
        // The document is stored before it is attached because the editor gets a plain pointer.
        // Growth of the vector moves the owning pointers and not the documents, so earlier results
        // of show stay valid.
        documents.push_back(std::move(document));
        editor->attachDocument(documents.back().get(), NotePresentation::top());
        drain();
        // Refreshing directly fills the tab now, so callers need not wait for a delayed rebuild.
        inspector->refreshCurrentTab();
        return documents.back().get();
    }

    // Needs a document in the editor: the model is dereferenced without a check, so call show
    // first.
    QHDocumentCore &core() const { return *editor->documentModel()->core(); }

    // Gives null when the inspector has no Outline tab of this type.
    QHOutlineViewController *outline() const
    {
        return qobject_cast<QHOutlineViewController *>(inspector->tabController(QHInspectorTab::outline));
    }
    QHTasksViewController *tasks() const
    {
        return qobject_cast<QHTasksViewController *>(inspector->tabController(QHInspectorTab::tasks));
    }

    // Puts level and text into one string, such as "2 Word", so one comparison covers order, depth
    // and title.
    QStringList outlineTitles() const
    {
        QStringList titles;
        for (const QHOutlineItem &item : outline()->items())
            titles.append(QString::number(item.level) + QLatin1Char(' ') + item.text);
        return titles;
    }

    // Members are destroyed from the last to the first: the window goes with the editor and
    // inspector inside it, then the documents, and the temporary collection last. Keep this order,
    // so that no view outlives the document it shows.
    QHTestCollection collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QMainWindow window;
    QHEditorViewController *editor = nullptr;
    QHInspectorViewController *inspector = nullptr;
};

// A Words tab that only counts how it is driven.
class CountingTab : public QHInspectorTabController {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// A Note Graph tab that records what it is told.
class RecordingGraph : public QHInspectorGraphTab {
public:
    void setCurrentNote(const QUuid &noteID) override { notes.append(noteID); }
    void showLocalScope() override { local = true; }
    void rebuildGraph() override { ++rebuilds; }
    // Notes are kept in order and with repeats, so handing the same note over twice would show up
    // in a test.
    QList<QUuid> notes;
    bool local = false;
    int rebuilds = 0;
};

// Names the segments by their tooltips and marks the disabled ones, so that "Words (off)" stands
// for a tab that is offered but not registered.
QStringList segmentTitles(const QHInspectorViewController &inspector)
{
    QStringList titles;
    for (QAbstractButton *segment : inspector.segments())
        titles.append(segment->toolTip() + (segment->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return titles;
}

} // namespace

TEST(Inspector, StartsOnOutlineWithUnregisteredTabsDisabled)
{
    InspectedEditor pane;
    EXPECT_EQ(pane.inspector->currentTab(), QHInspectorTab::outline);
    EXPECT_EQ(segmentTitles(*pane.inspector),
        QStringList({ "Outline", "Note Graph (off)", "Words (off)", "Tasks", "References (off)" }));
    EXPECT_TRUE(pane.inspector->segments().first()->isChecked());
    // No editor note: the outline says so.
    EXPECT_TRUE(pane.outline()->emptyLabel()->isVisibleTo(pane.outline()));
    // A window without a toolbar never shows the close button.
    EXPECT_TRUE(pane.inspector->closeButton()->isHidden());
}

TEST(Inspector, RegisteredTabIsCreatedOnceAndOutsideFilesOfferThreeTabs)
{
    CountingTab *words = nullptr;
    // The factory also stores the new tab in the local variable, which is how the test gets hold
    // of a tab the inspector makes for itself.
    QHInspectorViewController::registerTab(QHInspectorTab::words, [&words] { return words = new CountingTab; });
    InspectedEditor pane;
    QHDocument *note = pane.show(QStringLiteral("# Title\n"));
    EXPECT_TRUE(pane.inspector->segments()[2]->isEnabled());
    pane.inspector->segmentChanged(2);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(pane.inspector->shownController(), words);
    // The inspector hands its editor to the tab it made, and showing the tab refreshes it once.
    EXPECT_EQ(words->editor(), pane.editor);
    EXPECT_EQ(words->refreshes, 1);
    // Choosing the tab already shown does nothing.
    pane.inspector->segmentChanged(2);
    EXPECT_EQ(words->refreshes, 1);

    // An outside plain file offers Outline, Words and Tasks; segments map through that list.
    pane.inspector->selectTab(QHInspectorTab::tasks);
    // A grouping other than the default is chosen first, so that the fall back to By Status
    // further down is a real change.
    pane.tasks()->setGrouping(QHTaskGrouping::byDueDate);
    // The flag is set directly on the document, so the inspector learns of it through the refresh
    // that follows.
    note->isExternalPlain = true;
    pane.inspector->refreshCurrentTab();
    EXPECT_EQ(pane.inspector->visibleTabs(),
        QList<QHInspectorTab>({ QHInspectorTab::outline, QHInspectorTab::words, QHInspectorTab::tasks }));
    EXPECT_EQ(pane.inspector->currentTab(), QHInspectorTab::tasks);
    // Tasks is still shown but has moved from segment 3 to segment 2, as Note Graph and References
    // are gone from the row.
    EXPECT_TRUE(pane.inspector->segments()[2]->isChecked());
    EXPECT_TRUE(pane.tasks()->groupingPopUp()->isHidden());
    // With the menu hidden the user could not leave another grouping, so it goes back to By
    // Status.
    EXPECT_EQ(pane.tasks()->grouping(), QHTaskGrouping::byStatus);
    // Segment 1 means Words in the short list; among the five tabs of a collection note it would
    // be Note Graph.
    pane.inspector->segmentChanged(1);
    EXPECT_EQ(pane.inspector->currentTab(), QHInspectorTab::words);
    // The tab is the one made at the start: changing the list of tabs did not make a new one.
    EXPECT_EQ(pane.inspector->tabController(QHInspectorTab::words), words);

    note->isExternalPlain = false;
    pane.inspector->refreshCurrentTab();
    EXPECT_EQ(pane.inspector->visibleTabs().size(), 5);
    // Words stays the shown tab and its segment moves from 1 back to 2.
    EXPECT_TRUE(pane.inspector->segments()[2]->isChecked());
    // Back on a collection note the Tasks tab offers its groupings again, By Status chosen.
    pane.inspector->selectTab(QHInspectorTab::tasks);
    EXPECT_FALSE(pane.tasks()->groupingPopUp()->isHidden());
    EXPECT_EQ(pane.tasks()->groupingPopUp()->currentIndex(), 0);
    // Registrations are static and outlast the inspector, and this factory refers to a local
    // variable, so it must be gone before the test ends.
    QHInspectorViewController::unregisterTab(QHInspectorTab::words);
}

TEST(Inspector, ReferencesShownWhenAnOutsideFileOpensFallsBackToOutline)
{
    // A counting tab is enough here, as the test is about which tab is shown and not about its
    // content.
    QHInspectorViewController::registerTab(QHInspectorTab::references, [] { return new CountingTab; });
    InspectedEditor pane;
    QHDocument *note = pane.show(QStringLiteral("# Title\n"));
    pane.inspector->selectTab(QHInspectorTab::references);
    note->isExternalBike = true;
    pane.inspector->refreshCurrentTab();
    // References is not offered for an outside file, so the inspector cannot stay on it and goes
    // to the first tab.
    EXPECT_EQ(pane.inspector->currentTab(), QHInspectorTab::outline);
    EXPECT_EQ(pane.inspector->shownController(), pane.outline());
    EXPECT_TRUE(pane.inspector->segments()[0]->isChecked());
    QHInspectorViewController::unregisterTab(QHInspectorTab::references);
}

TEST(Inspector, HoistBadgeTitleDropsLeadingMarks)
{
    // Spaces and marks are dropped from the front only. A text made of nothing else leaves no
    // title and becomes "subtree", as does an empty one, while the brackets of a checkbox are not
    // among the marks and stay.
    const QList<std::pair<QString, QString>> cases = {
        { "## Plans\n", "Plans" },
        { "  > - * \n", "subtree" },
        { "", "subtree" },
        { "- [ ] Ship it", "[ ] Ship it" },
    };
    for (const auto &[text, title] : cases)
        EXPECT_EQ(QHInspectorViewController::hoistTitle(text), title) << text.toStdString();
}

TEST(Inspector, HoistBadgeShowsWhileTheEditorIsHoisted)
{
    InspectedEditor pane;
    pane.show(QStringLiteral("# Top\n\n## Plans\n\nbody\n"));
    EXPECT_TRUE(pane.inspector->hoistBadge()->isHidden());
    // Looks up the paragraph index of the level 2 heading, since blank lines count as paragraphs
    // as well. No value means there is no such heading, and the test stops before hoisting.
    const std::optional<qsizetype> plans = [&]() -> std::optional<qsizetype> {
        for (qsizetype i = 0; i < pane.core().paragraphs().size(); ++i)
            if (pane.core().paragraphs().at(i).type == ParagraphType::heading(2))
                return i;
        return std::nullopt;
    }();
    ASSERT_TRUE(plans);
    ASSERT_TRUE(pane.core().hoist(*plans));
    drain();
    EXPECT_FALSE(pane.inspector->hoistBadge()->isHidden());
    EXPECT_EQ(pane.inspector->hoistBadge()->text(), QStringLiteral("\u2196 Hoisted: Plans"));
    // The shown badge is 16 high, and the hidden one is limited to 0, so it leaves no empty strip
    // in the pane.
    EXPECT_EQ(pane.inspector->hoistBadge()->height(), 16);
    pane.core().unhoistAll();
    drain();
    EXPECT_TRUE(pane.inspector->hoistBadge()->isHidden());
    EXPECT_EQ(pane.inspector->hoistBadge()->maximumHeight(), 0);
}

TEST(Inspector, CloseButtonShowsWhileTheWindowsToolbarIsHidden)
{
    InspectedEditor pane;
    auto *toolbar = pane.window.addToolBar(QStringLiteral("Main"));
    drain();
    // This call asks for the update itself. After the toolbar is hidden no such call is made, so
    // the inspector has to notice that change alone.
    pane.inspector->updateCloseButtonVisibility();
    EXPECT_TRUE(pane.inspector->closeButton()->isHidden());
    toolbar->hide();
    drain();
    EXPECT_FALSE(pane.inspector->closeButton()->isHidden());
    bool asked = false;
    // The button only sends a request; whoever owns the pane decides what closing means, so the
    // signal is what is checked.
    QObject::connect(pane.inspector, &QHInspectorViewController::closeRequested, [&asked] { asked = true; });
    pane.inspector->closeButton()->click();
    EXPECT_TRUE(asked);
}

TEST(Inspector, OutlineListsHeadingsOutsideCodeAndFollowsTheCaret)
{
    InspectedEditor pane;
    // The note has extra spaces after the marks, a heading-like line inside a code fence, and
    // levels out of order. The titles come out trimmed, the fenced line is left out and the levels
    // stay 2, 1, 4.
    pane.show(QStringLiteral("intro\n\n##    Word\n\n```\n# not a heading\n```\n\n# Middle\n\n#### Deep\n"));
    ASSERT_EQ(pane.outlineTitles(), QStringList({ "2 Word", "1 Middle", "4 Deep" }));
    EXPECT_FALSE(pane.outline()->emptyLabel()->isVisibleTo(pane.outline()));
    // The caret above the first heading selects the first row; at the end, the last.
    pane.editor->textView()->setSelectedRange({ 0, 0 });
    drain();
    EXPECT_EQ(pane.outline()->tableView()->currentRow(), 0);
    // An empty selection at the very end lies past the last heading, whose section runs to the end
    // of the text.
    pane.editor->textView()->setSelectedRange({ pane.editor->textView()->string().size(), 0 });
    drain();
    EXPECT_EQ(pane.outline()->tableView()->currentRow(), 2);
    // A level-4 heading is indented by three levels.
    QWidget *deep = pane.outline()->tableView()->itemWidget(pane.outline()->tableView()->item(2));
    // The first level has no indent, so level 4 gives 3 * 16 = 48.
    EXPECT_EQ(deep->layout()->contentsMargins().left(), 48);
}

TEST(Inspector, OutlineRowsOfEmptyHeadingsAndFoldedAndHoistedListRows)
{
    const QString longRow = QString(80, QLatin1Char('x'));
    QList<Paragraph> rows;
    // Builds a paragraph by hand with its type, text and fold state set directly, so rows can be
    // made without an editor. A folded row is also given children, and the returned id lets a row
    // be named as the hoist root.
    auto add = [&rows](ParagraphType type, const QString &text, bool folded = false, int tabLevel = 0) {
        Paragraph row(QHRange { 0, text.size() }, std::nullopt);
        row.type = type;
        row.text = text;
        row.childrenAreFolded = folded;
        row.hasChildren = folded;
        row.tabLevel = tabLevel;
        rows.append(row);
        return row.id;
    };
    // A list row is listed because it is folded. Its tab level of 1 becomes outline level 2, and
    // its 82 characters are cut to 60, the leading "- " included.
    add(ParagraphType::unordered(), QStringLiteral("- ") + longRow + QStringLiteral("\n"), true, 1);
    add(ParagraphType::unordered(), QStringLiteral("   \n"), true);
    add(ParagraphType::heading(2), QStringLiteral("## \t \n"));
    // This row is folded too, but it lies in a table and must not reach the outline.
    Paragraph tableRow(QHRange { 0, 4 }, std::nullopt);
    tableRow.type = ParagraphType::unordered();
    tableRow.childrenAreFolded = true;
    tableRow.inTable = true;
    rows.append(tableRow);
    // Neither folded nor a heading, this row is listed only because it is the hoist root. The
    // plain row after it has no such reason and is left out.
    const QUuid root = add(ParagraphType::unordered(), QStringLiteral("- hoisted row\n"));
    add(ParagraphType::unordered(), QStringLiteral("- plain row\n"));

    const QList<QHOutlineItem> items = QHOutlineViewController::buildItems(QHParagraphList(rows), QString(), root);
    // Six rows go in and four come out: the table row and the plain row are missing.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].level, 2);
    EXPECT_EQ(items[0].text, (QStringLiteral("- ") + longRow).left(60));
    EXPECT_EQ(items[1].text, QStringLiteral("(folded section)"));
    EXPECT_EQ(items[2].text, QStringLiteral("(empty heading)"));
    EXPECT_EQ(items[2].level, 2);
    EXPECT_EQ(items[3].text, QStringLiteral("- hoisted row"));
    EXPECT_EQ(items[3].level, 1);
    EXPECT_TRUE(items[3].isHoistRoot);
}

TEST(Inspector, OutlineClickRevealsAFoldedHeadingAndTheFoldButtonOpensIt)
{
    InspectedEditor pane;
    pane.show(QStringLiteral("# One\n\ntext\n\n## Hidden child\n\nmore\n\n# Two\n\nlast\n"));
    ASSERT_EQ(pane.outlineTitles(), QStringList({ "1 One", "2 Hidden child", "1 Two" }));
    // Fold the first heading: its child heading leaves the outline.
    pane.outline()->foldToggled(0, false);
    drain();
    // With the child gone, row 1 is now "Two", which is the row the click below refers to.
    ASSERT_EQ(pane.outlineTitles(), QStringList({ "1 One", "1 Two" }));
    EXPECT_TRUE(pane.outline()->items()[0].isFolded);

    // A click on the second row puts the caret on "Two".
    pane.outline()->rowClicked(1);
    drain();
    const QString text = pane.editor->textView()->string();
    EXPECT_EQ(pane.editor->textView()->selectedRange().location, text.indexOf(QStringLiteral("# Two")));

    // The fold button of the folded heading opens it again.
    QListWidget *table = pane.outline()->tableView();
    // The button is taken from the row's widget by its object name. Its tooltip offers to expand,
    // which shows that the row was built for the folded state.
    auto *button = table->itemWidget(table->item(0))->findChild<QToolButton *>(QStringLiteral("QHOutlineFoldButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Expand"));
    button->click();
    drain();
    EXPECT_EQ(pane.outlineTitles(), QStringList({ "1 One", "2 Hidden child", "1 Two" }));

    // On a trashed note the buttons do nothing.
    pane.editor->setShowingTrashed(true);
    pane.outline()->foldToggled(0, false);
    drain();
    // Folding "One" would have hidden its child and left two titles, so three show that nothing
    // was folded.
    EXPECT_EQ(pane.outlineTitles().size(), 3);
    pane.editor->setShowingTrashed(false);
}

TEST(Inspector, OutlineRebuildsOnceAfterTypingStops)
{
    InspectedEditor pane;
    pane.show(QStringLiteral("# One\n"));
    QHEditorTextView *textView = pane.editor->textView();
    textView->setSelectedRange({ textView->string().size(), 0 });
    // The text is inserted at the end, after the line break of "# One", and adds a second heading.
    textView->insertText(QStringLiteral("\n## Two"));
    drain();
    EXPECT_TRUE(pane.outline()->refreshPending());
    // The edit has been noticed but not yet applied: the old list stays until the pending refresh
    // runs, so a burst of typing does not rebuild it on every key.
    EXPECT_EQ(pane.outlineTitles(), QStringList({ "1 One" }));
    EXPECT_TRUE(QHEventWait::until([&] { return !pane.outline()->refreshPending(); }, 2000));
    EXPECT_EQ(pane.outlineTitles(), QStringList({ "1 One", "2 Two" }));
}

TEST(Inspector, TasksTabCountsGroupsAndPutsTheCaretOnAClickedTask)
{
    InspectedEditor pane;
    pane.show(QStringLiteral("# Week\n\n- [ ] write due:2026-03-09\n- [x] read\n- [-] drop\n- [/] cook priority:high\n"
                             "- [x] walk due:2026-03-18\n"));
    pane.inspector->segmentChanged(3);
    QHTasksViewController *tasks = pane.tasks();
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(pane.inspector->shownController(), tasks);
    // Three of five are done: the two marked x and the one marked with a dash, which counts as
    // done. The open box and the one with a slash do not.
    EXPECT_EQ(tasks->headerLabel()->text(), QStringLiteral("Tasks  3/5 done"));

    // A fixed today keeps the groups the same on whatever day the test runs.
    tasks->setToday([] { return QDate(2026, 3, 10); });
    tasks->setGrouping(QHTaskGrouping::byDueDate);
    QStringList titles;
    for (const QHTaskGroup &group : tasks->groups())
        titles.append(group.title);
    // One task was due the day before and is overdue, another is due eight days ahead and falls
    // under Later, and the other three have no date. The later task is already ticked, so done
    // tasks are grouped by date as well.
    EXPECT_EQ(titles, QStringList({ "Overdue (1)", "Later (1)", "No Date (3)" }));
    QTreeWidgetItem *overdueGroup = tasks->outlineView()->topLevelItem(0);
    QWidget *cell = tasks->outlineView()->itemWidget(overdueGroup->child(0), 0);
    const QLabel *detail = cell->findChild<QLabel *>(QStringLiteral("QHTaskDetail"));
    EXPECT_EQ(detail->text(), QStringLiteral("due:2026-03-09 (overdue)"));
    // Drawn in red, in the role the label really draws with inside the list.
    EXPECT_EQ(detail->palette().color(detail->foregroundRole()), QColor(Qt::red));

    // A group row does nothing; a task row puts the caret at the start of its line.
    const QHRange before = pane.editor->textView()->selectedRange();
    tasks->rowClicked(overdueGroup);
    EXPECT_EQ(pane.editor->textView()->selectedRange(), before);
    tasks->rowClicked(overdueGroup->child(0));
    const QString text = pane.editor->textView()->string();
    // The range has length 0: the caret is put before the list mark and nothing is selected.
    EXPECT_EQ(pane.editor->textView()->selectedRange(), (QHRange { text.indexOf(QStringLiteral("- [ ] write")), 0 }));
}

TEST(Inspector, TabsRebuildAfterABurstOfTypingAndNotWhileLeftOrClosed)
{
    InspectedEditor pane;
    pane.show(QStringLiteral("- [ ] one\n"));
    pane.inspector->selectTab(QHInspectorTab::tasks);
    QHTasksViewController *tasks = pane.tasks();
    QHEditorTextView *textView = pane.editor->textView();
    textView->setSelectedRange({ textView->string().size(), 0 });
    textView->insertText(QStringLiteral("- [x] two"));
    drain();
    EXPECT_TRUE(tasks->reloadPending());
    // The header still counts the one task from before the typing. It moves to 1/2 when the
    // pending reload has run.
    EXPECT_EQ(tasks->headerLabel()->text(), QStringLiteral("Tasks  0/1 done"));
    EXPECT_TRUE(QHEventWait::until([&] { return !tasks->reloadPending(); }, 2000));
    EXPECT_EQ(tasks->headerLabel()->text(), QStringLiteral("Tasks  1/2 done"));

    textView->insertText(QStringLiteral("\n- [ ] three"));
    drain();
    ASSERT_TRUE(tasks->reloadPending());
    pane.inspector->selectTab(QHInspectorTab::outline);
    // Leaving the tab drops its pending reload, so the header keeps 1/2 although the note has
    // three tasks by now.
    EXPECT_FALSE(tasks->reloadPending());
    EXPECT_EQ(tasks->headerLabel()->text(), QStringLiteral("Tasks  1/2 done"));

    // A closed pane follows no typing; opened again, it shows the note as it is.
    pane.inspector->setPaneOpen(false);
    textView->insertText(QStringLiteral("\n# Four"));
    drain();
    EXPECT_FALSE(pane.outline()->refreshPending());
    // Opening the pane refreshes the shown tab during the call, so the new heading is there
    // without any wait.
    pane.inspector->setPaneOpen(true);
    EXPECT_EQ(pane.outlineTitles(), QStringList({ "1 Four" }));
}

TEST(Inspector, GraphTabGetsTheNotesHandedOverBeforeAndAfterItIsRegistered)
{
    InspectedEditor pane;
    const QUuid early = QUuid::createUuid();
    pane.inspector->setCurrentNote(early);
    // There is no graph tab to take the note yet, so the inspector keeps it until one exists.
    EXPECT_EQ(pane.inspector->pendingNoteID(), early);

    RecordingGraph *graph = nullptr;
    QHInspectorViewController::registerTab(QHInspectorTab::graph, [&graph] { return graph = new RecordingGraph; });
    // Registering does not itself tell an inspector that is already open; the refresh makes it
    // look again and enable the segment.
    pane.inspector->refreshCurrentTab();
    ASSERT_TRUE(pane.inspector->segments()[1]->isEnabled());
    pane.inspector->segmentChanged(1);
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->local);
    // The kept note reaches the graph once, and the pending value is cleared so that it is not
    // handed over again.
    EXPECT_EQ(graph->notes, QList<QUuid> { early });
    EXPECT_EQ(pane.inspector->pendingNoteID(), std::nullopt);
    EXPECT_EQ(graph->rebuilds, 1);
    // Choosing the graph again rebuilds it; a refresh leaves it to its owner.
    pane.inspector->segmentChanged(1);
    pane.inspector->refreshCurrentTab();
    // Two rebuilds after three actions: each of the two choices counts and the refresh adds none.
    // Words differs here, as choosing it again does nothing.
    EXPECT_EQ(graph->rebuilds, 2);

    // An inspector made while the graph is registered makes it at once.
    RecordingGraph *second = nullptr;
    QHInspectorViewController::registerTab(QHInspectorTab::graph, [&second] { return second = new RecordingGraph; });
    // No editor is set and no segment is chosen, so the graph can only have been made by the
    // constructor.
    QHInspectorViewController other;
    ASSERT_NE(second, nullptr);
    const QUuid later = QUuid::createUuid();
    other.setCurrentNote(later);
    // With the tab already there, the note goes straight to it instead of being kept as pending.
    EXPECT_EQ(second->notes, QList<QUuid> { later });
    QHInspectorViewController::unregisterTab(QHInspectorTab::graph);
}
