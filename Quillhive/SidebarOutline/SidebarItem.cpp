/*
 * Turns sidebar data into values: the row items, the tag tree, the note filter a row selects and
 * the set of strings that stands for the outline's shape. A row fills only the fields its kind
 * uses and the rest keep their defaults, so equality and hashing can compare them all. The tree
 * comes from a map of tag path to count, and its childrenByPath map is what the filter step takes
 * to tell a parent tag from a leaf. No state is kept between calls.
 */
#include "SidebarItem.h"

#include <QCollator>

#include <algorithm>

// The check must precede the cast, since an enum class conversion accepts an int such as 3 and
// would yield a section with no enumerator. A new section needs a higher bound here as well as an
// entry in allCases.
std::optional<SidebarSection> SidebarSections::fromRawValue(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return SidebarSection(raw);
}

SidebarItem SidebarItem::sectionHeader(SidebarSection section)
{
    SidebarItem item(Kind::sectionHeader);
    item.m_section = section;
    return item;
}

SidebarItem SidebarItem::savedQuery(const QUuid &id, const QString &name)
{
    SidebarItem item(Kind::savedQuery);
    item.m_id = id;
    item.m_name = name;
    return item;
}

SidebarItem SidebarItem::databaseView(const QUuid &id, const QString &name)
{
    SidebarItem item(Kind::databaseView);
    item.m_id = id;
    item.m_name = name;
    return item;
}

SidebarItem SidebarItem::whiteboard(const QString &url, const QString &name)
{
    SidebarItem item(Kind::whiteboard);
    item.m_path = url;
    item.m_name = name;
    return item;
}

// With no id or path to tell them apart, two samples of the same name are equal items.
SidebarItem SidebarItem::sampleWhiteboard(const QString &name)
{
    SidebarItem item(Kind::sampleWhiteboard);
    item.m_name = name;
    return item;
}

SidebarItem SidebarItem::tagNode(const QString &path, const QString &name)
{
    SidebarItem item(Kind::tagNode);
    item.m_path = path;
    item.m_name = name;
    return item;
}

SidebarItem SidebarItem::externalFolder(const QUuid &id, const QString &name)
{
    SidebarItem item(Kind::externalFolder);
    item.m_id = id;
    item.m_name = name;
    return item;
}

// The id is the folder's, shared by its directories; relPath tells them apart.
SidebarItem SidebarItem::externalDir(const QUuid &folderID, const QString &relPath, const QString &name)
{
    SidebarItem item(Kind::externalDir);
    item.m_id = folderID;
    item.m_path = relPath;
    item.m_name = name;
    return item;
}

// Only the kind separates this from an externalFolder row with the same id and name, which is
// enough to make them unequal.
SidebarItem SidebarItem::externalUnavailable(const QUuid &id, const QString &name)
{
    SidebarItem item(Kind::externalUnavailable);
    item.m_id = id;
    item.m_name = name;
    return item;
}

// The kind is printed as its position in the enum, so a kind added in the middle shifts the
// numbers. The tag "work/a" reads "16 path=work/a name=a".
QString SidebarItem::debugText() const
{
    QString text = QString::number(int(m_kind));
    if (m_kind == Kind::sectionHeader)
        text += QStringLiteral(" section ") + QString::number(int(m_section));
    if (!m_id.isNull())
        text += u' ' + SidebarItems::idText(m_id);
    if (!m_path.isEmpty())
        text += QStringLiteral(" path=") + m_path;
    if (!m_name.isEmpty())
        text += QStringLiteral(" name=") + m_name;
    return text;
}

// Works in two passes: paths are cut into segments and missing nodes made, then each level is
// sorted and counts are looked up. A map holding only "work/a" = 3 gives a root "work" with count
// 0 and a child "work/a" with count 3.
SidebarTagTree SidebarTagTree::build(const QHash<QString, int> &tagNodes)
{
    SidebarTagTree tree;
    QStringList paths = tagNodes.keys();
    // Hash keys come in no fixed order. Sorting fixes the order nodes are made in, which the
    // stable sorts below keep for names that differ only in case, so "Work" stays ahead of "work".
    std::sort(paths.begin(), paths.end());
    QHash<QString, std::shared_ptr<TagTreeNode>> rootsByName;
    QList<std::shared_ptr<TagTreeNode>> roots;
    QHash<QString, std::shared_ptr<TagTreeNode>> nodesByPath;
    for (const QString &path : std::as_const(paths)) {
        // Empty segments are dropped, so a path such as "/" has none left and adds no node.
        const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
        if (segments.isEmpty())
            continue;
        std::shared_ptr<TagTreeNode> &root = rootsByName[segments.first()];
        if (!root) {
            root = std::make_shared<TagTreeNode>(TagTreeNode { segments.first(), segments.first(), {}, 0 });
            roots.append(root);
        }
        std::shared_ptr<TagTreeNode> current = root;
        QString nodePath = segments.first();
        for (qsizetype i = 1; i < segments.size(); ++i) {
            nodePath += u'/' + segments[i];
            // A node's path names it among its parent's children; the map finds it without a scan.
            std::shared_ptr<TagTreeNode> &child = nodesByPath[nodePath];
            if (!child) {
                child = std::make_shared<TagTreeNode>(TagTreeNode { segments[i], nodePath, {}, 0 });
                current->children.append(child);
            }
            // The pointer is copied before the next round, because inserting into nodesByPath may
            // rehash it and invalidate the child reference.
            current = child;
        }
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto byName = [&collator](const std::shared_ptr<TagTreeNode> &a, const std::shared_ptr<TagTreeNode> &b) {
        return collator.compare(a->name, b->name) < 0;
    };
    std::stable_sort(roots.begin(), roots.end(), byName);
    // Parents before children, iteratively: a tree of many levels must not deepen the stack.
    QList<std::shared_ptr<TagTreeNode>> pending(roots.crbegin(), roots.crend());
    while (!pending.isEmpty()) {
        const std::shared_ptr<TagTreeNode> node = pending.takeLast();
        node->noteCount = tagNodes.value(node->fullPath, 0);
        std::stable_sort(node->children.begin(), node->children.end(), byName);
        // The map holds its own list value, so the children must be sorted before this insert;
        // sorting them later would leave the map's order unsorted.
        tree.childrenByPath.insert(node->fullPath, node->children);
        for (auto it = node->children.crbegin(); it != node->children.crend(); ++it)
            pending.append(*it);
    }
    tree.roots = std::move(roots);
    return tree;
}

std::optional<QHDocListFilter> SidebarItems::filter(
    const SidebarItem &item, const QHash<QString, QList<std::shared_ptr<TagTreeNode>>> &tagChildrenByPath)
{
    using Kind = SidebarItem::Kind;
    switch (item.kind()) {
    case Kind::allNotes:
        return QHDocListFilter::allNotes();
    case Kind::untagged:
        return QHDocListFilter::untagged();
    case Kind::favouriteNotes:
        return QHDocListFilter::favourites();
    case Kind::dailyNotes:
        return QHDocListFilter::dailyNotes();
    case Kind::archived:
        return QHDocListFilter::archived();
    case Kind::trash:
        return QHDocListFilter::trash();
    case Kind::savedQuery:
        return QHDocListFilter::savedQuery(item.id());
    case Kind::tagNode:
        // A path missing from the map reads as an empty list and counts as a leaf. With "work" and
        // "work/a" in the tree, "work" filters by prefix and "work/a" by itself.
        if (!tagChildrenByPath.value(item.path()).isEmpty())
            return QHDocListFilter::tagPrefix(item.path());
        return QHDocListFilter::tag(item.path());
    default:
        return std::nullopt;
    }
}

QString SidebarItems::idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Ids and names go in together, so a rename changes the set, while a new count does not because
// only the keys of tagNodes are read. As a set it also ignores order: the same queries rearranged
// give an equal fingerprint.
QSet<QString> SidebarItems::structureFingerprint(const QHash<QString, int> &tagNodes,
    const QList<SidebarItem> &savedQueryItems, const QList<SidebarItem> &databaseViewItems,
    bool showExternalFilesSection, const QList<SidebarItem> &externalRootItems)
{
    QSet<QString> fingerprint;
    fingerprint.reserve(tagNodes.size() + savedQueryItems.size() + databaseViewItems.size() + 8);
    for (auto it = tagNodes.cbegin(); it != tagNodes.cend(); ++it)
        fingerprint.insert(it.key());
    for (const SidebarItem &item : savedQueryItems)
        if (item.kind() == SidebarItem::Kind::savedQuery)
            fingerprint.insert(QStringLiteral("q:") + idText(item.id()) + u':' + item.name());
    for (const SidebarItem &item : databaseViewItems)
        if (item.kind() == SidebarItem::Kind::databaseView)
            fingerprint.insert(QStringLiteral("v:") + idText(item.id()) + u':' + item.name());
    // The marker goes in even without folders, so that an empty section being shown or hidden
    // counts as a change. Separate prefixes do the same for a folder that becomes unavailable.
    if (showExternalFilesSection) {
        fingerprint.insert(QStringLiteral("xsection"));
        for (const SidebarItem &item : externalRootItems) {
            if (item.kind() == SidebarItem::Kind::externalFolder)
                fingerprint.insert(QStringLiteral("x:") + idText(item.id()) + u':' + item.name());
            else if (item.kind() == SidebarItem::Kind::externalUnavailable)
                fingerprint.insert(QStringLiteral("xu:") + idText(item.id()) + u':' + item.name());
        }
    }
    return fingerprint;
}
