/*
 * Turns the tag words a user types into rules that accept or refuse a note's tags, and works out
 * the edits of the search text that a chosen tag or a pressed pill makes. A typed value goes
 * through cleaned(), then resolve() tries it against the known names and settles the mode that
 * matches() later follows. The caret and pill functions keep no state: they take the whole text
 * and return a new one, which the caller must put back together with the returned caret. Letter
 * case is ignored by comparing lower-case copies, while the returned text keeps the case it was
 * typed in.
 */
#include "QHSearchTagRule.h"

#include "QHPlatform/QHUnicode.h"

namespace {

const QString tagPrefix = QStringLiteral("tag:");

// The text split at tabs and space separators (not at line breaks), without empty pieces.
QStringList words(const QString &text)
{
    QStringList out;
    QString word;
    for (const QChar c : text) {
        if (QHUnicode::isWhitespace(c.unicode())) {
            if (!word.isEmpty())
                out.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        out.append(word);
    return out;
}

// The names returned are compared with lower-cased words, so each must be lower case itself.
QStringList aliases(const QString &pill)
{
    if (pill == QStringLiteral("is:favourite"))
        return { QStringLiteral("is:favourite"), QStringLiteral("is:favorite") };
    return { pill.toLower() };
}

bool isAlias(const QString &word, const QStringList &names)
{
    return names.contains(word.toLower());
}

QString stripQuotes(QString text)
{
    while (!text.isEmpty() && isSearchTagQuote(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isSearchTagQuote(text.back()))
        text.chop(1);
    return text;
}

} // namespace

bool isSearchTagQuote(QChar c)
{
    switch (c.unicode()) {
    case 0x0022:
    case 0x0027:
    case 0x201C:
    case 0x201D:
    case 0x2018:
    case 0x2019:
    case 0x201E:
    case 0x00AB:
    case 0x00BB:
        return true;
    default:
        return false;
    }
}

QHSearchTagRule::QHSearchTagRule(const QString &value, Mode mode)
    : m_value(value)
    , m_mode(mode)
    , m_lowered(value.toLower())
{
}

QString QHSearchTagRule::cleaned(const QString &raw)
{
    QString text = stripQuotes(raw);
    while (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // The second pass takes quotes that stood behind the "#". For #"work/" the first pass drops
    // the last quote, the loop drops "#", this pass drops the quote now in front, and the slash
    // goes last, leaving work.
    text = stripQuotes(text);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QHSearchTagRule QHSearchTagRule::resolve(const QString &name, const QStringList &knownNames)
{
    // With "Work/Home" known, "work" becomes a path rule. With only "workshop" known, or no names
    // at all, it becomes a prefix rule.
    const QHSearchTagRule path(name, Mode::path);
    for (const QString &known : knownNames) {
        if (path.matches(known))
            return path;
    }
    return { name, Mode::prefix };
}

bool QHSearchTagRule::matches(const QString &tagName) const
{
    const QString tag = tagName.toLower();
    if (m_mode == Mode::prefix)
        return tag.startsWith(m_lowered);
    // The size test must come before at(), which needs a valid index. The rule "work" accepts
    // "work/home" but not "workshop", whose character at index 4 is "s" and not "/".
    return tag == m_lowered
        || (tag.size() > m_lowered.size() && tag.startsWith(m_lowered) && tag.at(m_lowered.size()) == QLatin1Char('/'));
}

std::optional<QHSearchTagToken> QHSearchTagToken::at(qsizetype caret, const QString &text)
{
    // A caret equal to the size is valid: it stands behind the last character.
    if (caret < 0 || caret > text.size())
        return std::nullopt;
    const auto isSpace = [&](qsizetype i) {
        const QChar c = text.at(i);
        return !c.isSurrogate() && QHUnicode::isWhitespaceOrNewline(c.unicode());
    };
    qsizetype start = caret;
    while (start > 0 && !isSpace(start - 1))
        --start;
    qsizetype end = caret;
    while (end < text.size() && !isSpace(end))
        ++end;
    if (end - start < tagPrefix.size() || text.mid(start, tagPrefix.size()).toLower() != tagPrefix)
        return std::nullopt;
    const qsizetype valueStart = start + tagPrefix.size();
    // A caret inside "tag:" itself gives no token; directly behind the colon it gives one with an
    // empty filter.
    if (caret < valueStart)
        return std::nullopt;
    // In "a tag:#wo" with the caret at 8, the value range is 6 with length 3, and "#w" becomes the
    // filter "w".
    QString filter = text.mid(valueStart, caret - valueStart);
    while (!filter.isEmpty() && (isSearchTagQuote(filter.front()) || filter.front() == QLatin1Char('#')))
        filter.remove(0, 1);
    return QHSearchTagToken { { valueStart, end - valueStart }, filter };
}

std::pair<QString, qsizetype> QHSearchTagToken::replacing(const QString &text, const QString &name, bool finished) const
{
    const QString head = text.left(valueRange.location);
    const QString tail = text.mid(valueRange.end());
    qsizetype caret = head.size() + name.size();
    QString inserted = name;
    if (finished) {
        // The caret passes one space in either case. For "tag:wo x" and the name "work" the space
        // already there is used, and the caret ends at 9.
        ++caret;
        if (!tail.startsWith(QLatin1Char(' ')))
            inserted += QLatin1Char(' ');
    }
    return { head + inserted + tail, caret };
}

const QStringList &QHSearchQualifierPills::togglePills()
{
    static const QStringList pills { QStringLiteral("has:tasks"), QStringLiteral("is:favourite"),
        QStringLiteral("is:overdue") };
    return pills;
}

bool QHSearchQualifierPills::contains(const QString &pill, const QString &text)
{
    const QStringList names = aliases(pill);
    for (const QString &word : words(text)) {
        if (isAlias(word, names))
            return true;
    }
    return false;
}

QString QHSearchQualifierPills::toggling(const QString &pill, const QString &text)
{
    const QStringList names = aliases(pill);
    const QStringList all = words(text);
    QStringList others;
    for (const QString &word : all) {
        if (!isAlias(word, names))
            others.append(word);
    }
    // Equal sizes mean that no word was the qualifier, so it is added. Otherwise every occurrence,
    // in either spelling, has already been left out.
    if (others.size() == all.size())
        others.append(pill);
    return others.join(QLatin1Char(' '));
}

std::pair<QString, qsizetype> QHSearchQualifierPills::startingTag(const QString &text)
{
    QString rest = text;
    while (!rest.isEmpty() && QHUnicode::isWhitespaceOrNewline(rest.back().unicode()))
        rest.chop(1);
    const QStringList all = words(rest);
    QString result;
    // The last word must be the pill as a whole: "mytag:" also ends with it, but gets a new word
    // and becomes "mytag: tag:".
    if (rest.toLower().endsWith(tagPill) && !all.isEmpty() && all.last().toLower() == tagPill)
        result = rest;
    else
        result = rest.isEmpty() ? tagPill : rest + QLatin1Char(' ') + tagPill;
    return { result, result.size() };
}
