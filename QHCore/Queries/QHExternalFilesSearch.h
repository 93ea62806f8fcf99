#pragma once
// Searching the text of one file that is not a note (a file in an external folder) for a plain text
// or a regular expression: every match counted, the matching lines reported with the matches'
// ranges inside each line. Pure functions, any thread.

#include "QHPlatform/QHRange.h"
#include "QHPlatform/QHRegex.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

namespace QHExternalFilesSearch {

// Plain text, matched without regard to case (accents count), or a compiled expression with
// whatever options it was compiled with.
using Mode = std::variant<QString, QHRegex>;

// The time an expression may spend on one file (or note) before it counts as no match.
inline constexpr int regexTimeLimitMS = 200;

struct Hit {
    // From 1.
    qsizetype lineNumber = 0;
    // Without its line break.
    QString line;
    // Relative to the start of the line, ascending, in UTF-16 units.
    QList<QHRange> matchRanges;

    friend bool operator==(const Hit &, const Hit &) = default;
};

struct FileResult {
    // Every match in the text, also those on lines beyond the hits.
    qsizetype totalMatches = 0;
    // One per matching line, in line order, at most the limit asked for.
    QList<Hit> hits;

    bool hasMatch() const { return totalMatches > 0; }
    static FileResult empty() { return {}; }
    friend bool operator==(const FileResult &, const FileResult &) = default;
};

// Lines end at a line feed, a carriage return, both together, or a Unicode line or paragraph
// separator. Plain matches never overlap; empty matches of an expression are left out. A caller
// that searches one text often may pass its caseFolded() form to spare folding it every time.
FileResult searchText(const QString &text, const Mode &mode, qsizetype maxHits, const QString *foldedText = nullptr);
// Every character replaced by its simple case folding, as a case-insensitive comparison folds it;
// positions stay where they were.
QString caseFolded(const QString &text);
// The outline's Markdown searched as text; empty when the bytes are no outline.
FileResult searchBike(const QByteArray &data, const Mode &mode, qsizetype maxHits);

} // namespace QHExternalFilesSearch
