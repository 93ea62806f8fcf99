// The note list's fetches over an index of 100,000 generated notes, each beside plain SQLite
// reading the same rows in the same order in the same run. The figure to watch is "ratio" (the
// goal is at most 3).

#include "bench/QHBenchMain.h"
#include "bench/QHPlainSQLite.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "Quillhive/DocList/QHDocListFetch.h"
#include "Quillhive/DocList/QHDocListView.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

namespace {

// Each fetch benchmark hands compare() two closures: one runs the list's own fetch through the
// shared store, the other runs SQL over its own connection to the same database file. Both read
// one generated index, which the first call of index() builds and later calls reuse. The
// benchmarks therefore call index() before any timing starts, or the first sample would include
// the build. The painting benchmark has no SQLite side and keeps its own clock.
constexpr int kNotes = 100'000;
// Serves both as the range given to a list load and as the number of ids in each batch of
// BM_ScrollPages.
constexpr int kPage = 40;

// The order of the members matters: the path needs the folder and the store needs the path.
// Destruction runs in reverse, so this reference to the store is dropped before the folder is
// deleted.
struct Index {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("bench.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    Index()
    {
        static const QStringList words { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
            "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa" };
        QHModelContext context(store);
        QHModelContext::BulkWrites bulk(context);
        QList<std::shared_ptr<QHTag>> tags;
        for (const QString &word : words) {
            tags.append(QHTag::create(word));
            context.insert(tags.last());
        }
        // One base time for all notes keeps their dates strictly descending with i, so newest
        // first is the order of insertion.
        const QDateTime base = QDateTime::currentDateTime();
        for (int i = 0; i < kNotes; ++i) {
            // The two words come from the two lowest base-16 digits of i, and the number keeps
            // titles unique: 37 gives 5 and 2, hence "foxtrot charlie 37".
            const QString title = words.at(i % 16) + u' ' + words.at((i / 16) % 16) + u' ' + QString::number(i);
            // As 7 and 16 share no factor, the body word runs through all sixteen words but mostly
            // differs from the title's first: for 37, 259 % 16 is 3, "delta".
            auto note = QHNote::create(title, QStringLiteral("Some text about ") + words.at((i * 7) % 16)
                    + QStringLiteral(" and more lines\nof body text for note ") + QString::number(i));
            note->setModifiedDate(base.addSecs(-qint64(i) * 37));
            note->setCreationDate(base.addSecs(-qint64(i) * 53));
            // Marks 2,000 notes, starting with note 0, so the filters have rows to leave out.
            note->setIsTrashed(i % 50 == 0);
            note->addTag(tags.at(i % 16));
            context.insert(note);
        }
        // plain() reads through a separate connection, which sees only committed rows, so the
        // notes must be saved before any comparison.
        context.save();
    }
};

const Index &index()
{
    static const Index instance;
    return instance;
}

// Reads every column of a plain SQLite statement; returns the rows read.
qint64 plain(const QString &path, const std::string &sql, const std::function<void(sqlite3_stmt *)> &bind = {})
{
    // Opening, preparing and closing happen on every call, so they count towards the plain side's
    // time.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    // Parameters must be bound after preparing and before the first step; an empty function skips
    // this for SQL without parameters.
    if (bind)
        bind(statement);
    const qint64 rows = readAllRows(statement);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Ends inside the WHERE clause with a space, so callers can append another AND or an ORDER BY. The
// test for NULL is needed because NULL <> 'archived' is not true and would drop notes without a
// status.
const std::string quickColumns = "SELECT id, title, creationDate, modifiedDate, sortModifiedDate, isFavourite, "
                                 "activeTaskCount, doneTaskCount, imageAttachments, dailyDate, tagRanksJSON FROM notes "
                                 "WHERE isTrashed = 0 AND (status IS NULL OR status <> 'archived') AND dailyDate IS NULL ";

// Runs both sides in every iteration and sums their times separately, since the framework's own
// figure covers the two together. Totals of 90 ms and 60 ms over 3 iterations give 30, 20 and a
// ratio of 1.5. The row count is that of our side's last run.
void compare(benchmark::State &state, const std::function<qint64()> &ours, const std::function<qint64()> &theirs)
{
    double ourSeconds = 0;
    double plainSeconds = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        rows = ours();
        ourSeconds += double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        benchmark::DoNotOptimize(theirs());
        plainSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["rows"] = double(rows);
    state.counters["ourMs"] = 1000 * ourSeconds / double(state.iterations());
    state.counters["plainMs"] = 1000 * plainSeconds / double(state.iterations());
    state.counters["ratio"] = plainSeconds > 0 ? ourSeconds / plainSeconds : 0;
}

// A load as the list runs it: the rows fetched and put into the list's model.
qint64 fetch(QHDocSortOrder sort, const QString &search = {})
{
    // A new model for each load, so every sample starts from an empty list.
    QHDocListModel model;
    model.apply(
        QHDocListFetch::fetchRows({ QHDocListFilter::allNotes(), sort, search, true }, index().store, { { 0, kPage } }));
    return model.rowCount();
}

void BM_FilterChange(benchmark::State &state)
{
    index();
    compare(state, [] { return fetch(QHDocSortOrder::modifiedDate); },
        [] { return plain(index().path, quickColumns + "ORDER BY sortModifiedDate DESC, title"); });
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortByTitle(benchmark::State &state)
{
    index();
    // NOCASE folds ASCII letters only, which is enough for the generated titles.
    compare(state, [] { return fetch(QHDocSortOrder::titleAZ); },
        [] { return plain(index().path, quickColumns + "ORDER BY title COLLATE NOCASE"); });
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ThreeLetterSearch(benchmark::State &state)
{
    index();
    compare(state, [] { return fetch(QHDocSortOrder::modifiedDate, QStringLiteral("del")); },
        [] {
            // Only "delta" contains these letters. It is in the title when either base-16 digit of
            // i is 3 and in the body when the lowest is 5, so 46 of every 256 notes match before
            // the filters.
            return plain(index().path, quickColumns
                    + "AND (instr(lower(title), 'del') > 0 OR instr(lower(text), 'del') > 0) "
                      "ORDER BY sortModifiedDate DESC, title");
        });
}
BENCHMARK(BM_ThreeLetterSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every page of the list in detail, as scrolling asks for it.
void BM_ScrollPages(benchmark::State &state)
{
    index();
    // Fetched outside compare(), so finding the ids is not timed and both sides look up the same
    // ones.
    const QList<QUuid> ids = QHDocListFetch::fetchRows({ QHDocListFilter::allNotes(), QHDocSortOrder::modifiedDate, {},
                                                           true },
        index().store)
                                 .ids;
    // Only whole pages count, which keeps ids.at() below in range; the cap limits an iteration to
    // 10,000 rows a side.
    const qsizetype pages = std::min<qsizetype>(ids.size() / kPage, 250);
    compare(state,
        [&] {
            qint64 rows = 0;
            for (qsizetype page = 0; page < pages; ++page)
                rows += QHDocListFetch::fetchCellDetails(ids.mid(page * kPage, kPage), index().store,
                    QHDocSortOrder::modifiedDate)
                            .size();
            return rows;
        },
        [&] {
            qint64 rows = 0;
            std::string marks = "?";
            for (int i = 1; i < kPage; ++i)
                marks += ",?";
            for (qsizetype page = 0; page < pages; ++page) {
                rows += plain(index().path, "SELECT * FROM notes WHERE id IN (" + marks + ")", [&](sqlite3_stmt *s) {
                    for (int i = 0; i < kPage; ++i) {
                        // Qt prints a UUID in lower case and SQLite's default comparison is
                        // case-sensitive, so the upper-casing decides whether rows match.
                        const QByteArray text = ids.at(page * kPage + i).toString(QUuid::WithoutBraces).toUpper().toUtf8();
                        // SQLite must copy the bytes, as the array dies at the end of this turn,
                        // before the statement runs. Parameters count from 1.
                        sqlite3_bind_text(s, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                    }
                });
            }
            return rows;
        });
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_ScrollPages)->Unit(benchmark::kMillisecond)->Iterations(2);

// Painting the rows of each page of a scrolled list as the view does (the rows a 320 × 800 pane
// shows); "worstPageMs" is the slowest page, which must fit one 16 ms frame.
void BM_PaintPages(benchmark::State &state)
{
    index();
    QHDocListDelegate::refreshMetrics();
    const QHDocListRows rows = QHDocListFetch::fetchRows(
        { QHDocListFilter::allNotes(), QHDocSortOrder::modifiedDate, {}, true }, index().store);
    QHDocListModel model;
    model.apply(rows);
    QHDocListDelegate delegate;
    QImage canvas(320, 800, QImage::Format_ARGB32_Premultiplied);
    const int rowHeight = QHDocListDelegate::metrics().baseRowHeight;
    // The extra row covers the strip left by the division: at a height of 60, 13 rows fill 780
    // pixels and the 14th reaches the bottom.
    const int perPage = canvas.height() / rowHeight + 1;
    const qsizetype pages = std::min<qsizetype>(rows.ids.size() / perPage, 250);
    double worst = 0;
    for (auto _ : state) {
        for (qsizetype page = 0; page < pages; ++page) {
            QElapsedTimer timer;
            timer.start();
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            int y = 0;
            for (int row = int(page * perPage); row < (page + 1) * perPage && row < model.rowCount(); ++row) {
                QStyleOptionViewItem option;
                // Hides the function index() for the rest of the loop body.
                const QModelIndex index = model.index(row);
                option.rect = QRect(0, y, canvas.width(), delegate.sizeHint(option, index).height());
                delegate.paint(&painter, option, index);
                y += option.rect.height();
            }
            // Ends painting before the clock is read, so finishing it counts towards the page.
            painter.end();
            worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["pages"] = double(pages);
    state.counters["worstPageMs"] = worst;
}
BENCHMARK(BM_PaintPages)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The BENCHMARK lines register their functions during static initialisation, so only the arguments
// are passed on.
int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
