/*
 * Defines the fixed word lists for outline attributes, statuses and priorities, and converts
 * priorities and due dates from and to attribute text. Each list is built once, on first use, and
 * handed out by reference. Priority text passes through fromRawValue(), so the permitted range is
 * checked in one place.
 */
#include "QHBikeAttributeName.h"
#include "QHBikeDueDate.h"
#include "QHBikePriority.h"
#include "QHBikeStatus.h"

#include "QHCore/Days/QHDateOnly.h"

const QSet<QString> &QHBikeAttributeName::quillHiveConsumedNames()
{
    static const QSet<QString> names { QStringLiteral("data-qh-note-id"), QStringLiteral("data-qh-id"),
        QStringLiteral("data-qh-status"), QStringLiteral("data-qh-due"), QStringLiteral("data-qh-priority"),
        QStringLiteral("data-qh-rev"), QStringLiteral("data-qh-updated"), quillHiveCodeLanguage };
    return names;
}

const QSet<QString> &QHBikeAttributeName::automaticMetadata()
{
    static const QSet<QString> names { QStringLiteral("data-created"), QStringLiteral("data-modified") };
    return names;
}

const QSet<QString> &QHBikeAttributeName::bikeOwned()
{
    static const QSet<QString> names = [] {
        QSet<QString> owned { due, priority, status, estimate, flagged, logDate };
        // Metadata names count as the outliner's own here, so QHBikeSettings::controlID() returns
        // them by name and not as "group.other".
        owned.unite(automaticMetadata());
        return owned;
    }();
    return names;
}

const QList<std::pair<QString, QString>> &QHBikeStatus::canonical()
{
    // Canceled stands before done here, while the board's columns and nextStatus() put done first.
    static const QList<std::pair<QString, QString>> statuses { { QStringLiteral("todo"), QStringLiteral("Todo") },
        { QStringLiteral("started"), QStringLiteral("Started") },
        { QStringLiteral("canceled"), QStringLiteral("Canceled") }, { QStringLiteral("done"), QStringLiteral("Done") } };
    return statuses;
}

std::optional<QHBikePriority> QHBikePriorities::fromAttributeValue(const QString &value)
{
    bool ok = false;
    // toInt accepts surrounding blanks; a value with them is no priority.
    if (value.isEmpty() || value.front().isSpace() || value.back().isSpace())
        return std::nullopt;
    // "+2" and "02" both read as medium. Text that is no number, or too large for an int, clears
    // ok; "4" converts and is then refused by the range check.
    const int number = value.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return fromRawValue(number);
}

std::optional<QHBikePriority> QHBikePriorities::fromRawValue(int rawValue)
{
    // The cast below would accept any int, so the bounds have to match the first and last enum
    // values.
    if (rawValue < 1 || rawValue > 3)
        return std::nullopt;
    return QHBikePriority(rawValue);
}

QString QHBikePriorities::displayName(QHBikePriority priority)
{
    switch (priority) {
    case QHBikePriority::high:
        return QStringLiteral("High");
    case QHBikePriority::medium:
        return QStringLiteral("Medium");
    case QHBikePriority::low:
        return QStringLiteral("Low");
    }
    return {};
}

const QList<QHBikePriority> &QHBikePriorities::allCases()
{
    static const QList<QHBikePriority> cases { QHBikePriority::high, QHBikePriority::medium, QHBikePriority::low };
    return cases;
}

std::optional<QDateTime> QHBikeDueDate::date(const QString &from)
{
    // Only the first ten characters are parsed, so a time written after a yyyy-MM-dd day is
    // ignored.
    return QHDateOnly::local().date(from.left(10));
}

QString QHBikeDueDate::attributeValue(const QDateTime &from)
{
    return QHDateOnly::local().string(from);
}
