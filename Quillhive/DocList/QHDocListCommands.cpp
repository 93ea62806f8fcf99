/*
 * Builds the note list's context menu, carries out the commands chosen there, and handles dragging
 * notes out of the list and dropping them back to reorder it. Static functions decide from plain
 * values which notes, menu items and drops apply; the instance methods gather those values from
 * the list controller and act on the result. Changes to notes mostly go through one shared set of
 * callbacks, which must be installed before the commands that use them can do anything. The row
 * last right-clicked is shared state: building the menu sets it, and both menu validation and the
 * commands read it to find their notes.
 */
#include "QHDocListCommands.h"

#include "QHCore/Bind/QHBindNoteRole.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHRankComparator.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHDocListModel.h"
#include "Quillhive/DocList/QHDocListView.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

namespace {

// One set of callbacks serves the whole process, created empty on first use. A callback may
// therefore be unset, which is why handlers or their validators test for it before calling.
QHDocListCommands::NoteServices &services()
{
    static QHDocListCommands::NoteServices shared;
    return shared;
}

QAction *addItem(QMenu *menu, const QString &title, const QString &action, QObject *target)
{
    // The action string is what ties an item to its handler: it has to match a key in
    // registerCommands exactly, colon included.
    QAction *item = QHCommandRouter::makeItem(title, action, menu);
    QHCommandRouter::setTarget(item, target);
    menu->addAction(item);
    return item;
}

bool isTopLevelHeadingLine(const QString &text)
{
    // Matches "# " at the start of the text or of a later line. "## Title" does not match, because
    // the character after the first # must be a space.
    static const QRegularExpression heading(QStringLiteral("(^|\\n)# "));
    return heading.match(text).hasMatch();
}

// The manuscript role a note carries, when it is one of the known roles.
std::optional<QString> roleOf(const QHNote &note)
{
    // Lower-cased before the lookup, so capitals typed in the note do not matter. A missing or
    // unknown value counts as no role.
    const QString role = note.userProperties().value(QStringLiteral("manuscript-role")).toLower();
    if (QHBindNoteRoles::fromRawValue(role))
        return role;
    return std::nullopt;
}

} // namespace

void QHDocListCommands::setNoteServices(NoteServices noteServices)
{
    // Replaces the whole set rather than merging: a callback left empty in the new set is gone,
    // even if an earlier call supplied it.
    services() = std::move(noteServices);
}

const QHDocListCommands::NoteServices &QHDocListCommands::noteServices()
{
    return services();
}

// The order here is the order of the role submenu. The list is static, so the returned reference
// stays valid.
const QList<std::pair<QString, QString>> &QHDocListCommands::manuscriptRoles()
{
    // The values are the manuscript's own role names, the one table the binding reads too.
    using QHBindNoteRoles::rawValue;
    static const QList<std::pair<QString, QString>> roles {
        { QStringLiteral("Chapter"), rawValue(QHBindNoteRole::chapter) },
        { QStringLiteral("Scene"), rawValue(QHBindNoteRole::scene) },
        { QStringLiteral("Part"), rawValue(QHBindNoteRole::part) },
        { QStringLiteral("Title Page"), rawValue(QHBindNoteRole::titlePage) },
        { QStringLiteral("Front Matter"), rawValue(QHBindNoteRole::frontMatter) },
        { QStringLiteral("End Matter"), rawValue(QHBindNoteRole::endMatter) },
        { QStringLiteral("Skip"), rawValue(QHBindNoteRole::skip) },
    };
    return roles;
}

// ---- Which notes ----

QList<QUuid> QHDocListCommands::targetNoteIDs(
    const QList<QUuid> &items, const QList<qsizetype> &selectedRows, qsizetype clickedRow)
{
    // Works on a sorted copy, so the ids come out in list order whatever order the rows were
    // selected in.
    QList<qsizetype> rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    const auto idsOf = [&items](const QList<qsizetype> &rows) {
        QList<QUuid> ids;
        for (const qsizetype row : rows) {
            // Rows outside the list are dropped silently, so a selection that no longer fits the
            // items gives fewer ids, not a bad access.
            if (row >= 0 && row < items.size())
                ids.append(items.at(row));
        }
        return ids;
    };
    // With no clicked row the selection is meant; with a click inside a selection of two or more,
    // all of it; otherwise the clicked row alone. With rows 2 and 5 selected, a click on 5 gives
    // both notes, and a click on 3 gives only the note in row 3.
    if (clickedRow < 0 || (rows.size() >= 2 && rows.contains(clickedRow)))
        return idsOf(rows);
    if (clickedRow < items.size())
        return { items.at(clickedRow) };
    return {};
}

// ---- The context menu ----

QString QHDocListCommands::countText(qsizetype count)
{
    // Empty for none or one, so single-note titles stay plain; a count of 3 gives " (3 notes)".
    return count < 2 ? QString() : QStringLiteral(" (%1 notes)").arg(count);
}

// Depends on nothing but the given state, and adds items in one of four shapes: empty area, trash,
// several notes, one note. An early return ends each of the first three. The target is handed to
// every item, submenu items included.
void QHDocListCommands::fillContextMenu(QMenu *menu, const MenuState &state, QObject *target)
{
    using Kind = QHDocListFilter::Kind;
    menu->clear();
    const bool inTrash = state.filter == Kind::trash;
    // A click below the rows offers a menu only in a trash that holds something; elsewhere the
    // menu stays empty, and showContextMenu then does not open it.
    if (state.clickedRow < 0) {
        if (inTrash && state.rowCount > 0)
            addItem(menu, QStringLiteral("Empty Trash"), QStringLiteral("emptyTrash:"), target);
        return;
    }
    if (state.clickedRow >= state.rowCount)
        return;
    const QString count = countText(state.targetCount);
    const auto selectAll = [&] {
        addItem(menu, QStringLiteral("Select All"), QStringLiteral("selectAllNotes:"), target)
            ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    };
    const auto roleMenu = [&](const QString &title) {
        QMenu *roles = menu->addMenu(title);
        for (const auto &[roleTitle, value] : manuscriptRoles()) {
            QAction *item = addItem(roles, roleTitle, QStringLiteral("setManuscriptRoleFromDocList:"), target);
            // The handler for setting a role reads this value back from the item, so it must
            // remain a string.
            item->setData(value);
            item->setCheckable(true);
            // Ticked only when the collected roles are exactly this one. If the targets hold both
            // chapter and scene, no role is ticked, and "None" is not either, because the set is
            // not empty.
            item->setChecked(state.roles == QSet<QString> { value });
        }
        roles->addSeparator();
        QAction *none = addItem(
            roles, QStringLiteral("None (Remove Role)"), QStringLiteral("clearManuscriptRoleFromDocList:"), target);
        none->setCheckable(true);
        none->setChecked(state.roles.isEmpty());
    };
    const auto trashItem = [&](const QString &title) {
        addItem(menu, title, QStringLiteral("moveToTrash:"), target)
            ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    };
    // Trashed notes get only restoring and deleting; the branch returns before any of the items
    // for live notes are added.
    if (inTrash) {
        addItem(menu, QStringLiteral("Restore") + count, QStringLiteral("restoreFromTrash:"), target);
        addItem(menu, QStringLiteral("Delete Permanently") + count, QStringLiteral("permanentlyDelete:"), target);
        menu->addSeparator();
        selectAll();
        menu->addSeparator();
        addItem(menu, QStringLiteral("Empty Trash"), QStringLiteral("emptyTrash:"), target);
        return;
    }
    const bool archivedList = state.filter == Kind::archived;
    // With several targets, favourites get separate add and remove items instead of a toggle,
    // since the notes may differ. Items that concern one note, such as copying a link or version
    // history, are left out.
    if (state.targetCount >= 2) {
        trashItem(QStringLiteral("Move to Trash") + count);
        menu->addSeparator();
        addItem(menu, QStringLiteral("Add to Favourites") + count, QStringLiteral("addToFavourites:"), target);
        addItem(
            menu, QStringLiteral("Remove from Favourites") + count, QStringLiteral("removeFromFavourites:"), target);
        menu->addSeparator();
        if (archivedList)
            addItem(menu, QStringLiteral("Unarchive") + count, QStringLiteral("unarchiveSelectedNotes:"), target);
        else
            addItem(menu, QStringLiteral("Archive") + count, QStringLiteral("archiveSelectedNotes:"), target);
        // Roles are offered only in a tag's list under manual sorting, the same condition under
        // which buildContextMenu collects the current roles.
        if (state.manualTagList) {
            menu->addSeparator();
            roleMenu(QStringLiteral("Manuscript Role (%1)").arg(state.targetCount));
        }
        menu->addSeparator();
        selectAll();
        return;
    }
    addItem(menu, QStringLiteral("Open in New Window"), QStringLiteral("openInNewWindow:"), target);
    addItem(menu, QStringLiteral("Show Version History"), QStringLiteral("showVersionHistoryForClickedNote:"), target);
    addItem(menu, QStringLiteral("Copy Link"), QStringLiteral("copyNoteLink:"), target);
    menu->addSeparator();
    addItem(menu,
        state.clickedIsFavourite ? QStringLiteral("Remove from Favourites") : QStringLiteral("Add to Favourites"),
        QStringLiteral("toggleFavourite:"), target);
    // The archived list offers the way back. In other lists a note that is already archived gets
    // neither item.
    if (archivedList)
        addItem(menu, QStringLiteral("Unarchive"), QStringLiteral("unarchiveSelectedNotes:"), target);
    else if (!state.clickedIsArchived)
        addItem(menu, QStringLiteral("Archive"), QStringLiteral("archiveSelectedNotes:"), target);
    if (state.manualTagList) {
        menu->addSeparator();
        roleMenu(QStringLiteral("Manuscript Role"));
    }
    // Three states: unset means the note cannot be a book and no item appears; true and false
    // choose between unmarking and marking.
    if (state.clickedBook) {
        menu->addSeparator();
        addItem(menu, *state.clickedBook ? QStringLiteral("Unmark as Book") : QStringLiteral("Mark as Book"),
            QStringLiteral("toggleMarkAsBook:"), target);
    }
    menu->addSeparator();
    trashItem(QStringLiteral("Move to Trash"));
}

// ---- Drag and drop ----

std::optional<QByteArray> QHDocListCommands::dragData(
    const QList<QUuid> &items, const QList<qsizetype> &selectedRows, qsizetype row, const QHDocListFilter &filter)
{
    if (row < 0 || row >= items.size())
        return std::nullopt;
    QHNoteDrag::Payload payload;
    // Dragging a row that is part of a larger selection takes all of it; passing -1 as the clicked
    // row asks targetNoteIDs for the whole selection. Dragging a row outside the selection takes
    // only that row.
    if (selectedRows.size() > 1 && selectedRows.contains(row))
        payload.noteIDs = targetNoteIDs(items, selectedRows, -1);
    else
        payload.noteIDs = { items.at(row) };
    // The source tag travels with the notes only when the list shows a tag or a tag prefix. Other
    // lists leave both fields as they were created.
    if (filter.kind() == QHDocListFilter::Kind::tag || filter.kind() == QHDocListFilter::Kind::tagPrefix) {
        payload.sourceTagPath = filter.text();
        payload.isTagPrefix = filter.kind() == QHDocListFilter::Kind::tagPrefix;
    }
    return QHNoteDrag::encode(payload);
}

// All the conditions must hold: the drop lies between rows, comes from this list, carries note
// data, and the list shows one exact tag in manual order. A tag prefix list does not qualify,
// though its notes can be dragged.
bool QHDocListCommands::acceptsDrop(
    bool fromOwnList, bool hasNoteData, bool betweenRows, const QHDocListFilter &filter, QHDocSortOrder sort)
{
    return betweenRows && fromOwnList && hasNoteData && filter.kind() == QHDocListFilter::Kind::tag
        && sort == QHDocSortOrder::manual;
}

std::optional<QHManualSortDrop::Placement> QHDocListCommands::dropPlacement(const QByteArray &data,
    const QList<QUuid> &items, qsizetype dropRow, const QHDocListFilter &filter, QHDocSortOrder sort)
{
    const std::optional<QList<QUuid>> dropped = QHNoteDrag::decodeNoteIDs(data);
    // Filter and sort are tested here again, apart from acceptsDrop, because this result leads to
    // a stored change. Data that cannot be decoded or names no notes gives no placement.
    if (!dropped || filter.kind() != QHDocListFilter::Kind::tag || sort != QHDocSortOrder::manual || dropped->isEmpty())
        return std::nullopt;
    const QSet<QUuid> dragged(dropped->begin(), dropped->end());
    QHManualSortDrop::Placement placement;
    placement.primaryID = dropped->first();
    // The neighbours are the list without the dragged notes, in their present order; insertIndex
    // counts within this shorter list.
    for (const QUuid &id : items) {
        if (!dragged.contains(id))
            placement.others.append(id);
    }
    // Counts only the rows above the drop that stay behind. In A, B, C, D, dropping B at row 3
    // looks at A, B and C, skips B and gives 2, which is between C and D among A, C, D. The clamp
    // turns a row past the end into an append.
    const qsizetype above = std::clamp<qsizetype>(dropRow, 0, items.size());
    for (qsizetype row = 0; row < above; ++row) {
        if (!dragged.contains(items.at(row)))
            ++placement.insertIndex;
    }
    // The order is kept per tag, so the key is built from the tag the list is showing.
    placement.contextKey = QHRankComparator::Context::tag(filter.text()).key();
    return placement;
}

// ---- The list's commands ----

QHDocListCommands::QHDocListCommands(QHDocListViewController *list)
    : QObject(list)
    , m_list(list)
{
    QHDocListView *view = list->tableView();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &QHDocListCommands::showContextMenu);
    // Pressing a selected row keeps the selection, so that all of it can be dragged.
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    // Mouse and drag events of an item view arrive at its viewport, not at the view itself, so the
    // filter has to sit there.
    view->viewport()->installEventFilter(this);
    registerCommands();
}

QList<QUuid> QHDocListCommands::targetNoteIDs() const
{
    // Reads the selection and the last clicked row afresh on each call. Callers that change the
    // list should take the ids once, first, since a second call may answer differently.
    QList<qsizetype> rows;
    for (const QModelIndex &index : m_list->tableView()->selectionModel()->selectedRows())
        rows.append(index.row());
    return targetNoteIDs(m_list->model()->ids(), rows, m_clickedRow);
}

std::optional<QUuid> QHDocListCommands::clickedNoteID() const
{
    const QList<QUuid> &items = m_list->model()->ids();
    // The row is checked against the present items because the list may have become shorter since
    // the click.
    if (m_clickedRow < 0 || m_clickedRow >= items.size())
        return std::nullopt;
    return items.at(m_clickedRow);
}

bool QHDocListCommands::openNoteIsAmong(const QList<QUuid> &ids) const
{
    const QHDocListSelectionDelegate *delegate = m_list->m_delegate;
    // Without a delegate no note counts as open, so the result is false.
    const std::optional<QUuid> open = delegate ? delegate->editorNoteID() : std::nullopt;
    return open && ids.contains(*open);
}

qsizetype QHDocListCommands::anchorRow(const QList<QUuid> &ids) const
{
    // Finds the topmost row among the given notes, ignoring those not in the list, and falls back
    // to 0 when none is. It has to be asked before the rows are removed, as afterwards they cannot
    // be found.
    qsizetype anchor = -1;
    for (const QUuid &id : ids) {
        const qsizetype row = m_list->model()->row(id);
        if (row >= 0 && (anchor < 0 || row < anchor))
            anchor = row;
    }
    return std::max<qsizetype>(anchor, 0);
}

void QHDocListCommands::removeRows(const QList<QUuid> &ids)
{
    // Removing rows moves the selection, which would otherwise reach the delegate for each step.
    // The earlier value is put back instead of false, so a caller that had already suppressed the
    // delegate keeps it so.
    const bool suppressed = std::exchange(m_list->m_suppressSelectionDelegate, true);
    for (const QUuid &id : ids)
        m_list->model()->remove(id);
    m_list->m_suppressSelectionDelegate = suppressed;
}

void QHDocListCommands::showReport(const QHNoteWriteReport &report)
{
    if (services().showReport)
        services().showReport(report, m_list->window());
}

void QHDocListCommands::registerCommands()
{
    using Handler = QHCommandRouter::Handler;
    // Asked again at each validation, so items follow a change in whether the collection can be
    // written.
    const auto writable = [this](QAction *) { return m_list->m_writable(); };
    const auto hasTargets = [this](QAction *) { return !targetNoteIDs().isEmpty(); };
    // Wraps a body in a handler that is enabled only while writing is possible and, unless
    // withTargets is false, at least one note is targeted. Emptying the trash passes false, since
    // it acts on the whole list and needs no selection.
    const auto whenWritable = [this, writable](std::function<void()> body, bool withTargets = true) {
        return Handler { [body](QAction *) { body(); },
            [this, writable, withTargets](
                QAction *item) { return writable(item) && (!withTargets || !targetNoteIDs().isEmpty()); } };
    };
    const auto selectAll = Handler { [this](QAction *) {
                                        QHDocListView *view = m_list->tableView();
                                        if (m_list->model()->rowCount() > 0)
                                            view->selectAll();
                                    },
        {} };
    // The handlers are registered on the list controller, the same object buildContextMenu passes
    // as the items' target.
    QHCommandRouter::registerHandlers(m_list,
        {
            { QStringLiteral("selectAllNotes:"), selectAll },
            { QStringLiteral("selectAll:"), selectAll },
            { QStringLiteral("copyNoteLink:"),
                { [this](QAction *) { services().copyLinks(targetNoteIDs()); },
                    [hasTargets](QAction *item) { return services().copyLinks && hasTargets(item); } } },
            { QStringLiteral("openInNewWindow:"),
                { [this](QAction *) {
                     if (const std::optional<QUuid> id = clickedNoteID())
                         services().openInNewWindow(*id);
                 },
                    [](QAction *) {
                        // The second callback is optional: left unset, it does not hold the
                        // command back.
                        return services().openInNewWindow
                            && (!services().canOpenInNewWindow || services().canOpenInNewWindow());
                    } } },
            { QStringLiteral("showVersionHistoryForClickedNote:"),
                { [this](QAction *) {
                     const std::optional<QUuid> id = clickedNoteID();
                     // The trash is tested here as well as in the menu, because the command could
                     // be reached by another route than the item.
                     if (id && m_list->currentFilter().kind() != QHDocListFilter::Kind::trash)
                         services().showVersionHistory(*id);
                 },
                    [](QAction *) { return bool(services().showVersionHistory); } } },
            { QStringLiteral("toggleFavourite:"), whenWritable([this] {
                 if (const std::optional<QUuid> id = clickedNoteID(); id && services().toggleFavourite)
                     showReport(services().toggleFavourite(*id));
             }) },
            { QStringLiteral("addToFavourites:"), whenWritable([this] {
                 if (services().setFavourite)
                     showReport(services().setFavourite(true, targetNoteIDs()));
             }) },
            { QStringLiteral("removeFromFavourites:"), whenWritable([this] {
                 if (services().setFavourite)
                     showReport(services().setFavourite(false, targetNoteIDs()));
             }) },
            { QStringLiteral("archiveSelectedNotes:"), whenWritable([this] { setArchived(true); }) },
            { QStringLiteral("unarchiveSelectedNotes:"), whenWritable([this] { setArchived(false); }) },
            { QStringLiteral("toggleMarkAsBook:"),
                { [this](QAction *item) {
                     // Takes the note from the item itself, where buildContextMenu stored it, not
                     // from the clicked row. A call without an item or with a null id does
                     // nothing.
                     const QUuid id = item ? item->data().toUuid() : QUuid();
                     if (!id.isNull() && services().toggleBook)
                         showReport(services().toggleBook(id));
                 },
                    writable } },
            { QStringLiteral("setManuscriptRoleFromDocList:"),
                { [this](QAction *item) {
                     // Only an item that carries a string is taken as a role, so a call without
                     // the submenu's data changes nothing.
                     if (item && item->data().typeId() == QMetaType::QString && services().setManuscriptRole)
                         showReport(services().setManuscriptRole(item->data().toString(), targetNoteIDs()));
                 },
                    [](QAction *) { return bool(services().setManuscriptRole); } } },
            { QStringLiteral("clearManuscriptRoleFromDocList:"),
                { [this](QAction *) {
                     // No value stands for removing the role, and goes through the same callback
                     // as setting one.
                     if (services().setManuscriptRole)
                         showReport(services().setManuscriptRole(std::nullopt, targetNoteIDs()));
                 },
                    [](QAction *) { return bool(services().setManuscriptRole); } } },
            { QStringLiteral("moveToTrash:"), whenWritable([this] { moveToTrash(); }) },
            { QStringLiteral("restoreFromTrash:"), whenWritable([this] { restore(); }) },
            { QStringLiteral("permanentlyDelete:"),
                whenWritable([this] { confirmPermanentDelete(targetNoteIDs(), false); }) },
            { QStringLiteral("emptyTrash:"),
                whenWritable([this] { confirmPermanentDelete(m_list->model()->ids(), true); }, false) },
        });
}

void QHDocListCommands::buildContextMenu(QMenu *menu, qsizetype clickedRow)
{
    // Must come before the calls to targetNoteIDs and clickedNoteID below, which both read it.
    m_clickedRow = clickedRow;
    MenuState state;
    state.filter = m_list->currentFilter().kind();
    state.manualTagList = state.filter == QHDocListFilter::Kind::tag && m_list->currentSort() == QHDocSortOrder::manual;
    state.rowCount = m_list->model()->ids().size();
    state.clickedRow = clickedRow;
    const QList<QUuid> targets = targetNoteIDs();
    state.targetCount = targets.size();
    if (const std::optional<QUuid> id = clickedNoteID()) {
        if (const std::shared_ptr<QHNote> note = m_list->fetchNote(*id)) {
            state.clickedIsFavourite = note->isFavourite();
            state.clickedIsArchived = note->status() == QStringLiteral("archived");
            // The book item is meant for notes with a file that either have a top-level heading or
            // are books already. The latter keep the item when their heading is gone, so the mark
            // can still be removed.
            if (note->fileURL() && (note->isBook() || isTopLevelHeadingLine(note->text())))
                state.clickedBook = note->isBook();
        }
    }
    // Each target has to be fetched to learn its role, so this is done only when the role submenu
    // will be shown.
    if (state.manualTagList) {
        for (const QUuid &id : targets) {
            if (const std::shared_ptr<QHNote> note = m_list->fetchNote(id)) {
                if (const std::optional<QString> role = roleOf(*note))
                    state.roles.insert(*role);
            }
        }
    }
    fillContextMenu(menu, state, m_list);
    // The book item names its note.
    for (QAction *item : menu->actions()) {
        // Dereferencing is sound here: the item exists only if clickedBook was set, which needed a
        // clicked note.
        if (QHCommandRouter::action(item) == QStringLiteral("toggleMarkAsBook:"))
            item->setData(*clickedNoteID());
    }
    QHCommandRouter::validateMenu(menu, m_list->window());
    // The actions of the menu cover its top level only, so each submenu is validated on its own.
    for (QAction *item : menu->actions()) {
        if (QMenu *submenu = item->menu())
            QHCommandRouter::validateMenu(submenu, m_list->window());
    }
}

void QHDocListCommands::showContextMenu(const QPoint &position)
{
    QHDocListView *view = m_list->tableView();
    const QModelIndex index = view->indexAt(position);
    QMenu menu(view);
    // An invalid index means the click missed the rows, and -1 passes that on.
    buildContextMenu(&menu, index.isValid() ? index.row() : -1);
    if (!menu.isEmpty())
        menu.exec(view->viewport()->mapToGlobal(position));
    // Runs after exec has returned, by which time a chosen command has already been triggered with
    // the clicked row still in place.
    contextMenuClosed();
}

// ---- Note changes ----

void QHDocListCommands::moveToTrash()
{
    const QList<QUuid> targets = targetNoteIDs();
    if (targets.isEmpty())
        return;
    if (targets.size() == 1) {
        m_list->trashNotes(targets.first());
        return;
    }
    m_list->trashTargetNotes();
}

void QHDocListCommands::setArchived(bool archive)
{
    const QList<QUuid> targets = targetNoteIDs();
    if (targets.isEmpty() || !services().setArchived)
        return;
    // Both answers are taken before anything changes: showing the empty editor ends the open
    // state, and removing rows loses the position.
    const qsizetype anchor = anchorRow(targets);
    const bool open = openNoteIsAmong(targets);
    QHDocListSelectionDelegate *delegate = m_list->m_delegate;
    if (archive && delegate) {
        for (const QUuid &id : targets)
            delegate->forgetNavigation(id);
    }
    // The open note leaves the editor (its edits saved) before its file changes.
    if (open && delegate)
        delegate->showEmptyEditor(QStringLiteral("Start typing to create a note"));
    const QHNoteWriteReport report = services().setArchived(archive, targets);
    showReport(report);
    // Only the notes reported as done leave the list; those that failed keep their rows.
    removeRows(report.succeeded());
    if (open)
        m_list->selectRow(anchor);
}

void QHDocListCommands::restore()
{
    const QList<QUuid> targets = targetNoteIDs();
    if (targets.isEmpty() || !services().restore)
        return;
    const QHNoteWriteReport report = services().restore(targets);
    showReport(report);
    const QHDocListSelectionDelegate *delegate = m_list->m_delegate;
    const std::optional<QUuid> open = delegate ? delegate->editorNoteID() : std::nullopt;
    // When the open note is among those restored, the notification is posted and the method ends
    // there; otherwise the list is reloaded.
    if (open && report.succeeded().contains(*open)) {
        // The editor leaves its trashed state as when its banner restored the note.
        QHNotificationCenter::defaultCenter().post(
            QStringLiteral("qhNoteRestoredFromBanner"), nullptr, { { QStringLiteral("noteID"), open->toString() } });
        return;
    }
    m_list->reload();
}

void QHDocListCommands::confirmPermanentDelete(const QList<QUuid> &ids, bool emptyingTrash)
{
    // The question needs a visible list in a window; without one nothing is deleted.
    if (ids.isEmpty() || !m_list->window() || !m_list->isVisible())
        return;
    // The plural ending is filled into the texts: 1 gives "1 note", 3 gives "3 notes". In the
    // second text %1 occurs twice, and one arg call fills both places.
    const qsizetype count = ids.size();
    const QString plural = count == 1 ? QString() : QStringLiteral("s");
    QHAlert alert;
    alert.style = QHAlert::Style::critical;
    if (emptyingTrash) {
        alert.messageText = QStringLiteral("Empty Trash?");
        alert.informativeText
            = QStringLiteral("All %1 trashed note%2 will be permanently deleted. This cannot be undone.")
                  .arg(count)
                  .arg(plural);
        alert.buttons = { QStringLiteral("Empty Trash"), QStringLiteral("Cancel") };
    } else {
        alert.messageText = QStringLiteral("Permanently delete %1 note%2?").arg(count).arg(plural);
        alert.informativeText
            = QStringLiteral("This action cannot be undone. The note%1 and backing file%1 will be removed from disk.")
                  .arg(plural);
        alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    }
    // The alert runs its own event loop, during which this object may be destroyed, so it is
    // checked again before use. Result 0 belongs to the first button, the deleting one in both
    // button lists.
    QPointer<QHDocListCommands> self(this);
    if (alert.runModal() == 0 && self)
        deletePermanently(ids);
}

void QHDocListCommands::deletePermanently(const QList<QUuid> &ids)
{
    if (ids.isEmpty() || !services().permanentlyDelete)
        return;
    const qsizetype anchor = anchorRow(ids);
    // The editor is dealt with before the files go: the skipped autosave keeps the open note from
    // being written on its next detach, and separate windows on these notes are closed.
    if (QHDocListSelectionDelegate *delegate = m_list->m_delegate) {
        if (openNoteIsAmong(ids))
            delegate->skipAutosaveOnNextDetach();
        delegate->closeEditorWindows(ids);
    }
    const QHNoteWriteReport report = services().permanentlyDelete(ids);
    showReport(report);
    removeRows(report.succeeded());
    // The selection returns to where the topmost deleted note was, so the user stays at the same
    // place in the list.
    m_list->selectRow(anchor);
}

// ---- Dragging and dropping ----

std::optional<qsizetype> QHDocListCommands::dropRowAt(const QPoint &point) const
{
    QHDocListView *view = m_list->tableView();
    const QModelIndex index = view->indexAt(point);
    // The space below the last row counts as the end of the list, so a drop there appends.
    if (!index.isValid())
        return m_list->model()->ids().size();
    const QRect rect = view->visualRect(index);
    // Only a strip at the top and bottom of a row counts as between rows; the middle gives none. A
    // row 44 high has strips of 8, so offsets 0 to 7 give the row's own number and 36 to 43 the
    // next one. The limits keep strips usable on very low and very high rows.
    const int margin = std::clamp(int(rect.height() / 5.5), 2, 12);
    if (point.y() - rect.top() < margin)
        return index.row();
    if (rect.bottom() - point.y() < margin)
        return index.row() + 1;
    return std::nullopt;
}

void QHDocListCommands::startDrag(qsizetype row)
{
    QHDocListView *view = m_list->tableView();
    QList<qsizetype> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        rows.append(index.row());
    const std::optional<QByteArray> data = dragData(m_list->model()->ids(), rows, row, m_list->currentFilter());
    if (!data)
        return;
    auto *mime = new QMimeData;
    mime->setData(QHNoteDrag::mimeType, *data);
    auto *drag = new QDrag(view);
    drag->setMimeData(mime);
    // Blocks until the drag ends. The result is not needed, because a drop on this list does its
    // own work in eventFilter.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

bool QHDocListCommands::acceptDrop(const QByteArray &data, qsizetype dropRow)
{
    const std::optional<QHManualSortDrop::Placement> placement
        = dropPlacement(data, m_list->model()->ids(), dropRow, m_list->currentFilter(), m_list->currentSort());
    // The store is asked for only once the placement is valid, and either one missing refuses the
    // drop.
    const std::shared_ptr<QHModelStore> store = placement ? m_list->m_storeProvider() : nullptr;
    if (!placement || !store)
        return false;
    QPointer<QHDocListViewController> list(m_list);
    // The change runs on a pool thread to keep the interface responsive. Placement and store are
    // captured by value, so both outlive this call.
    QThreadPool::globalInstance()->start([placement = *placement, store, list] {
        if (!QHManualSortDrop::perform(placement, store))
            return;
        // The reload is queued to the application object's thread, since widgets may be touched
        // only there. The guarded pointer is tested on arrival, as the list may have been closed
        // meanwhile.
        QMetaObject::invokeMethod(qApp, [list] {
            if (list)
                list->reload();
        });
    });
    // True means the work was started, not that the new order has been stored; a failed write
    // simply brings no reload.
    return true;
}

bool QHDocListCommands::eventFilter(QObject *watched, QEvent *event)
{
    QHDocListView *view = m_list->tableView();
    if (watched != view->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressPoint = mouse->position().toPoint();
        const QModelIndex index = view->indexAt(m_pressPoint);
        // Only a left press on a row can begin a drag; any other press clears the remembered row.
        // The event then goes on to the view, which does its usual selecting.
        m_pressRow = mouse->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The distance is the sum of both directions: with a threshold of 10, moving 6 across and
        // 4 down is enough. Smaller movements stay a click.
        if (m_pressRow >= 0 && (mouse->buttons() & Qt::LeftButton)
            && (mouse->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // The press is cleared before the drag begins, because startDrag blocks in its own
            // event loop and a later move must not start a second one.
            const qsizetype row = std::exchange(m_pressRow, -1);
            startDrag(row);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressRow = -1;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // One cast serves both cases, because the enter event class derives from the move event
        // class.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const bool accepted = acceptsDrop(drag->source() == view, drag->mimeData()->hasFormat(QHNoteDrag::mimeType),
            dropRowAt(drag->position().toPoint()).has_value(), m_list->currentFilter(), m_list->currentSort());
        if (accepted) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // An enter must be taken for the moves to follow.
        if (event->type() == QEvent::DragEnter && drag->source() == view)
            drag->accept();
        // Handled entirely here, so the view's own drag logic does not see the event and cannot
        // overrule the answer.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const std::optional<qsizetype> row = dropRowAt(drop->position().toPoint());
        const bool fromList = drop->source() == view;
        // The drop is judged anew from its own position, and acceptDrop rechecks filter and sort,
        // since the answer to the last move may no longer hold.
        if (row && fromList && acceptDrop(drop->mimeData()->data(QHNoteDrag::mimeType), *row)) {
            drop->setDropAction(Qt::MoveAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
