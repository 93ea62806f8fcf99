#pragma once
// The few lines of a found note or file shown under a search result, with the matches picked out:
// the plain plans cut on a scan's thread, and the styled texts made from them on the main thread.

#include "QHCore/Queries/QHExternalFilesSearch.h"
#include "QHPlatform/QHRange.h"
#include "QHPlatform/QHRegex.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <optional>

class QHNote;

// A snippet: lines of a note joined by line feeds, and the stretches to emphasise (UTF-16 units).
struct QHSnippetPlan {
    QString text;
    QList<QHRange> highlights;
    friend bool operator==(const QHSnippetPlan &, const QHSnippetPlan &) = default;
};

// Text with its format runs, which the result cells lay out as they are; never read as markup.
struct QHSearchStyledText {
    QString text;
    QList<QTextLayout::FormatRange> formats;

    void append(const QString &piece, const QTextCharFormat &format);
    // The format over the range, on top of what is there.
    void emphasise(QHRange range, const QTextCharFormat &format);
};

namespace QHSearchSnippets {

inline constexpr qsizetype maxTextLines = 20;
inline constexpr qsizetype maxRegexMatches = 8;
// A trimmed line of this many characters or more shows only a window around its match.
inline constexpr qsizetype longLine = 251;
inline constexpr qsizetype windowContext = 125;
inline constexpr qsizetype externalHitLines = 3;
inline constexpr qsizetype externalLineCut = 300;
inline constexpr qsizetype previewTagCount = 3;

// The whole line or lines, without their line feeds, holding the range.
QHRange lineRange(QHRange range, const QString &text);
// Every line holding the query (letter case ignored), the first 20 distinct ones.
std::optional<QHSnippetPlan> textSnippet(const QString &text, const QString &query);
// The lines of the expression's first 8 matches.
std::optional<QHSnippetPlan> regexSnippet(const QString &text, const QHRegex &regex);
// The first three tag texts of the note, as the index gives them.
QStringList previewTags(const QHNote &note);

// The plan in the snippet style, the matches bold on the theme's find highlight. Main thread.
QHSearchStyledText snippetText(const QHSnippetPlan &plan);
// Where the file lies, its first three hit lines with their matches, and how many more it holds.
QHSearchStyledText externalContext(const QString &folderName, const QString &relativeDir, const QString &ext,
    qsizetype totalMatches, const QList<QHExternalFilesSearch::Hit> &hits);

} // namespace QHSearchSnippets
