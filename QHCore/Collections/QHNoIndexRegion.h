#pragma once
// The regions of a note that the system generated (a daily note's task and activity blocks):
// text between marker comments on lines of their own, which search and indexing leave out.

#include "QHPlatform/QHRange.h"

#include <QList>
#include <QString>

namespace QHNoIndexRegion {

inline const QString openMarker = QStringLiteral("<!--qh:noindex-->");
inline const QString closeMarker = QStringLiteral("<!--/qh:noindex-->");

// In text order, in UTF-16 units: from the start of the opening marker's line to the end of the
// closing marker's line (its line feed excluded), or to the end of the text when none closes.
QList<QHRange> ranges(const QString &text);
// The text without its regions; the line feeds around each region stay.
QString removingRegions(const QString &text);
bool contains(qsizetype offset, const QString &text);
// True when the text links to the title (any letter case) and every such link lies in a region.
bool isOnlyGenerated(const QString &linkTitle, const QString &text);

} // namespace QHNoIndexRegion
