#pragma once
// What the editor tests share: a property definition for their schemas (the schema lists its
// properties by creation date, so they come in the order made here), and choosing a pop-up's
// item as a click does.

#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QComboBox>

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

// False when no item has the title.
inline bool qhChoose(QComboBox *popup, const QString &title)
{
    const int index = popup->findText(title);
    if (index < 0)
        return false;
    popup->setCurrentIndex(index);
    popup->activated(index);
    return true;
}
