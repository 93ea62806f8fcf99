#pragma once
// The cross-process lock of one index store: every process of ours holds it shared while the store
// is open, and a process recovering a damaged store holds it alone while it deletes and recreates.
// An flock on a lock file under the runtime folder, named by a hash of the store's path.

#include <QString>

class QHStoreLock {
public:
    explicit QHStoreLock(const QString &storePath);
    ~QHStoreLock();
    QHStoreLock(const QHStoreLock &) = delete;
    QHStoreLock &operator=(const QHStoreLock &) = delete;

    // Each waits up to the timeout; false when the lock could not be had (or the file not opened).
    bool lockShared(int timeoutMS);
    bool lockExclusive(int timeoutMS);
    void unlock();

    QString lockFilePath() const { return m_path; }
    // False when the lock file could not be opened; the store then goes without the lock.
    bool isValid() const { return m_fd >= 0; }

private:
    bool take(int operation, int timeoutMS);

    QString m_path;
    int m_fd = -1;
};
