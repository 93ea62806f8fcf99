#pragma once
// The names of the row attributes of a Bike outline that carry a meaning here, and the sets of
// them that the reader and the writers treat alike.

#include <QSet>
#include <QString>

namespace QHBikeAttributeName {

inline const QString quillHiveDone = QStringLiteral("data-qh-done");
inline const QString due = QStringLiteral("data-due");
inline const QString priority = QStringLiteral("data-priority");
inline const QString status = QStringLiteral("data-status");
inline const QString estimate = QStringLiteral("data-estimate");
inline const QString flagged = QStringLiteral("data-flagged");
inline const QString logDate = QStringLiteral("data-log-date");
inline const QString logStatus = QStringLiteral("data-log-status");
inline const QString logPrefix = QStringLiteral("data-log-");
inline const QString quillHiveCodeLanguage = QStringLiteral("data-qh-code-language");

// Our own names that the reader interprets and never keeps among a row's other attributes.
const QSet<QString> &quillHiveConsumedNames();
// The outliner's automatic timestamps.
const QSet<QString> &automaticMetadata();
// The names the outliner owns, its timestamps included.
const QSet<QString> &bikeOwned();

} // namespace QHBikeAttributeName
