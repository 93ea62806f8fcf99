#pragma once
// The pane beside the project outline: for the selected project its name and summary, the
// archived banner, chips for its direct sub-projects with their counts, "Include sub-projects",
// and one painted list of its notes, their tasks and the tasks' comments (or the message that
// nothing refers to it), with "Strip project everywhere…" below. The index is read off the main
// thread; a newer population drops the result of an older one. Main thread.

#include "QHCore/Projects/QHProjectReferences.h"
#include "QHCore/Projects/QHProjectTree.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QStandardItemModel;

class QHProjectDetailPaneViewController : public QWidget {
    Q_OBJECT
public:
    explicit QHProjectDetailPaneViewController(QWidget *parent = nullptr);

    // Called with the strip's project name by "Strip project everywhere…".
    std::function<void(const QString &)> onStripEverywhere;
    // Called with a sub-project's full name before the pane shows it.
    std::function<void(const QString &)> onDrillToProject;

    void showProject(const std::optional<QHProjectTree::Row> &row);
    const std::optional<QHProjectTree::Row> &shownProject() const { return m_row; }
    const QList<QHProjectReferences::NoteGroup> &groups() const { return m_groups; }
    const QList<QHProjectReferences::Item> &items() const { return m_items; }
    int populationGeneration() const { return m_generation; }
    bool isPopulating() const { return m_populating; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QLabel *archivedBanner() const { return m_banner; }
    QCheckBox *subtreeToggle() const { return m_subtree; }
    QWidget *chipsStrip() const { return m_chips; }
    QListView *rows() const { return m_rows; }
    QPushButton *stripButton() const { return m_strip; }

    // The painted height of each row kind.
    static int rowHeight(const QHProjectReferences::Item &item);

signals:
    // The rows of a population (comments included) are in place.
    void populated();

private:
    void populate();
    void groupsGathered(int generation, QList<QHProjectReferences::NoteGroup> groups);
    void refresh();
    void rebuildChips(const QStringList &names);
    void applyTheme();

    std::optional<QHProjectTree::Row> m_row;
    QList<QHProjectReferences::NoteGroup> m_groups;
    QList<QHProjectReferences::Item> m_items;
    bool m_includeSubtree = true;
    bool m_hasDescendants = false;
    int m_generation = 0;
    bool m_populating = false;

    QLabel *m_empty;
    QWidget *m_header;
    QLabel *m_title;
    QLabel *m_subtitle;
    QCheckBox *m_subtree;
    QLabel *m_banner;
    QScrollArea *m_chipsScroll;
    QWidget *m_chips;
    QHBoxLayout *m_chipsLayout;
    QListView *m_rows;
    QStandardItemModel *m_model;
    QWidget *m_bottomBar;
    QPushButton *m_strip;
};
