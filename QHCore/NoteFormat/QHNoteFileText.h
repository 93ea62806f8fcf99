#pragma once
// The text of a note file: its bytes read as UTF-8. Bytes that are not UTF-8, or that hold a NUL
// (a binary file given a note's name), are no note's text and are never taken for one.

#include <QByteArray>
#include <QString>

#include <optional>

namespace QHNoteFileText {

// The text, or none with the reason ("not UTF-8 text", "a binary file") in `reason`.
std::optional<QString> decode(const QByteArray &data, QString *reason = nullptr);

} // namespace QHNoteFileText
