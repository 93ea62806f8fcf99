#include "QHStoreBuild.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHStoreOpener.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// "<store>.build-<random>": found again by the live store's name.
QString buildPrefix(const QString &livePath)
{
    return QFileInfo(livePath).fileName() + QStringLiteral(".build-");
}

// The build files this process is writing, which no opening may take for strays.
QMutex &buildsLock()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString> &builds()
{
    static QSet<QString> paths;
    return paths;
}

// A build file untouched for this long belongs to no running build: every build writes all the
// time until it installs.
constexpr qint64 strayAgeSeconds = 120;

[[noreturn]] void fail(const QString &what, int code = SQLITE_ERROR)
{
    throw QHModelError(code, what);
}

[[noreturn]] void fail(const SQLite::Exception &error)
{
    throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
}

// Writes the file's data and the folder's entry to the disk.
void sync(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("Cannot open %1 to sync it: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))),
            SQLITE_IOERR);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        fail(QStringLiteral("Cannot sync %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
            SQLITE_IOERR);
}

qint64 sizeOf(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

// A connection to the live store that folds its log in and then holds the write lock, so that the
// log stays empty until the build's file has taken its place: renamed in beside a log with pages,
// the new file would be read through them. Empty when there is no live store of ours to fold.
std::unique_ptr<SQLite::Database> quiesce(const QString &livePath, int busyTimeoutMS)
{
    if (!QFileInfo::exists(livePath) || QFileInfo(livePath).size() == 0)
        return nullptr;
    std::unique_ptr<SQLite::Database> db;
    try {
        db = std::make_unique<SQLite::Database>(livePath.toStdString(), SQLite::OPEN_READWRITE, busyTimeoutMS);
        db->execAndGet("SELECT count(*) FROM sqlite_master");
    } catch (const SQLite::Exception &error) {
        const int code = error.getErrorCode() & 0xff;
        // Not a database at all: nothing of it is worth folding in, the build replaces it.
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return nullptr;
        fail(error);
    }
    const QString log = livePath + QStringLiteral("-wal");
    // The busy handler waits within each statement; the whole fold waits no longer than one
    // busy timeout either.
    QElapsedTimer waited;
    waited.start();
    do {
        try {
            db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
            db->exec("BEGIN IMMEDIATE");
            if (sizeOf(log) == 0)
                return db;
            db->exec("ROLLBACK");
        } catch (const SQLite::Exception &error) {
            const int code = error.getErrorCode() & 0xff;
            if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
                fail(error);
            if (sqlite3_get_autocommit(db->getHandle()) == 0)
                db->exec("ROLLBACK");
        }
        // A reader still in a transaction keeps the log's pages; it ends soon.
        QThread::msleep(100);
    } while (waited.elapsed() < busyTimeoutMS);
    fail(QStringLiteral("The live store's log could not be folded in: a reader kept it."), SQLITE_BUSY);
}

} // namespace

QHStoreBuild::QHStoreBuild(const QString &livePath)
    : m_livePath(livePath)
{
    const QFileInfo live(livePath);
    QDir().mkpath(live.absolutePath());
    removeStrays(livePath);
    m_path = live.absoluteDir().filePath(buildPrefix(livePath) + QUuid::createUuid().toString(QUuid::Id128).left(12));
    {
        const QMutexLocker locker(&buildsLock());
        builds().insert(m_path);
    }
    try {
        SQLite::Database db(m_path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Larger pages: fewer of them to write, and a note's text spans fewer overflow pages.
        db.exec("PRAGMA page_size = 16384");
        db.exec("PRAGMA journal_mode = OFF");
        db.exec("BEGIN");
        // The tables and the unique indexes, on which inserts rely; the others after the rows.
        for (const QString &statement : QHModelSchema::createStatements()) {
            if (!statement.startsWith(QLatin1String("CREATE INDEX ")))
                db.exec(statement.toStdString());
        }
        db.exec("PRAGMA application_id = " + std::to_string(QHModelSchema::applicationID));
        db.exec("COMMIT");
    } catch (const SQLite::Exception &error) {
        QFile::remove(m_path);
        const QMutexLocker locker(&buildsLock());
        builds().remove(m_path);
        fail(error);
    }
    m_store.reset(new QHModelStore(m_path, {}, QHStoreOpener::defaultBusyTimeoutMS));
    m_store->m_building = true;
}

QHStoreBuild::~QHStoreBuild()
{
    m_store.reset();
    if (!m_installed)
        QFile::remove(m_path);
    const QMutexLocker locker(&buildsLock());
    builds().remove(m_path);
}

void QHStoreBuild::install()
{
    if (m_store.use_count() > 1)
        fail(QStringLiteral("The built store is still in use."), SQLITE_MISUSE);
    m_store.reset();
    try {
        SQLite::Database db(m_path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA cache_size = -16384");
        db.exec("PRAGMA temp_store = MEMORY");
        // The indexes' sorts share out over a few threads.
        db.exec("PRAGMA threads = 4");
        db.exec("BEGIN");
        for (const QString &statement : QHModelSchema::createStatements()) {
            if (statement.startsWith(QLatin1String("CREATE INDEX ")))
                db.exec(statement.toStdString());
        }
        // The mark of a complete store last: a file without it is never taken for one.
        db.exec("PRAGMA user_version = " + std::to_string(QHModelSchema::fingerprint()));
        db.exec("COMMIT");
        // The live store's mode, so that its first connection need not change it.
        db.exec("PRAGMA journal_mode = WAL");
    } catch (const SQLite::Exception &error) {
        fail(error);
    }
    for (const QString &companion : { QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(m_path + companion);
    sync(m_path, false);

    const std::unique_ptr<SQLite::Database> live = quiesce(m_livePath, QHStoreOpener::defaultBusyTimeoutMS);
    // The live store's log is empty and nobody can add to it: its log and index go, so that the
    // first connection of the new file makes its own, then the new file takes the name.
    for (const QString &companion : { QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(m_livePath + companion);
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_livePath).constData()) != 0)
        fail(QStringLiteral("Cannot put the built store in place: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
            SQLITE_IOERR);
    m_installed = true;
    sync(QFileInfo(m_livePath).absolutePath(), true);
    if (live) {
        try {
            live->exec("ROLLBACK");
        } catch (const SQLite::Exception &) {
            // Closing ends the transaction anyway.
        }
    }
}

QStringList QHStoreBuild::removeStrays(const QString &livePath)
{
    const QFileInfo live(livePath);
    QStringList removed;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-strayAgeSeconds);
    const QString prefix = buildPrefix(livePath);
    const QDir folder = live.absoluteDir();
    QSet<QString> running;
    {
        const QMutexLocker locker(&buildsLock());
        running = builds();
    }
    for (const QFileInfo &file : folder.entryInfoList({ prefix + u'*' }, QDir::Files | QDir::Hidden)) {
        QString base = file.absoluteFilePath();
        for (const QString &companion : { QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") }) {
            if (base.endsWith(companion))
                base.chop(companion.size());
        }
        if (running.contains(base) || file.lastModified().toUTC() > before)
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            removed.append(file.absoluteFilePath());
    }
    return removed;
}
