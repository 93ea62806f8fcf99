/*
 * Keeps a list of visited entries, an index to the current one and at most one pending visit.
 * recordNavigation either parks a visit in the pending slot or sends it to pushNavigation, which
 * cuts off the forward entries, appends the new one and settles the return markers. stepBack and
 * stepForward store the editor's position in the entry being left, move the index and hand back
 * the entry to show. The caller raises the navigating flag before showing it, so that
 * recordNavigation ignores that visit.
 */
#include "QHMainWindowHistory.h"

#include "QHCore/NoteFiles/QHExternalFile.h"

void QHMainWindowHistory::recordNavigation(const QUuid &noteID, const QString &fileURL, bool isExternal, bool commitNow)
{
    // Recording a visit made by Back or Forward would push the note again and erase the forward
    // entries.
    if (m_isNavigating)
        return;
    // The note already is the current entry.
    if (hasCurrent() && m_stack.at(m_index).noteID == noteID && !m_pending)
        return;
    // The note is already pending: browsing to it again changes nothing, a focused open commits
    // the pending entry rather than adding a second one.
    if (m_pending && m_pending->noteID == noteID) {
        if (commitNow)
            commitPendingNavigation();
        return;
    }
    const NavigationEntry entry { noteID, fileURL, isExternal, std::nullopt, std::nullopt };
    if (commitNow) {
        // The pending visit goes first, to keep the order of visits: with A current and B pending,
        // a focused open of C gives A, B, C.
        commitPendingNavigation();
        pushNavigation(entry);
    } else {
        m_pending = entry;
    }
}

void QHMainWindowHistory::commitPendingNavigation()
{
    if (!m_pending)
        return;
    const NavigationEntry entry = *std::exchange(m_pending, std::nullopt);
    pushNavigation(entry);
}

void QHMainWindowHistory::pushNavigation(const NavigationEntry &entry)
{
    // A new visit drops the forward entries: with four entries and index 1, entries 2 and 3 go and
    // the new one lands at 2. In an empty history both sides are -1, so nothing is erased.
    if (m_index < m_stack.size() - 1)
        m_stack.erase(m_stack.begin() + (m_index + 1), m_stack.end());
    m_stack.append(entry);
    m_index = m_stack.size() - 1;
    for (std::optional<ReturnMarker> *marker : { &m_openedFromTasks, &m_openedFromBoardWindow }) {
        // Markers at or past the new index pointed at entries that are gone or replaced.
        if (*marker && (*marker)->index >= m_index)
            marker->reset();
    }
    // Must follow the loop above, which would clear a marker set at m_index. An empty awaiting
    // value equals no ID.
    if (m_awaitingVisitFromTasks == entry.noteID) {
        m_openedFromTasks = ReturnMarker { m_index, entry.noteID };
        m_awaitingVisitFromTasks.reset();
    }
    if (m_awaitingVisitFromBoardWindow == entry.noteID) {
        m_openedFromBoardWindow = ReturnMarker { m_index, entry.noteID };
        m_awaitingVisitFromBoardWindow.reset();
    }
}

void QHMainWindowHistory::captureOutgoingPosition()
{
    // A pending visit's position must not land on the committed entry before it.
    if (m_pending || !hasCurrent() || !m_position)
        return;
    const std::optional<QHEditorPosition> position = m_position();
    if (!position)
        return;
    NavigationEntry &entry = m_stack[m_index];
    entry.snapshot = *position;
    // A snapshot is stored as not in edit mode, whatever the source reported.
    entry.snapshot->isEditMode = false;
    if (entry.isExternal)
        entry.contentDigest = QHExternalPositionDigest::digest(entry.fileURL);
}

void QHMainWindowHistory::removeNavigationEntries(const QUuid &noteID)
{
    if (m_stack.isEmpty())
        return;
    // Removal shifts the indexes, so the current entry is found again by its note ID. Removing B
    // from A, B, C with C current leaves index 1; if the current note itself is removed, the last
    // entry becomes current.
    const std::optional<QUuid> current = hasCurrent() ? std::optional(m_stack.at(m_index).noteID) : std::nullopt;
    m_stack.removeIf([&](const NavigationEntry &entry) { return entry.noteID == noteID; });
    const auto lastIndexOf = [this](const QUuid &id) -> qsizetype {
        for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
            if (m_stack.at(i).noteID == id)
                return i;
        }
        return -1;
    };
    if (m_stack.isEmpty()) {
        m_index = -1;
    } else {
        const qsizetype found = current ? lastIndexOf(*current) : -1;
        m_index = found >= 0 ? found : m_stack.size() - 1;
    }
    for (std::optional<ReturnMarker> *marker : { &m_openedFromTasks, &m_openedFromBoardWindow })
        reanchor(*marker);
}

void QHMainWindowHistory::reanchor(std::optional<ReturnMarker> &marker) const
{
    if (!marker)
        return;
    for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
        if (m_stack.at(i).noteID == marker->noteID) {
            marker->index = i;
            return;
        }
    }
    marker.reset();
}

// Everything returns to its default, the pending visit, markers and navigating flag included; only
// the position source is carried over.
void QHMainWindowHistory::reset()
{
    *this = QHMainWindowHistory(std::move(m_position));
}

bool QHMainWindowHistory::returnMarkerIsCurrent(const std::optional<ReturnMarker> &marker) const
{
    return marker && !m_pending && marker->index >= 0 && marker->index == m_index && hasCurrent()
        && m_stack.at(m_index).noteID == marker->noteID;
}

// May change the history: committing the pending visit also erases the forward entries.
std::optional<QHMainWindowHistory::ReturnMarker> QHMainWindowHistory::returnMarkerIfCurrent(const QUuid &noteID)
{
    if (m_pending && m_pending->noteID == noteID)
        commitPendingNavigation();
    if (!m_pending && hasCurrent() && m_stack.at(m_index).noteID == noteID)
        return ReturnMarker { m_index, noteID };
    return std::nullopt;
}

void QHMainWindowHistory::noteOpenedFrom(const QUuid &noteID, std::optional<ReturnMarker> &marker,
    std::optional<QUuid> &awaiting, std::optional<ReturnMarker> &otherMarker, std::optional<QUuid> &otherAwaiting)
{
    const std::optional<ReturnMarker> current = returnMarkerIfCurrent(noteID);
    if (!current) {
        // The marker waits for pushNavigation to add the note; the latest origin wins, so the
        // other one stops waiting.
        awaiting = noteID;
        otherAwaiting.reset();
        return;
    }
    marker = current;
    awaiting.reset();
    // One history position leads back to one origin.
    if (otherMarker && otherMarker->index == current->index)
        otherMarker.reset();
}

void QHMainWindowHistory::noteOpenedFromTasks(const QUuid &noteID)
{
    noteOpenedFrom(noteID, m_openedFromTasks, m_awaitingVisitFromTasks, m_openedFromBoardWindow,
        m_awaitingVisitFromBoardWindow);
}

void QHMainWindowHistory::noteOpenedFromBoardWindow(const QUuid &noteID)
{
    noteOpenedFrom(noteID, m_openedFromBoardWindow, m_awaitingVisitFromBoardWindow, m_openedFromTasks,
        m_awaitingVisitFromTasks);
}

bool QHMainWindowHistory::canNavigateBack(bool tasksShown) const
{
    if (tasksShown || returnMarkerIsCurrent(m_openedFromTasks) || returnMarkerIsCurrent(m_openedFromBoardWindow))
        return true;
    // With a visit pending, the entry at m_index is itself one step back, so index 0 is enough.
    return m_pending ? m_index >= 0 : m_index >= 1;
}

bool QHMainWindowHistory::canNavigateForward(bool tasksShown) const
{
    if (tasksShown)
        return returnMarkerIsCurrent(m_openedFromTasks);
    return !m_pending && m_index < m_stack.size() - 1;
}

std::optional<QHMainWindowHistory::NavigationEntry> QHMainWindowHistory::stepBack()
{
    if (!(m_pending ? m_index >= 0 : m_index >= 1))
        return std::nullopt;
    if (m_pending) {
        // The index stays: with A committed and B pending, Back returns A.
        m_pending.reset();
    } else {
        captureOutgoingPosition();
        --m_index;
    }
    return m_stack.at(m_index);
}

std::optional<QHMainWindowHistory::NavigationEntry> QHMainWindowHistory::stepForward()
{
    if (!canNavigateForward(false))
        return std::nullopt;
    // Must run before the index moves, since it writes to the entry at m_index.
    captureOutgoingPosition();
    ++m_index;
    return m_stack.at(m_index);
}

std::optional<NotePresentation> QHMainWindowHistory::presentation(const NavigationEntry &entry)
{
    const NotePresentation restore = NotePresentation::restoreLastPosition(entry.snapshot);
    if (!entry.isExternal)
        return restore;
    // An outside file changed since (or that cannot be measured) does not get its old position.
    if (entry.contentDigest && QHExternalPositionDigest::digest(entry.fileURL) == entry.contentDigest)
        return restore;
    return std::nullopt;
}
