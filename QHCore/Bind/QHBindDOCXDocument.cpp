// The body of a Word manuscript: the notes laid out by role (title page, front matter, contents,
// part and chapter openings, scenes, books, end matter) and each body's blocks as
// WordprocessingML, with notes, pictures, coloured code and links collected on the way.

#include "QHBindDOCXBuilder.h"

#include "QHCore/Bind/QHBindAssembler.h"
#include "QHCore/Bind/QHBindEPUBBuilder.h"
#include "QHCore/Bind/QHBindFilter.h"
#include "QHCore/Bind/QHBindTokens.h"
#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Rendering/QHCodeHighlighter.h"
#include "QHPlatform/QHUnicode.h"

#include <cmath>
#include <limits>

namespace {

using B = QHBindDOCXBuilder;
using Kind = B::BodyBlock::Kind;

// How prose is indented: afterHeading leaves the first prose block of a body flush and indents the
// later ones, running indents each of them, flush none.
enum class IndentMode { afterHeading, running, flush };

// Shared by inline code and code blocks, so both use the same font.
const QLatin1String courier("<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" w:cs=\"Courier New\"/>");

QString esc(const QString &text)
{
    return B::xmlEscape(text);
}

QString num(qint64 value)
{
    return QString::number(value);
}

// 1440 twips make an inch. The fraction is cut, not rounded: 8.5 gives 12240 and 8.27 gives 11908.
qint64 twips(double inches)
{
    return B::wholeNumber(inches * 1440);
}

// The page width less both side margins, also the largest width of a picture. Wide margins can
// make it zero or negative, so a caller that divides or lays out by it needs a lower bound, as
// tableXML has.
double textWidthIn(const QHBindSpec &spec)
{
    return spec.page.widthIn - spec.page.marginIn.leftIn - spec.page.marginIn.rightIn;
}

// Without the preserve attribute Word drops spaces at the ends of a text element, and words in
// neighbouring runs would stick together. The text is escaped here, so callers must pass it
// unescaped; escaping it before would print the entities.
QString textElement(const QString &text)
{
    return QStringLiteral("<w:t xml:space=\"preserve\">") + esc(text) + QStringLiteral("</w:t>");
}

const QString pageBreakParagraph = QStringLiteral(
    "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:br w:type=\"page\"/></w:r></w:p>");
const QString emptyParagraph = QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr></w:p>");

// An empty style text falls back to three asterisks, so a break between scenes stays visible.
QString sceneBreakParagraph(const QHBindSpec &spec)
{
    const QString text = spec.sceneBreak.text.isEmpty() ? QStringLiteral("* * *") : spec.sceneBreak.text;
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"center\"/></w:pPr><w:r>")
        + textElement(text) + QStringLiteral("</w:r></w:p>");
}

// A centred paragraph of one run: the title page's lines and the opening headings.
QString centredRun(const QString &style, const QString &text, bool bold, int halfPoints)
{
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"") + style
        + QStringLiteral("\"/><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr>") + (bold ? QStringLiteral("<w:b/>") : QString())
        + QStringLiteral("<w:sz w:val=\"") + num(halfPoints) + QStringLiteral("\"/></w:rPr>") + textElement(text)
        + QStringLiteral("</w:r></w:p>");
}

QString sectionProperties(const QHBindSpec &spec)
{
    const QHBindPage &page = spec.page;
    return QStringLiteral("<w:pgSz w:w=\"") + num(twips(page.widthIn)) + QStringLiteral("\" w:h=\"")
        + num(twips(page.heightIn)) + QStringLiteral("\"/>");
}

// Header and footer sit 720 twips, half an inch, from the page edge, whatever the style's margins
// are.
QString marginsElement(const QHBindSpec &spec)
{
    const QHBindMargins &m = spec.page.marginIn;
    return QStringLiteral("<w:pgMar w:top=\"") + num(twips(m.topIn)) + QStringLiteral("\" w:right=\"")
        + num(twips(m.rightIn)) + QStringLiteral("\" w:bottom=\"") + num(twips(m.bottomIn)) + QStringLiteral("\" w:left=\"")
        + num(twips(m.leftIn)) + QStringLiteral("\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>");
}

// Section properties inside a paragraph end the section with that paragraph: they describe the
// pages before it, not those after. Page size and margins are therefore repeated here and again in
// the closing section of makeDocumentXML.
QString sectionBreakXML(const QHBindSpec &spec)
{
    return QStringLiteral("<w:p><w:pPr><w:sectPr>") + sectionProperties(spec) + marginsElement(spec)
        + QStringLiteral("<w:cols w:space=\"708\"/><w:docGrid w:linePitch=\"360\"/></w:sectPr></w:pPr></w:p>");
}

// The marks open at a point of the text. A new flag also has to go into styleProperties and the
// comparison below, or runs that differ only in it would be merged.
struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool highlight = false;
};

// The run properties of the style's flags, in Word's order.
QString styleProperties(const RunStyle &style)
{
    QString properties;
    if (style.bold)
        properties += QStringLiteral("<w:b/>");
    if (style.italic)
        properties += QStringLiteral("<w:i/>");
    if (style.strike)
        properties += QStringLiteral("<w:strike/>");
    if (style.highlight)
        properties += QStringLiteral("<w:highlight w:val=\"yellow\"/>");
    return properties;
}

// Empty text gives no run at all. Code lines that must keep a run even when empty go through
// codeRun instead.
QString runXML(const QString &text, const RunStyle &style, bool code)
{
    if (text.isEmpty())
        return {};
    QString properties = styleProperties(style);
    if (code)
        properties += courier;
    QString run = QStringLiteral("<w:r>");
    if (!properties.isEmpty())
        run += QStringLiteral("<w:rPr>") + properties + QStringLiteral("</w:rPr>");
    return run + textElement(text) + QStringLiteral("</w:r>");
}

bool isLinkAddress(const QString &address)
{
    const QString lower = address.toLower();
    return lower.startsWith(u"http://") || lower.startsWith(u"https://") || lower.startsWith(u"mailto:");
}

// What one body's conversion reads and adds to: the build and, outside note texts, the labels of
// this body's notes.
struct Context {
    B::Build &build;
    // Null while note texts are converted; each footnote reference is then written back as literal
    // text.
    const QHash<QString, int> *labels = nullptr;
    // The notes part has no relationships of links: there a link is its text.
    bool links = true;
};

// The id comes from the length of the list before the append, so the first link is rIdLink1 and
// the second rIdLink2. The same address used twice gets two entries. The document and its
// relationships must use this one list, in this order, for the ids to match. A link without text
// shows its address.
QString hyperlinkXML(Context &context, const QString &text, const QString &address, const RunStyle &style)
{
    auto &links = context.build.hyperlinks;
    const QString id = QStringLiteral("rIdLink") + num(links.size() + 1);
    links.append({ id, address });
    const QString properties
        = styleProperties(style) + QStringLiteral("<w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/>");
    return QStringLiteral("<w:hyperlink r:id=\"") + id + QStringLiteral("\"><w:r><w:rPr>") + properties
        + QStringLiteral("</w:rPr>") + textElement(text.isEmpty() ? address : text)
        + QStringLiteral("</w:r></w:hyperlink>");
}

// Decides in inlineRunsXML whether a new piece may join the pending run.
bool operator==(const RunStyle &a, const RunStyle &b)
{
    return a.bold == b.bold && a.italic == b.italic && a.strike == b.strike && a.highlight == b.highlight;
}

// Turns the Markdown of one paragraph into runs. The lexer's tokens switch flags on and off or add
// text; text is held back in pending and written only when its style changes, so "a **b** c" gives
// three runs. Whatever writes to out directly, a note reference or a link, must flush first, or it
// would land ahead of the text that precedes it. The bold argument sets the base weight, which
// table headers use.
QString inlineRunsXML(Context &context, const QString &text, bool bold)
{
    if (text.isEmpty())
        return {};
    Lexer lexer(text);
    const QList<LToken> tokens = lexer.lex();
    const bool notes = context.labels != nullptr;
    const QHBindFootnotePlacement placement = context.build.input.spec.filters.footnotePlacement;
    RunStyle style;
    style.bold = bold;
    QString out;
    // Neighbouring texts of one style make one run.
    QString pending;
    RunStyle pendingStyle;
    bool pendingCode = false;
    // Writes with the style stored alongside the text, not the current one, which may already have
    // moved on.
    const auto flush = [&] {
        if (!pending.isEmpty())
            out += runXML(std::exchange(pending, {}), pendingStyle, pendingCode);
    };
    const auto add = [&](const QString &piece, bool code) {
        if (piece.isEmpty())
            return;
        // Pending text is written out before the new piece replaces its style; otherwise the old
        // text would take on the new look.
        if (!pending.isEmpty() && (!(pendingStyle == style) || pendingCode != code))
            flush();
        pending += piece;
        pendingStyle = style;
        pendingCode = code;
    };
    // The text of a bracket waits here, because only the next token tells whether it belongs to a
    // link.
    std::optional<QString> linkText;
    const auto addLinkText = [&] {
        if (linkText)
            add(*std::exchange(linkText, std::nullopt), false);
    };
    using K = LToken::Kind;
    for (const LToken &token : tokens) {
        // Any token but an address shows that the held bracket was not a link's text, so it is
        // written as plain text. This happens before the switch, so a closing mark that follows
        // does not strip the bracket text of its style.
        if (token.kind != K::url)
            addLinkText();
        switch (token.kind) {
        case K::string:
        case K::tag:
        case K::dateRef:
        case K::backLink:
            add(token.text, false);
            break;
        case K::inlineCode:
            add(token.text, true);
            break;
        case K::taskMeta:
            add(token.text + u':' + token.value, false);
            break;
        case K::footnoteRef:
            // Only labels defined in this body become real references. An unknown label, or any
            // label inside a note text, is printed as it was written, so nothing points to a
            // missing note.
            if (notes && context.labels->contains(token.text)) {
                flush();
                // Notes per page are footnotes; every other placement uses endnotes. notesXML
                // makes the same choice, and the two must agree for the ids to find their texts.
                const bool footnote = placement == QHBindFootnotePlacement::perPage;
                out += QStringLiteral("<w:r><w:rPr><w:rStyle w:val=\"")
                    + (footnote ? QStringLiteral("FootnoteReference") : QStringLiteral("EndnoteReference"))
                    + QStringLiteral("\"/></w:rPr><w:")
                    + (footnote ? QStringLiteral("footnoteReference") : QStringLiteral("endnoteReference"))
                    + QStringLiteral(" w:id=\"") + num(context.labels->value(token.text)) + QStringLiteral("\"/></w:r>");
            } else {
                add(QStringLiteral("[^") + token.text + u']', false);
            }
            break;
        case K::leftBold:
            style.bold = true;
            break;
        case K::rightBold:
            // Returns to the base weight rather than to false, so a header cell stays bold after a
            // closing mark.
            style.bold = bold;
            break;
        case K::leftEmphasis:
            style.italic = true;
            break;
        case K::rightEmphasis:
            style.italic = false;
            break;
        case K::leftStrikethrough:
            style.strike = true;
            break;
        case K::rightStrikethrough:
            style.strike = false;
            break;
        case K::leftHighlight:
        case K::legacyLeftHighlight:
            style.highlight = true;
            break;
        case K::rightHighlight:
        case K::legacyRightHighlight:
            style.highlight = false;
            break;
        case K::bracket:
            linkText = token.text;
            break;
        case K::url: {
            const QString shown = std::exchange(linkText, std::nullopt).value_or(QString());
            // The link takes the style in force around it. In the notes part, or for an address of
            // another kind, only the shown text is written, or the address when there is none.
            if (context.links && isLinkAddress(token.text)) {
                flush();
                out += hyperlinkXML(context, shown, token.text, style);
            } else {
                add(shown.isEmpty() ? token.text : shown, false);
            }
            break;
        }
        // Token kinds not listed above leave no trace in the document.
        default:
            break;
        }
    }
    // A bracket at the very end of the text has no following token to release it.
    addLinkText();
    flush();
    return out;
}

// Spacing after the paragraph is in twentieths of a point: 6 pt gives 120. Line spacing comes in
// 240ths of a line, as the rule "auto" reads it.
QString paragraphXML(Context &context, const QString &text, bool indentFirstLine)
{
    const QHBindTypography &type = context.build.input.spec.typography;
    QString out = QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:spacing w:line=\"")
        + num(B::lineSpacingValue(type.lineSpacing)) + QStringLiteral("\" w:lineRule=\"auto\" w:after=\"")
        + num(B::wholeNumber(type.paragraphSpacingPt * 20)) + QStringLiteral("\"/>");
    if (type.justifyBody)
        out += QStringLiteral("<w:jc w:val=\"both\"/>");
    // The indent is checked again after conversion, since a tiny value is cut to nothing: 0.0005
    // inches is 0.72 twips, which becomes 0 and writes no indent.
    const qint64 indent = twips(type.firstLineIndentIn);
    if (indentFirstLine && type.firstLineIndentIn > 0 && indent > 0)
        out += QStringLiteral("<w:ind w:firstLine=\"") + num(indent) + QStringLiteral("\"/>");
    return out + QStringLiteral("</w:pPr>") + inlineRunsXML(context, text, false) + QStringLiteral("</w:p>");
}

// The extra markup goes right behind the style inside the paragraph properties; lists pass their
// numbering there. It is inserted as it stands, so it has to be well-formed XML already.
QString styledParagraph(Context &context, const QString &style, const QString &extra, const QString &text)
{
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"") + style + QStringLiteral("\"/>") + extra
        + QStringLiteral("</w:pPr>") + inlineRunsXML(context, text, false) + QStringLiteral("</w:p>");
}

// Writes a table of fixed layout with equal columns across the text width. The early return also
// protects the division by the column count.
QString tableXML(Context &context, const B::BodyBlock &table)
{
    if (table.rows.isEmpty() || table.alignments.isEmpty())
        return {};
    const QHBindSpec &spec = context.build.input.spec;
    const qsizetype columns = table.alignments.size();
    double widthIn = textWidthIn(spec);
    // Written as a negation so that a value that is not a number also falls back to one inch.
    if (!(widthIn > 1))
        widthIn = 1;
    const qint64 width = twips(widthIn);
    // Whole division: 6.5 inches are 9360 twips, so 7 columns get 1337 each and one twip is left
    // over.
    const qint64 column = width / columns;
    const double body = spec.typography.bodySizePt;
    const double points = columns > 8 ? 8 : columns >= 6 ? std::min(body, 9.0) : body;
    const qint64 halfPoints = B::wholeNumber(points * 2);
    const QString border = QStringLiteral(" w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>");
    QString out = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"") + num(width) + QStringLiteral("\" w:type=\"dxa\"/><w:tblBorders>");
    for (const char *side : { "top", "left", "bottom", "right", "insideH", "insideV" })
        out += QStringLiteral("<w:") + QLatin1String(side) + border;
    out += QStringLiteral("</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>");
    for (qsizetype i = 0; i < columns; ++i)
        out += QStringLiteral("<w:gridCol w:w=\"") + num(column) + QStringLiteral("\"/>");
    out += QStringLiteral("</w:tblGrid>");
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        out += QStringLiteral("<w:tr>");
        // Marks the first row as a header, which Word repeats at the top of each page the table
        // runs onto.
        if (r == 0)
            out += QStringLiteral("<w:trPr><w:tblHeader/></w:trPr>");
        const QStringList &cells = table.rows[r];
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const B::TableAlignment alignment = table.alignments.value(c, B::TableAlignment::left);
            const QLatin1String jc = alignment == B::TableAlignment::center ? QLatin1String("center")
                : alignment == B::TableAlignment::right                  ? QLatin1String("right")
                                                                         : QLatin1String("left");
            out += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"") + num(column)
                + QStringLiteral("\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr><w:pStyle w:val=\"Normal\"/>"
                                 "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
                                 "<w:ind w:firstLine=\"0\"/><w:jc w:val=\"")
                + jc + QStringLiteral("\"/><w:rPr><w:sz w:val=\"") + num(halfPoints) + QStringLiteral("\"/></w:rPr></w:pPr>")
                + inlineRunsXML(context, cells[c], r == 0) + QStringLiteral("</w:p></w:tc>");
        }
        out += QStringLiteral("</w:tr>");
    }
    // The paragraph behind the table keeps it apart from a table that follows; Word joins tables
    // that touch.
    return out + QStringLiteral("</w:tbl>") + emptyParagraph;
}

// Size 20 is in half-points, so code is set at 10 pt. An empty text still gives a run, unlike in
// runXML. An empty colour leaves the colour to the paragraph's style.
QString codeRun(const QString &text, const QString &colour)
{
    QString run = QStringLiteral("<w:r><w:rPr>") + courier + QStringLiteral("<w:sz w:val=\"20\"/>");
    if (!colour.isEmpty())
        run += QStringLiteral("<w:color w:val=\"") + colour + QStringLiteral("\"/>");
    return run + QStringLiteral("</w:rPr>") + textElement(text) + QStringLiteral("</w:r>");
}

// Each line becomes a paragraph of its own, and an empty block still gives one. Without a known
// language a line is a single uncoloured run. Mermaid source is never looked up as a language; it
// arrives here when there is no drawn picture for it.
QString codeBlockXML(const std::optional<QString> &language, QStringList lines)
{
    if (lines.isEmpty())
        lines.append(QString());
    std::optional<QString> languageID;
    if (language && language->toLower() != u"mermaid") {
        if (const QHCodeLanguage *found = QHCodeHighlighter::language(language->toLower()))
            languageID = found->id;
    }
    QString out;
    QHCodeLineState state;
    for (const QString &line : std::as_const(lines)) {
        QString runs;
        if (languageID) {
            const QHCodeHighlighter::ScanResult scan = QHCodeHighlighter::scan(line, languageID, state);
            // The end state of one line starts the next, so constructs that span lines keep their
            // colour. Lines must therefore be scanned in order.
            state = scan.end;
            qsizetype at = 0;
            for (const QHCodeToken &token : scan.tokens) {
                // Clamping to the part not yet written means that overlapping tokens, or tokens
                // past the end, neither repeat nor lose text. In a line of 10 characters, one
                // token from 4 to 7 gives runs 0 to 4, 4 to 7 and 7 to 10, the outer two
                // uncoloured.
                const qsizetype from = std::clamp<qsizetype>(token.range.location, at, line.size());
                const qsizetype to = std::clamp<qsizetype>(token.range.end(), from, line.size());
                if (from > at)
                    runs += codeRun(line.mid(at, from - at), QString());
                if (to > from)
                    runs += codeRun(line.mid(from, to - from),
                        QHCodeHighlighter::colour(token.kind, false).name(QColor::HexRgb).mid(1).toUpper());
                at = to;
            }
            if (at < line.size())
                runs += codeRun(line.mid(at), QString());
        }
        // An empty line or one without a language has no runs yet.
        if (runs.isEmpty())
            runs = codeRun(line, QString());
        out += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"CodeBlock\"/></w:pPr>") + runs + QStringLiteral("</w:p>");
    }
    return out + emptyParagraph;
}

// Writes the picture inline in a centred paragraph. The extent appears twice, on the inline frame
// and on the shape, and both come from the same two values. The alt text is escaped here and
// becomes "image" when empty.
QString pictureXML(const B::EmbeddedImage &image, const QString &altText)
{
    const QString alt = esc(altText.isEmpty() ? QStringLiteral("image") : altText);
    const QString name = esc(image.mediaName);
    // The hash is cut to 31 bits and 0 is lifted to 1, so the id is always a positive 32-bit
    // number.
    const qint64 id = std::max<qint64>(1, qint64(qHash(image.rId) & 0x7fffffff));
    const QString cx = num(image.widthEMU), cy = num(image.heightEMU);
    const QString props = QStringLiteral(" id=\"") + num(id) + QStringLiteral("\" name=\"") + name
        + QStringLiteral("\" descr=\"") + alt + QStringLiteral("\"");
    QString blip = QStringLiteral("<a:blip r:embed=\"") + image.rId + u'"';
    // The SVG goes in as an extension of the bitmap reference: programs that know it draw the
    // vector form, others fall back to the bitmap.
    if (image.svgRId)
        blip += QStringLiteral("><a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip "
                               "xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\" r:embed=\"")
            + *image.svgRId + QStringLiteral("\"/></a:ext></a:extLst></a:blip>");
    else
        blip += QStringLiteral("/>");
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"center\"/><w:keepLines/></w:pPr><w:r>"
                          "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
                          "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                          "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                          "<wp:extent cx=\"")
        + cx + QStringLiteral("\" cy=\"") + cy + QStringLiteral("\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:docPr")
        + props
        + QStringLiteral("/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                         "<pic:pic><pic:nvPicPr><pic:cNvPr")
        + props + QStringLiteral("/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>") + blip
        + QStringLiteral("<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                         "<a:ext cx=\"")
        + cx + QStringLiteral("\" cy=\"") + cy
        + QStringLiteral("\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                         "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>");
}

// Converts one note body in two passes over its blocks: the first gives every footnote definition
// an id, the second writes the blocks. A reference usually stands above its definition, so the ids
// have to exist before any text is converted. Filters run before the parse, so the blocks already
// show the filtered text.
QString renderBody(B::Build &build, const QString &body, IndentMode mode)
{
    const QHBindSpec &spec = build.input.spec;
    const QString filtered = QHBindFilter::apply(body, spec.filters);
    const QList<B::BodyBlock> blocks = B::parseBlocks(filtered, spec.filters.paragraphStyle);
    QHash<QString, int> labels;
    for (const B::BodyBlock &block : blocks) {
        if (block.kind != Kind::footnoteDefinition)
            continue;
        // Ids run on through the whole build while labels belong to this body, so two notes may
        // both define "1" and still reach their own texts. If one body defines a label twice,
        // references go to the later definition.
        const int id = build.footnotes.nextID++;
        build.footnotes.bodies.append({ id, block.lines.join(u'\n') });
        labels.insert(block.text, id);
    }
    Context context { build, &labels };
    const double maxWidth = textWidthIn(spec);
    QString out;
    int proseCount = 0;
    for (const B::BodyBlock &block : blocks) {
        switch (block.kind) {
        case Kind::prose: {
            // With afterHeading the count is 0 at the first prose block, which stays flush, and 1
            // or more afterwards. Lists, quotes and other blocks do not change the count.
            const bool indent
                = mode == IndentMode::running || (mode == IndentMode::afterHeading && proseCount > 0);
            out += paragraphXML(context, block.lines.join(u' '), indent);
            ++proseCount;
            break;
        }
        case Kind::bulletedList:
        case Kind::numberedList: {
            // The numbering ids 1 and 2 stand for bullets and numbers, and the package's numbering
            // definitions must use the same ones.
            const QLatin1String id(block.kind == Kind::bulletedList ? "1" : "2");
            for (const QString &item : block.lines)
                out += styledParagraph(context, QStringLiteral("ListParagraph"),
                    QStringLiteral("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"") + id + QStringLiteral("\"/></w:numPr>"),
                    item);
            break;
        }
        case Kind::blockQuote:
            out += styledParagraph(context, QStringLiteral("BlockQuote"), QString(), block.lines.join(u' '));
            break;
        case Kind::subHeading:
            out += styledParagraph(
                context, block.level == 3 ? QStringLiteral("Heading3") : QStringLiteral("Heading2"), QString(), block.text);
            break;
        case Kind::table:
            out += tableXML(context, block);
            break;
        // Already collected by the first pass; its text is written by notesXML, not in the body.
        case Kind::footnoteDefinition:
            break;
        case Kind::codeBlock: {
            if (block.language && block.language->toLower() == u"mermaid" && !build.input.mermaidRenders.isEmpty()) {
                // The key is the diagram's source, its lines joined by line feeds. The map must
                // have been filled with exactly this text, or the lookup misses and the source is
                // printed as code.
                const auto rendered = build.input.mermaidRenders.constFind(block.lines.join(u'\n'));
                if (rendered != build.input.mermaidRenders.cend()) {
                    if (const auto image = build.images.registerPreRendered(
                            rendered->svg, rendered->png, rendered->widthIn, rendered->heightIn, maxWidth)) {
                        out += pictureXML(*image, QStringLiteral("diagram"));
                        // Leaves the switch, so the source is not printed below its picture. Every
                        // failure before this point falls through to the code block.
                        break;
                    }
                }
            }
            out += codeBlockXML(block.language, block.lines);
            break;
        }
        case Kind::image: {
            std::optional<B::EmbeddedImage> image;
            if (const std::optional<QUrl> url = B::resolveImageURL(block.source, build.input.collectionRoot))
                image = build.images.registerImage(*url, maxWidth);
            if (image)
                out += pictureXML(*image, block.text);
            else
                out += paragraphXML(context,
                    QStringLiteral("[image: ") + (block.text.isEmpty() ? block.source : block.text) + u']', false);
            break;
        }
        case Kind::sceneBreak:
            out += sceneBreakParagraph(spec);
            break;
        }
    }
    return out;
}

// The note's title from its first non-blank line when that is a level-1 heading.
QString chapterTitle(const QString &body, const QString &fallback)
{
    // Only the first line with text counts. A heading further down does not rename the chapter,
    // and the caller's title is used instead.
    for (const QString &line : body.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = QHUnicode::trimmedWhitespace(line);
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(u"# ") && !trimmed.startsWith(u"## "))
            return QHUnicode::trimmedWhitespace(trimmed.mid(2));
        return fallback;
    }
    return fallback;
}

// Removes blank lines at the top and then at most one level-1 heading, because the opening has
// already printed the title and it would appear twice.
QString strippingLeadingTitle(const QString &body)
{
    QStringList lines = body.split(u'\n');
    while (!lines.isEmpty() && QHUnicode::trimmedWhitespace(lines.first()).isEmpty())
        lines.removeFirst();
    if (!lines.isEmpty() && lines.first().startsWith(u"# ") && !lines.first().startsWith(u"## "))
        lines.removeFirst();
    return lines.join(u'\n');
}

// Start and end are paired by the id alone, so both must carry the same one, and no other bookmark
// of the document may use it.
QString bookmarkXML(qint64 id, const QString &name, const QString &content)
{
    return QStringLiteral("<w:bookmarkStart w:id=\"") + num(id) + QStringLiteral("\" w:name=\"") + esc(name)
        + QStringLiteral("\"/>") + content + QStringLiteral("<w:bookmarkEnd w:id=\"") + num(id) + QStringLiteral("\"/>");
}

// A field that Word fills itself: it collects heading levels 1 to 3 and makes the entries links.
// It is marked dirty so that Word offers to update it on opening; until then the placeholder
// sentence shows.
QString contentsBlock()
{
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"TOCHeading\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Table of "
                          "Contents</w:t></w:r></w:p>\n"
                          "<w:sdt>\n<w:sdtPr>\n<w:docPartObj>\n<w:docPartGallery w:val=\"Table of Contents\"/>\n"
                          "<w:docPartUnique/>\n</w:docPartObj>\n</w:sdtPr>\n<w:sdtContent>\n"
                          "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:fldChar w:fldCharType=\"begin\" "
                          "w:dirty=\"true\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" \\h \\z \\u "
                          "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t "
                          "xml:space=\"preserve\">Right-click and choose Update Field to populate the contents.</w:t></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>\n</w:sdtContent>\n</w:sdt>\n")
        + pageBreakParagraph;
}

// The main text's walk: the openings, scenes and books in order, numbered across the book.
class Layout {
public:
    Layout(B::Build &build)
        : m_build(build)
        , m_spec(build.input.spec)
    {
    }

    // Open to makeDocumentXML, which writes title pages, front matter and end matter into the same
    // string. The order of calls is the order of the book.
    QString body;

    void chapter(const QString &noteBody, const QString &noteTitle)
    {
        opening(noteBody, noteTitle, false);
    }
    void part(const QString &noteBody, const QString &noteTitle)
    {
        opening(noteBody, noteTitle, true);
    }
    // The break is written only between two scenes in a row: for scene, scene, chapter, scene
    // there is one break, between the first two. The first paragraph is indented like the rest,
    // since the text runs on.
    void scene(const QString &noteBody)
    {
        if (m_previousScene)
            body += sceneBreakParagraph(m_spec);
        body += renderBody(m_build, noteBody, IndentMode::running);
        m_previousScene = true;
    }
    // Clears the scene flag, so a scene that follows starts without a break.
    void plain(const QString &noteBody)
    {
        body += renderBody(m_build, noteBody, IndentMode::flush);
        m_previousScene = false;
    }
    void matter(const QString &noteBody)
    {
        body += pageBreakParagraph + renderBody(m_build, noteBody, IndentMode::flush);
        m_previousScene = false;
    }
    // A note that holds a whole book is split into sections, and each goes through the same
    // methods as a separate note would, so numbering and scene breaks run on. A preamble of
    // nothing but blanks is left out.
    void book(const QString &noteBody)
    {
        const QHBindAssembler::BookBody split = QHBindAssembler::splitBookBody(noteBody);
        if (!QHUnicode::trimmedWhitespaceAndNewlines(split.preamble).isEmpty())
            body += renderBody(m_build, split.preamble, IndentMode::running);
        for (const QHBindAssembler::BookBodySection &section : split.sections) {
            // The title is put back as a level-1 heading, since opening reads it from the first
            // line and then strips it. Scenes and matter are given the bare body, so their titles
            // are not printed.
            const QString titled = section.title.isEmpty()
                ? section.body
                : QStringLiteral("# ") + section.title + QStringLiteral("\n\n") + section.body;
            switch (section.role) {
            case QHBindNoteRole::part:
                part(titled, section.title);
                break;
            case QHBindNoteRole::scene:
                scene(section.body);
                break;
            case QHBindNoteRole::frontMatter:
            case QHBindNoteRole::endMatter:
                matter(section.body);
                break;
            case QHBindNoteRole::skip:
                break;
            default:
                chapter(titled, section.title);
                break;
            }
        }
    }

private:
    // Starts a part or a chapter: a pending section break, the heading made from the style's
    // template, a bookmark around it, then the body without its title. The number is used for both
    // heading and bookmark and goes up only at the end, so the two agree.
    void opening(const QString &noteBody, const QString &noteTitle, bool isPart)
    {
        if (m_sectionBreakPending) {
            body += sectionBreakXML(m_spec);
            m_sectionBreakPending = false;
        }
        // The heading in the note wins over the note's own title.
        const QString title = chapterTitle(noteBody, noteTitle);
        QHBindTokenContext context;
        context.tagName = m_build.input.tagName;
        context.author = m_build.input.author;
        context.date = QDateTime::currentDateTime();
        context.locale = QLocale();
        context.chapterTitle = title;
        if (isPart) {
            context.chapterNumber = 0;
            context.partNumber = m_partNumber;
        } else {
            context.chapterNumber = m_chapterNumber;
        }
        const QString heading
            = QHBindTokenResolver::resolve(isPart ? m_spec.headings.part.prefix : m_spec.headings.h1.prefix, context);
        QString headingXML;
        // A template may resolve to several lines, and each becomes its own centred paragraph.
        // Size 28 is 14 pt.
        for (const QString &piece : heading.split(u'\n'))
            headingXML += centredRun(isPart ? QStringLiteral("PartTitle") : QStringLiteral("ChapterTitle"), piece, true, 28);
        body += pageBreakParagraph;
        // Empty paragraphs push the heading down the page, further for a part than for a chapter.
        for (int i = 0; i < (isPart ? 10 : 6); ++i)
            body += emptyParagraph;
        if (isPart)
            body += bookmarkXML(1000 + m_partNumber, QStringLiteral("bind-part-") + num(m_partNumber), headingXML);
        else
            body += bookmarkXML(m_chapterNumber, QStringLiteral("bind-chapter-") + num(m_chapterNumber), headingXML);
        body += emptyParagraph;
        body += renderBody(m_build, strippingLeadingTitle(noteBody), IndentMode::afterHeading);
        // Parts and chapters count separately, and a new part does not restart the chapters.
        if (isPart)
            ++m_partNumber;
        else
            ++m_chapterNumber;
        m_previousScene = false;
        // The break is only noted here and written by the next opening, so scenes and other text
        // that follow still belong to this chapter's section. After the last chapter none is
        // written, because the document's own closing section ends it.
        if (m_spec.filters.footnotePlacement == QHBindFootnotePlacement::endOfChapter)
            m_sectionBreakPending = true;
    }

    B::Build &m_build;
    const QHBindSpec &m_spec;
    qint64 m_chapterNumber = 1;
    qint64 m_partNumber = 1;
    // True only while the last thing written was a scene.
    bool m_previousScene = false;
    bool m_sectionBreakPending = false;
};

// One level-1 heading with a role prefix is enough to make makeDocumentXML treat a chapter note as
// a whole book.
bool hasRolePrefixHeading(const QString &body)
{
    for (const QString &line : body.split(u'\n')) {
        if (line.startsWith(u"# ")
            && QHBindRoleKeywords::parseRolePrefix(QHUnicode::trimmedWhitespace(line.mid(2))))
            return true;
    }
    return false;
}

} // namespace

int QHBindDOCXBuilder::lineSpacingValue(QHBindLineSpacing spacing)
{
    switch (spacing) {
    case QHBindLineSpacing::single:
        return 240;
    case QHBindLineSpacing::oneAndAHalf:
        return 360;
    // Double spacing leaves the switch and takes the value below, as would any value not listed.
    case QHBindLineSpacing::doubleSpacing:
        break;
    }
    return 480;
}

qint64 QHBindDOCXBuilder::wholeNumber(double value)
{
    constexpr double largest = std::numeric_limits<qint32>::max();
    // Clamping would let a value that is not a number through, and converting it to an integer is
    // undefined, so it becomes 0 first. Infinities end at the limits.
    if (std::isnan(value))
        return 0;
    return qint64(std::clamp(value, -largest, largest));
}

QString QHBindDOCXBuilder::xmlEscape(const QString &text)
{
    // The book's and the document's parts hold the same XML text.
    return QHBindEPUBBuilder::xmlEscape(text);
}

// Footnotes and endnotes share one structure and differ only in names, which are picked once here.
// Ids 0 and 1 are the separator entries Word expects, which is why the pool starts at 2. Each note
// begins with its own mark and a space before the text.
QString QHBindDOCXBuilder::notesXML(const FootnotePool &pool, QHBindFootnotePlacement placement)
{
    const bool foot = placement == QHBindFootnotePlacement::perPage;
    const QString element = foot ? QStringLiteral("w:footnote") : QStringLiteral("w:endnote");
    const QString root = foot ? QStringLiteral("w:footnotes") : QStringLiteral("w:endnotes");
    const QString refStyle = foot ? QStringLiteral("FootnoteReference") : QStringLiteral("EndnoteReference");
    const QString textStyle = foot ? QStringLiteral("FootnoteText") : QStringLiteral("EndnoteText");
    const QString mark = foot ? QStringLiteral("w:footnoteRef") : QStringLiteral("w:endnoteRef");
    const QString separatorParagraph
        = QStringLiteral("<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:r><");
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<") + root
        + QStringLiteral(" xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n<") + element
        + QStringLiteral(" w:type=\"separator\" w:id=\"0\">") + separatorParagraph + QStringLiteral("w:separator/></w:r></w:p></")
        + element + QStringLiteral(">\n<") + element + QStringLiteral(" w:type=\"continuationSeparator\" w:id=\"1\">")
        + separatorParagraph + QStringLiteral("w:continuationSeparator/></w:r></w:p></") + element + QStringLiteral(">\n");
    // Note texts carry no notes of their own, and their links are written as their text.
    Input none;
    // A context needs a build, but nothing is to be collected for this part, so an empty one
    // serves. It keeps a reference to its input, which therefore has to be declared first and
    // outlive it.
    Build scratch(none);
    Context context { scratch, nullptr, false };
    for (const auto &[id, text] : pool.bodies) {
        QString runs = inlineRunsXML(context, text, false);
        out += u'<' + element + QStringLiteral(" w:id=\"") + num(id) + QStringLiteral("\"><w:p><w:pPr><w:pStyle w:val=\"")
            + textStyle + QStringLiteral("\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"") + refStyle + QStringLiteral("\"/></w:rPr><")
            + mark + QStringLiteral("/></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>") + runs
            + QStringLiteral("</w:p></") + element + u'>';
    }
    return out + QStringLiteral("\n</") + root + u'>';
}

// Sorts the notes by role, then writes title pages, front matter, contents, main text and end
// matter in that order, wherever the notes stood in the input; within a group their order is kept.
// Conversion fills the build's notes, pictures and links on the way, so the parts that list them
// can be written only after this call.
QString QHBindDOCXBuilder::makeDocumentXML(Build &build, const QString &title)
{
    const QHBindSpec &spec = build.input.spec;
    // The lists point into the notes of the input, which must stay unchanged while the document is
    // written.
    QList<const QHBindNoteInput *> titlePages, front, end;
    QList<std::pair<QHBindNoteRole, const QHBindNoteInput *>> main;
    for (const QHBindNoteInput &note : build.input.notes) {
        switch (note.role) {
        case QHBindNoteRole::titlePage:
            titlePages.append(&note);
            break;
        case QHBindNoteRole::frontMatter:
            front.append(&note);
            break;
        case QHBindNoteRole::endMatter:
            end.append(&note);
            break;
        case QHBindNoteRole::skip:
            break;
        case QHBindNoteRole::chapter:
            // A chapter note with role headings inside is laid out section by section instead of
            // as a single chapter.
            main.append({ hasRolePrefixHeading(note.body) ? QHBindNoteRole::book : QHBindNoteRole::chapter, &note });
            break;
        default:
            main.append({ note.role, &note });
            break;
        }
    }
    Layout layout(build);
    QString &body = layout.body;
    // Without a title page note one is made from the title at 16 pt and, when there is an author,
    // "by" and the name at 12 pt. With such notes the title argument is not used.
    if (titlePages.isEmpty()) {
        for (int i = 0; i < 14; ++i)
            body += emptyParagraph;
        body += centredRun(QStringLiteral("ChapterTitle"), title, true, 32) + emptyParagraph;
        if (!build.input.author.isEmpty())
            body += centredRun(QStringLiteral("ChapterTitle"), QStringLiteral("by"), false, 24) + emptyParagraph
                + centredRun(QStringLiteral("ChapterTitle"), build.input.author, false, 24);
    } else {
        for (qsizetype i = 0; i < titlePages.size(); ++i) {
            if (i > 0)
                body += pageBreakParagraph;
            body += renderBody(build, titlePages[i]->body, IndentMode::flush);
        }
    }
    for (const QHBindNoteInput *note : std::as_const(front))
        body += pageBreakParagraph + renderBody(build, note->body, IndentMode::flush);
    if (spec.frontMatter.tableOfContents.include)
        body += pageBreakParagraph + contentsBlock();
    for (const auto &[role, note] : std::as_const(main)) {
        switch (role) {
        case QHBindNoteRole::chapter:
            layout.chapter(note->body, note->noteTitle);
            break;
        case QHBindNoteRole::part:
            layout.part(note->body, note->noteTitle);
            break;
        case QHBindNoteRole::scene:
            layout.scene(note->body);
            break;
        case QHBindNoteRole::book:
            layout.book(note->body);
            break;
        default:
            layout.plain(note->body);
            break;
        }
    }
    for (const QHBindNoteInput *note : std::as_const(end))
        body += pageBreakParagraph + renderBody(build, note->body, IndentMode::flush);

    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
                                 "<w:body>\n");
    out += body;
    // The last section's properties stand directly in the body, after all paragraphs, and apply to
    // everything since the last section break.
    out += QStringLiteral("<w:sectPr>\n");
    // The ids rId10 and rId11 are fixed, so the document's relationships must give the header and
    // the footer these same ids.
    switch (spec.headerFooter.style) {
    case QHBindHeaderFooterStyle::publishedBook:
        out += QStringLiteral("<w:footerReference w:type=\"default\" r:id=\"rId11\"/>\n");
        break;
    case QHBindHeaderFooterStyle::agentSubmission:
        out += QStringLiteral("<w:headerReference w:type=\"default\" r:id=\"rId10\"/>\n");
        break;
    case QHBindHeaderFooterStyle::none:
        break;
    }
    out += sectionProperties(spec) + u'\n' + marginsElement(spec)
        + QStringLiteral("\n<w:cols w:space=\"708\"/>\n<w:docGrid w:linePitch=\"360\"/>\n</w:sectPr>\n</w:body>\n</w:document>");
    return out;
}
