// How the engine turns folder events and listing reports into changes on its stream, the passes
// that compare the cache with what is listed or present, and held removals of a cloud listing.

#include "QHSyncEngine.h"

#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHPlatform/QHUuidText.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHNetworkStatus.h"
#include "QHCore/Sync/QHSyncLog.h"
#include "QHPlatform/QHPath.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

// Three inputs meet here: batches of folder events, listing updates and whole-folder passes. Files
// that can be read become references, are compared with m_cachedReferences, and the differences go
// out through yield. A note missing from its place is first looked for at its counterpart place
// (root, .trash or .daily) and otherwise deleted: at once in a folder pass, after a short hold for
// folder events, after a quiet period for a cloud listing. Cache, held deletions and held removals
// are shared state under m_lock, which is recursive, so locked handlers can call one another.
// Paths from listings are compared in standardized form.
QString standardized(const QString &path)
{
    return QHPath::standardized(path);
}

bool fileExists(const QString &path)
{
    return QFileInfo::exists(path);
}

} // namespace

// A snapshot, not a view: passes build it once and keep using it while the cache changes beneath
// them. The caller holds m_lock.
QHSyncEngine::UrlMap QHSyncEngine::urlMap() const
{
    UrlMap map;
    map.reserve(m_cachedReferences.size());
    for (const QHDocumentReference &reference : m_cachedReferences)
        map.insert(standardized(reference.fileURL), reference);
    return map;
}

QSet<QString> QHSyncEngine::knownURLs() const
{
    QSet<QString> known;
    known.reserve(m_cachedReferences.size());
    for (const QHDocumentReference &reference : m_cachedReferences)
        known.insert(standardized(reference.fileURL));
    return known;
}

// Keeps the cached entry when contents and path are equal and its date is later. With 10:05
// cached, the same file reported at 10:00 leaves 10:05 in place; with another digest the 10:00
// reference would replace it.
void QHSyncEngine::storeReference(const QHDocumentReference &reference)
{
    const auto cached = m_cachedReferences.constFind(reference.id);
    if (cached != m_cachedReferences.cend() && cached->contentDigest == reference.contentDigest
        && cached->fileURL == reference.fileURL && cached->modifiedDate > reference.modifiedDate)
        return;
    m_cachedReferences.insert(reference.id, reference);
}

// Announces a note as added when its id is not cached, and as modified when digest, path or a
// later date differs. An older date alone announces nothing.
void QHSyncEngine::compareAndYield(const QHDocumentReference &reference)
{
    const auto cached = m_cachedReferences.constFind(reference.id);
    if (cached != m_cachedReferences.cend()) {
        const bool digest = cached->contentDigest != reference.contentDigest;
        const bool url = cached->fileURL != reference.fileURL;
        const bool later = reference.modifiedDate > cached->modifiedDate;
        if (digest || url || later) {
            qCDebug(qhSyncLog, "SYNC-YIELD modified %s digest=%d url=%d mtime=%d",
                qPrintable(QHUuidText::canonical(reference.id)), digest, url, later);
            yield(QHSyncChange::modified(reference));
        }
    } else {
        qCDebug(
            qhSyncLog, "SYNC-YIELD added %s digest=0 url=0 mtime=0", qPrintable(QHUuidText::canonical(reference.id)));
        yield(QHSyncChange::added(reference));
    }
    // Must come after the comparison, which needs the old entry, and may invalidate the iterator
    // taken above.
    storeReference(reference);
}

// Answers true in one case: a cloud file that cannot be read now and whose path the map does not
// hold. handleQueryUpdate collects those for detectMoves, since their ids cannot be read from the
// files yet.
bool QHSyncEngine::processListedFile(const QString &url, const UrlMap &map)
{
    const QString key = standardized(url);
    const auto known = map.constFind(key);
    if (known != map.cend()) {
        const auto modified = qhContentModificationDate(url);
        const QFileInfo info(url);
        // Same date and same size as cached counts as unchanged, so the file is not opened. This
        // keeps a pass over a large collection cheap.
        if (modified && info.exists() && *modified == known->modifiedDate && info.size() == known->fileSize)
            return false;
    }
    if (m_isICloudBacked && !QHFileAvailability::isSafeToReadNow(url)) {
        // Reading now is avoided; the download is requested and the file is left for a later
        // report or pass.
        QHFileAvailability::startDownloading(url);
        return known == map.cend();
    }
    try {
        compareAndYield(discoverDocumentReference(url, map));
    } catch (const std::exception &) {
        // A file that fails to read leaves the cache as it was and does not stop the caller's
        // loop.
        if (m_isICloudBacked)
            QHFileAvailability::startDownloading(url);
    }
    return false;
}

// The cached reference for a path the listing dropped, provided its file is really gone from disk.
// Empty when the path is unknown or the file still exists.
std::optional<QHDocumentReference> QHSyncEngine::missingReference(const QString &url) const
{
    const QString key = standardized(url);
    for (const QHDocumentReference &reference : m_cachedReferences) {
        if (standardized(reference.fileURL) == key)
            return fileExists(reference.fileURL) ? std::nullopt : std::optional(reference);
    }
    return std::nullopt;
}

void QHSyncEngine::handleQueryUpdate(const QHSyncListing::Update &update)
{
    std::lock_guard locker(m_lock);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Counts as a pass, so a reconcile() right after this update is throttled.
    m_lastScanTime = now;
    // Changed items alone do not restart the quiet period that held removals wait for; added or
    // removed ones do.
    if (!update.added.isEmpty() || !update.removed.isEmpty())
        m_lastListingActivity = now;
    const UrlMap map = urlMap();
    QStringList notLocal;
    // Added and changed files go before removed ones. A moved note read at its new path already
    // has that path in the cache, so its old path finds no reference below and no deletion
    // follows.
    for (const QString &url : update.added + update.changed) {
        if (processListedFile(url, map))
            notLocal.append(url);
    }
    QList<QHDocumentReference> missing;
    for (const QString &url : update.removed) {
        if (const auto reference = missingReference(url))
            missing.append(*reference);
    }
    if (!missing.isEmpty()) {
        QSet<QString> listed;
        for (const QString &url : listing())
            listed.insert(standardized(url));
        resolveUnlistedReferences(missing, listed);
        detectMoves(notLocal, listed);
    } else {
        // No set was built here; detectMoves makes its own if it finds a candidate.
        detectMoves(notLocal, std::nullopt);
    }
}

// Two passes over one batch: first the files that exist are read, then deletions are handled. A
// rename from a.md to b.md that keeps its id is thus seen at b.md first and announced as modified.
// If the deletion comes in an earlier batch, the note waits in m_pendingDeletions and is
// recognised when b.md arrives.
void QHSyncEngine::handleFileSystemChanges(const QList<QHFileSystemMonitor::FileChange> &changes)
{
    using Kind = QHFileSystemMonitor::FileChange::Kind;
    std::lock_guard locker(m_lock);
    // Keyed by the cached path exactly as stored, taken before the batch changes the cache. The
    // second pass needs the old paths even for notes the first pass has moved.
    QHash<QString, QUuid> idByURL;
    for (const QHDocumentReference &reference : m_cachedReferences)
        idByURL.insert(reference.fileURL, reference.id);
    const UrlMap known = urlMap();
    QSet<QUuid> seen;

    // Notes deleted in this batch, or a moment ago, that a file created now may be: a note whose
    // file states no id (another application's block) moves by its contents.
    QList<QHDocumentReference> gone;
    for (const auto &change : changes) {
        const auto id = idByURL.constFind(change.url);
        if (change.kind == Kind::deleted && id != idByURL.cend())
            gone.append(m_cachedReferences.value(*id));
    }
    gone.append(m_pendingDeletions.values());
    // Gives a file with an unknown id the id of a gone note with the same contents. An empty
    // digest matches nothing, and an id already cached or held needs no match.
    const auto movedHere = [&](const QHDocumentReference &reference) -> std::optional<QUuid> {
        if (reference.contentDigest.isEmpty() || m_cachedReferences.contains(reference.id)
            || m_pendingDeletions.contains(reference.id))
            return std::nullopt;
        for (qsizetype i = 0; i < gone.size(); ++i) {
            if (gone[i].contentDigest == reference.contentDigest && !fileExists(gone[i].fileURL)) {
                const QUuid id = gone[i].id;
                // An old id is handed out once. If a.md is gone and b.md and c.md both appear with
                // its contents, the first one read takes the id and the other keeps its own.
                gone.removeAt(i);
                return id;
            }
        }
        return std::nullopt;
    };

    for (const auto &change : changes) {
        if (change.kind == Kind::deleted)
            continue;
        QHDocumentReference reference;
        try {
            reference = discoverDocumentReference(change.url, known);
        } catch (const std::exception &) {
            // An unreadable file is skipped, and its id does not enter seen, so a deletion of the
            // same note in this batch still counts.
            continue;
        }
        if (const auto moved = movedHere(reference)) {
            qCInfo(qhSyncLog, "SYNC-MOVED %s → %s (same contents)", qPrintable(QHUuidText::canonical(*moved)),
                qPrintable(change.url));
            // Set before the id is used below, so the checks for seen, held and cached notes treat
            // the file as the moved note.
            reference.id = *moved;
        }
        // Protects the note from the second pass, whatever its old path was.
        seen.insert(reference.id);
        if (m_pendingDeletions.remove(reference.id)) {
            // Deleted a moment ago and back: a save by replacement or a rename.
            yield(QHSyncChange::modified(reference));
            // The hold took the reference out of the cache, so it has to be put back.
            m_cachedReferences.insert(reference.id, reference);
            continue;
        }
        if (change.kind == Kind::created) {
            // Whether the id is cached decides between modified and added, so the insert has to
            // follow. A created file with a known id is announced as modified without comparing
            // digests.
            yield(m_cachedReferences.contains(reference.id) ? QHSyncChange::modified(reference)
                                                            : QHSyncChange::added(reference));
            m_cachedReferences.insert(reference.id, reference);
        } else {
            compareAndYield(reference);
        }
    }

    for (const auto &change : changes) {
        if (change.kind != Kind::deleted)
            continue;
        const auto id = idByURL.constFind(change.url);
        if (id == idByURL.cend()) {
            // No note is known at this path, so there is no id to hold under; the deletion is
            // announced at once by path.
            yield(QHSyncChange::deleted(change.url));
            continue;
        }
        if (seen.contains(*id))
            continue;
        // A file that was in the cache a moment ago and is back at this place (a delete and
        // re-create of the same name) was read in the first pass.
        QHDocumentReference reference = m_cachedReferences.take(*id);
        reference.fileURL = change.url;
        // During the hold the reference lives here and not in the cache. No change is announced
        // until the file returns or the hold ends.
        m_pendingDeletions.insert(*id, reference);
        const QUuid held = *id;
        // With m_actor as context the callback runs on that object's thread, and not at all once
        // the object is destroyed.
        QTimer::singleShot(m_timings.deletionHold, m_actor, [this, held] { finishPendingDeletion(held); });
    }
}

// Ends a hold. If the id is no longer held, the file came back in time and nothing is announced.
void QHSyncEngine::finishPendingDeletion(const QUuid &id)
{
    std::lock_guard locker(m_lock);
    const auto held = m_pendingDeletions.constFind(id);
    if (held == m_pendingDeletions.cend())
        return;
    // Copied first, because the erase destroys the entry that held points to.
    const QString url = held->fileURL;
    m_pendingDeletions.erase(held);
    yield(QHSyncChange::deleted(url));
}

void QHSyncEngine::handleOverflow()
{
    // Events were lost: compare the cache with the whole folder as it is now.
    std::lock_guard locker(m_lock);
    // There is no throttle here, unlike in reconcile(): a pass made a moment ago may have run
    // before the events were lost.
    if (!m_initialScanComplete || !m_containerURL)
        return;
    qCInfo(qhSyncLog, "SYNC-OVERFLOW folder events were dropped; reconciling %s", qPrintable(*m_containerURL));
    reconcileWithListing(QHFileIndex::noteFiles(*m_containerURL));
}

// Empty when there is no listing or it is not running, so an empty result does not prove that
// files are gone. resolveUnlistedReferences and checkPendingRemovals both refuse to act on one.
QStringList QHSyncEngine::listing() const
{
    QStringList urls;
    if (!m_listing || !m_listingRunning)
        return urls;
    for (const QHSyncListing::Item &item : m_listing->items())
        urls.append(item.path);
    return urls;
}

void QHSyncEngine::reconcile()
{
    onActor([this] {
        std::lock_guard locker(m_lock);
        if (!m_initialScanComplete)
            return;
        if (m_lastScanTime && m_lastScanTime->msecsTo(QDateTime::currentDateTimeUtc()) < m_timings.reconcileThrottle)
            return;
        // Without a running listing this passes an empty list. The pass then reads no files and
        // just looks for cached notes whose files no longer exist.
        reconcileWithListing(listing());
    });
}

// Reads the listed files first, then deals with cached notes that are neither listed nor on disk.
// In that order a note found at a new path has its cache entry updated before it could be taken
// for missing.
void QHSyncEngine::reconcileWithListing(const QStringList &listed)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_lastScanTime = now;
    m_lastListingActivity = now;
    QSet<QString> listedSet;
    for (const QString &url : listed)
        listedSet.insert(standardized(url));
    const UrlMap map = urlMap();
    for (const QString &url : listed)
        processListedFile(url, map);

    QList<QHDocumentReference> unlisted;
    // Candidates are collected before any is resolved, because resolving inserts into and removes
    // from the hash being walked.
    for (const QHDocumentReference &reference : std::as_const(m_cachedReferences)) {
        if (!listedSet.contains(standardized(reference.fileURL)))
            unlisted.append(reference);
    }
    std::optional<QSet<QString>> known;
    for (const QHDocumentReference &candidate : unlisted) {
        const auto current = m_cachedReferences.constFind(candidate.id);
        if (current == m_cachedReferences.cend())
            continue;
        // A copy, since resolveUnlistedReference changes the cache and still uses its argument
        // afterwards. The current entry is taken because reading the listed files may have changed
        // it.
        const QHDocumentReference reference = *current;
        if (fileExists(reference.fileURL))
            continue;
        // Built on first need; a pass with nothing missing skips the work.
        if (!known)
            known = knownURLs();
        // A claimed path becomes known, so a second missing note cannot claim the same file.
        if (const auto moved = resolveUnlistedReference(reference, listedSet, *known))
            known->insert(*moved);
    }
}

// Decides what became of a missing note and answers its new path if it moved. A counterpart counts
// when it is listed and no cached note has it. Otherwise a cloud note is held, still cached, and a
// folder note is deleted at once. Pass a copy of the reference, not one inside m_cachedReferences.
std::optional<QString> QHSyncEngine::resolveUnlistedReference(
    const QHDocumentReference &reference, const QSet<QString> &listed, const QSet<QString> &known)
{
    if (m_containerURL) {
        for (const QString &counterpart : counterpartURLs(standardized(reference.fileURL), *m_containerURL)) {
            if (!listed.contains(counterpart) || known.contains(counterpart))
                continue;
            // Only the path changes; the file is not read, so this also works before it is
            // downloaded.
            QHDocumentReference moved = reference;
            moved.fileURL = counterpart;
            m_cachedReferences.insert(moved.id, moved);
            m_pendingRemovals.remove(moved.id);
            qCInfo(qhSyncLog, "SYNC-MOVED %s → %s (from the listing)", qPrintable(QHUuidText::canonical(moved.id)),
                qPrintable(counterpart));
            yield(QHSyncChange::modified(moved));
            return counterpart;
        }
    }
    if (m_isICloudBacked) {
        if (!m_pendingRemovals.contains(reference.id))
            qCInfo(qhSyncLog, "SYNC-REMOVE-PENDING %s %s — not listed; deleted only once iCloud is quiet",
                qPrintable(QHUuidText::canonical(reference.id)), qPrintable(QFileInfo(reference.fileURL).fileName()));
        // Holding a note again just replaces its entry; the log line above is written for the
        // first hold.
        m_pendingRemovals.insert(reference.id, reference);
        schedulePendingRemovalCheck();
        return std::nullopt;
    }
    m_cachedReferences.remove(reference.id);
    yield(QHSyncChange::deleted(reference.fileURL));
    return std::nullopt;
}

void QHSyncEngine::resolveUnlistedReferences(const QList<QHDocumentReference> &references, const QSet<QString> &listed)
{
    // An empty listing would make all of these notes look removed.
    if (listed.isEmpty())
        return;
    QSet<QString> known = knownURLs();
    for (const QHDocumentReference &reference : references) {
        const auto cached = m_cachedReferences.constFind(reference.id);
        // Skips a note that was dropped or given another path after the list was made.
        if (cached == m_cachedReferences.cend() || cached->fileURL != reference.fileURL)
            continue;
        if (listed.contains(standardized(reference.fileURL)))
            continue;
        if (const auto moved = resolveUnlistedReference(reference, listed, known))
            known.insert(*moved);
    }
}

// Works from the arriving side: a file that cannot be read yet appears, and a cached note at its
// counterpart place has lost its file. With root /N, an undownloaded /N/.trash/a.md leads to the
// cached /N/a.md, which is then resolved against the listing.
void QHSyncEngine::detectMoves(const QStringList &urls, std::optional<QSet<QString>> listed)
{
    if (urls.isEmpty() || !m_containerURL)
        return;
    const UrlMap map = urlMap();
    QList<QHDocumentReference> found;
    QSet<QUuid> foundIDs;
    for (const QString &url : urls) {
        for (const QString &counterpart : counterpartURLs(standardized(url), *m_containerURL)) {
            const auto reference = map.constFind(counterpart);
            // Two arriving files can share a counterpart, so a note is collected once.
            if (reference == map.cend() || fileExists(reference->fileURL) || foundIDs.contains(reference->id))
                continue;
            found.append(*reference);
            foundIDs.insert(reference->id);
        }
    }
    if (found.isEmpty())
        return;
    if (!listed) {
        listed.emplace();
        for (const QString &url : listing())
            listed->insert(standardized(url));
    }
    resolveUnlistedReferences(found, *listed);
}

void QHSyncEngine::handleGatherFinished()
{
    {
        std::lock_guard locker(m_lock);
        // A report that arrives after the listing stopped is ignored.
        if (!m_listingRunning)
            return;
        m_status = {};
        m_lastListingActivity = QDateTime::currentDateTimeUtc();
    }
    // The lock is released before the waiters are woken. They are woken before the newly listed
    // files are processed, so the end of the wait does not mean the cache holds them.
    m_gathered.notify_all();
    gatherNewListedFiles();
}

void QHSyncEngine::gatherNewListedFiles()
{
    std::lock_guard locker(m_lock);
    if (!m_initialScanComplete)
        return;
    const QStringList listed = listing();
    QSet<QString> listedSet;
    for (const QString &url : listed)
        listedSet.insert(standardized(url));
    const UrlMap map = urlMap();
    const QStringList fresh = newListedURLs(listed, QSet<QString>(map.keyBegin(), map.keyEnd()));
    if (!fresh.isEmpty()) {
        qCDebug(qhSyncLog, "SYNC-GATHER %d file(s) iCloud lists that the cache does not know", int(fresh.size()));
        // The result is not needed: moves of files not yet downloaded are found below from the
        // side of the missing notes.
        for (const QString &url : fresh)
            processListedFile(url, map);
    }
    checkReferencesAtLaunch(listedSet);
}

// Picks the cached notes that are neither listed nor at their place, then resolves them as a list,
// because resolving changes the cache.
void QHSyncEngine::checkReferencesAtLaunch(const QSet<QString> &listed)
{
    QList<QHDocumentReference> misplaced;
    for (const QHDocumentReference &reference : std::as_const(m_cachedReferences)) {
        if (!listed.contains(standardized(reference.fileURL)) && !QHFileAvailability::isAtItsPlace(reference.fileURL))
            misplaced.append(reference);
    }
    qCDebug(qhSyncLog, "SYNC-LAUNCH-CHECK %d listed, %d known, %d not at their place", int(listed.size()),
        int(m_cachedReferences.size()), int(misplaced.size()));
    resolveUnlistedReferences(misplaced, listed);
}

// The places a note may have moved to or from, by name alone. With root /N, /N/.trash/a.md gives
// /N/a.md and then /N/.daily/a.md; /N/.daily/a.md and /N/a.md both give /N/.trash/a.md;
// /N/Work/a.md gives nothing.
QStringList QHSyncEngine::counterpartURLs(const QString &fileURL, const QString &root)
{
    const QString rootPath = QHPath::resolvingSymlinks(root);
    // Symbolic links are resolved for this comparison only; the answers keep the spelling of the
    // folder passed in.
    const auto isRoot = [&](const QString &folder) { return QHPath::resolvingSymlinks(folder) == rootPath; };
    const QFileInfo file(fileURL);
    const QString name = file.fileName();
    const QString parent = file.path();
    const QString parentName = QFileInfo(parent).fileName();
    const QString grand = QFileInfo(parent).path();
    // The order matters: resolveUnlistedReference takes the first match, so the root wins over
    // .daily when both are listed.
    if (parentName == u".trash" && isRoot(grand))
        return { standardized(grand + u'/' + name), standardized(grand + QStringLiteral("/.daily/") + name) };
    if (parentName == u".daily" && isRoot(grand))
        return { standardized(grand + QStringLiteral("/.trash/") + name) };
    if (isRoot(parent))
        return { standardized(parent + QStringLiteral("/.trash/") + name) };
    return {};
}

// Compares standardized paths but answers them as the listing spells them, in its order, with
// repeats dropped.
QStringList QHSyncEngine::newListedURLs(const QStringList &listing, const QSet<QString> &knownStandardized)
{
    QStringList result;
    QSet<QString> met;
    for (const QString &url : listing) {
        const QString key = standardized(url);
        if (knownStandardized.contains(key) || met.contains(key))
            continue;
        met.insert(key);
        result.append(url);
    }
    return result;
}

void QHSyncEngine::schedulePendingRemovalCheck()
{
    // The network watch starts with the first held removal.
    QHNetworkStatus::shared().hasNetwork();
    // One timer serves all held removals.
    if (m_pendingRemovalCheck)
        return;
    m_pendingRemovalCheck = new QTimer(m_actor);
    m_pendingRemovalCheck->setInterval(m_timings.removalCheckInterval);
    connect(m_pendingRemovalCheck, &QTimer::timeout, m_actor, [this] {
        std::lock_guard locker(m_lock);
        if (checkPendingRemovals()) {
            // The timer is inside its own timeout signal, so it is deleted later rather than here.
            // Clearing the pointer lets the next held removal start a new one.
            m_pendingRemovalCheck->deleteLater();
            m_pendingRemovalCheck = nullptr;
        }
    });
    m_pendingRemovalCheck->start();
}

// True when iCloud has an identity, the network is known to be up and the listing has been still
// long enough. With the default 15000 ms and the last activity at 12:00:00, a check at 12:00:10
// answers false and one at 12:00:15 true.
bool QHSyncEngine::isICloudQuiet() const
{
    const auto ubiquity = QHUbiquity::shared();
    if (!ubiquity || !ubiquity->hasIdentityToken())
        return false;
    if (QHNetworkStatus::shared().hasNetwork() != true)
        return false;
    if (!m_lastListingActivity)
        return false;
    return m_lastListingActivity->msecsTo(QDateTime::currentDateTimeUtc()) >= m_timings.listingQuiet;
}

// Settles the held removals once the listing can be believed. True tells the timer that nothing is
// held and it can stop; false keeps it running.
bool QHSyncEngine::checkPendingRemovals()
{
    if (m_pendingRemovals.isEmpty())
        return true;
    if (!m_listingRunning || !isICloudQuiet())
        return false;
    QSet<QString> listed;
    for (const QString &url : listing())
        listed.insert(standardized(url));
    // Asked again after the listing was read, as the account or network may have gone meanwhile.
    if (!isICloudQuiet() || listed.isEmpty())
        return false;
    QSet<QString> known = knownURLs();
    // Emptied before the loop, because resolveUnlistedReference may remove from or add to
    // m_pendingRemovals.
    const QHash<QUuid, QHDocumentReference> taken = std::exchange(m_pendingRemovals, {});
    for (auto entry = taken.cbegin(); entry != taken.cend(); ++entry) {
        const QHDocumentReference &held = entry.value();
        const auto cached = m_cachedReferences.constFind(entry.key());
        if (cached == m_cachedReferences.cend() || cached->fileURL != held.fileURL)
            continue;
        // The note is back, or a placeholder shows it still exists without its contents. The hold
        // is dropped and the note stays cached.
        if (listed.contains(standardized(held.fileURL)) || fileExists(held.fileURL)
            || fileExists(QHFileAvailability::placeholderPath(held.fileURL)))
            continue;
        // Looked up before the call below, since resolveUnlistedReference would hold a note
        // without a counterpart again instead of letting it be deleted.
        bool moves = false;
        if (m_containerURL) {
            for (const QString &counterpart : counterpartURLs(standardized(held.fileURL), *m_containerURL))
                moves = moves || (listed.contains(counterpart) && !known.contains(counterpart));
        }
        if (moves) {
            if (const auto moved = resolveUnlistedReference(held, listed, known))
                known.insert(*moved);
            continue;
        }
        qCInfo(qhSyncLog, "SYNC-REMOVED %s %s — still not listed with iCloud working and quiet",
            qPrintable(QHUuidText::canonical(held.id)), qPrintable(QFileInfo(held.fileURL).fileName()));
        m_cachedReferences.remove(held.id);
        yield(QHSyncChange::deleted(held.fileURL));
    }
    return m_pendingRemovals.isEmpty();
}

void QHSyncEngine::requestDownloadOfAllItems()
{
    onActor([this] {
        std::lock_guard locker(m_lock);
        if (!m_isICloudBacked || !m_listingRunning)
            return;
        for (const QHSyncListing::Item &item : m_listing->items()) {
            // Anything short of current is requested, including an item whose status is
            // downloaded.
            if (item.downloadingStatus != QHDownloadingStatus::current)
                QHFileAvailability::startDownloading(item.path);
        }
    });
}

std::pair<int, int> QHSyncEngine::downloadProgress()
{
    std::pair<int, int> progress { 0, 0 };
    // The lambda writes to a local by reference, so this relies on onActor returning after the
    // work has run.
    onActor([&] {
        std::lock_guard locker(m_lock);
        if (!m_isICloudBacked || !m_listingRunning)
            return;
        for (const QHSyncListing::Item &item : m_listing->items()) {
            ++progress.second;
            // Downloaded counts as well as current: of three items, one current, one downloaded
            // and one neither, the answer is (2, 3).
            if (item.downloadingStatus == QHDownloadingStatus::current
                || item.downloadingStatus == QHDownloadingStatus::downloaded)
                ++progress.first;
        }
    });
    return progress;
}
