#pragma once
// What the rendering tests share: a renderer whose fonts and colours are named after their roles,
// a readable dump of attribute runs, and a reading of a note's lines as the editor's model gives
// them to the renderer (type, indentation level, context).

#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/Rendering/QHHighlightJS.h"
#include "QHCore/Rendering/QHRenderContext.h"
#include "QHPlatform/QHMutableAttributedString.h"
#include "bench/corpus/QHCorpusLines.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <ostream>

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QUrl &url, std::ostream *out)
{
    *out << '<' << url.toString(QUrl::FullyEncoded).toStdString() << '>';
}

namespace QHRenderTest {

// The build leaves the page script libraries empty when it cannot reach the npm registry; tests
// that need the real libraries are skipped then, with this reason.
#define QH_SKIP_WITHOUT_SCRIPT_LIBRARIES()                                                                             \
    if (QHHighlightJS::script().isEmpty() || QHHighlightJS::mermaidScript().isEmpty())                                 \
    GTEST_SKIP() << "this build could not fetch the page script libraries from the npm registry"


// Fonts named "Body", "Bold", "H1", …; colours with a distinct value per role; metrics of a
// 14-point editor: tab width 28, space 4, bullet 12, quote 10, task 20, done task 22.
QHBatchRenderer::Configuration configuration();
QHBatchRenderer renderer();

// A value as the dump writes it: fonts as "Family/size" (and "/i" when italic), colours by role
// name (with "@alpha" when not opaque), paragraph styles as "ps(first,head)", texts quoted.
QString describe(const QVariant &value);
// One line per attribute run: "[start,end) «text» key=value …", keys in order.
QString dump(const QHMutableAttributedString &string);
// The attributes at one index, as "key=value …".
QString attributesAt(const QHMutableAttributedString &string, qsizetype index);

using Line = QHCorpus::Line;
// Every line of a note with the type, level and context the editor's model would choose.
inline QList<Line> classify(const QString &note)
{
    return QHCorpus::lines(note);
}

// Empty when the rendered string has exactly the text's characters and every character carries
// a font, a colour and a paragraph style; otherwise what is wrong.
QString coverageFailure(const QString &text, const QHMutableAttributedString &rendered);

} // namespace QHRenderTest
