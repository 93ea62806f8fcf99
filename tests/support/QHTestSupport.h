#pragma once
// Helpers shared by the test programs.

#include <QByteArray>
#include <QDateTime>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <string>

namespace QHTest {

// The temporary home folder this test process runs in (HOME and the XDG variables point into it).
QString homeDir();

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);
// Absolute path of a file in the source tree.
QString sourcePath(const QString &relative);
// The built programs the tests start as child processes.
QString appExe();
QString intentsExe();
QString widgetExe();

// Reads a fixture file as UTF-8 text.
QString readFixture(const QString &relative);

// Writes the bytes to a file (creating its folder), optionally dating its last change; a failure
// fails the calling test.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {});
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);
// The first line of SQLite's integrity check of the database file, read-only: "ok" when whole,
// else what is wrong (or why it could not be opened).
QString databaseIntegrity(const QString &path);

// Every notification posted on the default center while it lives, in order.
class PostedNames {
public:
    PostedNames();
    ~PostedNames();
    PostedNames(const PostedNames &) = delete;
    PostedNames &operator=(const PostedNames &) = delete;
    qsizetype count(const QString &name) const { return names.count(name); }
    QStringList names;

private:
    QMetaObject::Connection m_connection;
};

// Every message logged while it lives, from any thread, as "category: text" lines, the debug lines
// of the application's own categories included, which they write only when turned on. Messages
// still reach the handler that was installed before.
class LoggedLines {
public:
    LoggedLines();
    ~LoggedLines();
    LoggedLines(const LoggedLines &) = delete;
    LoggedLines &operator=(const LoggedLines &) = delete;
    QStringList lines() const;
    // How many lines hold every one of the texts.
    qsizetype countMentioning(const QStringList &texts) const;
};

// The zone ICU currently takes as the default, by its identifier.
std::string icuDefaultZone();

} // namespace QHTest
