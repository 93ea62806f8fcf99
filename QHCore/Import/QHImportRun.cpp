#include "QHCore/Import/QHImportRun.h"

#include "QHCore/Import/QHImportWriter.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHOffMain.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace {

QList<qsizetype> &savePoints()
{
    static QList<qsizetype> points;
    return points;
}

std::atomic<qint64> &longestTurnNs()
{
    static std::atomic<qint64> longest { 0 };
    return longest;
}

// Times one turn of a run on the main thread.
class Turn {
public:
    Turn() { m_timer.start(); }
    ~Turn()
    {
        const qint64 elapsed = m_timer.nsecsElapsed();
        qint64 longest = longestTurnNs().load();
        while (elapsed > longest && !longestTurnNs().compare_exchange_weak(longest, elapsed)) { }
    }

private:
    QElapsedTimer m_timer;
};

void recordEchoes(const QStringList &paths)
{
    for (const QString &path : paths)
        QHImportActivity::recordWritten(path);
}

struct Step {
    QHImportEngine::ItemResult result;
    QStringList staged;
    // Notes of batches finished in this step that could not be placed.
    QStringList failed;
};

} // namespace

struct QHImportRun::State {
    ~State()
    {
        // The reads ahead of a run that ended early end before what they read goes.
        pool.waitForDone();
    }

    // Starts the reads of the items up to `ahead` beyond the next.
    void prepareAhead()
    {
        const qsizetype end = std::min(items.size(), next + ahead);
        for (qsizetype index = std::max(next, preparedUpTo); index < end; ++index) {
            const Item &item = items.at(index);
            if (item.prepare)
                prepared.insert(index, QtConcurrent::run(&pool, item.prepare));
        }
        preparedUpTo = std::max(preparedUpTo, end);
    }
    QHImportEngine::Prepared takePrepared(qsizetype index)
    {
        QFuture<QHImportEngine::Prepared> future = prepared.take(index);
        if (!future.isValid())
            return items.at(index).prepare ? items.at(index).prepare() : QHImportEngine::Prepared {};
        return future.takeResult();
    }

    QThreadPool pool;
    qsizetype ahead = 1;
    qsizetype preparedUpTo = 0;
    QHash<qsizetype, QFuture<QHImportEngine::Prepared>> prepared;
    QHImportContext *context = nullptr;
    std::unique_ptr<QHImportWriter> writer;
    QList<Item> items;
    qsizetype next = 0;
    QHImportBatchResult result;
    QHImportServices::Progress progress;
    QHImportServices::Completion<QHImportBatchResult> completion;
    // The batch whose files are on their way to the disk, and batches placed and not yet given
    // their rows.
    std::shared_ptr<QHImportWriter::Batch> inFlight;
    QList<std::shared_ptr<QHImportWriter::Batch>> placed;
    // A full batch, or the end, waits for the batch in flight.
    bool waiting = false;
};

QHImportRun::QHImportRun(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

void QHImportRun::start(QHImportContext &context, QList<Item> items, QHImportServices::Progress progress,
    QHImportServices::Completion<QHImportBatchResult> completion)
{
    Turn turn;
    auto state = std::make_shared<State>();
    state->context = &context;
    state->writer = std::make_unique<QHImportWriter>(context);
    state->items = std::move(items);
    state->progress = std::move(progress);
    state->completion = std::move(completion);
    // Reading and working out a note costs more than writing it: enough readers that the writer
    // waits for none, leaving a processor to it.
    state->pool.setMaxThreadCount(std::max(1, std::min(QThread::idealThreadCount() - 1, 6)));
    state->ahead = 2 * state->pool.maxThreadCount();
    savePoints().clear();
    QHImportActivity::begin();
    try {
        // Many saves in a row: the log is folded into the store once, at the end.
        context.context->beginBulkWrites();
    } catch (const QHError &) {
    }
    auto *run = new QHImportRun(std::move(state));
    run->next();
}

double QHImportRun::longestTurnMs()
{
    return double(longestTurnNs().load()) / 1e6;
}

QList<qsizetype> QHImportRun::lastSavePoints()
{
    return savePoints();
}

void QHImportRun::resetLongestTurn()
{
    longestTurnNs().store(0);
}

void QHImportRun::accountFailed(const QStringList &failed)
{
    for (const QString &name : failed) {
        --m_state->result.importedCount;
        m_state->result.errors << QHImportError { name, QStringLiteral("Write failed") };
    }
}

void QHImportRun::next()
{
    const std::shared_ptr<State> state = m_state;
    if (state->next >= state->items.size())
        return last();
    const qsizetype index = state->next++;
    state->prepareAhead();
    // Batches placed meanwhile are given their rows in this turn of the writer.
    QList<std::shared_ptr<QHImportWriter::Batch>> placed = std::exchange(state->placed, {});
    qhOffMain(
        this,
        [state, index, placed] {
            Step step;
            for (const std::shared_ptr<QHImportWriter::Batch> &batch : placed)
                step.failed << state->writer->finish(*batch);
            const Item &item = state->items.at(index);
            const QHImportEngine::Prepared prepared = state->takePrepared(index);
            state->writer->setSource(item.name);
            step.result = item.run(prepared, *state->writer);
            step.staged = state->writer->takeStagedPaths();
            return step;
        },
        [this, state](const Step &step) {
            Turn turn;
            // Recorded before the files are renamed into place.
            recordEchoes(step.staged);
            accountFailed(step.failed);
            if (step.result.success)
                ++state->result.importedCount;
            state->result.errors << step.result.errors;
            if (state->progress)
                state->progress(int(state->next), int(state->items.size()));
            if (state->writer->stagedNotes() >= QHImportWriter::batchSize
                || state->next % QHImportWriter::batchSize == 0)
                placeBatch();
            else
                next();
        });
}

void QHImportRun::placeBatch()
{
    const std::shared_ptr<State> state = m_state;
    // One batch on its way to the disk at a time.
    if (state->inFlight) {
        state->waiting = true;
        return;
    }
    const std::shared_ptr<QHImportWriter::Batch> batch = state->writer->seal();
    savePoints() << state->next;
    state->inFlight = batch;
    qhOffMain(
        this, [batch] { QHImportWriter::place(*batch); },
        [this, state, batch] {
            Turn turn;
            recordEchoes(QHImportWriter::movedPaths(*batch));
            state->inFlight.reset();
            state->placed << batch;
            if (std::exchange(state->waiting, false)) {
                if (state->next >= state->items.size())
                    last();
                else
                    placeBatch();
            }
        });
    next();
}

void QHImportRun::last()
{
    const std::shared_ptr<State> state = m_state;
    if (state->inFlight) {
        state->waiting = true;
        return;
    }
    QList<std::shared_ptr<QHImportWriter::Batch>> placed = std::exchange(state->placed, {});
    savePoints() << state->next;
    qhOffMain(
        this,
        [state, placed] {
            QStringList failed;
            for (const std::shared_ptr<QHImportWriter::Batch> &batch : placed)
                failed << state->writer->finish(*batch);
            failed << state->writer->commit();
            QHModelContext &context = *state->context->context;
            QHImportEngine::resolveBacklinkTargets(context);
            try {
                context.save();
            } catch (const QHError &) {
                // The notes' rows were saved with their batches; only their links stay unresolved.
            }
            try {
                context.endBulkWrites();
            } catch (const QHError &) {
                // The next writer folds the log in.
            }
            return std::pair { failed, state->writer->takeStagedPaths() };
        },
        [this, state](const std::pair<QStringList, QStringList> &outcome) {
            Turn turn;
            recordEchoes(outcome.second);
            accountFailed(outcome.first);
            finish();
        });
}

void QHImportRun::finish()
{
    const std::shared_ptr<State> state = m_state;
    state->result.skippedCount = int(state->result.errors.size());
    QHImportActivity::end();
    deleteLater();
    if (state->completion)
        state->completion(state->result);
}
