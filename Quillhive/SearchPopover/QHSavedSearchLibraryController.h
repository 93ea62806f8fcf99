#pragma once
// The library of saved searches: a small popover listing the active collection's saved searches,
// from which the user saves the owner's current text under a name, loads one back (a click,
// Return or the menu), renames or deletes one. It knows its owner only by the values and the
// callback it is made with; the search popover and the note gallery open it alike.

#include "QHCore/Search/QHSavedSearch.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <functional>

class QHPopover;
class QLabel;
class QMenu;
class QPushButton;

// A table whose Return and Enter send its activation (the library's load) instead of moving on.
class QHEnterFiringTableView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // What Return and Enter do; without one the keys get the table's usual handling.
    std::function<void()> action;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class QHSavedSearchLibraryController : public QWidget {
    Q_OBJECT
public:
    QHSavedSearchLibraryController(const QString &currentPattern, QHSavedSearch::Kind currentKind, bool canSaveCurrent,
        std::function<void(const QHSavedSearch &)> onPick, QWidget *parent = nullptr);
    ~QHSavedSearchLibraryController() override;

    QPointer<QHPopover> hostingPopover;

    QSize sizeHint() const override { return { 320, 360 }; }

    const QList<QHSavedSearch> &entries() const { return m_entries; }
    QHEnterFiringTableView *tableView() const { return m_tableView; }
    QPushButton *saveCurrentButton() const { return m_saveCurrentButton; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    // The context menu of a row: load, rename, delete.
    QMenu *makeContextMenu();

    void reload();
    // The first row of the current kind whose trimmed pattern equals the trimmed current text.
    std::optional<int> indexOfCurrentPattern() const;
    void saveCurrentClicked();
    // The clicked row, else the selected one.
    void pickRow();
    void renameSelected();
    void deleteSelected();
    // The row a click or the menu acts on: -1 for the selection.
    void setClickedRow(int row) { m_clickedRow = row; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The search of the clicked row, else of the selected one; forgets the click.
    std::optional<QHSavedSearch> takeActedSearch();
    void refreshSaveButton();
    void close();

    QString m_currentPattern;
    QHSavedSearch::Kind m_currentKind;
    bool m_canSaveCurrent;
    std::function<void(const QHSavedSearch &)> m_onPick;
    QList<QHSavedSearch> m_entries;
    QHEnterFiringTableView *m_tableView = nullptr;
    QAbstractListModel *m_model = nullptr;
    QPushButton *m_saveCurrentButton = nullptr;
    QLabel *m_emptyLabel = nullptr;
    int m_clickedRow = -1;
    bool m_appeared = false;
};
