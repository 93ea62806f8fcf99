/*
 * Holds one process-wide reader behind a mutex, and copies it out before calling so that the
 * reader runs without the lock held.
 */
#include "QHBikeMarkdown.h"

#include <QMutex>

namespace {
QMutex g_lock;
QHBikeMarkdown::Reader g_reader;
} // namespace

void QHBikeMarkdown::setReader(Reader reader)
{
    const QMutexLocker locker(&g_lock);
    g_reader = std::move(reader);
}

std::optional<QString> QHBikeMarkdown::markdown(const QByteArray &data)
{
    Reader reader;
    {
        const QMutexLocker locker(&g_lock);
        reader = g_reader;
    }
    if (!reader)
        return std::nullopt;
    return reader(data);
}
