/*
 * Turns reference counts, the registry and the latest dates into rows, and rows into the nodes and
 * label text of a project tree. A reload runs through gatherRows, rowsOf and makeRows, and its
 * rows come back in no set order. filtered then selects and sorts them for a View; buildTree sorts
 * by nothing of its own but the order it is handed, so filtered has to run first. Nodes are looked
 * up by lower-cased name, while order by name goes through a collator.
 */
#include "QHProjectTree.h"

#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHPlatform/QHNameOrder.h"

#include <algorithm>

namespace QHProjectTree {

namespace {

bool nameBefore(const Row &a, const Row &b)
{
    // Built once per thread instead of once per comparison, and not shared between threads because
    // QCollator is reentrant but not thread-safe. It keeps the settings it was built with.
    static thread_local const QCollator collator = QHNameOrder::caseInsensitive();
    return collator.compare(a.name, b.name) < 0;
}

struct Built {
    NodePtr node;
    int order = 0;
};

// Works from the leaves up, since a child's own rollup must be final before its parent adds it. A
// node's rollup leaves out its own counts: a child with 2 notes and a rollup of 3 adds 5 to its
// parent, whose own notes stay in row.counts.
void rollUp(Node &node)
{
    node.rollupNotes = 0;
    node.rollupTasks = 0;
    for (const NodePtr &child : node.children) {
        rollUp(*child);
        node.rollupNotes += child->row.counts.notes + child->rollupNotes;
        node.rollupTasks += child->row.counts.tasks + child->rollupTasks;
    }
}

// Puts siblings in the order in which buildTree created their nodes, at every level.
void order(QList<NodePtr> &nodes, const QHash<const Node *, int> &created)
{
    std::stable_sort(nodes.begin(), nodes.end(),
        [&created](const NodePtr &a, const NodePtr &b) { return created.value(a.get()) < created.value(b.get()); });
    for (const NodePtr &node : nodes)
        order(node->children, created);
}

} // namespace

std::optional<SortKey> sortKey(const QString &text)
{
    if (text == QStringLiteral("name"))
        return SortKey::name;
    if (text == QStringLiteral("notes"))
        return SortKey::notes;
    if (text == QStringLiteral("tasks"))
        return SortKey::tasks;
    if (text == QStringLiteral("updated"))
        return SortKey::updated;
    return std::nullopt;
}

QList<Row> makeRows(const QHash<QString, QHProjectReferenceCounts> &counts, const QHProjectMap &registry,
    const QHash<QString, QDateTime> &latestByFold)
{
    // A project that is only in the registry gets no row, as the loop runs over the counts alone.
    QList<Row> rows;
    rows.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        Row row { .name = it.key(), .counts = it.value(), .isArchived = false, .lastUpdated = {}, .origin = {} };
        if (const auto entry = registry.constFind(it.key()); entry != registry.cend()) {
            row.isArchived = entry->isArchived;
            row.origin = entry->origin;
        }
        // A name without a date gets a default QDateTime, which is invalid; rowPrecedes relies on
        // that.
        row.lastUpdated = latestByFold.value(it.key().toLower());
        rows.append(row);
    }
    return rows;
}

namespace {

QList<Row> rowsOf(QHProjectStore &store, const QHProjectIndexUse &use)
{
    return makeRows(store.referenceCounts(use), store.loadAll(), use.latestByFold());
}

} // namespace

QList<Row> gatherRows(QHProjectStore &store)
{
    return rowsOf(store, QHProjectIndexUse::readShared(QHProjectTerms::current()));
}

QList<Row> gatherRows(QHProjectStore &store, QHModelContext &context)
{
    return rowsOf(store, QHProjectIndexUse::read(context, QHProjectTerms::current()));
}

// Archived rows are neither active nor orphaned, even with no references. The text matches
// anywhere in the full name, so "acme" keeps "Work/Acme" even when "Work" itself drops out;
// buildTree then makes up that parent.
bool passes(const Row &row, const View &view)
{
    switch (view.mode) {
    case FilterMode::all:
        break;
    case FilterMode::active:
        if (row.isArchived || row.counts.total() == 0)
            return false;
        break;
    case FilterMode::orphaned:
        if (row.isArchived || row.counts.total() != 0)
            return false;
        break;
    case FilterMode::archived:
        if (!row.isArchived)
            return false;
        break;
    }
    return view.text.isEmpty() || row.name.toLower().contains(view.text.toLower());
}

bool rowPrecedes(const Row &a, const Row &b, const View &view)
{
    bool c = false;
    switch (view.key) {
    case SortKey::name:
        // Archived rows last and unused rows first, whichever the direction.
        if (a.isArchived != b.isArchived)
            return !a.isArchived;
        if ((a.counts.total() == 0) != (b.counts.total() == 0))
            return a.counts.total() == 0;
        c = nameBefore(a, b);
        break;
    // Equal counts are decided by name, here and for tasks.
    case SortKey::notes:
        c = a.counts.notes != b.counts.notes ? a.counts.notes < b.counts.notes : nameBefore(a, b);
        break;
    case SortKey::tasks:
        c = a.counts.tasks != b.counts.tasks ? a.counts.tasks < b.counts.tasks : nameBefore(a, b);
        break;
    // A row without a date counts as older than any dated one, so it comes first when ascending
    // and last when descending.
    case SortKey::updated:
        if (!a.lastUpdated.isValid() && !b.lastUpdated.isValid())
            c = nameBefore(a, b);
        else if (!a.lastUpdated.isValid())
            c = true;
        else if (!b.lastUpdated.isValid())
            c = false;
        else if (a.lastUpdated == b.lastUpdated)
            c = nameBefore(a, b);
        else
            c = a.lastUpdated < b.lastUpdated;
        break;
    }
    return view.ascending ? c : !c;
}

QList<Row> filtered(const QList<Row> &rows, const View &view)
{
    QList<Row> kept;
    for (const Row &row : rows) {
        if (passes(row, view))
            kept.append(row);
    }
    std::stable_sort(kept.begin(), kept.end(), [&view](const Row &a, const Row &b) { return rowPrecedes(a, b, view); });
    return kept;
}

QList<NodePtr> buildTree(const QList<Row> &sortedRows)
{
    QHash<QString, NodePtr> byKey;
    // Keyed by raw pointer, which holds because byKey keeps every node alive until the function
    // returns.
    QHash<const Node *, int> created;
    QList<NodePtr> roots;
    int counter = 0;

    // A lambda cannot name itself, so it is passed in as self to climb to the parent's parent. The
    // climb ends at a name without a prefix, which becomes a root.
    const auto attach = [&](const NodePtr &node, const auto &self) -> void {
        const std::optional<QString> prefix = QHProjectDisplay::parentPrefix(node->name);
        if (!prefix) {
            roots.append(node);
            return;
        }
        const QString parentName = prefix->chopped(1);
        NodePtr parent = byKey.value(parentName.toLower());
        if (!parent) {
            parent = std::make_shared<Node>();
            parent->name = parentName;
            parent->row.name = parentName;
            parent->isSynthesized = true;
            byKey.insert(parentName.toLower(), parent);
            created.insert(parent.get(), counter++);
            self(parent, self);
        }
        parent->children.append(node);
    };

    for (const Row &row : sortedRows) {
        const QString key = row.name.toLower();
        // A parent made up earlier for one of its children takes its real row here. It keeps its
        // children and its creation number: with rows "Work/Acme", "Home", "Work", the node "Work"
        // stays before "Home".
        if (const NodePtr existing = byKey.value(key)) {
            existing->row = row;
            existing->isSynthesized = false;
            continue;
        }
        auto node = std::make_shared<Node>();
        node->name = row.name;
        node->row = row;
        byKey.insert(key, node);
        created.insert(node.get(), counter++);
        attach(node, attach);
    }
    // Counts roll up only after the last row is placed, since any row can still add children or
    // fill in a made-up parent.
    for (const NodePtr &root : roots)
        rollUp(*root);
    order(roots, created);
    return roots;
}

QStringList subProjectNames(const QList<Row> &rows, const QString &name)
{
    // With the slash in the prefix, "Work" finds "Work/Acme" at any depth, but neither "Workshop"
    // nor itself.
    const QString prefix = name.toLower() + u'/';
    QStringList names;
    for (const Row &row : rows) {
        if (row.name.toLower().startsWith(prefix))
            names.append(row.name);
    }
    const QCollator collator = QHNameOrder::caseInsensitive();
    std::stable_sort(names.begin(), names.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

QString countSummary(const QList<Row> &rows, int shown, const View &view)
{
    const qsizetype total = rows.size();
    if (view.mode != FilterMode::all || !view.text.isEmpty())
        return QString::number(shown) + QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" shown");
    // Archived rows without references count as archived only, so no row is in both numbers.
    const auto orphans = std::count_if(
        rows.cbegin(), rows.cend(), [](const Row &row) { return !row.isArchived && row.counts.total() == 0; });
    const auto archived = std::count_if(rows.cbegin(), rows.cend(), [](const Row &row) { return row.isArchived; });
    QStringList parts { QString::number(total) + QStringLiteral(" project")
        + (total == 1 ? QString() : QStringLiteral("s")) };
    if (orphans != 0)
        parts.append(
            QString::number(orphans) + QStringLiteral(" orphan") + (orphans == 1 ? QString() : QStringLiteral("s")));
    if (archived != 0)
        parts.append(QString::number(archived) + QStringLiteral(" archived"));
    return parts.join(QStringLiteral(" \u2014 "));
}

// Searches a node's whole subtree before its next sibling; null when nothing matches.
NodePtr find(const QList<NodePtr> &roots, const QString &name)
{
    const QString fold = name.toLower();
    for (const NodePtr &node : roots) {
        if (node->name.toLower() == fold)
            return node;
        if (NodePtr below = find(node->children, name))
            return below;
    }
    return nullptr;
}

} // namespace QHProjectTree
