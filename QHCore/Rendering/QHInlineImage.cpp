/*
 * Finds the pictures and document links of a paragraph with their size and hide marks, and works
 * out the size, cache key and byte cost of a drawn picture. parseAll collects the code spans,
 * scans the text for pictures and again for links, drops references that touch a span, turns the
 * rest into images and sorts them by location. Parsing a lone reference takes the same path on the
 * trimmed paragraph. The layout rules work from their arguments alone.
 */
#include "QHInlineImage.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Unicode White_Space: what "\s" matches in our regular expressions.
bool isSpace(char16_t u)
{
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680
        || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

// The first index at or after `from` whose unit the predicate accepts, -1 when there is none.
// Asked with `from` never decreasing, the whole text is read at most once.
class ForwardSearch {
public:
    ForwardSearch(const QString &text, std::function<bool(char16_t)> accepts)
        : m_text(text)
        , m_accepts(std::move(accepts))
    {
    }

    qsizetype next(qsizetype from)
    {
        // A remembered hit at or past `from` is still the nearest, as the scan that found it
        // started no later. With hits at 3 and 9, asking from 0 reads up to 3, from 2 reuses it,
        // and from 4 reads on to 9.
        if (m_exhausted || (m_hit >= 0 && m_hit >= from))
            return m_exhausted ? -1 : m_hit;
        for (qsizetype i = from; i < m_text.size(); ++i) {
            if (m_accepts(m_text[i].unicode())) {
                m_hit = i;
                return i;
            }
        }
        m_exhausted = true;
        return -1;
    }

private:
    // Held by reference: the text must outlive the search and stay unchanged, or the remembered
    // hit goes stale.
    const QString &m_text;
    std::function<bool(char16_t)> m_accepts;
    qsizetype m_hit = -1;
    bool m_exhausted = false;
};

struct Reference {
    QHRange range;
    QHRange bracketText;
    QHRange target;
};

// The references "[bracket](target)" of a text, left to right and not overlapping, as the
// expression «\[([^\]]*)\]\(([^)\s]+)\)» finds them (with "!" before the "[" for pictures, and
// without one for links): the bracket text holds no "]", the target no ")" and no white space.
// Each opening looks up the next closer in a table read once, not by reading on to the end.
QList<Reference> references(const QString &text, bool pictures)
{
    QList<Reference> out;
    ForwardSearch closeBracket(text, [](char16_t u) { return u == u']'; });
    ForwardSearch targetEnd(text, [](char16_t u) { return u == u')' || isSpace(u); });
    const qsizetype n = text.size();
    const qsizetype prefix = pictures ? 2 : 1;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = text.indexOf(pictures ? QStringLiteral("![") : QStringLiteral("["), i);
        if (open < 0)
            break;
        // Steps past the opening's first character only, so that when this try fails an opening
        // further inside still gets its turn.
        i = open + 1;
        if (!pictures && open > 0 && text[open - 1] == u'!')
            continue;
        const qsizetype close = closeBracket.next(open + prefix);
        if (close < 0)
            break; // no later opening has a "]" either
        if (close + 1 >= n || text[close + 1] != u'(')
            continue;
        const qsizetype end = targetEnd.next(close + 2);
        if (end < 0)
            break; // no later target can end either
        if (end == close + 2 || text[end] != u')')
            continue;
        // In "[a] [b](c)" the opening at 0 fails, as no "(" follows its "]". The one at 4 closes
        // at 6 and its target ends at 9, giving the range {4, 6}, bracket text {5, 1} and target
        // {8, 1}.
        out.append(Reference {
            { open, end + 1 - open }, { open + prefix, close - open - prefix }, { close + 2, end - close - 2 } });
        i = end + 1;
    }
    return out;
}

const QHRegex &sizeExpression()
{
    // Five digits at most, so "100000" is no size; nor is "300x", as an "x" needs its height.
    static const QHRegex expression(QStringLiteral("^\\s*(\\d{1,5})\\s*(?:x\\s*(\\d{1,5}))?\\s*$"));
    return expression;
}

// A size's number; none unless it reads as a number above 0 (digits of other scripts match the
// expression but do not read).
std::optional<qreal> positiveNumber(const QString &subject, const QHRegex::Match &match, int group)
{
    const QHRange range = match.group(group);
    if (range.location < 0)
        return std::nullopt;
    bool ok = false;
    const double value = QStringView(subject).mid(range.location, range.length).toDouble(&ok);
    if (!ok || !(value > 0))
        return std::nullopt;
    return value;
}

struct Size {
    qreal width = 0;
    std::optional<qreal> height;
};

// "300" or "300x200", white space allowed around each part.
std::optional<Size> readSize(const QString &text)
{
    const QHRegex &expression = sizeExpression();
    if (!expression.isValid())
        return std::nullopt;
    const std::optional<QHRegex::Match> match = expression.firstMatch(text);
    if (!match)
        return std::nullopt;
    const std::optional<qreal> width = positiveNumber(text, *match, 1);
    if (!width)
        return std::nullopt;
    // A zero height is dropped and the width stands: "300x0" reads as width 300 alone, while
    // "0x200" is no size at all.
    return Size { *width, positiveNumber(text, *match, 2) };
}

// The document a link points to, when its target names an attachment file of the collection.
std::optional<QHInlineImage> documentLink(const QString &target, const QString &bracketText)
{
    if (target.contains(u':'))
        return std::nullopt;
    const qsizetype hash = target.lastIndexOf(u'#');
    if (hash == 0)
        return std::nullopt;
    // Tested without the fragment: "files/report.pdf#page=2" is judged as "files/report.pdf",
    // though its reference keeps the page.
    if (!QHAttachmentTypes::isAttachable(hash < 0 ? target : target.left(hash)))
        return std::nullopt;
    const QHInlineImageParser::SizeFragment fragment = QHInlineImageParser::splitSizeFragment(target);
    QHInlineImage image;
    image.reference = fragment.reference;
    image.alt = bracketText;
    image.requestedWidth = fragment.width;
    image.requestedHeight = fragment.height;
    image.isHidden = fragment.isHidden;
    image.isDocumentLink = true;
    return image;
}

// Drops the references that touch a code span; both lists run in text order.
QList<Reference> outsideCode(const QList<Reference> &found, const QList<QHRange> &spans)
{
    QList<Reference> out;
    qsizetype s = 0;
    for (const Reference &reference : found) {
        // A span that ends before this reference cannot touch a later one, so the index never goes
        // back.
        while (s < spans.size() && spans[s].end() <= reference.range.location)
            ++s;
        if (s < spans.size() && spans[s].location < reference.range.end())
            continue;
        out.append(reference);
    }
    return out;
}

} // namespace

QHInlineImage QHInlineImage::resolved(const QString &newReference) const
{
    QHInlineImage image = *this;
    image.reference = newReference;
    return image;
}

QHInlineImage QHInlineImage::withRequestedWidth(qreal width) const
{
    QHInlineImage image = *this;
    image.requestedWidth = width;
    return image;
}

QList<QHRange> QHInlineImageParser::codeSpans(const QString &text)
{
    QList<QHRange> spans;
    const qsizetype n = text.size();
    const auto runEnd = [&](qsizetype from) {
        while (from < n && text[from] == u'`')
            ++from;
        return from;
    };
    qsizetype i = text.indexOf(u'`');
    while (i >= 0 && i < n) {
        const qsizetype j = runEnd(i);
        const qsizetype length = j - i;
        qsizetype closeEnd = -1;
        // Steps over runs of another length whole. In "``a`b``" the run of two at 0 passes the
        // single backtick at 3 and closes with the run at 5, giving the span {0, 7}.
        for (qsizetype k = text.indexOf(u'`', j); k >= 0; k = text.indexOf(u'`', k)) {
            const qsizetype end = runEnd(k);
            if (end - k == length) {
                closeEnd = end;
                break;
            }
            k = end;
        }
        // Stopping also keeps the cost linear; going on could reread the rest of the text for each
        // run without a partner.
        if (closeEnd < 0)
            break;
        spans.append({ i, closeEnd - i });
        i = text.indexOf(u'`', closeEnd);
    }
    return spans;
}

QHInlineImageParser::Qualifiers QHInlineImageParser::parseQualifiers(const QString &bracketText)
{
    Qualifiers qualifiers;
    QString current = bracketText;
    // "cat|300x200|hide" loses "hide", then the size, and leaves "cat". In "a|b|300" the segment
    // "b" ends the loop, so the alt text is "a|b".
    for (qsizetype bar = current.lastIndexOf(u'|'); bar >= 0; bar = current.lastIndexOf(u'|')) {
        const QString segment = current.mid(bar + 1);
        if (QHUnicode::trimmedWhitespace(segment).toLower() == QLatin1String("hide")) {
            qualifiers.isHidden = true;
        } else {
            const std::optional<Size> size = readSize(segment);
            if (!size)
                break;
            // Both numbers come from one segment: "|100x50|300" gives width 300 and no height, yet
            // the passed-over size is still cut from the text.
            if (!qualifiers.width) {
                qualifiers.width = size->width;
                qualifiers.height = size->height;
            }
        }
        current.truncate(bar);
    }
    qualifiers.alt = QHUnicode::trimmedWhitespace(current);
    return qualifiers;
}

QHInlineImageParser::SizeFragment QHInlineImageParser::splitSizeFragment(const QString &target)
{
    const SizeFragment unchanged { target, std::nullopt, std::nullopt, false };
    const qsizetype hash = target.lastIndexOf(u'#');
    // A "#" at the very start stays, since cutting there would leave an empty reference.
    if (hash <= 0)
        return unchanged;
    const QString base = target.left(hash);
    const QString fragment = target.mid(hash + 1).toLower();
    if (fragment == QLatin1String("hide"))
        return { base, std::nullopt, std::nullopt, true };
    if (const std::optional<Size> size = readSize(fragment))
        return { base, size->width, size->height, false };
    return unchanged;
}

QList<QHInlineImageParser::Match> QHInlineImageParser::parseAll(const QString &paragraphText)
{
    if (!paragraphText.contains(u'['))
        return {};
    const QList<QHRange> spans = codeSpans(paragraphText);
    const auto text = [&](QHRange range) { return paragraphText.mid(range.location, range.length); };

    QList<Match> matches;
    for (const Reference &found : outsideCode(references(paragraphText, true), spans)) {
        const Qualifiers qualifiers = parseQualifiers(text(found.bracketText));
        const SizeFragment fragment = splitSizeFragment(text(found.target));
        QHInlineImage image;
        image.reference = fragment.reference;
        image.alt = qualifiers.alt;
        // The bracket text wins over the fragment, for width and height separately:
        // "![a|300](b.png#100x50)" asks for width 300 and height 50.
        image.requestedWidth = qualifiers.width ? qualifiers.width : fragment.width;
        image.requestedHeight = qualifiers.height ? qualifiers.height : fragment.height;
        image.isHidden = qualifiers.isHidden || fragment.isHidden;
        matches.append(Match { image, found.range });
    }
    // A link's bracket text is not read for qualifiers: "|300" stays in its alt text, and only the
    // fragment sets a size or hides it.
    for (const Reference &found : outsideCode(references(paragraphText, false), spans)) {
        if (std::optional<QHInlineImage> image = documentLink(text(found.target), text(found.bracketText)))
            matches.append(Match { *image, found.range });
    }
    std::stable_sort(matches.begin(), matches.end(),
        [](const Match &a, const Match &b) { return a.range.location < b.range.location; });
    return matches;
}

std::optional<QHInlineImage> QHInlineImageParser::parse(const QString &paragraphText)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(paragraphText);
    const QList<Match> matches = parseAll(trimmed);
    // The match must cover the whole trimmed text: "![a](b.png) x" has one match of 11 units out
    // of 13, so the result is none.
    if (matches.size() != 1 || matches.first().range != QHRange { 0, trimmed.size() })
        return std::nullopt;
    return matches.first().image;
}

QSizeF QHInlineImageLayoutRules::fittedSize(QSizeF intrinsic, const QHInlineImage &image, qreal availableWidth)
{
    const qreal w0 = intrinsic.width();
    const qreal h0 = intrinsic.height();
    // The negated comparisons also catch a size that is not a number, and keep zero out of the
    // division below.
    if (!(w0 > 0) || !(h0 > 0))
        return { availableWidth, placeholderHeight };
    const qreal aspect = h0 / w0;
    if (image.requestedWidth) {
        const qreal width = std::max<qreal>(std::min(availableWidth, *image.requestedWidth), 1);
        // A given height is kept even when the width was cut to fit: 300x200 within 250 gives
        // 250x200. With width 300 alone, a 400x200 picture gives 250x125.
        if (image.requestedHeight)
            return { width, *image.requestedHeight };
        return { width, width * aspect };
    }
    // The parser sets no height without a width, so only images filled in otherwise come here. A
    // 400x200 picture at height 100 becomes 200x100, or 150x75 within 150.
    if (image.requestedHeight) {
        const qreal width = std::min(availableWidth, *image.requestedHeight / aspect);
        return { width, width * aspect };
    }
    // The cap only shrinks: an audio picture of 96x24 comes out as 48x12, and one 40 wide keeps
    // its width.
    const qreal cap = QHAttachmentTypes::isAudio(image.reference) && w0 > audioWidth ? audioWidth : w0;
    const qreal width = std::max<qreal>(std::min(availableWidth, cap), 1);
    return { width, width * aspect };
}

QString QHInlineImageLayoutRules::bitmapKey(const QString &reference, QSizeF size, int generation)
{
    // Rounding gives widths 299.6 and 300.2 the same key; a changed generation gives the same
    // picture and size a new one.
    return reference + u'|' + QString::number(std::llround(size.width())) + u'x'
        + QString::number(std::llround(size.height())) + u'|' + QString::number(generation);
}

qint64 QHInlineImageLayoutRules::bitmapCost(QSizeF pixelSize, qreal scale)
{
    // Each side counts as at least one pixel, so an empty size still costs 4 bytes. 300x200 at
    // scale 2 is 600 by 400 pixels, or 960000 bytes.
    return static_cast<qint64>(
        std::max<qreal>(1, pixelSize.height() * scale) * std::max<qreal>(1, pixelSize.width() * scale) * 4);
}
