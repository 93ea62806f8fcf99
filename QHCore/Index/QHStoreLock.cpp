/*
 * Takes one flock, shared or exclusive, on a descriptor opened in the constructor and kept until
 * the destructor closes it, which also gives up a lock still held.
 */
#include "QHStoreLock.h"

#include "QHPlatform/QHXdgFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QHStoreLock::QHStoreLock(const QString &storePath)
{
    const QString folder = QHXdgFolders::runtimeDirectory();
    const QByteArray key
        = QCryptographicHash::hash(QFileInfo(storePath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
              .toHex()
              .left(32);
    m_path = QDir(folder).filePath(
        QStringLiteral("quillhive-index-") + QString::fromLatin1(key) + QStringLiteral(".lock"));
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

QHStoreLock::~QHStoreLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool QHStoreLock::take(int operation, int timeoutMS)
{
    if (m_fd < 0)
        return false;
    QElapsedTimer timer;
    timer.start();
    while (true) {
        // Asks without blocking, since a blocking flock has no timeout. The first try precedes the
        // time check, so a timeout of 0 still tries once.
        if (::flock(m_fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (timer.elapsed() >= timeoutMS)
            return false;
        QThread::msleep(10);
    }
}

bool QHStoreLock::lockShared(int timeoutMS)
{
    return take(LOCK_SH, timeoutMS);
}

// With the shared lock already held this converts it, but not atomically: another process can get
// in between, so what was read before must be checked again.
bool QHStoreLock::lockExclusive(int timeoutMS)
{
    return take(LOCK_EX, timeoutMS);
}

void QHStoreLock::unlock()
{
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
}
