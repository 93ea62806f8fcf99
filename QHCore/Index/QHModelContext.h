#pragma once
// A unit of work on an index store: fetches rows through an identity map (one live object per
// stored row), collects inserts, deletions, field writes and relationship changes, and applies
// them in one transaction on save. Used by one thread at a time; each has its own connection.

#include "QHCore/Index/QHModelRow.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHPlatform/QHError.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

class QHModelStore;

// A column's value as the store receives it: none, an integer or UTF-8 text.
using QHStoredValue = std::variant<std::monostate, qint64, std::string>;

// A failure of the index store: the engine's code and sentence.
class QHModelError : public QHError {
public:
    QHModelError(int code, QString message);
    int code() const { return m_code; }
    QString errorDescription() const override { return m_message; }

private:
    int m_code;
    QString m_message;
};

class QHModelContext {
public:
    explicit QHModelContext(std::shared_ptr<QHModelStore> store);
    ~QHModelContext();
    QHModelContext(const QHModelContext &) = delete;
    QHModelContext &operator=(const QHModelContext &) = delete;

    const std::shared_ptr<QHModelStore> &store() const { return m_store; }

    template <class T> QList<std::shared_ptr<T>> fetch(const QHFetchDescriptor<T> &descriptor = {})
    {
        return QHModelRow::cast<T>(
            fetchRows(T::schemaMetadata(), descriptor.predicate, descriptor.sortBy, descriptor.fetchLimit));
    }
    template <class T> qint64 fetchCount(const QHPredicate &predicate = {})
    {
        return countRows(T::schemaMetadata(), predicate);
    }

    // Throws QHModelError when the store cannot be read.
    QList<std::shared_ptr<QHModelRow>> fetchRows(const QHEntityDescription &entity, const QHPredicate &predicate,
        const QList<QHSortDescriptor> &sortBy = {}, std::optional<qint64> limit = {});
    qint64 countRows(const QHEntityDescription &entity, const QHPredicate &predicate = {});

    // The stored keys of the rows of the filter in the fetch's order, from the offset on and at
    // most the limit: only the key and the columns the filter and the order test are read, so a
    // walk can choose its rows before it reads them whole. A stop test that comes true ends the
    // read with QHModelError (SQLITE_INTERRUPT). Throws QHModelError when the store cannot be read.
    QList<qint64> fetchKeys(const QHEntityDescription &entity, const QHPredicate &predicate,
        const QList<QHSortDescriptor> &sortBy, qint64 offset, std::optional<qint64> limit,
        const std::function<bool()> &stop = {});
    template <class T>
    QList<qint64> fetchKeys(const QHFetchDescriptor<T> &descriptor, qint64 offset = 0, const std::function<bool()> &stop = {})
    {
        return fetchKeys(T::schemaMetadata(), descriptor.predicate, descriptor.sortBy, offset, descriptor.fetchLimit, stop);
    }
    // The rows of those keys in their order; a key whose row is gone or deleted here is left out.
    QList<std::shared_ptr<QHModelRow>> rowsOfKeys(const QHEntityDescription &entity, const QList<qint64> &keys);
    template <class T> QList<std::shared_ptr<T>> rowsOfKeys(const QList<qint64> &keys)
    {
        return QHModelRow::cast<T>(rowsOfKeys(T::schemaMetadata(), keys));
    }
    // The values of a few plain fields of those keys, in their order, read in one query without
    // making rows: for scans that test a column or two of many rows and make rows of the few that
    // pass. A row held here gives its own values; one gone or deleted here is left out.
    struct KeyValues {
        qint64 key = 0;
        QVariantList values;
    };
    QList<KeyValues> valuesOfKeys(const QHEntityDescription &entity, const QList<qint64> &keys, const QStringList &fields);
    template <class T> QList<KeyValues> valuesOfKeys(const QList<qint64> &keys, const QStringList &fields)
    {
        return valuesOfKeys(T::schemaMetadata(), keys, fields);
    }

    // Loads a to-many relationship of many fetched rows of one entity with one query per few
    // hundred rows, so that reading it row by row asks the store nothing more. Rows whose
    // relationship is loaded already keep it; a context with pending work loads nothing ahead.
    // Throws QHModelError when the store cannot be read.
    void prefetch(const QList<std::shared_ptr<QHModelRow>> &rows, const QString &relationship);
    template <class T> void prefetch(const QList<std::shared_ptr<T>> &rows, const QString &relationship)
    {
        prefetch(QList<std::shared_ptr<QHModelRow>>(rows.begin(), rows.end()), relationship);
    }

    void insert(const std::shared_ptr<QHModelRow> &row);
    // Deletes the row at the next save; deleting a note deletes its tasks and links too.
    void remove(const std::shared_ptr<QHModelRow> &row);
    // Deletes every stored row of the entity at the next save, before the other changes.
    template <class T> void removeAll() { removeAllRows(T::schemaMetadata()); }
    void removeAllRows(const QHEntityDescription &entity);

    // Applies the pending work in one transaction; on failure nothing is applied, the pending
    // work stays and QHModelError is thrown.
    void save();
    // Drops the pending work; rows this context handed out are let go of.
    void rollback();
    bool hasChanges() const;
    // After a save, lets go of every row this context holds except those of the kept entities,
    // whose relationship caches are dropped (they read again from the store when asked), so a
    // long unit of work that saves in batches holds one batch at a time. Pending work stays.
    void letGoOfSavedRows(const QList<const QHEntityDescription *> &kept = {});
    // Rows that belong to one saved row of this context (the rows of a note made on other
    // threads): inserted in one transaction of their own, in order, with their one to-one end
    // set to that row, and never taken into this context, so nothing of them is held after. The
    // rows of an owner deleted meanwhile are not inserted. For a bulk fill whose rows nobody
    // reads back; on failure nothing is inserted and QHModelError is thrown.
    struct StoredRow {
        const QHEntityDescription *entity = nullptr;
        // Every column's value but the to-one end's, in the order of the entity's fields.
        QList<QHStoredValue> values;
    };
    // The stored values of a row that no context holds, worked out on any thread.
    static StoredRow storedRow(const QHModelRow &row);
    static QHStoredValue storedField(QHFieldType type, const QVariant &value);
    struct OwnedRows {
        std::shared_ptr<QHModelRow> owner;
        QList<StoredRow> rows;
    };
    void insertOwnedRows(const QList<OwnedRows> &owned);
    // Rows inserted and not yet saved, in insertion order.
    QList<std::shared_ptr<QHModelRow>> insertedModels() const;

    // For a unit of work that writes much over many saves (a rebuild): a larger page cache, and
    // the write-ahead log folded into the store once, at endBulkWrites(), rather than every few
    // megabytes.
    void beginBulkWrites();
    void endBulkWrites();
    // Bulk writes for the life of a scope; a failure to end them is left to the next writer,
    // which folds the log in anyway.
    class BulkWrites {
    public:
        explicit BulkWrites(QHModelContext &context)
            : m_context(context)
        {
            m_context.beginBulkWrites();
        }
        ~BulkWrites();
        BulkWrites(const BulkWrites &) = delete;
        BulkWrites &operator=(const BulkWrites &) = delete;

    private:
        QHModelContext &m_context;
    };

    // For a build that fills an emptied store: the store's secondary indexes are dropped and made
    // again once the rows are in, which sorts each index once instead of keeping it up row by
    // row. Unique indexes stay (inserts rely on them), and so do the indexes by id alone, by
    // which a build finds the rows others saved meanwhile. Reads meanwhile still answer, only
    // slower. A build that never ends (a crash) leaves the indexes out until the next rebuild,
    // which an unclean end forces at the next launch; making them is idempotent.
    void dropSecondaryIndexes();
    // Makes every index of the schema that the store lacks.
    void restoreSecondaryIndexes();
    // Secondary indexes deferred for the life of a scope, or until restore().
    class DeferredIndexes {
    public:
        explicit DeferredIndexes(QHModelContext &context)
            : m_context(context)
        {
            m_context.dropSecondaryIndexes();
        }
        ~DeferredIndexes();
        void restore();
        DeferredIndexes(const DeferredIndexes &) = delete;
        DeferredIndexes &operator=(const DeferredIndexes &) = delete;

    private:
        QHModelContext &m_context;
        bool m_restored = false;
    };

    // Runs a read-only statement of the caller's own (no outside text in it) on this context's
    // connection: the plans test and diagnostics use it.
    QList<QStringList> query(const QString &sql);
    // The same with values bound to its parameters ?1, ?2, …, so that outside text never becomes
    // part of the statement.
    QList<QStringList> query(const QString &sql, const QVariantList &arguments);

    // Makes the next whole-entity deletion of that entity fail, as a store that refuses it would.
    void failWholeEntityDeletionForTesting(const QString &entityName) { m_failingBulkDelete = entityName; }

private:
    friend class QHModelRow;
    friend class QHModelRelations;

    std::shared_ptr<QHModelRow> materialise(const QHEntityDescription &entity, SQLite::Statement &statement);
    std::shared_ptr<QHModelRow> rowByPK(const QHEntityDescription &entity, qint64 pk);
    // Whether a row of the entity is deleted here and not yet saved.
    bool holdsDeleted(const QHEntityDescription &entity) const;
    QList<std::shared_ptr<QHModelRow>> loadToMany(QHModelRow &row, const QHFieldDescription &field);
    void track(const std::shared_ptr<QHModelRow> &row);
    void markDeleted(const std::shared_ptr<QHModelRow> &row);
    void let(QHModelRow &row);
    qint64 pkDuringSave(const QHModelRow *row) const;
    void bindRow(SQLite::Statement &statement, const QHModelRow &row, int &index) const;
    class RowInserter;
    // Runs the work in one write transaction, rolled back when the work throws; a failure of the
    // store is thrown as QHModelError.
    void writeTransaction(const std::function<void()> &work);
    // The statement of the text, prepared once for this connection and reset with no bindings;
    // asking for the same text again resets it, so a caller steps it only while it asks for no
    // other use of that text.
    SQLite::Statement &prepared(const std::string &sql);

    std::shared_ptr<QHModelStore> m_store;
    std::unique_ptr<SQLite::Database> m_db;
    // Identity map: per entity, stored row to its one live object.
    QHash<const QHEntityDescription *, QHash<qint64, std::shared_ptr<QHModelRow>>> m_rows;
    QList<std::shared_ptr<QHModelRow>> m_inserted;
    QList<std::shared_ptr<QHModelRow>> m_deleted;
    QList<const QHEntityDescription *> m_bulkDeleted;
    // Saved rows with written fields or a changed to-one end.
    QSet<QHModelRow *> m_changed;
    // Pending note-tag pairs: (note, tag, added).
    struct TagPair {
        std::shared_ptr<QHModelRow> note;
        std::shared_ptr<QHModelRow> tag;
        bool added;
    };
    QList<TagPair> m_tagPairs;
    QHash<const QHModelRow *, qint64> m_savePKs;
    QString m_failingBulkDelete;
    // The lookups and row writes this context repeats, by their text; let go of before the
    // connection closes.
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_prepared;
};
