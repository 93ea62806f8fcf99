/*
 * Keeps a full-text index of notes in an SQLite file and answers searches from it. The Writer
 * opens or makes the file, checks its schema and changes items in one transaction per call, while
 * search() opens a read-only connection of its own. An item is spread over three tables tied
 * together by one id, so its rows must be written and deleted together. Indexed text and searched
 * text pass through the same folding, and search() must bind its values in exactly the order in
 * which querySQL() places the question marks.
 */
#include "QHSearchIndexStore.h"

#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// "QHSX" and the schema below.
constexpr int applicationID = 0x51485358;
// Must change whenever the tables below do: otherSchema() then refuses older files and the Writer
// makes them anew.
constexpr int schemaVersion = 1;
// How long a connection waits for another one's lock before it fails as busy: 5 seconds.
constexpr int busyTimeoutMS = 5000;

// The rowid of items_text equals items.id, and item_tags.item refers to the same id. No constraint
// enforces this; the write and remove code does.
const char *const schema[] = {
    "CREATE TABLE items (id INTEGER PRIMARY KEY, identifier TEXT NOT NULL UNIQUE, title TEXT NOT NULL, "
    "display_name TEXT NOT NULL, description TEXT NOT NULL, keywords TEXT NOT NULL, modified INTEGER, created "
    "INTEGER, active_task_count INTEGER NOT NULL, done_task_count INTEGER NOT NULL, overdue_task_count INTEGER NOT "
    "NULL, is_favourite INTEGER NOT NULL, has_active_tasks INTEGER NOT NULL, word_count INTEGER NOT NULL)",
    "CREATE TABLE item_tags (item INTEGER NOT NULL, tag TEXT NOT NULL, PRIMARY KEY (item, tag)) WITHOUT ROWID",
    "CREATE INDEX item_tags_tag ON item_tags (tag)",
    "CREATE VIRTUAL TABLE items_text USING fts5(title, text, tokenize = 'unicode61 remove_diacritics 2')",
};

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The length SQLite's substr() counts: code points.
qint64 codePoints(const QString &text)
{
    qint64 count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The first half of a surrogate pair is skipped and the second counted. A letter followed
        // by an emoji outside the basic plane has size 3 but counts 2.
        if (!(text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()))
            ++count;
    }
    return count;
}

// An invalid date is stored as 0, the same value as the start of 1970 in UTC.
qint64 milliseconds(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

bool isDefinitelyNotADatabase(int code)
{
    // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB, 267,
    // becomes 11, which is SQLITE_CORRUPT.
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Why the open file is definitely no index of ours, or none when it is one (or is empty).
std::optional<QString> otherSchema(SQLite::Database &db)
{
    const int id = db.execAndGet("PRAGMA application_id").getInt();
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    const int tables = db.execAndGet("SELECT count(*) FROM sqlite_master").getInt();
    if (id == applicationID && version == schemaVersion)
        return std::nullopt;
    // A new, empty file reports zero for all three and is accepted, so that SchemaReady can fill
    // it.
    if (id == 0 && version == 0 && tables == 0)
        return std::nullopt;
    return QStringLiteral("another schema (application id %1, version %2)").arg(id).arg(version);
}

// Made ahead of SQLite so that only the owner can read and write it; SQLite would create it with
// wider permissions. An existing file is left as it is.
void makeFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// A domain that is a UUID in canonical spelling names its file directly. Anything else, including
// a UUID spelled differently, is hashed to 64 hex digits, so slashes or great length can't affect
// the path.
QString QHSearchIndexStore::fileName(const QString &domain)
{
    const std::optional<QUuid> id = QHUuidText::parse(domain);
    if (id && QHUuidText::canonical(*id) == domain)
        return domain + QStringLiteral(".sqlite");
    return QString::fromLatin1(QCryptographicHash::hash(domain.toUtf8(), QCryptographicHash::Sha256).toHex())
        + QStringLiteral(".sqlite");
}

// The quotes make the text one FTS5 phrase, so words like AND lose their meaning as operators, and
// the star lets the last word match as a prefix. With quotes inside doubled, say "hi becomes "say
// ""hi"*.
QString QHSearchIndexStore::matchString(const QString &text)
{
    QString folded = QHUnicode::searchFolded(text);
    folded.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + folded + QStringLiteral("\"*");
}

// Question marks come in this order: the text, two for the identifier prefix, three for a path
// rule or two for another rule, and last the limit. Any change here needs the same change in
// search().
QString QHSearchIndexStore::querySQL(const QHSearchIndexQuery &query)
{
    QString sql;
    QStringList conditions;
    if (!query.text.isEmpty()) {
        sql = QStringLiteral("SELECT i.identifier, i.title FROM items_text JOIN items i ON i.id = items_text.rowid");
        conditions.append(QStringLiteral("items_text MATCH ?"));
    } else {
        sql = QStringLiteral("SELECT i.identifier, i.title FROM items i");
    }
    // substr() compares exactly; LIKE would treat % and _ in the prefix as wildcards and ignore
    // the case of ASCII letters.
    if (!query.identifierPrefix.isEmpty())
        conditions.append(QStringLiteral("substr(i.identifier, 1, ?) = ?"));
    for (const QHSearchTagRule &rule : query.tagRules) {
        // A path rule "work" accepts "work" and "work/home" but not "workshop"; the other form
        // accepts all three.
        conditions.append(rule.mode() == QHSearchTagRule::Mode::path
                ? QStringLiteral("EXISTS (SELECT 1 FROM item_tags t WHERE t.item = i.id AND (t.tag = ? OR "
                                 "substr(t.tag, 1, ?) = ?))")
                : QStringLiteral("EXISTS (SELECT 1 FROM item_tags t WHERE t.item = i.id AND substr(t.tag, 1, ?) = ?)"));
    }
    if (query.hasActiveTasks)
        conditions.append(QStringLiteral("i.has_active_tasks = 1"));
    if (query.isFavourite)
        conditions.append(QStringLiteral("i.is_favourite = 1"));
    if (query.hasOverdue)
        conditions.append(QStringLiteral("i.overdue_task_count > 0"));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Ids count downwards, so ascending order lists the most recently written items first, and a
    // limit cuts off those written longest ago.
    sql += query.text.isEmpty() ? QStringLiteral(" ORDER BY i.id LIMIT ?") : QStringLiteral(" ORDER BY items_text.rowid LIMIT ?");
    return sql;
}

namespace {

// Makes the schema in an empty file; throws SQLITE_NOTADB for a file of another schema.
struct SchemaReady {
    explicit SchemaReady(SQLite::Database &db)
    {
        // Checked before anything is changed, so a file of another schema is not altered here.
        if (const std::optional<QString> other = otherSchema(db))
            throw SQLite::Exception(utf8(*other), SQLITE_NOTADB);
        // The journal mode can't be changed inside a transaction, so this comes before it. With
        // WAL, searches can read while a Writer writes.
        db.exec("PRAGMA journal_mode = WAL");
        db.exec("PRAGMA synchronous = NORMAL");
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        // Counted again under the write lock: another process may have made the tables since the
        // first check, and then nothing is left to do.
        if (db.execAndGet("SELECT count(*) FROM sqlite_master").getInt() == 0) {
            for (const char *statement : schema)
                db.exec(statement);
            // Both marks are set in the transaction that makes the tables, so other connections
            // see the tables and the marks together or not at all.
            db.exec("PRAGMA application_id = " + std::to_string(applicationID));
            db.exec("PRAGMA user_version = " + std::to_string(schemaVersion));
        }
        transaction.commit();
    }
};

} // namespace

// The order of the members matters. They are built from top to bottom, so ready has made the
// tables before the statements that name them are prepared, and they are destroyed in reverse,
// statements before the connection.
struct QHSearchIndexStore::Writer::Statements {
    SQLite::Database db;
    SchemaReady ready;
    SQLite::Statement find;
    SQLite::Statement deleteItem;
    SQLite::Statement deleteText;
    SQLite::Statement deleteTags;
    SQLite::Statement insertItem;
    SQLite::Statement insertText;
    SQLite::Statement insertTag;
    SQLite::Statement lowest;

    explicit Statements(const QString &path)
        : db(utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, busyTimeoutMS)
        , ready(db)
        , find(db, "SELECT id FROM items WHERE identifier = ?")
        , deleteItem(db, "DELETE FROM items WHERE id = ?")
        , deleteText(db, "DELETE FROM items_text WHERE rowid = ?")
        , deleteTags(db, "DELETE FROM item_tags WHERE item = ?")
        , insertItem(db,
              "INSERT INTO items (id, identifier, title, display_name, description, keywords, modified, created, "
              "active_task_count, done_task_count, overdue_task_count, is_favourite, has_active_tasks, word_count) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        , insertText(db, "INSERT INTO items_text (rowid, title, text) VALUES (?, ?, ?)")
        , insertTag(db, "INSERT OR IGNORE INTO item_tags (item, tag) VALUES (?, ?)")
        , lowest(db, "SELECT coalesce(min(id), 0) FROM items")
    {
    }

    // Clears one id from all three tables. Callers run it inside their transaction, so an item is
    // not seen half removed.
    void removeRow(qint64 id)
    {
        for (SQLite::Statement *statement : { &deleteText, &deleteTags, &deleteItem }) {
            statement->bind(1, static_cast<int64_t>(id));
            statement->exec();
            statement->reset();
        }
    }
};

QHSearchIndexStore::Writer::Writer(const QString &path)
    : m_path(path)
{
    if (!QFileInfo::exists(path))
        makeFile(path);
    try {
        m_statements = std::make_unique<Statements>(path);
    } catch (const SQLite::Exception &error) {
        // Other errors, such as a locked file, say nothing against the index itself, so they are
        // passed on and the file is kept.
        if (!isDefinitelyNotADatabase(error.getErrorCode()))
            throw;
        // Definitely no index of ours: it is only a cache of the notes, made anew.
        m_recovered = QString::fromUtf8(error.what());
        // The failed Statements has already closed its connection by now. If the file can't be
        // removed, the original error is thrown again.
        if (!removeFile(path))
            throw;
        makeFile(path);
        m_statements = std::make_unique<Statements>(path);
    }
}

// Defined here because unique_ptr needs the complete Statements type to delete it.
QHSearchIndexStore::Writer::~Writer() = default;

void QHSearchIndexStore::Writer::write(const QList<QHSearchItem> &items)
{
    Statements &s = *m_statements;
    // If anything below throws, the transaction is rolled back when it goes out of scope, and none
    // of the items are changed.
    SQLite::Transaction transaction(s.db, SQLite::TransactionBehavior::IMMEDIATE);
    s.lowest.executeStep();
    // New ids go below the lowest one: with -7 as the lowest, the next items get -8 and -9; an
    // empty table gives 0, so the first is -1.
    qint64 next = s.lowest.getColumn(0).getInt64() - 1;
    s.lowest.reset();
    for (const QHSearchItem &item : items) {
        const QHSearchItemAttributes &a = item.attributes;
        const std::string identifier = utf8(item.uniqueIdentifier);
        s.find.bind(1, identifier);
        // An item already present is removed and inserted under a new id. If an identifier occurs
        // twice in the list, the later entry replaces the earlier one, as find sees rows written
        // in this transaction.
        if (s.find.executeStep()) {
            const qint64 old = s.find.getColumn(0).getInt64();
            // The id is read before the reset, which ends the row; without the reset the next bind
            // on this statement would fail.
            s.find.reset();
            s.removeRow(old);
        } else {
            s.find.reset();
        }
        const qint64 id = next--;
        SQLite::Statement &insert = s.insertItem;
        insert.bind(1, static_cast<int64_t>(id));
        insert.bind(2, identifier);
        insert.bind(3, utf8(a.title));
        insert.bind(4, utf8(a.displayName));
        insert.bind(5, utf8(a.contentDescription));
        insert.bind(6, utf8(a.keywords.join(QLatin1Char('\n'))));
        insert.bind(7, static_cast<int64_t>(milliseconds(a.contentModificationDate)));
        insert.bind(8, static_cast<int64_t>(milliseconds(a.contentCreationDate)));
        insert.bind(9, static_cast<int64_t>(a.activeTaskCount));
        insert.bind(10, static_cast<int64_t>(a.doneTaskCount));
        insert.bind(11, static_cast<int64_t>(a.overdueTaskCount));
        insert.bind(12, a.isFavourite ? 1 : 0);
        insert.bind(13, a.hasActiveTasks ? 1 : 0);
        insert.bind(14, static_cast<int64_t>(a.wordCount));
        insert.exec();
        insert.reset();
        s.insertText.bind(1, static_cast<int64_t>(id));
        // The folded title serves matching only; hits return the unfolded one from items.
        s.insertText.bind(2, utf8(QHUnicode::searchFolded(a.title)));
        s.insertText.bind(3, utf8(QHUnicode::searchFolded(a.textContent)));
        s.insertText.exec();
        s.insertText.reset();
        // "Work" and "work" are the same once lowered, and INSERT OR IGNORE drops the second.
        for (const QString &tag : a.tags) {
            s.insertTag.bind(1, static_cast<int64_t>(id));
            s.insertTag.bind(2, utf8(tag.toLower()));
            s.insertTag.exec();
            s.insertTag.reset();
        }
    }
    transaction.commit();
}

void QHSearchIndexStore::Writer::remove(const QStringList &identifiers)
{
    Statements &s = *m_statements;
    SQLite::Transaction transaction(s.db, SQLite::TransactionBehavior::IMMEDIATE);
    for (const QString &identifier : identifiers) {
        s.find.bind(1, utf8(identifier));
        // Identifiers that are not in the index are passed over.
        if (s.find.executeStep()) {
            const qint64 old = s.find.getColumn(0).getInt64();
            s.find.reset();
            s.removeRow(old);
        } else {
            s.find.reset();
        }
    }
    transaction.commit();
}

qint64 QHSearchIndexStore::Writer::count() const
{
    return m_statements->db.execAndGet("SELECT count(*) FROM items").getInt64();
}

bool QHSearchIndexStore::removeFile(const QString &path)
{
    bool gone = true;
    // SQLite keeps its write-ahead log and shared memory beside the database, and they must not
    // outlive it. A file that does not exist counts as gone, and one failure does not stop the
    // other removals.
    for (const QString &file : { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") }) {
        if (QFileInfo::exists(file) && !QFile::remove(file))
            gone = false;
    }
    return gone;
}

QList<QHSearchIndexHit> QHSearchIndexStore::search(const QString &path, const QHSearchIndexQuery &query)
{
    // No index yet means no hits, not an error; a read-only open would fail on the missing file.
    if (!QFileInfo::exists(path))
        return {};
    SQLite::Database db(utf8(path), SQLite::OPEN_READONLY, busyTimeoutMS);
    SQLite::Statement statement(db, utf8(querySQL(query)));
    int at = 1;
    if (!query.text.isEmpty())
        statement.bind(at++, utf8(matchString(query.text)));
    if (!query.identifierPrefix.isEmpty()) {
        statement.bind(at++, static_cast<int64_t>(codePoints(query.identifierPrefix)));
        statement.bind(at++, utf8(query.identifierPrefix));
    }
    for (const QHSearchTagRule &rule : query.tagRules) {
        if (rule.mode() == QHSearchTagRule::Mode::path) {
            statement.bind(at++, utf8(rule.lowered()));
            // For "work" this is "work/", bound with the length 5, so the slash has to follow the
            // tag's name.
            const QString below = rule.lowered() + QLatin1Char('/');
            statement.bind(at++, static_cast<int64_t>(codePoints(below)));
            statement.bind(at++, utf8(below));
        } else {
            statement.bind(at++, static_cast<int64_t>(codePoints(rule.lowered())));
            statement.bind(at++, utf8(rule.lowered()));
        }
    }
    // SQLite takes a negative limit as no limit.
    statement.bind(at, static_cast<int64_t>(query.limit.value_or(-1)));
    QList<QHSearchIndexHit> hits;
    while (statement.executeStep())
        hits.append({ QString::fromStdString(statement.getColumn(0).getString()),
            QString::fromStdString(statement.getColumn(1).getString()) });
    return hits;
}
