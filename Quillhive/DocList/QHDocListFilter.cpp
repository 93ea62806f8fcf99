/*
 * Compares note list filters and maps each sort order to its stored name and menu title. One
 * static table feeds the lookups by order, the reverse lookup by name and the list of all orders.
 * Saving writes the raw name to the user defaults and loading reads it back through the same
 * table, so a saved choice is recognised only while its raw name stays unchanged.
 */
#include "Quillhive/DocList/QHDocListFilter.h"

#include "QHPlatform/QHUserDefaults.h"

bool operator==(const QHDocListFilter &a, const QHDocListFilter &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    // Only the payload that belongs to the kind is compared. A new kind with a payload needs its
    // own case here, since the default treats two filters of the same kind as equal.
    switch (a.m_kind) {
    case QHDocListFilter::Kind::tag:
    case QHDocListFilter::Kind::tagPrefix:
        return a.m_text == b.m_text;
    case QHDocListFilter::Kind::savedQuery:
        return a.m_id == b.m_id;
    default:
        return true;
    }
}

namespace QHDocSort {

namespace {

struct Entry {
    QHDocSortOrder order;
    QString raw;
    QString title;
};

const QList<Entry> &entries()
{
    // The entries must stand in the declaration order of QHDocSortOrder, because rawValue and
    // title use the enum's number as the index: titleAZ is 5 and has to be the sixth entry.
    static const QList<Entry> list {
        { QHDocSortOrder::manual, QStringLiteral("manual"), QStringLiteral("Manual") },
        { QHDocSortOrder::modifiedDate, QStringLiteral("modifiedDate"), QStringLiteral("Date Modified — Newest first") },
        { QHDocSortOrder::modifiedDateOldest, QStringLiteral("modifiedDateOldest"),
            QStringLiteral("Date Modified — Oldest first") },
        { QHDocSortOrder::creationDate, QStringLiteral("creationDate"), QStringLiteral("Date Created — Newest first") },
        { QHDocSortOrder::creationDateOldest, QStringLiteral("creationDateOldest"),
            QStringLiteral("Date Created — Oldest first") },
        { QHDocSortOrder::titleAZ, QStringLiteral("titleAZ"), QStringLiteral("Title — A–Z") },
        { QHDocSortOrder::titleZA, QStringLiteral("titleZA"), QStringLiteral("Title — Z–A") },
        { QHDocSortOrder::dueDate, QStringLiteral("dueDate"), QStringLiteral("Due Date") },
    };
    return list;
}

} // namespace

QString rawValue(QHDocSortOrder order)
{
    return entries().at(static_cast<int>(order)).raw;
}

std::optional<QHDocSortOrder> fromRawValue(const QString &text)
{
    for (const Entry &entry : entries()) {
        if (entry.raw == text)
            return entry.order;
    }
    return std::nullopt;
}

QString title(QHDocSortOrder order)
{
    return entries().at(static_cast<int>(order)).title;
}

const QList<QHDocSortOrder> &allCases()
{
    // Built once from the table on first use, so the list follows its order.
    static const QList<QHDocSortOrder> cases = [] {
        QList<QHDocSortOrder> list;
        for (const Entry &entry : entries())
            list.append(entry.order);
        return list;
    }();
    return cases;
}

QHDocSortOrder loadStored(const QHUserDefaults &defaults)
{
    const std::optional<QJsonValue> value = defaults.object(defaultsKey);
    if (!value || !value->isString())
        return QHDocSortOrder::modifiedDate;
    return fromRawValue(value->toString()).value_or(QHDocSortOrder::modifiedDate);
}

void store(QHUserDefaults &defaults, QHDocSortOrder order)
{
    defaults.setString(defaultsKey, rawValue(order));
}

bool showsCreationDate(QHDocSortOrder order)
{
    return order == QHDocSortOrder::creationDate || order == QHDocSortOrder::creationDateOldest;
}

} // namespace QHDocSort
