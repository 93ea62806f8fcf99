/*
 * Puts HTML through an allow list on two paths that share one set of rules. sanitize() parses the
 * whole input with Gumbo, walks the tree and writes it back through Writer; allowListPiece() reads
 * raw bytes tag by tag and builds no tree, so its tags stay as unbalanced as they came. Both ask
 * isAllowedTag() about elements and keepsAttribute() about attributes, which passes addresses on
 * to isAllowedURL(). The tags of a refused element appear as escaped text while its content is
 * filtered in turn; a refused attribute disappears.
 */
#include "QHHTMLSanitizer.h"

#include <gumbo.h>

#include <QByteArray>
#include <QSet>
#include <QStringView>

#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The note HTML's own markup (see the markup contract of QHMarkdownToHTML), what cmark-gfm
// writes, and the formatting HTML notes use.
const QSet<QString> &allowedElements()
{
    // A name missing here does not delete its element: the tags are shown as text and the content
    // is still filtered. A void element added to this set must also go into isVoid(), or it gets
    // an end tag.
    static const QSet<QString> elements {
        QStringLiteral("a"),
        QStringLiteral("abbr"),
        QStringLiteral("b"),
        QStringLiteral("blockquote"),
        QStringLiteral("br"),
        QStringLiteral("caption"),
        QStringLiteral("cite"),
        QStringLiteral("code"),
        QStringLiteral("col"),
        QStringLiteral("colgroup"),
        QStringLiteral("dd"),
        QStringLiteral("del"),
        QStringLiteral("details"),
        QStringLiteral("dfn"),
        QStringLiteral("div"),
        QStringLiteral("dl"),
        QStringLiteral("dt"),
        QStringLiteral("em"),
        QStringLiteral("figcaption"),
        QStringLiteral("figure"),
        QStringLiteral("h1"),
        QStringLiteral("h2"),
        QStringLiteral("h3"),
        QStringLiteral("h4"),
        QStringLiteral("h5"),
        QStringLiteral("h6"),
        QStringLiteral("hr"),
        QStringLiteral("i"),
        QStringLiteral("img"),
        QStringLiteral("input"),
        QStringLiteral("ins"),
        QStringLiteral("kbd"),
        QStringLiteral("li"),
        QStringLiteral("mark"),
        QStringLiteral("ol"),
        QStringLiteral("p"),
        QStringLiteral("pre"),
        QStringLiteral("q"),
        QStringLiteral("s"),
        QStringLiteral("samp"),
        QStringLiteral("section"),
        QStringLiteral("small"),
        QStringLiteral("span"),
        QStringLiteral("strike"),
        QStringLiteral("strong"),
        QStringLiteral("sub"),
        QStringLiteral("summary"),
        QStringLiteral("sup"),
        QStringLiteral("table"),
        QStringLiteral("tbody"),
        QStringLiteral("td"),
        QStringLiteral("tfoot"),
        QStringLiteral("th"),
        QStringLiteral("thead"),
        QStringLiteral("time"),
        QStringLiteral("tr"),
        QStringLiteral("u"),
        QStringLiteral("ul"),
        QStringLiteral("var"),
    };
    return elements;
}

const QSet<QString> &allowedAttributes()
{
    // The list holds names only and applies to all allowed elements alike; keepsAttribute() adds
    // the conditions on href, src and style. Another attribute that carries an address would pass
    // with its value unread, so it needs a condition there as well.
    static const QSet<QString> attributes {
        QStringLiteral("align"),
        QStringLiteral("alt"),
        QStringLiteral("checked"),
        QStringLiteral("class"),
        QStringLiteral("colspan"),
        QStringLiteral("data-qh-attachment"),
        QStringLiteral("data-qh-line"),
        QStringLiteral("data-qh-wiki"),
        QStringLiteral("data-task-id"),
        QStringLiteral("datetime"),
        QStringLiteral("disabled"),
        QStringLiteral("height"),
        QStringLiteral("href"),
        QStringLiteral("id"),
        QStringLiteral("lang"),
        QStringLiteral("open"),
        QStringLiteral("rowspan"),
        QStringLiteral("src"),
        QStringLiteral("start"),
        QStringLiteral("style"),
        QStringLiteral("title"),
        QStringLiteral("type"),
        QStringLiteral("width"),
    };
    return attributes;
}

// Covers the void elements of the allow list. Their end tags are left out, since a browser reads
// "</br>" as one more line break.
bool isVoid(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_BR:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_COL:
        return true;
    default:
        return false;
    }
}

// The characters written as references: "&", "<", ">", and in attribute values also the quote.
// Works on the parser's UTF-8, whose multi-byte sequences never hold these bytes.
void appendEscaped(QByteArray &out, const char *text, size_t length, bool attribute)
{
    // `run` marks the start of the bytes not yet copied, so plain stretches go over in one append.
    // For "a<b" the loop appends "a" and "&lt;", and the append after the loop adds "b".
    const char *run = text;
    const char *end = text + length;
    for (const char *c = text; c != end; ++c) {
        const char *reference = nullptr;
        switch (*c) {
        case '&':
            reference = "&amp;";
            break;
        case '<':
            reference = "&lt;";
            break;
        case '>':
            reference = "&gt;";
            break;
        case '"':
            if (attribute)
                reference = "&quot;";
            break;
        default:
            break;
        }
        if (!reference)
            continue;
        out.append(run, qsizetype(c - run));
        out.append(reference);
        run = c + 1;
    }
    out.append(run, qsizetype(end - run));
}

// For the parser's zero-terminated strings; raw tags carry a length instead, as they end in the
// middle of a larger buffer.
void appendEscaped(QByteArray &out, const char *text, bool attribute)
{
    appendEscaped(out, text, std::strlen(text), attribute);
}

// A style that loads nothing: no "url(" in any spelling (escapes could spell it) and no imports.
bool isSafeStyle(const QString &value)
{
    const QString lowered = value.toLower();
    return !lowered.contains(QStringLiteral("url(")) && !lowered.contains(u'\\') && !lowered.contains(u'@')
        && !lowered.contains(QStringLiteral("expression("));
}

// The name is tested before the value, so a handler such as onclick falls out without its value
// being read. An src counts only on img; on a checkbox it is dropped even when its address would
// pass.
bool keepsAttribute(GumboTag tag, const QString &name, const char *value)
{
    if (!allowedAttributes().contains(name))
        return false;
    if (name == u"href")
        return QHHTMLSanitizer::isAllowedURL(QString::fromUtf8(value), false);
    if (name == u"src")
        return tag == GUMBO_TAG_IMG && QHHTMLSanitizer::isAllowedURL(QString::fromUtf8(value), true);
    if (name == u"style")
        return isSafeStyle(QString::fromUtf8(value));
    return true;
}

// The allowed elements by the parser's tag, looked up once per element without making a name.
bool isAllowedTag(GumboTag tag)
{
    // Built on the first call by asking the set about each tag the parser knows; later calls cost
    // one index. The range test guards that index and refuses GUMBO_TAG_UNKNOWN, which stands for
    // names the parser does not know.
    static const std::vector<bool> allowed = [] {
        std::vector<bool> table(size_t(GUMBO_TAG_UNKNOWN) + 1, false);
        for (int t = 0; t < int(GUMBO_TAG_UNKNOWN); ++t)
            table[size_t(t)] = allowedElements().contains(QString::fromLatin1(gumbo_normalized_tagname(GumboTag(t))));
        return table;
    }();
    return tag >= 0 && tag < GUMBO_TAG_UNKNOWN && allowed[size_t(tag)];
}

// Only checkboxes: the other inputs have no place in a note's page.
bool isAllowedElement(const GumboNode *node)
{
    const GumboElement &element = node->v.element;
    // An "a" inside an SVG drawing has the same tag value as an HTML link, so the namespace must
    // be tested as well as the tag.
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML || !isAllowedTag(element.tag))
        return false;
    if (element.tag == GUMBO_TAG_INPUT) {
        // An input without a type is a text field to a browser, so a missing type refuses the
        // element just as another type does.
        const GumboAttribute *type = gumbo_get_attribute(&element.attributes, "type");
        return type && QString::fromUtf8(type->value).compare(QStringLiteral("checkbox"), Qt::CaseInsensitive) == 0;
    }
    return true;
}

// Attribute names as the allow list reads them: ASCII letters in lower case (the parser has
// lowered them already; only names of other characters could differ, and none of those is kept).
QString attributeName(const char *name)
{
    // QString::toLower() would also turn the Kelvin sign (U+212A) into "k" and could make a
    // foreign name equal to an allowed one, so the loop changes A to Z alone.
    QString lowered = QString::fromUtf8(name);
    for (QChar &c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return lowered;
}

// Written as UTF-8 and made text once at the end.
struct Writer {
    QByteArray out;
    // Put before every kept relative picture source.
    QByteArray sourcePrefix;

    // Expects an allowed element. An attribute without a value, such as checked, comes from the
    // parser with an empty string and is written as checked="".
    void startTag(const GumboNode *node)
    {
        const GumboElement &element = node->v.element;
        out += '<';
        out += gumbo_normalized_tagname(element.tag);
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            const QString name = attributeName(attribute->name);
            if (!keepsAttribute(element.tag, name, attribute->value))
                continue;
            out += ' ';
            out += name.toUtf8();
            out += "=\"";
            // With the prefix "pics/" the source "cat.png" becomes "pics/cat.png"; an address with
            // a scheme and an empty source get no prefix.
            if (!sourcePrefix.isEmpty() && name == u"src" && *attribute->value
                && !QHHTMLSanitizer::addressScheme(QString::fromUtf8(attribute->value)))
                out += sourcePrefix;
            appendEscaped(out, attribute->value, true);
            out += '"';
        }
        out += isVoid(element.tag) ? " />" : ">";
    }

    void endTag(const GumboNode *node)
    {
        if (isVoid(node->v.element.tag))
            return;
        out += "</";
        out += gumbo_normalized_tagname(node->v.element.tag);
        out += '>';
    }

    void text(const GumboNode *node)
    {
        const char *value = node->v.text.text;
        // The parser drops a line feed right after "<pre>"; written back, it would eat the next.
        const GumboNode *parent = node->parent;
        // From "<pre>", two line feeds and "x" the parser keeps one line feed before the "x".
        // Adding one restores both, and the next reader drops the first again. Only the first
        // child can have lost one, hence the index test.
        if (parent && parent->type == GUMBO_NODE_ELEMENT && parent->v.element.tag == GUMBO_TAG_PRE
            && node->index_within_parent == 0 && value[0] == '\n')
            out += '\n';
        appendEscaped(out, value, false);
    }

    void comment(const GumboNode *node)
    {
        const char *value = node->v.text.text;
        // A comment written back must end where it ended: nothing that could close it early.
        if (std::strstr(value, "--") || std::strchr(value, '>') || std::strchr(value, '<'))
            return;
        out += "<!--";
        out += value;
        out += "-->";
    }

    // A disallowed element's own tags as they were written, shown as text.
    void rawTag(const GumboStringPiece &piece) { appendEscaped(out, piece.data, piece.length, false); }
};

} // namespace

// Gives the scheme in lower case, a colon and the rest with its case kept, or nothing when there
// is no scheme. "Java", a line feed and "Script:x" come back as "javascript:x", so callers compare
// against one spelling.
std::optional<QString> QHHTMLSanitizer::addressScheme(const QString &url)
{
    // As a browser reads an address: surrounding controls and spaces go, tabs and line breaks
    // inside are ignored.
    QString address;
    address.reserve(url.size());
    for (QChar c : url) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            address += c;
    }
    qsizetype start = 0;
    qsizetype end = address.size();
    while (start < end && address.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && address.at(end - 1).unicode() <= 0x20)
        --end;
    const QStringView view = QStringView(address).sliced(start, end - start);
    // A colon ends a scheme only if scheme characters alone stand before it: "img/a:b" stops at
    // the slash and "1a:b" at its first digit, so both count as relative. ":x" returns an empty
    // scheme, which isAllowedURL() refuses.
    for (qsizetype i = 0; i < view.size(); ++i) {
        const QChar c = view.at(i);
        if (c == u':')
            return view.first(i).toString().toLower() + u':' + view.sliced(i + 1).toString();
        const bool schemeChar = (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
        if (!schemeChar || (i == 0 && !c.isLetter()))
            return std::nullopt;
    }
    return std::nullopt;
}

bool QHHTMLSanitizer::isAllowedURL(const QString &url, bool pictureSource)
{
    const std::optional<QString> address = addressScheme(url);
    if (!address)
        return true; // no scheme: a relative address
    // A result of addressScheme() holds a colon in every case, so the index is valid.
    const qsizetype colon = address->indexOf(u':');
    const QStringView scheme = QStringView(*address).first(colon);
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto" || scheme == u"quillhive")
        return true;
    // A data address passes only as a picture source and only with an image type: one that starts
    // "data:image/png" is accepted in src and refused in href, and "data:text/html" is refused in
    // both.
    return pictureSource && scheme == u"data"
        && QStringView(*address).sliced(colon + 1).startsWith(QStringLiteral("image/"), Qt::CaseInsensitive);
}

QString QHHTMLSanitizer::sanitize(const QString &html, const QString &relativeSourcePrefix)
{
    if (html.isEmpty())
        return html;
    // The parser's pieces for the original tags, which rawTag() reads, point into this buffer, so
    // it must outlive the walk.
    const QByteArray source = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // The input is read as what stands inside a body element, not as a whole page.
    options.fragment_context = GUMBO_TAG_BODY;
    options.max_errors = 0;
    GumboOutput *output = gumbo_parse_with_options(&options, source.constData(), size_t(source.size()));
    // With no tree the result is empty rather than the unfiltered input.
    if (!output)
        return {};

    Writer writer;
    writer.sourcePrefix = relativeSourcePrefix.toUtf8();
    writer.out.reserve(source.size() + source.size() / 8);
    // An explicit stack: deeply nested input must not exhaust the call stack.
    struct Step {
        const GumboNode *node;
        bool closing;
    };
    std::vector<Step> stack;
    const GumboNode *root = output->root;
    // The root is a wrapper the parser makes for the fragment, so only its children are written.
    // They are pushed last to first, which makes the first come off the stack first.
    const GumboVector &top = root->v.element.children;
    for (unsigned i = top.length; i-- > 0;)
        stack.push_back({ static_cast<const GumboNode *>(top.data[i]), false });
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        const GumboNode *node = step.node;
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            writer.text(node);
            continue;
        case GUMBO_NODE_COMMENT:
            writer.comment(node);
            continue;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            break;
        default:
            continue;
        }
        // A template is walked like an element but counts as refused, so its tags come out as
        // text. The closing step works out the answer again from the same node, so both tags of an
        // element are treated alike.
        const bool allowed = node->type == GUMBO_NODE_ELEMENT && isAllowedElement(node);
        // A refused element that had no end tag in the input has an empty piece here, and nothing
        // is written for it.
        if (step.closing) {
            if (allowed)
                writer.endTag(node);
            else
                writer.rawTag(node->v.element.original_end_tag);
            continue;
        }
        if (allowed)
            writer.startTag(node);
        else
            writer.rawTag(node->v.element.original_tag);
        // The closing step goes below the children, so it comes off after all of them. For
        // "<b>x<i>y</i></b>" the stack then holds, from the bottom up, the end of b, i and x: x is
        // written, then i with its y, then "</b>".
        stack.push_back({ node, true });
        const GumboVector &children = node->v.element.children;
        for (unsigned i = children.length; i-- > 0;)
            stack.push_back({ static_cast<const GumboNode *>(children.data[i]), false });
    }
    // Frees the nodes and strings the walk reads, so it must stay behind the loop. It takes the
    // options of the parse because they hold the matching deallocator.
    gumbo_destroy_output(&options, output);
    return QString::fromUtf8(writer.out);
}

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

bool isTagSpace(char c)
{
    // The five blanks of HTML; a vertical tab is none of them and stays part of a name or value.
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// The named references an address or a style could be spelled with; any other name makes the
// value unreadable here, and the attribute goes.
std::optional<char32_t> namedReference(QByteArrayView name)
{
    static const struct {
        const char *name;
        char32_t character;
    } references[] = {
        { "amp", U'&' }, { "lt", U'<' }, { "gt", U'>' }, { "quot", U'"' }, { "apos", U'\'' },
        { "colon", U':' }, { "Tab", U'\t' }, { "NewLine", U'\n' }, { "lpar", U'(' }, { "rpar", U')' },
        { "sol", U'/' }, { "bsol", U'\\' }, { "commat", U'@' }, { "nbsp", U'\u00A0' }, { "period", U'.' },
        { "comma", U',' }, { "excl", U'!' }, { "num", U'#' }, { "percnt", U'%' }, { "plus", U'+' },
        { "equals", U'=' }, { "quest", U'?' }, { "lowbar", U'_' }, { "semi", U';' }, { "dollar", U'$' },
        { "ast", U'*' }, { "lsqb", U'[' }, { "rsqb", U']' }, { "lcub", U'{' }, { "rcub", U'}' },
        { "verbar", U'|' }, { "grave", U'`' }, { "Hat", U'^' },
    };
    // Case counts, as in HTML: "Tab" is known and "TAB" is not, so an address holding "&TAB;"
    // costs the whole attribute.
    for (const auto &reference : references) {
        if (name == QByteArrayView(reference.name))
            return reference.character;
    }
    return std::nullopt;
}

// An attribute value with its character references read, as a browser reads it before it looks
// at the address or the style; nothing when a reference is not one this reader knows.
std::optional<QString> decodedValue(QByteArrayView raw)
{
    if (!raw.contains('&'))
        return QString::fromUtf8(raw);
    QString out;
    qsizetype i = 0;
    qsizetype copied = 0;
    while (i < raw.size()) {
        if (raw[i] != '&') {
            ++i;
            continue;
        }
        // `copied` is the start of the bytes not yet in `out`. Slices are cut at an ASCII "&", so
        // no UTF-8 sequence is split between two conversions.
        out += QString::fromUtf8(raw.sliced(copied, i - copied));
        qsizetype j = i + 1;
        if (j < raw.size() && raw[j] == '#') {
            ++j;
            const bool hex = j < raw.size() && (raw[j] == 'x' || raw[j] == 'X');
            if (hex)
                ++j;
            const qsizetype digits = j;
            char32_t value = 0;
            while (j < raw.size() && (hex ? std::isxdigit(uchar(raw[j])) : std::isdigit(uchar(raw[j])))) {
                const char c = asciiLower(raw[j]);
                // In "&#x3A;" the digits are 3 and 10, giving 3 * 16 + 10 = 58, the colon; "&#58;"
                // gives the same.
                const char32_t digit = c <= '9' ? char32_t(c - '0') : char32_t(c - 'a' + 10);
                // The value stops growing once past 0x10FFFF, the end of Unicode, so 32 bits
                // cannot overflow. Otherwise "&#x10000003A;" would wrap round to 0x3A, a colon.
                value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + digit;
                ++j;
            }
            // Without a digit this is no reference: the "&" is taken as text and the scan goes on
            // from the "#".
            if (j == digits) {
                out += u'&';
                copied = i = i + 1;
                continue;
            }
            // The semicolon is optional after digits, so "&#58" spells a colon too.
            if (j < raw.size() && raw[j] == ';')
                ++j;
            // Zero, surrogates and values past Unicode become the replacement character, as in
            // HTML. A zero kept as it is would also end the C string that keepsPieceAttribute()
            // passes on.
            if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                value = 0xFFFD;
            out += QString::fromUcs4(&value, 1);
            copied = i = j;
            continue;
        }
        while (j < raw.size() && isAsciiAlnum(raw[j]))
            ++j;
        if (j == i + 1) {
            out += u'&';
            copied = i = i + 1;
            continue;
        }
        if (j < raw.size() && raw[j] == ';') {
            const std::optional<char32_t> character = namedReference(raw.sliced(i + 1, j - i - 1));
            if (!character)
                return std::nullopt;
            out += QString::fromUcs4(&*character, 1);
            copied = i = j + 1;
            continue;
        }
        // Without its ";" a name is read only when it is one of the old names, none of which
        // spells a letter, a colon or a bracket; kept as written.
        copied = i;
        // Copying resumes at the "&" itself, so "?a=1&b=2" comes back unchanged.
        i = j;
    }
    out += QString::fromUtf8(raw.sliced(copied));
    return out;
}

// Text of a piece: "<" and ">" as references, an "&" that starts no reference too.
void appendPieceText(QByteArray &out, const char *text, size_t length)
{
    // A piece still carries its references as written, and escaping their "&" again would make
    // them show as source. So "a & b" becomes "a &amp; b" while "&copy;" passes unchanged.
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&' && !(i + 1 < length && (text[i + 1] == '#' || isAsciiAlnum(text[i + 1]))))
            out += "&amp;";
        else
            out += c;
    }
}

// The name is owned and lower-cased; the value is a view of the bytes as written, references
// included, and is valid no longer than the piece.
struct PieceAttribute {
    QByteArray name;
    QByteArrayView value;
};

// One tag from "<" (or "</") to its ">", read as an HTML5 tokenizer reads it; false when the piece
// ends inside it.
bool readTag(const char *text, size_t length, size_t &at, QByteArray &name, std::vector<PieceAttribute> &attributes)
{
    // `at` comes in at the first letter of the name and moves past the ">" only on success. `name`
    // and `attributes` are appended to, so the caller must clear them before each tag.
    size_t i = at;
    while (i < length && !isTagSpace(text[i]) && text[i] != '/' && text[i] != '>')
        name += asciiLower(text[i++]);
    while (true) {
        while (i < length && (isTagSpace(text[i]) || text[i] == '/'))
            ++i;
        if (i >= length)
            return false;
        if (text[i] == '>') {
            at = i + 1;
            return true;
        }
        PieceAttribute attribute;
        // One character is taken without a test, so a stray "=" starts a name, as in HTML5, and
        // each round moves forward.
        attribute.name += asciiLower(text[i++]);
        while (i < length && !isTagSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=')
            attribute.name += asciiLower(text[i++]);
        // Looks past blanks for a "=". When none comes, `i` stays right behind the name and the
        // next round skips the blanks, so "checked disabled" gives two names with empty values.
        size_t k = i;
        while (k < length && isTagSpace(text[k]))
            ++k;
        if (k < length && text[k] == '=') {
            ++k;
            while (k < length && isTagSpace(text[k]))
                ++k;
            if (k >= length)
                return false;
            if (text[k] == '"' || text[k] == '\'') {
                // Inside quotes a ">" does not end the tag: <a title="1>2"> ends at the second
                // one.
                const char quote = text[k];
                const size_t start = ++k;
                while (k < length && text[k] != quote)
                    ++k;
                if (k >= length)
                    return false;
                attribute.value = QByteArrayView(text + start, qsizetype(k - start));
                i = k + 1;
            } else {
                // An unquoted value runs to a blank or a ">", so "href=a/b" keeps its slash and
                // "href=>" has an empty value.
                const size_t start = k;
                while (k < length && !isTagSpace(text[k]) && text[k] != '>')
                    ++k;
                attribute.value = QByteArrayView(text + start, qsizetype(k - start));
                i = k;
            }
        }
        // In HTML the first of two attributes with one name counts. Later ones are dropped here,
        // so the value that is judged is also the one a browser would use.
        bool repeated = false;
        for (const PieceAttribute &earlier : attributes)
            repeated = repeated || earlier.name == attribute.name;
        if (!repeated)
            attributes.push_back(std::move(attribute));
    }
}

bool keepsPieceAttribute(GumboTag tag, const PieceAttribute &attribute)
{
    // The value is decoded only to be judged; allowListPiece() writes it as it stood. Other names
    // pass or fail by name alone, so an empty string does for their value. Read as Latin-1, a name
    // with bytes beyond ASCII cannot equal one on the list.
    const QString name = QString::fromLatin1(attribute.name);
    if (name == u"href" || name == u"src" || name == u"style") {
        const std::optional<QString> value = decodedValue(attribute.value);
        return value && keepsAttribute(tag, name, value->toUtf8().constData());
    }
    return keepsAttribute(tag, name, "");
}

void appendAttributeValue(QByteArray &out, QByteArrayView value)
{
    // The "&" stays, since the value still holds its references and "&amp;" would turn into
    // "&amp;amp;". A bare quote can come from a value written in single quotes, and would end the
    // new one early.
    for (char c : value) {
        if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
}

constexpr size_t kNotFound = size_t(-1);

// Where a "<!" or "<?" declaration ends: after its ">".
size_t declarationEnd(const char *text, size_t length, size_t at)
{
    // `at` may equal `length`, as for a piece that ends in "</"; the search then covers no bytes.
    // Without a ">" the rest of the piece belongs to the declaration and goes with it.
    const void *close = std::memchr(text + at, '>', length - at);
    return close ? size_t(static_cast<const char *>(close) - text) + 1 : length;
}

// Where a comment whose body starts at `at` ends, as HTML5 reads it ("-->", "--!>", or at once
// "<!-->" and "<!--->"), with its body's end in `bodyEnd`; kNotFound when the piece ends first.
size_t commentEnd(const char *text, size_t length, size_t at, size_t &bodyEnd)
{
    bodyEnd = at;
    if (at < length && text[at] == '>')
        return at + 1;
    if (at + 1 < length && text[at] == '-' && text[at + 1] == '>')
        return at + 2;
    // Moves on by one character, not by a pair of dashes: in "a--->" the first pair fails, the
    // next one matches, and the body is "a-".
    for (size_t i = at; i + 2 < length; ++i) {
        if (text[i] != '-' || text[i + 1] != '-')
            continue;
        bodyEnd = i;
        if (text[i + 2] == '>')
            return i + 3;
        if (i + 3 < length && text[i + 2] == '!' && text[i + 3] == '>')
            return i + 4;
    }
    return kNotFound;
}

} // namespace

QByteArray QHHTMLSanitizer::allowListPiece(const char *text, size_t length)
{
    QByteArray out;
    out.reserve(qsizetype(length) + 16);
    // `textStart` is where text not yet written begins, `i` where the search for the next "<" goes
    // on. They move together, and each branch below must leave both behind what it has written or
    // dropped.
    size_t textStart = 0;
    size_t i = 0;
    QByteArray name;
    std::vector<PieceAttribute> attributes;
    while (i < length) {
        const void *open = std::memchr(text + i, '<', length - i);
        if (!open)
            break;
        const size_t at = size_t(static_cast<const char *>(open) - text);
        const size_t next = at + 1;
        appendPieceText(out, text + textStart, at - textStart);
        textStart = i = next;
        if (next >= length) {
            out += "&lt;";
            break;
        }
        if (text[next] == '!' && next + 2 < length && text[next + 1] == '-' && text[next + 2] == '-') {
            size_t bodyEnd = 0;
            const size_t end = commentEnd(text, length, next + 3, bodyEnd);
            if (end == kNotFound)
                return out; // an unclosed comment hides the rest, and it is dropped
            // A comment written back must end where it ended: nothing that could close it early.
            const QByteArrayView body(text + next + 3, qsizetype(bodyEnd - (next + 3)));
            if (!body.contains("--") && !body.contains('<') && !body.contains('>') && !body.startsWith('-')) {
                // The ending is always written as "-->", whichever form closed the comment;
                // "<!-->" thus becomes "<!---->".
                out += "<!--";
                out += body;
                out += "-->";
            }
            textStart = i = end;
            continue;
        }
        if (text[next] == '!' || text[next] == '?') {
            // Declarations and instructions are dropped.
            textStart = i = declarationEnd(text, length, next);
            continue;
        }
        const bool closing = text[next] == '/';
        const size_t nameStart = closing ? next + 1 : next;
        if (nameStart >= length || !isAsciiLetter(text[nameStart])) {
            if (closing) {
                // "</>" and "</" before anything but a letter open no tag and are dropped.
                textStart = i = declarationEnd(text, length, nameStart);
                continue;
            }
            // A "<" before a blank or digit is plain text. In "a < b" the "a " is already out,
            // "&lt;" follows, and " b" is written after the loop.
            out += "&lt;";
            continue;
        }
        name.clear();
        attributes.clear();
        size_t end = nameStart;
        // When the piece ends inside the tag, only the "<" is written and reading goes on right
        // behind it, so the would-be name and attributes come out as text.
        if (!readTag(text, length, end, name, attributes)) {
            out += "&lt;";
            continue;
        }
        const GumboTag tag = gumbo_tagn_enum(name.constData(), unsigned(name.size()));
        bool allowed = isAllowedTag(tag);
        // An input starts out refused and only a type of checkbox, in either case, admits it;
        // readTag() has kept at most one type. The value is compared undecoded, so "check&#98;ox"
        // is refused.
        if (allowed && tag == GUMBO_TAG_INPUT) {
            allowed = false;
            for (const PieceAttribute &attribute : attributes) {
                if (attribute.name == "type")
                    allowed = attribute.value.compare("checkbox", Qt::CaseInsensitive) == 0;
            }
        }
        if (!allowed) {
            // The "&" is escaped here too, unlike in the text around, so that references inside
            // the tag are shown as they were typed.
            appendEscaped(out, text + at, end - at, false);
        } else if (closing) {
            // No record of open elements is kept: an end tag is written even when the piece holds
            // no start tag for it.
            if (!isVoid(tag)) {
                out += "</";
                out += gumbo_normalized_tagname(tag);
                out += '>';
            }
        } else {
            out += '<';
            out += gumbo_normalized_tagname(tag);
            for (const PieceAttribute &attribute : attributes) {
                if (!keepsPieceAttribute(tag, attribute))
                    continue;
                out += ' ';
                out += attribute.name;
                out += "=\"";
                appendAttributeValue(out, attribute.value);
                out += '"';
            }
            out += isVoid(tag) ? " />" : ">";
        }
        textStart = i = end;
    }
    // Writes the text behind the last tag. After a "<" at the very end `textStart` equals `length`
    // and nothing is left.
    if (textStart < length)
        appendPieceText(out, text + textStart, length - textStart);
    return out;
}
