#pragma once
// Creating, moving and naming note files outside an open document; so far the names it gives
// new files.

#include <QString>

class QHNoteFileService {
public:
    // The text without the characters a file name may not hold: : / \ ? * " < > | #.
    static QString removingUnsafeFilenameCharacters(const QString &text);
    // The unsafe characters removed, then spaces and tabs trimmed (line breaks stay).
    static QString sanitiseFilename(const QString &name);
    // base + ".md", or base + " 2.md", " 3.md" ... : the first name nothing in the folder has.
    static QString uniqueFilename(const QString &base, const QString &folder);
};
