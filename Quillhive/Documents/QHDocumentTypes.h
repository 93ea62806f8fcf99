#pragma once
// The type names documents are opened with, by file extension: Markdown and plain text, and the
// outline format's files and packages. The names are the stored identifiers other programs know.

#include <QString>

#include <optional>

namespace QHDocumentTypes {

inline const QString markdown = QStringLiteral("net.daringfireball.markdown");
inline const QString plainText = QStringLiteral("public.plain-text");
inline const QString html = QStringLiteral("public.html");
inline const QString bike = QStringLiteral("com.hogbaysoftware.bike.xml");
inline const QString biked = QStringLiteral("com.hogbaysoftware.biked");
inline const QString htmld = QStringLiteral("com.hogbaysoftware.htmld");

// "md" and "markdown" are Markdown, "txt" plain text, "bike", "html" and "htmld" the outline
// types (any letter case); none for any other extension.
std::optional<QString> forExtension(const QString &extension);

} // namespace QHDocumentTypes
