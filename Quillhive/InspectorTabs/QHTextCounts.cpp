/*
 * Counts one text in two walks over its UTF-16 units with ICU break iterators, one for sentences
 * and one for grapheme clusters, and takes the words from QHUnicode. A cluster is judged by its
 * first scalar alone.
 */
#include "QHTextCounts.h"

#include "QHPlatform/QHUnicode.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

namespace {

// The first scalar of text[start, end).
char32_t firstScalar(const QString &text, int32_t start, int32_t end)
{
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    UChar32 c = 0;
    // Joins a surrogate pair into one scalar and does not read past the end of the cluster.
    int32_t at = start;
    U16_NEXT(units, at, end, c);
    return char32_t(c);
}

qint64 sentenceCount(const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *breaks = ubrk_open(
        UBRK_SENTENCE, "", reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return 0;
    qint64 count = 0;
    int32_t start = ubrk_first(breaks);
    for (int32_t end = ubrk_next(breaks); end != UBRK_DONE; start = end, end = ubrk_next(breaks)) {
        const QStringView sentence = QStringView(text).sliced(start, end - start);
        if (!QHUnicode::trimmedWhitespaceAndNewlines(sentence.toString()).isEmpty())
            ++count;
    }
    ubrk_close(breaks);
    return count;
}

} // namespace

QHTextCounts QHTextCounts::of(const QString &text)
{
    QHTextCounts counts;
    if (text.isEmpty())
        return counts;
    counts.words = QHUnicode::wordCount(text);
    counts.sentences = sentenceCount(text);

    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *clusters = ubrk_open(
        UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    // Words and sentences are already set at this point and are returned, with both character
    // counts left at 0.
    if (U_FAILURE(status))
        return counts;
    int32_t start = ubrk_first(clusters);
    for (int32_t end = ubrk_next(clusters); end != UBRK_DONE; start = end, end = ubrk_next(clusters)) {
        // For "a b" followed by CR LF there are four clusters; the last begins with a line break
        // and is skipped, which gives 3 characters, 2 of them without spaces.
        const char32_t first = firstScalar(text, start, end);
        if (QHUnicode::isNewline(first))
            continue;
        ++counts.characters;
        if (!QHUnicode::isWhitespace(first))
            ++counts.withoutSpaces;
    }
    ubrk_close(clusters);
    return counts;
}

QString QHTextCounts::readingTime(qint64 words)
{
    if (words < 200)
        return QStringLiteral("< 1 min");
    return QString::number(words / 200) + QStringLiteral(" min");
}
