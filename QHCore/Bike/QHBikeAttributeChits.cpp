/*
 * Builds the list of chits in two passes. The first looks up the fixed attributes by name (due,
 * priority, completion, status, log date, log status) and appends them in that order. The second
 * walks a sorted copy of the attributes and gives each remaining visible name at most one chit.
 * The set of handled names joins the passes: whatever the first has dealt with, the second skips.
 * Nothing is kept between calls, and the check for displayable chits runs the same builder, so the
 * two agree.
 */
#include "QHBikeAttributeChits.h"

#include "QHBikeAttributeName.h"
#include "QHBikeAttributeValues.h"
#include "QHBikePropertyBridge.h"
#include "QHBikeSettings.h"
#include "QHBikeStatus.h"

#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHInternetDateTime.h"

#include <algorithm>

namespace QHBikeAttributeChits {

namespace {

// An attribute present without text gives an empty string and a missing one gives nullopt; callers
// treat the two differently. With duplicate names the first in row order wins.
std::optional<QString> firstValue(const QList<Attribute> &attributes, const QString &name)
{
    for (const auto &[key, value] : attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> visibleValue(
    const QList<Attribute> &attributes, const QString &name, const QSet<QString> &hidden)
{
    if (!QHBikeSettings::isVisible(name, hidden))
        return std::nullopt;
    return firstValue(attributes, name);
}

QString statusLabel(const QString &status)
{
    // A status attribute without text still gets a chit, so it needs a word to show. A value
    // outside the canonical list is shown as written.
    if (status.isEmpty())
        return QStringLiteral("status");
    for (const auto &[value, label] : QHBikeStatus::canonical()) {
        if (value == status)
            return label;
    }
    return status;
}

// "data-log-estimate" stands for "data-estimate".
QString baseName(const QString &name)
{
    if (name.startsWith(QHBikeAttributeName::logPrefix))
        return QStringLiteral("data-") + name.mid(QHBikeAttributeName::logPrefix.size());
    return name;
}

QString logDateText(const QString &value, const Clock &clock)
{
    // A value that does not parse is shown raw, so the entry does not vanish from the row.
    const std::optional<QDateTime> date = QHInternetDateTime::parse(value);
    if (!date)
        return value;
    const QString locale = clock.locale.isEmpty() ? QHDateTemplate::currentLocaleName() : clock.locale;
    const QTimeZone zone = clock.calendar.timeZone();
    const QString time
        = QHDateFormatter::withStyles(QHDateFormatter::Style::none, QHDateFormatter::Style::shortStyle, locale, zone)
              .format(*date);
    // Both instants become days in the same calendar, so the words follow calendar days and not
    // spans of 24 hours: an entry from 23:50 reads "Yesterday" at 00:10.
    const QDate day = clock.calendar.day(*date);
    const QDate today = clock.calendar.day(clock.now);
    if (day == today)
        return QStringLiteral("Today ") + time;
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday ") + time;
    // Reached for days before yesterday and also for days after today. The template asks for day
    // and month only, so no year is shown.
    const QString dayMonth
        = QHDateFormatter::withPattern(QHDateTemplate::pattern(QStringLiteral("dMMM"), locale), locale, zone)
              .format(*date);
    return dayMonth + u' ' + time;
}

bool isFinished(const QList<Attribute> &attributes, const std::optional<ParagraphType> &rowType)
{
    // A row type that is a task state decides alone: an open task whose status attribute says
    // "done" is not finished. Other rows, and rows of unknown type, go by the attribute, and a
    // missing status compares unequal to both words.
    if (rowType && rowType->isTaskState())
        return rowType->kind == ParagraphType::Case::doneTask || rowType->kind == ParagraphType::Case::cancelledTask;
    const std::optional<QString> status = firstValue(attributes, QHBikeAttributeName::status);
    return status == u"done" || status == u"canceled";
}

} // namespace

// The prefix test ignores letter case and runs before the set lookup, so a name that met both
// would rank 1. The lookup itself is case-sensitive.
int chitRank(const QString &name)
{
    const QString base = baseName(name);
    if (base.toLower().startsWith(QHBikePropertyBridge::namePrefix))
        return 1;
    if (QHBikeAttributeName::bikeOwned().contains(base))
        return 0;
    return 2;
}

// Values take no part, so two entries with the same name are equivalent and a stable sort leaves
// them in row order.
bool chitOrder(const Attribute &a, const Attribute &b)
{
    const int rankA = chitRank(a.first);
    const int rankB = chitRank(b.first);
    if (rankA != rankB)
        return rankA < rankB;
    return a.first < b.first;
}

QList<Chit> chits(const QList<Attribute> &attributes, const std::optional<QString> &doneTimestamp,
    const QSet<QString> &hidden, const QList<QHPropertyDefinition> &properties,
    const std::optional<ParagraphType> &rowType, const Clock &clock)
{
    QList<Chit> result;
    // The chit shows the stored text unchanged; only its tone depends on the clock and on whether
    // the row is finished.
    if (const std::optional<QString> due = visibleValue(attributes, QHBikeAttributeName::due, hidden);
        due && !due->isEmpty()) {
        result.append({ *due, std::nullopt,
            QHTaskCardText::bikeDueTone(*due, isFinished(attributes, rowType), clock.now, clock.calendar) });
    }
    if (const std::optional<QString> priority = visibleValue(attributes, QHBikeAttributeName::priority, hidden);
        priority && !priority->isEmpty())
        result.append({ QStringLiteral("P") + *priority, std::nullopt, std::nullopt });

    // Our own attribute goes before the outliner's timestamp, and an empty one counts as missing.
    // The same visibility switch governs both, so hiding the badge also suppresses the timestamp.
    std::optional<QString> completion = visibleValue(attributes, QHBikeAttributeName::quillHiveDone, hidden);
    if (!completion || completion->isEmpty())
        completion
            = QHBikeSettings::isVisible(QHBikeAttributeName::quillHiveDone, hidden) ? doneTimestamp : std::nullopt;
    // Only the part before "T" is shown: "2024-05-01T10:00:00Z" becomes a check mark and
    // "2024-05-01". A present but empty timestamp still gives the bare check mark.
    if (completion) {
        const QString day = completion->section(u'T', 0, 0);
        result.append({ completion->isEmpty() ? QStringLiteral("\u2713") : QStringLiteral("\u2713 ") + day,
            std::nullopt, std::nullopt });
    }
    // Unlike due and priority, an empty status is kept, and statusLabel supplies its text.
    if (const std::optional<QString> status = visibleValue(attributes, QHBikeAttributeName::status, hidden))
        result.append({ statusLabel(*status), std::nullopt, std::nullopt });
    if (const std::optional<QString> logDate = firstValue(attributes, QHBikeAttributeName::logDate);
        logDate && !logDate->isEmpty())
        result.append({ logDateText(*logDate, clock), std::nullopt, std::nullopt });
    if (const std::optional<QString> logStatus = firstValue(attributes, QHBikeAttributeName::logStatus);
        logStatus && !logStatus->isEmpty())
        result.append({ statusLabel(*logStatus), std::nullopt, std::nullopt });

    // These names are listed whether or not they gave a chit. Otherwise an empty "data-due" would
    // reach the last step of the loop and show up as "due". The automatic timestamps are added so
    // that they get no chit.
    QSet<QString> handled { QHBikeAttributeName::due, QHBikeAttributeName::priority, QHBikeAttributeName::status,
        QHBikeAttributeName::logDate, QHBikeAttributeName::logStatus, QHBikeAttributeName::quillHiveDone };
    handled.unite(QHBikeAttributeName::automaticMetadata());
    QList<Attribute> ordered = attributes;
    // The sort must be stable: among duplicates the first in the row is then met first and the
    // others are skipped, the same choice firstValue makes.
    std::stable_sort(ordered.begin(), ordered.end(), chitOrder);
    const auto flagChoices = QHBikeAttributeValues::choices(QHBikeAttributeName::flagged);
    for (const auto &[name, value] : std::as_const(ordered)) {
        if (handled.contains(name) || !QHBikeSettings::isVisible(name, hidden))
            continue;
        handled.insert(name);
        // A known colour is carried in the flag field and the text is just the mark. Any other
        // value goes on to the steps below, so an unlisted colour name can still appear as plain
        // text. The full name is compared, so "data-log-flagged" with "red" takes the choices path
        // and reads "Red".
        if (name == QHBikeAttributeName::flagged && flagChoices
            && std::any_of(flagChoices->cbegin(), flagChoices->cend(),
                [&](const auto &choice) { return choice.first == value; })) {
            result.append({ QStringLiteral("\u2691"), value, std::nullopt });
            continue;
        }
        // Definitions are matched by the attribute name made from their property name; the first
        // match wins, ahead of the estimate and choice steps.
        const auto property = std::find_if(properties.cbegin(), properties.cend(),
            [&](const QHPropertyDefinition &d) { return QHBikePropertyBridge::attributeName(d.name) == name; });
        if (property != properties.cend()) {
            result.append(
                { property->name + QStringLiteral(": ") + QHBikePropertyBridge::displayLabel(value, *property),
                    std::nullopt, std::nullopt });
            continue;
        }
        const QString base = baseName(name);
        // The approximation sign marks the row's own estimate, while a logged one is shown bare:
        // "PT1H30M" gives "1h30m" after the sign, or alone for "data-log-estimate".
        if (base == QHBikeAttributeName::estimate && !value.isEmpty()) {
            const QString duration = QHBikeAttributeValues::humanDuration(value);
            result.append({ name == QHBikeAttributeName::estimate ? QStringLiteral("\u2248") + duration : duration,
                std::nullopt, std::nullopt });
            continue;
        }
        // Looking up the base name lets log attributes share the labels: "data-log-priority" with
        // "1" reads "High", whereas the row's own priority reads "P1".
        if (const auto choices = QHBikeAttributeValues::choices(base)) {
            const auto choice
                = std::find_if(choices->cbegin(), choices->cend(), [&](const auto &c) { return c.first == value; });
            if (choice != choices->cend()) {
                result.append({ choice->second, std::nullopt, std::nullopt });
                continue;
            }
        }
        if (!value.isEmpty()) {
            result.append({ value, std::nullopt, std::nullopt });
            continue;
        }
        // An attribute without text is shown by its name, less the five characters of "data-". The
        // full name is used and not the base, so a log name keeps its "log-".
        result.append({ name.startsWith(u"data-") ? name.mid(5) : name, std::nullopt, std::nullopt });
    }
    return result;
}

// Row type and clock are left at their defaults because they affect only tone and wording, not
// whether a chit exists.
bool hasDisplayable(const QList<Attribute> &attributes, const std::optional<QString> &doneTimestamp,
    const QSet<QString> &hidden, const QList<QHPropertyDefinition> &properties)
{
    return !chits(attributes, doneTimestamp, hidden, properties, std::nullopt).isEmpty();
}

} // namespace QHBikeAttributeChits
