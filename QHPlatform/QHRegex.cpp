/*
 * Compiles a pattern once per object with ICU and runs each search on a short-lived clone of it. A
 * search clones, sets the text, optionally narrows the region, then steps through matches and
 * copies their group offsets into QHRange values, so results do not depend on the clone. A pattern
 * that failed to compile leaves a null pointer, which every search checks first: it then finds
 * nothing, and replacement gives the subject back. The character tests at the end need no pattern
 * and can be used without an object.
 */
#include "QHRegex.h"

#include <unicode/uchar.h>
#include <unicode/uregex.h>

namespace {

// A matcher of its own for each call: ICU matchers keep state and are not shared across threads.
struct Matcher {
    URegularExpression *re = nullptr;
    // Leaves re null when cloning or setting the limit fails, so callers need to test just that
    // pointer. The time limit is applied to each clone, which is why changing it needs no
    // recompilation.
    Matcher(const URegularExpression *compiled, int timeLimit)
    {
        UErrorCode status = U_ZERO_ERROR;
        re = uregex_clone(compiled, &status);
        if (re && U_SUCCESS(status) && timeLimit > 0)
            uregex_setTimeLimit(re, timeLimit, &status);
        if (U_FAILURE(status)) {
            if (re)
                uregex_close(re);
            re = nullptr;
        }
    }
    ~Matcher()
    {
        if (re)
            uregex_close(re);
    }
    // Copying would make two owners close the same ICU handle.
    Matcher(const Matcher &) = delete;
    Matcher &operator=(const Matcher &) = delete;
};

// ICU and QString both hold UTF-16, so this is a view without conversion. The engine keeps the
// pointer given as its text and does not copy it: the string must stay alive and unchanged as long
// as the matcher uses it.
const UChar *utf16(const QString &s)
{
    return reinterpret_cast<const UChar *>(s.utf16());
}

QHRegex::Match currentMatch(URegularExpression *re)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = uregex_groupCount(re, &status);
    QHRegex::Match m;
    // The group count leaves out group 0, the whole match, hence the inclusive bound: a pattern
    // with two groups yields three ranges.
    for (int32_t g = 0; g <= count; ++g) {
        // ICU calls do nothing once status holds a failure, so it is cleared for each group;
        // otherwise one bad group would spoil those after it.
        status = U_ZERO_ERROR;
        const int32_t start = uregex_start(re, g, &status);
        const int32_t end = uregex_end(re, g, &status);
        // A group that took no part reports start -1. It still gets an entry, which keeps list
        // positions equal to group numbers.
        if (U_FAILURE(status) || start < 0)
            m.groups.append(QHNotFoundRange);
        else
            m.groups.append(QHRange{start, end - start});
    }
    return m;
}

} // namespace

QString QHRegex::Match::captured(const QString &subject, int index) const
{
    // An index beyond the groups also gives the not-found range, and so a null string. The subject
    // has to be the text that was searched, since a match stores offsets only.
    const QHRange r = group(index);
    if (r.location < 0)
        return {};
    return subject.mid(r.location, r.length);
}

QHRegex::QHRegex(const QString &pattern, int options)
    : m_pattern(pattern)
    , m_options(options)
{
    compile();
}

// Compiles the pattern anew instead of copying the pointer, because each object closes its own
// handle in the destructor.
QHRegex::QHRegex(const QHRegex &other)
    : m_pattern(other.m_pattern)
    , m_options(other.m_options)
    , m_timeLimit(other.m_timeLimit)
{
    compile();
}

QHRegex &QHRegex::operator=(const QHRegex &other)
{
    if (this != &other) {
        if (m_compiled)
            uregex_close(m_compiled);
        m_compiled = nullptr;
        m_pattern = other.m_pattern;
        m_options = other.m_options;
        m_timeLimit = other.m_timeLimit;
        compile();
    }
    return *this;
}

QHRegex::~QHRegex()
{
    if (m_compiled)
        uregex_close(m_compiled);
}

void QHRegex::compile()
{
    // The class has its own option bits, so each is translated to ICU's flag here and ICU's values
    // stay out of the header.
    uint32_t flags = 0;
    if (m_options & CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (m_options & DotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;
    if (m_options & AnchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (m_options & AllowCommentsAndWhitespace)
        flags |= UREGEX_COMMENTS;
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    // The length is passed explicitly, so the pattern needs no terminator and its size counts
    // UTF-16 units, as the reported error offset does.
    m_compiled = uregex_open(utf16(m_pattern), static_cast<int32_t>(m_pattern.size()), flags, &parseError, &status);
    if (U_FAILURE(status)) {
        m_compiled = nullptr;
        m_error = QStringLiteral("Invalid regular expression at offset %1: %2").arg(parseError.offset).arg(QString::fromLatin1(u_errorName(status)));
    }
}

std::optional<QHRegex::Match> QHRegex::firstMatch(const QString &subject) const
{
    return firstMatch(subject, QHRange{0, subject.size()});
}

std::optional<QHRegex::Match> QHRegex::firstMatch(const QString &subject, QHRange within) const
{
    // The range is checked in the 64-bit type before it is narrowed to ICU's 32-bit offsets.
    if (!m_compiled || within.location < 0 || within.end() > subject.size())
        return std::nullopt;
    Matcher matcher(m_compiled, m_timeLimit);
    if (!matcher.re)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(matcher.re, utf16(subject), static_cast<int32_t>(subject.size()), &status);
    // The region comes after the text, since setting a text resets it to the whole. By ICU's
    // defaults "^" and "$" match at the region's edges and lookbehind cannot see past them; the
    // offsets found still count from the start of the subject.
    uregex_setRegion(matcher.re, static_cast<int32_t>(within.location), static_cast<int32_t>(within.end()), &status);
    if (U_FAILURE(status) || !uregex_findNext(matcher.re, &status) || U_FAILURE(status))
        return std::nullopt;
    return currentMatch(matcher.re);
}

QList<QHRegex::Match> QHRegex::allMatches(const QString &subject) const
{
    QList<Match> out;
    if (!m_compiled)
        return out;
    Matcher matcher(m_compiled, m_timeLimit);
    if (!matcher.re)
        return out;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(matcher.re, utf16(subject), static_cast<int32_t>(subject.size()), &status);
    // Each find resumes after the previous match, and ICU itself steps past an empty match, so a
    // pattern such as "a*" cannot loop forever.
    while (U_SUCCESS(status) && uregex_findNext(matcher.re, &status) && U_SUCCESS(status))
        out.append(currentMatch(matcher.re));
    // Matches found before the time ran out are dropped too, so a partial list is not mistaken for
    // a full one.
    if (status == U_REGEX_TIME_OUT)
        return {};
    return out;
}

bool QHRegex::matchesWhole(const QString &subject) const
{
    if (!m_compiled)
        return false;
    Matcher matcher(m_compiled, m_timeLimit);
    if (!matcher.re)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(matcher.re, utf16(subject), static_cast<int32_t>(subject.size()), &status);
    // Requires the match to span the entire text, unlike a find: "\d+" accepts "12" but not "12a".
    const bool whole = uregex_matches(matcher.re, 0, &status);
    return U_SUCCESS(status) && whole;
}

QString QHRegex::replace(const QString &subject, const QString &replacementTemplate) const
{
    if (!m_compiled)
        return subject;
    Matcher matcher(m_compiled, m_timeLimit);
    if (!matcher.re)
        return subject;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(matcher.re, utf16(subject), static_cast<int32_t>(subject.size()), &status);
    // ICU writes the result into a caller's buffer and tells the size it needed.
    const int32_t needed = uregex_replaceAll(matcher.re, utf16(replacementTemplate), static_cast<int32_t>(replacementTemplate.size()), nullptr, 0, &status);
    // With no buffer, the overflow error is the expected answer and carries the needed size. Other
    // failures, a bad template or a timeout among them, leave the subject unchanged.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return subject;
    QString out(needed, Qt::Uninitialized);
    // The overflow status must be cleared, or the second pass would return at once and leave the
    // uninitialized string unfilled.
    status = U_ZERO_ERROR;
    uregex_reset(matcher.re, 0, &status);
    uregex_replaceAll(matcher.re, utf16(replacementTemplate), static_cast<int32_t>(replacementTemplate.size()),
        reinterpret_cast<UChar *>(out.data()), needed, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return subject;
    return out;
}

QString QHRegex::escapedPattern(const QString &text)
{
    // \Q...\E quotes everything but a literal "\E", which is closed, escaped and reopened.
    QString quoted = text;
    // Without this, a "\E" in the text would end the quoting early: a\Eb becomes \Qa\E\\E\Qb\E.
    quoted.replace(QLatin1String("\\E"), QLatin1String("\\E\\\\E\\Q"));
    return QLatin1String("\\Q") + quoted + QLatin1String("\\E");
}

QString QHRegex::escapedTemplate(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Backslash and dollar are the two characters a template treats specially; "$5" becomes
        // "\$5" and is inserted as "$5".
        if (c == u'\\' || c == u'$')
            out.append(u'\\');
        out.append(c);
    }
    return out;
}

bool QHRegex::isSpaceClass(char32_t c)
{
    // ASCII is answered without a property lookup: the space and the controls from tab (0x09) to
    // carriage return (0x0d).
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0d);
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

bool QHRegex::isWordClass(char32_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    // The engine's word set: alphabetic, marks, decimal digits, connector punctuation and the
    // two joiners.
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)
        || (U_GET_GC_MASK(UChar32(c)) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 || c == 0x200c
        || c == 0x200d;
}

bool QHRegex::isDigitClass(char32_t c)
{
    if (c < 0x80)
        return c >= u'0' && c <= u'9';
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}

namespace {

// Joins a surrogate pair that starts at this index; an unpaired surrogate is returned as its own
// value. The index must lie inside the text.
char32_t codePointAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

// The mirror of codePointAt, reading the character that ends just before the index, which must be
// at least 1.
char32_t codePointBefore(QStringView text, qsizetype at)
{
    const QChar c = text[at - 1];
    if (c.isLowSurrogate() && at >= 2 && text[at - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[at - 2], c);
    return c.unicode();
}

// The engine reads combining marks and format characters as part of the character before them.
bool extendsCharacter(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_GRAPHEME_EXTEND) || u_charType(UChar32(c)) == U_FORMAT_CHAR;
}

} // namespace

bool QHRegex::isWordBoundary(QStringView text, qsizetype at)
{
    bool isWord = false;
    if (at < text.size()) {
        const char32_t c = codePointAt(text, at);
        // No boundary falls between a character and the mark attached to it.
        if (extendsCharacter(c))
            return false;
        isWord = isWordClass(c);
    }
    bool previousIsWord = false;
    // Walks back over marks and format characters to the one they belong to. For "e", U+0301 and a
    // space, the boundary before the space skips the accent, finds "e" a word character and
    // answers true. With nothing before, the previous side counts as no word.
    while (at > 0) {
        const char32_t previous = codePointBefore(text, at);
        at -= previous > 0xffff ? 2 : 1;
        if (!extendsCharacter(previous)) {
            previousIsWord = isWordClass(previous);
            break;
        }
    }
    return isWord != previousIsWord;
}
