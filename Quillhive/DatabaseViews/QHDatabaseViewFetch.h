#pragma once
// The notes a database view over notes works on, read from the index for that view alone: the
// few columns its columns, rules, sort and grouping read, straight from SQLite on a connection of
// its own, the tags in one more query, the task rows only when something reads them, and whole
// index rows only when its note rules run over them. Any thread; never the main one.

#include "QHCore/DatabaseViews/QHItemViewExecutor.h"
#include "Quillhive/DatabaseViews/QHDatabaseViewExecutor.h"
#include "Quillhive/DatabaseViews/QHViewNote.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QHModelStore;

namespace QHDatabaseViewFetch {

// What a view reads of its notes.
struct Needs {
    bool rows = false;
    bool tasks = false;
    bool tags = false;
    bool dates = false;
    bool counts = false;
    bool size = false;
    bool words = false;
    bool favourite = false;
    // Exact names, each once.
    QStringList properties;
};
Needs needs(const QHDatabaseView &view);

// The untrashed notes of the index, with what the view needs; a store error gives none.
QList<QHViewNote> fetch(const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store);
// The same, none when the store could not be read (the error is logged, and its sentence put in
// error when one is given).
std::optional<QList<QHViewNote>> tryFetch(
    const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store, QString *error = nullptr);
// The untrashed notes of the ids, with what the view's columns show, in no order; a store error
// gives none (logged). For the rows a table is about to show: one indexed query by id.
QList<QHViewNote> lookup(
    const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store, const QList<QUuid> &ids);
// The view's rows from the start: the schema, the fetch and the engine.
QList<QHDatabaseGroup> run(const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store);
std::optional<QList<QHDatabaseGroup>> tryRun(
    const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store, QString *error = nullptr);
// tryRun on the thread pool, its answer handed to done on the receiver's thread.
void runOffMain(QObject *receiver, const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store,
    std::function<void(std::optional<QList<QHDatabaseGroup>>)> done);

// A view over items from the start: the tasks of the notes when it lists them (a store error
// gives none), then the outline rows given when it lists those, through the item view engine with
// the schema as it is now.
QHItemViewResult runItems(
    const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store, const QList<QHItem> &outlineRows);
void runItemsOffMain(QObject *receiver, const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store,
    const QList<QHItem> &outlineRows, std::function<void(QHItemViewResult)> done);

} // namespace QHDatabaseViewFetch
