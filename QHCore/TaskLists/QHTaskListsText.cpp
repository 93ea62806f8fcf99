/*
 * Separates the words of a task from its key:value tokens, joins edited words with the old tokens,
 * and finds a task again in the text of its note. tokenPatterns() builds both patterns from
 * metadataKeywordAlternation(), and wordsOnly() and metadataTokens() apply them. lineIndex()
 * compares lines by words() when the exact text does not match, and context() starts from the line
 * it finds to collect comments, neighbouring lines and a heading.
 */
#include "QHTaskLists.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/TaskLists/QHTaskListsDetail.h"
#include "QHCore/Tasks/QHTaskLine.h"

#include <QRegularExpression>

using QHTaskListsDetail::trimmedSpacesAndTabs;

namespace {

// The two patterns over the current keywords. They are compiled again only when the keywords
// change, so a changed project word still takes effect at once.
struct TokenPatterns {
    QString alternation;
    QRegularExpression removal;
    QRegularExpression token;
};

const TokenPatterns &tokenPatterns()
{
    // One copy per thread needs no lock. The returned reference shows new patterns after a later
    // call on the same thread that meets changed keywords.
    thread_local TokenPatterns patterns;
    const QString alternation = QHTaskLists::metadataKeywordAlternation();
    // A default-constructed QRegularExpression is valid but has an empty pattern, so the last test
    // catches the first call.
    if (patterns.alternation != alternation || !patterns.token.isValid() || patterns.token.pattern().isEmpty()) {
        const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
        patterns.alternation = alternation;
        // The removal pattern also takes the whitespace before a token, so "Buy milk
        // due:2024-05-01 today" becomes "Buy milk today" with one space. The \b keeps "overdue:x"
        // from matching as due.
        patterns.removal = QRegularExpression(QStringLiteral("\\s*\\b(?:") + alternation + QStringLiteral("):\\S+"), options);
        patterns.token = QRegularExpression(QStringLiteral("\\b(?:") + alternation + QStringLiteral("):\\S+"), options);
    }
    return patterns;
}

// What follows the marker of a task line outside a fenced code block.
std::optional<QString> taskText(const QString &line, bool isTaskLine)
{
    if (!isTaskLine)
        return std::nullopt;
    return line.mid(QHTaskLine::indentLength(line) + QHTaskLine::markerLength);
}

std::optional<QString> commentText(const QString &line)
{
    const qsizetype indent = QHTaskLine::indentLength(line);
    if (indent >= line.size() || line.at(indent) != u'>')
        return std::nullopt;
    return trimmedSpacesAndTabs(line.mid(indent + 1));
}

bool isNoIndexMarker(const QString &line)
{
    const QString trimmed = trimmedSpacesAndTabs(line);
    return trimmed == QLatin1String("<!--qh:noindex-->") || trimmed == QLatin1String("<!--/qh:noindex-->");
}

bool isHeadingLine(const QString &line)
{
    // One to six hashes at the very start, then a space: "## Plan" is a heading, "#tag" and an
    // indented "# Plan" are not.
    qsizetype hashes = 0;
    while (hashes < line.size() && line.at(hashes) == u'#')
        ++hashes;
    return hashes >= 1 && hashes <= 6 && hashes < line.size() && line.at(hashes) == u' ';
}

} // namespace

QString QHTaskLists::metadataKeywordAlternation()
{
    static const QStringList fixed { QStringLiteral("due"), QStringLiteral("done"), QStringLiteral("priority"),
        QStringLiteral("scheduled"), QStringLiteral("started"), QStringLiteral("repeat"), QStringLiteral("context"),
        QStringLiteral("id") };
    // Escaping makes a project keyword with pattern characters match literally.
    QStringList escaped;
    for (const QString &keyword : fixed + QHProjectTerms::current().metadataKeywords)
        escaped.append(QRegularExpression::escape(keyword));
    return escaped.join(u'|');
}

QString QHTaskLists::wordsOnly(const QString &text)
{
    // Most task texts hold no token at all; they need no pattern.
    if (!text.contains(u':'))
        return trimmedSpacesAndTabs(text);
    QString result = text;
    result.remove(tokenPatterns().removal);
    return trimmedSpacesAndTabs(result);
}

QString QHTaskLists::words(const QString &text)
{
    const QString result = wordsOnly(text);
    // A text made of tokens alone would leave nothing, so it is returned whole.
    return result.isEmpty() ? text : result;
}

QStringList QHTaskLists::metadataTokens(const QString &text)
{
    QStringList tokens;
    const QRegularExpression &pattern = tokenPatterns().token;
    if (!pattern.isValid() || !text.contains(u':'))
        return tokens;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        tokens.append(match.captured(0));
    return tokens;
}

QString QHTaskLists::text(const QString &oldText, const QString &newWords)
{
    // A task occupies a single line, so line breaks in the new words become spaces.
    const QString oneLine
        = trimmedSpacesAndTabs(newWords.split(QRegularExpression(QStringLiteral("\\R"))).join(u' '));
    QSet<QString> newKeys;
    for (const QString &token : metadataTokens(oneLine))
        newKeys.insert(token.section(u':', 0, 0).toLower());
    QStringList parts;
    if (!oneLine.isEmpty())
        parts.append(oneLine);
    // Old tokens survive unless the new words bring the same key, in whatever case. Old "Pay rent
    // due:2024-05-01 priority:2" with new "Pay bill due:2024-06-01" gives "Pay bill due:2024-06-01
    // priority:2".
    for (const QString &token : metadataTokens(oldText)) {
        if (!newKeys.contains(token.section(u':', 0, 0).toLower()))
            parts.append(token);
    }
    return parts.join(u' ');
}

std::optional<qsizetype> QHTaskLists::lineIndex(const QHTaskListItem &item, const QStringList &lines)
{
    const QList<bool> flags = QHFileFrontMatter::taskLineFlags(lines);
    const auto textAt = [&](qsizetype i) { return taskText(lines.at(i), flags.value(i)); };
    const QString itemWords = words(item.text);
    // The stored position is tried first, so of several tasks with the same text the right one is
    // found while the note is unchanged. Then an exact match anywhere wins over one that shares
    // just the words.
    if (item.paragraphIndex >= 0 && item.paragraphIndex < lines.size()) {
        if (const std::optional<QString> own = textAt(item.paragraphIndex))
            if (*own == item.text || words(*own) == itemWords)
                return item.paragraphIndex;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // An empty optional equals no string, so lines that are not tasks drop out here.
        if (textAt(i) == item.text)
            return i;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const std::optional<QString> other = textAt(i); other && words(*other) == itemWords)
            return i;
    }
    return std::nullopt;
}

std::optional<QHTaskLists::Context> QHTaskLists::context(
    const QHTaskListItem &item, const QString &body, int before, int after)
{
    const QStringList lines = body.split(u'\n');
    const std::optional<qsizetype> found = lineIndex(item, lines);
    if (!found)
        return std::nullopt;
    const qsizetype t = *found;
    Context result;

    // The unbroken run of > lines under the task is its comment; the lines below it start after
    // that run.
    qsizetype firstAfterComments = t + 1;
    while (firstAfterComments < lines.size()) {
        const std::optional<QString> comment = commentText(lines.at(firstAfterComments));
        if (!comment)
            break;
        result.comments.append(*comment);
        ++firstAfterComments;
    }

    QList<qsizetype> above;
    // Walks upwards and prepends, so the lines stay in note order. Markers are passed over without
    // using up the allowance.
    for (qsizetype i = t - 1; i >= 0 && above.size() < before; --i) {
        if (!isNoIndexMarker(lines.at(i)))
            above.prepend(i);
    }
    QList<qsizetype> below;
    for (qsizetype i = firstAfterComments; i < lines.size() && below.size() < after; ++i) {
        if (!isNoIndexMarker(lines.at(i)))
            below.append(i);
    }

    for (qsizetype i : above)
        result.lines.append(lines.at(i));
    result.lines.append(lines.at(t));
    for (qsizetype i : below)
        result.lines.append(lines.at(i));
    result.taskLine = above.size();
    // Removing a line at the front shifts the task line, so its index has to move along.
    while (!result.lines.isEmpty() && result.taskLine > 0 && trimmedSpacesAndTabs(result.lines.first()).isEmpty()) {
        result.lines.removeFirst();
        --result.taskLine;
    }
    while (result.lines.size() - 1 > result.taskLine && trimmedSpacesAndTabs(result.lines.last()).isEmpty())
        result.lines.removeLast();

    const qsizetype topmost = above.isEmpty() ? t : above.first();
    // The search ends at the nearest heading; it is reported just when it lies above the lines
    // already shown.
    for (qsizetype i = t - 1; i >= 0; --i) {
        if (isHeadingLine(lines.at(i))) {
            if (i < topmost)
                result.heading = lines.at(i);
            break;
        }
    }
    return result;
}

QString QHTaskListsDetail::trimmedSpacesAndTabs(const QString &text)
{
    const auto isSpaceOrTab = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}
