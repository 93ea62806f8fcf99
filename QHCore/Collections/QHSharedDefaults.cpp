/*
 * Carries a few settings from the application to the intents helper through a JSON store in the
 * group folder. The application side copies from its standard settings into suite(); the helper
 * side reads from suite() and hands it to the search services. The process role decides which side
 * a call serves, so it must be set before these methods are used.
 */
#include "QHSharedDefaults.h"

#include "QHCore/Collections/QHProcess.h"
#include "QHCore/Collections/QHSearchServices.h"
#include "QHCore/Collections/QHSharedContainer.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QHUserDefaults *QHSharedDefaults::suite()
{
    // The initializer runs once even when threads race for it, and a null result is kept too: a
    // folder that could not be made is not tried again in this run.
    static QHUserDefaults *store = []() -> QHUserDefaults * {
        const QString folder = QHXdgFolders::groupDirectory();
        QDir().mkpath(folder);
        if (!QFileInfo(folder).isDir())
            return nullptr;
        auto *defaults = new QHUserDefaults(folder + u'/' + QHSharedContainer::identifier() + QStringLiteral(".json"));
        // First use may come from any thread. The store is moved right after its creation, while
        // it still belongs to the calling thread, as moveToThread requires.
        if (QCoreApplication *app = QCoreApplication::instance())
            defaults->moveToThread(app->thread());
        return defaults;
    }();
    return store;
}

const QStringList &QHSharedDefaults::mirroredKeys()
{
    static const QStringList keys { QStringLiteral("showInSpotlightAndSiri"), QStringLiteral("keepCommentsPrivate"),
        QStringLiteral("dailyNoteSeed") };
    return keys;
}

void QHSharedDefaults::startMirroringFromStandard()
{
    if (QHProcess::isAppExtension())
        return;
    if (!suite())
        return;
    // Picks up values set before the connection below exists, which would otherwise wait for the
    // next change.
    copyToSuite();
    QHUserDefaults &standard = QHUserDefaults::standard();
    // A change made on another thread reaches the copy queued to the main thread.
    QObject *context = QCoreApplication::instance() ? static_cast<QObject *>(QCoreApplication::instance()) : &standard;
    QObject::connect(&standard, &QHUserDefaults::changed, context, [](const QString &) { copyToSuite(); });
}

void QHSharedDefaults::copyToSuite()
{
    QHUserDefaults *shared = suite();
    if (!shared)
        return;
    const QHUserDefaults &standard = QHUserDefaults::standard();
    for (const QString &key : mirroredKeys()) {
        const std::optional<QJsonValue> mine = standard.object(key);
        const std::optional<QJsonValue> theirs = shared->object(key);
        if (mine) {
            if (theirs != mine)
                shared->setObject(key, *mine);
        } else if (theirs) {
            // A setting cleared in the application must not live on in the helper through its old
            // copy.
            shared->removeObject(key);
        }
    }
}

void QHSharedDefaults::useSharedSuiteInExtension()
{
    if (!QHProcess::isAppExtension())
        return;
    if (QHUserDefaults *shared = suite())
        QHSearchServices::current().setPrivacyDefaults(shared);
}

qint64 QHSharedDefaults::dailyNoteSeedRawValue()
{
    const QString key = QStringLiteral("dailyNoteSeed");
    if (QHProcess::isAppExtension()) {
        // Without a suite the helper falls through to the standard settings below.
        if (QHUserDefaults *shared = suite())
            return shared->integerForKey(key);
    }
    return QHUserDefaults::standard().integerForKey(key);
}
