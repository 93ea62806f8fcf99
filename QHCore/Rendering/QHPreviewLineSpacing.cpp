/*
 * Turns spacing numbers into CSS and scripts, and rewrites paragraph HTML so that a gap can apply
 * between soft-broken lines. The gap travels as a custom property that the rule for split lines
 * reads, so a shown page needs just a new property value. The line height travels as the text of a
 * style element, which a script replaces by id. Splitting works on UTF-8 bytes: it finds plain
 * paragraphs, asks a small tag scanner for their breaks and copies the rest through as it was.
 */
#include "QHPreviewLineSpacing.h"

#include "QHPreviewCSS.h"
#include "QHPreviewFonts.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

qint64 wholePixels(double gap)
{
    // NaN needs its own test because it compares false with 0 and would otherwise reach the
    // integer cast, which has no defined result for it.
    if (std::isnan(gap) || gap < 0)
        return 0;
    return static_cast<qint64>(std::round(gap));
}

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isVoidElement(const QByteArray &name)
{
    static const std::array<const char *, 13> names
        = { "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr" };
    return std::any_of(names.begin(), names.end(), [&](const char *n) { return name == n; });
}

struct Break {
    qsizetype start;
    qsizetype end;
};

// The breaks at the top level of a paragraph's content [from, to) of the bytes.
std::vector<Break> topLevelBreaks(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    // Depth counts the elements open at the current byte, and a break is recorded at depth 0:
    // "a<br><em>b<br>c</em><br>d" gives the first and third breaks, so the em element is never cut
    // in two. Comparing single bytes works in UTF-8 because '<' and '>' do not occur inside
    // multi-byte characters.
    std::vector<Break> breaks;
    int depth = 0;
    qsizetype i = from;
    while (i < to) {
        if (bytes[i] != '<') {
            ++i;
            continue;
        }
        // Tags inside a comment must not change the depth. A comment that does not close within
        // the paragraph ends the scan, and the breaks found so far are kept.
        if (to - i >= 4 && bytes.mid(i, 4) == "<!--") {
            const qsizetype close = bytes.indexOf("-->", i + 4);
            if (close < 0 || close + 3 > to)
                break;
            i = close + 3;
            continue;
        }
        const qsizetype gt = bytes.indexOf('>', i + 1);
        if (gt < 0 || gt >= to)
            break;
        qsizetype n = i + 1;
        const bool closing = n < gt && bytes[n] == '/';
        if (closing)
            ++n;
        QByteArray name;
        for (; n < gt && isAsciiAlnum(bytes[n]); ++n) {
            const char c = bytes[n];
            name.append(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
        }
        if (closing) {
            // A stray closing tag must not take the depth below 0, or later breaks at the top
            // level would no longer be seen as such.
            depth = std::max(0, depth - 1);
        } else if (name == "br") {
            if (depth == 0) {
                // One newline after the break belongs to it; left in place, it would open the next
                // line's paragraph.
                qsizetype end = gt + 1;
                if (end < to && bytes[end] == '\n')
                    ++end;
                breaks.push_back({ i, end });
            }
        } else if (!name.isEmpty() && !isVoidElement(name) && bytes[gt - 1] != '/') {
            // Void and self-closed tags are kept out of the count since no closing tag would bring
            // the depth down again.
            ++depth;
        }
        i = gt + 1;
    }
    return breaks;
}

} // namespace

QString QHPreviewLineSpacing::css(double gap)
{
    return QStringLiteral(":root { --qh-line-gap: ") + QString::number(wholePixels(gap)) + QStringLiteral("px; }\np.")
        + lineClass + QStringLiteral(" { margin-bottom: var(--qh-line-gap); }");
}

QString QHPreviewLineSpacing::setGapScript(double gap)
{
    // The property is set on the root element itself, where an inline value outranks the :root
    // rule of the style sheet.
    return QStringLiteral("document.documentElement.style.setProperty('--qh-line-gap', '")
        + QString::number(wholePixels(gap)) + QStringLiteral("px')");
}

double QHPreviewLineSpacing::lineHeightExtra(double lineSpacing, double editorFontSize)
{
    // Written as a negation so that a NaN font size also gives 0.
    if (!(editorFontSize > 0))
        return 0;
    // For example, spacing 7 at font size 16 gives (7 - 3) * 0.5 / 16 = 0.125, which makes the
    // body line height 1.825 and that of list items 1.725.
    return (lineSpacing - editorDefaultLineSpacing) * 0.5 / editorFontSize;
}

QString QHPreviewLineSpacing::lineHeightCSS(double extra)
{
    // Extras below half of the third decimal would vanish in the three decimals printed below.
    if (std::isnan(extra) || std::abs(extra) < 0.0005)
        return {};
    return QString::asprintf("body { line-height: %.3f; }\nli { line-height: %.3f; }",
        std::max(QHPreviewCSS::bodyLineHeight + extra, 1.0), std::max(QHPreviewCSS::listItemLineHeight + extra, 1.0));
}

QString QHPreviewLineSpacing::lineHeightStyleElement(double extra)
{
    // The element is written even when its CSS is empty, because the script can fill only an
    // element that exists.
    return QStringLiteral("<style id=\"") + lineHeightStyleID + QStringLiteral("\">\n") + lineHeightCSS(extra)
        + QStringLiteral("\n</style>");
}

QString QHPreviewLineSpacing::setLineHeightScript(double extra)
{
    return QHPreviewFonts::replaceTextScript(lineHeightStyleID, lineHeightCSS(extra));
}

QString QHPreviewLineSpacing::splittingLineBreaks(const QString &html)
{
    const QByteArray bytes = html.toUtf8();
    // Seven bytes is the length of "<p></p>", so shorter input holds no paragraph.
    if (bytes.size() < 7)
        return html;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 8);
    bool changed = false;
    qsizetype position = 0;
    while (position < bytes.size()) {
        // The exact match skips paragraphs with attributes, including the split lines themselves,
        // so a second pass leaves the output of the first alone.
        const qsizetype open = bytes.indexOf("<p>", position);
        if (open < 0)
            break;
        const qsizetype contentStart = open + 3;
        const qsizetype close = bytes.indexOf("</p>", contentStart);
        if (close < 0)
            break;
        out.append(bytes.constData() + position, open - position);
        // A paragraph that holds another is no note's HTML; split, its lines would hold a plain
        // paragraph that a second pass splits again.
        const bool nested = bytes.indexOf("<p>", contentStart) >= 0 && bytes.indexOf("<p>", contentStart) < close;
        const std::vector<Break> breaks = nested ? std::vector<Break>() : topLevelBreaks(bytes, contentStart, close);
        if (breaks.empty()) {
            out.append(bytes.constData() + open, close + 4 - open);
        } else {
            changed = true;
            qsizetype lineStart = contentStart;
            // "<p>a<br>\nb</p>" becomes a line paragraph with a, a newline and a plain paragraph
            // with b. The last line stays plain and so keeps the ordinary paragraph margin.
            for (const Break &b : breaks) {
                out.append("<p class=\"");
                out.append(lineClass.toUtf8());
                out.append("\">");
                out.append(bytes.constData() + lineStart, b.start - lineStart);
                out.append("</p>\n");
                lineStart = b.end;
            }
            out.append("<p>");
            out.append(bytes.constData() + lineStart, close - lineStart);
            out.append("</p>");
        }
        position = close + 4;
    }
    if (!changed)
        return html;
    // The tail starts after the last paragraph handled, and thus includes a "<p>" that never
    // closes.
    out.append(bytes.constData() + position, bytes.size() - position);
    return QString::fromUtf8(out);
}
