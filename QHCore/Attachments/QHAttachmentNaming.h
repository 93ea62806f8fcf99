#pragma once
// Names for files in a collection's attachments folder: any text made into a name that a note can
// reference and that stays one file of that folder, and the name of a picture pasted into a note.

#include <QString>

#include <functional>
#include <optional>

namespace QHAttachmentNaming {

// White space and line ends become "_", ":", "/", "\", "(", ")" and NUL are dropped, runs of "_"
// become one and "_" is trimmed from both ends; an empty result is "attachment".
QString sanitizeFilename(const QString &name);

// "<note title>_<n>.<ext>" with the first n from 1 that the test does not find taken; an untitled
// or missing note title gives "Pasted_image".
QString pastedImageName(const std::optional<QString> &noteName, const QString &ext,
    const std::function<bool(const QString &candidate)> &isTaken);

// Whether the name is a single entry of a folder: not empty, not "." or "..", and without "/",
// "\" or NUL, so that appending it to a folder never leaves that folder.
bool isSingleComponent(const QString &name);

} // namespace QHAttachmentNaming
