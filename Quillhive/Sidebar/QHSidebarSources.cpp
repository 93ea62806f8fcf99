/*
 * Holds the one sidebar sources object that callers share, made on first use and replaceable
 * through setRegistered, and reads the sample whiteboards setting, which counts as on when it is
 * absent or not a boolean.
 */
#include "QHSidebarSources.h"

#include "QHPlatform/QHUserDefaults.h"

#include <QJsonValue>

bool QHSidebarSources::sampleWhiteboardsShown()
{
    const std::optional<QJsonValue> value
        = QHUserDefaults::standard().object(QStringLiteral("QHShowSampleWhiteboards"));
    return value && value->isBool() ? value->toBool() : true;
}

namespace {

std::shared_ptr<QHSidebarSources> &registeredSources()
{
    static std::shared_ptr<QHSidebarSources> sources = std::make_shared<QHSidebarSources>();
    return sources;
}

} // namespace

std::shared_ptr<QHSidebarSources> QHSidebarSources::registered()
{
    return registeredSources();
}

void QHSidebarSources::setRegistered(std::shared_ptr<QHSidebarSources> sources)
{
    // Null puts a fresh default object in place, so registered() does not return null.
    registeredSources() = sources ? std::move(sources) : std::make_shared<QHSidebarSources>();
}
