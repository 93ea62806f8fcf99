/*
 * Picks the collection an action works on and answers its note, task and project queries from
 * SQLite. context() chooses between the application's store file and an index built in this
 * process, then wraps the choice in a SQLiteNotes that opens a new connection for each query. A
 * second object travels with it, the store's lock or the built store, and lives as long as the
 * notes do. Built indexes are shared through a mutex-guarded cache keyed by collection id, so code
 * that changes a note file has to call invalidate() before its next request.
 */
#include "QHIntentIndex.h"

#include "QHIntents/QHIntentEntities.h"
#include "QHIntents/QHIntentError.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHStoreLock.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHPlatform/QHLocalChannel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QTimeZone>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <sys/stat.h>

const QLoggingCategory &qhIntentsLog()
{
    static const QLoggingCategory category("com.quillhive.intents", QtInfoMsg);
    return category;
}

// ---- The collection ----

QHCollectionRecord QHIntentCollectionResolver::resolveDefault()
{
    const QHCollectionStore &store = QHCollectionStore::shared();
    return resolveDefault(store.collections(), store.activeCollection());
}

QHCollectionRecord QHIntentCollectionResolver::resolveDefault(
    const QList<QHCollectionRecord> &collections, const std::optional<QHCollectionRecord> &active)
{
    for (const QHCollectionRecord &record : collections) {
        if (record.isDefault)
            return record;
    }
    if (active)
        return *active;
    if (!collections.isEmpty())
        return collections.first();
    throw QHIntentError::invariantViolation(
        QStringLiteral("No Quillhive collection is registered. Open the app once to set one up."));
}

QHCollectionRecord QHIntentCollectionResolver::resolve(const std::optional<QHCollectionEntity> &collection)
{
    if (!collection)
        return resolveDefault();
    // Matches by id and returns the registry's own record, so a name or path changed since the
    // entity was made is picked up here. The entity's name serves just for the error text.
    for (const QHCollectionRecord &record : QHCollectionStore::shared().collections()) {
        if (record.id == collection->id)
            return record;
    }
    throw QHIntentError::invariantViolation(QStringLiteral("The selected collection \"") + collection->name
        + QStringLiteral("\" is no longer registered. Pick a different one."));
}

namespace {

// ---- Reading rows ----

QString text(const SQLite::Column &column)
{
    return QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
}

std::optional<QString> optionalText(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return text(column);
}

QDateTime date(const SQLite::Column &column)
{
    return QDateTime::fromMSecsSinceEpoch(column.getInt64(), QTimeZone::utc());
}

std::optional<QDateTime> optionalDate(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return date(column);
}

// notes() reads these columns by position, 0 for pk to 14 for fileURL, so a column added or moved
// here has to be moved there too.
constexpr const char *kRows
    = "SELECT n.pk, n.\"id\", n.\"title\", n.\"creationDate\", n.\"modifiedDate\", n.\"sortModifiedDate\","
      " n.\"lineCount\", n.\"activeTaskCount\", n.\"overdueTaskCount\", n.\"doneTaskCount\", n.\"isFavourite\","
      " n.\"isTrashed\", n.\"status\", n.\"dailyDate\", n.\"fileURL\"";
// Comes after the fifteen fixed columns and is therefore read as column 15. The subquery folds a
// note's tags into one JSON value, so a note with three tags still gives one row.
constexpr const char *kTagsOfRow
    = ", (SELECT json_group_array(t.\"text\") FROM note_tags p JOIN tags t ON t.pk = p.tag_pk WHERE p.note_pk = n.pk)";
constexpr const char *kLiveNotes = " FROM notes n WHERE n.\"isTrashed\" = 0";
constexpr const char *kAllNotes = " FROM notes n WHERE 1";

QStringList textList(const SQLite::Column &column)
{
    QStringList list;
    const QByteArray bytes(static_cast<const char *>(column.getBlob()), column.getBytes());
    for (const QJsonValue &value : QJsonDocument::fromJson(bytes).array())
        list.append(value.toString());
    return list;
}

// The text and tags of the rows an answer shows, by row.
constexpr const char *kTextOfRows
    = "SELECT n.pk, n.\"text\", (SELECT json_group_array(t.\"text\") FROM note_tags p JOIN tags t ON t.pk = p.tag_pk"
      " WHERE p.note_pk = n.pk) FROM notes n WHERE n.pk IN (SELECT value FROM json_each(?1))";


class SQLiteNotes final : public QHIntentNotes {
public:
    // Connects anew for every request: a store file read-only, a built store on its own memory.
    using Connect = std::function<std::unique_ptr<SQLite::Database>()>;

    SQLiteNotes(Source source, Connect connect, std::shared_ptr<void> keep)
        : QHIntentNotes(source)
        , m_connect(std::move(connect))
        , m_keep(std::move(keep))
    {
    }

    QList<QHIntentNoteRow> notes(const Query &query) const override
    {
        QList<QHIntentNoteRow> rows;
        try {
            const std::unique_ptr<SQLite::Database> db = m_connect();
            if (!db)
                return {};
            // SQL functions belong to one connection, so qh_folded_contains has to be registered
            // on each new one before the statement is prepared.
            QHModelStore::registerFunctions(db->getHandle());
            std::string sql = kRows;
            if (query.readTags)
                sql += kTagsOfRow;
            sql += query.includeTrashed ? kAllNotes : kLiveNotes;
            // The ids travel as one JSON array in one parameter, so their number changes neither
            // the SQL text nor the parameter count. An empty set matches no note.
            if (query.ids)
                sql += " AND n.\"id\" IN (SELECT value FROM json_each(?1))";
            if (query.favouritesOnly)
                sql += " AND n.\"isFavourite\" <> 0";
            // Placeholders are numbered, so each value keeps its position when other filters are
            // left out: a query with just a limit still binds it to 4.
            if (query.titleContains)
                sql += " AND qh_folded_contains(n.\"title\", ?2)";
            if (query.titleOrTextContains)
                sql += " AND (qh_folded_contains(n.\"title\", ?3) OR qh_folded_contains(n.\"text\", ?3))";
            // The pk breaks ties, so notes with the same date come in the same order on each read.
            sql += " ORDER BY n.\"sortModifiedDate\" DESC, n.pk DESC";
            // SQLite may apply the limit unless `keep` has still to reject rows. With a limit of 5
            // and a `keep` that refuses 3 of the newest 5, LIMIT would leave 2 notes although
            // older ones might pass.
            const bool limitInStore = query.limit && !query.keep;
            if (limitInStore)
                sql += " LIMIT ?4";
            SQLite::Statement statement(*db, sql);
            if (query.ids) {
                QJsonArray ids;
                for (const QUuid &id : *query.ids)
                    ids.append(id.toString(QUuid::WithoutBraces).toUpper());
                statement.bind(1, QJsonDocument(ids).toJson(QJsonDocument::Compact).toStdString());
            }
            const auto folded = [](const QString &needle) { return QHModelStore::folded(needle).toStdString(); };
            if (query.titleContains)
                statement.bind(2, folded(*query.titleContains));
            if (query.titleOrTextContains)
                statement.bind(3, folded(*query.titleOrTextContains));
            // SQLite takes a negative LIMIT as no limit; clamping makes -1 ask for no rows instead
            // of all.
            if (limitInStore)
                statement.bind(4, std::max(0, *query.limit));
            while (statement.executeStep()) {
                QHIntentNoteRow row;
                row.pk = statement.getColumn(0).getInt64();
                row.id = QUuid::fromString(text(statement.getColumn(1)));
                row.title = text(statement.getColumn(2));
                row.creationDate = date(statement.getColumn(3));
                row.modifiedDate = date(statement.getColumn(4));
                row.sortModifiedDate = date(statement.getColumn(5));
                row.wordCount = statement.getColumn(6).getInt64();
                row.activeTaskCount = statement.getColumn(7).getInt64();
                row.overdueTaskCount = statement.getColumn(8).getInt64();
                row.doneTaskCount = statement.getColumn(9).getInt64();
                row.isFavourite = statement.getColumn(10).getInt64() != 0;
                row.isTrashed = statement.getColumn(11).getInt64() != 0;
                row.status = optionalText(statement.getColumn(12));
                row.dailyDate = optionalDate(statement.getColumn(13));
                row.filePath = optionalText(statement.getColumn(14));
                if (query.readTags)
                    row.tags = textList(statement.getColumn(15));
                // At this point the row has no text, and it has tags only with readTags, so a
                // `keep` that looks at tags needs that flag set.
                if (query.keep && !query.keep(row))
                    continue;
                rows.append(std::move(row));
                if (query.limit && rows.size() >= *query.limit)
                    break;
            }
            // Text can be large, so it is loaded after filtering and for the kept rows alone, on
            // the same connection. Tags are added here unless the first statement already brought
            // them.
            fillTextAndTags(*db, rows, !query.readTags);
        } catch (const SQLite::Exception &error) {
            qCWarning(qhIntentsLog()) << "intents.index — read failed:" << error.what();
            return {};
        }
        return rows;
    }

    // Hands tasks over as they are read, so those visited before a failure stay delivered; an
    // error ends the reading with a warning, not an exception.
    void tasks(const QHTaskRowReader::Query &query, const std::function<bool(QHTaskListItem &&)> &visit) const override
    {
        try {
            const std::unique_ptr<SQLite::Database> db = m_connect();
            if (!db)
                return;
            QHModelStore::registerFunctions(db->getHandle());
            QHTaskRowReader::read(*db, query, visit);
        } catch (const std::exception &error) {
            qCWarning(qhIntentsLog()) << "intents.index — tasks not read:" << error.what();
        }
    }

    QHProjectIndexUse projectUse(const QHProjectTermsSnapshot &terms) const override
    {
        std::unique_ptr<SQLite::Database> db;
        try {
            db = m_connect();
        } catch (const std::exception &error) {
            qCWarning(qhIntentsLog()) << "intents.index — projects not read:" << error.what();
        }
        if (!db)
            return {};
        return QHProjectIndexUse::read(
            [&db](const char *sql) {
                QList<QStringList> rows;
                SQLite::Statement statement(*db, sql);
                while (statement.executeStep()) {
                    QStringList row;
                    for (int i = 0; i < statement.getColumnCount(); ++i)
                        row.append(statement.getColumn(i).isNull() ? QString() : text(statement.getColumn(i)));
                    rows.append(row);
                }
                return rows;
            },
            terms);
    }

private:
    // `tags` is true when the rows still lack theirs. The statement promises no order, so `place`
    // leads from a pk to its index and the list keeps the order it was sorted in.
    static void fillTextAndTags(SQLite::Database &db, QList<QHIntentNoteRow> &rows, bool tags)
    {
        if (rows.isEmpty())
            return;
        QJsonArray pks;
        QHash<qint64, qsizetype> place;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            pks.append(rows[i].pk);
            place.insert(rows[i].pk, i);
        }
        SQLite::Statement statement(db, kTextOfRows);
        statement.bind(1, QJsonDocument(pks).toJson(QJsonDocument::Compact).toStdString());
        while (statement.executeStep()) {
            QHIntentNoteRow &row = rows[place.value(statement.getColumn(0).getInt64())];
            row.text = text(statement.getColumn(1));
            if (tags)
                row.tags = textList(statement.getColumn(2));
        }
    }

    Connect m_connect;
    // Held for its lifetime alone: the lock on a store file, or the built store whose memory the
    // connections read.
    std::shared_ptr<void> m_keep;
};

// ---- The stored index ----

// The application's store of the collection, opened read-only; none when it is missing, not ours
// or of another schema.
std::unique_ptr<SQLite::Database> openStoredIndex(const QString &path)
{
    if (!QFile::exists(path))
        return nullptr;
    try {
        // No mutex is needed as each connection is used by one thread; 5000 is the busy timeout in
        // milliseconds, the wait for a lock that another connection holds.
        auto db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX, 5000);
        const auto pragma = [&db](const char *name) {
            SQLite::Statement statement(*db, std::string("PRAGMA ") + name);
            return statement.executeStep() ? statement.getColumn(0).getInt64() : qint64(-1);
        };
        // Both marks are compared before a table is touched, since the queries above name columns
        // that another schema might lack or fill differently.
        if (pragma("application_id") != QHModelSchema::applicationID || pragma("user_version") != QHModelSchema::fingerprint()) {
            qCDebug(qhIntentsLog()) << "intents.index — stored index of another schema:" << path;
            return nullptr;
        }
        return db;
    } catch (const SQLite::Exception &error) {
        qCDebug(qhIntentsLog()) << "intents.index — stored index not readable:" << error.what();
        return nullptr;
    }
}

// Whether every note file of the collection has its row, with the size and modification time the
// row holds, and no row names a file that is gone: one stat per file.
bool storeMatchesFiles(SQLite::Database &db, const QString &folder)
{
    struct Seen {
        qint64 size = 0;
        qint64 time = 0;
    };
    QHash<QString, Seen> rows;
    try {
        SQLite::Statement statement(db, "SELECT \"fileURL\", \"fileSize\", \"fileModificationTime\" FROM notes WHERE \"fileURL\" IS NOT NULL");
        while (statement.executeStep())
            rows.insert(text(statement.getColumn(0)), { statement.getColumn(1).getInt64(), statement.getColumn(2).getInt64() });
    } catch (const SQLite::Exception &) {
        // A store that cannot be read counts as out of date, so context() goes on to the files.
        return false;
    }
    const QStringList files = QHFileIndex::noteFiles(folder);
    // Equal counts plus a hit for each file mean that neither side has an extra. After a rename
    // the counts still agree, 3 and 3, but the new path finds no row.
    if (files.size() != rows.size()) {
        qCDebug(qhIntentsLog()) << "intents.index — the stored index holds" << rows.size() << "notes, the folder" << files.size();
        return false;
    }
    for (const QString &file : files) {
        const auto found = rows.constFind(file);
        struct stat status { };
        // The iterator is tested before it is used, and a file gone since the listing fails stat.
        // The time is compared as whole nanoseconds in 64 bits: 1700000000 s and 5 ns give
        // 1700000000000000005.
        const bool same = found != rows.cend() && ::stat(QFile::encodeName(file).constData(), &status) == 0
            && found->size == qint64(status.st_size)
            && found->time == qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
        if (!same) {
            qCDebug(qhIntentsLog()) << "intents.index — changed since it was indexed:" << file;
            return false;
        }
    }
    return true;
}

std::shared_ptr<QHIntentNotes> storedNotes(QHIntentNotes::Source source, const QString &path)
{
    // The lock is asked for before any query opens the store and is handed on as the object to
    // keep, so it lasts until the last holder of the notes lets go.
    auto lock = std::make_shared<QHStoreLock>(path);
    // Held shared while the store is read, so that the application does not replace it meanwhile.
    if (lock->isValid())
        lock->lockShared(2000);
    return std::make_shared<SQLiteNotes>(source, [path] { return openStoredIndex(path); }, lock);
}

// ---- Built from the files ----

struct BuiltIndex {
    std::shared_ptr<QHModelStore> store;
    QElapsedTimer age;
};

QMutex &cacheLock()
{
    static QMutex lock;
    return lock;
}

QHash<QUuid, BuiltIndex> &cache()
{
    static QHash<QUuid, BuiltIndex> built;
    return built;
}

std::shared_ptr<QHModelStore> builtIndex(const QHCollectionRecord &collection)
{
    // Held through the build too, so a second request for the same collection waits and then finds
    // the result instead of building it again. Requests for other collections wait as well.
    QMutexLocker locker(&cacheLock());
    const auto found = cache().constFind(collection.id);
    // Reused for 20000 ms from its build, however often it is used: at 19.9 s the cached store
    // serves, at 20 s the files are read again.
    if (found != cache().cend() && found->age.isValid() && found->age.elapsed() < 20000)
        return found->store;
    std::shared_ptr<QHModelStore> store = QHFileIndex::build(collection.path);
    if (!store) {
        // A collection no index can be made of reads as empty; not even an empty store means the
        // action cannot run at all, and says so.
        try {
            store = QHModelStore::inMemory();
        } catch (const std::exception &error) {
            qCCritical(qhIntentsLog()) << "QHIntentIndex: empty container failed:" << error.what();
            throw QHIntentError::invariantViolation(
                QStringLiteral("QHIntentIndex: empty in-memory container failed: ") + QString::fromUtf8(error.what()));
        }
    }
    // Replaces an expired entry; notes already given out keep the old store alive through their
    // own pointer. The empty store is cached the same way, so a failed build is not tried again
    // for 20 seconds unless invalidate() is called.
    BuiltIndex entry { store, {} };
    entry.age.start();
    cache().insert(collection.id, entry);
    return store;
}

const char *sourceName(QHIntentNotes::Source source)
{
    switch (source) {
    case QHIntentNotes::Source::application:
        return "application";
    case QHIntentNotes::Source::store:
        return "store";
    case QHIntentNotes::Source::files:
        return "files";
    }
    return "files";
}

} // namespace

QList<QHTaskListItem> QHIntentNotes::tasks(const QHTaskRowReader::Query &query) const
{
    QList<QHTaskListItem> items;
    // The visitor asks for more each time, so the whole result is collected. If reading fails part
    // way, the tasks got so far are returned.
    tasks(query, [&items](QHTaskListItem &&item) {
        items.append(std::move(item));
        return true;
    });
    return items;
}

QString QHIntentIndex::channelName()
{
    return QStringLiteral("intents");
}

std::optional<QHIntentIndex::ApplicationIndex> QHIntentIndex::askApplication(int timeoutMs)
{
    const std::optional<QJsonObject> reply = QHLocalChannel::request(
        QHLocalChannel::socketPath(channelName()), QJsonObject { { QStringLiteral("action"), QStringLiteral("hello") } },
        timeoutMs);
    if (!reply)
        return std::nullopt;
    ApplicationIndex answer;
    answer.collectionID = QUuid::fromString(reply->value(QStringLiteral("collectionID")).toString());
    answer.ready = reply->value(QStringLiteral("indexReady")).toBool(false);
    return answer;
}

std::shared_ptr<QHIntentNotes> QHIntentIndex::context(const QHCollectionRecord &collection)
{
    const QString path = QHCollectionStore::cacheStoreURL(collection.id);
    std::shared_ptr<QHIntentNotes> notes;
    // The application's word replaces the check of each file, so it counts only for the collection
    // it has open and while the store can be opened here. Both fields matter: a ready index of
    // another collection says nothing of this one.
    if (const std::optional<ApplicationIndex> application = askApplication();
        application && application->ready && application->collectionID == collection.id && openStoredIndex(path)) {
        notes = storedNotes(QHIntentNotes::Source::application, path);
    } else if (const std::unique_ptr<SQLite::Database> db = openStoredIndex(path); db && storeMatchesFiles(*db, collection.path)) {
        notes = storedNotes(QHIntentNotes::Source::store, path);
    } else {
        std::shared_ptr<QHModelStore> store = builtIndex(collection);
        notes = std::make_shared<SQLiteNotes>(QHIntentNotes::Source::files, [store] { return store->connect(); }, store);
    }
    qCDebug(qhIntentsLog()).noquote() << QStringLiteral("intents.index \u2014 ") + QLatin1String(sourceName(notes->source()));
    return notes;
}

void QHIntentIndex::invalidate()
{
    // Notes already handed out keep their built store and go on showing the old state; a later
    // context() call that needs the files builds anew.
    QMutexLocker locker(&cacheLock());
    cache().clear();
}
