// The project detail pane's edits on a real note file of a registered collection: status clicks,
// task texts and comments written in place (in order, every other byte kept), failed writes put
// back with their alert, the row menus and the commands that take the project off one note or one
// task, and the hold-back of refreshes while an edit is open.

#include "QHCore/Index/QHTag.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Launch/QHNoteActions.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/ProjectManager/QHProjectDetailPaneRows.h"
#include "Quillhive/ProjectManager/QHProjectDetailPaneViewController.h"
#include "Quillhive/TaskBoard/QHCalendarTaskEditViewController.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace QHProjectReferences;
using QHTaskEditsTest::Notes;

// Fixed ids, because the same values must appear in the file's front matter, in the index and in
// the lookups of the tests.
const QUuid noteID = QUuid::fromString(QStringLiteral("7A000000-0000-4000-8000-000000000001"));
const QUuid callID = QUuid::fromString(QStringLiteral("7B000000-0000-4000-8000-000000000001"));
const QUuid longID = QUuid::fromString(QStringLiteral("7B000000-0000-4000-8000-000000000002"));

// 230 letters and 9 more characters make 239, well over the 200 shown in a row. The words "tail
// end" lie behind that cut, so a text that was shortened before it was saved would lose them.
const QString longWords = QString(230, u'w') + QStringLiteral(" tail end");

QByteArray noteText()
{
    return QStringLiteral("---\nid: %1\ntitle: Launch\nqh-tasks: 1:%2,4:%3\n---\n"
                          "# Launch #projects/Acme #home\n"
                          "- [ ] Call the printer project:Acme\n"
                          "\t> first\n"
                          "\t> second\n"
                          "- [ ] %4 project:Acme\n"
                          "Last line\n")
        .arg(noteID.toString(QUuid::WithoutBraces), callID.toString(QUuid::WithoutBraces),
            longID.toString(QUuid::WithoutBraces), longWords)
        .toUtf8();
}

// The tests act on the pane's rows as a user would and compare three things: what the pane shows
// at once, what the file holds after the writes, and what the pane shows afterwards.
class ProjectDetailPaneEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The project store and the document services are shared by the process, so both are
        // prepared here and reset in TearDown. The report hook is what lets a failed write appear
        // as a message box.
        QHProjectStore::shared().invalidateCache();
        QHDocumentServices::shared().showReport = &QHNoteActions::showReport;
        path = notes.collection.path(QStringLiteral("Launch.md"));
        // The order counts: the file must exist before it is indexed, and the index must hold the
        // note before the pane looks for references to the project.
        notes.collection.write(QStringLiteral("Launch.md"), noteText());
        index();
        pane.resize(640, 700);
        pane.show();
        show();
    }
    void TearDown() override
    {
        // Boxes that a failed test left open are removed, so that none of them stays on screen for
        // the next one.
        for (QMessageBox *box : pane.window()->findChildren<QMessageBox *>())
            delete box;
        QHDocumentServices::shared().showReport = nullptr;
        QHProjectStore::shared().invalidateCache();
    }
    // The note's row with its tag, and its task rows as the file reads.
    void index()
    {
        const auto note = notes.collection.addRow(noteID, QStringLiteral("Launch.md"));
        auto context = notes.collection.context();
        // The collection holds this one note, so the first row fetched is the right one.
        const auto row = context->fetch<QHNote>().first();
        auto tag = QHTag::create(QStringLiteral("projects/Acme"));
        context->insert(tag);
        row->addTag(tag);
        context->save();
        // Only the lines from the body start on are passed, because the line numbers in qh-tasks
        // count from there and not from the top of the file.
        const QHTaskFileMap map(QString::fromUtf8(noteText()));
        QHTaskCacheSync::syncTasks(noteID, notes.collection.record.id, map.lines().mid(map.bodyStart()).join(u'\n'),
            map.frontMatterEntries(), map.taskDates());
    }
    void show()
    {
        QHProjectTree::Row row;
        row.name = QStringLiteral("Acme");
        // Both conditions are needed. Right after showProject the pane may not be populating yet,
        // and isPopulating alone would let the wait end on the old content. The higher generation
        // proves that a new population has begun.
        const int before = pane.populationGeneration();
        pane.showProject(row);
        ASSERT_TRUE(QHEventWait::until(
            [&] { return pane.populationGeneration() > before && !pane.isPopulating(); }, 10000));
    }
    bool settled()
    {
        // True at once if nothing is being written, so a caller must make sure that the write has
        // begun before waiting here.
        return QHEventWait::until([&] { return pane.writesInFlight() == 0; }, 20000);
    }
    QString file() const { return QString::fromUtf8(QHTest::readFile(path)); }
    // The body, below the front matter the application keeps up to date.
    std::string body() const
    {
        // The opening dashes have no line break before them, so the first match is the end of the
        // front matter. The 5 skips the separator's own characters.
        const QString text = QString::fromUtf8(QHTest::readFile(path));
        return text.mid(text.indexOf(QStringLiteral("\n---\n")) + 5).toStdString();
    }
    // Cuts an expected text in the same way, so that body() and it can be compared.
    static std::string bodyOf(const QString &text)
    {
        return text.mid(text.indexOf(QStringLiteral("\n---\n")) + 5).toStdString();
    }
    // The reference points into the pane's own groups, so it is meant to be used at once and not
    // kept across a refresh.
    const TaskRef &task(const QUuid &id)
    {
        const auto place = pane.locateTask(id);
        EXPECT_TRUE(place);
        return pane.groups()[place->first].tasks[place->second];
    }
    // Gives -1 when no row fits. The menu test passes that same value to show that it yields no
    // menu.
    int rowOf(const std::function<bool(const Item &)> &is) const
    {
        for (int i = 0; i < pane.items().size(); ++i)
            if (is(pane.items()[i]))
                return i;
        return -1;
    }
    // Looked up anew each time, since comments and drafts are rows too and move the tasks below
    // them.
    int taskRow(const QUuid &id) const
    {
        return rowOf([&](const Item &item) {
            const auto *task = std::get_if<TaskRef>(&item);
            return task && task->id == id;
        });
    }
    QStringList menuTitles(int row)
    {
        // The caller owns the menu, so it is destroyed when the titles have been copied. A
        // separator appears as "-" in the list.
        std::unique_ptr<QMenu> menu(pane.rowMenu(row));
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return titles;
    }
    void trigger(int row, const QString &title)
    {
        std::unique_ptr<QMenu> menu(pane.rowMenu(row));
        for (QAction *action : menu->actions())
            if (action->text() == title) {
                // The action runs before the menu that holds it is destroyed on return.
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no item " << title.toStdString();
    }
    QLineEdit *openEditor(int row)
    {
        // The editor is found through the keyboard focus, so the result is nullptr if the row
        // opened none or the focus went elsewhere.
        pane.editRow(row);
        return qobject_cast<QLineEdit *>(QApplication::focusWidget());
    }
    QMessageBox *alert()
    {
        QMessageBox *found = nullptr;
        QHEventWait::until([&] {
            // Searches from the window down and takes visible boxes only. If several are open, the
            // last one found is returned, which is why a test deletes a box it has finished with.
            for (QMessageBox *box : pane.window()->findChildren<QMessageBox *>())
                if (box->isVisible())
                    found = box;
            return found != nullptr;
        }, 10000);
        return found;
    }

    // Declared before the pane and so destroyed after it: the collection is still there while the
    // pane goes away.
    Notes notes;
    QString path;
    QHProjectDetailPaneViewController pane;
};

TEST_F(ProjectDetailPaneEdits, ShowsTheNoteItsTasksAndComments)
{
    ASSERT_EQ(pane.groups().size(), 1);
    EXPECT_TRUE(pane.groups()[0].note.hasBodyTag);
    // The comments come without the tab and the "> " that mark them in the file.
    EXPECT_EQ(task(callID).comments, QStringList({ "first", "second" }));
    // The row cuts the long text to 200 characters; the file and the editor keep all of it.
    EXPECT_EQ(task(longID).shownText().size(), 200);
    EXPECT_EQ(pane.items().size(), 5) << "note, task, two comments, task";
}

TEST_F(ProjectDetailPaneEdits, FourStatusClicksWriteFourStatusesInOrder)
{
    const QString before = file();
    // From open the clicks go through 1, 2 and 3 and back to 0. The row must not wait for the
    // file, so the new status is checked before any event is processed.
    for (int status : { 1, 2, 3, 0 }) {
        pane.cycleStatus(callID);
        EXPECT_EQ(task(callID).statusRaw, status) << "the row changes at once";
    }
    // All four writes are still waiting, so they have to be carried out one after another. In
    // another order the file could end with a status other than the last one clicked.
    EXPECT_EQ(pane.writesInFlight(), 4);
    ASSERT_TRUE(settled());
    EXPECT_EQ(file().toStdString(), before.toStdString()) << "round the four statuses, back to the file it was";

    // Three clicks end at status 3, which the file writes as a dash in the box.
    pane.cycleStatus(callID);
    pane.cycleStatus(callID);
    pane.cycleStatus(callID);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(file().contains("- [-] Call the printer project:Acme\n")) << file().toStdString();
}

TEST_F(ProjectDetailPaneEdits, ATextIsWrittenTrimmedAndALongTaskKeepsItsTail)
{
    pane.commitTaskText(callID, QStringLiteral("   "));
    EXPECT_EQ(pane.writesInFlight(), 0) << "spaces only change nothing";
    // The outer spaces are cut in the row at once and in the file after the write, and the comment
    // under the task stays where it was.
    pane.commitTaskText(callID, QStringLiteral("  Call the printer twice project:Acme  "));
    EXPECT_EQ(task(callID).text, QStringLiteral("Call the printer twice project:Acme"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(file().contains("\n- [ ] Call the printer twice project:Acme\n\t> first\n")) << file().toStdString();

    // The editor of the long task starts from its whole text, not the 200 characters shown.
    const int row = taskRow(longID);
    QLineEdit *editor = openEditor(row);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->text().endsWith(QStringLiteral(" tail end project:Acme"))) << editor->text().toStdString();
    // Adds to the front, so that the check below can tell whether the words beyond the 200
    // characters survived the write.
    editor->setText(QStringLiteral("Short ") + editor->text());
    QTest::keyClick(editor, Qt::Key_Return);
    // The commit may come only after the key press has been handled, and settled() would succeed
    // at once with no write begun. So the test waits for the write to start first.
    ASSERT_TRUE(QHEventWait::until([&] { return pane.writesInFlight() > 0; }, 5000));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(file().contains(QStringLiteral("- [ ] Short ") + longWords + QStringLiteral(" project:Acme\nLast line")))
        << file().toStdString();
}

TEST_F(ProjectDetailPaneEdits, CommentsAreAddedEditedAndDeletedInTheFile)
{
    const QString before = file();
    // A draft left without typing stays; typed and committed it is the third comment.
    trigger(taskRow(callID), QStringLiteral("Add Comment"));
    ASSERT_TRUE(QHEventWait::until([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }, 5000));
    const int draft = rowOf([](const Item &item) {
        const auto *comment = std::get_if<CommentRef>(&item);
        return comment && comment->isDraft;
    });
    // Row 0 is the note, 1 the task, 2 and 3 its comments, so the draft stands at 4, right after
    // them and before the long task.
    ASSERT_EQ(draft, 4);
    EXPECT_TRUE(menuTitles(draft).isEmpty()) << "a draft offers nothing";
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // The space at the end is typed on purpose and must be missing in the file.
    QTest::keyClicks(editor, QStringLiteral("third one "));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QHEventWait::until([&] { return task(callID).comments.size() == 3; }, 5000));
    ASSERT_TRUE(settled());
    // The new comment is written without a tab, while the existing ones keep theirs.
    EXPECT_TRUE(file().contains("\t> second\n> third one\n- [ ]")) << file().toStdString();
    EXPECT_FALSE(pane.draftCommentTaskID());

    // The first edited, the second deleted from its menu.
    const CommentRef first = std::get<CommentRef>(pane.items()[2]);
    // Row 2 was copied before this call, as committing changes the pane's rows. The deletion of
    // row 3 follows without waiting, so two changes to the same task are under way together.
    pane.commitComment(first, QStringLiteral(" first, edited "));
    EXPECT_EQ(menuTitles(3), QStringList({ "Delete Comment" }));
    trigger(3, QStringLiteral("Delete Comment"));
    EXPECT_EQ(task(callID).comments, QStringList({ "first, edited", "third one" }));
    ASSERT_TRUE(settled());
    QString expected = before;
    expected.replace("\t> first\n\t> second\n", "\t> first, edited\n> third one\n");
    // Only the bodies are compared, because the front matter may change with the edits.
    EXPECT_EQ(body(), bodyOf(expected));
}

TEST_F(ProjectDetailPaneEdits, AFailedWritePutsTheOldValueBackAndSaysWhy)
{
    // Makes the write fail while the pane still lets the change be made.
    notes.collection.setMode(QHCollectionMode::readOnly);
    pane.cycleStatus(callID);
    // The new status shows first; the failure is reported and undone only later.
    EXPECT_EQ(task(callID).statusRaw, 1);
    QMessageBox *box = alert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Quillhive couldn't change the note"));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("Launch"))) << box->informativeText().toStdString();
    EXPECT_TRUE(box->informativeText().contains(QHTaskFileSurgeon::readOnlyReason)) << box->informativeText().toStdString();
    EXPECT_EQ(task(callID).statusRaw, 0) << "the old status is back";
    // Removed by hand, so that this box is not left over when the next write fails.
    delete box;

    // An empty text deletes the comment. Row 3 is the second comment, which has to return behind
    // the first and not just somewhere in the list.
    pane.commitComment(std::get<CommentRef>(pane.items()[3]), QString());
    EXPECT_EQ(task(callID).comments, QStringList({ "first" }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(task(callID).comments, QStringList({ "first", "second" })) << "the deleted comment is back in its place";
    // Neither failed write may have touched the file, front matter included.
    EXPECT_EQ(file().toStdString(), QString::fromUtf8(noteText()).toStdString());
}

TEST_F(ProjectDetailPaneEdits, AnOpenEditHoldsBackARefreshUntilItEnds)
{
    QLineEdit *editor = openEditor(taskRow(callID));
    ASSERT_TRUE(editor);
    EXPECT_EQ(pane.inlineEditingCount(), 1);
    const int generation = pane.populationGeneration();
    QHProjectTree::Row same;
    same.name = QStringLiteral("Acme");
    // A refresh would replace the rows under the open editor, so it is only noted as pending.
    pane.showProject(same);
    EXPECT_EQ(pane.populationGeneration(), generation) << "the same project again waits";
    EXPECT_TRUE(pane.hasPendingRefresh());
    EXPECT_TRUE(editor->isVisible());
    // Escape ends the edit, which lets the waiting refresh run and raises the generation.
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(QHEventWait::until([&] { return pane.populationGeneration() > generation; }, 5000));
    EXPECT_EQ(pane.inlineEditingCount(), 0);
    EXPECT_FALSE(pane.hasPendingRefresh());
    EXPECT_EQ(pane.writesInFlight(), 0) << "Escape writes nothing";

    // Two edits: the end of the first leaves the refresh waiting.
    pane.inlineEditBegan();
    pane.inlineEditBegan();
    pane.refreshAfterEdit();
    pane.inlineEditEnded();
    EXPECT_TRUE(pane.hasPendingRefresh());
    pane.inlineEditEnded();
    EXPECT_FALSE(pane.hasPendingRefresh());
}

TEST_F(ProjectDetailPaneEdits, MenusPerRowKind)
{
    // Row 0 is the note and row 1 its first task. The project's name is part of the titles, so
    // they match only while Acme is shown.
    EXPECT_EQ(menuTitles(0), QStringList({ "Open Note", "Open in New Window", "-", "Remove #projects/Acme from This Note" }));
    EXPECT_EQ(menuTitles(1), QStringList({ "Edit Task…", "-", "Open Note at Task", "Open Note in New Window", "-",
                                 "Add Comment", "-", "Clear project:Acme from This Task" }));
    EXPECT_TRUE(menuTitles(-1).isEmpty());
    EXPECT_TRUE(menuTitles(int(pane.items().size())).isEmpty()) << "below the last row";
    // Without a project there is nothing to remove, so even row 0, valid until now, has no menu.
    pane.showProject(std::nullopt);
    EXPECT_TRUE(menuTitles(0).isEmpty()) << "no project shown";
}

TEST_F(ProjectDetailPaneEdits, TheProjectComesOffOneNoteOrOneTaskAndNothingElse)
{
    int changed = 0;
    // Called once a removal is through, so the count tells the tests when the file and the pane
    // can be read.
    pane.onReferencesChanged = [&] { ++changed; };
    trigger(taskRow(callID), QStringLiteral("Clear project:Acme from This Task"));
    ASSERT_TRUE(QHEventWait::until([&] { return changed == 1; }, 20000));
    // The task no longer names the project, so it leaves the pane although it stays in the note.
    EXPECT_FALSE(pane.locateTask(callID));
    ASSERT_EQ(pane.groups().size(), 1) << "the note keeps its tag and its other task";
    QString expected = QString::fromUtf8(noteText());
    // The space before the label goes with it, leaving no blank at the end of the line.
    expected.replace("- [ ] Call the printer project:Acme\n", "- [ ] Call the printer\n");
    EXPECT_EQ(body(), bodyOf(expected));

    trigger(0, QStringLiteral("Remove #projects/Acme from This Note"));
    ASSERT_TRUE(QHEventWait::until([&] { return changed == 2; }, 20000));
    ASSERT_EQ(pane.groups().size(), 1);
    EXPECT_FALSE(pane.groups()[0].note.hasBodyTag) << "the note stays for its task";
    // Builds on the text from the first removal, so the comparison also shows that the second one
    // left it alone. The other tag, #home, stays on the heading.
    expected.replace("# Launch #projects/Acme #home\n", "# Launch #home\n");
    EXPECT_EQ(body(), bodyOf(expected));
}

TEST_F(ProjectDetailPaneEdits, ClicksCycleTheStatusAndOpenTheNote)
{
    QObject observer;
    QList<QVariantMap> requests;
    // Stands in for the part of the application that opens notes: each request is kept with its
    // details and nothing is opened.
    QHNotificationCenter::defaultCenter().addObserver(qhOpenNoteRequested, &observer,
        QHNotificationCenter::Delivery::mainThread,
        [&](const QHNotification &notification) { requests.append(notification.userInfo); });
    QListView *rows = pane.rows();
    // Forces the layout now, since the row rectangles read next are only right once the list has
    // placed its rows.
    rows->doItemsLayout();
    const QRect taskRect = rows->visualRect(rows->model()->index(taskRow(callID), 0));
    const auto look = QHProjectDetailPaneRows::taskLook(
        task(callID), QDateTime::currentDateTimeUtc(), QHCalendar::current(), false);
    // The circle is taken from the pane's own layout, so the click still meets it if sizes or
    // fonts change.
    const QRect circle = QHProjectDetailPaneRows::taskLayout(taskRect, look, pane.font()).circle;
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, circle.center());
    EXPECT_EQ(task(callID).statusRaw, 1) << "a click on the circle moves it on";
    ASSERT_TRUE(settled());
    EXPECT_TRUE(file().contains("- [/] Call the printer project:Acme\n"));

    // A click on the words opens their editor; one on the note header asks for the note.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(circle.right() + 30, circle.center().y()));
    ASSERT_TRUE(QHEventWait::until([&] { return pane.inlineEditingCount() == 1; }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QHEventWait::until([&] { return pane.inlineEditingCount() == 0; }, 5000));
    const QRect header = rows->visualRect(rows->model()->index(0, 0));
    // The editor has been closed first, so this click can only be about the note.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, header.center());
    ASSERT_TRUE(QHEventWait::until([&] { return requests.size() == 1; }, 5000));
    EXPECT_EQ(requests[0].value("noteID").toUuid(), noteID);
    // A plain click opens the note for reading, while the menu's "Open Note at Task" below asks
    // for edit mode.
    EXPECT_FALSE(requests[0].value("editMode").toBool());

    trigger(taskRow(callID), QStringLiteral("Open Note at Task"));
    ASSERT_TRUE(QHEventWait::until([&] { return requests.size() == 2; }, 5000));
    EXPECT_TRUE(requests[1].value("editMode").toBool());
    const auto presentation = requests[1].value("presentation").value<QHPresentationValue>().presentation;
    ASSERT_TRUE(presentation);
    const auto *atTask = std::get_if<NotePresentation::Task>(&presentation->value());
    ASSERT_TRUE(atTask);
    EXPECT_EQ(atTask->id, callID);
    // The id is the main way to find the task. The fallback is its line in the body, 1 as in
    // qh-tasks, counted from 0.
    EXPECT_EQ(atTask->fallbackParagraphIndex, 1);

    trigger(taskRow(callID), QStringLiteral("Edit Task…"));
    QHCalendarTaskEditViewController *editor = nullptr;
    ASSERT_TRUE(QHEventWait::until([&] {
        // The edit view need not be a child of the pane, so all widgets of the application are
        // searched.
        for (QWidget *top : QApplication::allWidgets())
            if (auto *found = qobject_cast<QHCalendarTaskEditViewController *>(top))
                editor = found;
        return editor != nullptr;
    }, 5000));
    EXPECT_EQ(editor->card().taskID, callID);
    // The card holds the task's words with the project label, but without the box in front of
    // them.
    EXPECT_EQ(editor->card().text, QStringLiteral("Call the printer project:Acme"));
}

} // namespace
