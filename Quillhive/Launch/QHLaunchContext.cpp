/*
 * Collects how this process was started and writes it as a single debug line. currentFacts() fills
 * in the application state, the parent and the arguments, while the other fields keep their
 * defaults from Facts. The application object has to exist first, as the state and the arguments
 * are read from it.
 */
#include "QHLaunchContext.h"

#include "Quillhive/Trace/QHLaunchTrace.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <unistd.h>

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void QHLaunchContext::logLaunch()
{
    qCDebug(launchLog()).noquote() << line(currentFacts());
}

QHLaunchContext::Facts QHLaunchContext::currentFacts()
{
    Facts facts;
    // Both flags can be false at once, for example while the application is merely inactive.
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    facts.hidden = state == Qt::ApplicationHidden;
    facts.active = state == Qt::ApplicationActive;
    facts.parent = describeParent(qint64(::getppid()));
    facts.arguments = QCoreApplication::arguments().mid(1);
    return facts;
}

QString QHLaunchContext::line(const Facts &facts)
{
    // Joined piece by piece: the values are outside text and must not be read as placeholders.
    const QString dot = QStringLiteral(" \u00B7 ");
    return QStringLiteral("launched by: ") + facts.launchedBy + dot + QStringLiteral("senderPID ") + facts.senderPID
        + dot + QStringLiteral("source ") + facts.source + dot + QStringLiteral("event ") + facts.event + dot
        + QStringLiteral("loginItem=") + boolText(facts.loginItem) + QStringLiteral(" serviceItem=")
        + boolText(facts.serviceItem) + QStringLiteral(" hidden=") + boolText(facts.hidden) + QStringLiteral(" active=")
        + boolText(facts.active) + dot + QStringLiteral("parent ") + facts.parent + dot + QStringLiteral("args [")
        + facts.arguments.join(QLatin1Char(' ')) + QLatin1Char(']');
}

QString QHLaunchContext::describeParent(qint64 pid)
{
    // The kernel ends this name with a newline, hence the trim. Where the file cannot be read or
    // is empty, the id decides: 1 gives "launchd", 4321 gives "pid 4321".
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return pid == 1 ? QStringLiteral("launchd") : QStringLiteral("pid %1").arg(pid);
}
