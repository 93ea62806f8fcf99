#pragma once
// Rewriting one line of an open note: the smallest replacement that turns one text into another,
// so that untouched characters keep their attributes and undo, and the setting of one metadata
// word of a task line. Pure functions; lengths in UTF-16 units.

#include "QHPlatform/QHRange.h"

#include <QString>

#include <optional>

namespace QHLineEdit {

struct Replacement {
    QHRange range;
    QString replacement;
    friend bool operator==(const Replacement &, const Replacement &) = default;
};

// The range of old to replace and what goes there to give new, never splitting a surrogate pair;
// none when the texts are equal. The common start is taken first and as long as it goes.
std::optional<Replacement> minimalReplacement(const QString &old, const QString &newText);

// The line without any "key:value" word of the key (with the white space before it) and, when the
// value is not empty, with "key:value" appended. A due day earlier than the line's scheduled day
// takes the scheduled day with it. A final line feed stays last.
QString rewriteTaskMetadata(const QString &line, const QString &key, const QString &value);

} // namespace QHLineEdit
