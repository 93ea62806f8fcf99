/*
 * Keeps the rows of one SQLite connection as objects and collects changes until save() writes them
 * in a single transaction. Reads pass through materialise(), which gives a stored row the object
 * it already has, and leave out rows deleted here but not yet saved. Insertions, deletions, edits
 * and note-tag pairs wait in separate lists. save() writes them in an order the keys depend on and
 * touches the objects only after the commit, so a failed save leaves the pending work in place.
 * rollback() drops the lists and detaches the objects.
 */
#include "QHModelContext.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHNoteVersion.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskVersion.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QTimeZone>

#include <algorithm>
#include <optional>

QHModelError::QHModelError(int code, QString message)
    : m_code(code)
    , m_message(std::move(message))
{
}

namespace {

// Picks the class by the address of the entity description. What matches none of the tests becomes
// a QHTaskVersion, so a new entity needs its own test here as well as a place in insertOrder().
std::shared_ptr<QHModelRow> makeRow(const QHEntityDescription &entity)
{
    if (&entity == &QHNote::schemaMetadata())
        return std::make_shared<QHNote>(entity);
    if (&entity == &QHTask::schemaMetadata())
        return std::make_shared<QHTask>(entity);
    if (&entity == &QHTag::schemaMetadata())
        return std::make_shared<QHTag>(entity);
    if (&entity == &QHBackLink::schemaMetadata())
        return std::make_shared<QHBackLink>(entity);
    if (&entity == &QHNoteVersion::schemaMetadata())
        return std::make_shared<QHNoteVersion>(entity);
    return std::make_shared<QHTaskVersion>(entity);
}

// Rows are inserted after the rows their to-one ends name.
const QList<const QHEntityDescription *> &insertOrder()
{
    // save() walks this list to write new rows; an entity left out of it would have its new rows
    // skipped. A row placed before its owner would be stored without the owner's key, which is
    // known only after the owner's insert.
    static const QList<const QHEntityDescription *> order { &QHNote::schemaMetadata(), &QHTag::schemaMetadata(),
        &QHNoteVersion::schemaMetadata(), &QHTask::schemaMetadata(), &QHBackLink::schemaMetadata(),
        &QHTaskVersion::schemaMetadata() };
    return order;
}

// Does not double a quote inside the name, so it suits names from the schema and not free text.
QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

// Lists the key and then the column fields in schema order. materialise() reads columns by
// position in this same order, and prefetch() counts them to find the column it adds behind, so
// the three must change together.
QString selectColumns(const QHEntityDescription &entity, const QString &alias = {})
{
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    QStringList columns { prefix + QStringLiteral("pk") };
    for (const QHFieldDescription &field : entity.fields) {
        if (field.isColumn())
            columns.append(prefix + quoted(field.columnName()));
    }
    return columns.join(QStringLiteral(", "));
}

// Whole numbers and booleans are bound as integers and the rest as text, because SQLite compares
// by storage class: a number bound as text could miss a stored integer. An invalid or null value
// becomes SQL NULL.
void bindValue(SQLite::Statement &statement, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        statement.bind(index);
    else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::Bool)
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
    else
        statement.bind(index, value.toString().toStdString());
}

// keptUntilStepped binds the text without a copy. The caller then has to keep the string alive and
// unchanged until the statement has run; a temporary from storedField() must be copied instead.
void bindStored(SQLite::Statement &statement, int index, const QHStoredValue &value, bool keptUntilStepped = false)
{
    if (const auto *integer = std::get_if<qint64>(&value)) {
        statement.bind(index, static_cast<int64_t>(*integer));
    } else if (const auto *text = std::get_if<std::string>(&value)) {
        // With its length, so a text holding a NUL is stored whole.
        if (keptUntilStepped)
            statement.bindNoCopy(index, *text);
        else
            statement.bind(index, *text);
    } else {
        statement.bind(index);
    }
}

} // namespace

// The stored form of a field's value, as QHModelValues::encode() would give it, without the
// values in between: a save binds hundreds of thousands of them.
QHStoredValue QHModelContext::storedField(QHFieldType type, const QVariant &value)
{
    // An empty QHStoredValue holds neither integer nor text, and bindStored() turns it into NULL.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case QHFieldType::uuid:
        // Ids are compared as text in the store, so one fixed spelling, upper case without braces,
        // is needed for lookups to match.
        return value.toUuid().toByteArray(QUuid::WithoutBraces).toUpper().toStdString();
    case QHFieldType::date:
        // Milliseconds since the epoch are independent of the time zone, so date ranges compare as
        // plain integers.
        return qint64(value.toDateTime().toMSecsSinceEpoch());
    case QHFieldType::boolean:
        return qint64(value.toBool() ? 1 : 0);
    case QHFieldType::int64:
        return qint64(value.toLongLong());
    case QHFieldType::stringList: {
        // Lists of plain printable ASCII, the usual kind, are written as the JSON writer would
        // write them; any other goes through it.
        const QStringList list = value.toStringList();
        // Accepts 0x20 to 0x7E except the quote and the backslash, the characters that JSON
        // strings can hold without an escape. One item outside that range sends the whole list to
        // the general writer.
        const auto plain = [](const QString &item) {
            return std::all_of(item.cbegin(), item.cend(),
                [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\'; });
        };
        if (!std::all_of(list.cbegin(), list.cend(), plain))
            return QHModelValues::encode(type, value).toString().toStdString();
        // The items "a" and "b" give ["a","b"], with no space after the comma; an empty list gives
        // [].
        std::string json("[");
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                json += ',';
            json += '"';
            // Latin-1 loses nothing here, since the test above let only ASCII through.
            json += list[i].toLatin1().toStdString();
            json += '"';
        }
        json += ']';
        return json;
    }
    default:
        return value.toString().toStdString();
    }
}

// Takes a row's values out of the object, ready for insertOwnedRows(), so that the work of
// encoding can be done before the transaction begins. The result holds copies of the values and a
// pointer to the entity, and does not depend on the row afterwards.
QHModelContext::StoredRow QHModelContext::storedRow(const QHModelRow &row)
{
    StoredRow stored { &row.m_entity, {} };
    stored.values.reserve(row.m_entity.fields.size());
    for (qsizetype i = 0; i < row.m_entity.fields.size(); ++i) {
        const QHFieldDescription &field = row.m_entity.fields[i];
        if (field.type == QHFieldType::toMany)
            continue;
        // A to-one field gets an empty placeholder, which keeps the positions in step with the
        // table's columns. RowInserter fills in the owner's key there.
        stored.values.append(
            field.type == QHFieldType::toOne ? QHStoredValue() : storedField(field.type, row.m_values[i]));
    }
    return stored;
}

namespace {

QVariant columnValue(SQLite::Statement &statement, int index)
{
    // Goes by the type of the stored value and not by the declared column, since SQLite lets the
    // two differ.
    const SQLite::Column column = statement.getColumn(index);
    switch (column.getType()) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qint64(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    default:
        // Read with its byte count, so a text holding a NUL is not cut short.
        return QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
    }
}

// A stored column in the row's own type, read straight from the statement: the same values as
// decoding columnValue(), without the value in between (a fetch reads millions of columns).
QVariant decodedColumn(SQLite::Statement &statement, int index, QHFieldType type)
{
    const SQLite::Column column = statement.getColumn(index);
    const int storage = column.getType();
    // NULL becomes an invalid variant for each type, which storedField() writes back as NULL.
    if (storage == SQLITE_NULL)
        return {};
    const bool integer = storage == SQLITE_INTEGER;
    switch (type) {
    case QHFieldType::date:
        // The quick paths apply only when the storage class is the expected one. A date stored as
        // text, for example, leaves the switch and goes through the general decoder at the end.
        if (integer)
            return QDateTime::fromMSecsSinceEpoch(column.getInt64(), QTimeZone::utc());
        break;
    case QHFieldType::boolean:
        if (integer)
            return column.getInt64() != 0;
        break;
    case QHFieldType::int64:
        if (integer)
            return qint64(column.getInt64());
        break;
    case QHFieldType::uuid:
    // These two need parsing in any case, so they take the general way.
    case QHFieldType::stringList:
        break;
    default:
        if (storage == SQLITE_TEXT)
            return QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
        break;
    }
    return QHModelValues::decode(type, columnValue(statement, index));
}

// The stored row decides among equals, so that every answer has one stable order.
QString orderClause(const QHEntityDescription &entity, const QList<QHSortDescriptor> &sortBy)
{
    QStringList order;
    for (const QHSortDescriptor &sort : sortBy) {
        // Sorting by one field f in descending order gives ORDER BY "f" DESC, pk ASC; an empty
        // list leaves the key as the sole order.
        order.append(quoted(entity.field(sort.field).columnName())
            + (sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    }
    order.append(QStringLiteral("pk ASC"));
    return QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

// SQLite's progress callback: a non-zero answer makes the running statement fail with an
// interrupt, which reaches the caller of fetchKeys() as a QHModelError. The test arrives as an
// untyped pointer and must still be alive.
int stopWhenTrue(void *test) { return (*static_cast<const std::function<bool()> *>(test))() ? 1 : 0; }

// Lets a test that comes true interrupt the connection's statements for the life of a scope.
class StopTest {
public:
    // An empty function leaves m_db null, so neither the constructor nor the destructor touches
    // the connection. The function is kept by address, not copied, and has to outlive this object.
    StopTest(sqlite3 *db, const std::function<bool()> &stop)
        : m_db(stop ? db : nullptr)
    {
        if (m_db)
            sqlite3_progress_handler(m_db, 1000, stopWhenTrue, const_cast<std::function<bool()> *>(&stop));
    }
    ~StopTest()
    {
        // Without this the connection would go on calling a function that may be gone.
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    // A copy's destructor would remove the handler while the first object still counts on it.
    StopTest(const StopTest &) = delete;
    StopTest &operator=(const StopTest &) = delete;

private:
    sqlite3 *m_db;
};

// Gives callers one error type with SQLite's code and message. Being noreturn, it lets functions
// with a result end in a catch block without a return.
[[noreturn]] void rethrow(const SQLite::Exception &error)
{
    throw QHModelError(error.getErrorCode(), QString::fromUtf8(error.what()));
}

// Ends a use of a kept statement, however it ends, so that it holds no read of the store open.
class StatementUse {
public:
    explicit StatementUse(SQLite::Statement &statement)
        : m_statement(statement)
    {
    }
    // tryReset() reports a failure by its result and does not throw, as a destructor running
    // during another exception requires.
    ~StatementUse() { m_statement.tryReset(); }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    SQLite::Statement &m_statement;
};

// Lookups with at most this many values are kept prepared: their shapes are few. Lists of ids of
// every length would each be kept for nothing.
constexpr qsizetype keptBindingsLimit = 8;

} // namespace

QHModelContext::QHModelContext(std::shared_ptr<QHModelStore> store)
    : m_store(std::move(store))
{
    try {
        m_db = m_store->connect();
    } catch (const SQLite::Exception &error) {
        rethrow(error);
    }
}

// Returns the kept statement for this exact text, reset and with its bindings cleared, or compiles
// and keeps a new one. Two uses of the same text share one statement, so a caller must finish
// stepping before anything it calls asks for that text again; the second request would restart the
// first.
SQLite::Statement &QHModelContext::prepared(const std::string &sql)
{
    if (const auto found = m_prepared.find(sql); found != m_prepared.end()) {
        found->second->tryReset();
        found->second->clearBindings();
        return *found->second;
    }
    auto statement = std::make_unique<SQLite::Statement>(*m_db, sql);
    // The reference stays good while the map grows, because the map owns the statement through a
    // pointer and moves only that.
    SQLite::Statement &kept = *statement;
    m_prepared.emplace(sql, std::move(statement));
    return kept;
}

// Callers may hold rows longer than the context, so the rows must lose their pointer back to it.
// Inserted rows are visited apart, as they enter m_rows only with a save.
QHModelContext::~QHModelContext()
{
    for (auto &rows : m_rows) {
        for (auto &row : rows)
            let(*row);
    }
    for (auto &row : m_inserted)
        let(*row);
}

// Detaches a row from the context. Its plain values stay readable, but its relationships are
// emptied and it can load no more of them through this context.
void QHModelContext::let(QHModelRow &row)
{
    row.m_context = nullptr;
    // The caches hold strong ends one way only; dropping them lets whole graphs go.
    row.m_toOne.clear();
    row.m_toMany.clear();
}

// Turns the statement's current result into a row object. Column 0 must be the key and the rest
// must follow selectColumns(); columns behind those are ignored, which prefetch() uses for the
// owner's key.
std::shared_ptr<QHModelRow> QHModelContext::materialise(const QHEntityDescription &entity, SQLite::Statement &statement)
{
    const qint64 pk = statement.getColumn(0).getInt64();
    auto &rows = m_rows[&entity];
    // The known object wins over what was just read. Unsaved edits and the deleted mark therefore
    // survive a fetch, and two fetches of one row give the same object.
    if (auto found = rows.constFind(pk); found != rows.constEnd())
        return *found;
    std::shared_ptr<QHModelRow> row = makeRow(entity);
    row->m_pk = pk;
    row->m_context = this;
    int column = 1;
    for (qsizetype i = 0; i < entity.fields.size(); ++i) {
        const QHFieldDescription &field = entity.fields[i];
        if (field.type == QHFieldType::toMany) {
            // A to-many field has no column, so the column counter stays where it is and the list
            // is marked as not loaded.
            row->m_toMany[int(i)] = { false, {}, {} };
        } else if (field.type == QHFieldType::toOne) {
            const SQLite::Column key = statement.getColumn(column++);
            const bool present = key.getType() != SQLITE_NULL;
            // The key is noted and the target left unresolved until someone asks for it. A NULL
            // key counts as resolved with no target, since there is nothing left to look up.
            row->m_toOne[int(i)] = { present ? qint64(key.getInt64()) : 0, nullptr, !present };
        } else {
            row->m_values[i] = decodedColumn(statement, column++, field.type);
        }
    }
    rows.insert(pk, row);
    return row;
}

// Answers from the known rows first and asks the store otherwise; null when no such row is stored.
// A known row comes back even when it is marked deleted, so callers such as rowsOfKeys() test for
// that themselves.
std::shared_ptr<QHModelRow> QHModelContext::rowByPK(const QHEntityDescription &entity, qint64 pk)
{
    if (auto found = m_rows.value(&entity).value(pk))
        return found;
    try {
        SQLite::Statement &statement = prepared((QStringLiteral("SELECT ") + selectColumns(entity)
            + QStringLiteral(" FROM ") + entity.table + QStringLiteral(" WHERE pk = ?"))
                                                    .toStdString());
        const StatementUse use(statement);
        statement.bind(1, static_cast<int64_t>(pk));
        if (statement.executeStep())
            return materialise(entity, statement);
    } catch (const SQLite::Exception &error) {
        rethrow(error);
    }
    return nullptr;
}

// The predicate and the order are judged by the store on saved values. Rows inserted here and not
// saved are not found, and an unsaved edit does not change which rows match, though the objects
// returned carry that edit.
QList<std::shared_ptr<QHModelRow>> QHModelContext::fetchRows(const QHEntityDescription &entity,
    const QHPredicate &predicate, const QList<QHSortDescriptor> &sortBy, std::optional<qint64> limit)
{
    QList<std::shared_ptr<QHModelRow>> result;
    // A pending whole-entity deletion is honoured at once, although the stored rows go only with
    // the save.
    if (m_bulkDeleted.contains(&entity))
        return result;
    // predicate.sql() appends its values here in the order of its placeholders, so the list must
    // be bound in that same order.
    QVariantList bindings;
    QString sql = QStringLiteral("SELECT ") + selectColumns(entity) + QStringLiteral(" FROM ") + entity.table
        + QStringLiteral(" WHERE ") + predicate.sql(entity, bindings);
    sql += orderClause(entity, sortBy);
    // Rows deleted in this context are left out after the query; the limit is applied then.
    try {
        std::optional<SQLite::Statement> once;
        SQLite::Statement &statement = bindings.size() <= keptBindingsLimit ? prepared(sql.toStdString())
                                                                            : once.emplace(*m_db, sql.toStdString());
        const StatementUse use(statement);
        for (int i = 0; i < bindings.size(); ++i)
            bindValue(statement, i + 1, bindings[i]);
        while (statement.executeStep()) {
            auto row = materialise(entity, statement);
            // Deleted rows stay in m_rows until the save, so materialise() finds them with their
            // mark and they can be passed over.
            if (row->m_deleted)
                continue;
            result.append(std::move(row));
            if (limit && result.size() >= *limit)
                break;
        }
    } catch (const SQLite::Exception &error) {
        rethrow(error);
    }
    return result;
}

bool QHModelContext::holdsDeleted(const QHEntityDescription &entity) const
{
    // Looks at single deletions only; whole-entity deletions are listed in m_bulkDeleted and
    // tested by the callers.
    return std::any_of(m_deleted.cbegin(), m_deleted.cend(), [&entity](const auto &row) { return &row->m_entity == &entity; });
}

// Fetches keys alone and makes no row objects, so long lists can be held cheaply and read in parts
// with rowsOfKeys() or valuesOfKeys(). When stop comes true during the query, the call ends with a
// QHModelError and gives no partial list.
QList<qint64> QHModelContext::fetchKeys(const QHEntityDescription &entity, const QHPredicate &predicate,
    const QList<QHSortDescriptor> &sortBy, qint64 offset, std::optional<qint64> limit, const std::function<bool()> &stop)
{
    QList<qint64> keys;
    if (m_bulkDeleted.contains(&entity) || (limit && *limit <= 0))
        return keys;
    QVariantList bindings;
    QString sql = QStringLiteral("SELECT pk FROM ") + entity.table + QStringLiteral(" WHERE ")
        + predicate.sql(entity, bindings) + orderClause(entity, sortBy);
    // Without rows deleted here the store counts the offset and the limit itself.
    const bool inStore = !holdsDeleted(entity);
    // With deletions pending the store would count rows that are left out here, so the offset and
    // the limit are applied in the loop instead.
    if (inStore) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        // SQLite takes a negative limit as none, which allows an offset without a limit.
        bindings.append(limit.value_or(-1));
        bindings.append(offset);
    }
    const auto &known = m_rows.value(&entity);
    try {
        std::optional<SQLite::Statement> once;
        SQLite::Statement &statement = bindings.size() <= keptBindingsLimit ? prepared(sql.toStdString())
                                                                            : once.emplace(*m_db, sql.toStdString());
        const StatementUse use(statement);
        const StopTest stopping(m_db->getHandle(), stop);
        for (int i = 0; i < bindings.size(); ++i)
            bindValue(statement, i + 1, bindings[i]);
        // Rows deleted in this context count for neither the offset nor the limit.
        qint64 skipped = 0;
        while (statement.executeStep()) {
            const qint64 pk = statement.getColumn(0).getInt64();
            if (const auto row = known.value(pk); row && row->m_deleted)
                continue;
            // With offset 2 and limit 2 over the keys 1 to 6, of which 3 is deleted here: 1 and 2
            // are skipped, 3 is passed over uncounted, and 4 and 5 are returned.
            if (!inStore && skipped < offset) {
                ++skipped;
                continue;
            }
            keys.append(pk);
            if (limit && keys.size() >= *limit)
                break;
        }
    } catch (const SQLite::Exception &error) {
        rethrow(error);
    }
    return keys;
}

// Keeps the order of the keys and leaves out those that are deleted or no longer stored, so the
// result can be shorter than the list. A key that is not yet known costs one lookup.
QList<std::shared_ptr<QHModelRow>> QHModelContext::rowsOfKeys(const QHEntityDescription &entity, const QList<qint64> &keys)
{
    QList<std::shared_ptr<QHModelRow>> rows;
    if (m_bulkDeleted.contains(&entity))
        return rows;
    rows.reserve(keys.size());
    for (const qint64 pk : keys) {
        if (auto row = rowByPK(entity, pk); row && !row->m_deleted)
            rows.append(std::move(row));
    }
    return rows;
}

// Reads some fields of many rows without making objects for them. Known rows answer from memory,
// with their unsaved edits; the others are read in one query. The names must be value fields of
// the entity: relationships are not kept in m_values, and an unknown name has no index.
QList<QHModelContext::KeyValues> QHModelContext::valuesOfKeys(
    const QHEntityDescription &entity, const QList<qint64> &keys, const QStringList &fields)
{
    QList<KeyValues> result;
    if (m_bulkDeleted.contains(&entity) || keys.isEmpty())
        return result;
    QList<int> indexes;
    QStringList columns { QStringLiteral("pk") };
    for (const QString &name : fields) {
        const int index = entity.fieldIndex(name);
        const QHFieldDescription &field = entity.fields[index];
        indexes.append(index);
        columns.append(quoted(field.columnName()));
    }
    const auto &known = m_rows.value(&entity);
    QHash<qint64, QVariantList> stored;
    // Known rows are not asked for, since their values in memory take precedence over the stored
    // ones.
    QStringList asked;
    for (const qint64 key : keys) {
        if (!known.contains(key))
            asked.append(QString::number(key));
    }
    if (!asked.isEmpty()) {
        // The keys are numbers of our own, written into the statement.
        const std::string sql = (QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + entity.table + QStringLiteral(" WHERE pk IN (") + asked.join(u',') + u')')
                                    .toStdString();
        try {
            SQLite::Statement statement(*m_db, sql);
            while (statement.executeStep()) {
                QVariantList values;
                values.reserve(indexes.size());
                // The key is column 0, so field i of the request is column i + 1.
                for (qsizetype i = 0; i < indexes.size(); ++i)
                    values.append(decodedColumn(statement, int(i + 1), entity.fields[indexes[i]].type));
                stored.insert(statement.getColumn(0).getInt64(), std::move(values));
            }
        } catch (const SQLite::Exception &error) {
            rethrow(error);
        }
    }
    result.reserve(keys.size());
    // The query returns rows in no set order, so the result is put together again in the order of
    // the keys. A key found in neither place is left out.
    for (const qint64 key : keys) {
        if (const auto row = known.value(key)) {
            if (row->m_deleted)
                continue;
            QVariantList values;
            for (const int index : indexes)
                values.append(row->m_values[index]);
            result.append({ key, std::move(values) });
        } else if (const auto found = stored.constFind(key); found != stored.constEnd()) {
            result.append({ key, *found });
        }
    }
    return result;
}

// Counts saved rows that match, less those deleted here. With no deletion pending the store gives
// the number; otherwise the keys are walked, because the store cannot know which rows to leave
// out.
qint64 QHModelContext::countRows(const QHEntityDescription &entity, const QHPredicate &predicate)
{
    if (m_bulkDeleted.contains(&entity))
        return 0;
    QVariantList bindings;
    const QString where = predicate.sql(entity, bindings);
    if (!holdsDeleted(entity)) {
        // Nothing to leave out: the store counts.
        try {
            const std::string sql = (QStringLiteral("SELECT count(*) FROM ") + entity.table + QStringLiteral(" WHERE ") + where).toStdString();
            std::optional<SQLite::Statement> once;
            SQLite::Statement &statement = bindings.size() <= keptBindingsLimit ? prepared(sql) : once.emplace(*m_db, sql);
            const StatementUse use(statement);
            for (int i = 0; i < bindings.size(); ++i)
                bindValue(statement, i + 1, bindings[i]);
            return statement.executeStep() ? statement.getColumn(0).getInt64() : 0;
        } catch (const SQLite::Exception &error) {
            rethrow(error);
        }
    }
    try {
        const std::string sql
            = (QStringLiteral("SELECT pk FROM ") + entity.table + QStringLiteral(" WHERE ") + where).toStdString();
        std::optional<SQLite::Statement> once;
        SQLite::Statement &statement = bindings.size() <= keptBindingsLimit ? prepared(sql) : once.emplace(*m_db, sql);
        const StatementUse use(statement);
        for (int i = 0; i < bindings.size(); ++i)
            bindValue(statement, i + 1, bindings[i]);
        const auto &known = m_rows.value(&entity);
        qint64 count = 0;
        while (statement.executeStep()) {
            const auto row = known.value(statement.getColumn(0).getInt64());
            // A key without an object cannot have been deleted here, so it counts.
            if (!row || !row->m_deleted)
                ++count;
        }
        return count;
    } catch (const SQLite::Exception &error) {
        rethrow(error);
    }
}

// Works out a to-many list from the store and then from this context's unsaved work. Where the
// other side holds a key, it collects the rows whose to-one end names this row; otherwise it reads
// note_tags and applies the pending pairs. Stored rows come first in key order, and rows known
// only from pending work follow.
QList<std::shared_ptr<QHModelRow>> QHModelContext::loadToMany(QHModelRow &row, const QHFieldDescription &field)
{
    const QHEntityDescription &destination = *QHModelSchema::entity(field.destination);
    const QHFieldDescription &inverse = destination.field(field.inverse);
    const int inverseIndex = destination.fieldIndex(field.inverse);
    QList<std::shared_ptr<QHModelRow>> result;
    // The same row can come from the store and from a pending list, so it is added once only.
    auto addOnce = [&result](const std::shared_ptr<QHModelRow> &candidate) {
        if (!candidate->m_deleted && !result.contains(candidate))
            result.append(candidate);
    };

    if (inverse.type == QHFieldType::toOne) {
        // Decides by the link as it stands in memory. A resolved end is compared by object, which
        // also works for an owner that has no key yet; an unresolved end still holds the stored
        // key.
        const auto pointsHere = [&row, inverseIndex](const QHModelRow &candidate) {
            const auto slot = candidate.m_toOne.value(inverseIndex);
            return slot.resolved ? slot.target.get() == &row : slot.pk == row.m_pk;
        };
        // An unsaved row has no key that stored rows could name, so the query is left out.
        if (row.m_pk > 0) {
            try {
                SQLite::Statement &statement = prepared((QStringLiteral("SELECT ") + selectColumns(destination)
                    + QStringLiteral(" FROM ") + destination.table + QStringLiteral(" WHERE ")
                    + quoted(inverse.columnName()) + QStringLiteral(" = ? ORDER BY pk"))
                                                            .toStdString());
                const StatementUse use(statement);
                statement.bind(1, static_cast<int64_t>(row.m_pk));
                while (statement.executeStep()) {
                    auto candidate = materialise(destination, statement);
                    // The store may still list a row that was moved to another owner here; its
                    // resolved end points elsewhere and it is dropped.
                    if (pointsHere(*candidate))
                        addOnce(candidate);
                }
            } catch (const SQLite::Exception &error) {
                rethrow(error);
            }
        }
        // Rows moved here or made here and not saved yet.
        for (const auto &candidate : std::as_const(m_inserted)) {
            if (&candidate->m_entity == &destination && pointsHere(*candidate))
                addOnce(candidate);
        }
        // A saved row moved here is not in the query's result, since its stored key names the old
        // owner.
        for (QHModelRow *changed : std::as_const(m_changed)) {
            if (&changed->m_entity == &destination && pointsHere(*changed))
                addOnce(changed->shared_from_this());
        }
        return result;
    }

    // The note-tag pairs: stored pairs, then this context's pending ones in order.
    const bool fromNote = &row.m_entity == &QHNote::schemaMetadata();
    if (row.m_pk > 0) {
        const QString sql = fromNote
            ? QStringLiteral(
                "SELECT %1 FROM tags t JOIN note_tags p ON p.tag_pk = t.pk WHERE p.note_pk = ? ORDER BY t.pk")
                  .arg(selectColumns(destination, QStringLiteral("t")))
            : QStringLiteral(
                "SELECT %1 FROM notes n JOIN note_tags p ON p.note_pk = n.pk WHERE p.tag_pk = ? ORDER BY n.pk")
                  .arg(selectColumns(destination, QStringLiteral("n")));
        try {
            SQLite::Statement &statement = prepared(sql.toStdString());
            const StatementUse use(statement);
            statement.bind(1, static_cast<int64_t>(row.m_pk));
            while (statement.executeStep())
                addOnce(materialise(destination, statement));
        } catch (const SQLite::Exception &error) {
            rethrow(error);
        }
    }
    // Pairs are replayed in the order they were made. With A and B stored, removing A and then
    // adding C gives B, C.
    for (const TagPair &pair : std::as_const(m_tagPairs)) {
        const auto &mine = fromNote ? pair.note : pair.tag;
        const auto &other = fromNote ? pair.tag : pair.note;
        if (mine.get() != &row)
            continue;
        if (pair.added)
            addOnce(other);
        else
            result.removeAll(other);
    }
    return result;
}

// Fills the to-many lists of many rows with few queries, where loadToMany() would need one per
// row. It is a shortcut only: when it returns early the lists stay unloaded and are read one at a
// time on use.
void QHModelContext::prefetch(const QList<std::shared_ptr<QHModelRow>> &rows, const QString &relationship)
{
    // Pending work may move rows between owners; the row-by-row loader knows how to merge it.
    if (rows.isEmpty() || hasChanges())
        return;
    const QHEntityDescription &entity = rows.first()->m_entity;
    const int fieldIndex = entity.fieldIndex(relationship);
    if (fieldIndex < 0 || entity.fields[fieldIndex].type != QHFieldType::toMany)
        return;
    const QHFieldDescription &field = entity.fields[fieldIndex];
    const QHEntityDescription &destination = *QHModelSchema::entity(field.destination);
    const QHFieldDescription &inverse = destination.field(field.inverse);

    QHash<qint64, QHModelRow *> owners;
    for (const auto &row : rows) {
        // Takes saved rows of this context whose list is not loaded yet; a loaded list is left as
        // it is.
        if (&row->m_entity == &entity && row->m_pk > 0 && row->m_context == this && !row->m_toMany[fieldIndex].loaded)
            owners.insert(row->m_pk, row.get());
    }
    if (owners.isEmpty())
        return;
    const bool toOne = inverse.type == QHFieldType::toOne;
    const bool fromNote = &entity == &QHNote::schemaMetadata();
    const QString columns = toOne ? selectColumns(destination) + QStringLiteral(", ") + quoted(inverse.columnName())
                                  : selectColumns(destination, QStringLiteral("t"))
            + (fromNote ? QStringLiteral(", p.note_pk") : QStringLiteral(", p.tag_pk"));
    // The owner's key follows the destination's pk and columns.
    int ownerColumn = 1;
    // With three columns in the destination the key is column 0, the fields are 1 to 3 and the
    // owner's key is column 4. materialise() does not look that far.
    for (const QHFieldDescription &column : destination.fields)
        ownerColumn += column.isColumn() ? 1 : 0;
    QHash<qint64, QList<std::shared_ptr<QHModelRow>>> related;
    // Few owners are looked up by key; for many, one pass over the whole table costs less than a
    // lookup per owner, and rows of other owners are passed over unread.
    const QList<qint64> keys = owners.keys();
    constexpr qsizetype chunk = 500;
    // 1000 owners are read in two lookups of 500; 1001 owners cause a single pass over the table.
    const bool scan = keys.size() > 2 * chunk;
    const QString ownerKey
        = toOne ? quoted(inverse.columnName()) : (fromNote ? QStringLiteral("p.note_pk") : QStringLiteral("p.tag_pk"));
    const QString from = toOne ? destination.table
                               : (fromNote ? QStringLiteral("tags t JOIN note_tags p ON p.tag_pk = t.pk")
                                           : QStringLiteral("notes t JOIN note_tags p ON p.note_pk = t.pk"));
    const QString order = toOne ? QStringLiteral(" ORDER BY pk") : QStringLiteral(" ORDER BY t.pk");
    // In a scan the step is the whole list, so the loop runs once.
    for (qsizetype start = 0; start < keys.size(); start += scan ? keys.size() : chunk) {
        const QList<qint64> part = scan ? QList<qint64>() : keys.mid(start, chunk);
        const QString where = scan
            ? ownerKey + QStringLiteral(" IS NOT NULL")
            : ownerKey + QStringLiteral(" IN (") + QStringList(part.size(), QStringLiteral("?")).join(u',') + u')';
        const QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + from
            + QStringLiteral(" WHERE ") + where + order;
        try {
            SQLite::Statement statement(*m_db, sql.toStdString());
            for (qsizetype i = 0; i < part.size(); ++i)
                statement.bind(int(i) + 1, static_cast<int64_t>(part[i]));
            while (statement.executeStep()) {
                const qint64 owner = statement.getColumn(ownerColumn).getInt64();
                // Tested before materialise(), so rows of owners that were not asked for do not
                // become objects.
                if (scan && !owners.contains(owner))
                    continue;
                // Each pair of owner and row comes once: a row has one owner, a tag pair is unique.
                related[owner].append(materialise(destination, statement));
            }
        } catch (const SQLite::Exception &error) {
            rethrow(error);
        }
    }
    // Owners without related rows are visited too: their empty list is marked as loaded and needs
    // no query later.
    for (auto it = owners.constBegin(); it != owners.constEnd(); ++it) {
        auto &cache = it.value()->m_toMany[fieldIndex];
        cache.clear();
        cache.loaded = true;
        for (const auto &row : related.value(it.key()))
            cache.append(row);
    }
}

// The row waits in m_inserted and not in m_rows, which is ordered by a key it does not have before
// the save.
void QHModelContext::track(const std::shared_ptr<QHModelRow> &row)
{
    row->m_context = this;
    m_inserted.append(row);
    // A new note's tags become pending pairs now that a context holds it.
    if (&row->m_entity == &QHNote::schemaMetadata()) {
        for (const auto &tag : row->toMany(QHNote::fTags))
            m_tagPairs.append({ row, tag, true });
    }
}

// Null, a row already held here and a deleted row are ignored, so inserting twice does no harm.
void QHModelContext::insert(const std::shared_ptr<QHModelRow> &row)
{
    if (!row || row->m_context == this || row->m_deleted)
        return;
    track(row);
}

// A row held by another context is left alone. One without a context is accepted and merely
// marked, as it has no stored row to delete.
void QHModelContext::remove(const std::shared_ptr<QHModelRow> &row)
{
    if (row && (row->m_context == this || !row->m_context))
        markDeleted(row);
}

// Marks a row and whatever its cascade rules reach, and unhooks it from the loaded lists and links
// of its neighbours. The store is not changed before save(). The early return also ends the
// recursion at rows that were deleted before.
void QHModelContext::markDeleted(const std::shared_ptr<QHModelRow> &row)
{
    if (row->m_deleted)
        return;
    const QHEntityDescription &entity = row->m_entity;
    // Children first, while the row still answers for its relationships.
    for (qsizetype i = 0; i < entity.fields.size(); ++i) {
        const QHFieldDescription &field = entity.fields[i];
        if (field.type != QHFieldType::toMany)
            continue;
        const QList<std::shared_ptr<QHModelRow>> related = row->toMany(int(i));
        const QHEntityDescription &destination = *QHModelSchema::entity(field.destination);
        const int inverse = destination.fieldIndex(field.inverse);
        for (const auto &other : related) {
            if (field.deleteRule == QHDeleteRule::cascade) {
                markDeleted(other);
            } else if (destination.fields[inverse].type == QHFieldType::toOne) {
                // Resolved with no target: the surviving row now answers that it has no owner,
                // without a lookup of the old key.
                other->m_toOne[inverse] = { 0, nullptr, true };
            } else if (auto &theirs = other->m_toMany[inverse]; theirs.loaded) {
                // A list that is not loaded needs no repair, as loadToMany() leaves out deleted
                // rows.
                theirs.remove(row.get());
            }
        }
    }
    // A pending pair naming this row would otherwise have save() write a link to a row that is
    // gone.
    m_tagPairs.removeIf([&row](const TagPair &pair) { return pair.note == row || pair.tag == row; });
    // The other direction: the rows this one points to drop it from their loaded lists. An
    // unresolved end has no object at hand to correct.
    for (auto slot = row->m_toOne.cbegin(); slot != row->m_toOne.cend(); ++slot) {
        if (!slot->resolved || !slot->target)
            continue;
        const QHFieldDescription &field = entity.fields[slot.key()];
        const int inverse = QHModelSchema::entity(field.destination)->fieldIndex(field.inverse);
        if (auto &cache = slot->target->m_toMany[inverse]; cache.loaded)
            cache.remove(row.get());
    }
    row->m_deleted = true;
    // A row about to be deleted needs no UPDATE.
    m_changed.remove(row.get());
    // A row still waiting for its insert just leaves that list and the store hears nothing of it.
    // Others go to m_deleted, which also keeps them alive until the save.
    if (m_inserted.removeAll(row) == 0)
        m_deleted.append(row);
}

// Only notes the wish. Reads of the entity give nothing from here on, save() deletes the rows, and
// rollback() takes the wish back.
void QHModelContext::removeAllRows(const QHEntityDescription &entity)
{
    if (!m_bulkDeleted.contains(&entity))
        m_bulkDeleted.append(&entity);
}

bool QHModelContext::hasChanges() const
{
    // Pairs count by themselves: tagging a saved note with a saved tag may leave the other lists
    // empty.
    return !m_inserted.isEmpty() || !m_deleted.isEmpty() || !m_bulkDeleted.isEmpty() || !m_changed.isEmpty()
        || !m_tagPairs.isEmpty();
}

QList<std::shared_ptr<QHModelRow>> QHModelContext::insertedModels() const
{
    return m_inserted;
}

// The key of a row while a save is running. New rows get m_pk only after the commit, so until then
// their keys stand in m_savePKs; 0 means no key, which callers store as NULL or skip.
qint64 QHModelContext::pkDuringSave(const QHModelRow *row) const
{
    if (!row)
        return 0;
    return row->m_pk > 0 ? row->m_pk : m_savePKs.value(row);
}

// Binds the columns in the order RowInserter lists them and advances index past each one. A to-one
// end takes its target's key, so the target has to be inserted first.
void QHModelContext::bindRow(SQLite::Statement &statement, const QHModelRow &row, int &index) const
{
    for (qsizetype i = 0; i < row.m_entity.fields.size(); ++i) {
        const QHFieldDescription &field = row.m_entity.fields[i];
        if (field.type == QHFieldType::toMany)
            continue;
        if (field.type == QHFieldType::toOne) {
            const auto slot = row.m_toOne.value(int(i));
            // An unresolved end was not touched since it was read, so its stored key is still
            // right.
            const qint64 pk = slot.resolved ? pkDuringSave(slot.target.get()) : slot.pk;
            if (pk > 0)
                statement.bind(index++, static_cast<int64_t>(pk));
            else
                statement.bind(index++);
        } else {
            bindStored(statement, index++, storedField(field.type, row.m_values[i]));
        }
    }
}

// Inserts rows of one entity within a save's transaction. Each new row takes the next key after
// the largest stored one, as the store would give it, so the insert needs no answer: asking for
// the key back costs the store more than the insert. Only an insert that met a stored row of the
// same unique value (and updated it) is asked, by running it again with the key returned.
class QHModelContext::RowInserter {
public:
    // Builds both statements and reads the first free key. It has to be made inside the write
    // transaction, after the deletions: the lock keeps other writers from taking the keys it is
    // about to hand out.
    RowInserter(QHModelContext &context, const QHEntityDescription &entity)
        : m_context(context)
    {
        QStringList names;
        QStringList marks;
        QStringList updates;
        for (const QHFieldDescription &field : entity.fields) {
            if (!field.isColumn())
                continue;
            names.append(quoted(field.columnName()));
            marks.append(QStringLiteral("?"));
            // Each column is overwritten but the key is not among them, so a stored row that is
            // updated keeps its key and the links to it hold.
            updates.append(quoted(field.columnName()) + QStringLiteral(" = excluded.") + quoted(field.columnName()));
        }
        QString conflict;
        for (const QHFieldDescription &field : entity.fields) {
            if (!field.isUnique)
                continue;
            m_unique = true;
            QString target = quoted(field.name);
            // For a unique field f and a first to-one column o the target reads "f", IFNULL("o",
            // 0): the value is unique within its owner. SQLite demands that this match a unique
            // index of the schema, so a change to either needs the other. IFNULL makes rows
            // without an owner comparable, as NULLs are distinct in an index.
            for (const QHFieldDescription &owner : entity.fields) {
                if (owner.type == QHFieldType::toOne) {
                    target += QStringLiteral(", IFNULL(%1, 0)").arg(quoted(owner.columnName()));
                    break;
                }
            }
            conflict
                += QStringLiteral(" ON CONFLICT(%1) DO UPDATE SET %2").arg(target, updates.join(QStringLiteral(", ")));
        }
        const QString sql = QStringLiteral("INSERT INTO %1(pk, %2) VALUES(?, %3)")
                                .arg(entity.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
            + conflict;
        // Names no key, so this form depends on the conflict to find the stored row, and answers
        // with that row's key.
        m_returningSQL = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                             .arg(entity.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
            + conflict + QStringLiteral(" RETURNING pk");
        m_statement = &context.prepared(sql.toStdString());
        // An empty table gives 0 + 1 = 1; a largest key of 41 gives 42.
        m_nextPK
            = context.m_db->execAndGet((QStringLiteral("SELECT IFNULL(MAX(pk), 0) FROM ") + entity.table).toStdString())
                  .getInt64()
            + 1;
    }

    // The stored row's key.
    qint64 insert(const QHModelRow &row)
    {
        return insert([&](SQLite::Statement &statement, int index) { m_context.bindRow(statement, row, index); });
    }
    // The same for values worked out ahead, with the owner's key as the to-one end.
    qint64 insert(const StoredRow &row, qint64 ownerPK)
    {
        // Walks fields and stored values side by side. i counts the fields, while column counts
        // the values, which leave out to-many fields just as storedRow() did.
        return insert([&](SQLite::Statement &statement, int index) {
            for (qsizetype i = 0, column = 0; i < row.entity->fields.size(); ++i) {
                const QHFieldDescription &field = row.entity->fields[i];
                if (field.type == QHFieldType::toMany)
                    continue;
                if (field.type == QHFieldType::toOne)
                    statement.bind(index++, static_cast<int64_t>(ownerPK));
                else
                    bindStored(statement, index++, row.values[column], true);
                ++column;
            }
        });
    }

private:
    // bind is called with the statement and the index of its first value: 2 behind the explicit
    // key, 1 in the form without it. The next key moves on only when the offered one was used, so
    // the keys handed out have no gaps.
    template <class Bind> qint64 insert(const Bind &bind)
    {
        m_statement->reset();
        m_statement->clearBindings();
        m_statement->bind(1, static_cast<int64_t>(m_nextPK));
        bind(*m_statement, 2);
        m_statement->exec();
        if (!m_unique || m_context.m_db->getLastInsertRowid() == m_nextPK)
            return m_nextPK++;
        // Prepared on first need, since most saves of new rows may meet no conflict at all.
        if (!m_returning)
            m_returning = &m_context.prepared(m_returningSQL.toStdString());
        m_returning->reset();
        m_returning->clearBindings();
        bind(*m_returning, 1);
        qint64 pk = 0;
        if (m_returning->executeStep())
            pk = m_returning->getColumn(0).getInt64();
        // Steps to the end, so the statement is not still running when the transaction commits.
        while (m_returning->executeStep()) { }
        return pk;
    }

    QHModelContext &m_context;
    // Both statements belong to the context's kept ones; this class only borrows them.
    SQLite::Statement *m_statement = nullptr;
    SQLite::Statement *m_returning = nullptr;
    QString m_returningSQL;
    // Without a unique field there is no conflict clause, so a successful insert must have used
    // the offered key.
    bool m_unique = false;
    qint64 m_nextPK = 0;
};

// Runs work between BEGIN and COMMIT and undoes it when anything is thrown. SQLite's errors become
// QHModelError and other exceptions pass through as they are. SQLite transactions do not nest, so
// work must not call this again.
void QHModelContext::writeTransaction(const std::function<void()> &work)
{
    try {
        // IMMEDIATE takes the write lock at the start. Waiting for another writer happens here,
        // before any work, and keys read inside stay valid until the commit.
        m_db->exec("BEGIN IMMEDIATE");
        try {
            work();
            m_db->exec("COMMIT");
        } catch (...) {
            try {
                m_db->exec("ROLLBACK");
            } catch (const SQLite::Exception &) {
                // The transaction is gone already when the engine rolled it back itself.
            }
            // The first error is passed on, whatever became of the rollback.
            throw;
        }
    } catch (const SQLite::Exception &error) {
        rethrow(error);
    }
}

// Stores prepared rows under owners that are already saved, in one transaction of its own. No
// objects are made for them and m_rows is not touched, so pending work stays pending and the new
// rows are seen by later reads of the store.
void QHModelContext::insertOwnedRows(const QList<OwnedRows> &owned)
{
    writeTransaction([&] {
        std::unordered_map<const QHEntityDescription *, RowInserter> inserters;
        for (const auto &[owner, rows] : owned) {
            // An owner deleted since (or never saved) takes its rows with it.
            if (!owner || owner->m_deleted || owner->m_pk <= 0 || owner->m_context != this)
                continue;
            for (const StoredRow &row : rows) {
                // One inserter per entity for the whole run: two on the same table would start
                // from the same next key.
                auto inserter = inserters.find(row.entity);
                if (inserter == inserters.end())
                    inserter = inserters.try_emplace(row.entity, *this, *row.entity).first;
                inserter->second.insert(row, owner->m_pk);
            }
        }
    });
}

// Gathers what has to be inserted, writes it all in one transaction and brings the objects in line
// after the commit. On an exception nothing is stored and the pending lists are kept, so the
// caller can save again or roll back.
void QHModelContext::save()
{
    if (!hasChanges())
        return;

    // Rows that saved rows or pairs reach but nobody inserted are inserted with them.
    QList<std::shared_ptr<QHModelRow>> toInsert = m_inserted;
    // A set of addresses beside the list keeps the membership test quick when many rows are
    // inserted.
    QSet<const QHModelRow *> inserting;
    inserting.reserve(toInsert.size());
    for (const auto &row : std::as_const(toInsert))
        inserting.insert(row.get());
    // By index, because the list grows while it is walked. A row added here is looked at in its
    // turn, so chains of new owners are followed to their end.
    for (qsizetype i = 0; i < toInsert.size(); ++i) {
        for (const auto &slot : std::as_const(toInsert[i]->m_toOne)) {
            if (slot.resolved && slot.target && !slot.target->m_context && !slot.target->m_deleted
                && !inserting.contains(slot.target.get())) {
                inserting.insert(slot.target.get());
                toInsert.append(slot.target);
            }
        }
    }
    for (const TagPair &pair : std::as_const(m_tagPairs)) {
        for (const auto &end : { pair.note, pair.tag }) {
            // A row without a context has not been inserted anywhere; one that has a context is
            // either stored or waiting already.
            if (!end->m_context && !end->m_deleted && !inserting.contains(end.get())) {
                inserting.insert(end.get());
                toInsert.append(end);
            }
        }
    }

    m_savePKs.clear();
    try {
        writeTransaction([&] {
            for (const QHEntityDescription *entity : std::as_const(m_bulkDeleted)) {
                // Makes the deletion of the named entity fail once: the name is cleared before the
                // throw, so the next attempt goes through. The thrown error takes the same path as
                // one from SQLite.
                if (entity->name == m_failingBulkDelete) {
                    m_failingBulkDelete.clear();
                    throw SQLite::Exception("whole-entity deletion refused", SQLITE_CONSTRAINT);
                }
                m_db->exec((QStringLiteral("DELETE FROM ") + entity->table).toStdString());
            }
            // Deletions go before insertions. A new row with the same unique value would otherwise
            // update the old row, which the DELETE would then remove.
            for (const auto &row : std::as_const(m_deleted)) {
                // A row without a key was never stored.
                if (row->m_pk <= 0)
                    continue;
                SQLite::Statement &statement
                    = prepared((QStringLiteral("DELETE FROM ") + row->m_entity.table + QStringLiteral(" WHERE pk = ?"))
                                   .toStdString());
                const StatementUse use(statement);
                statement.bind(1, static_cast<int64_t>(row->m_pk));
                statement.exec();
            }
            for (const QHEntityDescription *entity : insertOrder()) {
                std::optional<RowInserter> inserter;
                for (const auto &row : std::as_const(toInsert)) {
                    if (&row->m_entity != entity)
                        continue;
                    // Made with the first row of the entity, so entities with nothing to insert
                    // cost no query for the next key.
                    if (!inserter)
                        inserter.emplace(*this, *entity);
                    // The key is noted at once, because rows inserted after this one may point to
                    // it.
                    m_savePKs.insert(row.get(), inserter->insert(*row));
                }
            }
            // Updates follow the insertions, so a saved row that was moved to a new owner finds
            // that owner's key.
            for (QHModelRow *row : std::as_const(m_changed)) {
                if (row->m_deleted || row->m_pk <= 0)
                    continue;
                QStringList sets;
                QVariantList values;
                for (qsizetype i = 0; i < row->m_entity.fields.size(); ++i) {
                    const QHFieldDescription &field = row->m_entity.fields[i];
                    // Only fields marked as changed are written, so columns another writer altered
                    // meanwhile are not overwritten with old values.
                    if (!row->m_changed.testBit(int(i)) || !field.isColumn())
                        continue;
                    sets.append(quoted(field.columnName()) + QStringLiteral(" = ?"));
                    if (field.type == QHFieldType::toOne) {
                        const auto slot = row->m_toOne.value(int(i));
                        const qint64 pk = slot.resolved ? pkDuringSave(slot.target.get()) : slot.pk;
                        // No key means no target and clears the column.
                        values.append(pk > 0 ? QVariant(pk) : QVariant());
                    } else {
                        values.append(QHModelValues::encode(field.type, row->m_values[i]));
                    }
                }
                if (sets.isEmpty())
                    continue;
                // The text depends on which fields changed, so one statement is kept for each such
                // combination.
                SQLite::Statement &statement = prepared(QStringLiteral("UPDATE %1 SET %2 WHERE pk = ?")
                                                            .arg(row->m_entity.table, sets.join(QStringLiteral(", ")))
                                                            .toStdString());
                const StatementUse use(statement);
                int index = 1;
                for (const QVariant &value : std::as_const(values))
                    bindValue(statement, index++, value);
                statement.bind(index, static_cast<int64_t>(row->m_pk));
                statement.exec();
            }
            // Pairs come last, when both ends have keys. OR IGNORE lets a pair that is already
            // stored be added again without an error.
            SQLite::Statement &addPair = prepared("INSERT OR IGNORE INTO note_tags(note_pk, tag_pk) VALUES(?, ?)");
            SQLite::Statement &removePair = prepared("DELETE FROM note_tags WHERE note_pk = ? AND tag_pk = ?");
            // In the order they were made: adding a pair and then removing it leaves it removed.
            for (const TagPair &pair : std::as_const(m_tagPairs)) {
                if (pair.note->m_deleted || pair.tag->m_deleted)
                    continue;
                SQLite::Statement &statement = pair.added ? addPair : removePair;
                statement.reset();
                statement.bind(1, static_cast<int64_t>(pkDuringSave(pair.note.get())));
                statement.bind(2, static_cast<int64_t>(pkDuringSave(pair.tag.get())));
                statement.exec();
            }
        });
    } catch (...) {
        // The keys noted so far were undone with the transaction and must not serve a later
        // attempt.
        m_savePKs.clear();
        throw;
    }

    // Committed: the objects take their stored rows.
    for (const QHEntityDescription *entity : std::as_const(m_bulkDeleted)) {
        for (auto &row : m_rows[entity]) {
            row->m_deleted = true;
            let(*row);
        }
        m_rows.remove(entity);
        // The store's cascade took the rows that belonged to the deleted ones.
        for (const QHEntityDescription *other : QHModelSchema::entities()) {
            for (qsizetype i = 0; i < other->fields.size(); ++i) {
                const QHFieldDescription &field = other->fields[i];
                if (field.type != QHFieldType::toOne || field.destination != entity->name)
                    continue;
                auto &rows = m_rows[other];
                for (auto it = rows.begin(); it != rows.end();) {
                    const auto slot = (*it)->m_toOne.value(int(i));
                    // Having an owner is enough, since the owner's whole table was emptied. Rows
                    // that had none stay.
                    if (slot.pk > 0 || slot.target) {
                        (*it)->m_deleted = true;
                        let(**it);
                        it = rows.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        }
    }
    for (const auto &row : std::as_const(m_deleted)) {
        // Only now can the row be forgotten: until the commit its entry in m_rows kept it out of
        // reads.
        m_rows[&row->m_entity].remove(row->m_pk);
        let(*row);
    }
    // Keys are given to all new rows first; the pass after this one copies them into the links.
    for (const auto &row : std::as_const(toInsert)) {
        const qint64 pk = m_savePKs.value(row.get());
        auto &rows = m_rows[&row->m_entity];
        // An insert that updated a stored row: both objects now name that row.
        if (auto previous = rows.value(pk); previous && previous != row)
            let(*previous);
        row->m_pk = pk;
        row->m_context = this;
        rows.insert(pk, row);
    }
    // Links to rows that were new still carry no key. Taking it from the target here leaves each
    // resolved end with the key its column now holds, and the cleared marks keep the next save
    // from writing the fields again.
    for (auto &rows : m_rows) {
        for (auto &row : rows) {
            row->m_changed.fill(false);
            for (auto &slot : row->m_toOne) {
                if (slot.resolved)
                    slot.pk = slot.target ? slot.target->m_pk : 0;
            }
        }
    }
    m_savePKs.clear();
    m_inserted.clear();
    m_deleted.clear();
    m_bulkDeleted.clear();
    m_changed.clear();
    m_tagPairs.clear();
}

// Frees memory in long runs. Unchanged rows of entities not in kept are detached and forgotten;
// those of kept entities stay known but lose their links to other objects, which would hold whole
// graphs alive. Pending insertions are not touched.
void QHModelContext::letGoOfSavedRows(const QList<const QHEntityDescription *> &kept)
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const bool keep = kept.contains(it.key());
        for (auto &row : *it) {
            // A changed row may point to its new owner by object alone, so its links are left
            // whole for the save.
            if (m_changed.contains(row.get()))
                continue;
            if (keep) {
                for (auto &slot : row->m_toOne) {
                    // The key is saved before the object is let go, so the link can be looked up
                    // again later.
                    if (slot.resolved && slot.target)
                        slot.pk = slot.target->m_pk;
                    slot.target = nullptr;
                    // Without a key there is nothing to look up, so the end counts as resolved to
                    // none.
                    slot.resolved = slot.pk <= 0;
                }
                for (qsizetype i = 0; i < row->m_entity.fields.size(); ++i) {
                    if (row->m_entity.fields[i].type == QHFieldType::toMany)
                        row->m_toMany[int(i)] = { false, {}, {} };
                }
            }
        }
        if (keep) {
            ++it;
            continue;
        }
        for (auto rowIt = it->begin(); rowIt != it->end();) {
            // A deleted row must stay known until the save: forgotten, it would be made anew by
            // the next fetch, without its mark.
            if (m_changed.contains(rowIt->get()) || m_deleted.contains(*rowIt)) {
                ++rowIt;
                continue;
            }
            let(**rowIt);
            rowIt = it->erase(rowIt);
        }
        ++it;
    }
}

// Rows already handed out are detached and keep the values they had, edits included. m_rows is
// emptied as well, so the next fetch makes fresh objects from the store. Nothing is written, as
// pending work has not reached the database.
void QHModelContext::rollback()
{
    for (auto &rows : m_rows) {
        for (auto &row : rows)
            let(*row);
    }
    for (auto &row : m_inserted)
        let(*row);
    m_rows.clear();
    m_inserted.clear();
    m_deleted.clear();
    m_bulkDeleted.clear();
    m_changed.clear();
    m_tagPairs.clear();
}

// Tunes this connection for many large saves and has to be paired with endBulkWrites(). Other
// connections keep their own settings.
void QHModelContext::beginBulkWrites()
{
    try {
        // No automatic checkpoints: the log grows with each commit and is copied back into the
        // database at the end.
        m_db->exec("PRAGMA wal_autocheckpoint = 0");
        // A negative size counts in KiB, so this allows 16384 KiB, or 16 MiB, of cached pages.
        m_db->exec("PRAGMA cache_size = -16384");
    } catch (const SQLite::Exception &error) {
        rethrow(error);
    }
}

void QHModelContext::endBulkWrites()
{
    try {
        // Back to checkpoints at 1000 pages and a cache of 2000 KiB, which are SQLite's usual
        // settings.
        m_db->exec("PRAGMA wal_autocheckpoint = 1000");
        m_db->exec("PRAGMA cache_size = -2000");
        // Copies back what it can without waiting for readers or writers; what remains is left to
        // later checkpoints.
        m_db->exec("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const SQLite::Exception &error) {
        rethrow(error);
    }
}

QHModelContext::BulkWrites::~BulkWrites()
{
    // A destructor must not throw, and a failure here loses no data: committed work is in the log
    // already.
    try {
        m_context.endBulkWrites();
    } catch (const QHModelError &) {
    }
}

namespace {

// The schema's indexes that a bulk fill may leave until its end: "CREATE INDEX <name> ON <table>(…)",
// by name, leaving out unique indexes and those by id alone.
QList<std::pair<QString, QString>> deferrableIndexes()
{
    QList<std::pair<QString, QString>> indexes;
    const QString prefix = QStringLiteral("CREATE INDEX ");
    for (const QString &statement : QHModelSchema::createStatements()) {
        // "CREATE UNIQUE INDEX" does not match the prefix. Those have to stay, because the
        // conflict clause of RowInserter needs a unique index to refer to.
        if (!statement.startsWith(prefix))
            continue;
        // For "CREATE INDEX a_b ON t(x)" the rest after the prefix is "a_b ON t(x)", whose first
        // word is the name.
        const QString name = statement.sliced(prefix.size()).section(u' ', 0, 0);
        if (name.endsWith(QLatin1String("_id")))
            continue;
        indexes.append({ name, statement });
    }
    return indexes;
}

} // namespace

// In one transaction, so a failure leaves the indexes as they were and not half dropped. IF EXISTS
// lets it run on a store where an earlier fill left them out.
void QHModelContext::dropSecondaryIndexes()
{
    writeTransaction([&] {
        for (const auto &index : deferrableIndexes())
            m_db->exec((QStringLiteral("DROP INDEX IF EXISTS ") + index.first).toStdString());
    });
}

void QHModelContext::restoreSecondaryIndexes()
{
    writeTransaction([&] {
        for (const auto &index : deferrableIndexes()) {
            QString statement = index.second;
            // Placed right behind the prefix: "CREATE INDEX a_b ON t(x)" becomes "CREATE INDEX IF
            // NOT EXISTS a_b ON t(x)", so running it twice does no harm.
            statement.insert(QStringLiteral("CREATE INDEX ").size(), QStringLiteral("IF NOT EXISTS "));
            m_db->exec(statement.toStdString());
        }
    });
}

// Call this at the end of a fill to learn of a failure, which it throws; the destructor does the
// same work for a scope left early but keeps silent.
void QHModelContext::DeferredIndexes::restore()
{
    if (m_restored)
        return;
    // Set before the work, so after a failure here the destructor does not try a second time.
    m_restored = true;
    m_context.restoreSecondaryIndexes();
}

QHModelContext::DeferredIndexes::~DeferredIndexes()
{
    try {
        restore();
    } catch (const QHModelError &) {
        // Left to the next rebuild, which makes them again.
    }
}

QList<QStringList> QHModelContext::query(const QString &sql)
{
    return query(sql, {});
}

// Runs any statement with its arguments bound in order and gives the values as text, a NULL as an
// empty string. It reads the store directly, so pending changes of the context do not show, and no
// row objects are made.
QList<QStringList> QHModelContext::query(const QString &sql, const QVariantList &arguments)
{
    QList<QStringList> rows;
    try {
        SQLite::Statement statement(*m_db, sql.toStdString());
        for (int i = 0; i < arguments.size(); ++i)
            bindValue(statement, i + 1, arguments.at(i));
        while (statement.executeStep()) {
            QStringList row;
            for (int i = 0; i < statement.getColumnCount(); ++i)
                row.append(columnValue(statement, i).toString());
            rows.append(row);
        }
    } catch (const SQLite::Exception &error) {
        rethrow(error);
    }
    return rows;
}
