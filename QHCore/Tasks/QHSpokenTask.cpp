/*
 * Builds spoken sentences in layers. answer() makes one sentence for the overdue tasks and one for
 * the items; each task goes through worded(), which joins words() with dueDay() and ends the
 * result with a mark. words() runs the Lexer over the Markdown and keeps only the tokens that have
 * something to say. The moment, calendar and locale are handed down as arguments, and no task data
 * is kept between calls. noteAnswer() stands apart and shares just the closing and "more" helpers.
 */
#include "QHSpokenTask.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Lexer/Lexer.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

namespace {

// The date written from a template of fields in the locale's order, in the calendar's zone.
QString formatted(const QDateTime &date, const QString &fields, const QString &localeName, const QTimeZone &zone)
{
    const QString pattern = QHDateTemplate::pattern(fields, localeName);
    // When the locale yields no pattern, the field string itself serves as one, so "dMMMM" still
    // gives a day and a month, though without separators.
    return QHDateFormatter::withPattern(pattern.isEmpty() ? fields : pattern, localeName, zone).format(date);
}

QString localeName(const QLocale &locale)
{
    return locale.name();
}

QString tagWords(QString tag)
{
    // Only the first "#" goes; the separators inside become blanks, so "#home/garden_shed" is said
    // as "home garden shed".
    if (tag.startsWith(u'#'))
        tag.remove(0, 1);
    tag.replace(u'/', u' ');
    tag.replace(u'_', u' ');
    tag.replace(u'-', u' ');
    return tag;
}

QString dateRefWords(QString reference)
{
    if (reference.startsWith(u'@'))
        reference.remove(0, 1);
    // A reference that names no day is said as written, less its "@".
    const std::optional<QDateTime> day = QHDateOnly::localDayKey().date(reference);
    if (!day)
        return reference;
    // words() receives no calendar or locale, so dates inside a text use the current locale and
    // the system zone, unlike the due day added by worded().
    return formatted(*day, QStringLiteral("dMMMM"), QHDateTemplate::currentLocaleName(), QTimeZone::systemTimeZone());
}

QString countPhrase(qsizetype count)
{
    return count == 1 ? QStringLiteral("One task") : QString::number(count) + QStringLiteral(" tasks");
}

// A sentence's end: a full stop unless it already ends with one, "!" or "?".
QString closed(const QString &text)
{
    // Empty text stays empty, so a task without words does not turn into a lone full stop.
    if (text.isEmpty() || text.endsWith(u'.') || text.endsWith(u'!') || text.endsWith(u'?'))
        return text;
    return text + u'.';
}

QString worded(const QHSpokenTask::Item &item, bool sayDue, const QDateTime &now, const QHCalendar &calendar,
    const QLocale &locale)
{
    // The due day is added before closing, so the full stop follows it: "Call Ann" becomes "Call
    // Ann, due tomorrow."
    QString text = QHSpokenTask::words(item.text);
    if (sayDue && item.due)
        text += QStringLiteral(", due ") + QHSpokenTask::dueDay(*item.due, now, calendar, locale);
    return closed(QHUnicode::trimmedWhitespace(text));
}

QString listed(const QList<QHSpokenTask::Item> &items, qsizetype count, bool sayDue, const QDateTime &now,
    const QHCalendar &calendar, const QLocale &locale)
{
    QStringList parts;
    // Indexes without a check: count must not exceed the size of the list, which answer() ensures
    // with std::min.
    for (qsizetype i = 0; i < count; ++i)
        parts.append(worded(items[i], sayDue, now, calendar, locale));
    return parts.join(u' ');
}

QString more(qsizetype left)
{
    // Starts with a blank because it is appended straight to a finished sentence.
    return QStringLiteral(" And ") + QString::number(left) + QStringLiteral(" more.");
}

QString quoted(const QString &query)
{
    return u'"' + query + u'"';
}

} // namespace

QString QHSpokenTask::words(const QString &text)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return {};
    // The checkbox marker makes the lexer read the text as a task line, so the text's own first
    // characters are not at the start of the line.
    Lexer lexer(QStringLiteral("- [ ] ") + trimmed);
    QString out;
    for (const LToken &token : lexer.lex()) {
        switch (token.kind) {
        case LToken::Kind::string:
        case LToken::Kind::inlineCode:
        case LToken::Kind::bracket:
            out += token.text;
            break;
        case LToken::Kind::tag:
            out += tagWords(token.text);
            break;
        case LToken::Kind::dateRef:
            out += dateRefWords(token.text);
            break;
        case LToken::Kind::backLink: {
            // Only the first bar splits target from title: "a|b" says "b", and without a bar the
            // whole link text is said.
            const qsizetype bar = token.text.indexOf(u'|');
            out += bar < 0 ? token.text : token.text.mid(bar + 1);
            break;
        }
        case LToken::Kind::heading:
        case LToken::Kind::blockQuote:
        case LToken::Kind::admonition:
        case LToken::Kind::unordered:
        case LToken::Kind::ordered:
        case LToken::Kind::codeBlockFence:
            // These kinds are said through the token's description, not its raw text.
            out += token.description();
            break;
        default:
            // Indentation, addresses, pictures, task metadata, footnotes, comments and every
            // marker or delimiter say nothing.
            break;
        }
    }
    static const QHRegex address(QStringLiteral("https?://\\S+"));
    static const QHRegex blanks(QStringLiteral("\\s{2,}"));
    // A text that is nothing but an address (or metadata) is better said as written.
    if (QHUnicode::trimmedWhitespaceAndNewlines(address.replace(out, QString())).isEmpty())
        return trimmed;
    // Replaced only after the test above, which works on a copy with the addresses removed; a text
    // with other words keeps "link" where the address stood.
    out = address.replace(out, QStringLiteral("link"));
    // Silent tokens leave the blanks from both their sides behind, so runs of two or more shrink
    // to one.
    out = blanks.replace(out, QStringLiteral(" "));
    return QHUnicode::trimmedWhitespaceAndNewlines(out);
}

QString QHSpokenTask::dueDay(const QDateTime &date, const QDateTime &now, const QHCalendar &calendar,
    const QLocale &locale)
{
    // Both moments become calendar days first, so the distance counts midnights, not hours: from
    // 23:50 to 00:10 the next day is one day, "tomorrow".
    const QDate from = calendar.day(now);
    const QDate to = calendar.day(date);
    if (!from.isValid() || !to.isValid())
        return QStringLiteral("today");
    const qint64 days = from.daysTo(to);
    if (days == 0)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("tomorrow");
    if (days == -1)
        return QStringLiteral("yesterday");
    QString fields;
    // Stops at six because a date seven days away falls on today's own weekday, and its name alone
    // would sound like today.
    if (days >= -6 && days <= 6)
        fields = QStringLiteral("EEEE");
    else if (to.year() == from.year())
        fields = QStringLiteral("dMMMM");
    else
        fields = QStringLiteral("dMMMMy");
    return formatted(date, fields, localeName(locale), calendar.timeZone());
}

QHSpokenTask::Answer QHSpokenTask::answer(const QString &label, const QList<Item> &items, bool sayDue,
    const QList<Item> &alsoOverdue, const QString &empty, int cap, const QDateTime &now, const QHCalendar &calendar,
    const QLocale &locale)
{
    // Only when both lists are empty does the caller's own sentence serve, in both forms.
    if (items.isEmpty() && alsoOverdue.isEmpty())
        return { empty, empty };
    const qsizetype limit = std::max(cap, 1);
    QStringList parts;
    const qsizetype overdue = alsoOverdue.size();
    // Overdue tasks and items share one cap, the overdue ones taking theirs first. With cap 3, two
    // overdue and four items, both overdue tasks are read, room falls to 1, one item follows and
    // the sentence ends with "And 3 more."
    qsizetype room = limit;
    if (overdue > 0) {
        const qsizetype shown = std::min(limit, overdue);
        // Overdue tasks are read with their due day whatever sayDue says; that flag governs the
        // items alone.
        QString sentence = countPhrase(overdue) + QStringLiteral(" overdue: ")
            + listed(alsoOverdue, shown, true, now, calendar, locale);
        if (overdue > limit)
            sentence += more(overdue - limit);
        parts.append(sentence);
        room = limit - shown;
    }
    // The supporting form names no task, so the overdue ones appear in it only as a count: "4
    // tasks today, 2 overdue." for the label "today".
    const QString overdueTail
        = overdue > 0 ? QStringLiteral(", ") + QString::number(overdue) + QStringLiteral(" overdue") : QString();
    // Overdue tasks exist here, since both lists being empty has returned already; the full form
    // reads them and then says "Nothing" with the label.
    if (items.isEmpty()) {
        parts.append(QStringLiteral("Nothing ") + label + u'.');
        return { parts.join(u' '), QStringLiteral("Nothing ") + label + overdueTail + u'.' };
    }
    const qsizetype count = items.size();
    QString sentence = countPhrase(count) + u' ' + label;
    // When the overdue tasks used up the cap, the items are only counted: neither a list nor a
    // "more" follows.
    if (room >= 1) {
        sentence += QStringLiteral(": ") + listed(items, std::min(room, count), sayDue, now, calendar, locale);
        if (count > room)
            sentence += more(count - room);
    } else {
        sentence += u'.';
    }
    parts.append(sentence);
    return { parts.join(u' '), countPhrase(count) + u' ' + label + overdueTail + u'.' };
}

QHSpokenTask::Answer QHSpokenTask::noteAnswer(const QStringList &titles, const QString &query, int cap)
{
    if (titles.isEmpty()) {
        const QString none = QStringLiteral("No notes match ") + quoted(query) + u'.';
        return { none, none };
    }
    if (titles.size() == 1) {
        const QString one = QStringLiteral("One match: ") + titles.first() + u'.';
        return { one, one };
    }
    const qsizetype limit = std::max(cap, 1);
    const qsizetype count = titles.size();
    QStringList listedTitles;
    // Each title gets its own end mark, so the blank-joined list is heard as separate sentences.
    for (qsizetype i = 0; i < std::min(limit, count); ++i)
        listedTitles.append(closed(QHUnicode::trimmedWhitespace(titles[i])));
    QString full = QString::number(count) + QStringLiteral(" notes match ") + quoted(query) + QStringLiteral(": ")
        + listedTitles.join(u' ');
    // With cap 3 and five titles, three are read and "And 2 more." follows.
    if (count > limit)
        full += more(count - limit);
    const QString supporting = QString::number(count) + QStringLiteral(" matches for ") + quoted(query)
        + QStringLiteral(". First: ") + titles.first() + u'.';
    return { full, supporting };
}
