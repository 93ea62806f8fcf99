/*
 * Reads a raw note line into the state that task views compare and show, and broadcasts changes to
 * it. parse() first needs a marker, then looks for each token independently, so a missing token
 * leaves its field at the default. post() sends the whole change through the notification center,
 * so observers need not read the note again.
 */
#include "QHTaskLiveEvent.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHRegex.h"

#include <array>
#include <limits>

namespace {

std::optional<QDateTime> localDay(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return QHDateOnly::localDate(*text);
}

} // namespace

int QHTaskPriority::rawValue(const QString &text)
{
    // A sign counts only with digits after it: "+7" is a number and reads as 3, "-5" reads as 0,
    // and a bare "+" falls through to the words.
    qsizetype digitsFrom = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    const bool isNumber = text.size() > digitsFrom
        && std::all_of(text.begin() + digitsFrom, text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (isNumber) {
        bool fits = false;
        const qlonglong value = text.toLongLong(&fits);
        // A number too large for 64 bits reads as no priority, not as the highest.
        if (!fits)
            return 0;
        // Clamped while still 64 bits wide, so narrowing to int cannot wrap a large value.
        return int(std::clamp<qlonglong>(value, 0, 3));
    }
    const QString word = text.toLower();
    if (word == u"high")
        return 3;
    if (word == u"medium")
        return 2;
    if (word == u"low")
        return 1;
    return 0;
}

std::optional<QHTaskDiscreteState> QHTaskDiscreteState::parse(const QString &line)
{
    // Lists both "-" and "*" bullets, a wider set than QHTaskLine accepts; the number is the
    // status stored in statusRaw.
    static const std::array<std::pair<QStringView, int>, 8> markers { {
        { u"- [ ] ", 0 },
        { u"- [/] ", 1 },
        { u"- [x] ", 2 },
        { u"- [-] ", 3 },
        { u"* [ ] ", 0 },
        { u"* [/] ", 1 },
        { u"* [x] ", 2 },
        { u"* [-] ", 3 },
    } };
    // The word boundary keeps "overdue:" from being read as "due:".
    static const QHRegex dueToken(QStringLiteral("\\bdue:(\\d{4}-\\d{2}-\\d{2})"));
    static const QHRegex priorityToken(QStringLiteral("\\bpriority:(\\S+)"));

    qsizetype start = 0;
    // Skips tabs only; a blank before the marker makes the search below fail, and the line has no
    // state.
    while (start < line.size() && line.at(start) == u'\t')
        ++start;
    const QString rest = line.mid(start);

    QHTaskDiscreteState state;
    const auto marker = std::find_if(
        markers.begin(), markers.end(), [&rest](const auto &entry) { return rest.startsWith(entry.first); });
    if (marker == markers.end())
        return std::nullopt;
    state.statusRaw = marker->second;

    if (const auto due = dueToken.firstMatch(rest))
        state.dueDate = QHDateOnly::localDate(due->captured(rest, 1));
    if (const auto priority = priorityToken.firstMatch(rest))
        state.priority = QHTaskPriority::rawValue(priority->captured(rest, 1));
    state.scheduledDate = localDay(QHTaskScheduling::day(QStringLiteral("scheduled"), rest));
    return state;
}

void QHTaskLiveChange::post() const
{
    // The variant holds a copy of the change, so observers do not depend on this object's
    // lifetime.
    QHNotificationCenter::defaultCenter().post(
        qhTaskLiveChanged, nullptr, { { QStringLiteral("change"), QVariant::fromValue(*this) } });
}
