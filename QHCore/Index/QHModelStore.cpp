#include "QHModelStore.h"

#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHStoreLock.h"

#include <QUuid>

#include <SQLiteCpp/Database.h>

QHModelStore::QHModelStore(QString path, QString uri, int busyTimeoutMS)
    : m_path(std::move(path))
    , m_uri(std::move(uri))
    , m_busyTimeoutMS(busyTimeoutMS)
{
}

QHModelStore::~QHModelStore() = default;

std::unique_ptr<SQLite::Database> QHModelStore::connect() const
{
    const bool memory = m_path.isEmpty();
    // A connection belongs to one context, which one thread uses at a time: it needs no lock of
    // its own around every call.
    auto db = std::make_unique<SQLite::Database>((memory ? m_uri : m_path).toStdString(),
        SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX | (memory ? SQLite::OPEN_URI : 0), m_busyTimeoutMS);
    if (m_building) {
        // Nobody reads a store while it is built, and a build that does not end is thrown away:
        // it needs neither a journal nor syncs, and its one connection keeps the lock.
        db->exec("PRAGMA main.journal_mode = OFF");
        db->exec("PRAGMA main.synchronous = OFF");
        db->exec("PRAGMA main.locking_mode = EXCLUSIVE");
        db->exec("PRAGMA temp_store = MEMORY");
        db->exec("PRAGMA cache_size = -16384");
        return db;
    }
    db->exec("PRAGMA foreign_keys = ON");
    // With the write-ahead log this keeps the store consistent through any crash; a power loss
    // may only undo the last commits, which a cache of the note files can afford.
    db->exec("PRAGMA synchronous = NORMAL");
    return db;
}

std::shared_ptr<QHModelStore> QHModelStore::inMemory()
{
    const QString uri = QStringLiteral("file:qhindex-%1?mode=memory&cache=shared")
                            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::shared_ptr<QHModelStore> store(new QHModelStore({}, uri, 5000));
    store->m_keeper = std::make_unique<SQLite::Database>(
        uri.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_URI, 5000);
    store->m_keeper->exec("BEGIN");
    for (const QString &statement : QHModelSchema::createStatements())
        store->m_keeper->exec(statement.toStdString());
    store->m_keeper->exec("COMMIT");
    return store;
}
