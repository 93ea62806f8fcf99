// The Property Manager's usage fetch and note groups: every note's property uses of 10,000 notes
// in a real store, against plain SQLite reading the same seven columns with each row's JSON
// decoded; the groups of a single-select property that 5,000 notes hold; and the tidy-up
// findings of 10,000 notes with 20 properties and 200 keys no property defines.

#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Properties/QHPropertyTidyUp.h"
#include "QHCore/PropertyStores/QHPropertyRewriterIndex.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr int kNotes = 10'000;

// The definitions below take only the first three as options, so "Waiting" turns up as a value
// that their property doesn't list.
const QStringList &statuses()
{
    static const QStringList options { "Todo", "Doing", "Done", "Waiting" };
    return options;
}

// The folder comes first because the path and the store depend on it. It is also destroyed last,
// after this reference to the store is dropped.
struct Fixture {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("properties.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    Fixture()
    {
        QRandomGenerator random(20261228);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHModelContext context(store);
        for (int n = 0; n < kNotes; ++n) {
            // Bodies of a realistic size: the fetch must not read them.
            auto note = QHNote::create(QStringLiteral("Note %1").arg(n), QString(2000, u'x'));
            note->setModifiedDate(now.addSecs(-qint64(random.bounded(86400 * 300))));
            note->setIsTrashed(n % 97 == 0);
            QMap<QString, QString> properties;
            // Every tenth note keeps an empty map, which leaves 9,000 notes with a status and a
            // priority. Tags go to those whose number divides by 3 but not by 10, 3,000 in all.
            if (n % 10 != 0) {
                properties.insert("Status", statuses()[int(random.bounded(4))]);
                // The upper bound is excluded, so priorities run from 1 to 5.
                properties.insert("Priority", QString::number(random.bounded(1, 6)));
                if (n % 3 == 0)
                    properties.insert("Tags", "Work, Home");
            }
            note->setUserProperties(properties);
            context.insert(note);
        }
        context.save();
    }
};

// Built on the first call, which the benchmark makes before any timer starts, and shared from then
// on.
Fixture &fixture()
{
    static Fixture built;
    return built;
}

// The floor: the seven columns stepped and each row's properties decoded.
double plainMS(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    // Opened for reading only and without SQLite's own locking, which is enough for a connection
    // that stays within this function and on one thread. Opening and closing both count towards
    // the time.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *statement = nullptr;
    // The column numbers used below follow this list: 1 is the JSON, 5 the modified date and 6 the
    // trashed flag. There is no condition, so trashed notes are read too.
    sqlite3_prepare_v2(db, "SELECT id, userPropertiesJSON, title, fileURL, status, modifiedDate, isTrashed FROM notes",
        -1, &statement, nullptr);
    qint64 keys = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Copies the bytes, since SQLite's pointer holds only until the next step.
        const QByteArray json(
            reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)), sqlite3_column_bytes(statement, 1));
        // A row whose text is empty or not a JSON object adds 0. The sum is used after the loop so
        // that the decoding can't be optimized away.
        keys += QJsonDocument::fromJson(json).object().size();
        for (int column : { 0, 2, 3, 4 })
            benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 5));
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 6));
    }
    // The statement has to be finalized first, because SQLite refuses to close a connection that
    // still has one open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    benchmark::DoNotOptimize(keys);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_UsageFetch(benchmark::State &state)
{
    Fixture &shared = fixture();
    qhRunAgainstSmall(
        state,
        [&] {
            QElapsedTimer timer;
            timer.start();
            // A new context in each run keeps notes loaded by an earlier run from shortening this
            // one.
            QHModelContext context(shared.store);
            const QHPropertyRewriter::NotesByProperty notes = QHPropertyRewriter::notesByProperty({}, context);
            benchmark::DoNotOptimize(notes.size());
            return double(timer.nsecsElapsed()) / 1e6;
        },
        [&] { return plainMS(shared.path); });
}
BENCHMARK(BM_UsageFetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NoteGroups(benchmark::State &state)
{
    // Three options against values drawn from four, so about a quarter of the filled uses hold
    // "Waiting", which matches no option.
    QHPropertyDefinition status { .id = QUuid::createUuid(),
        .name = "Status",
        .type = QHPropertyType::singleSelect,
        .options = statuses().mid(0, 3) };
    status.isRequired = true;
    QList<QHPropertyRewriter::NoteUse> uses;
    QRandomGenerator random(5);
    // Every fiftieth use has an empty value, 100 of the 5,000, so the grouping also meets notes
    // without a status.
    for (int n = 0; n < 5'000; ++n)
        uses.append({ QUuid::createUuid(), QStringLiteral("Note %1").arg(n),
            n % 50 == 0 ? QString() : statuses()[int(random.bounded(4))], QDateTime::currentDateTimeUtc(), std::nullopt,
            n % 97 == 0, false });
    // Fetched once before the loop, so looking up the system's locale isn't part of the time.
    const QLocale locale = QLocale::system();
    double totalMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(QHPropertyRewriter::noteGroups(uses, status, locale).size());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = totalMS / double(state.iterations());
}
BENCHMARK(BM_NoteGroups)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Worked out on the main thread at every refresh of the manager: the goal is one frame (16 ms).
void BM_Findings(benchmark::State &state)
{
    QList<QHPropertyDefinition> definitions;
    // Taken in turn by the 20 properties, four of each type. Properties 0, 5, 10 and 15 are single
    // selects, for example.
    const QList<QHPropertyType> types { QHPropertyType::singleSelect, QHPropertyType::multiSelect, QHPropertyType::text,
        QHPropertyType::number, QHPropertyType::date };
    for (int p = 0; p < 20; ++p) {
        QHPropertyDefinition definition { .id = QUuid::createUuid(),
            .name = QStringLiteral("Property %1").arg(p),
            .type = types[p % types.size()],
            .options = statuses().mid(0, 3) };
        // Only the four text properties have a limit. The longest status, "Waiting", has 7
        // characters, so the values made below stay within 12.
        definition.maxLength = definition.type == QHPropertyType::text ? std::optional<qint64>(12) : std::nullopt;
        definitions.append(definition);
    }
    QHPropertyRewriter::NotesByProperty notes;
    QRandomGenerator random(7);
    for (int n = 0; n < 10'000; ++n) {
        const QUuid id = QUuid::createUuid();
        const QString title = QStringLiteral("Note %1").arg(n);
        // Files a use under its property's name. The id and title are those of the current note,
        // so a note's uses under different names can be recognized as belonging together.
        const auto add = [&](const QString &key, const QString &value) {
            notes[key].append({ id, title, value, QDateTime::currentDateTimeUtc(), std::nullopt, n % 97 == 0, false });
        };
        // Each note holds each property with a chance of one in three, which comes to about 3,300
        // uses per property and some 67,000 in all. Number properties get the note's number, the
        // others a status word, date properties included.
        for (int p = 0; p < 20; ++p)
            if (random.bounded(3) == 0)
                add(definitions[p].name,
                    definitions[p].type == QHPropertyType::number ? QString::number(n)
                                                                  : statuses()[int(random.bounded(4))]);
        // Every note also has one key that no definition names. The 200 keys come round in turn,
        // so "key 7" is held by notes 7, 207, 407 and so on, 50 notes per key.
        add(QStringLiteral("key %1").arg(n % 200), QStringLiteral("value %1").arg(random.bounded(50)));
    }
    const QLocale locale = QLocale::system();
    double totalMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The definitions and the uses are prepared once and passed in unchanged, so each
        // iteration works out the same findings from the start.
        benchmark::DoNotOptimize(QHPropertyTidyUp::findings(definitions, notes, {}, locale).size());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    // The average per iteration, the figure to hold against the 16 ms goal.
    state.counters["ms"] = totalMS / double(state.iterations());
}
BENCHMARK(BM_Findings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
