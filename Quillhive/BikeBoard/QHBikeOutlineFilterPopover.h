#pragma once
// The Bike Board's outline filter: a transient popover 280 wide with a search field, the outlines
// with a tick each (names cut in the middle, the path as tool tip), "All", "None" and a count.
// Every change is handed to the board at once; the popover keeps nothing after it closes.
// Main thread only.

#include "QHCore/BikeBoardRules/QHBikeBoardRules.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;

class QHBikeOutlineFilterPopover : public QHPopover {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 280;
    static constexpr int listHeight = 220;

    QHBikeOutlineFilterPopover(const QList<QHBikeBoard::OutlineChoice> &choices,
        const QHBikeBoard::OutlineFilter &selection, std::function<void(const QHBikeBoard::OutlineFilter &)> onChange,
        QWidget *parent = nullptr);

    const QHBikeBoard::OutlineFilterList &list() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    QListView *listView() const { return m_view; }
    QPushButton *allButton() const { return m_all; }
    QPushButton *noneButton() const { return m_none; }
    QLabel *countLabel() const { return m_count; }

private:
    void reload();
    void changed();

    QHBikeBoard::OutlineFilterList m_list;
    std::function<void(const QHBikeBoard::OutlineFilter &)> m_onChange;
    QLineEdit *m_search = nullptr;
    QListView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
    QPushButton *m_all = nullptr;
    QPushButton *m_none = nullptr;
    QLabel *m_count = nullptr;
    bool m_reloading = false;
};
