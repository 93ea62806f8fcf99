#pragma once
// A property definition for the tests' schemas; the schema lists its properties by creation date,
// so they come in the order made here.

#include "QHCore/Properties/QHPropertyDefinition.h"

inline QHPropertyDefinition qhTestProperty(const QString &name, QHPropertyType type, const QStringList &options = {})
{
    static int made = 0;
    QHPropertyDefinition d;
    d.id = QUuid::createUuid();
    d.name = name;
    d.type = type;
    d.options = options;
    d.createdDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(++made);
    return d;
}
