#pragma once
// The allow list for HTML: sanitize() reads a whole body with a real HTML5 parse; a note's page
// passes only its raw HTML pieces through allowListPiece().
// Kept elements are written back with their kept attributes double-quoted; any other element shows
// as the text it was written as. Event attributes, styles that load addresses and addresses of
// other schemes go, so that no body built from a note carries a script.

#include <QByteArray>
#include <QString>

#include <optional>

namespace QHHTMLSanitizer {

// With a prefix, every kept picture source that is a relative address gets it in front (pages
// that load attachments through a scheme of their own), and no text that merely reads so.
QString sanitize(const QString &html, const QString &relativeSourcePrefix = {});

// One raw HTML piece of a note (an HTML block or an inline tag as the Markdown parser found it),
// read token by token as an HTML5 tokenizer reads it and allow-listed the same way, in UTF-8.
// Tags are not balanced: the rest of the page is the Markdown parser's own markup.
QByteArray allowListPiece(const char *utf8, size_t length);

// Whether an address may stay in a link ("href") or, with `pictureSource`, in a picture's "src":
// http, https, mailto, quillhive and relative addresses; pictures also "data:image/…".
bool isAllowedURL(const QString &url, bool pictureSource);
// The address as a browser reads it, its scheme lower-cased ("https:…"); none for a relative one.
std::optional<QString> addressScheme(const QString &url);

} // namespace QHHTMLSanitizer
