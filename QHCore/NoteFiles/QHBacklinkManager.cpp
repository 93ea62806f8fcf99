/*
 * Keeps a registry of notes open in scenes, each entry with the link targets of its note, and
 * tells subscribers of a target note when those targets change. A change locks the shared state,
 * finds the entry, edits it and broadcasts to the streams of target notes that are registered
 * themselves. Each stream buffers its updates under a mutex of its own and signals through the
 * event loop, after which the receiver collects them with takeAll. A note has to be registered
 * before targets are loaded or added, since calls for an unknown note do nothing. verifyTarget
 * uses none of this state and answers through a future.
 */
#include "QHBacklinkManager.h"

#include "QHCore/NoteFiles/QHNoteLoader.h"

#include <QHash>
#include <QMutexLocker>
#include <QPromise>

#include <algorithm>

namespace {

// One note open in one scene. The same note in two scenes has two entries, each with its own
// targets and flags.
struct Entry {
    QUuid sourceNoteID;
    QUuid sceneKey;
    QString noteTitle;
    // Set and cleared by markNoteDirty and markNoteClean; nothing here saves the note.
    bool needsSaving = false;
    bool isInBackground = false;
    QList<QHBlTarget> targets;
};

// Loading and adding both refuse a backlink id the entry already has, so the first hit is the only
// one. Gives -1 when there is none.
qsizetype indexOfBacklink(const QList<QHBlTarget> &targets, const QUuid &backlinkID)
{
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (targets[i].backlinkID == backlinkID)
            return i;
    }
    return -1;
}

// A note id in its standard text: 36 hexadecimal digits and hyphens in groups of 8, 4, 4, 4, 12.
std::optional<QUuid> uuidText(const QString &text)
{
    // QUuid::fromString also takes forms such as text in braces, so the shape is checked first;
    // other text is left to be treated as a title.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char16_t c = text[i].unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace

// The registry and the subscriber lists, behind one mutex; streams hold it weakly.
class QHBacklinkManagerState {
public:
    // Taken before a stream's own mutex, as in broadcast; code that holds a stream's mutex must
    // not wait for this one, or the two can deadlock.
    mutable QMutex mutex;
    QList<Entry> entries;
    // Raw pointers owned by the subscribers. Each stream takes itself out in its destructor under
    // this mutex, so a pointer found here while holding it is still alive.
    QHash<QUuid, QList<QHBacklinkUpdateStream *>> streams;

    // Everything below runs with the mutex held.
    Entry *noteEntry(const QUuid &noteID)
    {
        const auto it = std::find_if(
            entries.begin(), entries.end(), [&](const Entry &entry) { return entry.sourceNoteID == noteID; });
        return it == entries.end() ? nullptr : &*it;
    }
    const Entry *noteEntry(const QUuid &noteID) const
    {
        return const_cast<QHBacklinkManagerState *>(this)->noteEntry(noteID);
    }
    Entry *sceneEntry(const QUuid &sceneKey)
    {
        const auto it = std::find_if(
            entries.begin(), entries.end(), [&](const Entry &entry) { return entry.sceneKey == sceneKey; });
        return it == entries.end() ? nullptr : &*it;
    }
    const Entry *sceneEntry(const QUuid &sceneKey) const
    {
        return const_cast<QHBacklinkManagerState *>(this)->sceneEntry(sceneKey);
    }
    bool isRegistered(const QUuid &noteID) const { return noteEntry(noteID) != nullptr; }
    // A target without a note id is never open, so unresolved links send no updates.
    bool isOpenTarget(const std::optional<QUuid> &noteID) const { return noteID && isRegistered(*noteID); }

    // The entry's targets grouped by the open note each points to, in stored order.
    QList<std::pair<QUuid, QList<QHBlTarget>>> byOpenTarget(const Entry &entry) const
    {
        // A list rather than a hash, to keep the order in which target notes first appear. Targets
        // to A, B and A again give A with two targets, then B with one.
        QList<std::pair<QUuid, QList<QHBlTarget>>> groups;
        for (const QHBlTarget &target : entry.targets) {
            if (!isOpenTarget(target.targetNoteID))
                continue;
            const auto group = std::find_if(groups.begin(), groups.end(),
                [&](const auto &candidate) { return candidate.first == *target.targetNoteID; });
            if (group == groups.end())
                groups.append({ *target.targetNoteID, { target } });
            else
                group->second.append(target);
        }
        return groups;
    }
    void broadcast(const QHBacklinkUpdate &update)
    {
        // value hands back an empty list for a note without subscribers and adds no entry to the
        // hash, as operator[] would.
        for (QHBacklinkUpdateStream *stream : streams.value(update.targetNoteID))
            stream->deliver(update);
    }
    void broadcastToOpenTargets(const Entry &entry, QHBacklinkUpdateType type)
    {
        for (const auto &[noteID, targets] : byOpenTarget(entry))
            broadcast({ type, entry.sourceNoteID, entry.noteTitle, noteID, targets });
    }
    void tellTargetNote(const Entry &entry, QHBacklinkUpdateType type, const QHBlTarget &target)
    {
        if (isOpenTarget(target.targetNoteID))
            broadcast({ type, entry.sourceNoteID, entry.noteTitle, *target.targetNoteID, { target } });
    }
    std::unique_ptr<QHBacklinkUpdateStream> subscribe(
        const std::shared_ptr<QHBacklinkManagerState> &self, const QUuid &noteID)
    {
        // The stream gets a weak reference made from self, so an open subscription does not keep
        // the state alive. The caller owns the stream; the list only points to it.
        std::unique_ptr<QHBacklinkUpdateStream> stream(new QHBacklinkUpdateStream(self, noteID));
        streams[noteID].append(stream.get());
        return stream;
    }
    static void finish(QHBacklinkUpdateStream *stream) { stream->finish(); }
};

QHBacklinkUpdateStream::QHBacklinkUpdateStream(std::weak_ptr<QHBacklinkManagerState> manager, const QUuid &noteID)
    : m_manager(std::move(manager))
    , m_noteID(noteID)
{
}

QHBacklinkUpdateStream::~QHBacklinkUpdateStream()
{
    // The locked pointer is declared before the mutex lock and so released after it, which keeps
    // the mutex alive until it is unlocked. If the state is already gone there is no list to
    // leave.
    if (const std::shared_ptr<QHBacklinkManagerState> manager = m_manager.lock()) {
        const QMutexLocker lock(&manager->mutex);
        const auto list = manager->streams.find(m_noteID);
        // After clearAll the note may have no list any more.
        if (list != manager->streams.end())
            list->removeOne(this);
    }
}

QList<QHBacklinkUpdate> QHBacklinkUpdateStream::takeAll()
{
    const QMutexLocker lock(&m_mutex);
    // Takes the whole buffer at once. Each delivery posts its own signal, so when three updates
    // wait, the first takeAll returns all three and the next two signals can find the buffer
    // empty.
    return std::exchange(m_buffer, {});
}

bool QHBacklinkUpdateStream::isFinished() const
{
    const QMutexLocker lock(&m_mutex);
    return m_finished;
}

void QHBacklinkUpdateStream::cancel()
{
    const QMutexLocker lock(&m_mutex);
    // Stops further deliveries without sending the finished signal. The stream stays in the
    // manager's list, and in subscriberCount, until it is destroyed; updates already buffered can
    // still be taken.
    m_finished = true;
}

void QHBacklinkUpdateStream::deliver(const QHBacklinkUpdate &update)
{
    {
        const QMutexLocker lock(&m_mutex);
        // Checked under the same lock as the append, so nothing enters the buffer once cancel or
        // finish has run.
        if (m_finished)
            return;
        m_buffer.append(update);
    }
    // Queued because the manager's mutex is held during a broadcast: a receiver called directly
    // that turned to the manager would wait for that mutex forever.
    QMetaObject::invokeMethod(this, &QHBacklinkUpdateStream::updateReceived, Qt::QueuedConnection);
}

void QHBacklinkUpdateStream::finish()
{
    {
        const QMutexLocker lock(&m_mutex);
        // Only further deliveries stop; what is buffered can still be taken after the finished
        // signal.
        m_finished = true;
    }
    QMetaObject::invokeMethod(this, &QHBacklinkUpdateStream::finished, Qt::QueuedConnection);
}

QHBacklinkManager::QHBacklinkManager()
    : m_state(std::make_shared<QHBacklinkManagerState>())
{
}

QHBacklinkManager::~QHBacklinkManager() = default;

QHBacklinkManager &QHBacklinkManager::shared()
{
    static QHBacklinkManager manager;
    return manager;
}

void QHBacklinkManager::clearAll()
{
    const QMutexLocker lock(&m_state->mutex);
    // The entries go without unload updates; subscribers learn of it from their streams' finished
    // signal.
    m_state->entries.clear();
    for (const QList<QHBacklinkUpdateStream *> &list : std::as_const(m_state->streams)) {
        for (QHBacklinkUpdateStream *stream : list)
            QHBacklinkManagerState::finish(stream);
    }
    // The finished streams are dropped from the lists here, so a later subscription starts anew
    // with updates.
    m_state->streams.clear();
}

void QHBacklinkManager::registerNote(const QUuid &id, const QUuid &sceneKey, const QString &title)
{
    const QMutexLocker lock(&m_state->mutex);
    for (const Entry &entry : std::as_const(m_state->entries)) {
        // Registering the same pair again changes nothing: the entry keeps its title, flags and
        // targets, and a new title has to come through updateNoteTitle.
        if (entry.sourceNoteID == id && entry.sceneKey == sceneKey)
            return;
    }
    m_state->entries.append({ id, sceneKey, title, false, false, {} });
}

void QHBacklinkManager::unregisterNote(const QUuid &id, const QUuid &sceneKey)
{
    const QMutexLocker lock(&m_state->mutex);
    const auto it = std::find_if(m_state->entries.begin(), m_state->entries.end(),
        [&](const Entry &entry) { return entry.sourceNoteID == id && entry.sceneKey == sceneKey; });
    if (it == m_state->entries.end())
        return;
    // The open targets are those while the entry is still registered, itself included.
    const auto groups = m_state->byOpenTarget(*it);
    // Copied because erasing invalidates the iterator, while the updates below still need the id
    // and title.
    const Entry entry = *it;
    // Streams subscribed to this note stay in place, so they receive updates again if it is
    // registered anew.
    m_state->entries.erase(it);
    for (const auto &[noteID, targets] : groups)
        m_state->broadcast({ QHBacklinkUpdateType::unload, entry.sourceNoteID, entry.noteTitle, noteID, targets });
}

void QHBacklinkManager::setSceneInBackground(bool inBackground, const QUuid &sceneKey)
{
    const QMutexLocker lock(&m_state->mutex);
    // Does nothing for a scene without an entry, for which isSceneInBackground then answers false.
    if (Entry *entry = m_state->sceneEntry(sceneKey))
        entry->isInBackground = inBackground;
}

bool QHBacklinkManager::isSceneInBackground(const QUuid &sceneKey) const
{
    const QMutexLocker lock(&m_state->mutex);
    const Entry *entry = m_state->sceneEntry(sceneKey);
    return entry && entry->isInBackground;
}

void QHBacklinkManager::markNoteDirty(const QUuid &sceneKey)
{
    const QMutexLocker lock(&m_state->mutex);
    if (Entry *entry = m_state->sceneEntry(sceneKey))
        entry->needsSaving = true;
}

void QHBacklinkManager::markNoteClean(const QUuid &sceneKey)
{
    const QMutexLocker lock(&m_state->mutex);
    if (Entry *entry = m_state->sceneEntry(sceneKey))
        entry->needsSaving = false;
}

bool QHBacklinkManager::isNoteDirty(const QUuid &sceneKey) const
{
    const QMutexLocker lock(&m_state->mutex);
    const Entry *entry = m_state->sceneEntry(sceneKey);
    // An unknown scene counts as clean.
    return entry && entry->needsSaving;
}

void QHBacklinkManager::loadBacklink(const QUuid &noteID, const QHBlTarget &target)
{
    const QMutexLocker lock(&m_state->mutex);
    Entry *entry = m_state->noteEntry(noteID);
    // Adds without telling anyone, so that a note's links can be loaded one by one and announced
    // together by notifyBacklinksLoaded. A backlink id already present keeps its earlier target.
    if (entry && indexOfBacklink(entry->targets, target.backlinkID) < 0)
        entry->targets.append(target);
}

void QHBacklinkManager::notifyBacklinksLoaded(const QUuid &noteID)
{
    const QMutexLocker lock(&m_state->mutex);
    // Sends one update per open target note, not per link: five loaded links, three to A and two
    // to B, make two updates if both notes are open.
    if (const Entry *entry = m_state->noteEntry(noteID))
        m_state->broadcastToOpenTargets(*entry, QHBacklinkUpdateType::load);
}

void QHBacklinkManager::addBacklink(const QUuid &noteID, const QHBlTarget &target)
{
    const QMutexLocker lock(&m_state->mutex);
    Entry *entry = m_state->noteEntry(noteID);
    // An id already present is ignored, and subscribers hear nothing; a changed target has to go
    // through updateBacklink.
    if (!entry || indexOfBacklink(entry->targets, target.backlinkID) >= 0)
        return;
    entry->targets.append(target);
    m_state->tellTargetNote(*entry, QHBacklinkUpdateType::add, target);
}

void QHBacklinkManager::updateBacklink(const QUuid &noteID, const QHBlTarget &updated)
{
    const QMutexLocker lock(&m_state->mutex);
    Entry *entry = m_state->noteEntry(noteID);
    const qsizetype index = entry ? indexOfBacklink(entry->targets, updated.backlinkID) : -1;
    if (index < 0)
        return;
    // Replaced in place, so the link keeps its position in the stored order. The update goes to
    // the note that the new version points to.
    entry->targets[index] = updated;
    m_state->tellTargetNote(*entry, QHBacklinkUpdateType::update, updated);
}

void QHBacklinkManager::removeBacklink(const QUuid &noteID, const QUuid &backlinkID)
{
    const QMutexLocker lock(&m_state->mutex);
    Entry *entry = m_state->noteEntry(noteID);
    const qsizetype index = entry ? indexOfBacklink(entry->targets, backlinkID) : -1;
    if (index < 0)
        return;
    // The removed target is kept for the broadcast, which needs its note id to find the
    // subscribers and carries it as the content.
    const QHBlTarget removed = entry->targets.takeAt(index);
    m_state->tellTargetNote(*entry, QHBacklinkUpdateType::remove, removed);
}

void QHBacklinkManager::removeAllBacklinks(const QUuid &noteID)
{
    const QMutexLocker lock(&m_state->mutex);
    Entry *entry = m_state->noteEntry(noteID);
    if (!entry)
        return;
    // Grouped before the clearing, since the groups are built from the entry's targets. Each open
    // target note then gets a single update with all the links it lost.
    const auto groups = m_state->byOpenTarget(*entry);
    entry->targets.clear();
    for (const auto &[target, targets] : groups)
        m_state->broadcast({ QHBacklinkUpdateType::remove, entry->sourceNoteID, entry->noteTitle, target, targets });
}

void QHBacklinkManager::updateNoteTitle(const QString &title, const QUuid &noteID)
{
    const QMutexLocker lock(&m_state->mutex);
    Entry *entry = m_state->noteEntry(noteID);
    if (!entry)
        return;
    // Set before the broadcast, which reads the title from the entry.
    entry->noteTitle = title;
    m_state->broadcastToOpenTargets(*entry, QHBacklinkUpdateType::titleUpdate);
}

bool QHBacklinkManager::isBeingEdited(const QUuid &noteID) const
{
    const QMutexLocker lock(&m_state->mutex);
    // Being registered is enough; neither the dirty nor the background flag counts.
    return m_state->isRegistered(noteID);
}

QList<QUuid> QHBacklinkManager::sceneKeys(const QUuid &noteID) const
{
    const QMutexLocker lock(&m_state->mutex);
    QList<QUuid> keys;
    // Goes through all entries, since noteEntry would give only the first scene. The keys come in
    // the order of registration.
    for (const Entry &entry : std::as_const(m_state->entries)) {
        if (entry.sourceNoteID == noteID)
            keys.append(entry.sceneKey);
    }
    return keys;
}

QSet<QUuid> QHBacklinkManager::relatedNotes(const QUuid &noteID) const
{
    const QMutexLocker lock(&m_state->mutex);
    QSet<QUuid> related;
    // Finds the notes that link to noteID, not those it links to, and only among registered ones.
    // A note linking to itself is included, and one open in two scenes appears once.
    for (const Entry &entry : std::as_const(m_state->entries)) {
        if (std::any_of(entry.targets.cbegin(), entry.targets.cend(),
                [&](const QHBlTarget &target) { return target.targetNoteID == noteID; }))
            related.insert(entry.sourceNoteID);
    }
    return related;
}

std::optional<QHBlTarget> QHBacklinkManager::target(const QUuid &sceneKey, const QUuid &backlinkID) const
{
    const QMutexLocker lock(&m_state->mutex);
    // Looks through the scene's entry only, so the same backlink id in another scene is not found.
    const Entry *entry = m_state->sceneEntry(sceneKey);
    const qsizetype index = entry ? indexOfBacklink(entry->targets, backlinkID) : -1;
    return index < 0 ? std::nullopt : std::optional(entry->targets[index]);
}

QList<QHBlTarget> QHBacklinkManager::backlinks(const QUuid &sourceNoteID, const QUuid &targetNoteID) const
{
    // Takes no lock itself: backlinkReferences locks the same mutex, which is not recursive. An
    // unregistered source and one without links to the target both give an empty list here.
    const std::optional<References> references = backlinkReferences(sourceNoteID, targetNoteID);
    return references ? references->targets : QList<QHBlTarget>();
}

std::optional<QHBacklinkManager::References> QHBacklinkManager::backlinkReferences(
    const QUuid &sourceNoteID, const QUuid &targetNoteID) const
{
    const QMutexLocker lock(&m_state->mutex);
    const Entry *entry = m_state->noteEntry(sourceNoteID);
    // No value means the source is not registered, while a registered source without links to the
    // target gives its title and scene with an empty list.
    if (!entry)
        return std::nullopt;
    References references { entry->noteTitle, entry->sceneKey, {} };
    for (const QHBlTarget &target : entry->targets) {
        if (target.targetNoteID == targetNoteID)
            references.targets.append(target);
    }
    return references;
}

QFuture<QHBlTarget> QHBacklinkManager::verifyTarget(
    const QHBlTarget &target, const std::shared_ptr<QHBacklinkVerifier> &verifier)
{
    // Shared because QPromise can only be moved, while several copied continuations need it, and
    // because it has to outlive this call until the verifier answers.
    auto promise = std::make_shared<QPromise<QHBlTarget>>();
    promise->start();
    QFuture<QHBlTarget> result = promise->future();
    // Ends the future, so each path below must reach it once. The result is a copy of the target
    // with the new state; passing no note id clears the one it had.
    const auto answer = [promise, target](const QHBacklinkState &state, const std::optional<QUuid> &noteID) {
        QHBlTarget verified = target;
        verified.state = state;
        verified.targetNoteID = noteID;
        promise->addResult(verified);
        promise->finish();
    };
    // Holds the verifier, because this may run only after the id check has come back and the
    // caller may have let go of it by then.
    const auto byTitle = [verifier, target, answer] {
        verifier->verify(target.targetNoteTitle).then([answer](const QHBacklinkState &state) {
            answer(state, state.kind == QHBacklinkState::Kind::verified ? std::optional(state.noteID) : std::nullopt);
        });
    };
    // A target with an id is checked by that id alone. If it is not verified the id is dropped,
    // and the title is not tried.
    if (target.targetNoteID) {
        // A confirmed note keeps the id the target had.
        verifier->verify(*target.targetNoteID).then([answer, id = *target.targetNoteID](const QHBacklinkState &state) {
            answer(state, state.kind == QHBacklinkState::Kind::verified ? std::optional(id) : std::nullopt);
        });
    } else if (const std::optional<QUuid> id = uuidText(target.targetNoteTitle)) {
        // A title that reads as a note id is first tried as one, then as an ordinary title if no
        // such note is verified.
        verifier->verify(*id).then([answer, byTitle](const QHBacklinkState &state) {
            if (state.kind == QHBacklinkState::Kind::verified)
                answer(state, state.noteID);
            else
                byTitle();
        });
    } else {
        byTitle();
    }
    return result;
}

std::unique_ptr<QHBacklinkUpdateStream> QHBacklinkManager::updates(const QUuid &noteID)
{
    const QMutexLocker lock(&m_state->mutex);
    // The note need not be registered to subscribe, but updates reach it only while it is, and
    // earlier ones are not repeated. The stream belongs to the calling thread, whose event loop
    // must run for its signals to arrive.
    return m_state->subscribe(m_state, noteID);
}

qsizetype QHBacklinkManager::subscriberCount(const QUuid &noteID) const
{
    const QMutexLocker lock(&m_state->mutex);
    // Counts cancelled streams too, as long as they exist.
    return m_state->streams.value(noteID).size();
}
