#pragma once
// The toolbar of a main window: the items of its QHToolbarModel drawn in a QToolBar, icons only.
// Plain and button items carry the actions the window's command router sends and validates like
// menu items; the Search, title, sort and theme items answer to the toolbar itself. The toolbar
// follows the window: which panes are open, task mode, the note's title and the docked preview.
// Main thread only.

#include "Quillhive/DocList/QHDocListFilter.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

class QAction;
class QHDocument;
class QHNoteRenamePopover;
class QHRootSplitViewController;
class QHSyncToolbarItems;
class QHToolbarModel;
class QHUserDefaults;
class QMainWindow;
class QMenu;
class QToolBar;

class QHMainToolbar : public QObject {
    Q_OBJECT
public:
    // Makes the toolbar of the window, brings back the saved layout and moves it forward.
    QHMainToolbar(QMainWindow *window, QHRootSplitViewController *splitView, QHUserDefaults &defaults);
    ~QHMainToolbar() override;

    QToolBar *toolbar() const { return m_toolbar; }
    QHToolbarModel *model() const { return m_model; }
    // The first item of the identifier in the toolbar; null when it has none.
    QAction *itemAction(const QString &identifier) const;

    // The search over all notes, made by whoever provides it, starting with the text; Search is
    // disabled until a maker is registered.
    using SearchPopoverMaker = std::function<QWidget *(const QString &initialQuery)>;
    static void setSearchPopoverMaker(SearchPopoverMaker maker);
    // The registered maker; empty while there is none. Other windows' search buttons use it too.
    static const SearchPopoverMaker &registeredSearchPopoverMaker();

    // ---- State the window pushes in ----
    void updatePaneButtons(bool sidebarShown, bool docListShown, bool galleryMode);
    void updateGalleryIcon(bool galleryMode);
    void updateListButtons(bool docListCollapsed, bool galleryMode);
    void setInspectorShown(bool shown);
    bool galleryEnabled() const { return m_galleryEnabled; }
    void setGalleryEnabled(bool enabled);
    void updateGalleryAvailability();
    void setShowingTasks(bool showing);
    bool isShowingTasks() const { return m_showingTasks; }
    void setNoteTitle(const QString &title, bool isUntitled);
    void refreshTitleButton();
    void setPreviewItemsShown(bool shown);
    void resetToDefaultItems();
    void reloadItems();
    // Re-tints every New Task item.
    void refreshNewTaskItems();
    // Validates every item and brings the pane buttons and the title up to date with the window.
    void syncWithWindow();

    QPushButton *titleButton() const { return m_titleButton; }
    QToolButton *sidebarButton() const { return m_sidebarButton; }
    QToolButton *docListButton() const { return m_docListButton; }
    QToolButton *galleryButton() const { return m_galleryButton; }
    QToolButton *inspectorButton() const { return m_inspectorButton; }
    QToolButton *searchButton();

    // Black above a luminance of 0.72, white otherwise.
    static QColor contrastingColor(const QColor &color);

    // ---- Menus ----
    QMenu *makeSortMenu();
    QMenu *makeThemeMenu();
    QList<QHMacThemeName> themeChoices() const;
    void menuNeedsUpdate(QMenu *menu);
    void sortOrderChanged(QAction *sender);
    void themeChanged(QAction *sender);
    // Whether the desktop prefers dark; the portal's answer unless a test replaces it.
    std::function<bool()> systemIsDark;

    // ---- Search and rename ----
    void searchButtonClicked();
    void toggleSearchPopover(QWidget *anchor);
    void showSearch(const QString &query);
    QHPopover *searchPopover() const { return m_searchPopover; }
    void titleClicked();
    void renameNote();
    QHDocument *renameTarget() const;
    static QHDocument *renamableDocument(QHDocument *document);
    QHNoteRenamePopover *renamePopover() const { return m_renamePopover; }
    // The sync status item and the conflicts button, made on first use.
    QHSyncToolbarItems *syncItems();

private:
    QAction *makeItem(const QString &identifier);
    QAction *makeTrackingSeparator(const QString &identifier, int handle);
    void insertItemView(qsizetype index, const QString &identifier);
    void removeItemView(qsizetype index);
    void applyNewTaskTint(QAction *item);
    void addThemeItems(QMenu *menu, QHMacThemeName current);
    void updateTrackingSeparators();
    void customize();
    void registerWindowCommands();

    QPointer<QMainWindow> m_window;
    QPointer<QHRootSplitViewController> m_splitView;
    QToolBar *m_toolbar = nullptr;
    QHToolbarModel *m_model = nullptr;
    // The views of the model's items, index for index.
    QList<QAction *> m_actions;
    QPointer<QToolButton> m_sidebarButton;
    QPointer<QToolButton> m_docListButton;
    QPointer<QToolButton> m_galleryButton;
    QPointer<QToolButton> m_inspectorButton;
    QPointer<QToolButton> m_searchButton;
    QPointer<QPushButton> m_titleButton;
    QPointer<QHPopover> m_searchPopover;
    QString m_pendingSearchQuery;
    QHNoteRenamePopover *m_renamePopover = nullptr;
    QHSyncToolbarItems *m_syncItems = nullptr;
    bool m_galleryEnabled = true;
    QString m_noteTitle = QStringLiteral("Untitled");
    bool m_noteUntitled = false;
    bool m_showingTasks = false;
};
