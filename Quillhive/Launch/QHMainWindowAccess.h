#pragma once
// What the launch needs of the main windows, which the main window registers when it exists: the
// windows in order, whether one still holds the untouched untitled placeholder of the launch,
// opening a note in one, its sync engine, the strip under its title bar that takes a banner, and
// the window that alerts are shown on. While none is registered there are no main windows.

#include <QList>
#include <QString>

#include <memory>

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

    // The registered access; null while there is none.
    static std::shared_ptr<QHMainWindowAccess> registered();
    static void setRegistered(std::shared_ptr<QHMainWindowAccess> access);
};
