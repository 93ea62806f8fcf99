#pragma once
// The sidebar outline's context menu, rebuilt from the right-clicked row each time it opens, and
// the actions behind its entries for saved queries and tags. Entries whose work belongs to a part
// of the application that has not registered it are shown disabled.

#include "Quillhive/SidebarOutline/SidebarItem.h"

#include <QString>
#include <QStringList>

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
