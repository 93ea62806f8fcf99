#pragma once
// The rules that tie a note's title to its file name: untitled names, display names, the short
// suffix of an id, characters a name may not hold, and the cleaning of a typed title.

#include <QSet>
#include <QString>
#include <QUuid>

class QHNoteFilename {
public:
    // The last path component without its extension.
    static QString stem(const QString &path);
    // The stem, or "Untitled" when the stem is a UUID.
    static QString displayName(const QString &path);
    static bool isUUIDBasename(const QString &name);
    static bool isUntitled(const QString &path);
    static bool isUntitledDisplayName(const QString &name);
    // Also true for such a name followed by one space and a number (a copy of an untitled note).
    static bool isUntitledIgnoringCopySuffix(const QString &name);
    // Eight lower-case hexadecimal digits from the start of the id.
    static QString shortSuffix(const QUuid &id);

    // The characters : / ? * " < > | \ # (one Unicode scalar each).
    static const QSet<char32_t> &illegalNameCharacters();
    static constexpr int displayNameByteLimit = 200;

    // The name that a typed title becomes.
    static QString sanitize(const QString &displayName);
    // The title field's text while the user types: no trimming, no limit.
    static QString stripIllegalCharacters(const QString &text);

private:
    static bool isUntitledWord(const QString &name);
    static QString truncate(const QString &text, int byteLimit);
};
