#pragma once
// The outliner's task statuses, as (value, label) pairs in the order a menu shows them.

#include <QList>
#include <QString>

#include <utility>

namespace QHBikeStatus {

const QList<std::pair<QString, QString>> &canonical();

} // namespace QHBikeStatus
