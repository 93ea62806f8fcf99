#pragma once
// What the launch needs of the main windows, which the main window registers when it exists: the
// windows in order, whether one still holds the untouched untitled placeholder of the launch,
// opening a note in one, its sync engine, the strip under its title bar that takes a banner, and
// the window that alerts are shown on. While none is registered there are no main windows.

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QHSyncEngine;
class QWidget;

class QHMainWindowAccess {
public:
    virtual ~QHMainWindowAccess() = default;

    // The main windows, in the order the application lists its windows.
    virtual QList<QWidget *> mainWindows() const = 0;
    // The window's main split view; null when the window shows other content.
    virtual QWidget *splitView(QWidget *window) const = 0;
    // Whether the window's document is an untitled placeholder nobody has typed into.
    virtual bool holdsPristinePlaceholder(QWidget *window) const = 0;
    // The window's split view opens the note file, restoring the note's own last position.
    virtual void openNote(QWidget *window, const QString &fileURL) = 0;
    virtual std::shared_ptr<QHSyncEngine> syncEngine(QWidget *window) const = 0;
    virtual void setSyncEngine(QWidget *window, const std::shared_ptr<QHSyncEngine> &engine) = 0;
    // The strip under the window's title bar: accessories are added, removed and looked for.
    virtual void addTitlebarAccessory(QWidget *window, QWidget *accessory) = 0;
    virtual void removeTitlebarAccessory(QWidget *window, QWidget *accessory) = 0;
    virtual bool hasTitlebarAccessory(QWidget *window, QWidget *accessory) const = 0;
    // The window an alert is shown on as a sheet; null when there is none.
    virtual QWidget *sheetParent() const = 0;

    // ---- A collection switch ----
    // What a window's split view shows of its note list and editor.
    struct SplitViewState {
        bool noteIsLoading = false;
        std::optional<QUuid> activeNoteID;
        // The display name of the editor's document; none without one.
        std::optional<QString> currentDocument;
    };
    // Its note list lets go of the old collection's rows and waits for the new store's.
    virtual void prepareNoteListForSwitch(QWidget *window) { Q_UNUSED(window); }
    // The editor shows the placeholder with the message in place of a note.
    virtual void showEmptyEditor(QWidget *window, const QString &message)
    {
        Q_UNUSED(window);
        Q_UNUSED(message);
    }
    // The window leaves its documents, so that closing them leaves it open.
    virtual void detachFromDocuments(QWidget *window) { Q_UNUSED(window); }
    // Trash and archive views off, history emptied, the note list's loading mark and active note
    // cleared, the editor's naming banner removed.
    virtual void resetForCollectionSwitch(QWidget *window) { Q_UNUSED(window); }
    // The switch is over: the note list forgets the old rows and loads the new store's unless it
    // asked for them already.
    virtual void finishNoteListSwitch(QWidget *window) { Q_UNUSED(window); }
    virtual SplitViewState splitViewState(QWidget *window) const
    {
        Q_UNUSED(window);
        return {};
    }

    // The registered access; null while there is none.
    static std::shared_ptr<QHMainWindowAccess> registered();
    static void setRegistered(std::shared_ptr<QHMainWindowAccess> access);
};
