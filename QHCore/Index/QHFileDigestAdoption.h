#pragma once
// Gives note rows that have no file digest the digest a scan of the files already computed, in
// the background and in chunks; a digest a row already holds is never replaced.

#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QHModelStore;

namespace QHFileDigestAdoption {

inline constexpr int chunkSize = 500;

// Returns at once; the work runs on the thread pool at low priority with a context of its own.
void adopt(const QHash<QUuid, QString> &digests, const std::shared_ptr<QHModelStore> &store);
// The work itself, on the caller's thread: the number of rows changed. afterChunk sees each
// chunk's size once that chunk was saved (or its save failed).
qint64 adoptNow(const QHash<QUuid, QString> &digests, const std::shared_ptr<QHModelStore> &store,
    const std::function<void(qsizetype chunk)> &afterChunk = {});

} // namespace QHFileDigestAdoption

namespace QHDeferredNote {

// A note row with no file and no text stands for a note whose file is still to be made.
inline bool isDeferredCreation(const std::optional<QString> &fileURL, const QString &text)
{
    return !fileURL && text.isEmpty();
}

} // namespace QHDeferredNote
