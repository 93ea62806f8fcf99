#pragma once
// Path arithmetic the file layers share: tilde expansion, "." and ".." removal, symbolic links
// resolved as far as the path exists, and whether one path lies inside another.

#include <QString>

namespace QHPath {

// A leading "~" or "~/" becomes the home folder; other text is returned as it is.
QString expandingTilde(const QString &path);
// The path with a leading tilde expanded, "." and ".." removed, repeated and trailing "/"
// dropped; symbolic links are left alone.
QString standardized(const QString &path);
// The standardized path with every symbolic link resolved in the part of it that exists; the
// rest, which cannot hold a link yet, is appended as it stands.
QString resolvingSymlinks(const QString &path);
// Whether the path is the root itself or lies below it, comparing whole components: /A/B lies
// inside /A, /AB does not. Both paths are compared as given.
bool isSameOrInside(const QString &path, const QString &root);
// Whether a folder of this name is a package that counts as one file (".textbundle",
// ".textpack", ".biked", ".htmld", ".app", any letter case): scans do not descend into it.
bool isPackageName(const QString &name);

} // namespace QHPath
