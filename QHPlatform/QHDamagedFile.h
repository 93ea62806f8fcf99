#pragma once
// Keeps a file we could not read beside itself under a dated name before anything replaces it,
// so that a damaged settings or registry file is never lost to a silent overwrite.

#include <QDateTime>
#include <QString>

#include <optional>

namespace QHDamagedFile {

// Copies the file to "<name>.damaged-<yyyyMMdd-HHmmss>[-n].<suffix>" in its folder, never
// replacing an existing file. Returns the copy's path; none when the copy could not be made
// (the file is then left alone and the caller must not replace it). A missing file needs no
// copy and gives its own path back.
std::optional<QString> keepCopy(const QString &path, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace QHDamagedFile
