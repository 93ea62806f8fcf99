#pragma once
// The sidebar outline's context menu, rebuilt from the right-clicked row each time it opens, and
// the actions behind its entries for saved queries and tags. Entries whose work belongs to a part
// of the application that has not registered it are shown disabled.

#include "Quillhive/SidebarOutline/SidebarItem.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class QHContainerOutlineViewController;
class QMenu;

class QHSidebarContextMenus {
public:
    // The entry titles for the row, in order; an empty title is a separator.
    // showsBindManuscript: whether a tag row offers "Bind Manuscript…".
    static QStringList titles(const SidebarItem &item, bool isBuiltInQuery, bool showsBindManuscript);
    // Whether the tag offers "Bind Manuscript…": it has no sub-tags and a note outside the trash
    // ranks notes by it.
    static bool showsBindManuscript(const QString &tagPath);

    // Fills the menu for the row with working entries.
    static void fill(QMenu &menu, const SidebarItem &item, QHContainerOutlineViewController *controller);

    // The actions, each given the clicked row.
    static void renameQuery(
        const SidebarItem &item, const QString &newName, QHContainerOutlineViewController *controller);
    static void duplicateQuery(const SidebarItem &item, QHContainerOutlineViewController *controller);
    static void deleteQuery(const SidebarItem &item, QHContainerOutlineViewController *controller);
    static void setTagIcon(
        const QString &path, const std::optional<QString> &symbol, const std::optional<QString> &tint);
};

// The External Files section's actions: adding a folder (keeping collections and the data folder
// out), removing, renaming, showing and refreshing one, and new files in a folder level.
class QHExternalFolderActions {
public:
    enum class FileType { markdown, bike, biked };
    static QString extension(FileType type);
    static QString popUpTitle(FileType type);
    // The kind a file extension counts as (any case); none for others.
    static std::optional<FileType> kindOf(const QString &extension);
    // The kinds "New File" offers for a level holding files of these extensions.
    static QList<FileType> offered(const QStringList &extensions);
    // The typed name trimmed, "/", "\" and ":" as "-", one known extension cut from its end.
    static QString cleanedFileName(const QString &typed);

    // The sentence that refuses the folder, none when it may be added.
    static std::optional<QString> rejection(const QString &folder);
    // Makes the file in the directory; the error sentence, none when made.
    static std::optional<QString> createFile(const QString &directory, const QString &typedName, FileType type);

    static void addFolder(QHContainerOutlineViewController *controller);
    static void newFile(
        QHContainerOutlineViewController *controller, const QUuid &folderID, const QString &relativePath);
    // The listings read again and the outline rebuilt.
    static void flush(QHContainerOutlineViewController *controller);
};
