#include "QHCore/Import/QHImportRun.h"

#include "QHCore/Import/QHImportWriter.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHOffMain.h"

#include <QElapsedTimer>

#include <atomic>

namespace {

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
};

} // namespace

struct QHImportRun::State {
    QHImportContext *context = nullptr;
    std::unique_ptr<QHImportWriter> writer;
    QList<Item> items;
    qsizetype next = 0;
    QHImportBatchResult result;
    QHImportServices::Progress progress;
    QHImportServices::Completion<QHImportBatchResult> completion;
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
    QHImportActivity::begin();
    auto *run = new QHImportRun(std::move(state));
    run->next();
}

double QHImportRun::longestTurnMs()
{
    return double(longestTurnNs().load()) / 1e6;
}

void QHImportRun::resetLongestTurn()
{
    longestTurnNs().store(0);
}

void QHImportRun::next()
{
    const std::shared_ptr<State> state = m_state;
    if (state->next >= state->items.size())
        return commitThen(true);
    const Item item = state->items.at(state->next++);
    qhOffMain(
        this,
        [state, item] {
            state->writer->setSource(item.name);
            Step step;
            step.result = item.run(*state->writer);
            step.staged = state->writer->takeStagedPaths();
            return step;
        },
        [this, state](const Step &step) {
            Turn turn;
            // Recorded before the commit renames the files into place.
            recordEchoes(step.staged);
            if (step.result.success)
                ++state->result.importedCount;
            state->result.errors << step.result.errors;
            if (state->progress)
                state->progress(int(state->next), int(state->items.size()));
            if (state->writer->stagedNotes() >= QHImportWriter::batchSize)
                commitThen(false);
            else
                next();
        });
}

void QHImportRun::commitThen(bool last)
{
    const std::shared_ptr<State> state = m_state;
    qhOffMain(
        this,
        [state, last] {
            const QStringList failed = state->writer->commit();
            if (last) {
                QHModelContext &context = *state->context->context;
                QHImportEngine::resolveBacklinkTargets(context);
                try {
                    context.save();
                } catch (const QHError &) {
                    // The rows of the notes stay as saved with each batch; only links stay unresolved.
                }
            }
            return std::pair { failed, state->writer->takeStagedPaths() };
        },
        [this, state, last](const std::pair<QStringList, QStringList> &outcome) {
            Turn turn;
            recordEchoes(outcome.second);
            for (const QString &name : outcome.first) {
                --state->result.importedCount;
                state->result.errors << QHImportError { name, QStringLiteral("Write failed") };
            }
            if (last)
                finish();
            else
                next();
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
