// The board's changes of tasks on real, indexed notes, offscreen: statuses of one note written in
// one edit that keeps a foreign front matter and gives a repeating task's next occurrence its id
// and created day, writes of the board and the task lists started together, a drop on a note open
// in an editor, priority and week drops with their refusals, the "Plan for" popover's limits, a day
// of the calendar beside the board, and a drop from another program.

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Documents/QHTaskFileEditor.h"
#include "Quillhive/TaskBoard/QHTaskBoardViewController.h"
#include "Quillhive/TaskBoard/QHWeekLaterPicker.h"
#include "Quillhive/TaskBoard/TaskCardView.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/Documents/QHDocumentTestSupport.h"
#include "tests/Documents/macOSDocumentModelTestSupport.h"
#include "tests/TaskViews/QHIndexedNote.h"

#include <QApplication>
#include <QDateEdit>
#include <QDropEvent>
#include <QLocale>
#include <QMimeData>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Surgeon = QHTaskFileSurgeon;

// The local date a number of days from now, in the ISO form the note's dates are written in. Notes
// and expectations both use it, so the tests do not depend on the day they run.
QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString(Qt::ISODate);
}

// Today's date made with the application's own conversion from a UTC time to a local day, for
// comparing with the done and created days it writes.
QString today()
{
    return QHDateOnly::localString(QDateTime::currentDateTimeUtc());
}

// A note whose front matter ties each task line to an id, as the application writes its notes,
// indexed in a registered, active collection.
struct TrackedNote {
    // Holds the collection the note lives in, so the collection lasts as long as this object.
    // Create the note before the board, which reads the active collection.
    QHTaskEditsTest::Notes notes;
    QUuid noteID = QUuid::createUuid();
    QString name;
    QList<QHTaskListItem> items;
    // The ids of the front matter's entries, in line order.
    QList<QUuid> ids;

    // Writes and indexes the note in one go. The extra front matter is placed in front of the task
    // entries as it is, so it has to end with a line break.
    TrackedNote(const QString &name, const QString &body, const QString &extra = {})
        : name(name)
    {
        QStringList entries;
        const QStringList lines = body.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Lines that begin with a star bullet are tested for separately, so they get an entry
            // as well.
            if (QHFileFrontMatter::isTaskLine(lines[i]) || lines[i].startsWith(QStringLiteral("* ["))) {
                ids.append(QUuid::createUuid());
                entries.append(QStringLiteral("%1:%2").arg(i).arg(ids.last().toString(QUuid::WithoutBraces)));
            }
        }
        items = indexNote(notes, noteID, name, body, extra + QStringLiteral("qh-tasks: ") + entries.join(u',') + u'\n');
    }
    QString path() const { return notes.collection.path(name + QStringLiteral(".md")); }
    // Reads the file from disk at each call, so it shows what has really been written by then.
    QString file() const { return QString::fromUtf8(QHTest::readFile(path())); }
};

// A board over the active collection of the note, its cards shown, the reports it shows kept.
class TaskBoardWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        // Takes the place of the shown report for all documents of the process and keeps the
        // message instead; a report without a message is kept as an empty string. It captures this
        // fixture, so TearDown() has to remove it.
        QHDocumentServices::shared().showReport = [this](const QHNoteWriteReport &report, QWidget *) {
            reports.append(report.message().value_or(QString()));
        };
    }
    void TearDown() override
    {
        // The order matters: first the board, so that it starts nothing new, then the pending note
        // changes and the pool's work, and only then the report hook they might still call.
        board.reset();
        QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
        QThreadPool::globalInstance()->waitForDone();
        QHDocumentServices::shared().showReport = {};
        QLocale::setDefault(QLocale::c());
    }

    void showBoard(TaskBoardGrouping grouping = TaskBoardGrouping::byStatus)
    {
        // Made without services of the test's own, unlike a board with an injected fetch, so it
        // works on the active collection.
        board = std::make_unique<QHTaskBoardViewController>();
        QObject::connect(board.get(), &QHTaskBoardViewController::refreshApplied, [this] { ++applied; });
        QObject::connect(board.get(), &QHTaskBoardViewController::writeFinished, [this] { ++written; });
        board->resize(1400, 700);
        board->show();
        ASSERT_TRUE(settled());
        // The grouping is changed only when it differs, because settled() needs another refresh to
        // come and asking for the present grouping gives no reason for one.
        if (grouping != board->grouping()) {
            board->groupingChanged(int(grouping));
            ASSERT_TRUE(settled());
        }
    }
    bool settled()
    {
        // Counted from the call, so it belongs right after the action whose refresh is awaited.
        const int target = applied + 1;
        return QHEventWait::until([&] { return applied >= target && !board->isChunkedBuildInProgress(); }, 10000);
    }
    // Waits for the end of the next write the board started.
    bool writeEnds()
    {
        // A write that ended before this call is not counted. Where a write may end at once, a
        // test has to note the counter before the action.
        const int target = written + 1;
        return QHEventWait::until([&] { return written >= target; }, 10000);
    }
    // The task texts of a column in the order of the model, without their markers: a line "Call
    // Ann priority:high" gives "Call Ann". It can be used right after a drop, before a view is
    // built.
    QList<QString> titles(int column) const
    {
        QList<QString> words;
        for (const TaskCard &card : board->columns()[column].tasks)
            words.append(card.listItem().words());
        return words;
    }
    // Finds the first column that passes the test, or nothing. Tests look columns up by what a
    // drop there would set, so they do not rely on a fixed position.
    std::optional<int> column(const std::function<bool(const BoardColumn &)> &test) const
    {
        for (int i = 0; i < board->columns().size(); ++i) {
            if (test(board->columns()[i]))
                return i;
        }
        return std::nullopt;
    }

    std::unique_ptr<QHTaskBoardViewController> board;
    QStringList reports;
    int applied = 0;
    int written = 0;
};

// Holds a file's coordination from another thread, so that every write of it waits.
struct HeldFile {
    // The thread enters a coordinated read and stays in it until released is set, which keeps
    // coordinated writes of the same file waiting for that long.
    explicit HeldFile(const QString &path)
        : holder([this, path] {
            QHFileCoordinator::coordinateReading(path, [this](const QString &) {
                held = true;
                while (!released)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        })
    {
        // Returns only once the read has begun. Otherwise a write started right after the
        // constructor could still get ahead of it.
        while (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldFile()
    {
        // Released before the join, as the thread would otherwise never end; and joined, because
        // destroying a running std::thread ends the program.
        released = true;
        holder.join();
    }
    // Both flags are declared before the thread. Members are initialised in the order of
    // declaration, so the flags have their values when the thread starts to use them.
    std::atomic_bool held = false;
    std::atomic_bool released = false;
    std::thread holder;
};

} // namespace

TEST_F(TaskBoardWrites, StatusesOfOneNoteGoIntoItsFileInOneEditKeepingEveryOtherByte)
{
    TrackedNote note { QStringLiteral("Chores"),
        QStringLiteral("# Chores\n"
                       "- [ ] Water plants scheduled:2025-03-03 repeat:weekly\n"
                       "\t> the big ones too\n"
                       "* [ ] Call the bank  \n"
                       "- [x] Pay rent done:2024-05-02\n"
                       "    - [ ] Indented with spaces\n"
                       "Closing words\n"),
        QStringLiteral("tags: [home, weekly]\naliases:\n  - Housework\n") };
    // Water plants, Call the bank, Pay rent, Indented with spaces.
    const QList<QUuid> &items = note.ids;
    const QUuid noteID = note.noteID;
    auto &notes = note.notes;
    // The star bullet and the line indented with spaces count as tasks too, while the quoted line
    // below the first task does not.
    ASSERT_EQ(items.size(), 4);
    const QString path = note.path();
    const QString before = QString::fromUtf8(QHTest::readFile(path));
    showBoard();

    // Empty until the callback has run, which tells "not finished yet" from "finished, with
    // nothing changed".
    std::optional<QList<QUuid>> changed;
    // The fourth task is left out on purpose, so its line can be checked as untouched. The three
    // others close a repeating task, close a plain one and cancel one already done.
    board->writeStatuses(noteID, { { items[0], 2 }, { items[1], 2 }, { items[2], 3 } },
        [&](const QList<QUuid> &ids) { changed = ids; });
    ASSERT_TRUE(QHEventWait::until([&] { return changed.has_value(); }, 10000));
    EXPECT_EQ(*changed, QList<QUuid>({ items[0], items[1], items[2] }));
    EXPECT_TRUE(board->writeReport().isClean());

    const QStringList was = before.split(u'\n');
    const QStringList now = QString::fromUtf8(QHTest::readFile(path)).split(u'\n');
    // Apart from the task lines and the task bookkeeping, every line is as it was.
    const auto others = [](const QStringList &lines) {
        // The indented task begins with spaces, so it passes this filter and is compared like an
        // ordinary line.
        QStringList kept;
        for (const QString &line : lines) {
            if (!line.startsWith(QStringLiteral("qh-")) && !line.startsWith(QStringLiteral("- ["))
                && !line.startsWith(QStringLiteral("* [")))
                kept.append(line);
        }
        return kept;
    };
    EXPECT_EQ(others(now), others(was));
    EXPECT_TRUE(now.contains(QStringLiteral("tags: [home, weekly]")));
    EXPECT_TRUE(now.contains(QStringLiteral("  - Housework")));
    // The whole line is compared: the star stays, and the two spaces that ended the old line have
    // given way to the done date.
    EXPECT_TRUE(now.contains(QStringLiteral("* [x] Call the bank done:") + today()));
    // Going from done to cancelled takes the done date away, so nothing follows the title.
    EXPECT_TRUE(now.contains(QStringLiteral("- [-] Pay rent")));
    EXPECT_TRUE(now.contains(QStringLiteral("    - [ ] Indented with spaces")));
    // Two lines now name the plants, so the closed one is found through the quoted line right
    // below it. If that line were missing, the result would be -2, which the next check catches.
    const qsizetype closed = now.indexOf(QStringLiteral("\t> the big ones too")) - 1;
    ASSERT_GT(closed, 0);
    EXPECT_TRUE(now[closed].startsWith(QStringLiteral("- [x] Water plants"))) << now[closed].toStdString();
    EXPECT_TRUE(now[closed + 2].startsWith(QStringLiteral("- [ ] Water plants scheduled:")))
        << "the next occurrence comes after the block";

    // The next occurrence has an entry of its own and today as its created day.
    const QHTaskFileMap map(now.join(u'\n'));
    // The four tasks of the note and the new occurrence.
    ASSERT_EQ(map.entries().size(), 5);
    QUuid next;
    for (const QHTaskFileMap::Entry &entry : map.entries()) {
        // An entry's index counts from the start of the body, so bodyStart() is added to get the
        // line in the file. The closed task begins with "- [x]" and does not match, which leaves
        // the new occurrence.
        if (map.line(map.bodyStart() + entry.index).startsWith(QStringLiteral("- [ ] Water plants")))
            next = entry.id;
    }
    ASSERT_FALSE(next.isNull());
    const QStringList dates = now.filter(QStringLiteral("qh-task-dates:"));
    ASSERT_EQ(dates.size(), 1);
    EXPECT_TRUE(dates.first().contains(QHTaskCreatedDates::key(next) + u':' + today())) << dates.first().toStdString();
    // The index follows the file with a delay, so it is asked repeatedly, each time through a new
    // context. It has to know the new task and the cancelled status of "Pay rent".
    EXPECT_TRUE(QHEventWait::until(
        [&] {
            auto context = notes.collection.context();
            return Surgeon::indexedTask(*context, next) != nullptr
                && Surgeon::indexedTask(*context, items[2])->statusRaw() == 3;
        },
        5000));

    // Nothing left to change: the generic reason, and the file as it was.
    const QByteArray after = QHTest::readFile(path);
    // Emptied again, or the wait below would be satisfied by the first write's answer.
    changed.reset();
    // The first task already has status 3, and 7 is not a status that can be written, so neither
    // changes a line. The callback still comes, with an empty list, and the failure is reported
    // once for the note.
    board->writeStatuses(noteID, { { items[2], 3 }, { items[3], 7 } }, [&](const QList<QUuid> &ids) { changed = ids; });
    ASSERT_TRUE(QHEventWait::until([&] { return changed.has_value(); }, 10000));
    EXPECT_TRUE(changed->isEmpty());
    ASSERT_EQ(board->writeReport().failures().size(), 1);
    EXPECT_EQ(board->writeReport().failures().first().reason, QHNoteWriteReport::notWrittenReason);
    EXPECT_EQ(board->writeReport().failures().first().title, QStringLiteral("Chores"));
    EXPECT_EQ(QHTest::readFile(path), after);
}

TEST_F(TaskBoardWrites, StatusWritesOfTheBoardAndTheTaskListsStartedTogetherAllLand)
{
    TrackedNote note { QStringLiteral("Plans"),
        QStringLiteral("- [ ] Call Ann\n- [ ] Water plants\n- [ ] Buy milk\n- [ ] Read\n") };
    showBoard();
    int ends = 0;
    // Three writes of the same file are started without waiting in between, two by the board and
    // one in the way of the task lists. If one worked on text read before another was written,
    // that other change would be missing from the file.
    board->writeStatuses(note.noteID, { { note.items[0].id, 2 } }, [&](const QList<QUuid> &) { ++ends; });
    board->writeStatuses(note.noteID, { { note.items[1].id, 1 }, { note.items[3].id, 3 } },
        [&](const QList<QUuid> &) { ++ends; });
    Surgeon::setStatus(note.noteID, note.items[2].id, note.items[2].paragraphIndex, 2, [&](bool) { ++ends; });
    // All three callbacks have to come; the file may be read only after the last.
    ASSERT_TRUE(QHEventWait::until([&] { return ends == 3; }, 15000));
    const QString file = note.file();
    // The line breaks on both sides pin the whole line, so a doubled date or other leftover would
    // fail the check.
    EXPECT_TRUE(file.contains(QStringLiteral("\n- [x] Call Ann done:") + today() + u'\n')) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("\n- [/] Water plants\n"))) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("\n- [x] Buy milk done:") + today() + u'\n')) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("\n- [-] Read\n"))) << file.toStdString();
    EXPECT_TRUE(board->writeReport().isClean());
}

TEST_F(TaskBoardWrites, ADropOnANoteOpenInAnEditorChangesTheEditorAndNotTheFile)
{
    TrackedNote note { QStringLiteral("Plans"), QStringLiteral("- [ ] Call Ann\n- [ ] Water plants\n") };
    const QString path = note.path();
    // The controller makes the document known as open, which is what sends the status change to
    // the editor and not to the file.
    QHDocumentController controller;
    std::unique_ptr<QHDocument> document = QHDocumentTest::open(path);
    controller.addDocument(document.get());
    // Connects the status writes with open documents. The hooks are shared by the process, so the
    // end of the test sets them back to null for the tests after it.
    QHTaskFileEditor::installHooks();
    HeadlessView view(document->undoManager());
    auto model = std::make_shared<macOSDocumentModel>();
    model->registerTextView(&view);
    model->attachToDocument(document.get());
    document->editorModel = model;
    showBoard();
    // Taken when the editor is attached and the board is shown, so the later comparison covers the
    // drop alone.
    const QByteArray before = QHTest::readFile(path);
    board->setSelectedTaskIDs({ note.items[0].id });

    {
        // Held, the file could not be written by the board before the write ends.
        HeldFile held(path);
        // Both cards come from the first column. Each lands at the top of the target, so the one
        // named last, "Water plants", ends up first.
        board->handleDrop({ note.items[0].id, note.items[1].id }, 2);
        EXPECT_EQ(titles(2), QStringList({ QStringLiteral("Water plants"), QStringLiteral("Call Ann") }))
            << "the cards move at once";
        // The file is still held here, so a write that needed it could not have ended: the change
        // went through the editor's text.
        ASSERT_TRUE(writeEnds());
        EXPECT_EQ(QHTest::readFile(path), before);
        EXPECT_TRUE(model->storage().string().contains(QStringLiteral("- [x] Call Ann done:")));
        EXPECT_TRUE(model->storage().string().contains(QStringLiteral("- [x] Water plants done:")));
        // The card selected before the drop is no longer selected once it has been moved.
        EXPECT_TRUE(board->selectedTaskIDs().isEmpty());
        EXPECT_TRUE(reports.isEmpty());
    }
    // The file is free again, so the document can save the change by itself. Waiting for that
    // keeps a save from running while the document is taken away.
    QHEventWait::until([&] { return !document->isSavingInProgress() && !document->hasUnautosavedChanges(); }, 5000);
    controller.removeDocument(document.get());
    Surgeon::setPrepareForWrite(nullptr);
    Surgeon::setApplyStatusToOpenNote(nullptr);
}

TEST_F(TaskBoardWrites, ACircleAdvancesTheStatusAndADropFromAnotherProgramChangesNothing)
{
    TrackedNote note { QStringLiteral("Plans"), QStringLiteral("- [-] Call Ann\n- [ ] Water plants\n") };
    showBoard(TaskBoardGrouping::byPriority);
    const QByteArray before = QHTest::readFile(note.path());

    // Dropped by another program: no source in this run.
    QMimeData data;
    data.setData(TaskCardDrag::mimeType, TaskCardDrag::encode({ note.items[1].id }));
    // Columns are found by the priority a drop there sets; 3 is the one written as "high".
    const std::optional<int> high = column([](const BoardColumn &c) { return c.targetPriorityRaw == 3; });
    ASSERT_TRUE(high);
    // No task of this note has a high priority, so there is no card to aim at and the point is
    // worked out from the card width and a gap of 12 per column.
    const QPoint over = board->cardViews(*high).isEmpty()
        ? QPoint(20 + *high * (TaskCardView::cardWidth + 12) + 40, 200)
        : board->cardViews(*high).first()->mapTo(board.get(), QPoint(5, 5));
    // Makes sure that the point really lies over the column; the refusals below would prove
    // nothing if it missed.
    ASSERT_EQ(board->dropColumn(over), high);
    QDragEnterEvent enter(over, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(over, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board.get(), &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_FALSE(board->highlightedColumn());
    QDropEvent drop(over, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board.get(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    // A refused drop gives no signal, so the test leaves some time in which a wrong write would
    // show up in the file.
    QHEventWait::wait(300);
    EXPECT_EQ(QHTest::readFile(note.path()), before);
    EXPECT_EQ(QHPendingNoteChanges::isBusy(), false);

    // A cancelled task's circle opens it again; it keeps its column.
    const std::optional<std::pair<int, int>> at = board->columnPosition(note.items[0].id);
    // Position as column and place within it. Only the column is compared after the click.
    ASSERT_TRUE(at);
    board->statusCircleClicked(note.items[0].id);
    // The card has its new status straight after the click, before the file is written. Status 3
    // goes round to 0.
    EXPECT_EQ(board->card(note.items[0].id)->statusRaw, 0);
    EXPECT_EQ(board->columnPosition(note.items[0].id)->first, at->first);
    ASSERT_TRUE(writeEnds());
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [ ] Call Ann\n")));
}

TEST_F(TaskBoardWrites, PriorityAndWeekDropsChangeOnlyWhatMovesAndRefuseADayAfterTheDueDay)
{
    TrackedNote note { QStringLiteral("Plans"),
        QStringLiteral("- [ ] Call Ann priority:high\n- [ ] Water plants\n- [ ] Pay rent due:%1\n- [ ] Buy milk scheduled:%2\n")
            .arg(day(2), day(3)) };
    const QString path = note.path();
    showBoard(TaskBoardGrouping::byPriority);
    const std::optional<int> high = column([](const BoardColumn &c) { return c.targetPriorityRaw == 3; });
    ASSERT_TRUE(high);
    ASSERT_EQ(titles(*high), QStringList({ QStringLiteral("Call Ann") }));
    // "Call Ann" already has this priority, so only "Water plants" has anything to write, and the
    // card that was there stays first.
    board->handlePriorityDrop({ note.items[0].id, note.items[1].id }, 3);
    EXPECT_EQ(titles(*high), QStringList({ QStringLiteral("Call Ann"), QStringLiteral("Water plants") }));
    ASSERT_TRUE(writeEnds());
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [ ] Call Ann priority:high\n"))) << "unchanged";
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [ ] Water plants priority:high\n"))) << note.file().toStdString();

    // A day after the due day is refused at once with the due caption; nothing is written.
    const TaskCard rent = *board->card(note.items[2].id);
    // Read after the priority write has ended, so that write cannot be mistaken for one made by
    // the refused plan.
    const QByteArray before = QHTest::readFile(path);
    reports.clear();
    // The task is due in two days and the plan is for four days ahead. The report is there when
    // the call returns, as the day can be checked without touching the file.
    board->scheduleCards({ rent }, QDate::currentDate().addDays(4));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains(
        QHTaskScheduling::dueCaption(*rent.dateDue) + QStringLiteral(". Move the due date first.")))
        << reports.first().toStdString();
    QHEventWait::wait(200);
    EXPECT_EQ(QHTest::readFile(path), before);

    // "No date" removes the scheduled day; a card without one is left out.
    const TaskCard milk = *board->card(note.items[3].id);
    board->handleWeekDrop({ note.items[3].id, note.items[1].id }, QHWeekTarget::noDate(), board.get());
    ASSERT_TRUE(writeEnds());
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [ ] Buy milk\n"))) << note.file().toStdString();
    // Still the one report from the refusal above: a card left out for want of a scheduled day is
    // not reported as a failure.
    EXPECT_TRUE(reports.size() == 1);
    Q_UNUSED(milk);
}

TEST_F(TaskBoardWrites, LaterAsksForADayWithinTheDropsLimits)
{
    TrackedNote note { QStringLiteral("Plans"),
        QStringLiteral("- [ ] Call Ann\n- [ ] Water plants due:%1\n- [ ] Pay rent due:%2\n").arg(day(7), day(3)) };
    showBoard(TaskBoardGrouping::byWeek);
    const QDate weekAhead = QDate::currentDate().addDays(7);

    // No due day: a week ahead at the least, no latest day.
    board->presentLaterPicker({ *board->card(note.items[0].id) }, board.get());
    ASSERT_TRUE(board->laterPicker());
    // The popover's content is known to be this widget, so the cast needs no check.
    auto *picker = static_cast<QHWeekLaterPicker *>(board->laterPicker()->contentWidget());
    EXPECT_EQ(picker->picker()->date(), weekAhead);
    EXPECT_EQ(picker->picker()->minimumDate(), weekAhead);
    // Compared with a fresh date field, whose maximum is the default one, which shows that no
    // latest day was set.
    EXPECT_EQ(picker->picker()->maximumDate(), QDateEdit().maximumDate());
    picker->cancelClicked();
    // Lets the cancelled popover close before the next one is opened.
    QHEventWait::wait(100);

    // Due a week ahead: that day only; planning writes it.
    board->presentLaterPicker({ *board->card(note.items[0].id), *board->card(note.items[1].id) }, board.get());
    ASSERT_TRUE(board->laterPicker());
    picker = static_cast<QHWeekLaterPicker *>(board->laterPicker()->contentWidget());
    // The latest day comes from the due day among the cards. "Call Ann" has none and "Water
    // plants" is due in 7 days, so earliest and latest are the same day.
    EXPECT_EQ(picker->picker()->minimumDate(), weekAhead);
    EXPECT_EQ(picker->picker()->maximumDate(), weekAhead);
    picker->planClicked();
    ASSERT_TRUE(writeEnds());
    const QString planned = QStringLiteral(" scheduled:") + weekAhead.toString(Qt::ISODate);
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [ ] Call Ann") + planned + u'\n')) << note.file().toStdString();

    // Due in three days, before the first day "Later" offers: no popover, a week ahead at once for
    // the others, the early one refused.
    // Water plants may already show its planned day, when nothing is left to write and the write
    // ends at once.
    reports.clear();
    // Noted before the call because the write may end within it; writeEnds() would start counting
    // too late and wait in vain.
    const int before = written;
    board->presentLaterPicker({ *board->card(note.items[1].id), *board->card(note.items[2].id) }, board.get());
    EXPECT_FALSE(board->laterPicker());
    ASSERT_TRUE(QHEventWait::until([&] { return written > before; }, 10000));
    // One report for the refused card alone, although the other card was accepted in the same
    // call.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains(QStringLiteral("Move the due date first."))) << reports.first().toStdString();
    // The line still ends with its due day, so no scheduled day was added to the refused task.
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [ ] Pay rent due:") + day(3) + u'\n'));
}

TEST_F(TaskBoardWrites, CardsPlannedOnACalendarDayStartAndFallDueThatDay)
{
    TrackedNote note { QStringLiteral("Plans"),
        QStringLiteral("- [ ] Call Ann\n- [/] Water plants\n- [x] Pay rent done:2024-05-02\n") };
    showBoard();
    // An open task can be planned, a done one cannot; planCards() is given both kinds below.
    EXPECT_TRUE(board->isPlannable(note.items[0].id));
    EXPECT_FALSE(board->isPlannable(note.items[2].id));
    // Simply four days from today, whatever weekday that is.
    const QDate friday = QDate::currentDate().addDays(4);
    board->planCards({ note.items[0].id, note.items[1].id, note.items[2].id }, friday);
    ASSERT_TRUE(writeEnds());
    const QString due = QStringLiteral(" due:") + friday.toString(Qt::ISODate);
    // The open task becomes a started one, "[ ]" to "[/]", and gets the day as its due day. The
    // task already started keeps its status and gets the same day.
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [/] Call Ann") + due + u'\n')) << note.file().toStdString();
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [/] Water plants") + due + u'\n'));
    // The done task was passed in as well and keeps its line; it is left out without a report, as
    // the empty list below shows.
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [x] Pay rent done:2024-05-02\n")));
    EXPECT_TRUE(reports.isEmpty());
}
