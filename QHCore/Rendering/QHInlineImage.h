#pragma once
// Pictures and attached documents written into a paragraph as Markdown references, with size and
// hide qualifiers ("![cat|300x200|hide](cat.png)", "![cat](cat.png#300)",
// "[report](files/report.pdf#hide)"), and how the editor fits and caches their pictures.
// Pure functions of their arguments; any thread may use them.

#include "QHPlatform/QHRange.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

struct QHInlineImage {
    // The target as written, without a recognised "#" fragment.
    QString reference;
    // Pictures: the bracket text without qualifiers, trimmed of white space other than line
    // breaks. Document links: the bracket text as written.
    QString alt;
    std::optional<qreal> requestedWidth;
    std::optional<qreal> requestedHeight;
    // A plain link to an attachment file rather than a picture.
    bool isDocumentLink = false;
    // The reference carries "hide": the editor does not draw it.
    bool isHidden = false;

    QHInlineImage resolved(const QString &reference) const;
    // Only the width changes; a requested height stays.
    QHInlineImage withRequestedWidth(qreal width) const;

    friend bool operator==(const QHInlineImage &, const QHInlineImage &) = default;
};

namespace QHInlineImageParser {

struct Match {
    QHInlineImage image;
    // The whole reference in the paragraph, in UTF-16 units.
    QHRange range;

    friend bool operator==(const Match &, const Match &) = default;
};

struct Qualifiers {
    QString alt;
    std::optional<qreal> width;
    std::optional<qreal> height;
    bool isHidden = false;

    friend bool operator==(const Qualifiers &, const Qualifiers &) = default;
};

struct SizeFragment {
    QString reference;
    std::optional<qreal> width;
    std::optional<qreal> height;
    bool isHidden = false;

    friend bool operator==(const SizeFragment &, const SizeFragment &) = default;
};

// Every picture and document-link reference outside inline code, by location. Costs time linear
// in the text, even for a line of thousands of openings without a closer.
QList<Match> parseAll(const QString &paragraphText);
// The reference when the paragraph, trimmed, is that reference and nothing else.
std::optional<QHInlineImage> parse(const QString &paragraphText);
// A "#hide", "#300" or "#300x200" ending of a target, case-insensitively; any other fragment
// (a page anchor) leaves the target whole.
SizeFragment splitSizeFragment(const QString &target);
// "|hide" and "|300x200" segments at the end of a picture's bracket text, read from the right;
// the rightmost size wins and the first other segment ends them.
Qualifiers parseQualifiers(const QString &bracketText);
// The inline code spans that keep references from counting: a backtick run up to the next run
// of the same length. After a run without a partner nothing further is a span.
QList<QHRange> codeSpans(const QString &text);

} // namespace QHInlineImageParser

namespace QHInlineImageLayoutRules {

// Height of the box drawn while a picture's size is not known yet.
inline constexpr qreal placeholderHeight = 120;
// Largest width of an audio attachment's picture.
inline constexpr qreal audioWidth = 48;
// Gap between pictures stacked under one another.
inline constexpr qreal stackGap = 6;
// Cost limit in bytes of the cache of drawn bitmaps (96 MiB).
inline constexpr qint64 bitmapByteBudget = 100663296;
// Drawn widths of one reference the cache holds.
inline constexpr int widthsPerReference = 2;

// The size to draw a picture at within the available width: never wider than the picture
// unless a size is asked for; the placeholder while the picture's size is unknown.
QSizeF fittedSize(QSizeF intrinsic, const QHInlineImage &image, qreal availableWidth);
// "a.png|300x200|3": the reference, the size rounded, the generation.
QString bitmapKey(const QString &reference, QSizeF size, int generation);
// Bytes of a four-byte-per-pixel bitmap of that size at the display scale.
qint64 bitmapCost(QSizeF pixelSize, qreal scale);

} // namespace QHInlineImageLayoutRules
