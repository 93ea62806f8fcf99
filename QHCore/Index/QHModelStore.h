#pragma once
// An opened index store: one SQLite database file (or an in-memory database) with the index
// schema. Contexts share it through a shared pointer, each on a connection of its own.

#include <QString>

#include <functional>
#include <memory>

namespace SQLite {
class Database;
}

class QHStoreLock;
struct sqlite3;

class QHModelStore {
public:
    ~QHModelStore();
    QHModelStore(const QHModelStore &) = delete;
    QHModelStore &operator=(const QHModelStore &) = delete;

    // The database file; empty for an in-memory store.
    QString path() const { return m_path; }
    bool isInMemory() const { return m_path.isEmpty(); }
    int busyTimeoutMS() const { return m_busyTimeoutMS; }

    // A new connection with the store's settings (foreign keys, busy timeout).
    std::unique_ptr<SQLite::Database> connect() const;

    // The SQL functions every connection of ours has: qh_contains(text, part), the bytes held
    // literally, and qh_folded_contains(text, needle), the text lower-cased in full and composed
    // holding a needle that folded() made. A connection opened elsewhere (read-only, say) adds them.
    static void registerFunctions(sqlite3 *db);
    static QString folded(const QString &needle);

    // Hears the text of every statement that the connections made from now on start to run, on
    // the thread that runs it: for tests and diagnostics that count what a unit of work asks.
    using StatementLog = std::function<void(const QString &sql)>;
    void setStatementLog(StatementLog log) { m_statementLog = std::make_shared<StatementLog>(std::move(log)); }

    // An empty store that lives as long as the object (and the contexts made on it).
    static std::shared_ptr<QHModelStore> inMemory();

private:
    friend class QHStoreOpener;
    friend class QHStoreBuild;
    QHModelStore(QString path, QString uri, int busyTimeoutMS);

    QString m_path;
    QString m_uri;
    int m_busyTimeoutMS;
    // A store being built in a file of its own: written without a journal or syncs, by one
    // connection that holds it alone.
    bool m_building = false;
    // Held shared while the store is open, so that no process of ours deletes it meanwhile.
    std::unique_ptr<QHStoreLock> m_lock;
    // Keeps an in-memory database alive between contexts.
    std::unique_ptr<SQLite::Database> m_keeper;
    std::shared_ptr<StatementLog> m_statementLog;
};
