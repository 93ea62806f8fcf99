#pragma once
// The main window's history of the notes and outside files its editor showed, walked by Back and
// Forward like a browser's. A visit made with the focus is committed at once; one made without
// (browsing the note list) stays pending until the user engages with the editor, the next
// focused open commits it, or the next visit replaces it. The entry being left keeps the editor's
// position, an outside file's entry the file's digest with it. Notes opened from the task lists
// or the task board window leave return markers so that Back goes back there.
// Main thread only.

#include "QHCore/NoteFiles/NotePresentation.h"
#include "Quillhive/MainWindow/QHNavigationHistory.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QHMainWindowHistory : public QHNavigationHistory {
public:
    struct NavigationEntry {
        QUuid noteID;
        QString fileURL;
        bool isExternal = false;
        // Outside files only: the file's digest when the window left the entry.
        std::optional<QString> contentDigest;
        // The editor's position when the window left the entry.
        std::optional<QHEditorPosition> snapshot;
    };
    // The history position at which a note opened from elsewhere is current.
    struct ReturnMarker {
        qsizetype index = -1;
        QUuid noteID;
        friend bool operator==(const ReturnMarker &, const ReturnMarker &) = default;
    };
    // The editor's position now; none without a text view.
    using PositionSource = std::function<std::optional<QHEditorPosition>()>;

    explicit QHMainWindowHistory(PositionSource position = {}) : m_position(std::move(position)) { }

    // ---- The window's calls ----
    void recordNavigation(const QUuid &noteID, const QString &fileURL, bool isExternal, bool commitNow) override;
    void captureOutgoingPosition() override;
    void removeNavigationEntries(const QUuid &noteID) override;
    bool isNavigating() const override { return m_isNavigating; }
    void setNavigating(bool navigating) override { m_isNavigating = navigating; }

    void commitPendingNavigation();
    void pushNavigation(const NavigationEntry &entry);
    // Empties the history (another collection became active).
    void reset();

    // ---- Return markers ----
    bool returnMarkerIsCurrent(const std::optional<ReturnMarker> &marker) const;
    // The current position when it is the note's (its pending visit committed first).
    std::optional<ReturnMarker> returnMarkerIfCurrent(const QUuid &noteID);
    // A note opened from the task lists or the board window: marked now when it is current, else
    // once its entry is pushed.
    void noteOpenedFromTasks(const QUuid &noteID);
    void noteOpenedFromBoardWindow(const QUuid &noteID);

    // ---- Whether Back and Forward can act, the task lists shown or not ----
    bool canNavigateBack(bool tasksShown) const;
    bool canNavigateForward(bool tasksShown) const;

    // ---- Moving: the index moves, the caller shows the entry there ----
    // Back within the history: a pending visit is dropped (the current entry shows again), else
    // the outgoing position is captured and the index steps back. None when it cannot.
    std::optional<NavigationEntry> stepBack();
    std::optional<NavigationEntry> stepForward();
    // How an entry is shown again: its snapshot, for an outside file only while it is unchanged.
    static std::optional<NotePresentation> presentation(const NavigationEntry &entry);

    // ---- State ----
    const QList<NavigationEntry> &navigationStack() const { return m_stack; }
    qsizetype navigationIndex() const { return m_index; }
    const std::optional<NavigationEntry> &pendingEntry() const { return m_pending; }
    const std::optional<ReturnMarker> &openedFromTasks() const { return m_openedFromTasks; }
    const std::optional<ReturnMarker> &openedFromBoardWindow() const { return m_openedFromBoardWindow; }
    const std::optional<QUuid> &awaitingVisitFromTasks() const { return m_awaitingVisitFromTasks; }
    const std::optional<QUuid> &awaitingVisitFromBoardWindow() const { return m_awaitingVisitFromBoardWindow; }

private:
    bool hasCurrent() const { return m_index >= 0 && m_index < m_stack.size(); }
    void reanchor(std::optional<ReturnMarker> &marker) const;
    void noteOpenedFrom(const QUuid &noteID, std::optional<ReturnMarker> &marker, std::optional<QUuid> &awaiting,
        std::optional<ReturnMarker> &otherMarker, std::optional<QUuid> &otherAwaiting);

    PositionSource m_position;
    QList<NavigationEntry> m_stack;
    qsizetype m_index = -1;
    std::optional<NavigationEntry> m_pending;
    bool m_isNavigating = false;
    std::optional<ReturnMarker> m_openedFromTasks;
    std::optional<QUuid> m_awaitingVisitFromTasks;
    std::optional<ReturnMarker> m_openedFromBoardWindow;
    std::optional<QUuid> m_awaitingVisitFromBoardWindow;
};
