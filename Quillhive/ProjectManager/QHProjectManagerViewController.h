#pragma once
// The project manager's content: a header with the filter segment (All, Active, Orphaned,
// Archived), the filter field, the count label and the Rename, Archive and Delete buttons; below
// it the project outline beside the detail pane. A reload gathers the rows off the main thread;
// change notifications are debounced by 0.25 s and a newer reload drops the result of an older
// one. The selection is kept by name across reloads. Main thread only.

#include "QHCore/Projects/QHProjectFileRewrite.h"
#include "QHCore/Projects/QHProjectTree.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <optional>

class QHProjectDetailPaneViewController;
class QHProjectTreeItemModel;
class QLineEdit;
class QSplitter;
class QToolButton;
class QTreeView;

class QHProjectManagerViewController : public QWidget {
    Q_OBJECT
public:
    static inline const QString splitKey = QStringLiteral("NSSplitView Subview Frames QHProjectManagerSplit");
    static constexpr int firstDivider = 440;

    explicit QHProjectManagerViewController(QWidget *parent = nullptr);

    // Gathers the rows again now; the result replaces the tree when it is still the newest.
    void reload();
    // Reloads 0.25 s after the last call.
    void scheduleReload();
    // Re-applies filter and order, rebuilds the tree and selects the named project again.
    void refilter(const std::optional<QString> &reselecting);
    void setFilterMode(QHProjectTree::FilterMode mode);
    void setFilterText(const QString &text);
    void setSort(QHProjectTree::SortKey key, bool ascending);
    // Selects the named project (any letter case) and scrolls to it; nothing when it is not shown.
    void revealProject(const QString &name);
    const QHProjectTree::Node *selectedNode() const;
    // Puts the divider at its first place unless the user has moved it before.
    void placeDividerOnce();

    // The commands on the selected project: each asks first on the window (nothing without one)
    // and is off while a pass over the notes runs.
    void renameSelected();
    // After the confirmation: checks the name, rewrites the notes (with files, only those, and
    // the registry left alone), then renames the registry entry and reports.
    void performRename(const QString &from, const QString &to, bool includeSubtree, const QStringList &files = {});
    void deleteSelected();
    void toggleArchive();
    // The detail pane's "Strip project everywhere…": the strip, or for a project nothing names
    // the registry-only delete.
    void stripEverywhere(const QString &name);
    void confirmDeleteSubtree(const QHProjectTree::Row &row, const QStringList &subProjects);
    void confirmStrip(const QHProjectTree::Row &row);
    void confirmRegistryDelete(const QHProjectTree::Row &row);
    // The counts of the project and its sub-projects summed over every row.
    QHProjectReferenceCounts subtreeCounts(const QString &name, const QStringList &subProjects) const;

    QTreeView *outline() const { return m_outline; }
    QHProjectDetailPaneViewController *detailPane() const { return m_detail; }
    QLabel *countLabel() const { return m_countLabel; }
    QSplitter *splitter() const { return m_split; }
    const QList<QHProjectTree::Row> &allRows() const { return m_allRows; }
    // How many reloads have started, and whether one is being gathered.
    int reloadsStarted() const { return m_generation; }
    bool isReloading() const { return m_gathering; }

signals:
    void reloaded();

private:
    void collectionDidSwitch();
    void updateButtons();
    void columnClicked(int column);
    void rowsGathered(int generation, QList<QHProjectTree::Row> rows);
    void showContextMenu(const QPoint &at);
    void afterRemoval(const QString &name, const QHProjectFileRewrite::Result &result, bool subtree);

    QList<QHProjectTree::Row> m_allRows;
    QHProjectTree::View m_view;
    QTimer m_reloadLater;
    int m_generation = 0;
    bool m_gathering = false;

    QHProjectTreeItemModel *m_model;
    QTreeView *m_outline;
    QHProjectDetailPaneViewController *m_detail;
    QSplitter *m_split;
    QList<QToolButton *> m_filterButtons;
    QLineEdit *m_filterField;
    QLabel *m_countLabel;
    QToolButton *m_renameButton;
    QToolButton *m_archiveButton;
    QToolButton *m_deleteButton;
};
