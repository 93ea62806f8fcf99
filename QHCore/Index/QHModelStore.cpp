#include "QHModelStore.h"

#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHStoreLock.h"

#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstring>

namespace {

// qh_contains(text, part): whether the UTF-8 bytes of the text hold those of the part, NULL when
// either is NULL. It is what instr(text, part) > 0 answers, at memmem's pace rather than a
// comparison at every character.
void containsFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL || sqlite3_value_type(values[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *haystack = sqlite3_value_text(values[0]);
    const int haystackBytes = sqlite3_value_bytes(values[0]);
    const auto *needle = sqlite3_value_text(values[1]);
    const int needleBytes = sqlite3_value_bytes(values[1]);
    const bool found = needleBytes == 0 || (haystack && needle && memmem(haystack, size_t(haystackBytes), needle, size_t(needleBytes)));
    sqlite3_result_int(context, found ? 1 : 0);
}

// qh_folded_contains(text, needle): whether the text, lower-cased in full and composed, holds the
// needle, which the caller lower-cased and composed already; an empty needle is held by nothing
// (as a platform substring search answers). Plain ASCII text is compared byte by byte.
void foldedContainsFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL || sqlite3_value_type(values[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const int textBytes = sqlite3_value_bytes(values[0]);
    const auto *needle = reinterpret_cast<const char *>(sqlite3_value_text(values[1]));
    const int needleBytes = sqlite3_value_bytes(values[1]);
    if (needleBytes == 0) {
        sqlite3_result_int(context, 0);
        return;
    }
    bool ascii = true;
    for (int i = 0; i < textBytes && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    bool found = false;
    if (ascii) {
        for (int start = 0; start + needleBytes <= textBytes && !found; ++start) {
            int i = 0;
            while (i < needleBytes) {
                char c = text[start + i];
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
                if (c != needle[i])
                    break;
                ++i;
            }
            found = i == needleBytes;
        }
    } else {
        found = QString::fromUtf8(text, textBytes)
                    .toLower()
                    .normalized(QString::NormalizationForm_C)
                    .contains(QString::fromUtf8(needle, needleBytes));
    }
    sqlite3_result_int(context, found ? 1 : 0);
}

} // namespace

void QHModelStore::registerFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "qh_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
        containsFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qh_folded_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
        nullptr, foldedContainsFunction, nullptr, nullptr, nullptr);
}

QString QHModelStore::folded(const QString &needle)
{
    return needle.toLower().normalized(QString::NormalizationForm_C);
}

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
    registerFunctions(db->getHandle());
    if (m_statementLog && *m_statementLog) {
        sqlite3_trace_v2(
            db->getHandle(), SQLITE_TRACE_STMT,
            [](unsigned, void *log, void *, void *sql) {
                (*static_cast<StatementLog *>(log))(QString::fromUtf8(static_cast<const char *>(sql)));
                return 0;
            },
            m_statementLog.get());
    }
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
