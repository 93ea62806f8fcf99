/*
 * Turns the HTML of a bound book into an EPUB 3 archive. buildEPUB cuts the style and body out of
 * the HTML, has the body's pictures loaded and their sources rewritten, then passes the body
 * through string steps (heading ids, sections, a filter on element names) and last through an
 * HTML5 parse that is written back as XML. The table of contents is read from that finished XML,
 * so the order matters: pictures, body, navigation, archive. Text bound for markup goes through
 * one escaping routine, and failures leave as QHBindEPUBError.
 */
#include "QHBindEPUBBuilder.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Bind/QHBindTokens.h"
#include "QHCore/NoteFormat/QHZipArchiveWriter.h"

#include <gumbo.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <vector>

namespace {

using namespace QHBindEPUBBuilder;

// Comes first in each document built here, with nothing before it: XML allows its declaration only
// at the very start of the file.
const QString xmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString doctype = QStringLiteral("<!DOCTYPE html>");
// Declares the "epub" prefix that the navigation's epub:type needs and that isXMLAttributeName
// lets through on body elements. Without this declaration a namespace-aware reader would reject
// such an attribute.
const QString htmlStart
    = QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">");

// Matches only an h1 start tag whose class is exactly "bind-chapter" or "bind-part" in double
// quotes; a second class name in the attribute makes it no match. Capture 1 tells the kind. The
// same pattern must match both the incoming body and the output of XMLWriter, because
// structuralOpenings runs on both.
const QRegularExpression &headingPattern()
{
    static const QRegularExpression pattern(QStringLiteral("<h1\\b[^>]*?\\bclass=\"bind-(chapter|part)\"[^>]*>"));
    return pattern;
}

const QRegularExpression &idPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\bid=\"([^\"]+)\""));
    return pattern;
}

// Capture 1 is the source as written in the tag, character references and percent escapes still in
// place. It may be empty. A tag may run over several lines.
const QRegularExpression &picturePattern()
{
    static const QRegularExpression pattern(QStringLiteral("<img\\b[^>]*?\\bsrc=\"([^\"]*)\"[^>]*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// The names are lower case because withBookElementsOnly lowers a tag's name before looking it up.
// "section" has to stay in the set, since withSections adds such tags before the filter runs, and
// "a" has to stay for the links packagePictures puts in place of web pictures.
const QSet<QString> &bookElements()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name : { "a", "abbr", "address", "article", "aside", "b", "bdi", "bdo", "blockquote", "br",
                 "caption", "cite", "code", "col", "colgroup", "data", "dd", "del", "details", "dfn", "div", "dl", "dt",
                 "em", "figcaption", "figure", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr",
                 "i", "img", "ins", "kbd", "li", "main", "mark", "nav", "ol", "p", "pre", "q", "rp", "rt", "ruby", "s",
                 "samp", "section", "small", "span", "strong", "sub", "summary", "sup", "table", "tbody", "td",
                 "tfoot", "th", "thead", "time", "tr", "u", "ul", "var", "wbr" })
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}

// The word is used for a section's class ("bind-part") and for generated ids ("part-1"). Both
// withHeadingIDs and structuralTOCEntries build ids from it, so they agree on the same heading.
QString kindName(StructuralH1Kind kind)
{
    return kind == StructuralH1Kind::part ? QStringLiteral("part") : QStringLiteral("chapter");
}

// An HTML5 parse of a body fragment, freed with it; the root is null when the parser failed.
class Fragment {
public:
    explicit Fragment(const QString &html)
        : m_source(html.toUtf8())
    {
        // Parsing as the content of a body gives a root element whose children are the nodes of
        // the fragment, with no head or body element added around them.
        m_options.fragment_context = GUMBO_TAG_BODY;
        // Parse errors are not recorded, as nothing here reads them.
        m_options.max_errors = 0;
        m_output = gumbo_parse_with_options(&m_options, m_source.constData(), size_t(m_source.size()));
    }
    ~Fragment()
    {
        if (m_output)
            gumbo_destroy_output(&m_options, m_output);
    }
    // A copy would hold the same output pointer and free it a second time.
    Fragment(const Fragment &) = delete;
    Fragment &operator=(const Fragment &) = delete;

    const GumboNode *root() const { return m_output ? m_output->root : nullptr; }

private:
    // Has to live as long as the parse output: Gumbo's original_tag pieces, which XMLWriter reads
    // for unknown elements, point into these bytes instead of copying them.
    QByteArray m_source;
    GumboOptions m_options = kGumboDefaultOptions;
    GumboOutput *m_output = nullptr;
};

bool isText(const GumboNode *node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA;
}

// The text of HTML with its character references read ("&amp;" as "&"); tags give nothing.
QString decodedText(const QString &html)
{
    // Without an ampersand there is no reference to read, so the text goes back as it came and no
    // parse is made. This also means that tags are dropped only on the parsing path;
    // structuralTOCEntries strips them before it calls.
    if (!html.contains(u'&'))
        return html;
    const Fragment fragment(html);
    if (!fragment.root())
        return html;
    QString text;
    std::vector<const GumboNode *> stack { fragment.root() };
    while (!stack.empty()) {
        const GumboNode *node = stack.back();
        stack.pop_back();
        if (isText(node)) {
            text += QString::fromUtf8(node->v.text.text);
        } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            const GumboVector &children = node->v.element.children;
            // Children go on the stack last to first, so that they come off in document order.
            for (unsigned i = children.length; i-- > 0;)
                stack.push_back(static_cast<const GumboNode *>(children.data[i]));
        }
    }
    return text;
}

// Characters XML 1.0 cannot hold.
bool isXMLCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Serves text and double-quoted attribute values alike, which is why quotes are escaped too.
// Characters XML cannot hold, such as U+0000 or U+FFFE, and lone halves of surrogate pairs are
// dropped without a mark, so the output can be shorter than the input.
void appendXMLText(QString &out, const QString &text)
{
    out.reserve(out.size() + text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            continue;
        case u'<':
            out += QLatin1String("&lt;");
            continue;
        case u'>':
            out += QLatin1String("&gt;");
            continue;
        case u'"':
            out += QLatin1String("&quot;");
            continue;
        case u'\'':
            out += QLatin1String("&apos;");
            continue;
        default:
            break;
        }
        // A full surrogate pair stands for U+10000 to U+10FFFF, a range XML allows whole, so both
        // halves are copied without a further test. The index moves past the second half, which
        // would otherwise be dropped as a lone surrogate on the next turn.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate() && isXMLCharacter(c.unicode())) {
            out += c;
        }
    }
}

// An attribute name a namespace-aware XML reader takes on an XHTML element.
bool isXMLAttributeName(const QString &name)
{
    // The only two names with a colon that pass: "xml" is bound in every XML document, and "epub"
    // is declared by htmlStart. Any other prefix would be undeclared.
    if (name == u"xml:lang" || name == u"epub:type")
        return true;
    // An xmlns attribute could move the element out of the XHTML namespace, so names beginning
    // that way are refused along with the unknown prefixes.
    if (name.isEmpty() || name.startsWith(QLatin1String("xmlns")) || name.contains(u':'))
        return false;
    const QChar first = name.front();
    if (!(first.isLetter() || first == u'_') || first.unicode() > 0x7f)
        return false;
    // HTML parsing accepts names such as "@click" or "a\"b" that would break the XML. Only ASCII
    // letters, digits, "-", "_" and "." pass, which is narrower than XML itself allows.
    for (QChar c : name) {
        if (c.unicode() > 0x7f || !(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.'))
            return false;
    }
    return true;
}

// These elements have no content and no end tag in HTML, so the writer closes them in the start
// tag. Everything else gets a separate end tag even when empty: "<span></span>", not "<span/>".
bool isVoid(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

// The body as XML from an HTML5 parse: every element closed, void ones as "<br/>", references as
// characters, attributes double-quoted, a repeated id numbered on ("x", "x-2", "x-3").
class XMLWriter {
public:
    QString write(const QString &html)
    {
        // The parse has to outlive the loop below, because the steps on the stack hold bare
        // pointers to its nodes.
        const Fragment fragment(html);
        if (!fragment.root())
            throw QHBindEPUBError::xhtmlConversionFailed(QStringLiteral("the body could not be read as HTML"));
        m_out.reserve(html.size() + html.size() / 8);
        // An element is put on the stack twice: once to write its start tag, once with closing set
        // to write its end tag. For "<p>a<b>c</b></p>" the steps run p, text a, b, text c, end of
        // b, end of p. The explicit stack keeps the nesting depth of the book off the call stack
        // in this walk.
        struct Step {
            const GumboNode *node;
            bool closing;
        };
        std::vector<Step> stack;
        const GumboVector &top = fragment.root()->v.element.children;
        for (unsigned i = top.length; i-- > 0;)
            stack.push_back({ static_cast<const GumboNode *>(top.data[i]), false });
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            const GumboNode *node = step.node;
            if (isText(node)) {
                appendXMLText(m_out, QString::fromUtf8(node->v.text.text));
                continue;
            }
            if (node->type == GUMBO_NODE_COMMENT)
                comment(QString::fromUtf8(node->v.text.text));
            // Comments, already handled, leave here, as does any node that is neither text nor an
            // element or template.
            if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
                continue;
            const QString name = elementName(node);
            if (step.closing) {
                m_out += QLatin1String("</") + name + u'>';
                continue;
            }
            const GumboVector &children = node->v.element.children;
            startTag(node, name);
            if (isVoid(node->v.element.tag)) {
                m_out += QLatin1String("/>");
                continue;
            }
            m_out += u'>';
            // The end tag goes on before the children, so it comes off only after all of them and
            // their own descendants are written.
            stack.push_back({ node, true });
            for (unsigned i = children.length; i-- > 0;)
                stack.push_back({ static_cast<const GumboNode *>(children.data[i]), false });
        }
        // Moves the text out of the writer, and m_ids keeps the ids it has seen, so one writer
        // serves one body. contentBody makes a fresh one for each call.
        return std::move(m_out);
    }

private:
    // Gumbo gives an empty name for a tag it does not know, so the name is then taken from the
    // source text of the tag. gumbo_tag_from_original_text narrows the piece from the whole tag to
    // the name alone.
    static QString elementName(const GumboNode *node)
    {
        const GumboElement &element = node->v.element;
        if (element.tag != GUMBO_TAG_UNKNOWN)
            return QString::fromLatin1(gumbo_normalized_tagname(element.tag));
        GumboStringPiece piece = element.original_tag;
        gumbo_tag_from_original_text(&piece);
        return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
    }

    void startTag(const GumboNode *node, const QString &name)
    {
        const GumboElement &element = node->v.element;
        m_out += u'<';
        m_out += name;
        const bool cell = element.tag == GUMBO_TAG_TD || element.tag == GUMBO_TAG_TH;
        QString alignment;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            const QString attributeName = QString::fromUtf8(attribute->name).toLower();
            QString value = QString::fromUtf8(attribute->value);
            // A refused attribute is left out whole, its value with it; the element itself stays.
            if (!isXMLAttributeName(attributeName))
                continue;
            // Table cells' alignment as XHTML has it: a style.
            if (cell && attributeName == u"align") {
                alignment = QLatin1String("text-align: ") + value.toLower() + u';';
                continue;
            }
            if (attributeName == u"id")
                value = uniqueID(value);
            if (attributeName == u"style" && !alignment.isEmpty()) {
                value = alignment + u' ' + value;
                alignment.clear();
            }
            appendAttribute(attributeName, value);
        }
        if (!alignment.isEmpty())
            appendAttribute(QStringLiteral("style"), alignment);
    }

    void appendAttribute(const QString &name, const QString &value)
    {
        m_out += u' ';
        m_out += name;
        m_out += QLatin1String("=\"");
        appendXMLText(m_out, value);
        m_out += u'"';
    }

    // The first element with an id keeps it and later ones are renamed, so links inside the book
    // go to the first. A candidate is checked against every id written so far: for "x", "x-2", "x"
    // in that order the last becomes "x-3". The new id is recorded too, so an "x-2" that comes
    // after a generated "x-2" becomes "x-2-2".
    QString uniqueID(const QString &id)
    {
        if (!m_ids.contains(id)) {
            m_ids.insert(id);
            return id;
        }
        for (int n = 2;; ++n) {
            const QString candidate = id + u'-' + QString::number(n);
            if (!m_ids.contains(candidate)) {
                m_ids.insert(candidate);
                return candidate;
            }
        }
    }

    // A comment XML reads back as the same comment; any other is left out.
    void comment(const QString &text)
    {
        // XML forbids "--" within a comment, and a "-" at the end would run into the closing
        // "-->".
        if (text.contains(QLatin1String("--")) || text.endsWith(u'-'))
            return;
        m_out += QLatin1String("<!--");
        appendXMLText(m_out, text);
        m_out += QLatin1String("-->");
    }

    QString m_out;
    QSet<QString> m_ids;
};

// Step one of the content body: a generated id for every structural heading without one.
QString withHeadingIDs(const QString &body)
{
    const QList<StructuralH1Opening> openings = structuralOpenings(body);
    if (openings.isEmpty())
        return body;
    QString out;
    out.reserve(body.size() + openings.size() * 24);
    qsizetype copied = 0;
    int chapters = 0;
    int parts = 0;
    for (const StructuralH1Opening &opening : openings) {
        // Headings that already have an id are counted as well. If the first chapter has an id of
        // its own and the second has none, the second gets "chapter-2". Parts have a separate
        // count, and chapters do not start again at a new part. structuralTOCEntries counts in the
        // same way and must be changed together with this.
        const int number = opening.kind == StructuralH1Kind::part ? ++parts : ++chapters;
        out += QStringView(body).sliced(copied, opening.start - copied);
        QString tag = body.sliced(opening.start, opening.end - opening.start);
        if (!opening.existingID)
            tag.replace(QLatin1String("<h1"),
                QLatin1String("<h1 id=\"") + kindName(opening.kind) + u'-' + QString::number(number) + u'"');
        out += tag;
        copied = opening.end;
    }
    out += QStringView(body).sliced(copied);
    return out;
}

// Step two: each part and chapter in a section of its own, up to the next or to the book's notes.
QString withSections(const QString &body)
{
    // The positions are searched afresh, since the ids added in step one have shifted them.
    const QList<StructuralH1Opening> openings = structuralOpenings(body);
    if (openings.isEmpty())
        return body;
    // The search starts at the last heading, so only a notes section after it ends the last
    // section early. The notes then follow as a sibling of that section; without notes the section
    // runs to the end of the body.
    qsizetype lastEnd = body.indexOf(QLatin1String("<section class=\"footnotes\">"), openings.last().start);
    if (lastEnd < 0)
        lastEnd = body.size();
    QString out;
    out.reserve(body.size() + openings.size() * 64);
    // What stands before the first heading, such as front matter, stays outside any section.
    out += QStringView(body).first(openings.first().start);
    for (qsizetype i = 0; i < openings.size(); ++i) {
        const qsizetype from = openings.at(i).start;
        // The sections are siblings, never nested: a part's section ends where its first chapter
        // starts. The cuts are made at positions in the string, not in a tree, so headings are
        // expected at the top level of the body.
        const qsizetype to = i + 1 < openings.size() ? openings.at(i + 1).start : lastEnd;
        out += QLatin1String("<section class=\"bind-") + kindName(openings.at(i).kind) + QLatin1String("\">\n");
        out += QStringView(body).sliced(from, to - from);
        out += QLatin1String("\n</section>\n");
    }
    out += QStringView(body).sliced(lastEnd);
    return out;
}

// Step three: a tag of an element outside the book's set shows as the text it was written as.
// A tag is "<", an optional "/", a name, then anything but ">" with quoted values whole, and ">".
QString withBookElementsOnly(const QString &body)
{
    QString out;
    out.reserve(body.size() + body.size() / 16);
    const qsizetype size = body.size();
    qsizetype copied = 0;
    auto isASCIILetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    auto isNameCharacter
        = [&](QChar c) { return isASCIILetter(c) || (c >= u'0' && c <= u'9') || c == u'-'; };
    for (qsizetype i = body.indexOf(u'<'); i >= 0 && i < size; i = body.indexOf(u'<', i + 1)) {
        qsizetype at = i + 1;
        if (at < size && body.at(at) == u'/')
            ++at;
        // "a < b", "<3" and "<!--" are not tags by this rule and stay as they are for the parser
        // to read.
        if (at >= size || !isASCIILetter(body.at(at)))
            continue;
        const qsizetype nameStart = at;
        while (at < size && isNameCharacter(body.at(at)))
            ++at;
        const QString name = body.sliced(nameStart, at - nameStart).toLower();
        qsizetype end = -1;
        while (at < size) {
            const QChar c = body.at(at);
            if (c == u'>') {
                end = at;
                break;
            }
            // A ">" inside quotes does not end the tag: in "<a title=\"x>y\">" the scan jumps from
            // the opening quote to the closing one and stops at the last character.
            if (c == u'"' || c == u'\'') {
                const qsizetype close = body.indexOf(c, at + 1);
                if (close < 0)
                    break;
                at = close + 1;
                continue;
            }
            ++at;
        }
        // No closing ">" was found, or a quote stayed open. Only this "<" is passed over, and the
        // search goes on with the next character, so a complete tag further on is still seen.
        if (end < 0)
            continue;
        if (!bookElements().contains(name)) {
            out += QStringView(body).sliced(copied, i - copied);
            QString tag = body.sliced(i, end + 1 - i);
            // "<foo>" becomes "&lt;foo&gt;", which the parser in the next step reads as plain
            // text. Only the tag is changed; the content between it and its end tag is kept, and
            // the end tag is turned into text in the same way.
            tag.replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
            out += tag;
            copied = end + 1;
        }
        // Continues after the whole tag, so a "<" inside a quoted value is not taken for the start
        // of another.
        i = end;
    }
    out += QStringView(body).sliced(copied);
    return out;
}

QString joinedLines(const QStringList &lines)
{
    return lines.join(u'\n');
}

// A picture source made into bytes (or a file to stream), an extension and a media type.
struct LoadedPicture {
    QByteArray bytes;
    QString file;
    QString extension;
    QString mediaType;
};

QString mediaTypeOfExtension(const QString &extension)
{
    if (extension == u"png")
        return QStringLiteral("image/png");
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("image/jpeg");
    if (extension == u"gif")
        return QStringLiteral("image/gif");
    if (extension == u"webp")
        return QStringLiteral("image/webp");
    if (extension == u"svg")
        return QStringLiteral("image/svg+xml");
    return QStringLiteral("image/png");
}

QString extensionOfMediaType(const QString &mediaType)
{
    const QString lowered = mediaType.toLower();
    if (lowered == u"image/jpeg")
        return QStringLiteral("jpg");
    if (lowered == u"image/gif")
        return QStringLiteral("gif");
    if (lowered == u"image/webp")
        return QStringLiteral("webp");
    if (lowered == u"image/svg+xml")
        return QStringLiteral("svg");
    return QStringLiteral("png");
}

// The source must begin with "data:", as loadPicture has checked. That prefix holds no comma, so
// the comma found below is at position 5 or later and the slice from 5 is valid.
std::optional<LoadedPicture> loadDataURL(const QString &source)
{
    // The limit is on the length of the encoded text, tested before any decoding, so an oversized
    // picture costs no memory for its bytes.
    if (source.size() > maximumDataURLBytes)
        return std::nullopt;
    const qsizetype comma = source.indexOf(u',');
    if (comma < 0 || !source.contains(QLatin1String(";base64")))
        return std::nullopt;
    // Decoding is strict: one character outside the base64 alphabet gives no picture at all
    // instead of a damaged one.
    const auto decoded = QByteArray::fromBase64Encoding(
        QStringView(source).sliced(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QString mediaType = QStringLiteral("image/png");
    // Skips the five characters of "data:" and takes the first non-empty field before the comma.
    // "data:image/jpeg;base64,..." gives the fields "image/jpeg" and "base64", so the media type
    // is "image/jpeg" and the extension "jpg".
    for (const QString &field : source.sliced(5, comma - 5).split(u';')) {
        if (!field.isEmpty()) {
            mediaType = field;
            break;
        }
    }
    return LoadedPicture { *decoded, {}, extensionOfMediaType(mediaType), mediaType };
}

// Pictures readers refuse (HEIC, HEIF, TIFF) go into the book as PNG.
std::optional<LoadedPicture> convertedToPNG(const QString &file, const Pictures &pictures)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = input.readAll();
    QImage image;
    // The caller's decoder goes first when there is one; Qt's reader is tried if it is missing or
    // returns a null image.
    if (pictures.decode)
        image = pictures.decode(bytes);
    if (image.isNull()) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        // Applies the orientation stored in the picture's metadata to the pixels, so it stands
        // upright without that metadata.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        return std::nullopt;
    return LoadedPicture { png, {}, QStringLiteral("png"), QStringLiteral("image/png") };
}

// Any failure gives nullopt, not an error: packagePictures then leaves the tag with the source it
// had, and the book is still built.
std::optional<LoadedPicture> loadPicture(const QString &source, const Pictures &pictures)
{
    if (source.startsWith(QLatin1String("data:")))
        return loadDataURL(source);
    QString decoded = QUrl::fromPercentEncoding(source.toUtf8());
    // "./pic.png" is looked up as "pic.png", while "./attachments/pic.png" goes to the resolver
    // with its "./" kept.
    if (decoded.startsWith(QLatin1String("./")) && !decoded.startsWith(QLatin1String("./attachments/")))
        decoded = decoded.sliced(2);
    if (!pictures.resolve)
        return std::nullopt;
    const std::optional<QString> file = pictures.resolve(decoded);
    if (!file || !QHAttachmentTypes::isImage(*file))
        return std::nullopt;
    const QString extension = QHAttachmentTypes::extensionOf(*file);
    if (extension == u"heic" || extension == u"heif" || extension == u"tiff" || extension == u"tif")
        return convertedToPNG(*file, pictures);
    // Opened only to learn whether it can be read; the content is not loaded here. An unreadable
    // file thus gets no manifest entry and its tag stays unchanged.
    QFile probe(*file);
    if (!probe.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LoadedPicture { {}, *file, extension, mediaTypeOfExtension(extension) };
}

struct BundledImage {
    // Relative to the OEBPS folder, where content.opf and content.xhtml both lie, so the same path
    // serves the manifest and the src attribute. buildEPUB puts "OEBPS/" before it for the name in
    // the archive.
    QString archivePath;
    QString manifestID;
    QString mediaType;
    LoadedPicture picture;
};

// Step two of a book: the body's pictures copied into the package, their sources rewritten; web
// pictures become links.
QString packagePictures(const QString &body, const Pictures &pictures, QList<BundledImage> &images)
{
    // Maps a source as written to its path in the package, or to nullopt when it could not be
    // loaded. A picture used many times is stored once, and a failed one is not tried again.
    QHash<QString, std::optional<QString>> packaged;
    QString out;
    out.reserve(body.size());
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = picturePattern().globalMatch(body);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(body).sliced(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
        QString tag = match.captured(0);
        const QString source = match.captured(1);
        if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"))) {
            // A book holds every picture it shows: one from the web becomes a link to it, named
            // by its alternative text.
            static const QRegularExpression alt(QStringLiteral("\\balt=\"([^\"]*)\""));
            // The name and the source are still in the escaped form they had in the markup, so
            // they go back into markup without escaping. With no alternative text the address
            // itself is shown.
            const QString name = alt.match(tag).captured(1);
            out += QLatin1String("<a href=\"") + source + QLatin1String("\">") + (name.isEmpty() ? source : name)
                + QLatin1String("</a>");
            continue;
        }
        auto known = packaged.constFind(source);
        if (known == packaged.cend()) {
            std::optional<QString> archivePath;
            if (std::optional<LoadedPicture> picture = loadPicture(source, pictures)) {
                // The number comes from the pictures already stored, so a failed one leaves no
                // gap: with a.png loaded, b.png missing and c.jpg loaded, the paths are
                // images/img1.png and images/img2.jpg.
                const QString number = QString::number(images.size() + 1);
                archivePath = QLatin1String("images/img") + number + u'.' + picture->extension;
                images.append({ *archivePath, QLatin1String("img") + number, picture->mediaType, *picture });
            }
            known = packaged.insert(source, archivePath);
        }
        if (*known)
            tag.replace(QLatin1String("src=\"") + source + u'"', QLatin1String("src=\"") + **known + u'"');
        out += tag;
    }
    out += QStringView(body).sliced(copied);
    return out;
}

// Title and creator are escaped here. The identifier and the modified time go in as given, so they
// must hold no markup characters; buildEPUB passes a hexadecimal id and an ISO time. The id
// "bookid" ties the identifier to the package's unique-identifier, and the two must stay equal.
QString packageDocument(const QString &identifier, const QString &title, const QString &creator,
    const QString &modified, const QList<BundledImage> &images)
{
    QStringList lines { xmlDeclaration,
        QStringLiteral(
            "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\" xml:lang=\"en\">"),
        QStringLiteral("  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"),
        QStringLiteral("    <dc:identifier id=\"bookid\">urn:uuid:") + identifier + QStringLiteral("</dc:identifier>"),
        QStringLiteral("    <dc:title>") + xmlEscape(title) + QStringLiteral("</dc:title>"),
        QStringLiteral("    <dc:creator>") + xmlEscape(creator) + QStringLiteral("</dc:creator>"),
        QStringLiteral("    <dc:language>en</dc:language>"),
        QStringLiteral("    <meta property=\"dcterms:modified\">") + modified + QStringLiteral("</meta>"),
        QStringLiteral("  </metadata>"), QStringLiteral("  <manifest>"),
        QStringLiteral(
            "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"),
        QStringLiteral("    <item id=\"content\" href=\"content.xhtml\" media-type=\"application/xhtml+xml\"/>"),
        QStringLiteral("    <item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>") };
    for (const BundledImage &image : images)
        lines << QStringLiteral("    <item id=\"") + image.manifestID + QStringLiteral("\" href=\"") + image.archivePath
                + QStringLiteral("\" media-type=\"") + image.mediaType + QStringLiteral("\"/>");
    // Only the content is in the reading order. The navigation is found through its "nav" property
    // in the manifest and does not appear as a page of the book.
    lines << QStringLiteral("  </manifest>") << QStringLiteral("  <spine>")
          << QStringLiteral("    <itemref idref=\"content\"/>") << QStringLiteral("  </spine>")
          << QStringLiteral("</package>");
    return joinedLines(lines);
}

// Tells a reader where the package document is. The path must equal the name under which buildEPUB
// adds content.opf.
QString containerDocument()
{
    return joinedLines({ xmlDeclaration,
        QStringLiteral("<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"),
        QStringLiteral("  <rootfiles>"),
        QStringLiteral(
            "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"),
        QStringLiteral("  </rootfiles>"), QStringLiteral("</container>") });
}

// A failure at one entry names that entry before the description; any other stage is reported as a
// failure to create the archive.
QHBindEPUBError archiveFailure(const QHZipArchiveError &error)
{
    if (error.stage() == QHZipArchiveError::Stage::entry)
        return QHBindEPUBError::zipCreationFailed(error.entry() + QStringLiteral(": ") + error.errorDescription());
    return QHBindEPUBError::zipCreationFailed(QStringLiteral("Archive create failed: ") + error.errorDescription());
}

} // namespace

QString QHBindEPUBError::errorDescription() const
{
    // Both detailed messages add the full stop themselves, so a detail is written without one.
    switch (m_case) {
    case Case::zipCreationFailed:
        return QStringLiteral("Bind EPUB: could not build the EPUB archive \u2014 ") + m_detail + u'.';
    case Case::xhtmlConversionFailed:
        return QStringLiteral("Bind EPUB: content failed XHTML conversion \u2014 ") + m_detail + u'.';
    case Case::missingHTMLBody:
        break;
    }
    return QStringLiteral("Bind EPUB: the engine HTML had no <body> section to extract.");
}

QString QHBindEPUBBuilder::xmlEscape(const QString &text)
{
    QString out;
    appendXMLText(out, text);
    return out;
}

// Returns the headings in document order, with start at the "<" and end just after the ">" of the
// start tag. The positions hold only for the text given; after any change to it they must be found
// again.
QList<StructuralH1Opening> QHBindEPUBBuilder::structuralOpenings(const QString &text)
{
    QList<StructuralH1Opening> openings;
    QRegularExpressionMatchIterator matches = headingPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        StructuralH1Opening opening;
        opening.kind = match.capturedView(1) == u"part" ? StructuralH1Kind::part : StructuralH1Kind::chapter;
        opening.start = match.capturedStart();
        opening.end = match.capturedEnd();
        const QRegularExpressionMatch id = idPattern().match(match.capturedView(0));
        if (id.hasMatch())
            opening.existingID = id.captured(1);
        openings.append(opening);
    }
    return openings;
}

QList<StructuralTOCEntry> QHBindEPUBBuilder::structuralTOCEntries(const QString &body)
{
    QList<StructuralTOCEntry> entries;
    int chapters = 0;
    int parts = 0;
    for (const StructuralH1Opening &opening : structuralOpenings(body)) {
        // Counted before the test for an end tag, so a heading that is skipped below still uses up
        // its number and the later ones keep the ids withHeadingIDs gave them.
        const int number = opening.kind == StructuralH1Kind::part ? ++parts : ++chapters;
        const qsizetype close = body.indexOf(QLatin1String("</h1>"), opening.end);
        if (close < 0)
            continue;
        QString inner = body.sliced(opening.end, close - opening.end);
        // Line breaks are replaced before the tags are stripped, or the words on either side would
        // run together: "One<br/>The Sea" becomes "One - The Sea".
        for (const QLatin1String lineBreak : { QLatin1String("<br>"), QLatin1String("<br/>"), QLatin1String("<br />") })
            inner.replace(lineBreak, QLatin1String(" - "));
        QString text;
        bool inTag = false;
        // Works on text where "<" and ">" outside tags are escaped, as XMLWriter leaves them; a
        // bare bracket therefore belongs to a tag or a comment. That is why references are decoded
        // only afterwards: "&lt;" read first would open a tag here and swallow the text after it.
        for (QChar c : std::as_const(inner)) {
            if (c == u'<')
                inTag = true;
            else if (c == u'>')
                inTag = false;
            else if (!inTag)
                text += c;
        }
        // The title is kept as plain text, and navigationDocument escapes it again. The id is kept
        // as written in the markup, still escaped.
        entries.append({ opening.kind, decodedText(text.trimmed()),
            opening.existingID.value_or(kindName(opening.kind) + u'-' + QString::number(number)) });
    }
    return entries;
}

QString QHBindEPUBBuilder::navigationDocument(
    const QString &title, const QList<StructuralTOCEntry> &entries, bool includeTOC)
{
    QStringList lines { xmlDeclaration, doctype, htmlStart, QStringLiteral("<head>"),
        QStringLiteral("  <meta charset=\"utf-8\"/>"), QStringLiteral("  <title>Table of Contents</title>"),
        QStringLiteral("</head>"), QStringLiteral("<body>") };
    // The text is escaped here but the link is not: entry ids come from the prepared body in
    // escaped form, and escaping them twice would break the link.
    auto item = [](const QString &href, const QString &text) {
        return QStringLiteral("<li><a href=\"") + href + QStringLiteral("\">") + xmlEscape(text)
            + QStringLiteral("</a></li>");
    };
    const QString onlyItem = QStringLiteral("      ") + item(QStringLiteral("content.xhtml"), title);
    // An EPUB 3 package needs a navigation document in any case, so without a table of contents a
    // hidden one with a single link to the content is written, and the entries are ignored.
    if (!includeTOC) {
        lines << QStringLiteral("  <nav epub:type=\"toc\" hidden=\"\">") << QStringLiteral("    <ol>") << onlyItem
              << QStringLiteral("    </ol>") << QStringLiteral("  </nav>");
    } else {
        lines << QStringLiteral("  <nav epub:type=\"toc\">") << QStringLiteral("    <h1>Table of Contents</h1>")
              << QStringLiteral("    <ol>");
        // A navigation list may not be empty, so a book without structural headings gets one link,
        // under its title.
        if (entries.isEmpty())
            lines << onlyItem;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const StructuralTOCEntry &entry = entries.at(i);
            const QString href = QStringLiteral("content.xhtml#") + entry.id;
            // Reached only by chapters before the first part, since the loop below takes those
            // that follow one.
            if (entry.kind == StructuralH1Kind::chapter) {
                lines << QStringLiteral("      ") + item(href, entry.title);
                continue;
            }
            QString line = QStringLiteral("      <li><a href=\"") + href + QStringLiteral("\">")
                + xmlEscape(entry.title) + QStringLiteral("</a>");
            // The nested list is opened only if a chapter follows, because an empty list is not
            // allowed. Chapters, part, chapter, chapter, part gives a top level of chapters, part
            // and part, with two chapters under the first part and no list under the second.
            if (i + 1 < entries.size() && entries.at(i + 1).kind == StructuralH1Kind::chapter) {
                line += QStringLiteral("\n        <ol>");
                while (i + 1 < entries.size() && entries.at(i + 1).kind == StructuralH1Kind::chapter) {
                    // Advances the outer loop's index, so the chapters listed under the part are
                    // not listed again at the top level.
                    const StructuralTOCEntry &chapter = entries.at(++i);
                    line += QStringLiteral("\n          ")
                        + item(QStringLiteral("content.xhtml#") + chapter.id, chapter.title);
                }
                line += QStringLiteral("\n        </ol>\n      ");
            }
            lines << line + QStringLiteral("</li>");
        }
        lines << QStringLiteral("    </ol>") << QStringLiteral("  </nav>");
    }
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    return joinedLines(lines);
}

// The order is fixed. Ids come first, so the sections are cut around finished headings. The filter
// has to run before the parse, which would otherwise take unknown tags for elements. The writer is
// last, as it makes the result XML and settles repeated ids; it throws if the body cannot be
// parsed.
QString QHBindEPUBBuilder::contentBody(const QString &body)
{
    return XMLWriter().write(withBookElementsOnly(withSections(withHeadingIDs(body))));
}

// The title is escaped here, but preparedBody goes in as it is and so must be the result of
// contentBody. The stylesheet link must match the name in the archive and the manifest.
QString QHBindEPUBBuilder::contentDocument(const QString &title, const QString &preparedBody)
{
    return joinedLines({ xmlDeclaration, doctype, htmlStart, QStringLiteral("<head>"),
        QStringLiteral("  <meta charset=\"utf-8\"/>"),
        QStringLiteral("  <title>") + xmlEscape(title) + QStringLiteral("</title>"),
        QStringLiteral("  <link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>"), QStringLiteral("</head>"),
        QStringLiteral("<body>"), preparedBody, QStringLiteral("</body>"), QStringLiteral("</html>") });
}

// Copies the stylesheet without its @page rules. The text between them is kept as it is, comments
// included, and a rule goes together with the newlines right after it.
QString QHBindEPUBBuilder::bookStylesheet(const QString &css)
{
    QString out;
    out.reserve(css.size());
    const qsizetype size = css.size();
    qsizetype copied = 0;
    qsizetype i = 0;
    // Skips a string or a comment starting at `at`; returns the position after it.
    auto skipQuoted = [&](qsizetype at) -> qsizetype {
        const QChar c = css.at(at);
        if (c == u'/' && at + 1 < size && css.at(at + 1) == u'*') {
            const qsizetype end = css.indexOf(QLatin1String("*/"), at + 2);
            // An unclosed comment or string runs to the end of the stylesheet. For any other
            // character the position comes back unchanged, which is how callers tell that nothing
            // was skipped.
            return end < 0 ? size : end + 2;
        }
        if (c != u'"' && c != u'\'')
            return at;
        for (qsizetype j = at + 1; j < size; ++j) {
            // An escaped character cannot end the string, so "\\\"" inside one is stepped over as
            // a pair.
            if (css.at(j) == u'\\')
                ++j;
            else if (css.at(j) == c)
                return j + 1;
        }
        return size;
    };
    while (i < size) {
        // An "@page" inside a string or a comment is not a rule, so both are passed over before
        // the test.
        if (const qsizetype after = skipQuoted(i); after != i) {
            i = after;
            continue;
        }
        // The character after "@page" must not carry the name on: "@page{", "@page :first" and
        // "@PAGE" match, "@pages" and "@page-x" do not.
        if (css.at(i) != u'@' || QStringView(css).sliced(i).left(5).compare(u"@page", Qt::CaseInsensitive) != 0
            || (i + 5 < size && (css.at(i + 5).isLetterOrNumber() || css.at(i + 5) == u'-'))) {
            ++i;
            continue;
        }
        // The rule runs to the brace that closes its block, margin boxes inside it included.
        qsizetype j = i;
        int depth = 0;
        bool opened = false;
        // In "@page { @top-left { content: \"}\" } }" the depth goes 1, 2, 1, 0, the brace in the
        // string is skipped, and the rule ends at the last brace. A rule with no block ends at its
        // semicolon. If the block is never closed, the rest of the stylesheet goes with it.
        while (j < size) {
            if (const qsizetype after = skipQuoted(j); after != j) {
                j = after;
                continue;
            }
            const QChar c = css.at(j++);
            if (c == u'{') {
                ++depth;
                opened = true;
            } else if (c == u'}' && --depth <= 0 && opened) {
                break;
            } else if (c == u';' && !opened) {
                break;
            }
        }
        out += QStringView(css).sliced(copied, i - copied);
        while (j < size && css.at(j) == u'\n')
            ++j;
        copied = i = j;
    }
    out += QStringView(css).sliced(copied);
    return out;
}

// The result depends on the tag name alone, so a book built again under the same name keeps its
// identifier and readers can see it as the same book. A change to the prefix, the constants or the
// slicing would give every book a new one.
QString QHBindEPUBBuilder::packageIdentifier(const QString &tagName)
{
    const QByteArray seed = (QStringLiteral("quillhive-bind:") + tagName).toUtf8();
    quint64 forward = 0xcbf29ce484222325ULL;
    for (char byte : seed) {
        // The cast keeps the byte between 0 and 255. Where char is signed, a byte of a non-ASCII
        // name would otherwise be sign-extended and change the upper bits too. The product wraps
        // at 64 bits, which is defined for unsigned numbers.
        forward ^= quint8(byte);
        forward *= 0x100000001b3ULL;
    }
    // A second pass, over the bytes from last to first and with another starting value, supplies
    // the other 64 bits.
    quint64 backward = 0x14650fb0739d0383ULL;
    for (qsizetype i = seed.size(); i-- > 0;) {
        backward ^= quint8(seed.at(i));
        backward *= 0x100000001b3ULL;
    }
    // Each half is padded with zeros to 16 digits. Without that, a small value would make the
    // string shorter than 32 digits and the slices below would be wrong or out of range.
    const QString digits = QStringLiteral("%1%2").arg(forward, 16, 16, QLatin1Char('0')).arg(backward, 16, 16, QLatin1Char('0'));
    // Groups the 32 digits as 8-4-4-4-12. The digit at index 12 is left out and a fixed "5" stands
    // in its place, so the third group is "5" and digits 13 to 15.
    return digits.first(8) + u'-' + digits.sliced(8, 4) + QStringLiteral("-5") + digits.sliced(13, 3) + u'-'
        + digits.sliced(16, 4) + u'-' + digits.sliced(20, 12);
}

QString QHBindEPUBBuilder::buildEPUB(const QString &html, const QHBindSpec &spec, const QString &tagName,
    const QString &author, const QDateTime &date, const Pictures &pictures, const QString &outputPath)
{
    QString stylesheet;
    // Only the first plain "<style>" is read, and 7 is its length. Without one the stylesheet is
    // empty, yet style.css is still written, because the manifest and the content name it.
    if (const qsizetype open = html.indexOf(QLatin1String("<style>")); open >= 0) {
        if (const qsizetype close = html.indexOf(QLatin1String("</style>"), open + 7); close >= 0)
            stylesheet = html.sliced(open + 7, close - open - 7).trimmed();
    }
    const qsizetype bodyOpen = html.indexOf(QLatin1String("<body>"));
    const qsizetype bodyClose = bodyOpen < 0 ? -1 : html.indexOf(QLatin1String("</body>"), bodyOpen + 6);
    // Both tags are needed. This is tested before any picture is loaded or the archive is opened.
    if (bodyClose < 0)
        throw QHBindEPUBError::missingHTMLBody();

    QList<BundledImage> images;
    // Runs first, on the sources as the HTML has them, and fills images, which the manifest and
    // the archive loop below both use.
    const QString body = packagePictures(html.sliced(bodyOpen + 6, bodyClose - bodyOpen - 6), pictures, images);

    QHBindTokenContext context;
    context.tagName = tagName;
    context.author = author;
    context.date = date;
    context.locale = QLocale();
    // Tokens in the title see the author as given, which may be empty; "Unknown" is used only for
    // the package's creator.
    QString title = QHBindTokenResolver::resolve(spec.frontMatter.titlePage.title, context);
    if (title.isEmpty())
        title = tagName;
    const QString creator = author.isEmpty() ? QStringLiteral("Unknown") : author;
    QDateTime stamp = date.toUTC();
    // Drops the fraction of a second. The time is in UTC, so the ISO form ends in "Z", with whole
    // seconds, as the package's modified property requires.
    stamp.setTime(QTime(stamp.time().hour(), stamp.time().minute(), stamp.time().second()));
    const QString modified = stamp.toString(Qt::ISODate);

    // The entries are read from the prepared body, so each links to the id its heading ends with.
    const QString prepared = contentBody(body);
    const QString navigation = navigationDocument(title, structuralTOCEntries(prepared),
        spec.frontMatter.tableOfContents.include);

    using Compression = QHZipArchiveWriter::Compression;
    // The body and the navigation are finished by now, so a failed conversion has thrown before
    // the writer for outputPath exists.
    try {
        QHZipArchiveWriter archive(outputPath);
        // One time is taken for all entries. It is the time of writing, not the date passed in,
        // which goes into the package document.
        const QDateTime now = QDateTime::currentDateTime();
        const auto add = [&](const QString &name, QByteArray bytes, Compression compression = Compression::deflate) {
            archive.addBytes(name, std::move(bytes), compression, now);
        };
        // EPUB requires this entry to be the first in the archive and uncompressed, so that a
        // reader can recognise the format from the leading bytes. Nothing may be added before it.
        add(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), Compression::store);
        add(QStringLiteral("META-INF/container.xml"), containerDocument().toUtf8());
        add(QStringLiteral("OEBPS/content.opf"),
            packageDocument(packageIdentifier(tagName), title, creator, modified, images).toUtf8());
        add(QStringLiteral("OEBPS/nav.xhtml"), navigation.toUtf8());
        add(QStringLiteral("OEBPS/content.xhtml"), contentDocument(title, prepared).toUtf8());
        add(QStringLiteral("OEBPS/style.css"), bookStylesheet(stylesheet).toUtf8());
        // The loop is not over const images because the bytes are moved into the archive, not
        // copied. The manifest was built above from the same list, so nothing needs those bytes
        // afterwards.
        for (BundledImage &image : images) {
            const QString path = QStringLiteral("OEBPS/") + image.archivePath;
            if (image.picture.file.isEmpty())
                add(path, std::move(image.picture.bytes));
            else
                archive.addFile(path, image.picture.file, Compression::deflate, now);
        }
        // Comes after the last entry and still inside the try, so that an archive error raised
        // here is turned into a QHBindEPUBError too.
        archive.commit();
    } catch (const QHZipArchiveError &error) {
        throw archiveFailure(error);
    }
    return outputPath;
}
