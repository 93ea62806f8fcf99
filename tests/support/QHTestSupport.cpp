/*
 * Gives tests their paths and file access, and lets them observe what is posted, logged and
 * stored. PostedNames and LoggedLines hook in when constructed and unhook when destroyed. Qt's
 * message handler and category filter are plain functions without a context argument, so log
 * capture runs through globals, and only one LoggedLines may live at a time.
 */
#include "QHTestSupport.h"

#include "QHPlatform/QHNotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace QHTest {

// The build's paths are compiled into this one file only, so every other test source compiles the
// same wherever the tree is checked out (and a shared compiler cache serves them all).
QString fixturePath(const QString &relative)
{
    return QStringLiteral(QH_FIXTURES_DIR "/") + relative;
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(QH_SOURCE_DIR "/") + relative;
}

QString appExe()
{
    return QStringLiteral(QH_APP_EXE);
}

QString intentsExe()
{
    return QStringLiteral(QH_INTENTS_EXE);
}

QString widgetExe()
{
    return QStringLiteral(QH_WIDGET_EXE);
}

QString readFixture(const QString &relative)
{
    QFile file(fixturePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// ASSERT_TRUE returns from this function only, which is why it is void; the calling test runs on
// after a failure unless it checks for one.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    // Bytes that reach the disk later would move the date again.
    file.flush();
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PostedNames::PostedNames()
{
    // Without a context object the lambda runs in the posting thread and captures this, so the
    // destructor has to disconnect it.
    m_connection = QObject::connect(&QHNotificationCenter::defaultCenter(), &QHNotificationCenter::posted,
        [this](const QHNotification &notification) { names.append(notification.name); });
}

PostedNames::~PostedNames()
{
    QObject::disconnect(m_connection);
}

namespace {
std::mutex g_logLock;
QStringList *g_logged = nullptr;
QtMessageHandler g_previousHandler = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
bool g_recording = false;

// Adds the line under the lock, then forwards it with the lock released, so the earlier handler
// never runs while holding it. A message "done" without a category of its own is kept as "default:
// done".
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard guard(g_logLock);
        if (g_logged)
            g_logged->append(
                QString::fromUtf8(context.category ? context.category : "default") + QStringLiteral(": ") + message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The earlier filter goes first, since it could otherwise switch the debug lines off again.
void turnOnOwnDebugLines(QLoggingCategory *category)
{
    if (g_previousFilter)
        g_previousFilter(category);
    if (g_recording && QByteArrayView(category->categoryName()).startsWith("com.quillhive."))
        category->setEnabled(QtDebugMsg, true);
}
} // namespace

LoggedLines::LoggedLines()
{
    {
        std::lock_guard guard(g_logLock);
        g_logged = new QStringList;
        g_previousHandler = qInstallMessageHandler(recordMessage);
    }
    // Set before the filter is installed, because installing runs it at once over the categories
    // already registered.
    g_recording = true;
    g_previousFilter = QLoggingCategory::installFilter(turnOnOwnDebugLines);
}

LoggedLines::~LoggedLines()
{
    // Cleared first so the filter adds nothing more; reinstalling the earlier one runs it over the
    // registered categories again. The list goes last, and a message still on its way through
    // recordMessage then finds null.
    g_recording = false;
    QLoggingCategory::installFilter(g_previousFilter);
    qInstallMessageHandler(g_previousHandler);
    std::lock_guard guard(g_logLock);
    delete g_logged;
    g_logged = nullptr;
}

QStringList LoggedLines::lines() const
{
    std::lock_guard guard(g_logLock);
    return g_logged ? *g_logged : QStringList();
}

// Matches against the category prefix too. With the lines "a: x y" and "a: x", the texts x and y
// give 1; an empty list of texts counts every line.
qsizetype LoggedLines::countMentioning(const QStringList &texts) const
{
    qsizetype count = 0;
    for (const QString &line : lines()) {
        if (std::all_of(texts.cbegin(), texts.cend(), [&](const QString &text) { return line.contains(text); }))
            ++count;
    }
    return count;
}

std::string icuDefaultZone()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
}

// Return codes go unchecked because a failed open or prepare leaves no statement, so the step
// yields no row and the connection's error text is returned. The result is copied before finalize
// and close, which end the life of SQLite's own text.
QString databaseIntegrity(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    QString result = sqlite3_step(statement) == SQLITE_ROW
        ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
        : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

} // namespace QHTest
