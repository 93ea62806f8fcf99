/*
 * Keeps one standardised path per document key under a mutex and hands the paths out as a set, so
 * a file shown by two documents counts once until both let go.
 */
#include "QHBikeOpenOutlines.h"

#include "QHBikeTaskScanner.h"

QHBikeOpenOutlines &QHBikeOpenOutlines::shared()
{
    static QHBikeOpenOutlines outlines;
    return outlines;
}

void QHBikeOpenOutlines::setPath(const void *document, const QString &path)
{
    QMutexLocker locker(&m_lock);
    if (path.isEmpty())
        m_paths.remove(document);
    else
        m_paths.insert(document, QHBikeTaskScanner::standardisedPath(path));
}

QSet<QString> QHBikeOpenOutlines::paths() const
{
    QMutexLocker locker(&m_lock);
    return { m_paths.cbegin(), m_paths.cend() };
}
