#pragma once
// Helpers shared by the test programs.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace QHTest {

// The temporary home folder this test process runs in (HOME and the XDG variables point into it).
QString homeDir();

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// Reads a fixture file as UTF-8 text.
QString readFixture(const QString &relative);

// Writes the bytes to a file (creating its folder), optionally dating its last change; a failure
// fails the calling test.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {});
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace QHTest
