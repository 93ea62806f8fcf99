#pragma once
// The data behind the project manager's tree: one row per project with its counts, archive state,
// origin and last change; the filter by mode and text, the order of rows, the tree of nodes with
// made-up parents for names whose parents are no rows, counts rolled up from below, the
// sub-projects of a project and the summary of the count label.

#include "QHCore/Projects/QHProjectStore.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace QHProjectTree {

struct Row {
    QString name;
    QHProjectReferenceCounts counts;
    bool isArchived = false;
    QDateTime lastUpdated; // invalid when none is known
    std::optional<QHProjectEntry::Origin> origin;
};

struct Node {
    QString name;
    Row row;
    QList<std::shared_ptr<Node>> children;
    int rollupNotes = 0;
    int rollupTasks = 0;
    bool isSynthesized = false;
};
using NodePtr = std::shared_ptr<Node>;

enum class SortKey { name, notes, tasks, updated };
// The sort key of a column's sort key text ("name", "notes", "tasks", "updated").
std::optional<SortKey> sortKey(const QString &text);

enum class FilterMode { all, active, orphaned, archived };

// One row per entry of the counts, archive state and origin from the registry's exact key, the
// date from the dates by lower-cased name.
QList<Row> makeRows(const QHash<QString, QHProjectReferenceCounts> &counts, const QHProjectMap &registry,
    const QHash<QString, QDateTime> &latestByFold);
// Every row of a reload from the store and the index; reads files and the index, so call it off
// the main thread.
QList<Row> gatherRows(QHProjectStore &store);
QList<Row> gatherRows(QHProjectStore &store, QHModelContext &context);

struct View {
    FilterMode mode = FilterMode::all;
    QString text; // trimmed
    SortKey key = SortKey::name;
    bool ascending = true;
};

bool passes(const Row &row, const View &view);
bool rowPrecedes(const Row &a, const Row &b, const View &view);
// The rows that pass, in order.
QList<Row> filtered(const QList<Row> &rows, const View &view);
QList<NodePtr> buildTree(const QList<Row> &sortedRows);
// The names below the project (not itself), in name order.
QStringList subProjectNames(const QList<Row> &rows, const QString &name);
// "12 projects — 1 orphan — 3 archived" for everything, else "3 of 12 shown".
QString countSummary(const QList<Row> &rows, int shown, const View &view);
// The first node named so in lower-cased form, parents before children.
NodePtr find(const QList<NodePtr> &roots, const QString &name);

} // namespace QHProjectTree
