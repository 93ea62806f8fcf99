#pragma once
// Colours fenced code one line at a time. A scan starts from the state the line before left (an
// open comment, string or start tag, a brace depth) and yields the line's tokens and its end
// state; callers carry the state from line to line. Pure: any thread, any number at once.

#include "QHCore/Rendering/QHCodeLanguage.h"
#include "QHCore/Rendering/QHCodeToken.h"
#include "QHCore/Rendering/QHRenderContext.h"
#include "QHPlatform/QHMutableAttributedString.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace QHCodeHighlighter {

struct ScanResult {
    QList<QHCodeToken> tokens;
    QHCodeLineState end;
};

// languageID is a canonical id, looked up as given (no aliases); an unknown or absent id gives
// no tokens and hands the start state back.
ScanResult scan(const QString &text, const std::optional<QString> &languageID, const QHCodeLineState &start);
QHCodeLineState endState(const QString &text, const std::optional<QString> &languageID, const QHCodeLineState &start);
// Lays the foreground colours of the line's tokens over the text; nothing else changes.
void colour(
    QHMutableAttributedString &text, const std::optional<QString> &languageID, const QHCodeLineState &start, bool dark);
QColor colour(QHCodeTokenKind kind, bool dark);

// The language of a name or alias, in any case.
const QHCodeLanguage *language(const QString &name);
// The canonical id named by an opening fence line ("```swift", "~~~ py {.numberLines}").
std::optional<QString> languageID(const QString &fenceLine);

} // namespace QHCodeHighlighter
