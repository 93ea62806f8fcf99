/*
 * Puts style marks on a headless note by rendering its rows one at a time and copying the wanted
 * attributes back at each row's offset. The text itself is never changed, so row ranges stay valid
 * throughout.
 */
#include "QHFormattingTestSupport.h"

#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/StructuralEdits/QHTextStyleHelper.h"

namespace QHDocumentModelTest {

void markStyles(Editor &editor)
{
    static const QHBatchRenderer renderer(QHBatchRenderer::Configuration {}, QHBatchRenderer::Dialect::editor);
    const QSet<QString> keys = QHTextStyleHelper::styleAttributeKeys() + QHTextStyleHelper::illegalAttributeKeys();
    for (qsizetype i = 0; i < editor.rows().size(); ++i) {
        const Paragraph row = editor.rows().at(i);
        if (row.inCodeBlock || row.range.length == 0)
            continue;
        // Old marks go first: the copying below only adds, and would leave those of a style the
        // row has lost.
        for (const QString &key : keys)
            editor.mutator.removeAttribute(key, row.range);
        // Cutting the line break off the end leaves offsets from the row's start as they are.
        QString line = editor.mutator.substring(row.range);
        if (line.endsWith(u'\n'))
            line.chop(1);
        QHRenderContext context;
        context.quoteLevel = row.quoteLevel;
        context.isInsideTable = row.inTable;
        context.isInsideComment = row.inComment;
        const QHMutableAttributedString rendered = renderer.render(line, row.type, row.tabLevel, context);
        for (const QString &key : keys) {
            rendered.enumerateAttribute(key, { 0, rendered.length() }, [&](const QVariant &value, QHRange run, bool &) {
                if (value.isValid())
                    editor.mutator.addAttributes({ { key, value } }, { row.range.location + run.location, run.length });
            });
        }
    }
}

} // namespace QHDocumentModelTest
