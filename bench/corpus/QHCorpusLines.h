#pragma once
// The lines of a note as the editor's model hands them to a paragraph renderer: each with its
// line feed, its type, its indentation level and the context it stands in (code block, table
// row and role, quote level, comment). A plain reading for benchmarks and tests, not the model's.

#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Rendering/QHRenderContext.h"

#include <QList>
#include <QString>

namespace QHCorpus {

struct Line {
    QString text; // with its line feed, except on a last line that has none
    ParagraphType type;
    int tabLevel = 0;
    QHRenderContext context;
};

QList<Line> lines(const QString &note);

} // namespace QHCorpus
