#pragma once
// The four containers an outline is stored in, recognised by file-name extension alone (any
// case): the plain files ".bike" and ".html" and the packages ".biked" and ".htmld", which are
// folders holding the outline text under a fixed name.

#include <QString>

#include <optional>

enum class QHBikeContainer { bike, html, biked, htmld };

namespace QHBikeContainers {
// The extension, which is the raw value.
QString ext(QHBikeContainer container);
bool isPackage(QHBikeContainer container);
// "text.bike" or "text.html" inside a package; none for a plain file.
std::optional<QString> innerFilename(QHBikeContainer container);

std::optional<QHBikeContainer> of(const QString &extension);
std::optional<QHBikeContainer> ofPath(const QString &path);
// The file that holds the outline text: the path itself for a plain file, the text file inside
// a package; none for a path of no container kind.
std::optional<QString> textPath(const QString &path);
// Whether the file name is the placeholder of an outline never given a name: extension "bike"
// (any case) and a base name of "Untitled" followed only by digits and spaces ("Untitled 2.bike").
bool isUntitledPlaceholder(const QString &filename);
} // namespace QHBikeContainers
