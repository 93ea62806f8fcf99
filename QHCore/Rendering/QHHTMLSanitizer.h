#pragma once
// The allow list every note HTML body ends with: a real HTML5 parse of the body, walked once.
// Kept elements are written back with their kept attributes double-quoted; any other element shows
// as the text it was written as. Event attributes, styles that load addresses and addresses of
// other schemes go, so that no body built from a note carries a script.

#include <QString>

namespace QHHTMLSanitizer {

QString sanitize(const QString &html);

// Whether an address may stay in a link ("href") or, with `pictureSource`, in a picture's "src":
// http, https, mailto, quillhive and relative addresses; pictures also "data:image/…".
bool isAllowedURL(const QString &url, bool pictureSource);

} // namespace QHHTMLSanitizer
