#pragma once
// The one Notes Database window: a saved database view shown as a table, with a toolbar that
// picks, creates, renames, deletes and refreshes views. It keeps the list of stored views, knows
// whether the shown view has changes not yet stored and asks before they would be lost, writes
// sort and layout changes when a view is left (never a view whose file is gone), and follows the
// store's notices. Other parts reach it through its static operations. Main thread only.

#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "Quillhive/DatabaseViews/QHDatabaseFilterViewController.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QHNativeDatabaseViewController;
class QToolBar;
class QToolButton;

class QHNativeDatabaseWindowController : public QMainWindow {
    Q_OBJECT

public:
    static inline const QString frameAutosaveName = QStringLiteral("QuillhiveNativeDatabaseView2");

    QHNativeDatabaseWindowController();
    ~QHNativeDatabaseWindowController() override;

    // The controller of the window shown last; none before the first show.
    static QHNativeDatabaseWindowController *shared();
    // Opens the window, or brings it forward, on the view (none: the first stored view).
    static void show(const std::optional<QHDatabaseView> &view = std::nullopt, bool isNew = false);
    static bool isShowing(const QUuid &viewID);
    // Views the property manager rewrote: the shown one is shown anew unless it has changes.
    static void applyUpdatedViews(const QList<QHDatabaseView> &views);
    static void renameProperty(const QString &from, const QString &to);
    // The New Database View sheet on the window; the completion gets the view (nothing is stored).
    static void promptNewView(QWidget *window, std::function<void(const QHDatabaseView &)> completion);
    // Closes the window without asking, storing what would otherwise be lost; before a collection
    // switch.
    static void closeShared();

    // The sheet's answers in tests: the name typed and the pop-up's index, none for Cancel; the
    // argument says whether the pop-up was offered.
    using NewViewPresenter = std::function<std::optional<std::pair<QString, int>>(bool offersSource)>;
    static void setNewViewPresenter(NewViewPresenter presenter);

    // A name not in the set: the name, else with " 2", " 3" … appended.
    static QString uniqueName(const QString &name, const QSet<QString> &names);
    // Tabs and space separators off both ends; line breaks stay.
    static QString trimmedName(const QString &text);

    QHNativeDatabaseViewController *contentVC() const { return m_contentVC; }
    const QList<QHDatabaseView> &savedViews() const { return m_savedViews; }
    bool isNewUnsavedView() const { return m_isNewUnsavedView; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    // Group-by, filter and column editing mark the shown view as changed.
    void markChanged();
    QComboBox *viewSelector() const { return m_viewSelector; }
    QToolButton *refreshButton() const { return m_refreshButton; }
    QStringList selectorTitles() const;

    // The toolbar's actions.
    void viewSelectorChanged(int index);
    void newView();
    void renameCurrentView();
    void deleteCurrentView();
    void refreshNow();

    // ---- CSV export (QHNativeDatabaseWindowControllerExport.cpp) ----
    // The shown view as a CSV file: a notes view computed afresh off the main thread, an outline
    // view from the rows the table computed last.
    void exportCSV();
    // The save panel, then the text written whole; a failure is shown on the window.
    void presentCSVSavePanel(const QString &csv, const QString &viewName);
    // The save panel's answer in tests: the path chosen for the suggested name, none for Cancel.
    using SavePanelPresenter = std::function<std::optional<QString>(const QString &suggestedName)>;
    static void setSavePanelPresenter(SavePanelPresenter presenter);

    // Group, Filter and Columns: the editors of the shown view's kind. Each change they apply is
    // shown at once and marks the view changed; the note filter marks it only when its popover
    // closes with changes.
    void groupByClicked();
    // The group-by menu of the shown view; the caller owns it.
    QMenu *makeGroupByMenu();
    void setGroupBy(const std::optional<QString> &key);
    void filterClicked();
    void columnsClicked();
    void showItemFilter(const QHDatabaseView &view, QWidget *sender);
    void showItemColumns(const QHDatabaseView &view, QWidget *sender);
    // The editors' field groups: the catalogue's, with the view's own computed columns in place of
    // fresh presets unless the presets are asked for.
    QList<QHItemFieldGroup> itemFieldGroups(const QHDatabaseView &view, bool freshPresets) const;
    // The popover of the editor opened last, while it is open; and the group menu shown last.
    QHPopover *editorPopover() const { return m_editorPopover; }
    QMenu *groupByMenu() const { return m_groupByMenu; }
    QAction *filterAction() const { return m_filterAction; }
    QAction *columnsAction() const { return m_columnsAction; }
    QAction *groupAction() const { return m_groupAction; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildToolbar();
    void updateTitle();
    void rebuildViewSelector();
    void reloadSavedViews();
    void showFirstSavedView();
    void switchTo(const QHDatabaseView &view, bool isNew);
    bool isUnsaved() const { return m_isNewUnsavedView || m_hasUnsavedChanges; }
    void confirmUnsavedChanges(std::function<void()> proceed, std::function<void()> cancel = {});
    void persistCurrentViewIfStored();
    // False when the store refused the view: the error is shown on the window.
    bool saveCurrentView();
    void updateRefreshButton(int pendingChanges);
    // The pending count reset and the rows computed anew.
    void restartRows(bool explicitReload);
    void windowLostFocus();
    void activeChanged();
    void saveFrame();
    void showError(const std::exception &error);

    QHNativeDatabaseViewController *m_contentVC;
    QComboBox *m_viewSelector = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QList<QHDatabaseView> m_savedViews;
    bool m_isNewUnsavedView = false;
    bool m_hasUnsavedChanges = false;
    // Don't Save: the action that follows leaves the view without writing it.
    bool m_skipNextPersist = false;
    bool m_closeConfirmed = false;
    bool m_wasActive = false;
    bool m_rebuildingSelector = false;
    bool m_savesFrame = true;
    QPointer<QWidget> m_previousKeyWindow;

    void popoverDidClose(QHPopover *popover);
    QHPopover *presentEditor(QWidget *editor, const QSize &size, QWidget *anchor);
    QWidget *toolbarButton(QAction *action) const;
    QToolBar *m_toolbar = nullptr;
    QAction *m_filterAction = nullptr;
    QAction *m_columnsAction = nullptr;
    QAction *m_groupAction = nullptr;
    QPointer<QHPopover> m_editorPopover;
    QPointer<QHPopover> m_activeFilterPopover;
    QPointer<QHDatabaseFilterViewController> m_activeFilterVC;
    QPointer<QMenu> m_groupByMenu;
};
