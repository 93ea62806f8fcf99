// The search popover over the generated corpus, at 10,000 and 100,000 notes: the note files on
// disk, their index store and the search index filled from the same notes. In the same run:
// ripgrep over the note files (`rg -l -i -F`), the plain FTS5 query and a plain containment scan
// of the store's folded columns.
// - BM_PopoverSearch: performSearch() until the rows are in the table, for "meeting", "meeting
//   notes" and one title (worst of three runs each): matchMs (the slowest), matchRgRatio (ours /
//   rg at its worst); "gardn", which the index misses so that the fallback scan runs:
//   noMatchRgRatio; "meeting notes" with the index switched off: indexOffRgRatio. Also rgMs,
//   plainFtsMs and containmentMs, and the times behind the two ratios (noMatchMs, rgNoMatchMs,
//   indexOffMs, rgIndexOffMs).
// - BM_PopoverOpen: the popover shown until the recent notes are rows of its table: openMs.

#include "bench/QHBenchMain.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/EditorPanels/QHTagHelperWindow.h"
#include "Quillhive/SearchPopover/QHSearchPopoverController.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "bench/QHBenchRatio.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <map>

namespace {

// Times the search popover against other ways to find the same notes. corpusOf() builds the data
// for a note count once and hands the same Corpus to each benchmark that asks for it, so setup
// stays out of the figures. Shown puts a controller in a window and turns its rowsPublished signal
// into a duration, while ripgrep() and plainQuery() return milliseconds for the baselines. The
// benchmarks keep the worst values and report them as counters. The tag panel benchmark needs no
// corpus and feeds made-up tags to the shared catalog instead.
constexpr quint64 kSeed = 20261228;
// The records, reindexAll() and plainFts() must all use this one id, because plainFts() derives
// the index file it opens from it.
const QUuid kCollection { QStringLiteral("5EA5C000-0000-4000-8000-0000000000BB") };

double msSince(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// The folder is declared first and so destroyed last, after the indexer and the store whose files
// lie in it.
struct Corpus {
    QTemporaryDir folder;
    QString notesFolder;
    std::shared_ptr<QHModelStore> store;
    std::unique_ptr<QHSpotlightIndexer> indexer;
    QString title;

    explicit Corpus(int count)
    {
        notesFolder = folder.filePath(QStringLiteral("notes"));
        QDir().mkpath(notesFolder);
        store = QHStoreOpener::open(folder.filePath(QStringLiteral("index.store"))).store;
        indexer = std::make_unique<QHSpotlightIndexer>(folder.filePath(QStringLiteral("search")));
        QList<QHSpotlightIndexer::NoteIndexData> records;
        // Notes are a minute apart, so 100,000 of them span about 69 days from this start and none
        // is dated in the future. A higher i is a newer note.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        QHModelContext context(store);
        for (int i = 0; i < count; ++i) {
            const QHCorpus::Note generated = QHCorpus::generateNote(kSeed, i);
            QFile file(QDir(notesFolder).filePath(generated.fileName));
            if (file.open(QIODevice::WriteOnly))
                file.write(generated.text.toUtf8());
            auto note = QHNote::create(generated.fileName.chopped(3), generated.text);
            note->setModifiedDate(start.addSecs(i * 60));
            context.insert(note);
            QHSpotlightIndexer::NoteIndexData record;
            record.id = note->id();
            record.collectionID = kCollection;
            record.title = note->title();
            record.fullText = generated.text;
            record.modifiedDate = note->modifiedDate();
            record.createdDate = record.modifiedDate;
            records.append(record);
            // The middle note gives the title to search for, number 5,000 of 10,000, so that
            // search has at least one note to find.
            if (i == count / 2)
                title = note->title();
            // Saves after i = 999, 1999 and so on, then drops the saved rows so that a large
            // corpus does not pile up in the context. The save after the loop takes the remainder
            // when count is no multiple of 1,000.
            if (i % 1000 == 999) {
                context.save();
                context.letGoOfSavedRows();
            }
        }
        context.save();
        indexer->reindexAll(records, kCollection);
        // Index writes still running here would overlap the first timed search.
        indexer->waitForWrites();
    }
};

// Entries stay in the static map until the program ends, so the reference and the pointers that
// Shown takes from it remain valid across benchmarks.
Corpus &corpusOf(int count)
{
    static std::map<int, std::unique_ptr<Corpus>> made;
    auto &slot = made[count];
    if (!slot)
        slot = std::make_unique<Corpus>(count);
    return *slot;
}

// ripgrep listing the files that hold the text, any letter case.
double ripgrep(const Corpus &corpus, const QString &text)
{
    // Started before the process, so launching rg is part of its time.
    QElapsedTimer timer;
    timer.start();
    QProcess rg;
    rg.start(QStringLiteral("rg"), { QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-F"), QStringLiteral("--"), text, corpus.notesFolder });
    rg.waitForFinished(120000);
    // The exit code is not consulted, since rg ends with 1 when no file matches, as a search for a
    // missing word may. UnknownError is QProcess's value while nothing has failed; a failed start
    // or a timeout changes it and gives 0, which callers read as no figure.
    return rg.exitStatus() == QProcess::NormalExit && rg.error() == QProcess::UnknownError ? msSince(timer) : 0;
}

// Opens its own read-only connection before the clock starts; preparing, binding, stepping and
// finalizing are timed. One binding serves each use of ?1 in the statement.
double plainQuery(const QString &path, const char *sql, const QString &bound)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    const QByteArray text = bound.toUtf8();
    sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
    // Must come before sqlite3_close(), which refuses to close a connection that still has
    // statements.
    sqlite3_finalize(statement);
    const double ms = msSince(timer);
    sqlite3_close(db);
    return ms;
}

double plainFts(const Corpus &corpus, const QString &text)
{
    return plainQuery(corpus.indexer->domainFile(QHSpotlightIndexer::domainIdentifier(kCollection)),
        "SELECT rowid FROM items_text WHERE items_text MATCH ?1 LIMIT 101", QHSearchIndexStore::matchString(text));
}

// instr() compares exactly, so the text is folded in the same way as the columns. When fewer than
// 1,000 notes match, the limit never ends the scan early and all notes outside the trash are
// tested.
double containment(const Corpus &corpus, const QString &text)
{
    return plainQuery(corpus.store->path(),
        "SELECT pk FROM notes WHERE isTrashed = 0 AND (instr(searchTitle, ?1) > 0 OR instr(searchText, ?1) > 0) "
        "ORDER BY sortModifiedDate DESC LIMIT 1000",
        QHUnicode::searchFolded(text));
}

// The window deletes the controller as its child. The corpus must outlive this object, since the
// provider holds a reference to it and the indexer is passed as a bare pointer.
struct Shown {
    QWidget window;
    QHSearchPopoverController *controller = new QHSearchPopoverController;
    explicit Shown(Corpus &corpus)
    {
        controller->setContainerProvider([&corpus] { return corpus.store; });
        controller->setIndexer(corpus.indexer.get());
        controller->setParent(&window);
    }
    // Runs until the next rows are published.
    double timed(const std::function<void()> &start)
    {
        bool published = false;
        // Connected before start() runs, so rows published inside that call count too. The lambda
        // refers to a local, hence the disconnect before returning.
        const auto connection = QObject::connect(controller, &QHSearchPopoverController::rowsPublished, [&] { published = true; });
        QElapsedTimer timer;
        timer.start();
        start();
        // Without rows the wait ends after 60 seconds and that time is returned, so a hang shows
        // as a huge figure.
        while (!published && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QObject::disconnect(connection);
        return msSince(timer);
    }
    double search(const QString &text)
    {
        // Set before the clock starts, so the time begins at performSearch().
        controller->searchField()->setText(text);
        return timed([&] { controller->performSearch(); });
    }
};

void BM_PopoverSearch(benchmark::State &state)
{
    Corpus &corpus = corpusOf(int(state.range(0)));
    // Kept in the corpus folder, away from the user's own settings. It is a local, so
    // setDefaults(nullptr) has to run before this function returns.
    QHUserDefaults defaults(corpus.folder.filePath(QStringLiteral("settings.json")));
    QHSearchPrivacy::setDefaults(&defaults);
    Shown shown(corpus);
    shown.window.show();
    // Waits for the rows that opening publishes, which the first search could otherwise take for
    // its own.
    shown.timed([] {});
    const QStringList matching { QStringLiteral("meeting"), QStringLiteral("meeting notes"), corpus.title };
    double matchMs = 0, matchRgRatio = 0, noMatchRgRatio = 0, indexOffRgRatio = 0;
    double rgMs = 0, plainFtsMs = 0, containmentMs = 0, noMatchMs = 0, rgNoMatchMs = 0, indexOffMs = 0, rgIndexOffMs = 0;
    const auto worstOfThree = [](const std::function<double()> &run) {
        double worst = 0;
        for (int i = 0; i < 3; ++i)
            worst = std::max(worst, run());
        return worst;
    };
    for (auto _ : state) {
        for (const QString &text : matching) {
            const double ours = worstOfThree([&] { return shown.search(text); });
            const double rg = ripgrep(corpus, text);
            matchMs = std::max(matchMs, ours);
            rgMs = std::max(rgMs, rg);
            plainFtsMs = std::max(plainFtsMs, plainFts(corpus, text));
            containmentMs = std::max(containmentMs, containment(corpus, text));
            // The ratio is taken per text, so it need not equal matchMs / rgMs. With 20 against 40
            // ms and 30 against 100 ms, matchMs is 30 and rgMs 100, but the ratio is 0.5. A text
            // for which rg gave 0 is left out.
            if (rg > 0)
                matchRgRatio = std::max(matchRgRatio, ours / rg);
        }
        noMatchMs = worstOfThree([&] { return shown.search(QStringLiteral("gardn")); });
        rgNoMatchMs = ripgrep(corpus, QStringLiteral("gardn"));
        noMatchRgRatio = rgNoMatchMs > 0 ? noMatchMs / rgNoMatchMs : 0;
        containmentMs = std::max(containmentMs, containment(corpus, QStringLiteral("gardn")));
        defaults.setBool(QHSearchPrivacy::showInSpotlightAndSiriKey, false);
        indexOffMs = worstOfThree([&] { return shown.search(QStringLiteral("meeting notes")); });
        // Switched back on so that a further pass would not time its matching searches without the
        // index.
        defaults.setBool(QHSearchPrivacy::showInSpotlightAndSiriKey, true);
        rgIndexOffMs = ripgrep(corpus, QStringLiteral("meeting notes"));
        indexOffRgRatio = rgIndexOffMs > 0 ? indexOffMs / rgIndexOffMs : 0;
        // Manual time is in seconds. Only the slowest matching search becomes the benchmark's
        // time, not the whole pass.
        state.SetIterationTime(matchMs / 1e3);
    }
    QHSearchPrivacy::setDefaults(nullptr);
    state.counters["matchMs"] = matchMs;
    state.counters["matchRgRatio"] = matchRgRatio;
    state.counters["noMatchRgRatio"] = noMatchRgRatio;
    state.counters["indexOffRgRatio"] = indexOffRgRatio;
    state.counters["rgMs"] = rgMs;
    state.counters["plainFtsMs"] = plainFtsMs;
    state.counters["containmentMs"] = containmentMs;
    state.counters["noMatchMs"] = noMatchMs;
    state.counters["rgNoMatchMs"] = rgNoMatchMs;
    state.counters["indexOffMs"] = indexOffMs;
    state.counters["rgIndexOffMs"] = rgIndexOffMs;
}
BENCHMARK(BM_PopoverSearch)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PopoverOpen(benchmark::State &state)
{
    Corpus &corpus = corpusOf(int(state.range(0)));
    double worst = 0;
    for (auto _ : state) {
        // A new window and controller for each pass, built before the clock starts, so no pass
        // finds rows left by an earlier one.
        Shown shown(corpus);
        const double ms = shown.timed([&] { shown.window.show(); });
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["openMs"] = worst;
}
BENCHMARK(BM_PopoverOpen)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The pattern scan over the newest notes against a plain loop of the same pattern over the same
// texts read straight from SQLite.
void BM_RegexSearch(benchmark::State &state)
{
    Corpus &corpus = corpusOf(int(state.range(0)));
    // Takes whole words such as "zebra12" or "quokka7", but neither "zebra" nor "zebra12x".
    const QString pattern = QStringLiteral("\\b(zebra|quokka)\\d+\\b");
    const auto ours = [&] {
        QHModelContext context(corpus.store);
        const std::atomic<bool> running { false };
        QElapsedTimer timer;
        timer.start();
        const QHNoteScanResult result = QHSearchNoteScans::regexSearchWork(pattern, context, running);
        benchmark::DoNotOptimize(result.hits.size());
        return msSince(timer);
    };
    const auto plain = [&] {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(corpus.store->path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        QElapsedTimer timer;
        timer.start();
        // Compiled after the clock starts, because the scan on the other side also receives the
        // pattern as text.
        const QHRegex regex(pattern, QHRegex::CaseInsensitive);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT text FROM notes WHERE isTrashed = 0 ORDER BY sortModifiedDate DESC LIMIT 1000", -1,
            &statement, nullptr);
        qsizetype matches = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const QString text = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), sqlite3_column_bytes(statement, 0));
            // Adds 0 or 1, so this counts notes with a match, not matches.
            matches += regex.firstMatch(text).has_value();
        }
        benchmark::DoNotOptimize(matches);
        sqlite3_finalize(statement);
        const double ms = msSince(timer);
        sqlite3_close(db);
        return ms;
    };
    qhRunAgainstSmall(state, ours, plain);
    // The floor under the scan: fetching those notes with their tags, nothing matched.
    QHModelContext context(corpus.store);
    QElapsedTimer timer;
    timer.start();
    const auto notes = context.fetch<QHNote>({ QHPredicate::equal(QStringLiteral("isTrashed"), false),
        { { QStringLiteral("sortModifiedDate"), false } }, 1000 });
    context.prefetch(notes, QStringLiteral("tags"));
    benchmark::DoNotOptimize(notes.size());
    // A single reading taken after the measured passes, not an average over them.
    state.counters["fetchMs"] = msSince(timer);
}
BENCHMARK(BM_RegexSearch)->Arg(100000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Typing "tag:" until the tag panel shows its list, with 5,000 tags.
void BM_TagPanelShow(benchmark::State &state)
{
    QStringList tags;
    // The topic number keeps each path distinct: i = 123 gives "area23/topic123", in one of 50
    // areas.
    for (int i = 0; i < state.range(0); ++i)
        tags.append(QStringLiteral("area%1/topic%2").arg(i % 50).arg(i));
    const QHTagPathCatalog::Inputs inputs { tags, { QStringLiteral("Home"), QStringLiteral("Work") }, {} };
    QHTagPathCatalog::shared().setSource([inputs] { return inputs; });
    // Built here, ahead of the loop, so that the timed key presses need not include making the
    // paths.
    QHTagPathCatalog::shared().setCurrent(std::make_shared<QHTagPaths>(QHTagPaths::build(tags, inputs.projectNames)));
    QHPopover popover;
    auto *controller = new QHSearchPopoverController;
    controller->setContainerProvider([] { return std::shared_ptr<QHModelStore>(); });
    popover.setContentWidget(controller);
    popover.showRelativeTo(QRect(10, 10, 10, 10), nullptr, Qt::BottomEdge);
    QCoreApplication::processEvents();
    double worst = 0;
    for (auto _ : state) {
        // Empties the field and syncs the helper, so that each pass types into an empty field and
        // not after the last "tag:".
        controller->searchField()->clear();
        controller->syncTagHelper();
        controller->searchField()->setFocus();
        QElapsedTimer timer;
        timer.start();
        // sendEvent() returns once the field has handled the key, so the time covers the work done
        // within the four presses. Events they queue run after the clock is read.
        for (const QChar c : QStringLiteral("tag:")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(controller->searchField(), &press);
        }
        const double ms = msSince(timer);
        // A panel that stayed shut or holds another number of paths would give a meaninglessly
        // quick time, so the run is marked as failed.
        if (!controller->tagHelperIsOpen() || controller->tagHelper()->filteredPaths().size() != 20)
            state.SkipWithError("the panel did not show");
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1e3);
        QCoreApplication::processEvents();
    }
    state.counters["showMs"] = worst;
    // The catalog is shared and outlives this function; left alone, it would go on serving the
    // made-up tags.
    QHTagPathCatalog::shared().setSource(&QHTagPathCatalog::readActiveCollection);
}
BENCHMARK(BM_TagPanelShow)->Arg(5000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a QApplication. The count is passed by reference because QApplication keeps
    // that reference for its whole life.
    return qhRunBenchmarks(argc, argv, {}, [](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, arguments);
    });
}
