/*
 * Builds a renderer configuration with recognisable values and turns rendered strings back into
 * short text that tests can compare. One table of colour roles serves both ends: configuration
 * looks colours up by role, and describe goes from a colour back to its role. dump walks the
 * attribute runs and leans on attributesAt and describe for each. coverageFailure checks a result
 * on its own terms, without an expected dump.
 */
#include "QHRenderTestSupport.h"

#include "QHPlatform/QHParagraphStyle.h"
#include "QHPlatform/QHTextAttributes.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// No two roles share a value, and new ones must keep to that: describe finds the role by value,
// and on a tie the later entry would win. The table is built on the first call and reused.
const std::vector<std::pair<QString, QColor>> &colourRoles()
{
    static const std::vector<std::pair<QString, QColor>> roles {
        { "body", QColor(0x11, 0x11, 0x11) },
        { "heading", QColor(0x22, 0x22, 0x22) },
        { "light", QColor(0x33, 0x33, 0x33) },
        { "done", QColor(0x44, 0x44, 0x44) },
        { "link", QColor(0x00, 0x00, 0xee) },
        { "tag", QColor(0x00, 0xaa, 0x00) },
        { "accent", QColor(0xaa, 0x00, 0xaa) },
        { "highlight", QColor(0xff, 0xff, 0x00) },
        { "codeBg", QColor(0xee, 0xee, 0xee) },
        { "delimiter", QColor(0x99, 0x99, 0x99) },
        { "urlValue", QColor(0x00, 0x55, 0xaa) },
        { "level1", QColor(0xaa, 0x00, 0x00) },
        { "level2", QColor(0xbb, 0x00, 0x00) },
        { "note", QColor(0x00, 0x00, 0xaa) },
        { "tip", QColor(0x00, 0xaa, 0x55) },
        { "important", QColor(0x55, 0x00, 0xaa) },
        { "warning", QColor(0xaa, 0x55, 0x00) },
        { "caution", QColor(0xaa, 0x00, 0x55) },
    };
    return roles;
}

QColor colour(const QString &role)
{
    for (const auto &[name, value] : colourRoles()) {
        if (name == role)
            return value;
    }
    // An unknown role gives an invalid colour and no error, so a mistyped name shows up only in
    // the rendered output.
    return {};
}

QFont font(const QString &family, qreal size)
{
    // The family need not be installed, because QFont keeps the requested name and describe reads
    // that name back.
    QFont f(family);
    f.setPointSizeF(size);
    return f;
}

QString number(qreal value)
{
    // Six significant digits without trailing zeros, so 14.0 is written as 14 and 10.5 stays 10.5.
    return QString::number(value, 'g', 6);
}

// Tabs and line breaks are written as escapes so that each run stays on one line of the dump.
QString visible(QString text)
{
    return text.replace(u'\t', QStringLiteral("\\t"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r"));
}

} // namespace

// The dumps that tests compare contain these numbers and names, so changing one changes the
// expected text wherever it appears.
QHBatchRenderer::Configuration QHRenderTest::configuration()
{
    QHBatchRenderer::Configuration c;
    c.bodyFont = font("Body", 14);
    c.boldFont = font("Bold", 14);
    c.italicFont = font("Italic", 14);
    c.boldItalicFont = font("BoldItalic", 14);
    c.codeFont = font("Code", 13);
    c.boldCodeFont = font("BoldCode", 13);
    c.taskFont = font("Task", 15);
    // The list is ordered by heading level, starting with level 1.
    c.headingFonts = { font("H1", 28), font("H2", 22), font("H3", 18) };
    c.commentFont = font("Comment", 13);
    c.bodyColor = colour("body");
    c.headingColor = colour("heading");
    c.lightTextColor = colour("light");
    c.doneTaskColor = colour("done");
    c.linkColor = colour("link");
    c.tagColor = colour("tag");
    c.accentColor = colour("accent");
    c.highlightBgColor = colour("highlight");
    c.codeBlockBgColor = colour("codeBg");
    c.delimiterColor = colour("delimiter");
    c.urlValueColor = colour("urlValue");
    c.headingLevelColors = { colour("level1"), colour("level2") };
    c.admonitionNoteColor = colour("note");
    c.admonitionTipColor = colour("tip");
    c.admonitionImportantColor = colour("important");
    c.admonitionWarningColor = colour("warning");
    c.admonitionCautionColor = colour("caution");
    // The four offsets differ from each other, so an indent in a dump points to the kind of row it
    // came from.
    c.unorderedOffset = 12;
    c.blockQuoteOffset = 10;
    c.taskOffset = 20;
    c.doneTaskOffset = 22;
    c.spaceWidth = 4;
    c.lineSpacing = 4;
    c.paragraphSpacing = 6;
    c.strikethroughTasks = true;
    c.coloredHeadings = false;
    c.codeBlockIndent = 0;
    c.tabWidth = 28;
    c.cursorPointer = QStringLiteral("pointingHand");
    c.footnoteFont = font("Footnote", 10);
    c.footnoteBaselineOffset = 4;
    c.allowsRelativeLinks = true;
    c.hidesQuoteMarks = false;
    c.codeColorsAreDark = false;
    return c;
}

QHBatchRenderer QHRenderTest::renderer()
{
    return QHBatchRenderer(configuration());
}

QString QHRenderTest::describe(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QFont: {
        const QFont f = value.value<QFont>();
        // The suffix reflects the font's italic flag, not its name: the configured "Italic" font
        // does not set the flag and is written without it.
        return f.family() + u'/' + number(f.pointSizeF()) + (f.italic() ? QStringLiteral("/i") : QString());
    }
    case QMetaType::QColor: {
        const QColor c = value.value<QColor>();
        // The hex name stays in place when no role matches, so a colour from outside the table is
        // still readable.
        QString name = c.name();
        for (const auto &[role, known] : colourRoles()) {
            // rgb() leaves the alpha out, so a faded colour still finds its role.
            if (known.rgb() == c.rgb())
                name = role;
        }
        // Colours store alpha as an integer, so 0.45 may come back slightly off; rounding to two
        // decimals gives a stable "@0.45".
        return c.alpha() == 255 ? name : name + u'@' + number(std::round(c.alphaF() * 100) / 100);
    }
    case QMetaType::QUrl:
        return u'<' + value.toUrl().toString(QUrl::FullyEncoded) + u'>';
    case QMetaType::QString:
        return u'"' + value.toString() + u'"';
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        break;
    }
    // This type's id is registered with Qt rather than built in, so it is tested apart from the
    // switch. Comparing the id also keeps out values that could merely be converted to it.
    if (value.canConvert<QHParagraphStyle>() && value.typeId() == qMetaTypeId<QHParagraphStyle>()) {
        const QHParagraphStyle style = value.value<QHParagraphStyle>();
        return QStringLiteral("ps(%1,%2)").arg(number(style.firstLineHeadIndent), number(style.headIndent));
    }
    return value.toString();
}

QString QHRenderTest::attributesAt(const QHMutableAttributedString &string, qsizetype index)
{
    QStringList parts;
    const QVariantMap attributes = string.attributes(index);
    // The map iterates in key order, which keeps the output the same from one run to the next.
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        parts << it.key() + u'=' + describe(it.value());
    return parts.join(u' ');
}

QString QHRenderTest::dump(const QHMutableAttributedString &string)
{
    QStringList lines;
    const QString text = string.string();
    // All characters of a run share one set of attributes, so reading them at its first index
    // describes the whole run.
    for (const QHAttributedString::Run &run : string.runs()) {
        // The text and the attributes go into the last arg call together. Qt fills both in one
        // pass, so a "%4" inside the note's own text is not taken for a placeholder.
        lines << QStringLiteral("[%1,%2) «%3» %4")
                     .arg(run.range.location)
                     .arg(run.range.end())
                     .arg(visible(text.mid(run.range.location, run.range.length)),
                         attributesAt(string, run.range.location));
    }
    return lines.join(u'\n');
}

QString QHRenderTest::coverageFailure(const QString &text, const QHMutableAttributedString &rendered)
{
    if (rendered.string() != text)
        return QStringLiteral("characters changed: «%1» became «%2»").arg(visible(text), visible(rendered.string()));
    // Holds the end of the run before, where the next one has to begin. With runs 0 to 4 and 5 to
    // 10, the second starts at 5 instead of 4 and is reported; an overlap fails in the same way.
    qsizetype covered = 0;
    for (const QHAttributedString::Run &run : rendered.runs()) {
        if (run.range.location != covered)
            return QStringLiteral("a gap before %1 in «%2»").arg(run.range.location).arg(visible(text));
        covered = run.range.end();
        for (const QString &key :
            { QHTextAttributes::font(), QHTextAttributes::foregroundColor(), QHTextAttributes::paragraphStyle() }) {
            if (!run.attributes.contains(key))
                return QStringLiteral("[%1,%2) of «%3» has no %4")
                    .arg(run.range.location)
                    .arg(run.range.length)
                    .arg(visible(text), key);
        }
    }
    // The loop cannot notice characters missing after the last run, so the end is compared here.
    // Empty text without runs passes, as both sides are 0.
    if (covered != text.size())
        return QStringLiteral("runs end at %1 of %2 in «%3»").arg(covered).arg(text.size()).arg(visible(text));
    return {};
}
