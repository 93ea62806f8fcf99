#pragma once
// Helpers shared by the test programs.

#include <QString>

namespace QHTest {

// The temporary home folder this test process runs in (HOME and the XDG variables point into it).
QString homeDir();

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// Reads a fixture file as UTF-8 text.
QString readFixture(const QString &relative);

} // namespace QHTest
