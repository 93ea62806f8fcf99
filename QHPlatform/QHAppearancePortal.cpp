/*
 * Keeps one flag, dark or not, in step with the desktop over D-Bus. The constructor subscribes to
 * changes and then asks for the current value; the reply and each matching change both end in
 * takeValue. The flag is stored before either signal is emitted, so a slot that calls
 * prefersDark() sees the new answer. Both arrive through the event loop.
 */
#include "QHAppearancePortal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace {

// The threshold is info, so the debug lines below stay quiet unless the logging rules turn them
// on.
Q_LOGGING_CATEGORY(qhAppearanceLog, "com.quillhive.appearance", QtInfoMsg)

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
// 0 no preference, 1 prefer dark, 2 prefer light.
constexpr uint preferDark = 1;

// Read answers a variant inside a variant, the change signal a single one.
QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

QHAppearancePortal &QHAppearancePortal::shared()
{
    // Never deleted, so no destructor runs at exit, when the application object may already be
    // gone.
    static QHAppearancePortal *portal = new QHAppearancePortal(QDBusConnection::sessionBus());
    return *portal;
}

QHAppearancePortal::QHAppearancePortal(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected()) {
        qCDebug(qhAppearanceLog) << "no session bus; the appearance stays light";
        return;
    }
    // Subscribed before the read, so a change between the two is not missed. If this fails, the
    // read is still sent.
    if (!m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
            QStringLiteral("ssv"), this, SLOT(settingChanged(QDBusMessage))))
        qCDebug(qhAppearanceLog) << "cannot observe the appearance portal:" << m_bus.lastError().message();

    // Asynchronous, so a slow or missing portal never holds up the start.
    QDBusMessage read
        = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // initialValueRead is not emitted on this path, so nothing may depend on its coming.
        if (reply.isError()) {
            qCDebug(qhAppearanceLog) << "no appearance portal; the appearance stays light:" << reply.error().message();
            return;
        }
        takeValue(reply.value().variant());
        emit initialValueRead();
    });
}

void QHAppearancePortal::settingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The portal sends this signal for its other settings too. The count is tested first because
    // the arguments are then read by index.
    if (arguments.size() != 3 || arguments[0].toString() != appearanceNamespace
        || arguments[1].toString() != colorSchemeKey)
        return;
    takeValue(arguments[2]);
    emit colorSchemeChanged();
}

void QHAppearancePortal::takeValue(const QVariant &value)
{
    bool isNumber = false;
    const uint scheme = unwrapped(value).toUInt(&isNumber);
    // 0, 2 and a value that is no number all read as light.
    m_prefersDark = isNumber && scheme == preferDark;
}
