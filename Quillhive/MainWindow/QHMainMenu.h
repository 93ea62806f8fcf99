#pragma once
// The menu bar of every main and stand-alone window, built from one description. Each item is
// routed through QHCommandRouter in its window: enabled, ticked and titled by whoever answers it,
// disabled when nobody does. The menu bar keeps its changing parts in step: the "Experimental"
// menu with its setting, the Bike section of the View menu with the active collection, the File
// menu's move item, and the submenus filled when they open. Main thread only.

#include "Quillhive/Commands/QHMenuDescription.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class QHMainMenu : public QObject {
    Q_OBJECT

public:
    static const QString experimentalFeaturesChanged;

    // The whole menu bar: the application menu "Quillhive", then File, Edit, Fold, Format, Table,
    // Navigate, View, Focus, Window, Help and, last, "Experimental".
    static QList<QHMenuEntry> description();
    // Entries others add to a menu (by its title), after the item with the action (at the end
    // when none has it); the menu bars built afterwards carry them.
    static void addEntries(const QString &menuTitle, const QString &afterAction, const QList<QHMenuEntry> &entries);

    // Builds the menu bar and installs it on the window (a QMainWindow takes it as its menu bar).
    static QHMainMenu *install(QWidget *window);
    static QHMainMenu *of(const QWidget *window);

    explicit QHMainMenu(QWidget *window);
    QMenuBar *menuBar() const { return m_menuBar; }
    QWidget *window() const { return m_window; }

    // The top-level menu titled so; null when absent.
    QMenu *menu(const QString &title) const;
    // The first item with the action anywhere in the bar; null when none.
    QAction *item(const QString &action) const;
    QAction *itemWithID(const QString &id) const;

    // Keeps the changing parts in step (also run by their notifications).
    void refreshExperimentalMenu();
    void refreshBikeSection();
    // The File menu's move item shows only while the default collection is active and local.
    void refreshMoveToDocumentsItem();

    // Validates every menu, then writes the tree: one line per item, indented by depth, with the
    // title, the portable shortcuts, the action and the states (disabled, ticked, hidden).
    QString dump();

    // Fills the "Export Note" submenu from the front preview of the window; false when the window
    // shows no preview, which leaves the menu's one item "Open the Preview to Export".
    using ExportMenuFiller = std::function<bool(QMenu *menu, QWidget *window)>;
    static void setExportMenuFiller(ExportMenuFiller filler);

    // How the changing parts learn about the application (tests give their own answers).
    static void setDefaultCollectionCheck(std::function<bool()> isDefaultActive);
    static void setDefaultCollectionLocalCheck(std::function<bool()> isDefaultLocal);

private:
    QMenu *buildMenu(const QHMenuEntry &entry, QWidget *parent);
    void addEntry(QMenu *menu, const QHMenuEntry &entry);
    void fillPreviewThemeMenu(QMenu *menu);
    void fillExportNoteMenu(QMenu *menu);

    QPointer<QWidget> m_window;
    QMenuBar *m_menuBar = nullptr;
    QAction *m_experimentalItem = nullptr;
    QList<QAction *> m_bikeSection;
};
