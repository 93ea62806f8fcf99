/*
 * Checks which tag paths the picker panel lists for a typed text, which row it selects and what a
 * click reports, by calling applyFilter and rowClicked directly on a panel that is not shown.
 */
#include "Quillhive/DatabaseViews/QHFilterTagPickerPanel.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <gtest/gtest.h>

TEST(QHFilterTagPickerPanel, ListsPathsStartingWithTheTextBeforeThoseContainingIt)
{
    QHFilterTagPickerPanel panel({ "archive/projects", "projects", "projects/alpha", "work" });
    EXPECT_EQ(panel.size(), QSize(280, 180));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    struct Case {
        QString text;
        QStringList shown;
    };
    // "Pro" matches without regard to case and moves archive/projects last, because it contains
    // the text but does not start with it. An empty text leaves the list as given.
    for (const Case &c : {
             Case { "Pro", { "projects", "projects/alpha", "archive/projects" } },
             Case { "", { "archive/projects", "projects", "projects/alpha", "work" } },
             Case { "ALPHA", { "projects/alpha" } },
             Case { "zzz", {} },
         }) {
        panel.applyFilter(c.text);
        EXPECT_EQ(panel.filteredPaths(), c.shown) << c.text.toStdString();
        EXPECT_EQ(panel.tableView()->model()->rowCount(), c.shown.size());
        const QModelIndexList selected = panel.tableView()->selectionModel()->selectedRows();
        // Each filtering selects row 0, so there is a path to accept at once; with no match
        // nothing is selected.
        EXPECT_EQ(selected.size(), c.shown.isEmpty() ? 0 : 1) << c.text.toStdString();
        if (!selected.isEmpty()) {
            EXPECT_EQ(selected[0].row(), 0);
        }
    }
}

TEST(QHFilterTagPickerPanel, AClickReportsTheClickedOrSelectedPath)
{
    QHFilterTagPickerPanel panel({ "home", "work", "work/client" });
    QStringList chosen;
    // No callback is set yet, so this click must pass without effect.
    panel.rowClicked(panel.tableView()->model()->index(1, 0));
    EXPECT_TRUE(chosen.isEmpty());
    panel.onSelect = [&](const QString &path) { chosen.append(path); };
    panel.applyFilter("wo");
    panel.rowClicked(panel.tableView()->model()->index(1, 0));
    // An invalid index stands for the selected row, here row 0, "work".
    panel.rowClicked(QModelIndex());
    EXPECT_EQ(chosen, (QStringList { "work/client", "work" }));
    panel.applyFilter("nothing");
    // Nothing is listed and nothing selected, so the count stays at two.
    panel.rowClicked(QModelIndex());
    EXPECT_EQ(chosen.size(), 2);
}
