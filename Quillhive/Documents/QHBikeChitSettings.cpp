/*
 * Caches two values for drawing, each loaded by the first getter call that finds it empty. A
 * change notification only empties the matching cache and emits changed(), so the reload waits
 * until someone next asks.
 */
#include "QHBikeChitSettings.h"

#include "QHCore/Bike/QHBikeSettings.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Settings/QHEditorSettings.h"

QHBikeChitSettings &QHBikeChitSettings::shared()
{
    static QHBikeChitSettings settings;
    return settings;
}

QHBikeChitSettings::QHBikeChitSettings()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.addObserver(
        qhBikeBadgeVisibilityChanged, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            // The cache is emptied before the signal goes out, so a slot that calls hidden() while
            // handling changed() loads the new set.
            m_hidden.reset();
            emit changed();
        });
    center.addObserver(
        qhPropertySchemaChanged, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            m_properties.reset();
            emit changed();
        });
}

const QSet<QString> &QHBikeChitSettings::hidden()
{
    if (!m_hidden)
        m_hidden = QHEditorSettings::hiddenBikeBadges();
    // The reference points into the cache, which the next badge notification empties; copy the set
    // to keep it longer.
    return *m_hidden;
}

const QList<QHPropertyDefinition> &QHBikeChitSettings::properties()
{
    if (!m_properties)
        m_properties = QHPropertySchemaStore::shared().loadAll();
    return *m_properties;
}
