// The board's changes of tasks: status circles and drops onto status, priority and week columns,
// the "Plan for" popover of "Later" and drops on a day of the calendar beside the board. The cards
// move on the board at once; the notes follow through the task file edits (an open note's editor
// takes a status change itself), one note after another, and the failures are shown together when
// the write ends. The board then reads the cards again.

#include "QHTaskBoardViewController.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/TaskBoard/QHWeekLaterPicker.h"
#include "Quillhive/TaskBoard/TaskBoardOrder.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace {

using Surgeon = QHTaskFileSurgeon;

// Runs step(i, next) for i from 0 to count - 1, each after the one before called its next, then
// finished.
void eachInOrder(
    qsizetype count, std::function<void(qsizetype i, std::function<void()> next)> step, std::function<void()> finished)
{
    // Each next closure holds a shared pointer to the Run, so the Run lives until the last step
    // has let go of its closure. A count of 0 runs finished at once; a count of 2 gives step 0,
    // step 1, finished. A step has to call its next exactly once: if it drops it, the chain stops
    // and finished does not run.
    struct Run {
        qsizetype count;
        std::function<void(qsizetype, std::function<void()>)> step;
        std::function<void()> finished;
        void go(const std::shared_ptr<Run> &self, qsizetype i)
        {
            if (i == count) {
                finished();
                return;
            }
            step(i, [self, i] { self->go(self, i + 1); });
        }
    };
    auto run = std::make_shared<Run>(Run { count, std::move(step), std::move(finished) });
    run->go(run, 0);
}

// Reads the reason left behind by the latest edit, so it belongs inside that edit's callback,
// before the next edit starts. With no reason set, the general "not written" text is used.
QString failureReason()
{
    return Surgeon::lastFailureReason().value_or(QHNoteWriteReport::notWrittenReason);
}

// Shows nothing for a clean report or when no showReport handler is set. The window may be null,
// as when planCards ends after the board is gone.
void showReport(const QHNoteWriteReport &report, QWidget *window)
{
    if (report.isClean())
        return;
    if (const auto &show = QHDocumentServices::shared().showReport)
        show(report, window);
}

QList<QUuid> noteIDs(const QList<TaskCard> &cards)
{
    // A note with several cards is listed once per card.
    QList<QUuid> ids;
    for (const TaskCard &card : cards)
        ids.append(card.noteID);
    return ids;
}

// The position inside its column first, highest first, so that taking a card out never moves
// another one still to be taken out of the same column.
struct Move {
    TaskCard card;
    // Column and index are the card's place when the move was collected. They stay valid during
    // the drop because removals run from the highest index down and moved cards are appended at
    // the end of their new column.
    int column = 0;
    int index = 0;
};

void sortForRemoval(QList<Move> &moves)
{
    // With cards at 1 and 3 of one column, removing 3 first leaves the other at 1; the other way
    // round, the card at 3 would have slid to 2. Moves of different columns may mix, since a
    // removal shifts only its own column.
    std::stable_sort(moves.begin(), moves.end(), [](const Move &a, const Move &b) { return a.index > b.index; });
}

} // namespace

// ---- Looking cards up ----

std::optional<std::pair<int, int>> QHTaskBoardViewController::columnPosition(const QUuid &taskID) const
{
    // Gives the column and the index inside it of the first match. The pair holds only until a
    // column is changed or sorted, so look it up again after that.
    for (int c = 0; c < m_columns.size(); ++c) {
        const QList<TaskCard> &tasks = m_columns[c].tasks;
        for (int i = 0; i < tasks.size(); ++i) {
            if (tasks[i].taskID == taskID)
                return std::pair { c, i };
        }
    }
    return std::nullopt;
}

std::optional<TaskCard> QHTaskBoardViewController::card(const QUuid &taskID) const
{
    const std::optional<std::pair<int, int>> at = columnPosition(taskID);
    if (!at)
        return std::nullopt;
    return m_columns[at->first].tasks[at->second];
}

bool QHTaskBoardViewController::isPlannable(const QUuid &taskID) const
{
    const std::optional<TaskCard> found = card(taskID);
    // A card that is not on the board is not plannable. planCards applies the same status limit
    // again when the cards are dropped.
    return found && found->statusRaw < 2;
}

void QHTaskBoardViewController::finishWrite()
{
    // Shows what the write gathered, then starts an empty report so that these failures don't turn
    // up again after the next write. It has to come before the signal, whose receivers may start
    // another write.
    showReport(m_writeReport, window());
    m_writeReport = QHNoteWriteReport(QStringLiteral("change"));
    emit writeFinished();
}

// ---- Statuses ----

void QHTaskBoardViewController::statusCircleClicked(const QUuid &taskID)
{
    const std::optional<std::pair<int, int>> at = columnPosition(taskID);
    if (!at)
        return;
    // A copy, because changeCardStatusInPlace overwrites and sorts the column this card sits in
    // while still holding a reference to it.
    const TaskCard found = m_columns[at->first].tasks[at->second];
    const qint64 next = Surgeon::nextStatus(int(found.statusRaw));
    // Grouped by status, a new status means another column, so the click is handled as a drop of
    // one card. In the other groupings the card stays in its column.
    if (m_grouping == TaskBoardGrouping::byStatus)
        handleDrop({ taskID }, next);
    else
        changeCardStatusInPlace(found, at->first, at->second, next);
}

void QHTaskBoardViewController::handleDrop(const QList<QUuid> &taskIDs, qint64 targetStatusRaw)
{
    QList<Move> moves;
    for (const QUuid &id : taskIDs) {
        const std::optional<std::pair<int, int>> at = columnPosition(id);
        if (!at)
            continue;
        const TaskCard &found = m_columns[at->first].tasks[at->second];
        // Cards that already have the status are left alone. If that leaves no moves, nothing is
        // written and writeFinished is not emitted.
        if (found.statusRaw == targetStatusRaw)
            continue;
        moves.append({ found, at->first, at->second });
    }
    if (moves.isEmpty())
        return;
    sortForRemoval(moves);
    // Changes are grouped by note, in the order the notes first turn up, so that each note gets
    // one edit with all its tasks. Five cards from two notes make two edits.
    QList<std::pair<QUuid, QList<TaskCard>>> byNote;
    for (const Move &move : std::as_const(moves)) {
        m_columns[move.column].tasks.removeAt(move.index);
        const auto target = std::find_if(m_columns.begin(), m_columns.end(),
            [&](const BoardColumn &column) { return column.targetStatusRaw == targetStatusRaw; });
        // When no column stands for the status, the card is only taken off the board here.
        if (target != m_columns.end()) {
            TaskCard moved = move.card;
            moved.statusRaw = targetStatusRaw;
            moved.calendarPlanned = false;
            target->tasks.append(moved);
        }
        const auto note = std::find_if(byNote.begin(), byNote.end(),
            [&](const std::pair<QUuid, QList<TaskCard>> &entry) { return entry.first == move.card.noteID; });
        // The card goes in as it was before the drop; the new status travels separately.
        if (note != byNote.end())
            note->second.append(move.card);
        else
            byNote.append({ move.card.noteID, { move.card } });
    }
    updateColumns();
    // Queued, so the board can show the moved cards before the file work begins. With the board as
    // context, Qt drops the call if the board is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, byNote, status = int(targetStatusRaw)] { writeDroppedStatuses(byNote, status); },
        Qt::QueuedConnection);
}

void QHTaskBoardViewController::changeCardStatusInPlace(const TaskCard &card, int column, int index, qint64 status)
{
    if (column < 0 || column >= m_columns.size() || index < 0 || index >= m_columns[column].tasks.size())
        return;
    TaskCard changed = card;
    changed.statusRaw = status;
    changed.calendarPlanned = false;
    QList<TaskCard> &tasks = m_columns[column].tasks;
    tasks[index] = changed;
    // The new status can change the card's place in the current sorting; the stable sort leaves
    // cards that compare equal in their order.
    std::stable_sort(tasks.begin(), tasks.end(), TaskCardOrder(m_sorting));
    updateColumns();
    QMetaObject::invokeMethod(
        this,
        [this, card, status] {
            // The lambda may use the board directly because it is the context of the queued call.
            // The edit's callback can come later, so it checks a QPointer before refreshing and
            // finishing.
            writeStatuses(card.noteID, { { card.taskID, int(status) } }, [self = QPointer(this)](const QList<QUuid> &) {
                if (!self)
                    return;
                self->refresh();
                self->finishWrite();
            });
        },
        Qt::QueuedConnection);
}

void QHTaskBoardViewController::writeStatuses(const QUuid &noteID, const QList<std::pair<QUuid, int>> &changes,
    std::function<void(const QList<QUuid> &changed)> done)
{
    // The report's title comes from the first change if its card is still on the board, otherwise
    // "Untitled" stays.
    QString title = QStringLiteral("Untitled");
    QList<Surgeon::StatusChange> edits;
    for (const auto &[taskID, status] : changes) {
        // Looked up when the write starts, not when the user clicked or dropped, so the paragraph
        // index is the one the board holds now. A card no longer on the board is passed with index
        // -1 and is found, if at all, by its task ID.
        const std::optional<TaskCard> found = card(taskID);
        if (found && edits.isEmpty())
            title = found->noteTitle;
        edits.append({ taskID, found ? found->paragraphIndex : -1, status });
    }
    Surgeon::setStatuses(noteID, edits,
        [self = QPointer(this), noteID, title, asked = changes.size(), done](const QList<QUuid> &changed) {
            // Asked for 3 tasks and told of 2 changed, the note is reported as failed, though the
            // 2 changes stand. The callback done still runs when the board is gone, so that a
            // chain waiting on it can go on.
            if (self && changed.size() < asked)
                self->m_writeReport.failOnce(noteID, title, failureReason());
            if (done)
                done(changed);
        });
}

void QHTaskBoardViewController::writeDroppedStatuses(const QList<std::pair<QUuid, QList<TaskCard>>> &byNote, int status)
{
    // Every way out from here has to reach one matching end(): the early return when the board is
    // gone, or the last step of eachInOrder.
    QHPendingNoteChanges::begin();
    QList<QUuid> notes;
    for (const auto &entry : byNote)
        notes.append(entry.first);
    QPointer self(this);
    Surgeon::waitForNotes(notes, [self, byNote, status](const Surgeon::NoteWaits &waits) {
        if (!self) {
            QHPendingNoteChanges::end();
            return;
        }
        // Collects the changed tasks over all notes; shared, because the steps and the final
        // callback outlive this call.
        auto done = std::make_shared<QList<QUuid>>();
        eachInOrder(
            byNote.size(),
            [self, byNote, status, waits, done](qsizetype i, std::function<void()> next) {
                // Once the board is gone the remaining notes are skipped, but next is still called
                // so that the final step can balance begin().
                if (!self) {
                    next();
                    return;
                }
                const auto &[noteID, cards] = byNote[i];
                // A note listed in waits is not written: its reason goes into the report and the
                // chain moves to the next note.
                if (const auto wait = waits.constFind(noteID); wait != waits.cend()) {
                    self->m_writeReport.failOnce(noteID,
                        cards.isEmpty() ? QStringLiteral("Untitled") : cards.first().noteTitle,
                        QHNoteWriteReport::reason(*wait));
                    next();
                    return;
                }
                QList<std::pair<QUuid, int>> changes;
                for (const TaskCard &card : cards)
                    changes.append({ card.taskID, status });
                self->writeStatuses(noteID, changes,
                    [self, noteID, count = cards.size(), done, next](const QList<QUuid> &changed) {
                        *done += changed;
                        // Only a full count is a success; a shortfall was already entered as a
                        // failure by writeStatuses.
                        if (self && changed.size() == count)
                            self->m_writeReport.succeedOnce(noteID);
                        next();
                    });
            },
            [self, done] {
                if (self) {
                    // The selection is cleared only if at least one task changed, so a drop that
                    // failed altogether leaves the cards selected for another try.
                    if (!done->isEmpty())
                        self->setSelectedTaskIDs({});
                    self->refresh();
                    self->finishWrite();
                }
                QHPendingNoteChanges::end();
            });
    });
}

// ---- Priority ----

void QHTaskBoardViewController::handlePriorityDrop(const QList<QUuid> &taskIDs, qint64 priority)
{
    QList<Move> moves;
    for (const QUuid &id : taskIDs) {
        const std::optional<std::pair<int, int>> at = columnPosition(id);
        // Skips cards that are not on the board and those that already have this priority.
        if (!at || m_columns[at->first].tasks[at->second].priority == priority)
            continue;
        moves.append({ m_columns[at->first].tasks[at->second], at->first, at->second });
    }
    if (moves.isEmpty())
        return;
    // Taken before sorting: the board needs the highest index first, while the notes are written
    // in the order of the drop.
    const QList<Move> written = moves;
    sortForRemoval(moves);
    for (const Move &move : std::as_const(moves)) {
        m_columns[move.column].tasks.removeAt(move.index);
        TaskCard moved = move.card;
        moved.priority = priority;
        moved.calendarPlanned = false;
        // The loop does not stop at the first match, so each column standing for this priority
        // gets the card.
        for (BoardColumn &column : m_columns) {
            if (column.targetPriorityRaw == priority)
                column.tasks.append(moved);
        }
    }
    updateColumns();
    QList<TaskCard> cards;
    for (const Move &move : written)
        cards.append(move.card);
    // The cards passed on still hold their old priority; the new one reaches the edit through the
    // capture.
    writeCardsInTurn(cards, [priority](const TaskCard &card, std::function<void(bool)> done) {
        Surgeon::setPriority(card.noteID, card.taskID, card.paragraphIndex, int(priority), std::move(done));
    });
}

// Writes the cards one after another, each note's wait for its download or save first, gathering
// the failures per note; then the selection is cleared, the board refreshed and the report shown.
void QHTaskBoardViewController::writeCardsInTurn(
    const QList<TaskCard> &cards, std::function<void(const TaskCard &, std::function<void(bool)>)> write)
{
    QPointer self(this);
    QMetaObject::invokeMethod(
        this,
        [self, cards, write] {
            // Begun inside the queued call, so a board destroyed before it runs leaves no begin()
            // without its end().
            QHPendingNoteChanges::begin();
            Surgeon::waitForNotes(noteIDs(cards), [self, cards, write](const Surgeon::NoteWaits &waits) {
                eachInOrder(
                    cards.size(),
                    [self, cards, write, waits](qsizetype i, std::function<void()> next) {
                        const TaskCard &card = cards[i];
                        // Stops writing once the board is gone, unlike planCards, which carries
                        // on; the chain still runs through to end().
                        if (!self) {
                            next();
                            return;
                        }
                        if (const auto wait = waits.constFind(card.noteID); wait != waits.cend()) {
                            self->m_writeReport.failOnce(
                                card.noteID, card.noteTitle, QHNoteWriteReport::reason(*wait));
                            next();
                            return;
                        }
                        // The reason is read right here, before next starts another edit that
                        // could replace it.
                        write(card, [self, card, next](bool ok) {
                            if (self && ok)
                                self->m_writeReport.succeedOnce(card.noteID);
                            else if (self)
                                self->m_writeReport.failOnce(card.noteID, card.noteTitle, failureReason());
                            next();
                        });
                    },
                    [self] {
                        if (self) {
                            self->setSelectedTaskIDs({});
                            self->refresh();
                            self->finishWrite();
                        }
                        QHPendingNoteChanges::end();
                    });
            });
        },
        Qt::QueuedConnection);
}

// ---- Scheduled days ----

void QHTaskBoardViewController::handleWeekDrop(const QList<QUuid> &taskIDs, const QHWeekTarget &target, QWidget *anchor)
{
    QList<TaskCard> cards;
    for (const QUuid &id : taskIDs) {
        // Cards that are not open are passed over without a report. For the rest, "Later" asks for
        // a day first, while the other two kinds schedule at once, with no day meaning that the
        // date is removed.
        if (const std::optional<TaskCard> found = card(id); found && found->isOpen())
            cards.append(*found);
    }
    if (cards.isEmpty())
        return;
    switch (target.kind()) {
    case QHWeekTarget::Kind::later:
        presentLaterPicker(cards, anchor);
        return;
    case QHWeekTarget::Kind::noDate:
        scheduleCards(cards, std::nullopt);
        return;
    case QHWeekTarget::Kind::day:
        scheduleCards(cards, target.date());
        return;
    }
}

void QHTaskBoardViewController::scheduleCards(const QList<TaskCard> &cards, const std::optional<QDate> &day)
{
    // The columns are not touched here: the cards reach their new places through the refresh at
    // the end of writeCardsInTurn.
    const QHCalendar calendar = QHCalendar::current();
    QList<TaskCard> toWrite;
    for (const TaskCard &card : cards) {
        // Compared by day, so the time in the due date plays no part. A task due on the 10th may
        // be scheduled for the 10th but is refused for the 11th, while the other cards go on.
        if (day && card.dateDue && *day > calendar.day(*card.dateDue)) {
            m_writeReport.failOnce(card.noteID, card.noteTitle,
                QHTaskScheduling::message(QHTaskScheduling::Refusal::afterDue(*card.dateDue)));
            continue;
        }
        // Cards with no date to remove, or already on the chosen day, need no write.
        if (!day && !card.dateScheduled)
            continue;
        if (day && card.dateScheduled && calendar.day(*card.dateScheduled) == *day)
            continue;
        toWrite.append(card);
    }
    // With nothing to write, the refusals are shown now. Otherwise they wait in m_writeReport and
    // appear together with the failures of the write.
    if (toWrite.isEmpty()) {
        finishWrite();
        return;
    }
    const std::optional<QDateTime> scheduled
        = day ? std::optional<QDateTime>(calendar.startOfDay(*day)) : std::optional<QDateTime>();
    writeCardsInTurn(toWrite, [scheduled](const TaskCard &card, std::function<void(bool)> done) {
        Surgeon::setScheduledDate(card.noteID, card.taskID, card.paragraphIndex, scheduled, std::move(done));
    });
}

void QHTaskBoardViewController::presentLaterPicker(const QList<TaskCard> &cards, QWidget *anchor)
{
    const QHCalendar calendar = QHCalendar::current();
    // The first day offered lies daysShown days after today.
    const QDate earliest = calendar.day(m_services.now()).addDays(QHWeekTarget::daysShown);
    if (!earliest.isValid())
        return;
    // The earliest due day among the cards limits the choice for all of them: with due days on the
    // 20th and the 14th, the 14th is the last day. Cards without a due date set no limit.
    std::optional<QDate> latest;
    for (const TaskCard &card : cards) {
        if (card.dateDue && (!latest || calendar.day(*card.dateDue) < *latest))
            latest = calendar.day(*card.dateDue);
    }
    // No day would suit every card, so the picker is skipped. scheduleCards refuses the cards due
    // before the earliest day with its usual message and schedules the others for that day.
    if (latest && *latest < earliest) {
        scheduleCards(cards, earliest);
        return;
    }
    // The popover may be answered long after the drop, so the callback holds its own copy of the
    // cards and checks that the board still exists.
    auto *picker = new QHWeekLaterPicker(earliest, latest, [self = QPointer(this), cards](QDate day) {
        if (self)
            self->scheduleCards(cards, day);
    });
    QWidget *view = anchor ? anchor : this;
    auto *popover = new QHPopover(view);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(picker);
    picker->popover = popover;
    // The popover deletes itself once closed; deleteLater waits until the signal has been handled.
    connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    m_laterPicker = popover;
    popover->showRelativeTo(view->rect(), view, Qt::BottomEdge);
}

// ---- Days of the calendar beside the board ----

void QHTaskBoardViewController::planCards(const QList<QUuid> &taskIDs, QDate day)
{
    QList<TaskCard> cards;
    for (const QUuid &id : taskIDs) {
        if (const std::optional<TaskCard> found = card(id); found && found->statusRaw < 2)
            cards.append(*found);
    }
    if (cards.isEmpty())
        return;
    const QDateTime due = QHCalendar::current().startOfDay(day);
    QPointer self(this);
    // The write goes on when the board goes; its failures are then shown without a window.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, cards, due] {
            QHPendingNoteChanges::begin();
            Surgeon::waitForNotes(noteIDs(cards), [self, cards, due](const Surgeon::NoteWaits &waits) {
                // A report of its own instead of m_writeReport, because this write may outlive the
                // board.
                auto report = std::make_shared<QHNoteWriteReport>(QStringLiteral("change"));
                eachInOrder(
                    cards.size(),
                    [cards, due, waits, report](qsizetype i, std::function<void()> next) {
                        const TaskCard &card = cards[i];
                        if (const auto wait = waits.constFind(card.noteID); wait != waits.cend()) {
                            report->failOnce(card.noteID, card.noteTitle, QHNoteWriteReport::reason(*wait));
                            next();
                            return;
                        }
                        // The second half of planning a card, reached directly or after the status
                        // edit. Each path through the step ends in one call of next.
                        const auto setDue = [card, due, report, next] {
                            Surgeon::setDueDate(
                                card.noteID, card.taskID, card.paragraphIndex, due, [card, report, next](bool ok) {
                                    const std::optional<QString> reason = Surgeon::lastFailureReason();
                                    // An edit that returns false without giving a reason counts as
                                    // done here, unlike in writeCardsInTurn, where each false is a
                                    // failure.
                                    if (ok || !reason)
                                        report->succeedOnce(card.noteID);
                                    else
                                        report->failOnce(card.noteID, card.noteTitle, *reason);
                                    next();
                                });
                        };
                        // A card with status 0 is first set to 1 and then given the due date; with
                        // status 1 it gets only the date.
                        if (card.statusRaw != 0) {
                            setDue();
                            return;
                        }
                        Surgeon::setStatus(
                            card.noteID, card.taskID, card.paragraphIndex, 1, [card, report, next, setDue](bool ok) {
                                const std::optional<QString> reason = Surgeon::lastFailureReason();
                                // If the status could not be written, the due date is not tried
                                // either, so the task is not left half planned.
                                if (!ok && reason) {
                                    report->failOnce(card.noteID, card.noteTitle, *reason);
                                    next();
                                    return;
                                }
                                setDue();
                            });
                    },
                    [self, report] {
                        // No refresh here: the board only emits writeFinished, and only if it
                        // still exists.
                        showReport(*report, self ? self->window() : nullptr);
                        if (self)
                            emit self->writeFinished();
                        QHPendingNoteChanges::end();
                    });
            });
        },
        Qt::QueuedConnection);
}
