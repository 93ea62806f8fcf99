/*
 * Translates inline text styles into the attribute keys that mark their delimiters, and answers
 * questions about those marks in an attributed string. The free functions find the marks around a
 * location, cut ranges around forbidden stretches, move edges to word boundaries and work out how
 * far a new delimiter shifts past ones already there. StyleAttributes supplies the ranges they
 * need: it reads its string on first use of a list and keeps the result. Its pairs and runs are
 * built from the style marks, its valid words from the words and the illegal marks. Because the
 * getters fill these caches, they are not const and callers pass the object by non-const
 * reference.
 */
#include "QHCore/StructuralEdits/QHTextStyleHelper.h"

#include "QHCore/Rendering/QHInlineKeys.h"

#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>

namespace QHTextStyles {

const QList<TextStyle> &allCases()
{
    // fromRawValue and pairedKey search this list, so a style left out of it is found by neither,
    // even when the switches below handle it.
    static const QList<TextStyle> cases { TextStyle::bold, TextStyle::italic, TextStyle::strikethrough,
        TextStyle::highlight, TextStyle::inlineCode, TextStyle::legacyHighlight };
    return cases;
}

QString rawValue(TextStyle style)
{
    switch (style) {
    case TextStyle::bold:
        return QStringLiteral("bold");
    case TextStyle::italic:
        return QStringLiteral("italic");
    case TextStyle::strikethrough:
        return QStringLiteral("strikethrough");
    case TextStyle::highlight:
        return QStringLiteral("highlight");
    case TextStyle::inlineCode:
        return QStringLiteral("inlineCode");
    case TextStyle::legacyHighlight:
        return QStringLiteral("legacyHighlight");
    }
    return {};
}

// Compares with rawValue's exact spelling, case included, so changing a text there makes the old
// one resolve to nothing. Unknown and empty text give nullopt.
std::optional<TextStyle> fromRawValue(const QString &value)
{
    for (TextStyle style : allCases()) {
        if (rawValue(style) == value)
            return style;
    }
    return std::nullopt;
}

QString delimiter(TextStyle style)
{
    switch (style) {
    case TextStyle::bold:
        return QStringLiteral("**");
    case TextStyle::italic:
        return QStringLiteral("*");
    case TextStyle::strikethrough:
        return QStringLiteral("~~");
    case TextStyle::highlight:
        return QStringLiteral("==");
    case TextStyle::inlineCode:
        return QStringLiteral("`");
    case TextStyle::legacyHighlight:
        return QStringLiteral(":");
    }
    return {};
}

} // namespace QHTextStyles

namespace QHTextStyleHelper {

QString beginBold()
{
    return QHInlineKeys::beginBold();
}
QString endBold()
{
    return QHInlineKeys::endBold();
}
QString beginItalic()
{
    return QHInlineKeys::beginItalic();
}
QString endItalic()
{
    return QHInlineKeys::endItalic();
}
QString beginStrikethrough()
{
    return QHInlineKeys::beginStrikethrough();
}
QString endStrikethrough()
{
    return QHInlineKeys::endStrikethrough();
}
QString beginHighlight()
{
    return QHInlineKeys::beginHighlight();
}
QString endHighlight()
{
    return QHInlineKeys::endHighlight();
}
QString beginLegacyHighlight()
{
    return QHInlineKeys::beginLegacyHighlight();
}
QString endLegacyHighlight()
{
    return QHInlineKeys::endLegacyHighlight();
}
QString inlineCode()
{
    return QHInlineKeys::inlineCode();
}
QString qhTag()
{
    return QHInlineKeys::qhTag();
}
QString qhURL()
{
    return QHInlineKeys::qhURL();
}
QString qhBacklink()
{
    return QHInlineKeys::qhBacklink();
}
QString qhInlineCode()
{
    return QHInlineKeys::qhInlineCode();
}
QString qhImage()
{
    return QHInlineKeys::qhImage();
}
QString qhTaskMeta()
{
    return QHInlineKeys::qhTaskMeta();
}
QString qhDateRef()
{
    return QHInlineKeys::qhDateRef();
}
QString qhAdmonition()
{
    return QHInlineKeys::qhAdmonition();
}
QString linkKey()
{
    return QHTextAttributes::link();
}

// Function-local statics: built once, safely against a concurrent first use.
const QSet<QString> &illegalAttributeKeys()
{
    // qhInlineCode() belongs to this set while inlineCode() is a style key: StyleAttributes
    // reports the first through illegalRanges and the second through styleRanges.
    static const QSet<QString> keys { linkKey(), qhBacklink(), qhTag(), qhInlineCode(), qhImage(), qhURL(),
        qhTaskMeta(), qhDateRef(), qhAdmonition() };
    return keys;
}

const QSet<QString> &leftAttributeKeys()
{
    // inlineCode() is in neither the left nor the right set, because the same key marks both ends
    // of a code span; rangePairs matches those marks separately.
    static const QSet<QString> keys { beginBold(), beginItalic(), beginStrikethrough(), beginHighlight(),
        beginLegacyHighlight() };
    return keys;
}

const QSet<QString> &rightAttributeKeys()
{
    static const QSet<QString> keys { endBold(), endItalic(), endStrikethrough(), endHighlight(),
        endLegacyHighlight() };
    return keys;
}

const QSet<QString> &styleAttributeKeys()
{
    static const QSet<QString> keys = leftAttributeKeys() + rightAttributeKeys() + QSet<QString> { inlineCode() };
    return keys;
}

KeyPair attributeKeys(TextStyle style)
{
    switch (style) {
    case TextStyle::bold:
        return { beginBold(), endBold() };
    case TextStyle::italic:
        return { beginItalic(), endItalic() };
    case TextStyle::strikethrough:
        return { beginStrikethrough(), endStrikethrough() };
    case TextStyle::highlight:
        return { beginHighlight(), endHighlight() };
    case TextStyle::inlineCode:
        // Both ends share one key, so a caller can tell the opening mark from the closing one only
        // by position.
        return { inlineCode(), inlineCode() };
    case TextStyle::legacyHighlight:
        return { beginLegacyHighlight(), endLegacyHighlight() };
    }
    return {};
}

// Accepts either end of a style and returns both keys. A key of no style comes back on both sides,
// so the result never has an empty half unless the key is empty.
KeyPair pairedKey(const QString &key)
{
    for (TextStyle style : QHTextStyles::allCases()) {
        const KeyPair pair = attributeKeys(style);
        if (pair.left == key || pair.right == key)
            return pair;
    }
    return { key, key };
}

namespace {

// The first stretch of range (from its end when backwards) that carries the key.
std::optional<QHRange> firstStretchWith(
    const QHMutableAttributedString &text, const QString &key, QHRange range, bool backwards)
{
    std::optional<QHRange> found;
    // styleBoundary passes an empty range when the opening mark reaches the end of the text; that
    // means nothing found.
    if (range.length <= 0)
        return found;
    text.enumerateAttribute(
        key, range,
        [&](const QVariant &value, QHRange stretch, bool &stop) {
            if (value.isValid()) {
                found = stretch;
                stop = true;
            }
        },
        backwards ? QHEnumerationOrder::reverse : QHEnumerationOrder::forward);
    return found;
}

// Looks the mark up against the whole text, so that one cut short by the limits of a search is
// returned at its full length.
QHRange longestRangeOf(const QHMutableAttributedString &text, const QString &key, qsizetype index)
{
    QHRange longest = QHNotFoundRange;
    text.attribute(key, index, &longest, { 0, text.length() });
    return longest;
}

// Ranges are half open, so touching ones do not intersect: {0, 3} and {3, 2} give 3 < 3. An empty
// range intersects nothing.
bool intersects(QHRange a, QHRange b)
{
    return std::max(a.location, b.location) < std::min(a.end(), b.end());
}

// These widths must stay equal to the lengths of the delimiter() texts for the same styles. Keys
// not named here, the legacy highlight's among them, count 0 and so never move a nesting offset.
int delimiterWidth(const QString &key)
{
    if (key == beginBold() || key == endBold() || key == beginStrikethrough() || key == endStrikethrough()
        || key == beginHighlight() || key == endHighlight())
        return 2;
    if (key == beginItalic() || key == endItalic() || key == inlineCode())
        return 1;
    return 0;
}

} // namespace

// Searches backwards for the nearest opening mark, then forwards from its end for the first
// closing one; if either is missing there is no boundary. With bold keys on the asterisks of
// "**ab**", location 3 gives the marks {0, 2} and {4, 2} and the content {2, 2}.
std::optional<StyleBoundary> styleBoundary(qsizetype location, TextStyle style, const QHMutableAttributedString &text)
{
    const qsizetype length = text.length();
    if (length == 0)
        return std::nullopt;
    const KeyPair keys = attributeKeys(style);
    // A location at or past the end reads the last character, so a caret behind the text still
    // finds the style before it.
    const qsizetype start = std::min(length - 1, std::max<qsizetype>(location, 0));
    const std::optional<QHRange> opening = firstStretchWith(text, keys.left, { 0, start + 1 }, true);
    if (!opening)
        return std::nullopt;
    const QHRange leftRange = longestRangeOf(text, keys.left, opening->end() - 1);
    const std::optional<QHRange> closing
        = firstStretchWith(text, keys.right, { leftRange.end(), length - leftRange.end() }, false);
    if (!closing)
        return std::nullopt;
    const QHRange rightRange = longestRangeOf(text, keys.right, closing->location);
    // Marks that touch leave an empty content range at the end of the opening one.
    return StyleBoundary { leftRange, rightRange,
        { leftRange.end(), std::max<qsizetype>(0, rightRange.location - leftRange.end()) } };
}

// Looks for the keys themselves inside the range, not for content between them: with bold keys on
// the asterisks of "**ab**", {1, 2} gives true and {2, 2} gives false.
bool shouldToggleOff(TextStyle style, QHRange range, const QHMutableAttributedString &text)
{
    const KeyPair keys = attributeKeys(style);
    const QHRange within = qhRangeWithin(range, text.length());
    bool found = false;
    text.enumerateAttributes(within, [&](const QVariantMap &attributes, QHRange, bool &stop) {
        if (attributes.contains(keys.left) || attributes.contains(keys.right)) {
            found = true;
            stop = true;
        }
    });
    return found;
}

// Returns the parts of range that no mark covers, in text order. For {0, 10} with marks {2, 3} and
// {4, 4} the cursor goes from 0 to 5 to 8, which leaves {0, 2} and {8, 2}.
QList<QHRange> validSubranges(QHRange range, const QList<QHStyleMark> &excluding)
{
    QList<QHRange> result;
    if (range.length <= 0)
        return result;
    QList<QHRange> kept;
    for (const QHStyleMark &mark : excluding) {
        if (intersects(mark.range, range))
            kept.append(mark.range);
    }
    std::stable_sort(kept.begin(), kept.end(), [](QHRange a, QHRange b) { return a.location < b.location; });
    qsizetype cursor = range.location;
    for (const QHRange &excluded : std::as_const(kept)) {
        if (cursor >= range.end())
            break;
        const qsizetype excludedStart = std::max(excluded.location, range.location);
        if (cursor < excludedStart)
            result.append({ cursor, excludedStart - cursor });
        // The cursor may only move forward. After a mark {2, 6} a nested {3, 1} would otherwise
        // pull it back from 8 to 4 and return covered text as free.
        cursor = std::max(cursor, std::min(range.end(), excluded.end()));
    }
    if (cursor < range.end())
        result.append({ cursor, range.end() - cursor });
    return result;
}

// Moves a left edge out of the middle of an illegal range or a word to its start, but never below
// minLocation. An edge on a boundary stays put. Illegal ranges are checked first, so that a word
// inside one cannot hold the edge there. from has to use the same shifted positions as the ranges.
qsizetype leftStyleLocation(qsizetype from, StyleAttributes &styleAttributes, qsizetype minLocation)
{
    if (from <= minLocation)
        return minLocation;
    for (const QHStyleMark &mark : styleAttributes.illegalRanges()) {
        if (mark.range.location < from && from < mark.range.end())
            return std::max(minLocation, mark.range.location);
    }
    for (const QHRange &word : styleAttributes.wordRanges()) {
        if (word.location < from && from < word.end())
            return std::max(minLocation, word.location);
    }
    return from;
}

// Not quite the mirror of leftStyleLocation: an edge that lies inside nothing goes back to the end
// of the last word before it. In "ab  cd" an edge at 3 becomes 2, which leaves the blanks out of
// the style. Without an earlier word it stays where it is.
qsizetype rightStyleLocation(qsizetype from, StyleAttributes &styleAttributes, qsizetype maxLocation)
{
    if (from >= maxLocation)
        return maxLocation;
    for (const QHStyleMark &mark : styleAttributes.illegalRanges()) {
        if (mark.range.location < from && from < mark.range.end())
            return std::min(maxLocation, mark.range.end());
    }
    std::optional<qsizetype> lastWordEnd;
    for (const QHRange &word : styleAttributes.wordRanges()) {
        if (word.location < from && from < word.end())
            return std::min(maxLocation, word.end());
        if (word.end() <= from)
            lastWordEnd = std::max(lastWordEnd.value_or(word.end()), word.end());
    }
    return lastWordEnd ? std::min(maxLocation, *lastWordEnd) : from;
}

// Narrows the range past spaces and tabs only; line breaks count as content. The right end goes
// first, so a range of nothing but blanks collapses to its left end. For " ab " the pair 0, 4
// becomes 1, 3.
std::pair<qsizetype, qsizetype> trimToNonWhitespace(qsizetype left, qsizetype right, const QString &text)
{
    const auto blank = [&](qsizetype index) { return text.at(index) == u' ' || text.at(index) == u'\t'; };
    qsizetype i = std::max<qsizetype>(left, 0);
    qsizetype j = std::min(text.size(), right);
    while (j > i && blank(j - 1))
        --j;
    while (i < j && blank(i))
        ++i;
    return { i, j };
}

// Only the two edges count; a position strictly inside a mark is not adjacent to it.
bool positionAdjacentToIllegalRange(qsizetype position, StyleAttributes &styleAttributes)
{
    const QList<QHStyleMark> &marks = styleAttributes.illegalRanges();
    return std::any_of(marks.cbegin(), marks.cend(),
        [&](const QHStyleMark &mark) { return position == mark.range.location || position == mark.range.end(); });
}

// Gives the distance, zero or negative, by which an opening delimiter moves left to stand outside
// the ones already there. The order runs from the outermost style to the innermost: a new
// strikethrough beside italic and bold gets -1 - 2 = -3, while bold always gets 0. Keys outside
// the order get 0.
qsizetype leftNestingOffset(const QString &key, const QStringList &existingAttributes)
{
    const QStringList order { beginHighlight(), beginStrikethrough(), beginItalic(), beginBold() };
    const qsizetype position = order.indexOf(key);
    if (position < 0)
        return 0;
    qsizetype offset = 0;
    for (const QString &existing : existingAttributes) {
        if (order.indexOf(existing) > position)
            offset -= delimiterWidth(existing);
    }
    return offset;
}

qsizetype rightNestingOffset(const QString &key, const QStringList &existingAttributes)
{
    // The left order reversed, because delimiters close from the inside out: a closing highlight
    // beside a closing bold moves 2 to the right and gives "==**ab**==".
    const QStringList order { endBold(), endItalic(), endStrikethrough(), endHighlight() };
    const qsizetype position = order.indexOf(key);
    if (position < 0)
        return 0;
    qsizetype offset = 0;
    for (const QString &existing : existingAttributes) {
        const qsizetype at = order.indexOf(existing);
        // A key outside the order has index -1, which is below every position; without the first
        // test an inline code key would add its width of 1.
        if (at >= 0 && at < position)
            offset += delimiterWidth(existing);
    }
    return offset;
}

qsizetype locationForLeftAttribute(const QString &key, qsizetype startingFrom, const QHMutableAttributedString &text)
{
    const qsizetype length = text.length();
    if (length == 0)
        return -1;
    const qsizetype start = std::min(length - 1, std::max<qsizetype>(startingFrom, 0));
    const std::optional<QHRange> found = firstStretchWith(text, key, { 0, start + 1 }, true);
    // This is the last character of the opening mark, next to the content, while
    // locationForRightAttribute returns the first character of the closing one. In both, -1 means
    // that no mark was found.
    return found ? found->end() - 1 : -1;
}

qsizetype locationForRightAttribute(const QString &key, qsizetype startingFrom, const QHMutableAttributedString &text)
{
    const qsizetype length = text.length();
    if (length == 0)
        return -1;
    const qsizetype start = std::min(length - 1, std::max<qsizetype>(startingFrom, 0));
    const std::optional<QHRange> found = firstStretchWith(text, key, { start, length - start }, false);
    return found ? found->location : -1;
}

// Tests the single character at the clamped location for a delimiter key; a location at the end of
// the text reads the last character. Legacy highlight keys are not in the list and do not count.
bool isLocationOutsideStyleRange(qsizetype location, const QHMutableAttributedString &text)
{
    const qsizetype length = text.length();
    // No character to read: nothing is styled there.
    if (length == 0)
        return true;
    const QVariantMap attributes = text.attributes(std::min(length - 1, std::max<qsizetype>(location, 0)));
    for (const QString &key : { beginBold(), endBold(), beginItalic(), endItalic(), beginStrikethrough(),
             endStrikethrough(), beginHighlight(), endHighlight(), inlineCode() }) {
        if (attributes.contains(key))
            return false;
    }
    return true;
}

} // namespace QHTextStyleHelper

// Each list is built once and not refreshed by the getters, so after an edit a new object is
// needed to see the changed marks.
StyleAttributes::StyleAttributes(QHMutableAttributedString attrString, qsizetype offset)
    : m_attrString(std::move(attrString))
    , m_offset(offset)
{
}

const QList<QHStyleMark> &StyleAttributes::styleRanges()
{
    if (!m_styleRanges) {
        QList<QHStyleMark> marks;
        const QSet<QString> &keys = QHTextStyleHelper::styleAttributeKeys();
        m_attrString.enumerateAttributes(
            { 0, m_attrString.length() }, [&](const QVariantMap &attributes, QHRange range, bool &) {
                // A stretch that carries two style keys gives two marks with the same range.
                // rangePairs and attributeRuns depend on the marks following the order of the
                // text.
                for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                    if (keys.contains(it.key()))
                        marks.append({ shifted(range), it.key() });
                }
            });
        m_styleRanges = std::move(marks);
    }
    return *m_styleRanges;
}

const QList<QHStyleMark> &StyleAttributes::illegalRanges()
{
    if (!m_illegalRanges) {
        QList<QHStyleMark> marks;
        const QSet<QString> &keys = QHTextStyleHelper::illegalAttributeKeys();
        const QHRange whole { 0, m_attrString.length() };
        m_attrString.enumerateAttributes(whole, [&](const QVariantMap &attributes, QHRange range, bool &) {
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                if (!keys.contains(it.key()))
                    continue;
                // Other attributes can split one mark into several stretches: a link over {0, 10}
                // with a bold key at {2, 2} is visited three times. Each visit looks up the full
                // extent, and the contains test keeps it once. The lookup uses the string's own
                // positions, so shifting comes after it.
                QHRange longest = QHNotFoundRange;
                if (!m_attrString.attribute(it.key(), range.location, &longest, whole).isValid()
                    || longest.location < 0)
                    continue;
                const QHStyleMark mark { shifted(longest), it.key() };
                if (!marks.contains(mark))
                    marks.append(mark);
            }
        });
        m_illegalRanges = std::move(marks);
    }
    return *m_illegalRanges;
}

const QList<QHRange> &StyleAttributes::wordRanges()
{
    if (!m_wordRanges) {
        QList<QHRange> words = QHUnicode::wordRanges(m_attrString.string());
        for (QHRange &word : words)
            word = shifted(word);
        m_wordRanges = std::move(words);
    }
    return *m_wordRanges;
}

// Drops a word as a whole when an illegal mark overlaps any part of it. The word {0, 5} is lost to
// a mark at {4, 2} but kept beside one at {5, 3}.
const QList<QHRange> &StyleAttributes::validWordRanges()
{
    if (!m_validWordRanges) {
        const QList<QHStyleMark> &illegal = illegalRanges();
        if (illegal.isEmpty()) {
            m_validWordRanges = wordRanges();
        } else {
            QList<QHRange> valid;
            for (const QHRange &word : wordRanges()) {
                if (std::none_of(illegal.cbegin(), illegal.cend(), [&](const QHStyleMark &mark) {
                        return std::max(mark.range.location, word.location) < std::min(mark.range.end(), word.end());
                    }))
                    valid.append(word);
            }
            m_validWordRanges = std::move(valid);
        }
    }
    return *m_validWordRanges;
}

const QList<QHStylePair> &StyleAttributes::rangePairs()
{
    if (!m_rangePairs) {
        QList<QHStylePair> pairs;
        const QList<QHStyleMark> &marks = styleRanges();
        const QSet<QString> &lefts = QHTextStyleHelper::leftAttributeKeys();
        const QSet<QString> &rights = QHTextStyleHelper::rightAttributeKeys();
        for (const QHStyleMark &mark : marks) {
            if (lefts.contains(mark.attribute)) {
                // The right side starts as a placeholder at QHNotFoundRange.location, and keeps it
                // if no closing mark turns up, so readers must check for it before using the
                // range.
                pairs.append(
                    { mark, { { QHNotFoundRange.location, 0 }, QHTextStyleHelper::pairedKey(mark.attribute).right } });
            } else if (rights.contains(mark.attribute)) {
                const QString left = QHTextStyleHelper::pairedKey(mark.attribute).left;
                // Searching from the newest pair joins a closing mark to the nearest opening one
                // of its style that is still open. A closing mark without such a partner is
                // dropped.
                for (qsizetype i = pairs.size() - 1; i >= 0; --i) {
                    QHStylePair &pair = pairs[i];
                    if (pair.left.attribute == left && pair.right.range.location == QHNotFoundRange.location) {
                        pair.right.range = mark.range;
                        break;
                    }
                }
            }
        }
        // Code marks share one key, so they pair by turns: first with second, third with fourth.
        // An odd last one yields no pair, unlike an unclosed opening mark above. The code pairs
        // come after all the others, so the list as a whole is not in text order.
        const QString code = QHTextStyleHelper::inlineCode();
        std::optional<QHStyleMark> opening;
        for (const QHStyleMark &mark : marks) {
            if (mark.attribute != code)
                continue;
            if (opening) {
                pairs.append({ *opening, mark });
                opening.reset();
            } else {
                opening = mark;
            }
        }
        m_rangePairs = std::move(pairs);
    }
    return *m_rangePairs;
}

// Joins delimiters that stand directly against each other; a mark with no such neighbour appears
// in no run. For "==**ab**==" the marks at 0, 2, 6 and 8 give the runs {0, 4} and {6, 4}, each
// with its two keys in order.
const QList<QHStyleRun> &StyleAttributes::attributeRuns()
{
    if (!m_attributeRuns) {
        QList<QHStyleRun> runs;
        const QList<QHStyleMark> &marks = styleRanges();
        for (qsizetype i = 0; i + 1 < marks.size(); ++i) {
            const QHStyleMark &current = marks.at(i);
            const QHStyleMark &next = marks.at(i + 1);
            if (current.range.end() != next.range.location)
                continue;
            auto holding = std::find_if(runs.begin(), runs.end(),
                [&](const QHStyleRun &run) { return run.range.contains(current.range.location); });
            // From a third touching mark on, the current one already lies in a run, which grows by
            // the next mark only; adding both lengths again would count the current one twice.
            if (holding != runs.end()) {
                holding->range.length += next.range.length;
                holding->attributes.append(next.attribute);
            } else {
                runs.append({ { current.range.location, current.range.length + next.range.length },
                    { current.attribute, next.attribute } });
            }
        }
        m_attributeRuns = std::move(runs);
    }
    return *m_attributeRuns;
}
