#pragma once
// The vocabulary of hidden Markdown: the marks a rendered paragraph carries on the syntax the
// editor hides or draws in its place (heading hashes, quote marks, emphasis delimiters, backticks,
// link brackets and targets, picture references, rule text, task boxes), the spans whose syntax
// comes back while the caret touches them, and the setting that switches the feature. It draws
// and hides nothing itself. Everything but the setting's writer is safe on any thread.

#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Rendering/QHCanvasTaskState.h"
#include "QHPlatform/QHMutableAttributedString.h"
#include "QHPlatform/QHRange.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace QHHiddenMarkdown {

// true on every syntax character hidden in place.
inline QString markerKey()
{
    return QStringLiteral("qhSyntaxMarker");
}
// int: the index (from 0) of the construct the characters belong to, over its whole extent.
inline QString spanKey()
{
    return QStringLiteral("qhSyntaxSpan");
}
// bool, on the hidden syntax of a picture reference: true for a web picture.
inline QString pictureMarkerKey()
{
    return QStringLiteral("qhPictureMarker");
}
// int, on the six characters of a task box: 0 open, 1 in progress, 2 done, 3 cancelled.
inline QString taskMarkerKey()
{
    return QStringLiteral("qhTaskMarker");
}
// true on the text of a horizontal rule.
inline QString ruleKey()
{
    return QStringLiteral("qhRuleMarker");
}

// The setting: true shows the syntax. Never written, it reads false, so syntax is hidden.
inline QString showMarkdownKey()
{
    return QStringLiteral("QHShowMarkdown");
}
// Posted on the default notification center, without object, by setShowsMarkdown.
inline QString showMarkdownChangedNotification()
{
    return QStringLiteral("QHShowMarkdownChanged");
}

inline constexpr qreal taskSquareInset = 1.0;

// Syntax is hidden: the setting is false.
bool isOn();
// Hidden in this document: never in an external one.
bool hides(bool inExternalDocument);
// Stores the setting and posts its notification.
void setShowsMarkdown(bool shows);

// Adds the marks to one freshly rendered paragraph (or a copy rid of its old marks), reading the
// delimiter and link attributes the renderer wrote. Empty paragraphs, table rows and lines inside
// a comment get nothing.
void tagMarkers(
    QHMutableAttributedString &string, const ParagraphType &paragraphType, bool isInsideTable, bool isInsideComment);

// The quote marks of a quote paragraph after its leading tabs, with one trailing space: «>> »,
// «> > », «>». None when the paragraph does not begin with ">".
std::optional<QHRange> quoteMarks(const QString &text, QHRange paragraph);
// Of non-empty quote marks, what to delete to drop the innermost level.
QHRange lastQuoteLevel(QHRange quoteMarks, const QString &text);
// The indent that stands in for the hidden marks of a nested quote.
qreal hiddenQuoteIndent(int level, qreal markWidth);
// Side of the drawn task square for the marker font's size.
qreal taskSquareSide(qreal markerFontSize);
// Where a task's words begin after its drawn square.
qreal taskWordsOffset(qreal bodyFontSize, qreal spaceWidth);
// The union of the spans inside the paragraph that the range touches or overlaps; none when it
// touches none.
std::optional<QHRange> revealRange(QHRange range, const QHMutableAttributedString &string, QHRange paragraph);
// The task state a task-box mark stands for; none for anything but the integers 0 to 3.
std::optional<QHCanvasTaskState> taskState(const QVariant &marker);

} // namespace QHHiddenMarkdown
