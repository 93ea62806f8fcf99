/*
 * Classifies code points and trims, counts, cuts, normalises and segments UTF-16 text. Code points
 * below 128 are classified by a table built at compile time, the others by ICU's general
 * categories. Positions and lengths are in UTF-16 units, while the counts are of graphemes or
 * words. The functions that find a word near an index all search the list from wordRanges(), which
 * segments the whole text on each call.
 */
#include "QHUnicode.h"

#include <QTextBoundaryFinder>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>

namespace QHUnicode {

namespace {

// One bit per class, so that a table entry can be tested with a mask; an entry of 0 belongs to no
// class.
enum AsciiClass : unsigned char {
    Whitespace = 1,
    Punctuation = 2,
    Letter = 4,
    Digit = 8,
    Symbol = 16,
};

// Line feeds and other control characters except the tab stay 0, so isWhitespace() is false for a
// newline and trimmedWhitespace() stops there.
constexpr std::array<unsigned char, 128> makeAsciiTable()
{
    std::array<unsigned char, 128> table {};
    table['\t'] = Whitespace;
    table[' '] = Whitespace;
    for (char c = 'a'; c <= 'z'; ++c)
        table[static_cast<unsigned char>(c)] = Letter;
    for (char c = 'A'; c <= 'Z'; ++c)
        table[static_cast<unsigned char>(c)] = Letter;
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<unsigned char>(c)] = Digit;
    for (char c : std::string_view("!\"#%&'()*,-./:;?@[\\]_{}"))
        table[static_cast<unsigned char>(c)] = Punctuation;
    for (char c : std::string_view("$+<=>^`|~"))
        table[static_cast<unsigned char>(c)] = Symbol;
    return table;
}

constexpr auto kAscii = makeAsciiTable();

int category(char32_t c)
{
    return u_charType(static_cast<UChar32>(c));
}

} // namespace

bool isWhitespace(char32_t c)
{
    if (c < 128)
        return kAscii[c] & Whitespace;
    // Only space separators count, such as the no-break space U+00A0; the line separator U+2028
    // has a category of its own and does not.
    return category(c) == U_SPACE_SEPARATOR;
}

bool isPunctuation(char32_t c)
{
    if (c < 128)
        return kAscii[c] & Punctuation;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isLetter(char32_t c)
{
    if (c < 128)
        return kAscii[c] & Letter;
    // Combining marks count as letters, so a decomposed é, e followed by U+0301, is made of
    // letters throughout.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

bool isDecimalDigit(char32_t c)
{
    if (c < 128)
        return kAscii[c] & Digit;
    // Narrower than isNumber(): ½ is a number there but not a decimal digit here.
    return category(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool isNumber(char32_t c)
{
    if (c < 128)
        return kAscii[c] & Digit;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool isSymbol(char32_t c)
{
    if (c < 128)
        return kAscii[c] & Symbol;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_S_MASK) != 0;
}

// Gives ICU script codes in the form isWrittenIn() takes. A failed lookup gives an empty list, and
// with that list isWrittenIn() rejects text holding any character of a particular script.
QList<int> scriptsOfLanguage(const QString &language)
{
    std::array<UScriptCode, 8> codes {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = uscript_getCode(language.toUtf8().constData(), codes.data(), int32_t(codes.size()), &status);
    QList<int> scripts;
    if (U_FAILURE(status))
        return scripts;
    for (int32_t i = 0; i < count; ++i)
        scripts.append(codes[size_t(i)]);
    return scripts;
}

// Digits, spaces and most punctuation belong to no single script and are skipped, so empty text or
// "12, 34" passes for any list. One character outside the scripts is enough to fail.
bool isWrittenIn(QStringView text, const QList<int> &scripts)
{
    for (const char32_t c : toScalars(text)) {
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(UChar32(c), &status);
        if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED)
            continue;
        // uscript_hasScript() also accepts characters that are shared by several scripts, which
        // comparing with the one code in script would miss.
        if (std::none_of(scripts.begin(), scripts.end(),
                [c](int code) { return uscript_hasScript(UChar32(c), UScriptCode(code)); }))
            return false;
    }
    return true;
}

std::u32string toScalars(QStringView text)
{
    std::u32string out;
    // There are never more scalars than UTF-16 units, so this space is enough.
    out.reserve(static_cast<size_t>(text.size()));
    const QChar *p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            out.push_back(QChar::surrogateToUcs4(u, p[i + 1].unicode()));
            ++i;
        } else {
            // A lone surrogate stays as it is, so the text comes back unchanged.
            out.push_back(u);
        }
    }
    return out;
}

std::u32string toScalars(const QString &text)
{
    return toScalars(QStringView(text));
}

QString fromScalars(std::u32string_view scalars)
{
    // Counts the units first, two for each scalar above U+FFFF: a followed by U+1F600 is 2 scalars
    // but 3 units. The string is created uninitialised, so this count must match exactly what the
    // loop below writes.
    qsizetype units = static_cast<qsizetype>(scalars.size());
    for (char32_t c : scalars)
        units += c > 0xFFFF ? 1 : 0;
    QString out(units, Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    for (char32_t c : scalars) {
        if (c > 0xFFFF) {
            *p++ = QChar::highSurrogate(c);
            *p++ = QChar::lowSurrogate(c);
        } else {
            *p++ = static_cast<char16_t>(c);
        }
    }
    return out;
}

namespace {

// Walks in from both ends scalar by scalar; the text is only copied when something goes.
template <typename Pred> QStringView trimmedViewBy(QStringView text, Pred keep)
{
    const char16_t *p = text.utf16();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        // A pair is decoded as one scalar only when both halves lie inside what is left; a lone
        // surrogate is tested by itself.
        const bool pair = QChar::isHighSurrogate(p[begin]) && begin + 1 < end && QChar::isLowSurrogate(p[begin + 1]);
        const char32_t c = pair ? QChar::surrogateToUcs4(p[begin], p[begin + 1]) : char32_t(p[begin]);
        if (keep(c))
            break;
        begin += pair ? 2 : 1;
    }
    // The bound is begin, not 0, so text of nothing but dropped characters ends as an empty view
    // and no unit is removed twice.
    while (end > begin) {
        const bool pair = QChar::isLowSurrogate(p[end - 1]) && end - 2 >= begin && QChar::isHighSurrogate(p[end - 2]);
        const char32_t c = pair ? QChar::surrogateToUcs4(p[end - 2], p[end - 1]) : char32_t(p[end - 1]);
        if (keep(c))
            break;
        end -= pair ? 2 : 1;
    }
    return text.sliced(begin, end - begin);
}

template <typename Pred> QString trimmedBy(const QString &text, Pred keep)
{
    const QStringView kept = trimmedViewBy(QStringView(text), keep);
    // Trimming only shortens, so an equal size means that nothing went and the string can be
    // returned as it is.
    if (kept.size() == text.size())
        return text;
    return kept.toString();
}

} // namespace

QString trimmedWhitespaceAndNewlines(const QString &text)
{
    return trimmedBy(text, [](char32_t c) { return !isWhitespaceOrNewline(c); });
}

QString trimmedWhitespace(const QString &text)
{
    return trimmedBy(text, [](char32_t c) { return !isWhitespace(c); });
}

// The result points into the caller's characters, so it is valid only as long as they are.
QStringView trimmedWhitespace(QStringView text)
{
    return trimmedViewBy(text, [](char32_t c) { return !isWhitespace(c); });
}

qsizetype graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and reports the end of each grapheme, the last one being the end of
    // the text: "ab" gives 1, 2 and then -1, which counts 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leftGraphemes(const QString &text, qsizetype count)
{
    // A grapheme takes at least one unit, so a text with no more units than count cannot have too
    // many graphemes.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

// Keeps as many whole graphemes from the start as fit in the limit. "aé" with é as one character
// takes 1 + 2 bytes, so a limit of 2 leaves "a"; if even the first grapheme is too long, the
// result is empty.
QString truncatedToUtf8Bytes(const QString &text, qsizetype byteLimit)
{
    if (text.toUtf8().size() <= byteLimit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        // Grapheme boundaries do not split surrogate pairs, so the sizes of the pieces add up to
        // the size of the whole.
        const qsizetype more = QStringView(text).sliced(kept, next - kept).toUtf8().size();
        if (bytes + more > byteLimit)
            break;
        bytes += more;
        kept = next;
    }
    return text.left(kept);
}

QString canonical(const QString &text)
{
    // Below U+0300 there are no combining marks and nothing that NFC changes, so such a text (most
    // notes) is its own form; one plain pass tells.
    const ushort *units = text.utf16();
    if (std::all_of(units, units + text.size(), [](ushort unit) { return unit < 0x300; }))
        return text;
    // Nearly every other text is in NFC already, or nearly so: ICU finds the part that is (no
    // copy) and normalises only the rest.
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&status);
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    // The number of leading units known to be in NFC.
    const int32_t normal = U_SUCCESS(status) ? unorm2_spanQuickCheckYes(nfc, source, length, &status) : 0;
    if (U_FAILURE(status))
        return text.normalized(QString::NormalizationForm_C);
    if (normal == length)
        return text;
    // A first guess with room to grow: 100 units get 166. If it is too small, ICU reports the
    // length needed and the loop runs again with that.
    int32_t capacity = length + length / 2 + 16;
    for (;;) {
        QString result(capacity, Qt::Uninitialized);
        auto *buffer = reinterpret_cast<UChar *>(result.data());
        // Each pass has a new buffer, so the normal part has to be copied in again.
        std::copy(source, source + normal, buffer);
        status = U_ZERO_ERROR;
        // Joins the two parts rather than just appending: a combining mark at the start of the
        // rest may still merge with the last character of the normal part.
        const int32_t written
            = unorm2_normalizeSecondAndAppend(nfc, buffer, normal, capacity, source + normal, length - normal, &status);
        // Asking for a larger written makes sure that each retry has a bigger buffer, so the loop
        // ends.
        if (status == U_BUFFER_OVERFLOW_ERROR && written > capacity) {
            capacity = written;
            continue;
        }
        if (U_FAILURE(status))
            return text.normalized(QString::NormalizationForm_C);
        result.truncate(written);
        return result;
    }
}

// Gives the words in text order, without overlap. If the iterator cannot be opened the list is
// empty, and the callers then fall back to the start, the end or an empty range.
QList<QHRange> wordRanges(const QString &text)
{
    QList<QHRange> words;
    if (text.isEmpty())
        return words;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *breaks
        = ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return words;
    int32_t start = ubrk_first(breaks);
    for (int32_t end = ubrk_next(breaks); end != UBRK_DONE; start = end, end = ubrk_next(breaks)) {
        // The iterator also stops around spaces and punctuation, whose status is UBRK_WORD_NONE.
        // "Hi, you" thus gives {0, 2} and {4, 3}.
        if (ubrk_getRuleStatus(breaks) != UBRK_WORD_NONE)
            words.append({ start, end - start });
    }
    ubrk_close(breaks);
    return words;
}

qsizetype wordCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Opening an iterator loads its rules; each thread keeps one and gives it the next text.
    struct Iterator {
        UBreakIterator *breaks = nullptr;
        // Runs when the thread ends, as the iterator is thread-local.
        ~Iterator()
        {
            if (breaks)
                ubrk_close(breaks);
        }
    };
    thread_local Iterator iterator;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator.breaks) {
        iterator.breaks = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            // Left null so that the next call tries to open it again.
            iterator.breaks = nullptr;
            return wordRanges(text).size();
        }
    }
    ubrk_setText(iterator.breaks, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return wordRanges(text).size();
    qsizetype count = 0;
    ubrk_first(iterator.breaks);
    for (int32_t end = ubrk_next(iterator.breaks); end != UBRK_DONE; end = ubrk_next(iterator.breaks)) {
        if (ubrk_getRuleStatus(iterator.breaks) != UBRK_WORD_NONE)
            ++count;
    }
    // The iterator keeps no pointer into a text that goes.
    ubrk_setText(iterator.breaks, nullptr, 0, &status);
    return count;
}

// Makes texts comparable regardless of accents, case and compatibility forms: É becomes E and a
// mark, loses the mark and folds to e, and the ligature ﬁ becomes fi. The length may change, so
// positions in the result are not positions in the text.
QString searchFolded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    return folded.toCaseFolded();
}

// Gives the last boundary strictly before the index. In e, U+0301, x, index 2 gives 0, so the mark
// is not parted from its letter. An index past the end counts as the end.
qsizetype graphemeBoundaryBefore(const QString &text, qsizetype index)
{
    if (index <= 0)
        return 0;
    index = std::min(index, text.size());
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *breaks
        = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    // Without an iterator the caret still moves, by a single unit.
    if (U_FAILURE(status))
        return index - 1;
    const int32_t before = ubrk_preceding(breaks, int32_t(index));
    ubrk_close(breaks);
    return before == UBRK_DONE ? 0 : before;
}

// The counterpart forwards: in e, U+0301, x, index 0 gives 2. A negative index counts as 0.
qsizetype graphemeBoundaryAfter(const QString &text, qsizetype index)
{
    if (index >= text.size())
        return text.size();
    index = std::max<qsizetype>(index, 0);
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *breaks
        = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return index + 1;
    const int32_t after = ubrk_following(breaks, int32_t(index));
    ubrk_close(breaks);
    return after == UBRK_DONE ? text.size() : after;
}

qsizetype wordStartBefore(const QString &text, qsizetype index)
{
    const QList<QHRange> words = wordRanges(text);
    for (auto word = words.crbegin(); word != words.crend(); ++word) {
        // Strictly less, so an index at a word's start goes on to the previous word: in "one two",
        // 5 gives 4 and 4 gives 0.
        if (word->location < index)
            return word->location;
    }
    return 0;
}

qsizetype wordEndAfter(const QString &text, qsizetype index)
{
    for (const QHRange &word : wordRanges(text)) {
        // Strictly greater, so an index at a word's end goes on to the next word: in "one two", 3
        // gives 7.
        if (word.end() > index)
            return word.end();
    }
    return text.size();
}

// A word that holds the index goes before one that ends there, so where two words touch, the one
// starting at the index is taken. In "one two", index 3 lies in no word and gives "one", which
// ends there. Away from any word the range is empty at the index.
QHRange wordRangeAt(const QString &text, qsizetype index)
{
    for (const QHRange &word : wordRanges(text)) {
        if (word.location <= index && index < word.end())
            return word;
    }
    for (const QHRange &word : wordRanges(text)) {
        if (word.end() == index)
            return word;
    }
    return { index, 0 };
}

} // namespace QHUnicode
