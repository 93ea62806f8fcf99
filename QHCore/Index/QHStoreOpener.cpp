/*
 * Decides whether the file at a path is a store of this schema, makes one where there is no file,
 * and hands it out with its lock. attempt() only classifies or creates and deletes nothing; open()
 * acts on its verdict. The order in open() matters: shared lock, first attempt, exclusive lock,
 * second attempt, and only then deletion. Afterwards the lock goes back to shared and stays with
 * the store.
 */
#include "QHStoreOpener.h"

#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHStoreBuild.h"
#include "QHCore/Index/QHStoreLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace {

QString describe(const SQLite::Exception &error)
{
    return QStringLiteral("%1 (SQLite %2)").arg(QString::fromUtf8(error.what())).arg(error.getErrorCode());
}

// The low byte of an extended code is its primary code: 267 & 0xff gives 11, SQLITE_CORRUPT.
bool isDefinitelyNotAStore(int code)
{
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

int pragma(SQLite::Database &db, const char *name)
{
    return db.execAndGet(std::string("PRAGMA ") + name).getInt();
}

} // namespace

QHStoreOpener::Attempt QHStoreOpener::attempt(const QString &path, int busyTimeoutMS)
{
    const QFileInfo info(path);
    const bool existed = info.exists();
    // SQLite would open an empty file as a valid database without tables, so it is caught before
    // that.
    if (existed && info.size() == 0)
        return { Verdict::notAStore, QStringLiteral("The store file is empty."), false };
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, busyTimeoutMS);
        const int applicationID = pragma(db, "application_id");
        const int version = pragma(db, "user_version");
        const int tables = db.execAndGet("SELECT count(*) FROM sqlite_master").getInt();
        if (applicationID == QHModelSchema::applicationID && version == QHModelSchema::fingerprint()) {
            db.exec("PRAGMA journal_mode = WAL");
            return { Verdict::ready, {}, false };
        }
        // From here on only a path that had no file goes further. A file that was there without
        // both marks counts as another schema, even with no tables in it.
        if (applicationID != 0 || version != 0 || tables != 0 || existed)
            return { Verdict::otherSchema,
                QStringLiteral("The store was written under another schema (application id %1, version %2).")
                    .arg(applicationID)
                    .arg(version),
                false };
        db.exec("PRAGMA journal_mode = WAL");
        // Takes the write lock at once, so that of two processes creating the store one waits here
        // and then finds the other's tables.
        db.exec("BEGIN IMMEDIATE");
        // Another process may have made the schema while this one waited for the write lock.
        if (db.execAndGet("SELECT count(*) FROM sqlite_master").getInt() != 0) {
            db.exec("ROLLBACK");
            return { pragma(db, "user_version") == QHModelSchema::fingerprint() ? Verdict::ready : Verdict::otherSchema,
                {}, false };
        }
        for (const QString &statement : QHModelSchema::createStatements())
            db.exec(statement.toStdString());
        // Both marks are committed together with the tables, so no other connection sees the
        // tables without them; an exception before COMMIT leaves none of it, as closing the
        // connection rolls back.
        db.exec("PRAGMA application_id = " + std::to_string(QHModelSchema::applicationID));
        db.exec("PRAGMA user_version = " + std::to_string(QHModelSchema::fingerprint()));
        db.exec("COMMIT");
        return { Verdict::ready, {}, true };
    } catch (const SQLite::Exception &error) {
        return { isDefinitelyNotAStore(error.getErrorCode()) ? Verdict::notAStore : Verdict::unavailable,
            describe(error), false };
    }
}

QHStoreOpener::Result QHStoreOpener::open(const QString &path, int busyTimeoutMS)
{
    Result result;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Builds killed before they were put in place leave their files beside the store.
    QHStoreBuild::removeStrays(path);
    auto lock = std::make_unique<QHStoreLock>(path);
    // Waits while another process replaces a damaged store.
    if (lock->isValid() && !lock->lockShared(busyTimeoutMS)) {
        result.firstError = QStringLiteral("Another process is replacing the store.");
        result.retryError = result.firstError;
        return result;
    }

    Attempt first = attempt(path, busyTimeoutMS);
    Attempt final = first;
    if (first.verdict == Verdict::notAStore || first.verdict == Verdict::otherSchema) {
        // Only with the store to ourselves: a process of ours that has it open holds it shared.
        if (lock->isValid() && !lock->lockExclusive(busyTimeoutMS)) {
            result.firstError = first.error;
            result.retryError = QStringLiteral("The store is open in another process; it was left alone.");
            lock->lockShared(busyTimeoutMS);
            return result;
        }
        // While the lock changed from shared to exclusive another process may have replaced the
        // store, so the first verdict is too old to delete by.
        const Attempt again = attempt(path, busyTimeoutMS);
        if (again.verdict == Verdict::notAStore || again.verdict == Verdict::otherSchema) {
            for (const QString &file : { path, path + QStringLiteral("-shm"), path + QStringLiteral("-wal") })
                QFile::remove(file);
            // With the files gone, this attempt takes the creating path.
            final = attempt(path, busyTimeoutMS);
        } else {
            final = again;
        }
        // Also set when the second look found the store ready and nothing was deleted here.
        result.needsRebuild = true;
        // Back to shared, or every other process would be kept out for as long as this store is
        // open.
        if (lock->isValid())
            lock->lockShared(busyTimeoutMS);
    } else if (first.verdict == Verdict::unavailable) {
        // Busy or locked is no verdict on the file: try once more, never delete.
        final = attempt(path, busyTimeoutMS);
    }

    if (final.verdict != Verdict::ready) {
        result.needsRebuild = false;
        result.firstError = first.error;
        result.retryError = final.error;
        return result;
    }

    result.store.reset(new QHModelStore(path, {}, busyTimeoutMS));
    // Without this move the lock would be released when the function returns, and another process
    // could then replace the store in use.
    result.store->m_lock = std::move(lock);
    // Skipped only when an attempt after the first created the file. An empty table passes the
    // probe, since a step without a row does not throw; on failure the store is still returned,
    // with needsRebuild set.
    if (!final.created || first.verdict == Verdict::ready) {
        // The readability probe: a store whose rows cannot be read is rebuilt from the files.
        try {
            auto db = result.store->connect();
            SQLite::Statement probe(*db, "SELECT pk FROM notes LIMIT 1");
            probe.executeStep();
        } catch (const SQLite::Exception &) {
            result.needsRebuild = true;
        }
    }
    return result;
}
