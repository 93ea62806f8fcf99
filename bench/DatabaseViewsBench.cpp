// A saved view over an index of generated notes, grouped by the property "status" and sorted by
// title, from the start of its run to its groups with their note ids, beside plain SQLite reading
// the same columns in the same order in the same run; and a view over the tasks of notes holding
// 100,000 tasks, open ones only, sorted by due and grouped by priority, beside plain SQLite
// stepping the join of the same task and note columns ordered by due. The figure to watch is
// "ratio" (the goal is at most 3). BM_ScrollPages scrolls the table of a 100,000-note view
// offscreen page by page, each page painted with the lookup of the notes it shows; its figure is
// "slowestPageMs" (the goal: every page within one 16 ms frame), beside "plainLookupMs", plain
// SQLite reading the shown columns of 120 notes by id in the same run.

#include "bench/QHBenchMain.h"
#include "bench/QHBenchTaskIndex.h"
#include "bench/QHPlainSQLite.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "Quillhive/DatabaseViews/QHDatabaseViewFetch.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

// Builds indexes of generated notes in temporary folders, then runs the database view code and
// plain SQLite on the same store file and times each on its own. An index is made once for each
// note count and kept, so building it falls outside the timed loops, and the notes view and the
// scrolling can share the one of 100,000. The plain readers of notes open a read-only connection
// of their own for each measurement, and opening it counts towards their time. The tasks come from
// a separate index helper.
struct Index {
    // The order of these three members matters: the path is made from the folder and the store is
    // opened at the path. Members are destroyed in reverse, so this reference to the store goes
    // before the folder is removed.
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("bench.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    explicit Index(int count)
    {
        static const QStringList statuses { "todo", "doing", "review", "done", "blocked" };
        QHModelContext context(store);
        // Declared after the context, so it is destroyed before it, and it stays in force through
        // all the inserts and the save at the end.
        QHModelContext::BulkWrites bulk(context);
        QList<std::shared_ptr<QHTag>> tags;
        for (const char *word : { "work", "home", "ideas", "reading" }) {
            tags.append(QHTag::create(word));
            context.insert(tags.last());
        }
        const QDateTime base = QDateTime::currentDateTime();
        for (int i = 0; i < count; ++i) {
            // The seed 7 and the number i are the only inputs, so the texts do not depend on the
            // order of the loop. The dates do change from run to run, since they count back from
            // the current time.
            const QHCorpus::Note generated = QHCorpus::generateNote(7, i);
            auto note = QHNote::create(QFileInfo(generated.fileName).completeBaseName(), generated.text);
            note->setModifiedDate(base.addSecs(-qint64(i) * 41));
            note->setCreationDate(base.addSecs(-qint64(i) * 59));
            // Every fiftieth note is trashed, so of 100,000 notes 98,000 are left for a query that
            // leaves out the trash.
            note->setIsTrashed(i % 50 == 0);
            note->setLineCount(QHNote::wordCount(generated.text));
            QMap<QString, QString> properties { { "priority", QString::number(i % 7) } };
            if (i % 9 != 0)
                properties.insert("status", statuses.at(i % statuses.size()));
            note->setUserProperties(properties);
            note->addTag(tags.at(i % tags.size()));
            context.insert(note);
        }
        context.save();
    }
};

// The slot is empty the first time a count is asked for, and the index is built then. The returned
// reference stays valid while other counts are added, because each index has its own place on the
// heap.
const Index &index(int count)
{
    static std::map<int, std::unique_ptr<Index>> made;
    auto &slot = made[count];
    if (!slot)
        slot = std::make_unique<Index>(count);
    return *slot;
}

QHDatabaseView statusView()
{
    QHDatabaseView view;
    view.id = QUuid::createUuid();
    view.name = "By status";
    view.columns = QHDatabaseView::defaultColumns();
    // The column names the property as plain "status", while the grouping key below needs the
    // "prop:" prefix; "built:" marks the note's own fields.
    view.columns.append({ QUuid::createUuid(), QHDatabaseColumn::UserProperty { "status" }, std::nullopt });
    view.sortColumn = "built:title";
    view.groupByColumn = "prop:status";
    return view;
}

// The same columns as the view reads, in the view's order, read by plain SQLite.
qint64 plain(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *statement = nullptr;
    // User properties are stored as JSON in one column, so the subquery unpacks them for each row
    // and picks the one by its key. It gives NULL when the key is absent or its value is not text.
    sqlite3_prepare_v2(db,
        "SELECT pk, id, title, creationDate, modifiedDate, activeTaskCount, doneTaskCount, lineCount, "
        "(SELECT value FROM json_each(userPropertiesJSON) WHERE key = ? AND type = 'text') AS status "
        "FROM notes WHERE isTrashed = 0 ORDER BY status IS NULL, status COLLATE NOCASE, title COLLATE NOCASE",
        -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, "status", -1, SQLITE_STATIC);
    qint64 rows = readAllRows(statement);
    // Tags live in a table of their own, so a second query reads them all. Its rows are left out
    // of the returned count, which covers notes only.
    sqlite3_stmt *tags = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT nt.note_pk, t.text FROM note_tags nt JOIN tags t ON t.pk = nt.tag_pk", -1, &tags, nullptr);
    readAllRows(tags);
    // Both statements are finalized before the close, as sqlite3_close refuses to close a
    // connection that still has open statements.
    sqlite3_finalize(tags);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

void BM_NotesView(benchmark::State &state)
{
    const Index &built = index(int(state.range(0)));
    const QHDatabaseView view = statusView();
    double ourSeconds = 0;
    double plainSeconds = 0;
    qint64 rows = 0;
    qint64 groups = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<QHDatabaseGroup> result = QHDatabaseViewFetch::run(view, built.store);
        // Collecting the ids is part of our time: the measurement ends when every group's note ids
        // are at hand, not when the fetch returns.
        QList<QList<QUuid>> ids;
        for (const QHDatabaseGroup &group : result) {
            QList<QUuid> &groupIDs = ids.emplace_back();
            for (const QHViewNote &note : group.notes)
                groupIDs.append(note.id);
        }
        benchmark::DoNotOptimize(ids);
        ourSeconds += double(timer.nsecsElapsed()) / 1e9;
        rows = QHDatabaseViewExecutor::noteCount(result);
        groups = result.size();
        timer.restart();
        benchmark::DoNotOptimize(plain(built.path));
        plainSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["rows"] = double(rows);
    state.counters["groups"] = double(groups);
    state.counters["ourMs"] = 1000 * ourSeconds / double(state.iterations());
    state.counters["plainMs"] = 1000 * plainSeconds / double(state.iterations());
    state.counters["ratio"] = plainSeconds > 0 ? ourSeconds / plainSeconds : 0;
}
// Without manual time, the time reported for an iteration includes the plain read as well, so
// ourMs and plainMs are the figures to compare.
BENCHMARK(BM_NotesView)->Arg(100000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

QHDatabaseView openTasksView()
{
    QHDatabaseView view;
    view.id = QUuid::createUuid();
    view.name = "Open tasks";
    view.source = QHItemSource::noteTasks;
    view.columns = QHDatabaseView::defaultBikeColumns();
    view.sortColumn = "item:built:due";
    view.groupByColumn = "item:built:priority";
    view.itemFilterCombiner = QHSavedQuery::Combiner::any;
    view.itemFilterRules
        = QList<QHItemRule> { { QUuid::createUuid(), "built:status", QHItemRuleOperator::equals, "todo" },
              { QUuid::createUuid(), "built:status", QHItemRuleOperator::equals, "started" } };
    return view;
}

void BM_TasksView(benchmark::State &state)
{
    const QHBenchTaskIndex::Index &built = QHBenchTaskIndex::index(int(state.range(0)));
    const QHDatabaseView view = openTasksView();
    double ourMS = 0;
    double plainMS = 0;
    qint64 rows = 0;
    qint64 groups = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QHItemViewResult result = QHDatabaseViewFetch::runItems(view, built.store, {});
        benchmark::DoNotOptimize(result);
        ourMS += double(timer.nsecsElapsed()) / 1e6;
        rows = result.items.size();
        // The groups are optional in the result, and an absent list counts as zero.
        groups = result.groups ? result.groups->size() : 0;
        // SQLite sorts NULL first by default. The leading IS NULL term is 0 for tasks with a due
        // date and 1 for the rest, which puts those without one last.
        plainMS += QHBenchTaskIndex::plainJoinMS(built.path, " ORDER BY t.\"dateDue\" IS NULL, t.\"dateDue\"");
    }
    state.counters["rows"] = double(rows);
    state.counters["groups"] = double(groups);
    state.counters["ourMs"] = ourMS / double(state.iterations());
    state.counters["plainMs"] = plainMS / double(state.iterations());
    state.counters["ratio"] = plainMS > 0 ? ourMS / plainMS : 0;
}
BENCHMARK(BM_TasksView)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The shown columns of 120 notes by id, by plain SQLite.
double plainLookupMS(const QString &path, const QList<QUuid> &ids)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // The unary plus keeps SQLite from using an index on isTrashed, which leaves the ids as the
    // way to find the rows.
    std::string sql = "SELECT pk, id, title, creationDate, modifiedDate, activeTaskCount, doneTaskCount, lineCount "
                      "FROM notes WHERE +isTrashed = 0 AND id IN (";
    // One placeholder for each id, so three ids give "?, ?, ?".
    for (qsizetype i = 0; i < ids.size(); ++i)
        sql += i ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    QList<QByteArray> texts;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // SQLITE_STATIC makes SQLite read the bytes in place, so the list has to live until the
        // rows are read. The list may move its QByteArray objects as it grows, but their character
        // data stays where it is.
        texts.append(ids.at(i).toString(QUuid::WithoutBraces).toUpper().toUtf8());
        sqlite3_bind_text(statement, int(i) + 1, texts.last().constData(), -1, SQLITE_STATIC);
    }
    readAllRows(statement);
    sqlite3_finalize(statement);
    // This query picks its notes by key range, not by the ids passed in, so its work is the same
    // for any list of ids.
    sqlite3_prepare_v2(db, "SELECT nt.note_pk, t.text FROM note_tags nt JOIN tags t ON t.pk = nt.tag_pk "
                           "WHERE nt.note_pk IN (SELECT pk FROM notes WHERE pk < 121)", -1, &statement, nullptr);
    readAllRows(statement);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ScrollPages(benchmark::State &state)
{
    const Index &built = index(100000);
    QHDatabaseView view;
    view.id = QUuid::createUuid();
    view.name = "All";
    view.columns = QHDatabaseView::defaultColumns();
    view.columns.append({ QUuid::createUuid(), QHDatabaseColumn::UserProperty { "status" }, std::nullopt });
    view.sortColumn = "built:title";
    QHNativeDatabaseViewController table;
    table.setStore(built.store);
    table.resize(1200, 800);
    table.show();
    table.display(view);
    // The view is computed while events are processed, so the loop runs until it is done.
    // Scrolling before that would time a table still being filled.
    while (table.isComputing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QImage canvas(table.size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *scroll = table.mainTable()->verticalScrollBar();
    double slowest = 0;
    double total = 0;
    qint64 pages = 0;
    for (auto _ : state) {
        for (int page = 0; page < 200; ++page) {
            QElapsedTimer timer;
            timer.start();
            // The position is not reset between iterations, so the second goes on from where the
            // first stopped and shows further rows instead of the same ones.
            scroll->setValue(scroll->value() + scroll->pageStep());
            QPainter painter(&canvas);
            // render() paints at once into the image instead of waiting for a paint event, which
            // is what puts the painting inside the timed span.
            table.render(&painter);
            painter.end();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            slowest = std::max(slowest, ms);
            total += ms;
            ++pages;
        }
    }
    QList<QUuid> ids;
    // The ids come from the top of the table, and the second test covers a view with fewer than
    // 120 rows.
    for (int row = 0; row < 120 && row < table.items().size(); ++row)
        ids.append(table.items().at(row).note()->id);
    double plain = 0;
    for (int i = 0; i < 5; ++i)
        plain += plainLookupMS(built.path, ids);
    state.counters["rows"] = double(table.items().size());
    state.counters["pages"] = double(pages);
    state.counters["lookups"] = double(table.lookupCount());
    state.counters["slowestPageMs"] = slowest;
    state.counters["averagePageMs"] = pages ? total / double(pages) : 0;
    // The 5 is the number of lookups in the loop above; the two have to change together.
    state.counters["plainLookupMs"] = plain / 5;
}
BENCHMARK(BM_ScrollPages)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, [](int &argc, char **argv) -> std::unique_ptr<QCoreApplication> {
        // The scrolled table is a widget, so a full QApplication is needed. It keeps a reference
        // to argc, which is why the factory takes it by reference.
        return std::make_unique<QApplication>(argc, argv);
    });
}
