#include "QHPropertyRewriter.h"

#include "QHMultiSelectValue.h"

namespace QHPropertyRewriter {

QString rawValue(MergeKeep keep)
{
    return keep == MergeKeep::target ? QStringLiteral("target") : QStringLiteral("source");
}

std::optional<MergeKeep> mergeKeep(const QString &rawValue)
{
    if (rawValue == u"target")
        return MergeKeep::target;
    if (rawValue == u"source")
        return MergeKeep::source;
    return std::nullopt;
}

namespace {

bool isEmptyValue(const QString &value, bool isMultiSelect)
{
    if (isMultiSelect)
        return QHMultiSelectValue::parse(value).isEmpty();
    for (const QChar c : value) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

QString mergedValue(const QString &moved, const std::optional<QString> &target, MergeKeep keep, bool isMultiSelect)
{
    if (!target)
        return moved;
    if (isEmptyValue(moved, isMultiSelect))
        return *target;
    if (isEmptyValue(*target, isMultiSelect))
        return moved;
    const QString &kept = keep == MergeKeep::target ? *target : moved;
    if (!isMultiSelect)
        return kept;
    const QString &other = keep == MergeKeep::target ? moved : *target;
    QStringList items = QHMultiSelectValue::parse(kept);
    for (const QString &item : QHMultiSelectValue::parse(other)) {
        if (!items.contains(item))
            items.append(item);
    }
    return QHMultiSelectValue::serialize(items, QHMultiSelectValue::form(kept));
}

} // namespace QHPropertyRewriter
