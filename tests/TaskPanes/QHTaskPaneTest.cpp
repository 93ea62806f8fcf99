// The task pane offscreen over fixture notes in a real store: what it shows for zero, one, two
// and six tasks, the draft bar, Escape, the draft written when another task is shown, the comment
// lines and their download states, the context lines, and edits of several tasks at once with
// one report line per note that could not be changed.

#include "QHCore/Index/QHNote.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/TaskPanes/QHTaskPaneTextView.h"
#include "Quillhive/TaskPanes/QHTaskPaneViewController.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"
#include "tests/support/QHSyncFakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

using namespace QHTaskEditsTest;
using namespace std::chrono_literals;

namespace {

// Runs the task pane over three fixture notes that the test class copies into a collection,
// indexes and syncs before each test. A test reads tasks back from the index as list items, hands
// them to show(), and then works the widgets or calls the pane directly. What the user changed is
// checked at once in draft(), but the file is written later, so file contents and write reports
// are polled with a time limit. Calling show() with another task is itself a commit of the pending
// draft, so the order of show() calls matters. The hooks for reports, downloads and cloud state
// are global and are put back after each test.
QUuid uuid(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

// These ids must equal the ones inside the fixture files. The note ids are looked up in `paths`,
// which is filled from the ids read out of the files, and the task ids are looked up in the index.
const QUuid errandsNote = uuid("7A1C2A40-5555-4555-8555-555555555555");
const QUuid choresNote = uuid("7A1C2A40-7777-4777-8777-777777777777");
const QUuid buyMilk = uuid("5A000001-0000-4000-8000-000000000001");
const QUuid postLetter = uuid("5A000002-0000-4000-8000-000000000002");
const QUuid fixGate = uuid("5A000003-0000-4000-8000-000000000003");
const QUuid mowLawn = uuid("6A000001-0000-4000-8000-000000000001");
const QUuid sweepHall = uuid("7B000001-0000-4000-8000-000000000001");
const QUuid cleanOven = uuid("7B000002-0000-4000-8000-000000000002");

// Reads the file anew on each call, so it can be polled while a write is running. A task that is
// not in the file gives "(gone)", which fails a comparison with readable text instead of
// dereferencing an empty optional.
QString taskLine(const QString &path, const QUuid &id)
{
    const QHTaskFileMap map(QString::fromUtf8(QHTest::readFile(path)));
    const std::optional<qsizetype> line = map.taskLine(id, -1);
    return line ? map.line(*line) : QStringLiteral("(gone)");
}

// Holds what the hooks write to as well as the pane itself. The hooks capture `this`, so they have
// to be removed before the object goes away.
class TaskPane : public ::testing::Test {
protected:
    // Builds the file and the index from the same bytes, so that a later difference between them
    // comes from the pane's writes.
    void SetUp() override
    {
        // The default locale belongs to the whole process, so TearDown sets it back to C.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        for (const char *name : { "errands.md", "garden.md", "chores.md" }) {
            const QString fixture = QString::fromLatin1(name);
            const QByteArray bytes = QHTest::readFile(QHTest::fixturePath(QStringLiteral("TaskPanes/") + fixture));
            notes.collection.write(fixture, bytes);
            const QHTaskFileMap map(QString::fromUtf8(bytes));
            const auto note = notes.collection.addRow(*map.noteID(), fixture);
            // The body starts after the front matter. The front matter goes to the sync as
            // separate entries, not as text.
            const QString body = map.lines().mid(map.bodyStart()).join(u'\n');
            {
                // The scope ends this context, with its changes saved, before the sync below runs.
                const auto context = notes.collection.context();
                QHFetchDescriptor<QHNote> descriptor;
                descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), *map.noteID());
                const auto row = context->fetch(descriptor).first();
                row->setText(body);
                // Drops the first two characters of the first body line, so a line "# Errands"
                // becomes the title "Errands". The place label is later expected to begin with
                // that title.
                row->setTitle(map.lines().at(map.bodyStart()).mid(2));
                context->save();
            }
            QHTaskCacheSync::syncTasks(
                *map.noteID(), notes.collection.record.id, body, map.frontMatterEntries(), map.taskDates());
            paths.insert(*map.noteID(), notes.collection.path(fixture));
        }
        // Reports are collected in a list, so a test can count them and look into their failures.
        QHDocumentServices::shared().showReport
            = [this](const QHNoteWriteReport &report, QWidget *) { reports.append(report); };
        window.resize(420, 900);
        pane = new QHTaskPaneViewController(&window);
        pane->resize(420, 900);
        pane->onDone = [this] { ++dones; };
        // The window has to be shown and active for the keyboard focus to move, and several tests
        // check where the focus is.
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // The pane goes first, while the notes, the report list and the hooks it may use still exist.
    // The hooks follow, because they hold `this` and would outlive the test.
    void TearDown() override
    {
        delete pane;
        QHDocumentServices::shared().showReport = nullptr;
        Surgeon::setDownloadWaiterForTesting(nullptr);
        QHUbiquity::setShared(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // Opens a new context each time, so the item carries the values stored at that moment. The id
    // must be one that SetUp indexed, since the first row is dereferenced.
    QHTaskListItem item(const QUuid &id) const
    {
        const auto context = notes.collection.context();
        QHFetchDescriptor<QHTask> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
        const auto rows = context->fetch(descriptor);
        EXPECT_EQ(rows.size(), 1);
        return *QHTaskListItem::fromTask(*rows.first(), {});
    }
    // Asks whether the widget would be visible if the pane were, so the answer does not depend on
    // the state of the window.
    bool shown(QWidget *widget) const { return widget->isVisibleTo(pane); }
    // The note as a cloud placeholder whose download waits until it is let go.
    void makeChoresAPlaceholder()
    {
        ubiquity = std::make_shared<FakeUbiquity>(notes.collection.folder.path());
        QHUbiquity::setShared(ubiquity);
        {
            // The fake's statuses are guarded by its lock, so the entry is made while holding it.
            QMutexLocker locker(&ubiquity->lock);
            ubiquity->statuses.insert(paths.value(choresNote), QHDownloadingStatus::notDownloaded);
        }
        // Replaces the wait for a download. It sleeps in steps of 10 ms, at most 500 of them, so a
        // test that does not set `letGo` is held for about five seconds and not for good. The real
        // check then runs with no time left, and as nothing here marks the file as downloaded, the
        // tests see the wait fail.
        Surgeon::setDownloadWaiterForTesting([this](const QString &file, std::chrono::milliseconds) {
            for (int i = 0; i < 500 && !letGo; ++i)
                std::this_thread::sleep_for(10ms);
            return QHFileAvailability::waitForDownload(file, 0ms);
        });
    }

    // Declared first and therefore destroyed last, after the window and everything else that may
    // refer to the notes.
    Notes notes;
    QHash<QUuid, QString> paths;
    QWidget window;
    QHTaskPaneViewController *pane = nullptr;
    QList<QHNoteWriteReport> reports;
    // Counts onDone calls, which come both from giving up with Escape and from committing with
    // Return.
    int dones = 0;
    std::shared_ptr<FakeUbiquity> ubiquity;
    // Atomic because the waiter may poll it on another thread while the test sets it.
    std::atomic_bool letGo = false;
};

} // namespace

// Walks one pane through the cases in turn, so each step also checks that the view of the case
// before it is hidden again.
TEST_F(TaskPane, ShowsAHintOneTaskOrSeveral)
{
    struct Case {
        const char *name;
        QList<QUuid> tasks;
        bool empty, single, several;
        QString count;
        QString names;
        QString status;
    };
    // Exactly one of the three flags is true in each case. The names stop after five: six tasks
    // give five bullets and "and 1 more". The last case holds the same task twice, and it counts
    // twice. Its tasks agree on "Not Started", while the two of the case before differ and give
    // "Mixed".
    const QList<Case> cases = {
        { "none", {}, true, false, false, {}, {}, {} },
        { "one", { buyMilk }, false, true, false, {}, {}, {} },
        { "two", { buyMilk, fixGate }, false, false, true, QStringLiteral("2 tasks"),
            QStringLiteral("• Buy milk\n• Fix the gate"), QStringLiteral("Mixed") },
        { "six", { buyMilk, postLetter, mowLawn, sweepHall, cleanOven, buyMilk }, false, false, true,
            QStringLiteral("6 tasks"),
            QStringLiteral(
                "• Buy milk\n• Post the letter\n• Mow the lawn\n• Sweep the hall\n• Clean the oven\nand 1 more"),
            QStringLiteral("Not Started") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QHTaskListItem> items;
        for (const QUuid &id : c.tasks)
            items << item(id);
        pane->show(items);
        EXPECT_EQ(shown(pane->emptyLabel()), c.empty);
        EXPECT_EQ(shown(pane->singleView()), c.single);
        EXPECT_EQ(shown(pane->severalView()), c.several);
        // Showing tasks must not count as an edit, even though it fills the same widgets that the
        // user changes.
        EXPECT_FALSE(shown(pane->draftBar()));
        if (c.several) {
            EXPECT_EQ(pane->countLabel()->text(), c.count);
            EXPECT_EQ(pane->namesLabel()->text(), c.names);
            EXPECT_EQ(pane->batchStatus()->currentText(), c.status);
        }
    }
    pane->show({ item(buyMilk) });
    EXPECT_EQ(pane->emptyLabel()->text(), QStringLiteral("Select a task to see it here."));
    EXPECT_EQ(pane->wordsView()->text(), QStringLiteral("Buy milk"));
    EXPECT_EQ(pane->priorityPopup()->currentText(), QStringLiteral("High"));
    EXPECT_EQ(pane->projectButton()->text(), QStringLiteral("No Project"));
    EXPECT_EQ(pane->placeLabel()->text(), QStringLiteral("In its note · Errands › Shop"));
    pane->show({ item(fixGate) });
    EXPECT_EQ(pane->statusPopup()->currentText(), QStringLiteral("In Progress"));
    EXPECT_EQ(pane->projectButton()->text(), QStringLiteral("Home"));
    // The task has no scheduled day, so the box is off and the picker beside it is disabled.
    EXPECT_FALSE(pane->plannedCheckbox()->isChecked());
    EXPECT_FALSE(pane->plannedPicker()->isEnabled());
    pane->show({ item(postLetter) });
    EXPECT_TRUE(pane->dueCheckbox()->isChecked());
    EXPECT_EQ(pane->duePicker()->date(), QDate(2024, 6, 3));
    // The picker's limit is the due day, 3 June 2024, so a later scheduled day cannot be picked at
    // all.
    EXPECT_EQ(pane->plannedPicker()->maximumDate(), QDate(2024, 6, 3)) << "the scheduled day may pass the due day";
}

// Follows one task through typing, undoing by hand, Escape and Return. The steps build on each
// other: the counts in `dones` go on from one step to the next.
TEST_F(TaskPane, TheDraftBarFollowsTheEditsAndEscapePutsTheTaskBack)
{
    pane->show({ item(buyMilk) });
    QHTaskPaneTextView *words = pane->wordsView();
    words->setFocus();
    words->moveCursor(QTextCursor::End);
    QTest::keyClicks(words, QStringLiteral(" now"));
    EXPECT_TRUE(shown(pane->draftBar()));
    EXPECT_EQ(pane->draft().words, QStringLiteral("Buy milk now"));
    // Four keys take back the four characters of " now". The draft compares with the shown words,
    // so the change disappears and is not kept as equal text.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(words, Qt::Key_Backspace);
    EXPECT_EQ(pane->draft().words, std::nullopt) << "words typed back as shown are still a change";
    EXPECT_FALSE(shown(pane->draftBar()));

    // Words over several lines are one line.
    words->insertPlainText(QStringLiteral("\nand bread"));
    // The line break turns into a space, because a task's words have to fit on one line of the
    // note.
    EXPECT_EQ(pane->draft().words, QStringLiteral("Buy milk and bread"));
    // The popup's index is the raw status here, so index 2 is expected as statusRaw 2. Priority
    // index 3 is "High", which the task already has, so that choice leaves no entry in the draft.
    pane->statusPopup()->setCurrentIndex(2);
    pane->priorityPopup()->setCurrentIndex(3);
    EXPECT_EQ(pane->draft().statusRaw, 2);
    EXPECT_EQ(pane->draft().priority, std::nullopt) << "the task's own priority is a change";

    QTest::keyClick(words, Qt::Key_Escape);
    EXPECT_EQ(dones, 1);
    EXPECT_TRUE(pane->draft().isEmpty());
    EXPECT_FALSE(shown(pane->draftBar()));
    EXPECT_EQ(words->text(), QStringLiteral("Buy milk"));
    EXPECT_EQ(pane->statusPopup()->currentIndex(), 0);
    // focusWidget() of the window names the child that holds the focus within it, so this shows
    // that the words really gave it up.
    EXPECT_NE(window.focusWidget(), words);
    // Escape with nothing pending still gives up the focus and says so.
    QTest::keyClick(words, Qt::Key_Escape);
    EXPECT_EQ(dones, 2);

    // Blank words are refused on commit: the words come back and the other edits are written.
    pane->statusPopup()->setCurrentIndex(1);
    // Typing replaces the selection, which leaves two blanks. The draft then holds empty words,
    // which is a change, as opposed to no value, which would mean the words were left alone.
    words->selectAll();
    QTest::keyClicks(words, QStringLiteral("  "));
    EXPECT_EQ(pane->draft().words, QString());
    QTest::keyClick(words, Qt::Key_Return);
    EXPECT_EQ(dones, 3);
    EXPECT_EQ(words->text(), QStringLiteral("Buy milk"));
    // Status 1 is written as "[/]". The words are the old ones, which shows that the refused blank
    // text did not hold back the status.
    EXPECT_TRUE(QHEventWait::until(
        [&] { return taskLine(paths.value(errandsNote), buyMilk) == QStringLiteral("- [/] Buy milk priority:high"); },
        5000));
    EXPECT_TRUE(reports.isEmpty());
}

// Covers the commit that happens without Return or a button, when the selection moves on while
// something is pending.
TEST_F(TaskPane, ShowingAnotherTaskWritesTheDraftOfTheFirst)
{
    pane->show({ item(buyMilk) });
    QHTaskPaneTextView *words = pane->wordsView();
    words->setFocus();
    words->moveCursor(QTextCursor::StartOfWord);
    // Text set by code is no edit, so the change that counts is what is typed after it.
    words->setText(QStringLiteral("Buy milk"));
    words->moveCursor(QTextCursor::End);
    QTest::keyClicks(words, QStringLiteral(" and eggs"));
    pane->dueCheckbox()->setChecked(true);
    pane->duePicker()->setDate(QDate(2024, 6, 7));
    EXPECT_TRUE(pane->draft().due.has_value());

    // The pending draft has to be taken for the first task before the widgets are filled for the
    // second. Otherwise the new words would be written to the wrong task.
    pane->show({ item(mowLawn) });
    EXPECT_TRUE(pane->draft().isEmpty());
    EXPECT_NE(window.focusWidget(), words) << "the words kept the focus for another task";
    EXPECT_EQ(words->text(), QStringLiteral("Mow the lawn"));
    EXPECT_TRUE(QHEventWait::until(
        [&] {
            return taskLine(paths.value(errandsNote), buyMilk)
                == QStringLiteral("- [ ] Buy milk and eggs priority:high due:2024-06-07");
        },
        5000))
        << taskLine(paths.value(errandsNote), buyMilk).toStdString();
    // The file can already hold the new line while the write is still finishing, so the reports
    // are checked once nothing is pending.
    QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
    EXPECT_TRUE(reports.isEmpty());
}

// Goes through a note that can be read and then one that is still in the cloud. The change made to
// the first is left pending on purpose, so that showing the second writes it.
TEST_F(TaskPane, CommentsComeFromTheFileAndSayWhenItIsDownloading)
{
    pane->show({ item(buyMilk) });
    // The comments have no value until the file has been read, and the assertion keeps the next
    // line from dereferencing an empty optional.
    ASSERT_TRUE(QHEventWait::until([&] { return pane->committedComments().has_value(); }, 5000));
    EXPECT_EQ(
        *pane->committedComments(), (QStringList { QStringLiteral("two litres"), QStringLiteral("semi-skimmed") }));
    EXPECT_EQ(pane->commentsView()->text(), QStringLiteral("two litres\nsemi-skimmed"));
    EXPECT_FALSE(pane->commentsView()->isReadOnly());
    EXPECT_TRUE(pane->stampButton()->isEnabled());
    EXPECT_FALSE(shown(pane->commentsNote()));
    // Trailing blank lines are no change; a new line is.
    pane->commentsView()->moveCursor(QTextCursor::End);
    QTest::keyClick(pane->commentsView(), Qt::Key_Return);
    EXPECT_TRUE(pane->draft().isEmpty());
    // The text lands on the blank line that Return made, and its tab is kept as part of the
    // comment line. In the file the tab goes before the marker, so "\tfull fat" is written as "\t>
    // full fat".
    QTest::keyClicks(pane->commentsView(), QStringLiteral("\tfull fat"));
    EXPECT_EQ(pane->draft().comments,
        (QStringList { QStringLiteral("two litres"), QStringLiteral("semi-skimmed"), QStringLiteral("\tfull fat") }));
    // A stamp while the comments are not being edited goes on a line of its own at the end.
    pane->commentsView()->clearFocus();
    pane->stampButton()->click();
    // Without a draft this gives an empty list, so the size check fails instead of an access to a
    // missing value.
    const QStringList stamped = pane->draft().comments.value_or(QStringList());
    ASSERT_EQ(stamped.size(), 4);
    EXPECT_EQ(stamped[2], QStringLiteral("\tfull fat"));
    // The check looks for the year alone, so the exact form of the stamp can change.
    EXPECT_TRUE(stamped[3].contains(QString::number(QDate::currentDate().year()))) << stamped[3].toStdString();

    // Made a placeholder only now, so the first half runs without a fake cloud.
    makeChoresAPlaceholder();
    pane->show({ item(sweepHall) });
    // Editing is locked as soon as the task is shown, before the download has been tried, because
    // the indexed text may differ from the file.
    EXPECT_TRUE(pane->commentsView()->isReadOnly());
    EXPECT_FALSE(pane->stampButton()->isEnabled());
    // The indexed comment shows while the file is awaited.
    EXPECT_EQ(pane->commentsView()->text(), QStringLiteral("behind the door"));
    ASSERT_TRUE(QHEventWait::until([&] { return shown(pane->commentsNote()); }, 5000));
    EXPECT_EQ(pane->commentsNote()->text(), QStringLiteral("These comments are downloading from the cloud…"));
    // Ends the waiter's loop. The file is still not downloaded, so the note under the comments
    // changes its text and the field stays locked.
    letGo = true;
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            return pane->commentsNote()->text()
                == QStringLiteral("These comments can be changed once this note has downloaded.");
        },
        8000));
    EXPECT_TRUE(pane->commentsView()->isReadOnly());
    // No value here means that the file's comments were not read. The indexed text on show does
    // not count as committed.
    EXPECT_EQ(pane->committedComments(), std::nullopt);
    // The first task's comments were written when the second was shown.
    EXPECT_TRUE(QHEventWait::until(
        [&] { return QHTest::readFile(paths.value(errandsNote)).contains("> semi-skimmed\n\t> full fat\n"); }, 5000))
        << QHTest::readFile(paths.value(errandsNote)).toStdString();
}

// The context is read from the file later than the task is shown, so the test waits for its label
// before reading it.
TEST_F(TaskPane, TheContextShowsTheLinesAroundTheTaskWithItsLineStressed)
{
    pane->show({ item(buyMilk) });
    ASSERT_TRUE(QHEventWait::until([&] { return shown(pane->contextText()); }, 5000));
    const QHTaskLists::Context context = *pane->lastContext();
    EXPECT_EQ(context.heading, QStringLiteral("## Shop"));
    const QString html = pane->contextText()->text();
    // The ellipsis stands for lines left out between the heading and the lines near the task.
    EXPECT_TRUE(html.contains(QStringLiteral("## Shop<br>…<br>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral(">    Indented line.<"))) << "a tab is not four spaces";
    // Captures the text of each run set in semibold, up to the next tag. The list it fills must
    // have one entry, so a second stressed line would fail as well.
    static const QRegularExpression stressed(QStringLiteral("font-weight: 600;[^>]*>([^<]*)<"));
    QStringList stressedLines;
    for (const QRegularExpressionMatch &match : stressed.globalMatch(html))
        stressedLines << match.captured(1);
    EXPECT_EQ(stressedLines, QStringList { QStringLiteral("- [ ] Buy milk priority:high") });
    EXPECT_TRUE(html.contains(QStringLiteral("After the list.")));
    // The excerpt ends before the end of the note.
    EXPECT_FALSE(html.contains(QStringLiteral("Last line.")));

    // Another task hides the context until its own arrives.
    pane->show({ item(mowLawn) });
    // Checked without waiting, so the old context must go within show() itself and not when the
    // new one arrives.
    EXPECT_FALSE(shown(pane->contextText()));
}

// A write that fails gives its draft back while the same task is on show, but must not put it into
// the pane of another task.
TEST_F(TaskPane, AFailedDraftStaysPendingWhileItsTaskIsShown)
{
    makeChoresAPlaceholder();
    // Set before anything waits, so the download fails at once instead of after five seconds.
    letGo = true;
    pane->show({ item(cleanOven) });
    pane->priorityPopup()->setCurrentIndex(2);
    // A copy, because saving empties the pane's draft and the failed write is expected to bring
    // back an equal one.
    const QHTaskDraft draft = pane->draft();
    const QByteArray before = QHTest::readFile(paths.value(choresNote));
    pane->saveButton()->click();
    EXPECT_FALSE(shown(pane->draftBar()));
    // The lists refresh the task while the write runs: its stored values come back.
    pane->show({ item(cleanOven) });
    // Index 0 is the stored priority. The unsaved choice must not linger in the popup while its
    // write is undecided.
    EXPECT_EQ(pane->priorityPopup()->currentIndex(), 0);
    ASSERT_TRUE(QHEventWait::until([&] { return reports.size() == 1; }, 5000));
    EXPECT_EQ(reports[0].failures().size(), 1);
    // The report and the restored draft belong together: the bar is back and the popup shows the
    // chosen index 2 again, so the user can retry.
    EXPECT_EQ(pane->draft(), draft);
    EXPECT_TRUE(shown(pane->draftBar()));
    EXPECT_EQ(pane->priorityPopup()->currentIndex(), 2);

    // Once another task is shown the report is all that is left.
    pane->show({ item(mowLawn) });
    // Moving on commits the restored draft once more. It fails again, which makes the second
    // report.
    ASSERT_TRUE(QHEventWait::until([&] { return reports.size() == 2; }, 5000));
    // Gives a late restore the time to show up. Without the pause the next check could pass before
    // the mistake it looks for had happened.
    QHEventWait::wait(50);
    EXPECT_TRUE(pane->draft().isEmpty());
    EXPECT_EQ(QHTest::readFile(paths.value(choresNote)), before);
}

// Five tasks lie in three notes: two in errands, one in garden and two in chores, of which the
// last cannot be written.
TEST_F(TaskPane, SeveralTasksChangeAtOnceWithOneReportLinePerNote)
{
    makeChoresAPlaceholder();
    letGo = true;
    const QByteArray chores = QHTest::readFile(paths.value(choresNote));
    pane->show({ item(buyMilk), item(postLetter), item(mowLawn), item(sweepHall), item(cleanOven) });
    QMenu *menu = pane->batchDue()->menu();
    ASSERT_TRUE(menu);
    QAction *tomorrow = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Tomorrow"))
            tomorrow = action;
    }
    ASSERT_TRUE(tomorrow);
    tomorrow->trigger();
    // One report covers the whole batch, and it arrives when the slow note has been dealt with
    // too.
    ASSERT_TRUE(QHEventWait::until([&] { return reports.size() == 1; }, 10000));
    QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
    const QString due = QStringLiteral("due:") + QDate::currentDate().addDays(1).toString(Qt::ISODate);
    EXPECT_TRUE(taskLine(paths.value(errandsNote), buyMilk).endsWith(due));
    EXPECT_TRUE(taskLine(paths.value(errandsNote), postLetter).endsWith(due));
    EXPECT_EQ(taskLine(paths.value(uuid("7A1C2A40-6666-4666-8666-666666666666")), mowLawn),
        QStringLiteral("- [ ] Mow the lawn ") + due);
    EXPECT_EQ(QHTest::readFile(paths.value(choresNote)), chores);
    const QHNoteWriteReport &report = reports[0];
    // The report counts notes and not tasks: four notes' worth of edits do not appear, but two
    // successes and one failure, although chores held two of the five tasks.
    EXPECT_EQ(report.succeeded().size(), 2);
    ASSERT_EQ(report.failures().size(), 1);
    EXPECT_EQ(report.failures()[0].noteID, choresNote);
    EXPECT_EQ(report.failures()[0].reason, QHNoteWriteReport::notDownloadedReason);

    // A status every task already has writes nothing and reports nothing.
    pane->show({ item(buyMilk), item(mowLawn) });
    ASSERT_EQ(pane->batchStatus()->count(), 4);
    pane->batchStatus()->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the signal is sent by hand.
    emit pane->batchStatus()->activated(0);
    // Nothing is expected to happen, so there is nothing to poll for and a short fixed wait has to
    // do.
    QHEventWait::wait(100);
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());
    EXPECT_EQ(reports.size(), 1);
}

// Calls the picker's delegate method directly, so it can also try choices that the open panel does
// not offer.
TEST_F(TaskPane, TheProjectPickerChangesTheDraftAgainstTheTasksOwnProject)
{
    using Choice = QHProjectPickerChoice;
    struct Case {
        const char *name;
        bool inherited;
        Choice choice;
        // The outer optional says whether the project changes at all, the inner one what it
        // becomes. Empty outside is no change, and set outside but empty inside removes the
        // project.
        std::optional<std::optional<QString>> project;
        QString title;
    };
    const QList<Case> cases = {
        { "no project removes the own one", false, Choice::noProject(), std::optional<QString>(),
            QStringLiteral("No Project") },
        { "the own project again is no change", false, Choice::project(QStringLiteral("Home")), std::nullopt,
            QStringLiteral("Home") },
        { "another project", false, Choice::project(QStringLiteral("work/web")), QStringLiteral("work/web"),
            QStringLiteral("work/web") },
        { "all projects is ignored", false, Choice::allProjects(), std::nullopt, QStringLiteral("Home") },
        { "an inherited project is not removed", true, Choice::noProject(), std::nullopt,
            QStringLiteral("Home (from the note)") },
        { "an inherited project chosen becomes the task's own", true, Choice::project(QStringLiteral("Home")),
            QStringLiteral("Home"), QStringLiteral("Home") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the pane between cases, so the same task is shown anew and not refreshed in
        // place.
        pane->show({});
        QHTaskListItem gate = item(fixGate);
        // The index gives the task its own project "Home". The flag is set on the copy, so the
        // same task serves for the inherited cases.
        gate.projectIsInherited = c.inherited;
        pane->show({ gate });
        pane->projectButton()->click();
        // The panel is reached through a static function and shared, so its delegate and options
        // have to be set again each time it opens.
        QHProjectPickerPanel &picker = QHTaskPaneViewController::projectPicker();
        EXPECT_TRUE(picker.isVisible());
        EXPECT_EQ(picker.pickerDelegate, pane);
        // A project that comes from the note cannot be taken off the task, so the option to do so
        // is not offered.
        EXPECT_EQ(picker.showsNoProjectOption, !c.inherited);
        pane->projectPickerDidChoose(c.choice);
        EXPECT_EQ(pane->draft().project, c.project);
        EXPECT_EQ(pane->projectButton()->text(), c.title);
        EXPECT_EQ(shown(pane->draftBar()), c.project.has_value());
        picker.dismiss();
        // Drops the change before the next show() could commit it to the file.
        pane->discardDraft();
    }
}

// A repeat needs a day to count from, so applying one also fills in the scheduled day.
TEST_F(TaskPane, ARepeatGivesTheTaskAScheduledDayAndReadsInTheLabel)
{
    const QHTaskRepeat weekly(1, QHTaskRepeat::Unit::week);
    const QDateTime today = QHCalendar::current().startOfDay(QDate::currentDate());
    const QDateTime dueDay = QHCalendar::current().startOfDay(QDate(2024, 6, 3));
    struct Case {
        const char *name;
        QUuid task;
        std::optional<QHTaskRepeat> rule;
        // As with the project, an empty outer value means no change, and an empty inner one would
        // remove the rule.
        std::optional<std::optional<QHTaskRepeat>> repeat;
        std::optional<std::optional<QDateTime>> scheduled;
        QString labelStart;
    };
    // The undated task starts today. The one due on 3 June 2024 starts on that day even though it
    // is past, which also keeps the scheduled day from passing the due day.
    const QList<Case> cases = {
        { "no repeat for a task without one is no change", buyMilk, std::nullopt, std::nullopt, std::nullopt, {} },
        { "a rule for an undated task schedules it today", buyMilk, weekly, weekly, today,
            QStringLiteral("Every week") },
        { "a rule for a task with a due day schedules it on that day", postLetter, weekly, weekly, dueDay,
            QStringLiteral("Due every week") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->show({});
        pane->show({ item(c.task) });
        EXPECT_FALSE(shown(pane->repeatLabel()));
        pane->applyRepeat(c.rule);
        EXPECT_EQ(pane->draft().repeatRule, c.repeat);
        EXPECT_EQ(pane->draft().scheduled, c.scheduled);
        EXPECT_EQ(pane->plannedCheckbox()->isChecked(), c.rule.has_value());
        EXPECT_EQ(shown(pane->repeatLabel()), c.rule.has_value());
        if (c.rule) {
            EXPECT_TRUE(pane->repeatLabel()->text().startsWith(c.labelStart))
                << pane->repeatLabel()->text().toStdString();
        }
        // Turning the scheduled day off drops the repeat change; the label goes.
        pane->plannedCheckbox()->setChecked(false);
        EXPECT_EQ(pane->draft().repeatRule, std::nullopt);
        EXPECT_FALSE(shown(pane->repeatLabel()));
        // Keeps the remaining change out of the file when the next case empties the pane.
        pane->discardDraft();
    }
}
