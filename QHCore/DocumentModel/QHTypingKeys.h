#pragma once
// What the typing keys and the list numbering of the document core share: the list prefix of a
// row, and the lines of the text read a stretch at a time through the mutator, so that looking at one list
// costs what its lines cost whatever the length of the note.

#include "QHCore/DocumentModel/QHTextMutator.h"
#include "QHCore/Lexer/Paragraph.h"

#include "QHPlatform/QHRange.h"

#include <QString>

#include <optional>

namespace QHTypingKeys {

// The UTF-16 length of the decimal form of n.
qsizetype decimalDigits(qint64 n);

// The tab characters at the start of a row's line. The keys cut lines by these: the row's
// tabLevel also counts indentation made of spaces.
qsizetype leadingTabs(const QHTextMutator &text, QHRange row);

// The length of a row's list prefix after its tabs: ordered(n) digits + ". ", a bullet 2, a quote
// 2 per level, a task box 6, a plain line with tabs 0. None for a row that has no list prefix.
std::optional<qsizetype> prefixLength(const Paragraph &row, qsizetype tabs);

// One line of an ordered-list walk.
struct ListLineInfo {
    enum class Kind { item, content, blank };
    // Leading tabs; 0 for a blank line.
    int indent = 0;
    // The item's number; 0 for other lines.
    qint64 number = 0;
    // Where the item's digits stand in the text; {0, 0} for other lines.
    QHRange numberRange;
    Kind kind = Kind::content;
};

// An item is tabs, a run of numerals that reads as an ASCII decimal number, then ". ". line is
// the line's characters (its terminator included) and location where it stands in the text.
ListLineInfo classifyListLine(const QString &line, qsizetype location);

// The lines of a text, read through the mutator a chunk at a time.
class TextLines {
public:
    explicit TextLines(const QHTextMutator &text);

    qsizetype length() const { return m_length; }
    // The line holding index (clamped into the text); its range ends after its terminator.
    QHRange lineAt(qsizetype index) const;
    QHRange lineStartingAt(qsizetype start) const;
    // The line before the one starting at start; none for the first.
    std::optional<QHRange> lineBefore(qsizetype start) const;
    QString text(QHRange line) const { return m_text.substring(line); }

private:
    qsizetype lineStart(qsizetype index) const;

    const QHTextMutator &m_text;
    qsizetype m_length = 0;
};

} // namespace QHTypingKeys
