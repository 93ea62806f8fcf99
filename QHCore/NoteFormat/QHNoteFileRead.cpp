/*
 * Loads a note file's bytes once, then takes the text and the digest from those same bytes, so the
 * two cannot disagree. Size and modification time come from the status that the read filled in. A
 * process-wide atomic counter tallies the attempts.
 */
#include "QHNoteFileRead.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRegularFile.h"

#include <atomic>

namespace {

std::atomic<qint64> reads { 0 };

} // namespace

std::optional<QHNoteFileRead> QHNoteFileRead::read(const QString &path, QString *reason)
{
    // Counted before the read, so a file that cannot be opened or decoded still adds one.
    counted();
    struct stat status { };
    QByteArray data;
    try {
        data = QHRegularFile::readAll(path, status);
    } catch (const QHSystemError &error) {
        if (reason)
            *reason = error.errorDescription();
        return std::nullopt;
    }
    auto text = QHNoteFileText::decode(data, reason);
    if (!text)
        return std::nullopt;
    return QHNoteFileRead { std::move(*text), QHFileFrontMatter::computeRawDigest(data), qint64(status.st_size),
        QHFileTime { qint64(status.st_mtim.tv_sec), qint32(status.st_mtim.tv_nsec) } };
}

qint64 QHNoteFileRead::count()
{
    return reads.load();
}

void QHNoteFileRead::resetCount()
{
    reads.store(0);
}

void QHNoteFileRead::counted()
{
    reads.fetch_add(1, std::memory_order_relaxed);
}
