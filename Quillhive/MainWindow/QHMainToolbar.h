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
#include <type_traits>

class QAction;
class QHDocument;
class QHEditorPreviewSplitViewController;
class QHNoteRenamePopover;
class QHRootSplitViewController;
class QHSyncToolbarItems;
class QHToolbarModel;
class QHUserDefaults;
class QMainWindow;
class QMenu;
class QSplitter;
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

    // The search over all notes, made by whoever provides it, starting with the text; plainText
    // asks it to search that text literally whatever mode it was left in (a maker taking only the
    // text does not tell the two apart). Search is disabled until a maker is registered.
    class SearchPopoverMaker {
    public:
        SearchPopoverMaker() = default;
        template <typename Make>
            requires std::is_invocable_r_v<QWidget *, Make, const QString &, bool>
        SearchPopoverMaker(Make make)
            : m_make(std::move(make))
        {
        }
        template <typename Make>
            requires(std::is_invocable_r_v<QWidget *, Make, const QString &>
                && !std::is_invocable_v<Make, const QString &, bool>)
        SearchPopoverMaker(Make make)
            : m_make([make = std::move(make)](const QString &query, bool) { return make(query); })
        {
        }
        explicit operator bool() const { return bool(m_make); }
        QWidget *operator()(const QString &initialQuery, bool plainText = false) const
        {
            return m_make(initialQuery, plainText);
        }

    private:
        std::function<QWidget *(const QString &, bool)> m_make;
    };
    static void setSearchPopoverMaker(SearchPopoverMaker maker);
    // Shows the find row of the window's task lists (30 high) and gives its field the keyboard;
    // false when the window shows no task lists. Search in task mode does nothing until one is
    // registered.
    using TaskListsFind = std::function<bool(QHRootSplitViewController *splitView)>;
    static void setTaskListsFind(TaskListsFind find);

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
    // ---- Following the window (QHMainToolbarWindow.cpp) ----
    // The sidebar, list and gallery buttons after the panes or the middle pane's mode changed.
    void syncToolbarPaneButtons();
    // The pane buttons and, outside task mode, the inspector button.
    void syncToolbarState();
    // The title of the note the editor shows: its name ("Untitled" without one), empty when the
    // editor shows no note.
    void refreshNoteTitle();
    // Validates every item like a menu item, through the window's command router.
    void validateVisibleItems();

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
    // Shared by every window's search button: closes the popover the slot holds when it shows
    // (true), or makes a transient popover in the window holding the registered search for the
    // query (null without a maker).
    static bool closeSearchPopover(QPointer<QHPopover> &slot);
    static QHPopover *makeSearchPopover(QWidget *window, const QString &query, bool plainText);
    // A search handed over from elsewhere: always searched as plain text.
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
    // The split view whose divider the tracking separator follows; none when it has none now.
    QSplitter *trackedSplitter(const QString &identifier) const;
    QHEditorPreviewSplitViewController *previewDock() const;
    void insertItemView(qsizetype index, const QString &identifier);
    void removeItemView(qsizetype index);
    void applyNewTaskTint(QAction *item);
    void addThemeItems(QMenu *menu, QHMacThemeName current);
    void updateTrackingSeparators();
    void customize();
    void registerWindowCommands();
    void observeWindow();
    void scheduleWindowSync();
    // Search is enabled while the search it opens, or the task lists' find, is there.
    void updateSearchButtonEnabled();
    void updateTitleCentring();
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    bool m_pendingSearchIsPlainText = false;
    bool m_windowSyncScheduled = false;
    // In task mode, the spacer before the title that centres it in the toolbar.
    QPointer<QWidget> m_titleGuard;
    QAction *m_titleGuardItem = nullptr;
    QHNoteRenamePopover *m_renamePopover = nullptr;
    QHSyncToolbarItems *m_syncItems = nullptr;
    bool m_galleryEnabled = true;
    QString m_noteTitle = QStringLiteral("Untitled");
    bool m_noteUntitled = false;
    bool m_showingTasks = false;
};
