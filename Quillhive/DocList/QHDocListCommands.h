#pragma once
// The note list's commands: its context menu, rebuilt each time it opens, the commands that change
// notes (favourites, archive, manuscript role, book mark, trash, restore, permanent deletion,
// emptying the trash), copying links, selecting all, and dragging notes out of the list and
// reordering them by a drop in a hand-ordered tag list. The commands answer through the command
// router; the note changes come from services the application registers, as the list must not
// reach the note commands' folder itself. Main thread only.

#include "QHCore/NoteFiles/QHManualSortDrop.h"
#include "QHCore/NoteFiles/QHNoteDrag.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "Quillhive/DocList/QHDocListFilter.h"

#include <QObject>
#include <QPoint>
#include <QSet>

#include <functional>
#include <optional>

class QHDocListViewController;
class QMenu;
class QWidget;

class QHDocListCommands : public QObject {
    Q_OBJECT

public:
    using Command = std::function<QHNoteWriteReport(const QList<QUuid> &noteIDs)>;
    // What the list asks of the application; a missing service leaves its items disabled.
    struct NoteServices {
        std::function<void(const QList<QUuid> &noteIDs)> copyLinks;
        std::function<bool()> canOpenInNewWindow;
        std::function<void(const QUuid &noteID)> openInNewWindow;
        std::function<void(const QUuid &noteID)> showVersionHistory;
        std::function<QHNoteWriteReport(const QUuid &noteID)> toggleFavourite;
        std::function<QHNoteWriteReport(bool on, const QList<QUuid> &noteIDs)> setFavourite;
        std::function<QHNoteWriteReport(bool on, const QList<QUuid> &noteIDs)> setArchived;
        std::function<QHNoteWriteReport(const QUuid &noteID)> toggleBook;
        // A role of none removes it.
        std::function<QHNoteWriteReport(const std::optional<QString> &role, const QList<QUuid> &noteIDs)>
            setManuscriptRole;
        Command restore;
        Command trash;
        Command permanentlyDelete;
        std::function<QHNoteWriteReport()> emptyTrash;
        std::function<void(const QHNoteWriteReport &report, QWidget *window)> showReport;
    };
    static void setNoteServices(NoteServices services);
    static const NoteServices &noteServices();

    // The roles the role submenu offers: title and stored value.
    static const QList<std::pair<QString, QString>> &manuscriptRoles();

    // ---- Which notes ----
    // A clicked row of a selection of two or more gives the selection; another clicked row itself;
    // no clicked row (-1: the keyboard or the main menu) the selection. Rows in row order, rows
    // beyond the items skipped.
    static QList<QUuid> targetNoteIDs(
        const QList<QUuid> &items, const QList<qsizetype> &selectedRows, qsizetype clickedRow);

    // ---- The context menu ----
    struct MenuState {
        QHDocListFilter::Kind filter = QHDocListFilter::Kind::allNotes;
        bool manualTagList = false;
        qsizetype rowCount = 0;
        // -1 for none.
        qsizetype clickedRow = -1;
        qsizetype targetCount = 0;
        bool clickedIsFavourite = false;
        bool clickedIsArchived = false;
        // The book item of the clicked note: none, or whether it is a book already.
        std::optional<bool> clickedBook;
        // The manuscript roles the target notes carry, and whether some carry none.
        QSet<QString> roles;
    };
    // Fills the menu; its items go to the target.
    static void fillContextMenu(QMenu *menu, const MenuState &state, QObject *target);
    // " (3 notes)" for two and more; empty below.
    static QString countText(qsizetype count);

    // ---- Drag and drop ----
    // The data a drag of the row carries; none for a row beyond the items.
    static std::optional<QByteArray> dragData(
        const QList<QUuid> &items, const QList<qsizetype> &selectedRows, qsizetype row, const QHDocListFilter &filter);
    // Whether a drop is taken: between rows, from the list itself, with note data, in a tag list
    // sorted by hand.
    static bool acceptsDrop(
        bool fromOwnList, bool hasNoteData, bool betweenRows, const QHDocListFilter &filter, QHDocSortOrder sort);
    // Where dropped notes go: the first dropped note before the rows above the drop row that were
    // not dragged; none for unreadable data, no valid id or an unsuitable list.
    static std::optional<QHManualSortDrop::Placement> dropPlacement(const QByteArray &data, const QList<QUuid> &items,
        qsizetype dropRow, const QHDocListFilter &filter, QHDocSortOrder sort);

    // Registers the list's commands, its context menu and its drags.
    explicit QHDocListCommands(QHDocListViewController *list);

    // The notes the commands act on now.
    QList<QUuid> targetNoteIDs() const;
    // The clicked row while the context menu is open; -1 otherwise.
    qsizetype clickedRow() const { return m_clickedRow; }
    // Builds the menu for a click on the row (-1 for the empty area), as it opens; the row stays
    // the clicked one until the menu is done with.
    void buildContextMenu(QMenu *menu, qsizetype clickedRow);
    void contextMenuClosed() { m_clickedRow = -1; }

    // Drops the data at the row (the reorder); true when the placement was started.
    bool acceptDrop(const QByteArray &data, qsizetype dropRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerCommands();
    void showContextMenu(const QPoint &position);
    void showReport(const QHNoteWriteReport &report);
    std::optional<QUuid> clickedNoteID() const;
    bool openNoteIsAmong(const QList<QUuid> &ids) const;
    qsizetype anchorRow(const QList<QUuid> &ids) const;
    void removeRows(const QList<QUuid> &ids);
    void moveToTrash();
    void setArchived(bool archive);
    void restore();
    void confirmPermanentDelete(const QList<QUuid> &ids, bool emptyingTrash);
    void deletePermanently(const QList<QUuid> &ids);
    void startDrag(qsizetype row);
    // The row a drop at the point goes before; none on a row.
    std::optional<qsizetype> dropRowAt(const QPoint &point) const;

    QHDocListViewController *m_list;
    qsizetype m_clickedRow = -1;
    QPoint m_pressPoint;
    qsizetype m_pressRow = -1;
};
