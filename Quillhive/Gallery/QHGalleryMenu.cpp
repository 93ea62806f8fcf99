// The gallery's context menu and the note commands it runs.

#include "Quillhive/Gallery/QHGalleryViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DocList/QHDocListCommands.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHFrontMatterRouter.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QAction>
#include <QMenu>

namespace {

// Shown in the editor once its note has been trashed, deleted or archived.
const QString startTypingPrompt = QStringLiteral("Start typing to create a note");
// The user property that holds a note's role, both in the note's row and in the file's front
// matter.
const QString roleKey = QStringLiteral("manuscript-role");

// A missing note and a failed fetch both come back as nullptr, so callers have a single case to
// handle and cannot tell the two apart.
std::shared_ptr<QHNote> fetchNote(QHModelContext &context, const QUuid &id)
{
    try {
        QHFetchDescriptor<QHNote> descriptor { QHPredicate::equal(QStringLiteral("id"), QVariant::fromValue(id)), {},
            1 };
        const QList<std::shared_ptr<QHNote>> found = context.fetch(descriptor);
        return found.isEmpty() ? nullptr : found.first();
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Accepts the roles the menu offers, plus "book" and "plain" whether or not the menu lists them.
// The comparison is case-sensitive, so the caller lowers the text first.
bool isKnownRole(const QString &role)
{
    for (const auto &[title, value] : QHDocListCommands::manuscriptRoles()) {
        if (value == role)
            return true;
    }
    return role == QStringLiteral("book") || role == QStringLiteral("plain");
}

} // namespace

// Decides what a menu command acts on. A right-click inside a selection of several rows means the
// whole selection; a click elsewhere means just the clicked row. With rows 2, 5 and 7 selected, a
// click on 5 targets all three and a click on 3 targets only 3. Without a clicked row, or when
// that row has no note, the selection is used.
QList<QUuid> QHGalleryViewController::menuTargetNoteIDs() const
{
    const QHGalleryModel *model = m_collectionView->galleryModel();
    QList<int> selected = m_collectionView->selectedRows();
    // Sorted so the ids come out in gallery order, not in the order the rows were selected.
    std::sort(selected.begin(), selected.end());
    const std::optional<int> clicked = m_collectionView->rightClickedRow();
    QList<QUuid> ids;
    if (clicked && !(selected.contains(*clicked) && selected.size() > 1)) {
        if (const std::optional<QUuid> id = model->noteID(*clicked))
            return { *id };
    }
    for (const int row : selected) {
        if (const std::optional<QUuid> id = model->noteID(row))
            ids.append(*id);
    }
    return ids;
}

// Opens its own context and looks the note up by id. No store, no note or an error all read as
// false, so the menu then falls back to the "Add", "Mark" and "Archive" titles.
bool QHGalleryViewController::noteFlag(const QUuid &noteID, const std::function<bool(const QHNote &)> &flag) const
{
    const std::shared_ptr<QHModelStore> store = currentStore();
    if (!store)
        return false;
    try {
        QHModelContext context(store);
        const std::shared_ptr<QHNote> note = fetchNote(context, noteID);
        return note && flag(*note);
    } catch (const std::exception &) {
        return false;
    }
}

// Collects the distinct roles among the notes, in lower case. A note that is missing, has no role
// or has an unknown one adds nothing, so an empty set means no known role was found.
QSet<QString> QHGalleryViewController::manuscriptRoles(const QList<QUuid> &noteIDs) const
{
    QSet<QString> roles;
    const std::shared_ptr<QHModelStore> store = currentStore();
    if (!store)
        return roles;
    try {
        QHModelContext context(store);
        for (const QUuid &id : noteIDs) {
            const std::shared_ptr<QHNote> note = fetchNote(context, id);
            if (!note)
                continue;
            // Lowered before the check so that a hand-typed "Chapter" in the front matter would
            // compare equal to a role value "chapter".
            const QString role = note->userProperties().value(roleKey).toLower();
            if (!role.isEmpty() && isKnownRole(role))
                roles.insert(role);
        }
    } catch (const std::exception &) {
    }
    return roles;
}

// Rebuilds the menu from nothing each time, because titles, check marks and targets depend on the
// current selection. Without targets it leaves the menu empty, which showContextMenu takes as the
// sign not to open it.
void QHGalleryViewController::fillContextMenu(QMenu *menu)
{
    menu->clear();
    const QList<QUuid> targets = menuTargetNoteIDs();
    if (targets.isEmpty())
        return;
    const qsizetype n = targets.size();
    // Commands on several notes carry the count: three targets give "Archive (3)", one target
    // gives no suffix.
    const QString suffix = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
    // Each item carries its action name and, where needed, a value. The slot captures both by
    // value because it runs long after this function and its locals are gone.
    const auto add = [&](const QString &title, const QString &action, const QVariant &represented = {}) {
        QAction *item = menu->addAction(title);
        item->setData(action);
        connect(item, &QAction::triggered, this, [this, action, represented] { runMenuCommand(action, represented); });
        return item;
    };
    // The trash has a menu of its own and returns early, so none of the commands for live notes
    // are offered there.
    if (m_currentFilter.kind() == QHDocListFilter::Kind::trash) {
        add(QStringLiteral("Restore") + suffix, QStringLiteral("galleryRestoreFromTrash:"));
        add(QStringLiteral("Delete Permanently") + suffix, QStringLiteral("galleryPermanentlyDelete:"));
        menu->addSeparator();
        add(QStringLiteral("Select All"), QStringLiteral("gallerySelectAll:"));
        add(QStringLiteral("Empty Trash…"), QStringLiteral("galleryEmptyTrash:"));
        return;
    }
    const QHDocListCommands::NoteServices &services = QHDocListCommands::noteServices();
    if (n == 1) {
        const QUuid t = targets.first();
        const QVariant id = QVariant::fromValue(t);
        // Enabled only when the service is installed and its check agrees; a check that is not
        // installed counts as agreement.
        add(QStringLiteral("Open in New Window"), QStringLiteral("galleryOpenInNewWindow:"), id)
            ->setEnabled(services.openInNewWindow && (!services.canOpenInNewWindow || services.canOpenInNewWindow()));
        add(QStringLiteral("Copy Link"), QStringLiteral("galleryCopyLink:"), id);
        menu->addSeparator();
        // With one note the title can tell its present state, so a single toggle is enough.
        // Several notes may differ, so the other branch offers both directions as separate
        // commands.
        add(noteFlag(t, [](const QHNote &note) { return note.isFavourite(); })
                ? QStringLiteral("Remove from Favourites")
                : QStringLiteral("Add to Favourites"),
            QStringLiteral("galleryToggleFavourite:"), id);
        add(noteFlag(t, [](const QHNote &note) { return note.isBook(); }) ? QStringLiteral("Unmark as Book")
                                                                          : QStringLiteral("Mark as Book"),
            QStringLiteral("galleryToggleMarkAsBook:"), id);
        add(noteFlag(t, [](const QHNote &note) { return note.status() == QStringLiteral("archived"); })
                ? QStringLiteral("Unarchive")
                : QStringLiteral("Archive"),
            QStringLiteral("galleryToggleArchive:"), id);
        menu->addSeparator();
        // Carries no id: runMenuCommand asks for the targets again, which for one note gives the
        // same note as long as the selection and clicked row stand.
        add(QStringLiteral("Move to Trash"), QStringLiteral("galleryMoveToTrash:"));
    } else {
        add(QStringLiteral("Add to Favourites") + suffix, QStringLiteral("galleryAddToFavourites:"));
        add(QStringLiteral("Remove from Favourites") + suffix, QStringLiteral("galleryRemoveFromFavourites:"));
        menu->addSeparator();
        add(QStringLiteral("Archive") + suffix, QStringLiteral("galleryArchiveSelected:"));
        add(QStringLiteral("Unarchive") + suffix, QStringLiteral("galleryUnarchiveSelected:"));
        menu->addSeparator();
        add(QStringLiteral("Move to Trash") + suffix, QStringLiteral("galleryMoveToTrash:"));
        add(QStringLiteral("Select All"), QStringLiteral("gallerySelectAll:"));
    }
    // Roles are offered only in a tag's list under manual sort; every other list ends its menu
    // here.
    if (m_currentSort != QHDocSortOrder::manual || m_currentFilter.kind() != QHDocListFilter::Kind::tag)
        return;
    menu->addSeparator();
    // A disabled item that serves as the heading for the roles below.
    menu->addAction(QStringLiteral("Assign Manuscript Role") + suffix)->setEnabled(false);
    menu->addSeparator();
    const QSet<QString> roles = manuscriptRoles(targets);
    for (const auto &[title, value] : QHDocListCommands::manuscriptRoles()) {
        QAction *item = add(title, QStringLiteral("setManuscriptRole:"), value);
        item->setCheckable(true);
        // Checked only when this is the sole role found. If the targets hold two different roles,
        // the set has two members and no role is checked.
        item->setChecked(roles == QSet<QString> { value });
    }
    menu->addSeparator();
    QAction *none = add(QStringLiteral("None (Remove Role)"), QStringLiteral("clearManuscriptRole:"));
    none->setCheckable(true);
    none->setChecked(roles.isEmpty());
}

// The row argument is ignored because menuTargetNoteIDs asks the view for the clicked row itself.
// The point arrives in viewport coordinates and the menu needs global ones.
void QHGalleryViewController::showContextMenu(const QPoint &viewportPoint, std::optional<int>)
{
    fillContextMenu(m_contextMenu);
    if (!m_contextMenu->isEmpty())
        m_contextMenu->exec(m_collectionView->viewport()->mapToGlobal(viewportPoint));
}

void QHGalleryViewController::showReport(const QHNoteWriteReport &report)
{
    if (const auto &show = QHDocListCommands::noteServices().showReport)
        show(report, window());
}

// Runs the command an item names. Commands from the single-note part carry the note's id; the
// others call menuTargetNoteIDs at the moment of the click. A command whose service is not
// installed does nothing, and so does an unknown name.
void QHGalleryViewController::runMenuCommand(const QString &action, const QVariant &represented)
{
    const QHDocListCommands::NoteServices &services = QHDocListCommands::noteServices();
    // Anything other than a QUuid becomes a null id, which the single-note commands below refuse.
    const QUuid id = represented.typeId() == QMetaType::QUuid ? represented.toUuid() : QUuid();
    if (action == QStringLiteral("galleryOpenInNewWindow:")) {
        if (!id.isNull() && services.openInNewWindow)
            services.openInNewWindow(id);
    } else if (action == QStringLiteral("galleryCopyLink:")) {
        if (!id.isNull() && services.copyLinks)
            services.copyLinks({ id });
    } else if (action == QStringLiteral("galleryToggleFavourite:")) {
        if (!id.isNull() && services.toggleFavourite)
            showReport(services.toggleFavourite(id));
    } else if (action == QStringLiteral("galleryToggleMarkAsBook:")) {
        if (!id.isNull() && services.toggleBook)
            showReport(services.toggleBook(id));
    } else if (action == QStringLiteral("galleryToggleArchive:")) {
        // The flag is read again at the click, so the toggle follows the stored state and not the
        // title the menu was built with.
        if (!id.isNull())
            archive(
                { id }, !noteFlag(id, [](const QHNote &note) { return note.status() == QStringLiteral("archived"); }));
    } else if (action == QStringLiteral("galleryAddToFavourites:")
        || action == QStringLiteral("galleryRemoveFromFavourites:")) {
        // One branch serves both commands; the action name supplies the value to set.
        if (services.setFavourite)
            showReport(services.setFavourite(action == QStringLiteral("galleryAddToFavourites:"), menuTargetNoteIDs()));
    } else if (action == QStringLiteral("galleryArchiveSelected:")) {
        archive(menuTargetNoteIDs(), true);
    } else if (action == QStringLiteral("galleryUnarchiveSelected:")) {
        if (services.setArchived)
            showReport(services.setArchived(false, menuTargetNoteIDs()));
    } else if (action == QStringLiteral("galleryMoveToTrash:")) {
        moveToTrash(menuTargetNoteIDs());
    } else if (action == QStringLiteral("galleryRestoreFromTrash:")) {
        if (services.restore)
            showReport(services.restore(menuTargetNoteIDs()));
    } else if (action == QStringLiteral("galleryPermanentlyDelete:")) {
        confirmPermanentDelete(menuTargetNoteIDs());
    } else if (action == QStringLiteral("galleryEmptyTrash:")) {
        confirmEmptyTrash();
    } else if (action == QStringLiteral("gallerySelectAll:")) {
        QList<int> rows;
        for (int row = 0; row < m_collectionView->galleryModel()->rowCount(); ++row)
            rows.append(row);
        m_collectionView->selectRowsQuietly(rows, false);
    } else if (action == QStringLiteral("setManuscriptRole:")) {
        if (represented.typeId() == QMetaType::QString)
            showReport(setManuscriptRole(represented.toString(), menuTargetNoteIDs()));
    } else if (action == QStringLiteral("clearManuscriptRole:")) {
        showReport(setManuscriptRole(std::nullopt, menuTargetNoteIDs()));
    }
}

// Empties the editor only if the note it shows is among those given, so work on other notes leaves
// it alone.
void QHGalleryViewController::releaseEditorIfShowingAnyOf(const QList<QUuid> &succeeded)
{
    if (!m_selectionDelegate)
        return;
    const std::optional<QUuid> shown = m_selectionDelegate->editorNoteID();
    if (!shown || !succeeded.contains(*shown))
        return;
    // The request covers the next detach, so it must come before the empty editor replaces the
    // note. In the other order the note would leave the editor with its autosave still on, after
    // its file was moved or deleted.
    m_selectionDelegate->skipAutosaveOnNextDetach();
    m_selectionDelegate->showEmptyEditor(startTypingPrompt);
}

void QHGalleryViewController::moveToTrash(const QList<QUuid> &targets)
{
    const auto &trash = QHDocListCommands::noteServices().trash;
    if (targets.isEmpty() || !trash)
        return;
    // The editor lets go only of a note the command really moved: a refused trash keeps it open.
    const QHNoteWriteReport report = trash(targets);
    releaseEditorIfShowingAnyOf(report.succeeded());
    // Separate editor windows follow the same rule as the main editor: only notes that were really
    // moved lose theirs.
    if (m_selectionDelegate)
        m_selectionDelegate->closeEditorWindows(report.succeeded());
    showReport(report);
}

// Archiving a note shown in the editor also clears the editor and moves the selection to a
// neighbour. Unarchiving only writes and reports, since showsTarget is then false.
void QHGalleryViewController::archive(const QList<QUuid> &targets, bool on)
{
    const auto &setArchived = QHDocListCommands::noteServices().setArchived;
    if (targets.isEmpty() || !setArchived)
        return;
    const std::optional<QUuid> shown = m_selectionDelegate ? m_selectionDelegate->editorNoteID() : std::nullopt;
    const bool showsTarget = on && shown && targets.contains(*shown);
    // Worked out before the write: the neighbour is found from the places of the targets in the
    // model, and they may have left the list afterwards.
    const std::optional<QUuid> next = showsTarget ? nextNoteID(targets) : std::nullopt;
    const QHNoteWriteReport report = setArchived(on, targets);
    showReport(report);
    // A refused archive leaves editor and selection as they were. Unlike the trash path, this one
    // does not ask to skip the autosave when the note leaves the editor.
    if (showsTarget && report.succeeded().contains(*shown)) {
        m_selectionDelegate->showEmptyEditor(startTypingPrompt);
        selectAfterRemoval(next);
    }
}

// Asks first and acts only on the first button. Without targets or a window to work in, it does
// nothing.
void QHGalleryViewController::confirmPermanentDelete(const QList<QUuid> &targets)
{
    if (targets.isEmpty() || !window())
        return;
    const qsizetype n = targets.size();
    const QString noun = n == 1 ? QStringLiteral("note") : QStringLiteral("notes");
    QHAlert alert;
    alert.style = QHAlert::Style::critical;
    alert.messageText = QStringLiteral("Permanently delete %1 %2?").arg(n).arg(noun);
    alert.informativeText
        = QStringLiteral("This action cannot be undone. The %1 and backing file%2 will be removed from disk.")
              .arg(noun, n == 1 ? QString() : QStringLiteral("s"));
    alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    // A modal alert runs an event loop, during which this controller can be destroyed. The guarded
    // pointer is then null, and the method must return before touching a member. Button 0 is
    // "Delete"; any other answer cancels.
    const QPointer<QHGalleryViewController> self(this);
    if (alert.runModal() != 0 || !self)
        return;
    const auto &remove = QHDocListCommands::noteServices().permanentlyDelete;
    if (!remove)
        return;
    // Windows on the targets close before the removal, so none is still open on a file while it is
    // deleted. The main editor is released afterwards, and only for a note the report lists as
    // succeeded.
    if (m_selectionDelegate)
        m_selectionDelegate->closeEditorWindows(targets);
    const QHNoteWriteReport report = remove(targets);
    releaseEditorIfShowingAnyOf(report.succeeded());
    showReport(report);
}

void QHGalleryViewController::confirmEmptyTrash()
{
    if (!window())
        return;
    QHAlert alert;
    alert.style = QHAlert::Style::critical;
    alert.messageText = QStringLiteral("Empty Trash?");
    alert.informativeText = QStringLiteral("All trashed notes will be permanently deleted. This cannot be undone.");
    alert.buttons = { QStringLiteral("Empty Trash"), QStringLiteral("Cancel") };
    // The same guard as in confirmPermanentDelete: the controller may not outlive the alert.
    const QPointer<QHGalleryViewController> self(this);
    if (alert.runModal() != 0 || !self)
        return;
    const auto &empty = QHDocListCommands::noteServices().emptyTrash;
    if (!empty)
        return;
    // Whether the shown note is in the trash has to be read before emptying. Afterwards the note
    // can no longer be found, noteFlag would answer false, and the editor would keep a deleted
    // note.
    const std::optional<QUuid> shown = m_selectionDelegate ? m_selectionDelegate->editorNoteID() : std::nullopt;
    const bool showsTrashed = shown && noteFlag(*shown, [](const QHNote &note) { return note.isTrashed(); });
    if (showsTrashed && m_selectionDelegate)
        m_selectionDelegate->closeEditorWindows({ *shown });
    const QHNoteWriteReport report = empty();
    if (showsTrashed)
        releaseEditorIfShowingAnyOf(report.succeeded());
    showReport(report);
}

// Picks the note to select once the given ones leave the list: the first remaining note after the
// topmost removed one, else the one just above it. In A B C D E, removing B and D gives C, and
// removing D and E also gives C. Removing everything, or ids that are not in the list, gives
// nullopt.
std::optional<QUuid> QHGalleryViewController::nextNoteID(const QList<QUuid> &removed) const
{
    const QList<QUuid> &ids = m_collectionView->galleryModel()->ids();
    qsizetype first = -1;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (removed.contains(ids.at(i))) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return std::nullopt;
    for (qsizetype i = first + 1; i < ids.size(); ++i) {
        if (!removed.contains(ids.at(i)))
            return ids.at(i);
    }
    // The note above cannot itself be a removed one, because first is the earliest match in the
    // list.
    return first > 0 ? std::optional<QUuid>(ids.at(first - 1)) : std::nullopt;
}

// Selects the neighbour and tells the delegate, so the editor follows the selection. With nothing
// left, tag lists and the list of all notes show their empty prompt, while other filters switch to
// all notes.
void QHGalleryViewController::selectAfterRemoval(const std::optional<QUuid> &next)
{
    if (next) {
        selectNote(*next, true);
        if (m_selectionDelegate)
            m_selectionDelegate->noteSelected(*next);
        return;
    }
    if (!m_selectionDelegate)
        return;
    using Kind = QHDocListFilter::Kind;
    const Kind kind = m_currentFilter.kind();
    if (kind == Kind::tag || kind == Kind::tagPrefix || kind == Kind::allNotes)
        m_selectionDelegate->showEmptyStatePrompt();
    else
        m_selectionDelegate->selectAllNotes();
}

// Sets or clears the role on each note, where nullopt and an empty string both mean clear. The
// file is written before the note's row, so a failed write leaves that row unchanged and is
// reported, and the loop goes on with the next note. Notes that cannot be found are skipped
// without an entry in the report.
QHNoteWriteReport QHGalleryViewController::setManuscriptRole(
    const std::optional<QString> &role, const QList<QUuid> &noteIDs)
{
    QHNoteWriteReport report(QStringLiteral("change the role of"));
    if (noteIDs.isEmpty())
        return report;
    const bool clearing = !role || role->isEmpty();
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        for (const QUuid &id : noteIDs) {
            const std::shared_ptr<QHNote> note = fetchNote(*context, id);
            if (!note)
                continue;
            // The changed copy is the full property map, and it goes to both the file and the row,
            // so the two agree on all properties and not just on the role.
            QMap<QString, QString> properties = note->userProperties();
            if (clearing)
                properties.remove(roleKey);
            else
                properties.insert(roleKey, *role);
            // A note without a file skips the front matter and has only its row updated.
            const std::optional<QString> url = note->fileURL();
            if (url) {
                try {
                    QHFrontMatterRouter::route(id, *url, true, [url, properties](const QHFileFrontMatter &frontMatter) {
                        QHFileFrontMatter changed
                            = QHFrontMatterRouter::withNoteFlags(frontMatter, *url, std::nullopt, std::nullopt);
                        changed.userProperties = properties;
                        return changed;
                    });
                } catch (const std::exception &error) {
                    report.fail(id, note->title(), error);
                    continue;
                }
            }
            note->setUserProperties(properties);
            report.succeed(id);
        }
        // One save covers all the rows changed in the loop.
        try {
            context->save();
        } catch (const std::exception &) {
        }
    } catch (const std::exception &) {
    }
    // Posted even when some or all notes failed, so listeners reload either way; only an empty id
    // list returns before this point.
    QHNotificationCenter::defaultCenter().post(QHDocument::tagsChangedNotification);
    return report;
}
