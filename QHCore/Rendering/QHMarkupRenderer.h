#pragma once
// What the core asks of a paragraph renderer: one paragraph's text, kind and indentation in, its
// styled text out. The editor's renderer implements it; the note loader takes any of them.

#include "QHCore/Rendering/QHRenderTheme.h"
#include "QHCore/Lexer/Paragraph.h"
#include "QHPlatform/QHAttributedString.h"

#include <QString>

class QHMarkupRenderer {
public:
    virtual ~QHMarkupRenderer() = default;

    virtual const QHRenderTheme &theme() const = 0;
    // The paragraph's text without its line break. Called from the thread that loads a note, so
    // an implementation must not touch widgets here.
    virtual QHAttributedString render(const QString &text, const ParagraphType &paragraphType, int tabLevel) const = 0;
};
