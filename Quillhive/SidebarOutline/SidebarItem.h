#pragma once
// The rows of the sidebar outline as values, the tag tree they are built from, and the pure steps
// of a sidebar reload: the tag tree of a map of tag-path counts and the structure fingerprint that
// tells a change of the outline's shape from a change of counts alone.

#include "Quillhive/DocList/QHDocListFilter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>

enum class SidebarSection { library = 0, tags = 1, externalFiles = 2 };

namespace SidebarSections {
inline constexpr std::array<SidebarSection, 3> allCases { SidebarSection::library, SidebarSection::tags,
    SidebarSection::externalFiles };
// None for a raw value outside 0 to 2.
std::optional<SidebarSection> fromRawValue(int raw);
} // namespace SidebarSections

// The kinds of file that can be made inside an external folder.
enum class ExternalFileType { markdown = 0, bike = 1, biked = 2 };

// One row of the sidebar. Equal when the case and every associated value are equal (texts
// exactly), so a renamed query, tag or folder is another item.
class SidebarItem {
public:
    enum class Kind {
        sectionHeader,
        allNotes,
        untagged,
        favouriteNotes,
        dailyNotes,
        tasks,
        favourites,
        savedQuery,
        databaseViews,
        databaseView,
        whiteboards,
        whiteboard,
        sampleWhiteboards,
        sampleWhiteboard,
        archived,
        trash,
        tagNode,
        externalFolder,
        externalDir,
        externalUnavailable,
        externalAddFolder
    };

    SidebarItem() = default;
    static SidebarItem simple(Kind kind) { return SidebarItem(kind); }
    static SidebarItem sectionHeader(SidebarSection section);
    static SidebarItem savedQuery(const QUuid &id, const QString &name);
    static SidebarItem databaseView(const QUuid &id, const QString &name);
    // The board file's path.
    static SidebarItem whiteboard(const QString &url, const QString &name);
    static SidebarItem sampleWhiteboard(const QString &name);
    static SidebarItem tagNode(const QString &path, const QString &name);
    static SidebarItem externalFolder(const QUuid &id, const QString &name);
    static SidebarItem externalDir(const QUuid &folderID, const QString &relPath, const QString &name);
    static SidebarItem externalUnavailable(const QUuid &id, const QString &name);

    Kind kind() const { return m_kind; }
    SidebarSection section() const { return m_section; }
    // The query, view or folder id (the folder id of an external directory).
    const QUuid &id() const { return m_id; }
    // The tag path, the board's path or the external directory's relative path.
    const QString &path() const { return m_path; }
    const QString &name() const { return m_name; }

    friend bool operator==(const SidebarItem &a, const SidebarItem &b)
    {
        return a.m_kind == b.m_kind && a.m_section == b.m_section && a.m_id == b.m_id && a.m_path == b.m_path
            && a.m_name == b.m_name;
    }
    friend size_t qHash(const SidebarItem &item, size_t seed = 0)
    {
        return qHashMulti(seed, int(item.m_kind), int(item.m_section), item.m_id, item.m_path, item.m_name);
    }

    // For test messages and logs.
    QString debugText() const;

private:
    explicit SidebarItem(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind = Kind::allNotes;
    SidebarSection m_section = SidebarSection::library;
    QUuid m_id;
    QString m_path;
    QString m_name;
};

// One node of the tag tree.
struct TagTreeNode {
    QString name;
    QString fullPath;
    QList<std::shared_ptr<TagTreeNode>> children;
    int noteCount = 0;

    SidebarItem item() const { return SidebarItem::tagNode(fullPath, name); }
};

struct SidebarTagTree {
    QList<std::shared_ptr<TagTreeNode>> roots;
    // Every node's sorted children by full path; a leaf maps to an empty list.
    QHash<QString, QList<std::shared_ptr<TagTreeNode>>> childrenByPath;

    // The tree of the paths of a tag-path count map; counts are taken, never summed.
    static SidebarTagTree build(const QHash<QString, int> &tagNodes);
};

namespace SidebarItems {

// The note-list filter a row shows; none for rows that show no notes. A tag with child tags
// selects its prefix, any other tag only itself.
std::optional<QHDocListFilter> filter(
    const SidebarItem &item, const QHash<QString, QList<std::shared_ptr<TagTreeNode>>> &tagChildrenByPath);

// The shape of the outline: tag paths, queries, views and, when shown, the external folders.
QSet<QString> structureFingerprint(const QHash<QString, int> &tagNodes, const QList<SidebarItem> &savedQueryItems,
    const QList<SidebarItem> &databaseViewItems, bool showExternalFilesSection,
    const QList<SidebarItem> &externalRootItems);

// The ids in their standard text form: upper-case hexadecimal with hyphens.
QString idText(const QUuid &id);

} // namespace SidebarItems
