// The project manager's reload and refilter: gathering the rows of 10,000 notes and 163,392 tasks
// in a real store against plain SQLite running the same two grouped queries, and one filter
// keystroke over 2,000 projects. The detail pane's population: one project that 2,698 notes and
// 5,094 tasks name, gathered against plain SQLite reading the same rows, and its rows built once
// the data has arrived.

#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "bench/QHPlainSQLite.h"
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Projects/QHProjectReferences.h"
#include "QHCore/Projects/QHProjectTree.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <array>

namespace {

// 163,392 tasks over 10,000 notes come to 16 each with 3,392 left over, so the first 3,392 notes
// hold 17 and the others 16: 57,664 + 105,728 = 163,392.
constexpr int kNotes = 10'000;
constexpr int kTasks = 163'392;
constexpr int kProjects = 2'000;

// The area is the number modulo 40, so 2,000 projects fall into 40 areas of 50. 41 gives "Area
// 1/Project 41". The project number keeps each full name distinct.
QString projectName(int i)
{
    return QStringLiteral("Area %1/Project %2").arg(i % 40).arg(i);
}

// The member order matters: the path is made from the folder and the store is opened at the path.
// Destruction runs the other way, so this reference to the store is dropped before the temporary
// folder is deleted.
struct Fixture {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("projects.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    Fixture()
    {
        QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
        // The fixed seed repeats the same draws in each run, so task counts and project choices
        // stay comparable. The dates only keep their distance from now, since they are counted
        // back from the current time.
        QRandomGenerator random(20251228);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHModelContext context(store);
        QList<std::shared_ptr<QHTag>> tags;
        // Only the first 500 projects get a tag, while the tasks below draw from all 2,000. The
        // other 1,500 can be found through tasks alone, so both queries have rows to contribute.
        for (int i = 0; i < kProjects / 4; ++i) {
            tags.append(QHTag::create(QStringLiteral("projects/") + projectName(i)));
            context.insert(tags.last());
        }
        int made = 0;
        for (int n = 0; n < kNotes; ++n) {
            auto note = QHNote::create(QStringLiteral("Note %1").arg(n));
            // Notes 0, 97, 194 and so on up to 9,991 are trashed, 104 in all.
            note->setIsTrashed(n % 97 == 0);
            note->setModifiedDate(now.addSecs(-qint64(random.bounded(86400 * 300))));
            context.insert(note);
            note->addTag(tags.at(int(random.bounded(tags.size()))));
            const int count = kTasks / kNotes + (n < kTasks % kNotes ? 1 : 0);
            for (int t = 0; t < count; ++t, ++made) {
                // The running number makes the text unique across the store, while the last
                // argument starts again at 0 for each note.
                auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Task %1").arg(made), t);
                task->setStatusRaw(int(random.bounded(4)));
                // About one task in five names no project. The inherited flag after it is drawn
                // for those tasks too, so the sequence of draws does not depend on the branch.
                if (random.bounded(5) != 0)
                    task->setProject(projectName(int(random.bounded(kProjects))));
                task->setProjectIsInherited(random.bounded(3) == 0);
                task->setNote(note);
                context.insert(task);
            }
        }
        // One save after all the inserts. The benchmark reads through a context of its own, so the
        // rows have to be in the store before this one goes out of scope.
        context.save();
    }
};

// Built on the first call and kept until the program ends. Callers fetch it before they start a
// timer, so filling the store is not measured.
Fixture &fixture()
{
    static Fixture built;
    return built;
}

double plainGroupedMS(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    // The statements come from QHProjectIndexUse and are not copied here, so a change to those
    // constants changes the reference as well.
    const std::array<const char *, 2> queries { QHProjectIndexUse::tagsQuery, QHProjectIndexUse::tasksQuery };
    benchmark::DoNotOptimize(readAllRows(path, queries));
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_Reload(benchmark::State &state)
{
    Fixture &shared = fixture();
    qhRunAgainstSmall(
        state,
        [&] {
            QElapsedTimer timer;
            timer.start();
            // A new context for each run, made inside the timed part, so objects loaded by an
            // earlier run are not at hand.
            QHModelContext context(shared.store);
            // Without this the second and later runs could take the project list from the cache
            // and measure less work than the first.
            QHProjectStore::shared().invalidateCache();
            const QList<QHProjectTree::Row> rows = QHProjectTree::gatherRows(QHProjectStore::shared(), context);
            benchmark::DoNotOptimize(rows.size());
            return double(timer.nsecsElapsed()) / 1e6;
        },
        [&] { return plainGroupedMS(shared.path); });
}
BENCHMARK(BM_Reload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Refilter(benchmark::State &state)
{
    // The rows are made in memory, so no store or query takes part in this benchmark. Every
    // fiftieth row is archived, 40 in all.
    QList<QHProjectTree::Row> rows;
    QRandomGenerator random(7);
    for (int i = 0; i < kProjects; ++i) {
        QHProjectTree::Row row;
        row.name = projectName(i);
        row.counts.notes = int(random.bounded(20));
        row.counts.tasks = int(random.bounded(200));
        row.isArchived = i % 50 == 0;
        rows.append(row);
    }
    QHProjectTree::View view;
    // The filter text grows by a letter per iteration and then starts over. With 20 iterations
    // each of the four texts is timed five times.
    const QStringList keystrokes { QStringLiteral("p"), QStringLiteral("pr"), QStringLiteral("pro"),
        QStringLiteral("proj") };
    double totalMS = 0;
    int turn = 0;
    for (auto _ : state) {
        view.text = keystrokes.at(turn++ % keystrokes.size());
        QElapsedTimer timer;
        timer.start();
        // The steps that follow a keystroke: the rows are filtered, the tree is built from those
        // left, and the summary is given all the rows plus the number shown.
        const QList<QHProjectTree::Row> shown = QHProjectTree::filtered(rows, view);
        benchmark::DoNotOptimize(QHProjectTree::buildTree(shown).size());
        benchmark::DoNotOptimize(QHProjectTree::countSummary(rows, int(shown.size()), view));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalMS += ms;
        // The library expects seconds here, while the counter below stays in milliseconds as an
        // average per iteration.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = totalMS / double(state.iterations());
}
BENCHMARK(BM_Refilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A project named by notes 0 to 2,697: the first 1,500 carry its tag, and 5,094 of the tasks of
// notes 1,000 to 2,697 name it; every other task names one of the other projects or none.
constexpr int kDetailNotes = 2'698;
constexpr int kDetailTasks = 5'094;
// The plain queries spell this name out in lower case, as 'projects/launch' and 'launch', so a
// change here has to be made there too.
const QString kDetailProject = QStringLiteral("Launch");

struct DetailFixture {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("detail.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    DetailFixture()
    {
        QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
        QRandomGenerator random(20261228);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHModelContext context(store);
        auto launch = QHTag::create(QStringLiteral("projects/") + kDetailProject);
        context.insert(launch);
        QList<std::shared_ptr<QHTag>> others;
        for (int i = 0; i < 200; ++i) {
            others.append(QHTag::create(QStringLiteral("projects/") + projectName(i)));
            context.insert(others.last());
        }
        int made = 0;
        int launchTasks = 0;
        // Notes 1,000 to 2,697 are 1,698 holders, and 5,094 / 1,698 is 3 with no remainder, so
        // each holds three of the project's tasks.
        constexpr int holders = kDetailNotes - 1'000;
        for (int n = 0; n < kNotes; ++n) {
            auto note = QHNote::create(QStringLiteral("Note %1").arg(n));
            note->setModifiedDate(now.addSecs(-qint64(random.bounded(86400 * 300))));
            note->setFileURL(QDir(folder.path()).filePath(QStringLiteral("Note %1.md").arg(n)));
            context.insert(note);
            // Notes 0 to 1,499 carry the tag and notes 1,000 to 2,697 hold the tasks. The 500
            // notes from 1,000 to 1,499 do both and must be counted once to arrive at 2,698.
            note->addTag(n < 1'500 ? launch : others.at(int(random.bounded(others.size()))));
            const int count = kTasks / kNotes + (n < kTasks % kNotes ? 1 : 0);
            // Notes 1,000 to 2,697 share the project's tasks, three or four each.
            const int mine = n >= 1'000 && n < kDetailNotes
                ? kDetailTasks / holders + (n - 1'000 < kDetailTasks % holders ? 1 : 0)
                : 0;
            for (int t = 0; t < count; ++t, ++made) {
                auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Task %1").arg(made), t);
                task->setStatusRaw(int(random.bounded(4)));
                task->setPriority(int(random.bounded(4)));
                if (t < mine) {
                    task->setProject(kDetailProject);
                    // The draw runs from 0 to 39, so due dates lie between 20 days ago and 19 days
                    // ahead.
                    task->setDateDue(now.addDays(qint64(random.bounded(40)) - 20));
                    ++launchTasks;
                } else if (random.bounded(5) != 0) {
                    // These names all begin with "Area", so a random draw can't add to the
                    // project's 5,094 tasks.
                    task->setProject(projectName(int(random.bounded(kProjects))));
                }
                task->setNote(note);
                context.insert(task);
            }
        }
        context.save();
        // Checked only in builds with assertions on; the benchmark compares the gathered counts
        // again in every build.
        Q_ASSERT(launchTasks == kDetailTasks);
    }
};

DetailFixture &detailFixture()
{
    static DetailFixture built;
    return built;
}

// The same rows read straight from the store: the notes the tag names and the project's tasks
// with their notes.
double plainDetailMS(const QString &path)
{
    // The first query yields a row for each of the 1,500 tagged notes, the second one for each of
    // the 5,094 tasks with its note's columns repeated.
    static constexpr std::array<const char *, 2> queries {
        "SELECT n.\"id\", n.\"title\", n.\"modifiedDate\", n.\"fileURL\" FROM tags t"
        " JOIN note_tags p ON p.tag_pk = t.pk JOIN notes n ON n.pk = p.note_pk"
        " WHERE n.\"isTrashed\" = 0 AND lower(t.\"text\") = 'projects/launch'",
        "SELECT t.\"id\", t.\"text\", t.\"statusRaw\", t.\"priority\", t.\"dateDue\", t.\"paragraphIndex\","
        " t.\"projectIsInherited\", t.\"project\", n.\"id\", n.\"title\", n.\"modifiedDate\", n.\"fileURL\""
        " FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\" WHERE n.\"isTrashed\" = 0 AND lower(t.\"project\") = 'launch'",
    };
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(readAllRows(path, queries));
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_DetailPopulation(benchmark::State &state)
{
    DetailFixture &shared = detailFixture();
    const QHProjectTermsSnapshot terms = QHProjectTerms::current();
    // Declared outside the timed function so that the groups of the last run remain for the check
    // and for building the rows.
    QList<QHProjectReferences::NoteGroup> groups;
    qhRunAgainstSmall(
        state,
        [&] {
            QElapsedTimer timer;
            timer.start();
            QHModelContext context(shared.store);
            groups = QHProjectReferences::collectGroups(context, kDetailProject, false, terms);
            return double(timer.nsecsElapsed()) / 1e6;
        },
        [&] { return plainDetailMS(shared.path); });
    qsizetype tasks = 0;
    for (const auto &group : std::as_const(groups))
        tasks += group.tasks.size();
    // A fast result that missed notes or tasks would be worthless, so both totals must match the
    // fixture exactly.
    if (groups.size() != kDetailNotes || tasks != kDetailTasks)
        state.SkipWithError("the project's notes and tasks were not all gathered");
    // The rows and the summary, built on the main thread once the groups have arrived.
    QElapsedTimer timer;
    // Timed once, after the iterations, so "ms" is a single measurement and not an average.
    timer.start();
    const auto rows = QHProjectReferences::items(true, groups, std::nullopt);
    benchmark::DoNotOptimize(rows.size());
    benchmark::DoNotOptimize(
        QHProjectReferences::subtitle(groups, false, QDateTime::currentDateTimeUtc(), QHCalendar::current()));
    state.counters["ms"] = double(timer.nsecsElapsed()) / 1e6;
    state.counters["notes"] = double(groups.size());
    state.counters["tasks"] = double(tasks);
}
BENCHMARK(BM_DetailPopulation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
