// The editor's model telling the rest of the application of task edits before the note is saved:
// the task's index row is brought up to date and a live change is posted, at once for a change of
// state and a moment after the last keystroke for typed text.

#include "Quillhive/Documents/macOSDocumentModel.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTask.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"

#include <QDateTime>
#include <QTimer>

namespace {

// Finds the row by id in document order. A missing row, a row without text and a text that does
// not parse all give no value, and callers then publish nothing.
std::optional<QHTaskDiscreteState> stateOfRow(const QHDocumentCore &core, const QUuid &taskID)
{
    for (const Paragraph &row : core.paragraphs()) {
        if (row.id == taskID)
            return row.text ? QHTaskDiscreteState::parse(*row.text) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// The state is read when the queued call runs, not now, so it reflects the text after the current
// edit. Document, note id and core are checked there too, as they may have gone by then.
void macOSDocumentModel::taskDiscreteChanged(const QUuid &taskID)
{
    scheduleOnMainQueue([this, taskID] {
        if (!m_document || !m_document->noteID || !m_core)
            return;
        if (const std::optional<QHTaskDiscreteState> state = stateOfRow(*m_core, taskID))
            publishTaskLiveChange(
                taskID, *m_document->noteID, *state, std::nullopt, QHTaskLiveChange::Origin::semantic);
    });
}

void macOSDocumentModel::scheduleTaskTextEmit(const QUuid &taskID)
{
    // A later keystroke in the same task starts the wait again.
    std::unique_ptr<QTimer> &timer = m_taskTextEmitDebounce[taskID];
    // Each task has its own timer, so typing in one does not delay the change of another.
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setInterval(taskTextEmitDelayMS);
        // The timer is also the context of the connection, so destroying it removes the connection
        // with it.
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, taskID] { emitTaskText(taskID); });
    }
    // Starting a running timer resets it, so the text goes out only once the full delay has passed
    // without a keystroke.
    timer->start();
}

void macOSDocumentModel::emitTaskText(const QUuid &taskID)
{
    if (const auto pending = m_taskTextEmitDebounce.find(taskID); pending != m_taskTextEmitDebounce.end()) {
        // The timer is in its own signal: it goes once that has returned.
        pending->second.release()->deleteLater();
        // With the entry gone, the next keystroke creates a new timer. Leaving it would keep an
        // empty pointer in the map.
        m_taskTextEmitDebounce.erase(pending);
    }
    if (!m_document || !m_document->noteID || !m_core)
        return;
    // The text is fetched now, so a burst of keystrokes yields one change with the final wording.
    const std::optional<TaskDisplayInfo> info = m_core->taskDisplayInfo(taskID);
    if (!info)
        return;
    if (const std::optional<QHTaskDiscreteState> state = stateOfRow(*m_core, taskID))
        publishTaskLiveChange(taskID, *m_document->noteID, *state, info->text, QHTaskLiveChange::Origin::typing);
}

void macOSDocumentModel::cancelAllTaskTextEmits()
{
    // Destroying the timers stops them, and texts still waiting are dropped without being
    // published.
    m_taskTextEmitDebounce.clear();
}

// Updates the index row first and posts second, so listeners that read the index find the new
// values. The post happens even when the task has no row yet or the index fails.
void macOSDocumentModel::publishTaskLiveChange(const QUuid &taskID, const QUuid &noteID,
    const QHTaskDiscreteState &state, const std::optional<QString> &text, QHTaskLiveChange::Origin origin)
{
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHTask> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), taskID);
        descriptor.fetchLimit = 1;
        const QList<std::shared_ptr<QHTask>> rows = context->fetch(descriptor);
        if (!rows.isEmpty()) {
            const std::shared_ptr<QHTask> &row = rows.first();
            // Status 2 is done. Status 3 closes the task as well, but does not set a completion
            // date.
            const bool done = state.statusRaw == 2;
            const bool closed = done || state.statusRaw == 3;
            row->setStatusRaw(state.statusRaw);
            row->setIsComplete(closed);
            // An existing completion date is kept, so publishing the same done task again does not
            // move it. Reopening the task clears the date.
            if (done && !row->dateCompleted())
                row->setDateCompleted(QDateTime::currentDateTime());
            else if (!closed && row->dateCompleted())
                row->setDateCompleted(std::nullopt);
            row->setDateDue(state.dueDate);
            row->setPriority(state.priority);
            // Changes of state arrive without text and leave the stored text as it is.
            if (text)
                row->setText(*text);
            context->save();
        }
    } catch (const QHModelError &) {
        // The task views still hear of the change; the index catches up at the next save.
    }
    QHTaskLiveChange change;
    change.taskID = taskID;
    change.noteID = noteID;
    change.state = state;
    change.text = text;
    change.origin = origin;
    change.post();
}

// Sorts an edit into one of two paths: undo and redo publish the state of each task row they
// touched, while ordinary typing only starts the wait for that row's text.
void macOSDocumentModel::publishTaskEdits(QHTextStorage::EditedMask mask, QHRange editedRange)
{
    if (!m_core || !m_document || !m_document->noteID)
        return;
    const QUuid noteID = *m_document->noteID;
    if (isUndoing() || isRedoing()) {
        // Whatever an undo or redo did to task lines counts as a change of their state.
        const std::optional<qsizetype> first = m_core->findParagraphIndex(editedRange);
        // An empty range at the end of the edit finds the last row touched. An edit spanning rows
        // 3 to 5 thus gives 3 and 5, and the loop visits 3, 4 and 5.
        const std::optional<qsizetype> last = m_core->findParagraphIndex({ editedRange.end(), 0 });
        if (!first || !last)
            return;
        const QHParagraphList &rows = m_core->paragraphs();
        for (qsizetype k = *first; k <= *last && k < rows.size(); ++k) {
            const Paragraph &row = rows.at(k);
            if (!row.type.isTaskState() || !row.text)
                continue;
            if (const std::optional<QHTaskDiscreteState> state = QHTaskDiscreteState::parse(*row.text)) {
                // The id and state are copied because `row` refers into the core's list, which may
                // change before the queued call runs.
                const QUuid taskID = row.id;
                const QHTaskDiscreteState parsed = *state;
                scheduleOnMainQueue([this, taskID, noteID, parsed] {
                    publishTaskLiveChange(taskID, noteID, parsed, std::nullopt, QHTaskLiveChange::Origin::semantic);
                });
            }
        }
        return;
    }
    // Changes of attributes alone are no typing and must not start a timer.
    if (m_isApplyingAttributes || !mask.testFlag(QHTextStorage::editedCharacters))
        return;
    const std::optional<qsizetype> index = m_core->findParagraphIndex(editedRange);
    // Typing starts the wait only for the first row of the edit, and only if that row is a task.
    if (index && *index < m_core->paragraphs().size() && m_core->paragraphs().at(*index).type.isTaskState())
        scheduleTaskTextEmit(m_core->paragraphs().at(*index).id);
}

void macOSDocumentModel::doneDateChanged(const QUuid &taskID, const std::optional<QString> &value)
{
    if (!m_document || !m_document->isExternalBike || !m_document->externalRoundTrip)
        return;
    // The timestamp lives in the outline's own record and not in the text, so the document has to
    // be marked as changed by hand in the next step.
    m_document->externalRoundTrip->setDoneTimestamp(taskID, value);
    m_document->updateChangeCount(QHBaseDocument::ChangeType::done);
    // The row's badges change with it.
    scheduleOnMainQueue([this, taskID] {
        for (QHTextStorageLayout *layout : m_storage.layouts()) {
            auto *manager = dynamic_cast<macOSLayoutManager *>(layout);
            // Each layout is asked for its own rows, since the same paragraph is looked up by id
            // in each source.
            const std::shared_ptr<macOSLayoutManagerDataSource> source = manager ? manager->dataSource() : nullptr;
            if (!source)
                continue;
            for (const Paragraph &row : source->paragraphs()) {
                if (row.id != taskID)
                    continue;
                // An empty row has nothing to redraw, and a range past the end of the storage no
                // longer matches the text.
                if (row.range.length > 0 && row.range.end() <= m_storage.length()) {
                    manager->invalidateLayout(row.range);
                    manager->invalidateDisplay(row.range);
                }
                break;
            }
        }
    });
}
