// Pictures and attachments in the rendered HTML: requested sizes, cleaned alt texts, links to
// attached files as chips, captioned figures, and web pictures held back.

#include "QHMarkdownToHTML.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Rendering/QHHTMLPasses.h"
#include "QHCore/Rendering/QHInlineImage.h"
#include "QHCore/Rendering/QHMarkupScan.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QUrl>

using QHHTMLPasses::escaped;
using QHHTMLPasses::replaceEach;
using QHMarkupScan::Value;

namespace {

// With only one side given, the other limit becomes none, so a stylesheet's cap on that side no
// longer shrinks the picture: width 300 alone gives "max-width:300px;max-height:none;". With
// neither side the result is empty, and applySizeFragments then writes no style attribute.
QString sizeStyle(const std::optional<qreal> &width, const std::optional<qreal> &height)
{
    // The cast drops the fraction, so 300.7 becomes "300", and keeps large values in plain digits,
    // where a real 1234567 would print as "1.23457e+06".
    const auto number = [](qreal value) { return QString::number(qint64(value)); };
    if (width && height)
        return QStringLiteral("max-width:") + number(*width) + QStringLiteral("px;max-height:") + number(*height)
            + QStringLiteral("px;");
    if (width)
        return QStringLiteral("max-width:") + number(*width) + QStringLiteral("px;max-height:none;");
    if (height)
        return QStringLiteral("max-height:") + number(*height) + QStringLiteral("px;max-width:none;");
    return {};
}

// The attributes after a picture's source or alt, without cmark-gfm's closing "/".
QString tagTail(QString tail)
{
    // Trimming first makes the slash the last character; the second trim removes the space that
    // stood before it. Callers write their own closing slash after what they append.
    tail = QHUnicode::trimmedWhitespace(tail);
    if (tail.endsWith(u'/'))
        tail.chop(1);
    return QHUnicode::trimmedWhitespace(tail);
}

// Size fragments and attachment links do not apply to these sources: a "#" or a file extension in
// them is part of the address.
bool isWebOrData(const QString &source)
{
    return source.startsWith(QStringLiteral("http://")) || source.startsWith(QStringLiteral("https://"))
        || source.startsWith(QStringLiteral("data:"));
}

// The value is still escaped markup, so callers write it back without escaping it again. No alt
// attribute gives none, which the callers treat like an empty alt.
std::optional<QString> altOf(QStringView tag)
{
    const std::optional<QStringView> alt = QHMarkupScan::altValue(tag);
    if (!alt)
        return std::nullopt;
    return alt->toString();
}

// "<img\s([^>]*?)src=\"([^\"]+)\"([^>]*)>"
std::optional<QHRegex::Match> pictureSource(QStringView text, qsizetype from)
{
    // Group 1 holds the attributes before the source, group 2 the source and group 3 the
    // attributes after it.
    return QHMarkupScan::pictureAttribute(text, from, QLatin1StringView("src=\""), Value::nonEmpty, true);
}

// The extension of a path's part before its first "#", lower-cased.
QString extensionBeforeFragment(const QString &path)
{
    const qsizetype hash = path.indexOf(u'#');
    return QHAttachmentTypes::extensionOf(hash < 0 ? path : path.left(hash));
}

// Whether any link could be an attachment's: one marked as such, or an "<a" whose href names a
// known attachment. A page of web and note links has none, and its links stay as they are.
bool mayLinkAttachment(const QString &html)
{
    // linkNonImageAttachments sets this mark on files whose extension is not in the known list,
    // which the check of the addresses below would miss.
    if (html.contains(QLatin1String("data-qh-attachment")))
        return true;
    const QLatin1String href("href=\"");
    for (qsizetype at = html.indexOf(QLatin1String("<a")); at >= 0; at = html.indexOf(QLatin1String("<a"), at + 2)) {
        qsizetype i = at + 2;
        // Without white space after the "a" this is another tag, such as "abbr". Only a link with
        // href as its first attribute is looked at, so the backlinks, which write their class
        // first, are passed over.
        if (i >= html.size() || !html.at(i).isSpace())
            continue;
        while (i < html.size() && html.at(i).isSpace())
            ++i;
        if (!QStringView(html).sliced(i).startsWith(href))
            continue;
        const qsizetype start = i + href.size();
        const qsizetype end = html.indexOf(u'"', start);
        // This skips an empty address as well as one without a closing quote, where the end is -1.
        if (end > start && QHMarkdownToHTML::knownAttachmentPath(html.sliced(start, end - start)))
            return true;
    }
    return false;
}

} // namespace

// Moves a size written after the "#" of a local picture's source into a style attribute and drops
// the fragment from the source. The other attributes stay in their order.
QString QHMarkdownToHTML::applySizeFragments(const QString &html)
{
    if (!html.contains(u'#') || !html.contains(QStringLiteral("<img")))
        return html;
    return replaceEach(html, pictureSource, [&](const QHRegex::Match &m) {
        const QString source = m.captured(html, 2);
        if (isWebOrData(source))
            return m.captured(html, 0);
        const QHInlineImageParser::SizeFragment fragment = QHInlineImageParser::splitSizeFragment(source);
        // A fragment that only hides sets no width or height, yet the tag is still rewritten below
        // so that its source loses the fragment.
        if (!fragment.width && !fragment.height && !fragment.isHidden)
            return m.captured(html, 0);
        const QString style = sizeStyle(fragment.width, fragment.height);
        return QStringLiteral("<img ") + m.captured(html, 1) + QStringLiteral("src=\"") + fragment.reference
            + QStringLiteral("\" ") + tagTail(m.captured(html, 3))
            + (style.isEmpty() ? QString() : QStringLiteral(" style=\"") + style + u'"') + QStringLiteral(" />");
    });
}

// Sizes written as qualifiers in the alt text of a picture in a table cell. It has to run before
// cleanImageAlts, which removes those qualifiers; here the alt is written back with them.
QString QHMarkdownToHTML::applyCellImageSizes(const QString &html)
{
    if (!html.contains(QStringLiteral("<td")) && !html.contains(QStringLiteral("<th")))
        return html;
    const auto pictureAlt = [](QStringView text, qsizetype from) {
        return QHMarkupScan::pictureAttribute(text, from, QLatin1StringView("alt=\""), Value::any, true);
    };
    QHMarkupScan::TableCells cells;
    const auto cell = [&](QStringView text, qsizetype from) { return cells.next(text, from); };
    return replaceEach(html, cell, [&](const QHRegex::Match &c) {
        const QString text = c.captured(html, 0);
        if (!text.contains(QStringLiteral("<img")))
            return text;
        // The inner matches are positions in the cell's own text, so their groups are read from
        // that string and not from the whole page.
        return replaceEach(text, pictureAlt, [&](const QHRegex::Match &m) {
            const QString alt = m.captured(text, 2);
            const QHInlineImageParser::Qualifiers qualifiers = QHInlineImageParser::parseQualifiers(alt);
            if (!qualifiers.width && !qualifiers.height)
                return m.captured(text, 0);
            const QString tail = tagTail(m.captured(text, 3));
            // The automatic height keeps the picture's proportions when the width limit makes it
            // smaller.
            return QStringLiteral("<img ") + m.captured(text, 1) + QStringLiteral("alt=\"") + alt + u'"'
                + (tail.isEmpty() ? QString() : u' ' + tail) + QStringLiteral(" style=\"")
                + sizeStyle(qualifiers.width, qualifiers.height) + QStringLiteral("height:auto;\" />");
        });
    });
}

QString QHMarkdownToHTML::cleanImageAlts(const QString &html)
{
    if (!html.contains(QStringLiteral("<img")))
        return html;
    const auto alt = [](QStringView text, qsizetype from) {
        // With false as the last argument, groups 1 and 3 hold the markup around the value, so
        // joining them restores the tag. The calls that pass true write the tag's opening and the
        // attribute name themselves.
        return QHMarkupScan::pictureAttribute(text, from, QLatin1StringView("alt=\""), Value::any, false);
    };
    return replaceEach(html, alt, [&](const QHRegex::Match &m) {
        const QString written = m.captured(html, 2);
        const QString cleaned = QHInlineImageParser::parseQualifiers(written).alt;
        if (cleaned == written)
            return m.captured(html, 0);
        return m.captured(html, 1) + cleaned + m.captured(html, 3);
    });
}

// An attached file that is no picture cannot show in an image tag, so the tag becomes a link,
// which applyAttachmentHandling then turns into a chip, plain text or a plain link. Known types
// are always converted, other extensions only with anyType.
QString QHMarkdownToHTML::linkNonImageAttachments(const QString &html, bool anyType)
{
    if (!html.contains(QStringLiteral("<img")))
        return html;
    return replaceEach(html, pictureSource, [&](const QHRegex::Match &m) {
        const QString source = m.captured(html, 2);
        const qsizetype hash = source.indexOf(u'#');
        const QString path = hash < 0 ? source : source.left(hash);
        // The readable name comes from the decoded path: "files/My%20Plan.pdf#300" gives "My
        // Plan.pdf".
        QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
        // Bytes that are not UTF-8 decode to replacement characters; the name is then taken from
        // the source as written.
        if (decoded.contains(QChar::ReplacementCharacter))
            decoded = source;
        const QString name = decoded.section(u'/', -1);
        const QString extension = QHAttachmentTypes::extensionOf(name);
        if (isWebOrData(source) || QHAttachmentTypes::images().contains(extension))
            return m.captured(html, 0);
        const bool known = QHAttachmentTypes::all().contains(extension);
        if (!anyType && !known)
            return m.captured(html, 0);
        // The tag is put together again without its source, so the alt is found on either side of
        // it.
        const QString alt
            = altOf(QStringLiteral("<img ") + m.captured(html, 1) + m.captured(html, 3) + u'>').value_or(QString());
        // The alt is markup already, while the decoded name is plain text and needs escaping.
        const QString label = alt.isEmpty() ? escaped(name) : alt;
        const QString marker = anyType && !known ? QStringLiteral(" data-qh-attachment=\"1\"") : QString();
        return QStringLiteral("<a href=\"") + source + u'"' + marker + u'>' + label + QStringLiteral("</a>");
    });
}

// The target without a trailing size or "hide" fragment, or none when it holds a ":", as an
// address with a scheme does. The file type is not checked here: "a.xyz#300x200" gives "a.xyz",
// and "a.pdf#page=2" comes back whole.
std::optional<QString> QHMarkdownToHTML::localAttachmentPath(const QString &target)
{
    static const QHRegex size(QStringLiteral("^\\d{1,5}(x\\d{1,5})?$"));
    if (target.contains(u':'))
        return std::nullopt;
    // The last "#" counts, so a file name may hold one itself: "a#b.pdf#hide" gives "a#b.pdf".
    const qsizetype hash = target.lastIndexOf(u'#');
    if (hash < 0)
        return target;
    const QString fragment = target.mid(hash + 1).toLower();
    if (fragment == u"hide" || size.matchesWhole(fragment))
        return target.left(hash);
    return target;
}

// The type is read before the first "#", but the returned path keeps a fragment that is no size,
// so a link to a place inside a document still leads there.
std::optional<QString> QHMarkdownToHTML::knownAttachmentPath(const QString &target)
{
    const std::optional<QString> path = localAttachmentPath(target);
    if (!path || !QHAttachmentTypes::all().contains(extensionBeforeFragment(*path)))
        return std::nullopt;
    return path;
}

// Runs after linkNonImageAttachments, so that files embedded as pictures are handled like files
// linked in the text.
QString QHMarkdownToHTML::applyAttachmentHandling(const QString &html, SharingOptions::AttachmentHandling handling)
{
    if (!html.contains(QStringLiteral("<a ")) || !mayLinkAttachment(html))
        return html;
    QHMarkupScan::AttachmentLinks links;
    const auto link = [&](QStringView text, qsizetype from) { return links.next(text, from); };
    return replaceEach(html, link, [&](const QHRegex::Match &m) {
        const QString whole = m.captured(html, 0);
        // Groups 2 and 3 are set for a link that fills its paragraph, groups 4 and 5 for one
        // within other text.
        const bool block = m.group(2).location >= 0;
        const QString target = m.captured(html, block ? 2 : 4);
        const QString label = m.captured(html, block ? 3 : 5);
        // A marked link is an attachment whatever its extension; an unmarked one must have a known
        // type.
        const std::optional<QString> path = whole.contains(QStringLiteral("data-qh-attachment"))
            ? localAttachmentPath(target)
            : knownAttachmentPath(target);
        if (!path)
            return whole;
        switch (handling) {
        case SharingOptions::AttachmentHandling::chip:
            return attachmentChip(*path, label, block);
        case SharingOptions::AttachmentHandling::strip:
            // A link alone in its paragraph goes with the paragraph; within a sentence its words
            // stay, so that the sentence still reads.
            return block ? QString() : label;
        case SharingOptions::AttachmentHandling::keepLinks:
            break;
        }
        // The link is written anew, which drops the mark and a size fragment.
        const QString plain
            = QStringLiteral("<a href=\"") + *path + QStringLiteral("\">") + label + QStringLiteral("</a>");
        return block ? QStringLiteral("<p>") + plain + QStringLiteral("</p>") : plain;
    });
}

// The address and the name must arrive as escaped markup, since they are written as they are. A
// card is the form for a link with a paragraph of its own.
QString QHMarkdownToHTML::attachmentChip(const QString &href, const QString &name, bool card)
{
    const QString extension = QHAttachmentTypes::extensionOf(href).toUpper();
    // "report.pdf" gets the badge "PDF".
    const QString badge = extension.isEmpty() ? QStringLiteral("FILE") : escaped(extension);
    const QString chip = QStringLiteral("<a class=\"")
        + (card ? QStringLiteral("qh-attachment qh-attachment-card") : QStringLiteral("qh-attachment"))
        + QStringLiteral("\" href=\"") + href + QStringLiteral("\"><span class=\"qh-attachment-badge\">") + badge
        + QStringLiteral("</span><span class=\"qh-attachment-name\">") + name + QStringLiteral("</span></a>");
    return card ? QStringLiteral("<p>") + chip + QStringLiteral("</p>") : chip;
}

// Comes last in htmlBody, when the alts have lost their size qualifiers and can be shown to the
// reader as captions.
QString QHMarkdownToHTML::captionImages(const QString &html)
{
    if (!html.contains(QStringLiteral("<img")))
        return html;
    return replaceEach(html, QHMarkupScan::lonePicture, [&](const QHRegex::Match &m) {
        const QString tag = m.captured(html, 1);
        const QString alt = altOf(tag).value_or(QString());
        if (alt.isEmpty())
            return m.captured(html, 0);
        return QStringLiteral("<figure class=\"qh-figure\">") + tag + QStringLiteral("<figcaption>") + alt
            + QStringLiteral("</figcaption></figure>");
    });
}

// The link leads to the fixed blocked address and the picture's own address is dropped, so the
// page has nothing to fetch for it.
QString QHMarkdownToHTML::blockWebImages(const QString &html)
{
    if (!html.contains(QStringLiteral("<img")))
        return html;
    const auto web = [](QStringView text, qsizetype from) {
        return QHMarkupScan::pictureAttribute(text, from, QLatin1StringView("src=\""), Value::web, true);
    };
    return replaceEach(html, web, [&](const QHRegex::Match &m) {
        const QString tag = m.captured(html, 0);
        QString label = altOf(tag).value_or(QString());
        // In a captioned figure the caption already shows the alt, so the fixed words stand in for
        // it and the same text does not appear twice. They also serve a picture without an alt.
        if (label.isEmpty() || QStringView(html).sliced(m.range().end()).startsWith(QStringLiteral("<figcaption")))
            label = QStringLiteral("Web image not loaded");
        return QStringLiteral("<a href=\"") + blockedImageURL() + QStringLiteral("\" class=\"qh-web-image-blocked\">")
            + label + QStringLiteral("</a>");
    });
}
