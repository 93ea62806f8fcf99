#pragma once
// The inline styles the editor toggles, the attribute names through which rendered text marks
// their delimiters and the spans that styling keeps away from, and the analysis of a paragraph's
// styled text built on those marks: where a span of a style lies, where a delimiter may go, how
// far existing delimiters shift a new one. The renderer sets the marks; everything here only asks
// whether a name is present on a character and never reads its value. All positions are UTF-16
// units. Pure functions, except for the caches of a StyleAttributes instance.

#include "QHPlatform/QHMutableAttributedString.h"
#include "QHPlatform/QHRange.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The styles the editor toggles, in this order.
enum class TextStyle { bold, italic, strikethrough, highlight, inlineCode, legacyHighlight };

namespace QHTextStyles {
// Every style, in declaration order.
const QList<TextStyle> &allCases();
QString rawValue(TextStyle style);
// Exactly one of the raw values (case-sensitive); none otherwise.
std::optional<TextStyle> fromRawValue(const QString &rawValue);
// Written once before and once after the styled text ("**", "*", "~~", "==", "`", ":").
QString delimiter(TextStyle style);
} // namespace QHTextStyles

// A span of a style found in a text: its two delimiters and what stands between them.
struct StyleBoundary {
    QHRange leftRange;
    QHRange rightRange;
    QHRange contentRange;
    friend bool operator==(const StyleBoundary &, const StyleBoundary &) = default;
};

// A mark found in the text: where it lies and the attribute name.
struct QHStyleMark {
    QHRange range;
    QString attribute;
    friend bool operator==(const QHStyleMark &, const QHStyleMark &) = default;
};

// An opening delimiter and its closing one; a closing one never found has location -1 (and the
// closing name it waits for).
struct QHStylePair {
    QHStyleMark left;
    QHStyleMark right;
    friend bool operator==(const QHStylePair &, const QHStylePair &) = default;
};

// Delimiters that touch: one stretch with every name that its pieces carry.
struct QHStyleRun {
    QHRange range;
    QStringList attributes;
    friend bool operator==(const QHStyleRun &, const QHStyleRun &) = default;
};

// The analysis of one styled text (in practice one paragraph), which lies at offset in the whole
// note: every range it reports is shifted by offset. Each list is worked out on first use and
// kept (later changes of the text are not seen); each can be assigned. One thread only.
class StyleAttributes {
public:
    StyleAttributes(QHMutableAttributedString attrString, qsizetype offset);
    virtual ~StyleAttributes() = default;

    const QHMutableAttributedString &attrString() const { return m_attrString; }
    qsizetype offset() const { return m_offset; }

    // Every delimiter mark, by attribute run in text order.
    virtual const QList<QHStyleMark> &styleRanges();
    virtual void setStyleRanges(QList<QHStyleMark> marks) { m_styleRanges = std::move(marks); }
    // Each protected span once, with the longest stretch its name covers.
    virtual const QList<QHStyleMark> &illegalRanges();
    virtual void setIllegalRanges(QList<QHStyleMark> marks) { m_illegalRanges = std::move(marks); }
    virtual const QList<QHRange> &wordRanges();
    virtual void setWordRanges(QList<QHRange> ranges) { m_wordRanges = std::move(ranges); }
    // The words that touch no protected span.
    virtual const QList<QHRange> &validWordRanges();
    virtual void setValidWordRanges(QList<QHRange> ranges) { m_validWordRanges = std::move(ranges); }
    virtual const QList<QHStylePair> &rangePairs();
    virtual void setRangePairs(QList<QHStylePair> pairs) { m_rangePairs = std::move(pairs); }
    virtual const QList<QHStyleRun> &attributeRuns();
    virtual void setAttributeRuns(QList<QHStyleRun> runs) { m_attributeRuns = std::move(runs); }

private:
    QHRange shifted(QHRange range) const { return { range.location + m_offset, range.length }; }

    QHMutableAttributedString m_attrString;
    qsizetype m_offset = 0;
    std::optional<QList<QHStyleMark>> m_styleRanges;
    std::optional<QList<QHStyleMark>> m_illegalRanges;
    std::optional<QList<QHRange>> m_wordRanges;
    std::optional<QList<QHRange>> m_validWordRanges;
    std::optional<QList<QHStylePair>> m_rangePairs;
    std::optional<QList<QHStyleRun>> m_attributeRuns;
};

namespace QHTextStyleHelper {

// Delimiter marks.
QString beginBold();
QString endBold();
QString beginItalic();
QString endItalic();
QString beginStrikethrough();
QString endStrikethrough();
QString beginHighlight();
QString endHighlight();
QString beginLegacyHighlight();
QString endLegacyHighlight();
// Both backticks of an inline code span.
QString inlineCode();

// Span marks: characters carrying them are not styled, and styling does not start or end right
// against them.
QString qhTag();
QString qhURL();
QString qhBacklink();
QString qhInlineCode();
QString qhImage();
QString qhTaskMeta();
QString qhDateRef();
QString qhAdmonition();
QString linkKey();

// The nine span marks.
const QSet<QString> &illegalAttributeKeys();
// The ten begin and end marks and inlineCode.
const QSet<QString> &styleAttributeKeys();
const QSet<QString> &leftAttributeKeys();
const QSet<QString> &rightAttributeKeys();

struct KeyPair {
    QString left;
    QString right;
    friend bool operator==(const KeyPair &, const KeyPair &) = default;
};
KeyPair attributeKeys(TextStyle style);
// The pair a mark belongs to; a name of no pair is paired with itself.
KeyPair pairedKey(const QString &key);

// The span of the style that location lies in or after: the nearest opening delimiter at or
// before it and the next closing one after that; none when either is missing.
std::optional<StyleBoundary> styleBoundary(qsizetype location, TextStyle style, const QHMutableAttributedString &text);
// Whether a delimiter of the style lies in the range.
bool shouldToggleOff(TextStyle style, QHRange range, const QHMutableAttributedString &text);
// The parts of range outside the excluded ranges, in ascending order.
QList<QHRange> validSubranges(QHRange range, const QList<QHStyleMark> &excluding);
// Where an opening (closing) delimiter may go: moved to the start (end) of a word or protected
// span it would split, and for a closing one back to the end of the last word.
qsizetype leftStyleLocation(qsizetype from, StyleAttributes &styleAttributes, qsizetype minLocation);
qsizetype rightStyleLocation(qsizetype from, StyleAttributes &styleAttributes, qsizetype maxLocation);
// (left, right) moved inwards past spaces and tabs.
std::pair<qsizetype, qsizetype> trimToNonWhitespace(qsizetype left, qsizetype right, const QString &text);
bool positionAdjacentToIllegalRange(qsizetype position, StyleAttributes &styleAttributes);
// How far existing delimiters at a place shift a new one: zero or negative on the left, zero or
// positive on the right.
qsizetype leftNestingOffset(const QString &key, const QStringList &existingAttributes);
qsizetype rightNestingOffset(const QString &key, const QStringList &existingAttributes);
// The nearest index at or before (after) startingFrom that carries the name; -1 when none.
qsizetype locationForLeftAttribute(const QString &key, qsizetype startingFrom, const QHMutableAttributedString &text);
qsizetype locationForRightAttribute(const QString &key, qsizetype startingFrom, const QHMutableAttributedString &text);
// Whether the character at location carries no delimiter mark (legacy highlights aside); true on
// an empty text.
bool isLocationOutsideStyleRange(qsizetype location, const QHMutableAttributedString &text);

} // namespace QHTextStyleHelper
