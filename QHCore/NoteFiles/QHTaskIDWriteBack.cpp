#include "QHTaskIDWriteBack.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHRegularFile.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Files taken through the steps together: their temporary files stay open until renamed.
constexpr qsizetype filesPerRound = 128;

// One file's write on its way through the steps.
struct Step {
    const QHTaskIDWriteBack::Write *write = nullptr;
    QHTaskIDWriteBack::Outcome outcome = QHTaskIDWriteBack::Outcome::failed;
    std::optional<QHFileWrite::Replacement> replacement {};
    QString digestRead {};
    std::optional<QHFileTime> modified {};
};

void logFailure(const QString &path, const QHError &error)
{
    qCCritical(qhWriteDiag, "task-id write-back failed for %s: %s", qUtf8Printable(path),
        qUtf8Printable(error.errorDescription()));
}

// Under the file's coordination: reads it and, while it holds the text the ids were prepared
// from, writes the new bytes beside it.
void prepare(Step &step)
{
    const QHTaskIDWriteBack::Write &write = *step.write;
    const auto coordinatorError = QHFileCoordinator::coordinateWriting(write.path, [&](const QString &u) {
        QByteArray data;
        try {
            data = QHRegularFile::readAll(u);
        } catch (const QHSystemError &) {
            step.outcome = QHTaskIDWriteBack::Outcome::fileChanged;
            return;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(data);
        if (decoder.hasError() || QHTaskIDWriteBack::fingerprint(text) != write.ifUnchangedSince) {
            step.outcome = QHTaskIDWriteBack::Outcome::fileChanged;
            return;
        }
        step.modified = qhContentModificationTime(u);
        step.digestRead = QHFileFrontMatter::computeRawDigest(data);
        try {
            step.replacement.emplace(write.contents, u);
        } catch (const QHError &error) {
            logFailure(u, error);
        }
    });
    if (coordinatorError)
        qCCritical(qhWriteDiag, "task-id write-back: coordinator error for %s: %s", qUtf8Printable(write.path),
            qUtf8Printable(coordinatorError->errorDescription()));
}

// Under the file's coordination again: replaces it, unless it changed since it was read.
void finish(Step &step)
{
    const QString &path = step.write->path;
    const auto coordinatorError = QHFileCoordinator::coordinateWriting(path, [&](const QString &u) {
        try {
            step.replacement->finish(&step.digestRead);
        } catch (const QHSyncError &) {
            // Changed since it was read, by a process that locks elsewhere or by a writer that
            // came between the steps.
            step.outcome = QHTaskIDWriteBack::Outcome::fileChanged;
            return;
        } catch (const QHError &error) {
            logFailure(u, error);
            return;
        }
        if (step.modified)
            qhSetContentModificationTime(u, *step.modified);
        step.outcome = QHTaskIDWriteBack::Outcome::written;
    });
    step.replacement.reset();
    if (coordinatorError)
        qCCritical(qhWriteDiag, "task-id write-back: coordinator error for %s: %s", qUtf8Printable(path),
            qUtf8Printable(coordinatorError->errorDescription()));
}

template <typename Work> void forEach(QThreadPool *pool, std::vector<Step> &steps, Work work)
{
    if (!pool) {
        for (Step &step : steps)
            work(step);
        return;
    }
    QtConcurrent::blockingMap(pool, steps, work);
}

} // namespace

QString QHTaskIDWriteBack::fingerprint(const QString &text)
{
    return QHFileFrontMatter::computeRawDigest(text.toUtf8());
}

QHTaskIDWriteBack::Outcome QHTaskIDWriteBack::write(
    const QByteArray &contents, const QString &path, const QString &ifUnchangedSince)
{
    return write(QList<Write> { { contents, path, ifUnchangedSince } }).first();
}

QList<QHTaskIDWriteBack::Outcome> QHTaskIDWriteBack::write(const QList<Write> &writes)
{
    QList<Outcome> outcomes;
    outcomes.reserve(writes.size());
    // One file costs less on this thread than a pool started for it.
    std::optional<QThreadPool> pool;
    if (writes.size() > 1) {
        pool.emplace();
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 8));
    }
    QThreadPool *workers = pool ? &*pool : nullptr;
    // While a round waits for the disk, the next one is read and written beside its files.
    std::vector<Step> syncing;
    QFuture<void> synced;
    // A failure that leaves this function half way lets the sync of a round end before the round's
    // temporary files are removed with it.
    const auto waitForSync = qScopeGuard([&synced] { synced.waitForFinished(); });
    const auto finishSynced = [&] {
        synced.waitForFinished();
        forEach(workers, syncing, [](Step &step) {
            if (step.replacement)
                finish(step);
        });
        for (const Step &step : syncing) {
            if (step.outcome == Outcome::fileChanged)
                qCInfo(qhWriteDiag, "task-id write-back skipped \u2014 %s changed since it was read",
                    qUtf8Printable(QFileInfo(step.write->path).fileName()));
            outcomes.append(step.outcome);
        }
        syncing.clear();
    };
    for (qsizetype start = 0; start < writes.size(); start += filesPerRound) {
        std::vector<Step> steps;
        for (qsizetype i = start; i < std::min(writes.size(), start + filesPerRound); ++i)
            steps.push_back({ &writes[i] });
        forEach(workers, steps, prepare);
        if (!syncing.empty())
            finishSynced();
        QList<QHFileWrite::Replacement *> prepared;
        for (Step &step : steps) {
            if (step.replacement)
                prepared.append(&*step.replacement);
        }
        // The steps' elements keep their places when the vector moves.
        syncing = std::move(steps);
        if (!workers)
            QHFileWrite::Replacement::sync(prepared);
        else
            synced = QtConcurrent::run(workers, [prepared] { QHFileWrite::Replacement::sync(prepared); });
    }
    if (!syncing.empty())
        finishSynced();
    return outcomes;
}
