/*
 * Gives the document model tests an editor over plain text, rows built by hand and the seeds for
 * random runs. Editor joins a headless mutator to an OpenCore, which the mutator owns; edits go in
 * through the mutator and the tests read the rows back. Lines are compared without their line
 * ends.
 */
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

// Changes the first match. The text must occur in the note, which is asserted in debug builds.
void Editor::replace(const QString &what, const QString &with, const QString &actionName)
{
    const qsizetype at = text().indexOf(what);
    Q_ASSERT(at >= 0);
    mutator.edit({ at, what.size() }, with, actionName);
}

// QH_PROPERTY_SEEDS as first:count overrides both arguments: 5631:1 runs seed 5631 alone. A
// malformed value or a negative count keeps the arguments.
QList<quint64> propertySeeds(quint64 first, int count)
{
    const QStringList range = qEnvironmentVariable("QH_PROPERTY_SEEDS").split(u':');
    if (range.size() == 2) {
        bool firstOk = false;
        bool countOk = false;
        const quint64 from = range[0].toULongLong(&firstOk);
        const int runs = range[1].toInt(&countOk);
        if (firstOk && countOk && runs >= 0) {
            first = from;
            count = runs;
        }
    }
    QList<quint64> seeds;
    for (int i = 0; i < count; ++i)
        seeds.append(first + quint64(i));
    return seeds;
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
