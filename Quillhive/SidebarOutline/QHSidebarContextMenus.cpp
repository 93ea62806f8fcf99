/*
 * Builds the sidebar's context menus and carries out the commands behind them, for saved queries,
 * tags, database views, whiteboards and external folders. titles() chooses the entries from the
 * item's kind, and fill() gives each one its work, telling entries apart by position or by opening
 * words, so the two must be changed together. The work runs on a click and holds the controller
 * through a QPointer, as the controller may be gone by then. Edits to queries, tag icons and
 * external folders go to shared stores first, after which a notice or a reload refreshes the
 * sidebar.
 */
#include "QHSidebarContextMenus.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHCore/Outlines/QHBikedPackage.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHPlatform/QHFileManager.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHXdgFolders.h"
#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/SidebarOutline/QHCollectionActions.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Sidebar/QHQueryBuilderPopover.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "Quillhive/SidebarOutline/QHSidebarSources.h"
#include "Quillhive/SidebarOutline/QHSidebarTagActions.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHAlertSheet.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Kind = SidebarItem::Kind;

QString quoted(const QString &before, const QString &name, const QString &after)
{
    // quoted("Delete ", "Work", "?") gives Delete “Work”?, so the caller supplies any space before
    // the name.
    return before + QStringLiteral("\u201c") + name + QStringLiteral("\u201d") + after;
}

void showIconPicker(QHContainerOutlineViewController *controller, const SidebarItem &item,
    const std::optional<QString> &symbol, const std::optional<QString> &tint, QHIconSelection onSelection)
{
    auto *picker = new QHIconPickerPopover(symbol, tint, controller);
    // The picker deletes itself on closing, so no pointer to it may be kept after this function.
    // The callback is set before the picker is shown, so that no choice can arrive without a
    // receiver.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->onSelection = std::move(onSelection);
    // The row is looked up from the item at the moment of showing, because an index kept from an
    // earlier time may not survive a reload.
    const QModelIndex index = controller->indexOf(item);
    picker->showRelativeTo(
        controller->outlineView()->visualRect(index), controller->outlineView()->viewport(), Qt::RightEdge);
}

} // namespace

namespace {

// The view's file goes; the store's notice reloads the sidebar. An open window no longer saves it.
void deleteDatabaseView(QHSidebarSources &sources, const SidebarItem &item, QWidget *window)
{
    // Without a window there is nothing to attach the question to, and nothing is deleted unasked.
    if (!window)
        return;
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = QStringLiteral("Delete “") + item.name() + QStringLiteral("”?");
    // An empty answer is read as not open here, while fill() treats it differently and leaves the
    // Delete entry disabled.
    alert.informativeText = sources.isShowingDatabaseView(item.id()).value_or(false)
        ? QStringLiteral("This database view is open in the Notes Database window. It will be permanently deleted, "
                         "and that window will no longer save it.")
        : QStringLiteral("This database view will be permanently deleted.");
    alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    // The callback gets a copy of the id alone, so it does not depend on the item or the sources
    // outliving this call.
    const QUuid id = item.id();
    qhBeginAlertSheet(alert, window, [id](int answer) {
        // The answer is an index into the buttons above: 0 is Delete, and any other value leaves
        // the view alone.
        if (answer != 0)
            return;
        try {
            QHDatabaseViewStore::shared().remove(id);
        } catch (const std::exception &error) {
            qWarning("database view not deleted: %s", error.what());
        }
    });
}

} // namespace

// An empty string in the list stands for a separator and still takes up a position. fill() relies
// on both the positions and the opening words, so reordering or rewording an entry here can attach
// the wrong work to it.
QStringList QHSidebarContextMenus::titles(const SidebarItem &item, bool isBuiltInQuery, bool showsBindManuscript)
{
    const QString ellipsis = QStringLiteral("\u2026");
    switch (item.kind()) {
    case Kind::favourites:
        return { QStringLiteral("New Query") + ellipsis };
    case Kind::savedQuery: {
        QStringList titles { QStringLiteral("Choose Icon") + ellipsis,
            quoted(QStringLiteral("Duplicate "), item.name(), {}) };
        // A built-in query keeps only its first two entries. Any other query has seven positions:
        // icon, duplicate, separator, edit, rename, separator, delete.
        if (!isBuiltInQuery)
            titles << QString() << quoted(QStringLiteral("Edit "), item.name(), ellipsis)
                   << quoted(QStringLiteral("Rename "), item.name(), ellipsis) << QString()
                   << quoted(QStringLiteral("Delete "), item.name(), {});
        return titles;
    }
    case Kind::databaseViews:
        return { QStringLiteral("New Database View") + ellipsis };
    case Kind::databaseView:
        return { quoted(QStringLiteral("Delete "), item.name(), {}) };
    case Kind::whiteboards:
        return { QStringLiteral("New Whiteboard") + ellipsis };
    case Kind::whiteboard:
        return { QStringLiteral("Open"), QStringLiteral("Rename") + ellipsis, QStringLiteral("Delete") + ellipsis };
    case Kind::sampleWhiteboard:
        return { QStringLiteral("Open") };
    case Kind::tagNode: {
        QStringList titles { QStringLiteral("Choose Icon") + ellipsis,
            quoted(QStringLiteral("Rename "), item.path(), ellipsis) };
        // With the separator at position 2 the manuscript entry lands at 3, which is why fill()
        // finds it by its title rather than by position.
        if (showsBindManuscript)
            titles << QString() << QStringLiteral("Bind Manuscript") + ellipsis;
        return titles;
    }
    case Kind::sectionHeader:
        // Only the external files header has a menu. The empty list for the other headers makes
        // the view skip its menu altogether.
        if (item.section() != SidebarSection::externalFiles)
            return {};
        return { QStringLiteral("Add Folder") + ellipsis };
    case Kind::externalAddFolder:
        return { QStringLiteral("Add Folder") + ellipsis };
    case Kind::externalFolder:
        return { QStringLiteral("New File") + ellipsis, QString(),
            quoted(QStringLiteral("Rename "), item.name(), ellipsis), QStringLiteral("Show in File Manager"),
            QStringLiteral("Refresh"), QString(),
            quoted(QStringLiteral("Remove "), item.name(), QStringLiteral(" from Sidebar")) };
    case Kind::externalDir:
        // A subfolder has no entry of its own in the folder store: it is addressed by the folder's
        // id plus a relative path. Rename, refresh and remove are therefore offered on the
        // external folder only.
        return { QStringLiteral("New File") + ellipsis, QStringLiteral("Show in File Manager") };
    case Kind::externalUnavailable:
        return { quoted(QStringLiteral("Remove "), item.name(), QStringLiteral(" from Sidebar")) };
    default:
        return {};
    }
}

// True only for a tag with no tags below it that is carried by at least one note outside the
// trash. If the tags can't be fetched, the notes alone decide; if the notes can't be fetched, the
// answer is false.
bool QHSidebarContextMenus::showsBindManuscript(const QString &tagPath)
{
    std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    // The slash keeps mere namesakes out: for "novel", the tag "novel/draft" lies below it, but
    // "novels" does not.
    const QString below = tagPath + u'/';
    try {
        for (const auto &tag : context->fetch<QHTag>()) {
            if (tag->text().startsWith(below))
                return false;
        }
    } catch (const QHModelError &) {
    }
    try {
        for (const auto &note :
            context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("isTrashed"), false), {}, {} })) {
            if (note->tagRanks().contains(tagPath))
                return true;
        }
    } catch (const QHModelError &) {
    }
    return false;
}

void QHSidebarContextMenus::renameQuery(
    const SidebarItem &item, const QString &newName, QHContainerOutlineViewController *controller)
{
    // The query is loaded afresh, so that only its name changes and edits made since the row was
    // drawn are kept. A query that is gone, or a name of nothing but spaces, ends the rename
    // without a save or a notice.
    auto query = QHQueryStore::shared().load(item.id());
    const QString name = QHUnicode::trimmedWhitespace(newName);
    if (!query || name.isEmpty())
        return;
    query->name = name;
    try {
        QHQueryStore::shared().save(*query);
    } catch (const std::exception &) {
    }
    QHNotificationCenter::defaultCenter().post(qhQueriesChanged);
    // fill() passes a QPointer that may have been cleared while the name dialog was open, so a
    // null controller is valid here and comes after the save.
    if (controller)
        controller->reloadSidebar();
}

void QHSidebarContextMenus::duplicateQuery(const SidebarItem &item, QHContainerOutlineViewController *controller)
{
    auto query = QHQueryStore::shared().load(item.id());
    if (!query)
        return;
    // Queries are loaded and removed by id, so the copy needs a new one to exist beside the
    // original. fill() also asks the store by id whether a query is built in, so the copy of a
    // built-in query can be edited, renamed and deleted; the flag copied from the original is
    // cleared to match.
    query->id = QUuid::createUuid();
    query->name += QStringLiteral(" copy");
    query->createdDate = QDateTime::currentDateTimeUtc();
    query->isBuiltIn.reset();
    try {
        QHQueryStore::shared().save(*query);
    } catch (const std::exception &) {
    }
    QHNotificationCenter::defaultCenter().post(qhQueriesChanged);
    if (controller)
        controller->revealSavedQuery(query->id);
}

void QHSidebarContextMenus::deleteQuery(const SidebarItem &item, QHContainerOutlineViewController *controller)
{
    Q_UNUSED(controller);
    QHAlert alert;
    alert.messageText = quoted(QStringLiteral("Delete "), item.name(), QStringLiteral("?"));
    alert.informativeText = QStringLiteral("This saved query will be permanently deleted.");
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    // runModal() blocks until a button is chosen and returns its position in the list, so only 0,
    // Delete, goes on.
    if (alert.runModal() != 0)
        return;
    try {
        QHQueryStore::shared().remove(item.id());
    } catch (const std::exception &) {
    }
    // The controller is not used, so this notice is the method's only signal that the list of
    // queries must be refreshed.
    QHNotificationCenter::defaultCenter().post(qhQueriesChanged);
}

void QHSidebarContextMenus::setTagIcon(
    const QString &path, const std::optional<QString> &symbol, const std::optional<QString> &tint)
{
    // The icon is kept both in the icon store and in the tag's record. The tag menu reads the
    // record first, so a record left unchanged would go on hiding the new choice in the store.
    QHTagIconStore::shared().set(path, symbol, tint);
    std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    try {
        for (const auto &tag : context->fetch<QHTag>()) {
            // The path must match in full, so tags below it keep their own icons. A path without a
            // record gets the store's entry alone, and the context is not saved.
            if (tag->text() == path) {
                tag->setSymbolName(symbol);
                tag->setTintColorName(tint);
                context->save();
                break;
            }
        }
    } catch (const std::exception &) {
    }
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
}

// The controller must not be null, as its window is read at once; contextMenuEvent() checks this
// before calling.
void QHSidebarContextMenus::fill(QMenu &menu, const SidebarItem &item, QHContainerOutlineViewController *controller)
{
    const bool builtIn = item.kind() == Kind::savedQuery && QHQueryStore::isBuiltIn(item.id());
    // The check may fetch the tags and the notes, so the kind is tested first and other rows don't
    // pay for it.
    const bool bind = item.kind() == Kind::tagNode && showsBindManuscript(item.path());
    const QStringList entries = titles(item, builtIn, bind);
    const auto sources = QHSidebarSources::registered();
    QPointer<QHContainerOutlineViewController> self(controller);
    QWidget *window = controller->window();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].isEmpty()) {
            menu.addSeparator();
            continue;
        }
        // Qt reads an ampersand in an action's text as a shortcut mark, so a name holding one has
        // to be escaped. The tests below use the plain title from the list.
        QAction *action = menu.addAction(QHMenuText::escaped(entries[i]));
        // Stays empty unless a branch below sets it, and an empty function is what disables the
        // entry at the end of the loop.
        std::function<void()> work;
        const QString &title = entries[i];
        switch (item.kind()) {
        case Kind::favourites:
            work = [self] {
                if (self)
                    self->presentNewQueryBuilder();
            };
            break;
        case Kind::savedQuery:
            if (i == 0) {
                work = [self, item] {
                    const auto query = QHQueryStore::shared().load(item.id());
                    if (!query || !self)
                        return;
                    showIconPicker(self, item, query->symbolName, query->tintColorName,
                        [self, item](const std::optional<QString> &symbol, const std::optional<QString> &tint) {
                            // The query is loaded a second time because it may have been edited or
                            // deleted while the picker was open. Writing back the first copy would
                            // undo such an edit, so only the symbol and tint are replaced in the
                            // fresh one.
                            auto loaded = QHQueryStore::shared().load(item.id());
                            if (!loaded)
                                return;
                            loaded->symbolName = symbol;
                            loaded->tintColorName = tint;
                            try {
                                QHQueryStore::shared().save(*loaded);
                            } catch (const std::exception &) {
                            }
                            if (self)
                                self->reloadSidebar();
                        });
                };
            } else if (title.startsWith(QStringLiteral("Duplicate"))) {
                work = [self, item] { duplicateQuery(item, self); };
            } else if (title.startsWith(QStringLiteral("Edit"))) {
                work = [self, item] {
                    const auto query = QHQueryStore::shared().load(item.id());
                    if (!query || !self)
                        return;
                    // The popover outlives this lambda and deletes itself on closing. Its save
                    // callback therefore holds the controller weakly and does nothing once the
                    // controller is gone.
                    auto *popover = new QHQueryBuilderPopover(self);
                    popover->setAttribute(Qt::WA_DeleteOnClose);
                    popover->editingQuery = query;
                    QPointer<QHContainerOutlineViewController> weak = self;
                    popover->onSave = [weak](const QHSavedQuery &saved) {
                        if (weak)
                            weak->revealSavedQuery(saved.id);
                    };
                    popover->showRelativeTo(self->outlineView()->visualRect(self->indexOf(item)),
                        self->outlineView()->viewport(), Qt::RightEdge);
                };
            } else if (title.startsWith(QStringLiteral("Rename"))) {
                work = [self, item, window] {
                    // This load only checks that the query still exists before the user is asked.
                    // renameQuery() loads it again after the dialog, when it may have changed.
                    if (!QHQueryStore::shared().load(item.id()) || !window)
                        return;
                    bool ok = false;
                    const QString text = QInputDialog::getText(window, QStringLiteral("Rename Query"),
                        QStringLiteral("Enter a new name:"), QLineEdit::Normal, item.name(), &ok);
                    if (ok)
                        renameQuery(item, text, self);
                };
            } else {
                // Whatever is left at this point is the Delete entry, so a new entry for saved
                // queries needs its own branch above this one.
                work = [self, item] { deleteQuery(item, self); };
            }
            break;
        case Kind::tagNode:
            if (i == 0) {
                work = [self, item] {
                    if (!self)
                        return;
                    const auto record = self->tagRecordsByText.value(item.path());
                    const auto stored = QHTagIconStore::shared().entry(item.path());
                    std::optional<QString> symbol = record ? record->symbolName() : std::nullopt;
                    std::optional<QString> tint = record ? record->tintColorName() : std::nullopt;
                    // The store fills each gap separately: a record with a symbol but no tint
                    // keeps its symbol and takes the tint from the store.
                    if (!symbol && stored)
                        symbol = stored->symbolName;
                    if (!tint && stored)
                        tint = stored->tintColorName;
                    showIconPicker(self, item, symbol, tint,
                        [self, item](const std::optional<QString> &s, const std::optional<QString> &t) {
                            setTagIcon(item.path(), s, t);
                            if (self)
                                self->reloadSidebar();
                        });
                };
            } else if (i == 1) {
                work = [item, window] { QHSidebarTagActions::renameTag(item.path(), window); };
            } else if (title.startsWith(QStringLiteral("Bind Manuscript")) && controller->delegate
                && controller->delegate->canBindManuscript()) {
                // The delegate was tested while the menu was built and is tested again on the
                // click, since it may have been cleared in between. If it can't bind manuscripts,
                // the entry is shown but disabled.
                work = [self, item] {
                    if (self && self->delegate)
                        self->delegate->bindManuscript(item.path());
                };
            }
            break;
        case Kind::databaseViews:
            work = [sources, window] { sources->promptNewDatabaseView(window); };
            break;
        case Kind::databaseView:
            // This tests whether there is an answer at all, not whether the view is open. A closed
            // view, whose answer is false, can still be deleted; an empty answer leaves the entry
            // disabled.
            if (sources->isShowingDatabaseView(item.id()))
                work = [sources, item, window] { deleteDatabaseView(*sources, item, window); };
            break;
        case Kind::whiteboards:
            work = [sources, window] { sources->promptNewWhiteboard(window); };
            break;
        case Kind::whiteboard:
            // The positions match the three whiteboard titles, Open, Rename and Delete, which have
            // no separator between them.
            if (i == 0)
                work = [sources, item] { sources->openWhiteboard({ item.path(), item.name() }); };
            else if (i == 1)
                work = [sources, item, window] { sources->renameWhiteboard({ item.path(), item.name() }, window); };
            else if (i == 2)
                work = [sources, item, window] { sources->deleteWhiteboard({ item.path(), item.name() }, window); };
            break;
        case Kind::sampleWhiteboard:
            // The sample is looked up by name on the click, and nothing opens if it isn't found.
            work = [sources, item] {
                if (const auto file = sources->sampleWhiteboard(item.name()))
                    sources->openWhiteboard(*file);
            };
            break;
        // A header reaches this point only if it is the external files one, since titles() gives
        // the others no entries; it can share the work of the add row.
        case Kind::sectionHeader:
        case Kind::externalAddFolder:
            work = [self] { QHExternalFolderActions::addFolder(self); };
            break;
        case Kind::externalFolder:
        case Kind::externalDir:
        case Kind::externalUnavailable: {
            const QUuid folderID = item.id();
            // An empty path means the external folder itself. A subfolder's item has the folder's
            // id and its own path below that folder.
            const QString relativePath = item.kind() == Kind::externalDir ? item.path() : QString();
            if (title.startsWith(QStringLiteral("New File"))) {
                work = [self, folderID, relativePath] {
                    QHExternalFolderActions::newFile(self, folderID, relativePath);
                };
            } else if (title == QStringLiteral("Show in File Manager")) {
                work = [folderID, relativePath] {
                    QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
                    // The folder is resolved on the click rather than while the menu is built, so
                    // one that was removed or can't be resolved by then is left alone.
                    const auto folder = store.folder(folderID);
                    const auto url = folder ? store.resolvedURL(*folder) : std::nullopt;
                    if (url)
                        QHFileManager::showItems({ relativePath.isEmpty() ? *url : QDir(*url).filePath(relativePath) });
                };
            } else if (title == QStringLiteral("Refresh")) {
                work = [self] { QHExternalFolderActions::flush(self); };
            } else if (title.startsWith(QStringLiteral("Rename"))) {
                work = [self, item, window] {
                    if (!window)
                        return;
                    bool ok = false;
                    const QString text = QInputDialog::getText(window, QStringLiteral("Rename Folder"),
                        QStringLiteral("Enter a new name:"), QLineEdit::Normal, item.name(), &ok);
                    if (!ok)
                        return;
                    QHExternalFoldersStore::shared().renameFolder(item.id(), text);
                    QHExternalFolderActions::flush(self);
                };
            } else if (title.startsWith(QStringLiteral("Remove"))) {
                work = [self, item] {
                    QHAlert alert;
                    alert.messageText
                        = QStringLiteral("Remove “") + item.name() + QStringLiteral("” from External Files?");
                    alert.informativeText = QStringLiteral(
                        "This only disconnects the folder from Quillhive’ External Files. Your files stay exactly "
                        "where they are on disk — nothing is deleted.");
                    alert.buttons = { QStringLiteral("Remove"), QStringLiteral("Cancel") };
                    if (alert.runModal() != 0)
                        return;
                    QHExternalFoldersStore::shared().removeFolder(item.id());
                    QHExternalFolderActions::flush(self);
                };
            }
            break;
        }
        default:
            break;
        }
        // Work that belongs to a part not registered here stays disabled.
        action->setEnabled(bool(work));
        // The action is both sender and context, so the connection ends with the action, which the
        // menu owns.
        if (work)
            QObject::connect(action, &QAction::triggered, action, work);
    }
}

namespace {

using FileType = QHExternalFolderActions::FileType;

// Links resolved where the path exists, "." and ".." removed, no trailing "/".
QString standardized(const QString &path)
{
    // canonicalFilePath() is empty for a path that doesn't exist, so the absolute path stands in:
    // a missing "/a/b/../c/" becomes "/a/c".
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(resolved.isEmpty() ? QDir(path).absolutePath() : resolved);
}

// The other path is the folder or lies below it.
bool isInsideOrSame(const QString &other, const QString &folder)
{
    // The closing slash keeps siblings apart: "/home/notes2" is not inside "/home/notes". The root
    // already ends in one, and a second would match nothing.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return other == folder || other.startsWith(prefix);
}

const QStringList &knownFileExtensions()
{
    static const QStringList extensions { QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("txt"),
        QStringLiteral("bike"), QStringLiteral("html"), QStringLiteral("biked"), QStringLiteral("htmld") };
    return extensions;
}

QString quotedName(const QString &name)
{
    return QStringLiteral("\u201c") + name + QStringLiteral("\u201d");
}

} // namespace

QString QHExternalFolderActions::extension(FileType type)
{
    // Each extension returned here is one that kindOf() maps back to the same type, which a new
    // type should keep to.
    switch (type) {
    case FileType::bike:
        return QStringLiteral("bike");
    case FileType::biked:
        return QStringLiteral("biked");
    case FileType::markdown:
        break;
    }
    return QStringLiteral("md");
}

QString QHExternalFolderActions::popUpTitle(FileType type)
{
    switch (type) {
    case FileType::bike:
        return QStringLiteral("Bike Outline (.bike)");
    case FileType::biked:
        return QStringLiteral("Bike Outline with Attachments (.biked)");
    case FileType::markdown:
        break;
    }
    return QStringLiteral("Markdown (.md)");
}

std::optional<FileType> QHExternalFolderActions::kindOf(const QString &extension)
{
    // Expects the extension without its dot, in any case: "MD" is markdown, while ".md" is unknown
    // and gives nothing.
    const QString ext = extension.toLower();
    if (ext == u"md" || ext == u"markdown" || ext == u"txt")
        return FileType::markdown;
    if (ext == u"bike" || ext == u"html")
        return FileType::bike;
    if (ext == u"biked" || ext == u"htmld")
        return FileType::biked;
    return std::nullopt;
}

QList<FileType> QHExternalFolderActions::offered(const QStringList &extensions)
{
    bool markdown = false;
    bool outline = false;
    for (const QString &ext : extensions) {
        // The conditional picks which of the two flags to set, so both outline kinds count as one.
        // Unknown extensions set neither.
        if (const auto kind = kindOf(ext))
            (*kind == FileType::markdown ? markdown : outline) = true;
    }
    if (markdown && !outline)
        return { FileType::markdown };
    if (outline && !markdown)
        return { FileType::bike, FileType::biked };
    // Reached when the list holds both families or neither: { "md", "bike" } and an empty list
    // both offer all three types, while { "txt" } offers markdown only.
    return { FileType::markdown, FileType::bike, FileType::biked };
}

QString QHExternalFolderActions::cleanedFileName(const QString &typed)
{
    QString name = QHUnicode::trimmedWhitespaceAndNewlines(typed);
    // Slashes and colons become hyphens, so a typed name can't lead into another folder: "Plan/2:
    // draft.md" becomes "Plan-2- draft.md", and then "Plan-2- draft" once the extension is cut.
    name.replace(u'/', u'-').replace(u'\\', u'-').replace(u':', u'-');
    const QString lower = name.toLower();
    for (const QString &ext : knownFileExtensions()) {
        // The dot is part of the test, so ".biked" is not mistaken for ".bike". Only one extension
        // is cut: "a.md.txt" leaves "a.md", and ".md" alone leaves an empty name.
        if (lower.endsWith(u'.' + ext)) {
            name.chop(ext.size() + 1);
            break;
        }
    }
    // Cutting the extension can bare a space, as in "Plan .md", so the name is trimmed again.
    return QHUnicode::trimmedWhitespace(name);
}

// Returns the reason to show the user, or nothing if the folder may be added.
std::optional<QString> QHExternalFolderActions::rejection(const QString &folder)
{
    // Both sides of each path comparison below are standardized, so a link to a collection is
    // judged by where it leads.
    const QString chosen = standardized(folder);
    QHCollectionStore &collections = QHCollectionStore::shared();
    if (collections.isURLInsideAnyCollection(chosen))
        return QStringLiteral("That folder is inside a Quillhive collection. Files there are already Quillhive notes "
                              "\u2014 choose a folder outside your collections.");
    for (const QHCollectionRecord &record : collections.collections()) {
        // This is the reverse of the check above: choosing "/home/docs" is refused if a collection
        // lies at "/home/docs/notes".
        if (isInsideOrSame(standardized(record.path), chosen))
            return QStringLiteral("That folder contains a Quillhive collection (") + quotedName(record.name)
                + QStringLiteral("). Choose a folder that doesn\u2019t hold a collection.");
    }
    const QString data = standardized(QHXdgFolders::applicationDataDirectory());
    // Tested both ways, so neither a folder within the data folder nor one that encloses it can be
    // added.
    if (isInsideOrSame(chosen, data) || isInsideOrSame(data, chosen))
        return QStringLiteral("That\u2019s Quillhive\u2019 own data folder. Choose a different folder.");
    return std::nullopt;
}

// No value means the file was made, an empty string that the name came to nothing, and any other
// text is the error to show. newFile() recognises a taken name by the opening words "A file
// named", so the messages below must keep them.
std::optional<QString> QHExternalFolderActions::createFile(
    const QString &directory, const QString &typedName, FileType type)
{
    const QString name = cleanedFileName(typedName);
    if (name.isEmpty())
        return QString();
    const QString fileName = name + u'.' + extension(type);
    const QString path = QDir(directory).filePath(fileName);
    // exists() follows links and is false for one whose target is missing; the second test catches
    // that link, whose name is taken all the same.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return QStringLiteral("A file named ") + quotedName(fileName) + QStringLiteral(" already exists");
    try {
        if (type == FileType::bike) {
            // The name may have been taken since the check above, so a refusal here is reported in
            // the same words.
            if (!QHFileCreate::exclusively(QHBikeDocument::newEmptyDocumentData(), path))
                return QStringLiteral("A file named ") + quotedName(fileName) + QStringLiteral(" already exists");
            return std::nullopt;
        }
        if (type == FileType::biked) {
            // The folder is made here and nowhere else, so that no package that exists is written into.
            if (!QDir(directory).mkdir(fileName))
                return QStringLiteral("A file named ") + quotedName(fileName) + QStringLiteral(" already exists");
            QHBikedPackage::writeText(QHBikeDocument::newEmptyDocumentData(), path);
            return std::nullopt;
        }
    } catch (const QHError &error) {
        return error.errorDescription();
    }
    QFile file(path);
    // NewOnly makes the open fail if the file has appeared meanwhile, so its content is never
    // truncated. Nothing is written: a new markdown file starts out empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    return std::nullopt;
}

void QHExternalFolderActions::flush(QHContainerOutlineViewController *controller)
{
    // Menu work passes on a QPointer that may have been cleared, so null is an ordinary case here.
    if (!controller)
        return;
    // Both are cleared before the reload, which could otherwise go by the old folder listings and
    // the old structure.
    controller->externalChildCache.clear();
    controller->structureFingerprint.clear();
    controller->reloadSidebar();
}

void QHExternalFolderActions::addFolder(QHContainerOutlineViewController *controller)
{
    QWidget *window = controller ? controller->window() : nullptr;
    QFileDialog panel(window,
        QStringLiteral("Choose a folder of Markdown or Bike files. Quillhive lists them here and edits them in place "
                       "\u2014 they\u2019re never imported into your collection."));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Add Folder"));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    const QString folder = panel.selectedFiles().first();
    // The folder is judged before the user is asked for a name, and nothing is stored until both
    // dialogs have been accepted.
    if (const auto refused = rejection(folder)) {
        QHAlert {
            QStringLiteral("Can\u2019t add that folder"), *refused, QHAlert::Style::informational, {}
        }.runModal();
        return;
    }
    bool ok = false;
    // The field starts with the last part of the path, so "/home/docs/Drafts" suggests "Drafts".
    // Only Cancel stops the addition here; an emptied name is passed on as it is.
    const QString name = QInputDialog::getText(window, QStringLiteral("Name this folder"),
        QStringLiteral("This name appears in the sidebar. You can rename it later."), QLineEdit::Normal,
        QFileInfo(folder).fileName(), &ok);
    if (!ok)
        return;
    QHExternalFoldersStore::shared().addFolder(folder, QHUnicode::trimmedWhitespaceAndNewlines(name));
    flush(controller);
}

void QHExternalFolderActions::newFile(
    QHContainerOutlineViewController *controller, const QUuid &folderID, const QString &relativePath)
{
    QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
    const auto folder = store.folder(folderID);
    const auto url = folder ? store.resolvedURL(*folder) : std::nullopt;
    // An id the store no longer knows and a folder it can't resolve end in the same message.
    if (!url) {
        QHAlert {
            QStringLiteral("Folder unavailable"),
            QStringLiteral("Quillhive couldn\u2019t access that folder. Try Remove + Add Folder again."),
            QHAlert::Style::informational, {}
        }.runModal();
        return;
    }
    const QString directory = relativePath.isEmpty() ? *url : QDir(*url).filePath(relativePath);
    QWidget *window = controller ? controller->window() : nullptr;
    QDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("New File"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("A new file will be created in:\n")
            + QHCollectionActions::abbreviatedPath(directory) + QStringLiteral("\n\nName the file and choose its type."),
        &dialog));
    auto *nameField = new QLineEdit(&dialog);
    layout->addWidget(nameField);
    auto *typePopUp = new QComboBox(&dialog);
    // The pop-up's rows are added in the order of this list, so the chosen row's index leads back
    // to its type. The empty argument asks for all three types.
    const QList<FileType> types = offered({});
    for (const FileType type : types)
        typePopUp->addItem(popUpTitle(type));
    layout->addWidget(typePopUp);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString typed = nameField->text();
    // value() falls back to markdown if the index lies outside the list.
    const FileType chosen = types.value(typePopUp->currentIndex(), FileType::markdown);
    if (const auto failure = createFile(directory, typed, chosen)) {
        // The name was empty after cleaning, so the command ends without a message, as if it had
        // been cancelled.
        if (failure->isEmpty())
            return;
        // A taken name becomes the alert's heading, with advice below it; any other failure gets a
        // general heading, with the error text as its detail.
        const bool exists = failure->startsWith(QStringLiteral("A file named"));
        QHAlert {
            exists ? *failure : QStringLiteral("Couldn\u2019t create the file"),
            exists ? QStringLiteral("Choose a different name.") : *failure, QHAlert::Style::informational, {}
        }.runModal();
        return;
    }
    // The children of external folders are cached, so the new file shows up only once that cache
    // is dropped.
    flush(controller);
}
