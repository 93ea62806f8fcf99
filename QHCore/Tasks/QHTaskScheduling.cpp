/*
 * Reads and rewrites the date and repeat tokens inside the text of a single task line. The setters
 * work by removal and appending: every old token is cut out first, then the new one goes at the
 * end, so a changed token also moves to the end of the line. The due and scheduled setters read
 * the other date with day() to keep the scheduled day from falling after the due day. The only
 * state kept between calls is the compiled patterns and a few constant keys.
 */
#include "QHTaskScheduling.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHRegex.h"

#include <QHash>
#include <QMutex>

#include <memory>

namespace {

// Checks the shape only: 2024-13-45 matches as well, so a matched text still has to be read as a
// date before it counts as one.
const QString dayPattern = QStringLiteral("\\d{4}-\\d{2}-\\d{2}");

QString withoutTrailingWhitespace(const QString &line)
{
    static const QHRegex trailing(QStringLiteral("\\s+$"));
    return trailing.replace(line, QString());
}

// Compiling a pattern costs more than matching it, and the keys are few ("due", "scheduled").
const QHRegex &compiled(const QString &pattern)
{
    // The lock covers the lookup and the insertion. The returned reference stays valid after it is
    // released, because entries are not removed and a growing hash moves the shared pointers, not
    // the patterns they point to.
    static QMutex lock;
    static QHash<QString, std::shared_ptr<const QHRegex>> known;
    QMutexLocker locker(&lock);
    // For a new pattern the lookup inserts a null pointer, which the next lines fill through this
    // reference.
    std::shared_ptr<const QHRegex> &regex = known[pattern];
    if (!regex)
        regex = std::make_shared<const QHRegex>(pattern);
    return *regex;
}

const QHRegex &repeatToken()
{
    // The lookbehind accepts the start of the line or white space before the key, so "norepeat:x"
    // is left alone.
    static const QHRegex token(QStringLiteral("\\s*(?<![^\\s])repeat:\\S+"), QHRegex::CaseInsensitive);
    return token;
}

} // namespace

// For the key "due" and the day 2024-06-01, "Call due:2024-05-01 now" is cleared to "Call now" and
// becomes "Call now due:2024-06-01". Without a day the cleared text is returned with its trailing
// white space untouched.
QString QHTaskScheduling::line(const QString &line, const std::optional<QString> &settingDay, const QString &forKey)
{
    // A word boundary is enough here, so a token glued to punctuation ("(due:…") goes too.
    const QHRegex &token = compiled(QStringLiteral("\\s*\\b") + QHRegex::escapedPattern(forKey) + u':' + dayPattern);
    const QString cleared = token.replace(line, QString());
    if (!settingDay)
        return cleared;
    return withoutTrailingWhitespace(cleared) + u' ' + forKey + u':' + *settingDay;
}

std::optional<QHRange> QHTaskScheduling::firstRepeatToken(const QString &line)
{
    const auto match = repeatToken().firstMatch(line);
    if (!match)
        return std::nullopt;
    return match->range();
}

std::optional<QString> QHTaskScheduling::day(const QString &key, const QString &line)
{
    // Group 1 holds the day alone, so the caller gets neither the key nor the space before it.
    const QHRegex &token = compiled(
        QStringLiteral("(?:^|\\s)") + QHRegex::escapedPattern(key) + QStringLiteral(":(") + dayPattern + u')');
    const auto match = token.firstMatch(line);
    if (!match)
        return std::nullopt;
    return match->captured(line, 1);
}

QString QHTaskScheduling::lineSettingDue(const QString &line, const std::optional<QDateTime> &due)
{
    static const QString dueKey = QStringLiteral("due");
    static const QString scheduledKey = QStringLiteral("scheduled");
    if (!due)
        return QHTaskScheduling::line(line, std::nullopt, dueKey);
    const QString dueDay = QHDateOnly::localString(*due);
    QString result = QHTaskScheduling::line(line, dueDay, dueKey);
    const std::optional<QString> scheduledDay = day(scheduledKey, result);
    // Comparing the texts gives date order because year, month and day stand in that order with
    // fixed widths. With a new due day of 2024-05-03, a scheduled 2024-05-10 becomes 2024-05-03;
    // an earlier or equal one stays.
    if (scheduledDay && dueDay < *scheduledDay)
        result = QHTaskScheduling::line(result, dueDay, scheduledKey);
    return result;
}

QHTaskScheduling::ScheduledResult QHTaskScheduling::lineSettingScheduled(
    const QString &line, const std::optional<QDateTime> &scheduled)
{
    static const QString scheduledKey = QStringLiteral("scheduled");
    if (!scheduled)
        return { lineSettingRepeat(QHTaskScheduling::line(line, std::nullopt, scheduledKey), std::nullopt),
            std::nullopt };
    const QString newDay = QHDateOnly::localString(*scheduled);
    // The comparison is strict, so scheduling on the due day itself is accepted.
    if (const std::optional<QString> dueDay = day(QStringLiteral("due"), line); dueDay && *dueDay < newDay) {
        // A due text that does not read as a day cannot be shown in the refusal, so it does not block.
        if (const std::optional<QDateTime> due = QHDateOnly::localDate(*dueDay))
            return { line, Refusal::afterDue(*due) };
    }
    return { QHTaskScheduling::line(line, newDay, scheduledKey), std::nullopt };
}

QString QHTaskScheduling::lineSettingRepeat(const QString &line, const std::optional<QHTaskRepeat> &rule)
{
    const QString cleared = repeatToken().replace(line, QString());
    if (!rule)
        return cleared;
    return withoutTrailingWhitespace(cleared) + QStringLiteral(" repeat:") + rule->written();
}

std::optional<QHTaskRepeat> QHTaskScheduling::repeatRule(const QString &line)
{
    // Finds a token in the same places as repeatToken(), but captures only the rule text up to the
    // next white space.
    static const QHRegex token(QStringLiteral("(?:^|\\s)repeat:(\\S+)"), QHRegex::CaseInsensitive);
    const auto match = token.firstMatch(line);
    if (!match)
        return std::nullopt;
    return QHTaskRepeat::fromWritten(match->captured(line, 1));
}

QString QHTaskScheduling::dueCaption(const QDateTime &due)
{
    // The day is the user's; the formatter only writes it, so it works on that day's fields in UTC.
    const QDate day = QHCalendar::current().day(due);
    const QString locale = QHDateTemplate::currentLocaleName();
    const QHDateFormatter formatter = QHDateFormatter::withPattern(
        QHDateTemplate::pattern(QStringLiteral("EEEd"), locale), locale, QTimeZone::utc());
    // Midnight UTC, written by a formatter set to UTC, keeps its date. A formatter in a zone
    // behind UTC would write the day before.
    return QStringLiteral("Due ") + formatter.format(QDateTime(day, QTime(0, 0), Qt::UTC));
}

QString QHTaskScheduling::message(const Refusal &refusal)
{
    return dueCaption(refusal.due) + QStringLiteral(". Move the due date first.");
}
