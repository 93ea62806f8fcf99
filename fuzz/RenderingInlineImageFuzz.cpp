// The picture and document reference parser over arbitrary text: every match lies inside the
// text in order, begins with "![" or "[" and ends with ")", sizes are positive, and on short
// texts the matches are exactly those the two reference expressions find outside inline code.

#include "QHCore/Rendering/QHInlineImage.h"
#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHPlatform/QHRegex.h"

#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "inline image fuzz: %s\n", what);
        std::abort();
    }
}

bool positive(const std::optional<qreal> &size)
{
    // An absent size passes. Zero, negative values and NaN fail the comparison, and infinity fails
    // the second test.
    return !size || (*size > 0 && std::isfinite(*size));
}

// What the two expressions find outside the code spans; document links only where the target
// names an attachment without a scheme.
QStringList expected(const QString &text, const QList<QHRange> &spans)
{
    static const QHRegex picture(QStringLiteral("!\\[([^\\]]*)\\]\\(([^)\\s]+)\\)"));
    // The lookbehind keeps a picture from being counted again as a link: without it, "![a](b.pdf)"
    // would also match from its second character.
    static const QHRegex link(QStringLiteral("(?<!\\!)\\[([^\\]]*)\\]\\(([^)\\s]+)\\)"));
    const auto outsideCode = [&](QHRange range) {
        for (const QHRange &span : spans) {
            // Ranges are half-open, so a match starting at 5 does not touch a span covering 0 to
            // 5, while a partial overlap is enough to drop the match.
            if (span.location < range.end() && range.location < span.end())
                return false;
        }
        return true;
    };
    QStringList out;
    for (const QHRegex::Match &m : picture.allMatches(text)) {
        if (outsideCode(m.range()))
            out << QStringLiteral("pic %1,%2").arg(m.range().location).arg(m.range().length);
    }
    for (const QHRegex::Match &m : link.allMatches(text)) {
        const QString target = m.captured(text, 2);
        // The part from the last "#" on is cut before the name is tested, so "a.pdf#x" is judged
        // as "a.pdf". A position of 0 would leave no name and is rejected.
        const qsizetype hash = target.lastIndexOf(u'#');
        if (outsideCode(m.range()) && !target.contains(u':') && hash != 0
            && QHAttachmentTypes::isAttachable(hash < 0 ? target : target.left(hash)))
            out << QStringLiteral("doc %1,%2").arg(m.range().location).arg(m.range().length);
    }
    // Pictures and links were gathered in two passes, while the parser reports them mixed. Sorting
    // both lists as text makes them comparable; the order itself is not numeric, "pic 10,6" coming
    // before "pic 2,6".
    out.sort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<QHInlineImageParser::Match> matches = QHInlineImageParser::parseAll(text);
    qsizetype previous = -1;
    QStringList found;
    for (const QHInlineImageParser::Match &match : matches) {
        const QHRange r = match.range;
        // Must come before the checks below, which read characters at both ends of the range and
        // need it to lie inside the text.
        require(r.location >= 0 && r.length >= 4 && r.end() <= text.size(), "match outside the text");
        // Compares starts alone, so this check by itself does not rule out overlapping matches.
        require(r.location >= previous, "matches out of order");
        previous = r.location;
        require(text.at(r.end() - 1) == u')', "match does not end with )");
        require(match.image.isDocumentLink ? text.at(r.location) == u'[' : text.mid(r.location, 2) == u"![",
            "match does not begin with its opener");
        require(!match.image.reference.isEmpty(), "empty reference");
        require(positive(match.image.requestedWidth) && positive(match.image.requestedHeight), "size not positive");
        // Whatever size the reference asks for, fitting a picture of ordinary proportions must not
        // collapse either side to zero.
        const QSizeF fitted = QHInlineImageLayoutRules::fittedSize({ 640, 480 }, match.image, 300);
        require(fitted.width() > 0 && fitted.height() > 0, "fitted size not positive");
        // The format has to stay the same as in expected(), since the two lists are compared as
        // strings.
        found
            << QStringLiteral("%1 %2,%3").arg(match.image.isDocumentLink ? "doc" : "pic").arg(r.location).arg(r.length);
    }
    // Each "[" can make the expressions scan on to the end of the text, so their cost grows
    // roughly with the square of its length; the limit keeps long inputs quick.
    if (text.size() <= 256) {
        found.sort();
        require(found == expected(text, QHInlineImageParser::codeSpans(text)), "matches differ from the expressions");
    }
    // With at most one match any parsed result passes; with several, the single result must still
    // name a target.
    if (const std::optional<QHInlineImage> single = QHInlineImageParser::parse(text))
        require(matches.size() <= 1 || !single->reference.isEmpty(), "single reference without a target");
    const QHInlineImageParser::Qualifiers qualifiers = QHInlineImageParser::parseQualifiers(text);
    require(positive(qualifiers.width) && positive(qualifiers.height), "qualifier size not positive");
    const QHInlineImageParser::SizeFragment fragment = QHInlineImageParser::splitSizeFragment(text);
    // The reference has to be an unaltered prefix of the target, so splitting may cut the end off
    // but not rewrite what stays.
    require(text.startsWith(fragment.reference), "fragment reference is not the target's start");
    return 0;
}
