#pragma once
// Where a ready-made Markdown block (a table, a code fence, a rule) goes when the editor inserts
// it at the caret, and what is written there: after the line, table or code block holding the
// caret, or over the white space of a blank line, with the blank lines its surroundings need.
// Never on a row whose children are folded. Positions are UTF-16 units. Pure functions.

#include "QHCore/Lexer/Paragraph.h"
#include "QHPlatform/QHRange.h"

#include <QList>
#include <QString>

#include <variant>

namespace QHBlockInsertion {

enum class Refusal { foldedSection };

// Replace range (length 0 for a pure insertion) with text.
struct Insert {
    QHRange range;
    QString text;
    friend bool operator==(const Insert &, const Insert &) = default;
};

using Placement = std::variant<Insert, Refusal>;

// A caret beyond the end of the text counts as its end.
Placement placement(const QString &block, qsizetype caret, const QString &text, const QList<Paragraph> &paragraphs);

// Where the caret goes after inserted was written at location; text is the text after it.
qsizetype caret(const QString &inserted, qsizetype location, const QString &text);

} // namespace QHBlockInsertion
