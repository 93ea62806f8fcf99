#pragma once
// A small floating list of tag paths under a tag value field while the user types in it. It never
// takes the keyboard: the field keeps it, so typing goes on while the list narrows. The caller
// supplies the paths, places the panel under the field and decides when to hide it.

#include <QStringList>
#include <QWidget>

#include <functional>

class QModelIndex;
class QStandardItemModel;
class QTableView;

class QHFilterTagPickerPanel : public QWidget {
    Q_OBJECT
public:
    // 280 x 180, hidden until shown. The panel is a window of its own above the parent's window.
    explicit QHFilterTagPickerPanel(const QStringList &allPaths, QWidget *parent = nullptr);

    // Called with the path of a clicked or double-clicked row.
    std::function<void(const QString &)> onSelect;

    // The paths that start with the text, then those that contain it elsewhere, ignoring case, each
    // in the given order; every path for an empty text. The first row becomes selected.
    void applyFilter(const QString &text);
    const QStringList &filteredPaths() const { return m_filteredPaths; }
    QTableView *tableView() const { return m_table; }
    // Reports the clicked row, else the selected one.
    void rowClicked(const QModelIndex &clicked);

private:
    void reload();

    QStringList m_allPaths;
    QStringList m_filteredPaths;
    QTableView *m_table;
    QStandardItemModel *m_model;
};
