/*
 * Resolves each switch from whichever settings store is current at the moment of the call, so a
 * store set later takes effect at the next read. Text for the system passes through the comment
 * switch before it is handed on.
 */
#include "QHSearchPrivacy.h"

#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHPlatform/QHUserDefaults.h"

#include <atomic>

namespace {

// Not owned: the pointer is only loaded and stored here, so a store must outlive its use. Null
// stands for the user's settings.
std::atomic<QHUserDefaults *> g_defaults { nullptr };

bool readSwitch(const QString &key)
{
    const std::optional<QJsonValue> stored = QHSearchPrivacy::defaults().object(key);
    return stored && stored->isBool() ? stored->toBool() : true;
}

} // namespace

QHUserDefaults &QHSearchPrivacy::defaults()
{
    QHUserDefaults *store = g_defaults.load();
    return store ? *store : QHUserDefaults::standard();
}

void QHSearchPrivacy::setDefaults(QHUserDefaults *store)
{
    g_defaults.store(store);
}

bool QHSearchPrivacy::showInSpotlightAndSiri()
{
    return readSwitch(showInSpotlightAndSiriKey);
}

bool QHSearchPrivacy::keepCommentsPrivate()
{
    return readSwitch(keepCommentsPrivateKey);
}

QString QHSearchPrivacy::textForSystem(const QString &text)
{
    return keepCommentsPrivate() ? QHCommentStripper::stripWriterComments(text) : text;
}
