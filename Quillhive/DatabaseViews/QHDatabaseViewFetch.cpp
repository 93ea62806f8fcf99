/*
 * Reads what a view needs of its notes and leaves the rest of the index alone. needs() walks the
 * columns, rules, sort key and group key into flags and property names; quickFetch() turns these
 * into one SELECT, then adds tags and tasks through a map from note key to list position. When
 * note rules or a task group apply, rowFetch() loads whole notes instead. tryFetch() picks between
 * the two and turns an exception into an empty optional. The run functions take the schema context
 * first and pass the notes to the executor, while runItems() serves views over items by a path of
 * its own.
 */
#include "Quillhive/DatabaseViews/QHDatabaseViewFetch.h"

#include "QHCore/DatabaseViews/QHNoteTaskItems.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHPlatform/QHOffMain.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHPlatform/QHOverloaded.h"

#include <QHash>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace QHDatabaseViewFetch {

namespace {

using Expr = QHComputedExpression;
using Builtin = QHDatabaseColumn::BuiltInColumn;

// Each name becomes one subquery with one bound value, so a property that is both a column and the
// sort key must be listed once. The comparison is exact: "Status" and "status" are two entries.
void addProperty(Needs &needs, const QString &name)
{
    if (!needs.properties.contains(name))
        needs.properties.append(name);
}

void addBuiltIn(Needs &needs, Builtin column)
{
    switch (column) {
    // The title is part of every SELECT, so it needs no flag.
    case Builtin::title:
        break;
    case Builtin::dateModified:
    case Builtin::dateCreated:
        needs.dates = true;
        break;
    case Builtin::tags:
        needs.tags = true;
        break;
    case Builtin::activeTaskCount:
    case Builtin::doneTaskCount:
        needs.counts = true;
        break;
    // The stored totals only split tasks into active and done; which ones are overdue has to come
    // from the task rows.
    case Builtin::overdueTaskCount:
        needs.counts = true;
        needs.tasks = true;
        break;
    case Builtin::wordCount:
        needs.words = true;
        break;
    case Builtin::size:
        needs.size = true;
        break;
    case Builtin::isFavourite:
        needs.favourite = true;
        break;
    }
}

// A constant reads nothing from the note; a property adds its name and a built-in field sets the
// flags of its data.
void addOperand(Needs &needs, const Expr::Operand &operand)
{
    std::visit(QHOverloaded {
                   [](const Expr::Operand::Constant &) {},
                   [&](const Expr::Operand::Property &p) { addProperty(needs, p.name); },
                   [&](Expr::BuiltInField field) {
                       switch (field) {
                       case Expr::BuiltInField::wordCount:
                           needs.words = true;
                           break;
                       case Expr::BuiltInField::daysSinceModified:
                           needs.dates = true;
                           break;
                       case Expr::BuiltInField::overdueTaskCount:
                       case Expr::BuiltInField::daysUntilDue:
                           needs.tasks = true;
                           needs.counts = true;
                           break;
                       // Every field not named above is taken for a task count. A new field that
                       // reads anything else needs its own case, or its data would stay unread.
                       default:
                           needs.counts = true;
                           break;
                       }
                   },
               },
        operand.value);
}

// One flag loads the creation and the modification date together, so it does not matter which
// built-in date the operand names.
void addDateOperand(Needs &needs, const Expr::DateOperand &operand)
{
    std::visit(QHOverloaded {
                   [&](Expr::BuiltInDateField) { needs.dates = true; },
                   [&](const Expr::DateOperand::Property &p) { addProperty(needs, p.name); },
                   [](const Expr::DateOperand::Now &) {},
               },
        operand.value);
}

// Marks what a formula reads. Comparing the property "Pages" with the word count, for example,
// adds "Pages" and sets words. The visitor has no catch-all, so a new kind of expression does not
// compile until it is given a branch here.
void addExpression(Needs &needs, const QHComputedExpression &expression)
{
    std::visit(QHOverloaded {
                   [&](const Expr::PropertyMath &m) { addProperty(needs, m.propertyName); },
                   [&](const Expr::Comparison &c) {
                       addOperand(needs, c.lhs);
                       addOperand(needs, c.rhs);
                   },
                   [&](const Expr::FieldMath &m) {
                       addOperand(needs, m.lhs);
                       addOperand(needs, m.rhs);
                   },
                   [](const Expr::Aggregate &) {},
                   [&](const Expr::TaskList &) { needs.tasks = true; },
                   [&](const Expr::DateDifference &d) {
                       addDateOperand(needs, d.from);
                       addDateOperand(needs, d.to);
                   },
                   [&](const Expr::DateOffset &o) { addDateOperand(needs, o.base); },
                   [&](const Expr::DaysUntilDue &) {
                       needs.tasks = true;
                       needs.counts = true;
                   },
                   [&](const Expr::DaysSinceModified &) { needs.dates = true; },
                   [&](const Expr::TotalTaskCount &) { needs.counts = true; },
                   [&](const Expr::TaskCompletionPercent &) { needs.counts = true; },
               },
        expression.value());
}

// Reads a sort or group key in its raw form, a prefix followed by a name: "prop:Status" adds the
// property "Status", the 5 characters of the prefix being cut. A missing key, or a built-in name
// that is not recognised, adds nothing.
void addKey(Needs &needs, const std::optional<QString> &key)
{
    if (!key)
        return;
    if (key->startsWith(QLatin1StringView("built:"))) {
        if (const auto column = QHDatabaseColumn::builtInFromRawValue(QStringView(*key).mid(6)))
            addBuiltIn(needs, *column);
    } else if (key->startsWith(QLatin1StringView("prop:"))) {
        addProperty(needs, key->mid(5));
    }
    // A computed key reads what its column's formula reads, and every column is read.
}

QDateTime fromMS(const SQLite::Column &column)
{
    // SQLite reads NULL as the integer 0, which would show as a date in 1970; an invalid QDateTime
    // keeps "no date" apart from it.
    if (column.isNull())
        return {};
    return QDateTime::fromMSecsSinceEpoch(column.getInt64(), Qt::UTC);
}

// The note keys as SQL integers; they come from the store, never from outside.
std::string keyList(const QHash<qint64, qsizetype> &byKey)
{
    // The keys 3 and 8 give "3, 8", or the reverse, as a hash has no order and IN does not need
    // one.
    std::string list;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        list += (list.empty() ? "" : ", ") + std::to_string(it.key());
    return list;
}

// The task rows of the store (of the notes of the keys, when given), by the key of their note,
// in each note's paragraph order.
QHash<qint64, QList<std::shared_ptr<QHTask>>> tasksByNote(
    SQLite::Database &db, QHModelContext &context, const std::optional<std::string> &noteKeys = {})
{
    // The owner of each task is read in a plain query beforehand, so that the loaded task objects
    // can be sorted to their notes by persistentID alone.
    QHash<qint64, qint64> noteOfTask;
    SQLite::Statement owners(db,
        noteKeys ? "SELECT pk, note_pk FROM tasks WHERE note_pk IN (" + *noteKeys + ")"
                 : std::string("SELECT pk, note_pk FROM tasks WHERE note_pk IS NOT NULL"));
    QList<qint64> taskKeys;
    while (owners.executeStep()) {
        noteOfTask.insert(owners.getColumn(0).getInt64(), owners.getColumn(1).getInt64());
        taskKeys.append(owners.getColumn(0).getInt64());
    }
    QHash<qint64, QList<std::shared_ptr<QHTask>>> result;
    // With note keys, only the tasks found above are loaded; without them, the whole table is
    // fetched at once and taskKeys goes unused.
    const QList<std::shared_ptr<QHTask>> tasks
        = noteKeys ? context.rowsOfKeys<QHTask>(taskKeys) : context.fetch(QHFetchDescriptor<QHTask> {});
    for (const auto &task : tasks) {
        const auto found = noteOfTask.constFind(task->persistentID());
        // A task without a note was left out by the query, and so is missing from the map and
        // dropped here.
        if (found != noteOfTask.cend())
            result[*found].append(task);
    }
    for (auto &tasks : result) {
        // Stable, so tasks with the same paragraph index keep the order in which they were
        // fetched.
        std::stable_sort(tasks.begin(), tasks.end(),
            [](const auto &a, const auto &b) { return a->paragraphIndex() < b->paragraphIndex(); });
    }
    return result;
}

// The notes of the ids only, when there are ids.
QList<QHViewNote> quickFetch(
    const Needs &needs, const std::shared_ptr<QHModelStore> &store, const std::optional<QList<QUuid>> &ids = {})
{
    const std::unique_ptr<SQLite::Database> db = store->connect();
    // The optional fields follow in a fixed order, which the reading loop below must repeat under
    // the same flags, because it counts columns instead of naming them. With dates and size
    // wanted, columns 0 to 5 are pk, id, title, creationDate, modifiedDate and size. A field added
    // here has to be read at the same place there.
    std::string sql = "SELECT pk, id, title";
    if (needs.dates)
        sql += ", creationDate, modifiedDate";
    if (needs.counts)
        sql += ", activeTaskCount, doneTaskCount";
    if (needs.size)
        sql += ", size";
    if (needs.words)
        sql += ", lineCount";
    if (needs.favourite)
        sql += ", isFavourite";
    // Each property by a bound name: no name a view file holds becomes part of the statement.
    for (qsizetype i = 0; i < needs.properties.size(); ++i)
        sql += ", (SELECT value FROM json_each(CASE WHEN json_valid(userPropertiesJSON) THEN userPropertiesJSON "
               "ELSE '{}' END) WHERE key = ? AND type = 'text')";
    // By id, the trash test kept off its index, so that the id index finds the few rows.
    sql += ids ? " FROM notes WHERE +isTrashed = 0" : " FROM notes WHERE isTrashed = 0";
    if (ids) {
        sql += " AND id IN (";
        // One placeholder for each id: three ids give "?, ?, ?".
        for (qsizetype i = 0; i < ids->size(); ++i)
            sql += i ? ", ?" : "?";
        sql += ")";
    }
    SQLite::Statement statement(*db, sql);
    // SQLite numbers placeholders from 1, left to right through the statement. The property names
    // stand in the SELECT list, ahead of the ids in the WHERE clause, and must be bound first: two
    // properties and three ids take 1 to 2 and 3 to 5.
    int bound = 0;
    for (const QString &name : needs.properties)
        statement.bind(++bound, name.toStdString());
    if (ids) {
        // The ids are compared as text, hence the one fixed form: upper case, without braces.
        for (const QUuid &id : *ids)
            statement.bind(++bound, id.toString(QUuid::WithoutBraces).toUpper().toStdString());
    }
    QList<QHViewNote> notes;
    // The position in notes of each primary key, by which the tags and tasks below find their
    // note. It holds only as long as the list is not reordered or thinned out before the return.
    QHash<qint64, qsizetype> byKey;
    while (statement.executeStep()) {
        QHViewNote note;
        int column = 0;
        const qint64 pk = statement.getColumn(column++).getInt64();
        note.id = QUuid::fromString(QLatin1StringView(statement.getColumn(column++).getText()));
        note.title = QString::fromUtf8(statement.getColumn(column++).getText());
        if (needs.dates) {
            note.creationDate = fromMS(statement.getColumn(column++));
            note.modifiedDate = fromMS(statement.getColumn(column++));
        }
        if (needs.counts) {
            note.activeTaskCount = statement.getColumn(column++).getInt64();
            note.doneTaskCount = statement.getColumn(column++).getInt64();
        }
        if (needs.size)
            note.size = statement.getColumn(column++).getInt64();
        if (needs.words)
            note.lineCount = statement.getColumn(column++).getInt64();
        if (needs.favourite)
            note.isFavourite = statement.getColumn(column++).getInt() != 0;
        for (const QString &name : needs.properties) {
            const SQLite::Column value = statement.getColumn(column++);
            // NULL means that the key is absent, that its value is not JSON text, or that the
            // stored JSON is invalid. The name is then left out, so a missing property stays
            // distinct from one holding an empty text.
            if (!value.isNull())
                note.userProperties.insert(name, QString::fromUtf8(value.getText()));
        }
        // Taken before the append, the size of the list is the index this note is about to get.
        byKey.insert(pk, notes.size());
        notes.append(std::move(note));
    }
    // A lookup that matched no note has nothing to tag and skips the query. Without ids the query
    // covers the tags of trashed notes too; their keys are not in byKey, so those rows are passed
    // over.
    if (needs.tags && !(ids && notes.isEmpty())) {
        std::string tagsSQL = "SELECT nt.note_pk, t.text FROM note_tags nt JOIN tags t ON t.pk = nt.tag_pk";
        if (ids)
            tagsSQL += " WHERE nt.note_pk IN (" + keyList(byKey) + ")";
        // The order by text fixes the order of the tags within each note.
        SQLite::Statement tags(*db, tagsSQL + " ORDER BY nt.note_pk, t.text");
        while (tags.executeStep()) {
            const auto found = byKey.constFind(tags.getColumn(0).getInt64());
            if (found != byKey.cend())
                notes[*found].tags.append(QString::fromUtf8(tags.getColumn(1).getText()));
        }
    }
    if (needs.tasks && !(ids && notes.isEmpty())) {
        // Tasks are model objects and are loaded through a context on the store; the open
        // connection only serves to pair task keys with note keys.
        QHModelContext context(store);
        const auto tasks = tasksByNote(*db, context, ids ? std::optional(keyList(byKey)) : std::nullopt);
        for (auto it = tasks.cbegin(); it != tasks.cend(); ++it) {
            // As with the tags, a read without ids also returns tasks of trashed notes, which have
            // no position here.
            const auto found = byKey.constFind(it.key());
            if (found != byKey.cend())
                notes[*found].tasks = it.value();
        }
    }
    return notes;
}

// Whole rows, for a view whose note rules read what only they hold (the text among them).
QList<QHViewNote> rowFetch(const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store)
{
    // Built only to ask whether the rules aim at the trash. The rules themselves are not applied
    // here; that is left to the executor.
    QHSavedQuery query(QUuid(), QString(), view.filterCombiner, view.filterRules, QDateTime());
    QHModelContext context(store);
    QList<std::shared_ptr<QHNote>> rows = context.fetch(QHFetchDescriptor<QHNote> {});
    const bool trashed = query.targetsTrashedNotes();
    // Keeps one side of the trash: the trashed notes when the rules target them, the others in
    // every other case.
    rows.removeIf([&](const std::shared_ptr<QHNote> &note) { return note->isTrashed() != trashed; });
    // Tasks and tags are loaded for all rows together, after the trash test has thinned them out
    // and before the conversion, instead of note by note.
    context.prefetch(rows, QStringLiteral("tasks"));
    context.prefetch(rows, QStringLiteral("tags"));
    QList<QHViewNote> notes;
    notes.reserve(rows.size());
    for (const auto &row : std::as_const(rows))
        notes.append(QHViewNote::from(row));
    return notes;
}

} // namespace

Needs needs(const QHDatabaseView &original)
{
    // Blank rules go first, so a view whose note rules are all blank does not pay for whole rows.
    const QHDatabaseView view = original.withoutBlankRules();
    Needs needs;
    // This flag alone decides the kind of fetch. When it is set, tryFetch() hands rowFetch() just
    // the view, and the flags below have no effect.
    needs.rows = !view.filterRules.isEmpty() || (view.taskGroup && !view.taskGroup->isEmpty());
    for (const QHDatabaseColumn &column : view.columns) {
        std::visit(QHOverloaded {
                       [&](Builtin builtIn) { addBuiltIn(needs, builtIn); },
                       [&](const QHDatabaseColumn::UserProperty &p) { addProperty(needs, p.name); },
                       [&](const QHComputedColumn &c) { addExpression(needs, c.expression); },
                       [](const QHItemField &) {},
                   },
            column.kind);
    }
    // The property rules run after the fetch, so the values they test must be loaded even if no
    // column shows them. The same goes for the sort and group keys.
    for (const QHPropertyFilterRule &rule : view.propertyFilterRules)
        addProperty(needs, rule.propertyName);
    addKey(needs, view.sortColumn);
    addKey(needs, view.groupByColumn);
    return needs;
}

// Nothing derived from std::exception leaves this function: a failed read comes back as an empty
// optional, whereas a view without notes gives an empty list.
std::optional<QList<QHViewNote>> tryFetch(
    const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store, QString *error)
{
    if (!store) {
        if (error)
            *error = QStringLiteral("The index of this collection is not available.");
        return std::nullopt;
    }
    try {
        const Needs wanted = needs(view);
        return wanted.rows ? rowFetch(view, store) : quickFetch(wanted, store);
    } catch (const std::exception &failure) {
        // Logged whether or not the caller asked for the sentence.
        qWarning("database view fetch failed: %s", failure.what());
        if (error) {
            // An error of type QHError supplies its own description; for others the text of what()
            // has to do.
            const auto *known = dynamic_cast<const QHError *>(&failure);
            *error = known ? known->errorDescription() : QString::fromUtf8(failure.what());
        }
        return std::nullopt;
    }
}

QList<QHViewNote> fetch(const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store)
{
    // Here a failed read and a view without notes look the same; a caller that must tell them
    // apart uses tryFetch().
    return tryFetch(view, store).value_or(QList<QHViewNote>());
}

QList<QHViewNote> lookup(
    const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store, const QList<QUuid> &ids)
{
    // Without ids there is nothing to look up, and no connection is opened.
    if (!store || ids.isEmpty())
        return {};
    // What the cells show: the columns alone, never the rules or the whole rows.
    QHDatabaseView shown;
    shown.columns = view.columns;
    try {
        return quickFetch(needs(shown), store, ids);
    } catch (const std::exception &error) {
        qWarning("database view lookup failed: %s", error.what());
        return {};
    }
}

std::optional<QList<QHDatabaseGroup>> tryRun(
    const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store, QString *error)
{
    // Taken once before the fetch, so that filtering, sorting and grouping all work with the same
    // schema and the same instant.
    const QHDatabaseViewContext context = QHDatabaseViewContext::current();
    std::optional<QList<QHViewNote>> notes = tryFetch(view, store, error);
    // Stops before the executor, so that a failed read is not mistaken for a view with no rows.
    if (!notes)
        return std::nullopt;
    return QHDatabaseViewExecutor::execute(view, std::move(*notes), context);
}

QList<QHDatabaseGroup> run(const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store)
{
    const QHDatabaseViewContext context = QHDatabaseViewContext::current();
    return QHDatabaseViewExecutor::execute(view, fetch(view, store), context);
}

void runOffMain(QObject *receiver, const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store,
    std::function<void(std::optional<QList<QHDatabaseGroup>>)> done)
{
    // The view and the store are captured by value: the caller may change its view meanwhile, and
    // the shared pointer keeps the store alive until the work is done. No error text is asked for,
    // so done learns of a failure only by the empty optional.
    qhOffMain(
        receiver, [view, store] { return tryRun(view, store); },
        [done = std::move(done)](std::optional<QList<QHDatabaseGroup>> groups) { done(std::move(groups)); });
}

QHItemViewResult runItems(
    const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store, const QList<QHItem> &outlineRows)
{
    const QHItemView items = QHItemView::projecting(view);
    const QList<QHPropertyDefinition> definitions = QHPropertySchemaSource::registered()->loadAll();
    QList<QHItem> all;
    // The two tests exclude one source each: bikeRows skips the tasks, noteTasks skips the outline
    // rows, and any other source gets both, tasks first.
    if (items.source != QHItemSource::bikeRows && store) {
        try {
            all = QHNoteTaskItems::read(*store);
        } catch (const std::exception &error) {
            // The run goes on after a failed read, so a view that lists both still shows its
            // outline rows.
            qWarning("database view tasks read failed: %s", error.what());
        }
    }
    if (items.source != QHItemSource::noteTasks)
        all.append(outlineRows);
    return QHItemViewExecutor::execute(items, all, definitions);
}

void runItemsOffMain(QObject *receiver, const QHDatabaseView &view, const std::shared_ptr<QHModelStore> &store,
    const QList<QHItem> &outlineRows, std::function<void(QHItemViewResult)> done)
{
    // The outline rows are copied into the work as well, so the caller's list may change while it
    // runs.
    qhOffMain(
        receiver, [view, store, outlineRows] { return runItems(view, store, outlineRows); },
        [done = std::move(done)](QHItemViewResult result) { done(std::move(result)); });
}

} // namespace QHDatabaseViewFetch
