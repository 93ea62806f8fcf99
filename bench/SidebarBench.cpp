// The sidebar's counts and tag tree: the tree and fingerprint of 10,000 tag paths, a recount of
// 20,000 notes beside plain SQLite stepping the same count statements (the goal for "ratio" is
// at most 2),
// and a refresh of the count labels alone, which should fit in one 16 ms frame ("ms").

#include "bench/QHBenchMain.h"
#include "bench/QHPlainSQLite.h"
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Queries/QHSidebarNoteCounts.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Measures the sidebar's work at three levels: building the tag tree from paths in memory,
// counting notes in an index, and repainting labels with new counts. The recount and the refresh
// share one index in a temporary folder, which index() fills on its first call and keeps until the
// program ends. Both therefore call index() before their loops, so that filling it is not timed.
// They take their own times around the work of interest and report averages as counters.
constexpr int kTagPaths = 10'000;
constexpr int kNotes = 20'000;

// Paths three levels deep under 40 roots, as a large collection's tags spread.
QHash<QString, int> tagPaths(int count)
{
    // The loop watches the size of the hash, not i, because parents are added along with each
    // leaf. For 10,000 paths it ends after 8,960 leaves, 1,000 middle levels and 40 roots. A small
    // count can be overshot: asking for 1 gives 3.
    QHash<QString, int> paths;
    for (int i = 0; paths.size() < count; ++i) {
        // For example, i = 123 gives "area3/topic3/item123", and its parents "area3/topic3" and
        // "area3" follow below.
        const QString path = QStringLiteral("area%1/topic%2/item%3").arg(i % 40).arg((i / 40) % 25).arg(i);
        // Leaf counts run from 0 to 6, so some tags have no notes. Inserting a parent again just
        // replaces its value.
        paths.insert(path, i % 7);
        paths.insert(path.section(u'/', 0, 1), 1);
        paths.insert(path.section(u'/', 0, 0), 1);
    }
    return paths;
}

void BM_TagTreeAndFingerprint(benchmark::State &state)
{
    const QHash<QString, int> paths = tagPaths(kTagPaths);
    for (auto _ : state) {
        const SidebarTagTree tree = SidebarTagTree::build(paths);
        benchmark::DoNotOptimize(tree.roots.size());
        benchmark::DoNotOptimize(SidebarItems::structureFingerprint(paths, {}, {}, false, {}).size());
    }
    state.counters["paths"] = double(paths.size());
}
BENCHMARK(BM_TagTreeAndFingerprint)->Unit(benchmark::kMillisecond);

// The active collection's index with 20,000 notes: a tenth archived, a fiftieth trashed, every
// twentieth a daily note, tags from 300 paths.
struct Index {
    QTemporaryDir folder;

    Index()
    {
        QHModelContainer::shared().switchToCollection(QUuid::createUuid());
        QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
        auto context = QHModelContainer::shared().newContext();
        // Lives until the constructor ends, so it spans all the inserts and the one save that
        // writes them.
        QHModelContext::BulkWrites bulk(*context);
        QList<std::shared_ptr<QHTag>> tags;
        for (int i = 0; i < 300; ++i) {
            tags.append(QHTag::create(QStringLiteral("area%1/topic%2").arg(i % 12).arg(i)));
            context->insert(tags.last());
        }
        for (int i = 0; i < kNotes; ++i) {
            auto note = QHNote::create(QStringLiteral("Note %1").arg(i), QStringLiteral("Body of note %1").arg(i),
                i % 13 == 0, i % 20 == 0 ? std::optional(QDateTime::currentDateTimeUtc()) : std::nullopt);
            note->setIsTrashed(i % 50 == 0);
            // Archived notes end in 3 and trashed ones are multiples of 50, so no note is both.
            // Daily notes are multiples of 20, so every hundredth note is both daily and trashed.
            if (i % 10 == 3)
                note->setStatus(QStringLiteral("archived"));
            // Notes whose number divides by 4 but not by 9 end up with no tag, which gives the
            // untagged count something to find. Number 9 gets two tags, 9 and 63.
            if (i % 4 != 0)
                note->addTag(tags.at(i % 300));
            if (i % 9 == 0)
                note->addTag(tags.at((i * 7) % 300));
            context->insert(note);
        }
        context->save();
    }
    QString path() const { return QHModelContainer::shared().container()->path(); }
};

const Index &index()
{
    static const Index instance;
    return instance;
}

qint64 plainCounts(const QString &path)
{
    // A bare status <> 'archived' is NULL for a note without a status and would drop it, hence the
    // IS NULL tests. The last statement folds notes with the same tag list into one row: three
    // unarchived notes with just tag 5 become (0, "5", 3).
    static const char *const queries[] = {
        "SELECT COUNT(*) FROM notes WHERE isTrashed = 0 AND dailyDate IS NULL AND (status IS NULL OR status <> "
        "'archived')",
        "SELECT COUNT(*) FROM notes WHERE isTrashed = 0 AND isFavourite = 1 AND (status IS NULL OR status <> "
        "'archived')",
        "SELECT COUNT(*) FROM notes WHERE isTrashed = 0 AND dailyDate IS NOT NULL AND (status IS NULL OR status <> "
        "'archived')",
        "SELECT COUNT(*) FROM notes WHERE isTrashed = 0 AND status = 'archived'",
        "SELECT COUNT(*) FROM notes WHERE isTrashed = 1",
        "SELECT COUNT(*) FROM notes n WHERE n.isTrashed = 0 AND n.dailyDate IS NULL AND (n.status IS NULL OR "
        "n.status <> 'archived') AND NOT EXISTS (SELECT 1 FROM note_tags p WHERE p.note_pk = n.pk)",
        "SELECT pk, text FROM tags",
        "SELECT archived, tagKeys, COUNT(*) FROM (SELECT IFNULL(n.status = 'archived', 0) AS archived, "
        "GROUP_CONCAT(p.tag_pk) AS tagKeys FROM notes n JOIN note_tags p ON p.note_pk = n.pk WHERE n.isTrashed = 0 "
        "GROUP BY n.pk) GROUP BY archived, tagKeys",
    };
    return readAllRows(path, queries);
}

void BM_Recount(benchmark::State &state)
{
    index();
    double ourSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Made anew inside the timed part, so no pass profits from rows that an earlier context
        // loaded.
        QHModelContext context(QHModelContainer::shared().container());
        benchmark::DoNotOptimize(QHSidebarNoteCounts::compute(context).tagNodes.size());
        ourSeconds += double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        benchmark::DoNotOptimize(plainCounts(index().path()));
        plainSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["ourMs"] = 1000 * ourSeconds / double(state.iterations());
    state.counters["plainMs"] = 1000 * plainSeconds / double(state.iterations());
    // Divides the summed times, so a slow pass weighs by its length; it is not the mean of the
    // ratios per pass.
    state.counters["ratio"] = plainSeconds > 0 ? ourSeconds / plainSeconds : 0;
}
BENCHMARK(BM_Recount)->Unit(benchmark::kMillisecond)->Iterations(5);

// New numbers for the same rows: the labels change and the shown rows repaint; nothing else.
void BM_CountOnlyRefresh(benchmark::State &state)
{
    index();
    QHContainerOutlineViewController sidebar;
    // A fixed size keeps the number of visible rows, and with it the painting, the same from run
    // to run.
    sidebar.resize(260, 900);
    sidebar.show();
    sidebar.viewDidLoad();
    auto context = QHModelContainer::shared().newContext();
    QHSidebarNoteCounts counts = QHSidebarNoteCounts::compute(*context);
    double seconds = 0;
    for (auto _ : state) {
        // Every number changes while the keys stay, so each pass has new labels to show but the
        // same tree. This happens before the clock starts.
        ++counts.allNotes;
        for (auto it = counts.tagNodes.begin(); it != counts.tagNodes.end(); ++it)
            ++it.value();
        QElapsedTimer timer;
        timer.start();
        sidebar.reloadSidebar(counts);
        // repaint() paints before it returns, whereas update() would leave the painting to a later
        // event, outside the timed part.
        sidebar.outlineView()->viewport()->repaint();
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["ms"] = 1000 * seconds / double(state.iterations());
    // Tells whether the refreshes stayed with the labels: a number that grows with the passes
    // means the outline was reloaded.
    state.counters["fullReloads"] = double(sidebar.fullReloads());
}
BENCHMARK(BM_CountOnlyRefresh)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // The sidebar is a widget and needs a QApplication.
    return qhRunBenchmarks(argc, argv, {}, [](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, arguments);
    });
}
