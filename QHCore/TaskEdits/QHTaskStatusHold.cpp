/*
 * Keeps a small state machine per task id: no entry, a running hold with an end time, or a leaving
 * entry whose end time is cleared. A tap creates or extends a running hold, and its timer or an
 * explicit finish either drops it or hands it to the commit. A failed commit removes the leaving
 * entry, while a successful one leaves it for settle. The pending change begun with a running hold
 * is ended when the hold is dropped or its commit completes.
 */
#include "QHTaskStatusHold.h"

#include "QHCore/NoteFormat/QHPendingNoteChanges.h"

QHTaskStatusHold::Services QHTaskStatusHold::Services::standard()
{
    // The task lists' own clock and single-shot timers.
    const QHTaskListsModel::Services lists = QHTaskListsModel::Services::standard();
    return { lists.now, lists.makeTimer };
}

QHTaskStatusHold::QHTaskStatusHold() : QHTaskStatusHold(Services::standard()) { }

QHTaskStatusHold::QHTaskStatusHold(Services services)
    : commit([](const QHTaskListItem &, int, std::function<void(bool)> done) { done(true); })
    , changed([](const QUuid &, bool) {})
    , m_services(std::move(services))
    , m_self(std::make_shared<QHTaskStatusHold *>(this))
{
}

QHTaskStatusHold::~QHTaskStatusHold()
{
    for (const auto &timer : std::as_const(m_timers))
        timer->cancel();
    // A hold still running is dropped with its pending change; owners finish theirs before.
    for (const Held &held : std::as_const(m_held)) {
        // Leaving entries are skipped because their commit's completion ends the pending change
        // itself, even after this object is gone.
        if (held.until)
            QHPendingNoteChanges::end();
    }
}

int QHTaskStatusHold::tap(const QHTaskListItem &item)
{
    const QUuid id = item.id;
    int base = int(item.statusRaw);
    QHTaskListItem start = item;
    const auto found = m_held.constFind(id);
    if (found == m_held.cend()) {
        QHPendingNoteChanges::begin();
    } else if (found->until) {
        // Extends the hold from the status shown, but keeps the task as it was before the first
        // click. The pending change is already counted, so it is not begun again.
        base = found->status;
        start = found->item;
    } else {
        base = found->status;
        // The earlier status is already being written, so the new hold starts from it: clicking
        // round to that status writes nothing more.
        start = item.withStatus(found->status);
        QHPendingNoteChanges::begin();
    }
    // Cycles through 0 to 3, so 3 goes to 0. Adding 4 keeps the result in range for a negative raw
    // status: -2 gives 3.
    const int next = ((base + 1) % 4 + 4) % 4;
    const QDateTime now = m_services.now();
    m_held.insert(id, { start, next, now.addMSecs(qint64(duration * 1000)) });

    std::shared_ptr<QHTaskListsModel::Timer> &timer = m_timers[id];
    if (timer)
        timer->cancel();
    else
        timer = m_services.makeTimer();
    const std::weak_ptr<QHTaskStatusHold *> self = m_self;
    timer->schedule(qint64(duration * 1000), [self, id] {
        if (const auto hold = self.lock())
            (*hold)->finish(id);
    });
    changed(id, true);
    return next;
}

void QHTaskStatusHold::finish(const QUuid &id)
{
    // The timer stays for the task's next hold: this may run inside its own timeout.
    if (const std::shared_ptr<QHTaskListsModel::Timer> timer = m_timers.value(id))
        timer->cancel();
    const auto found = m_held.find(id);
    if (found == m_held.end() || !found->until)
        return;
    if (found->status == found->item.statusRaw) {
        m_held.erase(found);
        QHPendingNoteChanges::end();
        changed(id, false);
        return;
    }
    // Clearing the end time before the callbacks makes a nested finish return early, so the status
    // is committed once. The copy below is needed because a callback may change the hash.
    found->until.reset();
    const Held held = *found;
    changed(id, false);
    const std::weak_ptr<QHTaskStatusHold *> self = m_self;
    commit(held.item, held.status, [self, id](bool ok) {
        QHPendingNoteChanges::end();
        if (const auto hold = self.lock())
            (*hold)->committed(id, ok);
    });
}

void QHTaskStatusHold::committed(const QUuid &id, bool ok)
{
    if (ok)
        return;
    const auto found = m_held.constFind(id);
    // The user clicked again meanwhile: that hold stands.
    if (found != m_held.cend() && found->until)
        return;
    m_held.remove(id);
    changed(id, false);
}

void QHTaskStatusHold::finishAll()
{
    // The ids are collected first, because finish can erase entries and would upset an iteration
    // over the hash.
    QList<QUuid> running;
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        if (it->until)
            running.append(it.key());
    }
    for (const QUuid &id : std::as_const(running))
        finish(id);
}

QList<QUuid> QHTaskStatusHold::settle(const QList<QHTaskListItem> &fresh)
{
    QHash<QUuid, qint64> statuses;
    statuses.reserve(fresh.size());
    for (const QHTaskListItem &item : fresh)
        statuses.insert(item.id, item.statusRaw);
    QList<QUuid> settled;
    for (auto it = m_held.begin(); it != m_held.end();) {
        const auto shown = statuses.constFind(it.key());
        // A running hold is kept whatever the fresh tasks show, since its status has not been
        // written yet.
        if (!it->until && (shown == statuses.cend() || *shown == it->status)) {
            settled.append(it.key());
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    return settled;
}

std::optional<int> QHTaskStatusHold::status(const QUuid &id) const
{
    const auto found = m_held.constFind(id);
    if (found == m_held.cend())
        return std::nullopt;
    return found->status;
}

std::optional<double> QHTaskStatusHold::remaining(const QUuid &id, const QDateTime &now) const
{
    const auto found = m_held.constFind(id);
    if (found == m_held.cend() || !found->until)
        return std::nullopt;
    // A hold ending at 12:00:03 has 2.5 seconds left at 12:00:00.500, and 0 once that time has
    // passed.
    return std::max(0.0, double(now.msecsTo(*found->until)) / 1000.0);
}

bool QHTaskStatusHold::isLeaving(const QUuid &id) const
{
    const auto found = m_held.constFind(id);
    return found != m_held.cend() && !found->until;
}
