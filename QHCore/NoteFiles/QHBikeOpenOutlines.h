#pragma once
// The outline files open in an editor of this process, which bulk rewrites leave alone: their
// documents hold edits the file does not have yet and take such changes in memory. The
// application keeps it up to date; any thread may read it.

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

class QHBikeOpenOutlines {
public:
    static QHBikeOpenOutlines &shared();

    // The document (any stable key of the caller's) shows the outline at the path; an empty path
    // forgets it.
    void setPath(const void *document, const QString &path);
    void remove(const void *document) { setPath(document, {}); }
    // Standardised paths.
    QSet<QString> paths() const;

private:
    mutable QMutex m_lock;
    QHash<const void *, QString> m_paths;
};
