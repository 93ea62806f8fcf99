#pragma once
// The main window's history of shown notes as the window reaches it: every note the editor shows
// is recorded, the position of the note being left is captured, and a note that goes away leaves
// the history. The window makes its own (QHMainWindowHistory); tests may give another.
// Main thread only.

#include <QString>
#include <QUuid>

class QHNavigationHistory {
public:
    virtual ~QHNavigationHistory() = default;

    // A note shown in the editor; commitNow when the user chose it to work in.
    virtual void recordNavigation(const QUuid &noteID, const QString &fileURL, bool isExternal, bool commitNow) = 0;
    // The editor is about to leave its note: its position goes with the current entry.
    virtual void captureOutgoingPosition() = 0;
    virtual void removeNavigationEntries(const QUuid &noteID) = 0;
    // Set while Back or Forward shows an entry, when nothing is recorded.
    virtual bool isNavigating() const = 0;
    virtual void setNavigating(bool navigating) = 0;
};
