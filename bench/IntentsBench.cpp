// quillhive-intents answering "find note TEXT" (and, below, the task actions) over 100,000 generated notes, as a child process
// started per answer, for a rare, a common and a missing text. FindNote has a stand-in application
// on the channel saying its index is ready, so the stored index is read at once; its reference is
// plain SQLite selecting the same rows (title containment, live notes, newest first, 50) plus the
// start of the program alone (`--help`). FindNoteStale has no application, so the program first
// checks every note file against its row; its reference adds a stat of every file. The figure to
// watch is "ratio" (the goal is at most 2). OverdueTasks, TodaysTasks, OpenTasks (get-tasks) and
// FindTask ("review") run with the stand-in application, against plain SQLite selecting the same
// task rows of live notes in the same order plus the program's start; so do FindReminder
// ("find reminders.reminder review") and SuggestReminders ("suggest reminders.reminder").

#include "bench/QHBenchMain.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHPlatform/QHLocalChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <functional>
#include <future>
#include <sys/stat.h>

namespace {

// Measures whole runs of a command-line program against the least work that gives the same rows.
// Collection, made on first use, lays out what the program looks for on disk: note files, a stored
// index, a registry naming the collection and a runtime folder, the last passed on through the
// environment. The benchmarks go through find or tasks, which start the program, time a bare
// `--help` run and a direct SQLite query, and divide the first by the sum of the others.
// Collection must exist before a channel listens or a child starts, since its constructor sets
// XDG_RUNTIME_DIR.
constexpr int kNotes = 100000;
const QString kID = QStringLiteral("BE0C0000-0000-4000-8000-000000000001");

struct Collection {
    QTemporaryDir dir;
    // The initializer uses dir, so dir has to stay declared above it: members are initialized in
    // order of declaration.
    QString folder = dir.filePath(QStringLiteral("Notes"));
    QString store;
    QString rare;
    QString common;

    Collection()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Set in this process so that child processes inherit it. The folder is open to its owner
        // alone, as the XDG rules ask of a runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
        QHCorpus::Options options;
        options.noteCount = kNotes;
        options.seed = 5;
        QHCorpus::writeCollection(folder, options);
        // The index the application keeps, built from the files.
        const QString caches = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quillhive/caches");
        QDir().mkpath(caches);
        store = caches + u'/' + kID + QStringLiteral(".store");
        {
            const std::shared_ptr<QHModelStore> built = QHFileIndex::build(folder);
            // VACUUM INTO writes the built store out as one compact database file, which the
            // program and the plain queries then open.
            built->connect()->exec("VACUUM INTO '" + store.toStdString() + "'");
        }
        SQLite::Database db(store.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA application_id = " + std::to_string(QHModelSchema::applicationID));
        db.exec("PRAGMA user_version = " + std::to_string(QHModelSchema::fingerprint()));
        db.exec("PRAGMA journal_mode = WAL");
        // Skips the 500 notes with the oldest sort dates and takes the title of the next, so the
        // rare text is a whole title that does occur.
        SQLite::Statement last(db, "SELECT \"title\" FROM notes ORDER BY \"sortModifiedDate\" LIMIT 1 OFFSET 500");
        last.executeStep();
        rare = QString::fromStdString(last.getColumn(0).getString());
        common = QStringLiteral("e");
        const QJsonObject record { { "id", kID }, { "name", "Bench" }, { "path", folder }, { "isCloudSynced", false },
            { "mode", "quillhive" }, { "createdDate", "2025-01-01T00:00:00Z" }, { "lastOpenedDate", "2025-01-01T00:00:00Z" },
            { "noteCount", 0 }, { "userAcceptedRisk", false }, { "isDefault", true } };
        const QString group = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quillhive/group");
        QDir().mkpath(group);
        QFile registry(group + QStringLiteral("/collections.json"));
        // The file is flushed and closed when registry goes out of scope at the end of the
        // constructor, before a child can read it.
        registry.open(QIODevice::WriteOnly);
        registry.write(QJsonDocument(QJsonObject { { "activeCollectionID", kID }, { "collections", QJsonArray { record } } }).toJson());
    }
};

Collection &collection()
{
    static Collection made;
    return made;
}

// Milliseconds of one run of the program, its output's lines counted.
double runProgram(const QStringList &arguments, int *lines = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    auto pending = std::async(std::launch::async, [&arguments] {
        QProcess process;
        process.start(QStringLiteral(QH_INTENTS_EXE), arguments);
        process.waitForFinished(120000);
        return process.readAllStandardOutput();
    });
    // The stand-in application answers on this thread.
    while (pending.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    const QByteArray out = pending.get();
    if (lines)
        *lines = int(out.count('\n'));
    return timer.nsecsElapsed() / 1e6;
}

// The SQLite part of the reference for find. Opening, preparing and closing are inside the timer
// because the program, started anew for each answer, has to open the store each time too. The text
// is lowered here since the query compares it with lower(title).
double plainQuery(const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(collection().store).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT \"id\", \"title\", \"text\" FROM notes WHERE \"isTrashed\" = 0 AND instr(lower(\"title\"), ?1) > 0"
        " ORDER BY \"sortModifiedDate\" DESC LIMIT 50",
        -1, &statement, nullptr);
    const QByteArray needle = text.toLower().toUtf8();
    sqlite3_bind_text(statement, 1, needle.constData(), int(needle.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_text(statement, 2));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e6;
}

double statWalk()
{
    QElapsedTimer timer;
    timer.start();
    // Listing the folder is timed along with the stat calls, as a check of all files has to find
    // them first.
    for (const QString &file : QHFileIndex::noteFiles(collection().folder)) {
        struct stat status { };
        ::stat(QFile::encodeName(file).constData(), &status);
        benchmark::DoNotOptimize(status.st_size);
    }
    return timer.nsecsElapsed() / 1e6;
}

QString textOf(int which)
{
    return which == 0 ? collection().rare : which == 1 ? collection().common : QStringLiteral("zzqxw");
}

void find(benchmark::State &state, bool application)
{
    const QString text = textOf(int(state.range(0)));
    std::unique_ptr<QHLocalChannel> channel;
    if (application) {
        channel = std::make_unique<QHLocalChannel>();
        channel->listen(QHLocalChannel::socketPath(QStringLiteral("intents")), [](const QJsonObject &, const QHLocalChannel::Respond &respond) {
            respond({ { QStringLiteral("collectionID"), kID }, { QStringLiteral("indexReady"), true } });
        });
    }
    double ours = 0, reference = 0, floor = 0, walk = 0;
    int lines = 0;
    for (auto _ : state) {
        ours += runProgram({ QStringLiteral("find"), QStringLiteral("note"), text }, &lines);
        const double start = runProgram({ QStringLiteral("--help") });
        const double query = plainQuery(text);
        const double stats = application ? 0.0 : statWalk();
        // For example, 30 ms for the answer against 8 ms of start, 12 ms of query and no stat walk
        // gives a ratio of 30 / 20 = 1.5.
        reference += start + query + stats;
        floor += query;
        walk += stats;
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n;
    state.counters["referenceMs"] = reference / n;
    state.counters["plainQueryMs"] = floor / n;
    state.counters["statWalkMs"] = walk / n;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["found"] = lines;
}

void BM_FindNote(benchmark::State &state)
{
    // Needed for the missing text above all: textOf(2) returns a literal without touching the
    // collection, so without this call the first child could start before the store exists, and
    // building it would fall inside plainQuery's timer.
    collection();
    find(state, true);
}

void BM_FindNoteStale(benchmark::State &state)
{
    collection();
    find(state, false);
}

// The task rows of live notes an action answers, by plain SQLite, in the action's order.
double plainTasks(const std::string &where, const std::string &order, int limit, const QByteArray &text = {})
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(collection().store).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The where text is appended to a condition, so it must be empty or begin with AND. IS NOT
    // 'archived' also keeps notes whose status is null, which <> would drop.
    const std::string sql = "SELECT t.\"id\", t.\"text\", t.\"statusRaw\", t.\"priority\", t.\"dateDue\", t.\"dateCompleted\","
                            " t.\"project\", t.\"contexts\", n.\"id\" FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\""
                            " WHERE n.\"isTrashed\" = 0 AND n.\"status\" IS NOT 'archived'"
        + where + " ORDER BY " + order + " LIMIT " + std::to_string(limit);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    // ?1 is local midnight today and ?2 the next local midnight, in milliseconds since the epoch.
    // addDays follows the calendar, so the two lie 23 or 25 hours apart when the clocks change. A
    // filter may leave out either one: binding a number the statement lacks only returns an error
    // code and changes nothing.
    const QDateTime start = QDateTime(QDate::currentDate(), QTime(0, 0));
    sqlite3_bind_int64(statement, 1, start.toMSecsSinceEpoch());
    sqlite3_bind_int64(statement, 2, start.addDays(1).toMSecsSinceEpoch());
    if (!text.isEmpty())
        sqlite3_bind_text(statement, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e6;
}

// SQLite sorts null before other values, so tasks without a due date come first wherever the
// filter lets them through. pk settles ties and keeps the order fixed.
const char *const kDueOrder = "t.\"dateDue\", t.\"priority\" DESC, t.pk";

// The plain callback must select the same rows, order and limit as the action in arguments, or the
// ratio compares different work.
void tasks(benchmark::State &state, const QStringList &arguments, const std::function<double()> &plain)
{
    collection();
    QHLocalChannel channel;
    channel.listen(QHLocalChannel::socketPath(QStringLiteral("intents")), [](const QJsonObject &, const QHLocalChannel::Respond &respond) {
        respond({ { QStringLiteral("collectionID"), kID }, { QStringLiteral("indexReady"), true } });
    });
    double ours = 0, reference = 0, floor = 0;
    int lines = 0;
    for (auto _ : state) {
        ours += runProgram(arguments, &lines);
        const double query = plain();
        reference += runProgram({ QStringLiteral("--help") }) + query;
        floor += query;
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n;
    state.counters["referenceMs"] = reference / n;
    state.counters["plainQueryMs"] = floor / n;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["found"] = lines;
}

void BM_OverdueTasks(benchmark::State &state)
{
    // The bound is ?2, so open tasks due today are selected along with earlier ones; a null due
    // date fails the comparison and drops out.
    tasks(state, { QStringLiteral("overdue-tasks") },
        [] { return plainTasks(" AND t.\"statusRaw\" IN (0, 1) AND t.\"dateDue\" < ?2", kDueOrder, 100); });
}

void BM_TodaysTasks(benchmark::State &state)
{
    // A half-open range: a task due at 00:00 today is in, one due at 00:00 tomorrow is out. Status
    // isn't tested, so finished tasks count too.
    tasks(state, { QStringLiteral("todays-tasks") },
        [] { return plainTasks(" AND t.\"dateDue\" >= ?1 AND t.\"dateDue\" < ?2", kDueOrder, 100); });
}

void BM_OpenTasks(benchmark::State &state)
{
    tasks(state, { QStringLiteral("get-tasks") },
        [] { return plainTasks(" AND t.\"statusRaw\" IN (0, 1)", kDueOrder, 100); });
}

void BM_FindTask(benchmark::State &state)
{
    // The first two sort keys are comparisons that yield 0 or 1, so statuses 0 and 1 come before
    // the others, and dated tasks before undated ones. The text is bound as given and compared
    // with lower(text), so it must already be in lower case.
    tasks(state, { QStringLiteral("find"), QStringLiteral("task"), QStringLiteral("review") }, [] {
        return plainTasks(" AND instr(lower(t.\"text\"), ?3) > 0",
            "t.\"statusRaw\" NOT IN (0, 1), t.\"dateDue\" IS NULL, t.\"dateDue\", t.pk", 50, "review");
    });
}

// The reminders the assistant finds by text and is offered: the same rows in the same orders.
void BM_FindReminder(benchmark::State &state)
{
    // Differs from the find task query only in its order: priority, highest first, decides between
    // equal due dates before pk does.
    tasks(state, { QStringLiteral("find"), QStringLiteral("reminders.reminder"), QStringLiteral("review") }, [] {
        return plainTasks(" AND instr(lower(t.\"text\"), ?3) > 0",
            "t.\"statusRaw\" NOT IN (0, 1), t.\"dateDue\" IS NULL, t.\"dateDue\", t.\"priority\" DESC, t.pk", 50, "review");
    });
}

void BM_SuggestReminders(benchmark::State &state)
{
    // The same filter and order as get-tasks, cut at 50 rows instead of 100.
    tasks(state, { QStringLiteral("suggest"), QStringLiteral("reminders.reminder") },
        [] { return plainTasks(" AND t.\"statusRaw\" IN (0, 1)", kDueOrder, 50); });
}

} // namespace

// 0: a rare text, 1: a common one, 2: one no title holds.
BENCHMARK(BM_FindNote)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
// DenseRange registers one benchmark per text, and its argument reaches textOf through
// state.range(0). Three texts, three iterations and two program runs in each make 18 child
// processes.
BENCHMARK(BM_FindNoteStale)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OverdueTasks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TodaysTasks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenTasks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindTask)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindReminder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SuggestReminders)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
