#pragma once
// What the chits of open outlines are drawn against: the hidden badge switches and the
// collection's property definitions, read once and read again when either is saved. Main thread.

#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QHBikeChitSettings : public QObject {
    Q_OBJECT
public:
    static QHBikeChitSettings &shared();

    const QSet<QString> &hidden();
    const QList<QHPropertyDefinition> &properties();

signals:
    // The hidden set or the schema changed: views that draw chits redraw.
    void changed();

private:
    QHBikeChitSettings();

    std::optional<QSet<QString>> m_hidden;
    std::optional<QList<QHPropertyDefinition>> m_properties;
};
