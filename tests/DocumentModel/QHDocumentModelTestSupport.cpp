#include "QHDocumentModelTestSupport.h"

#include "QHCore/Lexer/QHLineSeparators.h"

namespace QHDocumentModelTest {

Editor::Editor(const QString &text, const QHEditorCapabilities &capabilities)
    : mutator(text)
{
    auto core = std::make_unique<OpenCore>();
    core->setCapabilities(capabilities);
    mutator.setCore(std::move(core));
}

qsizetype Editor::indexOf(const QString &line)
{
    const QStringList all = lines();
    return all.indexOf(line);
}

QStringList Editor::lines()
{
    QStringList out;
    for (const Paragraph &paragraph : rows()) {
        const QString text = paragraph.text.value_or(QString());
        out.append(text.left(QHLineSeparators::lineFrom(text, 0).contentsEnd));
    }
    return out;
}

void Editor::replace(const QString &what, const QString &with, const QString &actionName)
{
    const qsizetype at = text().indexOf(what);
    Q_ASSERT(at >= 0);
    mutator.edit({ at, what.size() }, with, actionName);
}

Paragraph row(const QString &text, ParagraphType type, qsizetype location)
{
    Paragraph paragraph(QHRange { location, text.size() }, std::nullopt);
    paragraph.text = text;
    paragraph.attrText = std::make_shared<const QHAttributedString>(text);
    paragraph.type = type;
    return paragraph;
}

} // namespace QHDocumentModelTest
