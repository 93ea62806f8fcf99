// One running copy per user. The running copy takes what later copies hand over (links, files, a
// reopen), watches for copies that keep running beside it and warns about each once, and quits
// when a developer's tool asks it to and the user opted in.

#include "AppDelegate.h"

#include "QHPlatform/QHFileManager.h"
#include "Quillhive/Launch/QHSingleInstance.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

void raiseWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindow()) {
            window->raise();
            window->activateWindow();
        }
    }
}

bool hasVisibleWindows()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
        [](const QWidget *window) { return window->isWindow() && window->isVisible() && !window->isMinimized(); });
}

} // namespace

std::optional<qint64> AppDelegate::findElderInstance()
{
    if (!m_instance)
        m_instance = new QHSingleInstance(this);
    const std::optional<qint64> elder = m_instance->findElderInstance();
    if (elder)
        return elder;
    if (m_instance->holdsLock()) {
        m_instance->listen(
            [self = QPointer<AppDelegate>(this)](const QHSingleInstance::Handover &handover) {
                if (self)
                    self->handleHandover(handover.urls, handover.files, handover.activationToken);
            },
            [self = QPointer<AppDelegate>(this)](const QHSingleInstance::Notice &notice) {
                if (!self)
                    return false;
                if (notice.kind == QHSingleInstance::Notice::Kind::evict)
                    return self->handleEvictRequest(notice.pid);
                if (!self->m_watchesLaterLaunches)
                    return false;
                self->handleApplicationLaunch(*notice.pid);
                return true;
            });
    } else {
        // Allowed to run beside the running copy: say so, so that it can warn its user.
        QHSingleInstance::sendNotice({ QHSingleInstance::Notice::Kind::launched, qint64(::getpid()) }, 1000);
    }
    return std::nullopt;
}

void AppDelegate::watchLaterLaunches()
{
    m_watchesLaterLaunches = true;
}

void AppDelegate::handleApplicationLaunch(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()))
        return;
    // A copy that found this one quits as soon as it has handed over; one still running by then
    // does not have the rule, or was allowed to run beside this one.
    QTimer::singleShot(laterLaunchGraceMs, this, [this, pid] { warnAboutStaleDuplicate(pid); });
}

void AppDelegate::warnAboutStaleDuplicate(qint64 pid)
{
    if (!QHSingleInstance::isProcessRunning(pid) || warnedDuplicatePIDs.contains(pid))
        return;
    warnedDuplicatePIDs.insert(pid);
    const QString path = QHSingleInstance::executablePath(pid);
    const QString location = path.isEmpty() ? QStringLiteral("an unknown location") : path;
    pipeError(QStringLiteral("SINGLE-INSTANCE \u2014 stale duplicate"),
        QStringLiteral("pid=%1 at %2 did not self-terminate").arg(pid).arg(location));
    raiseWindows();
    QHAlert alert;
    alert.messageText = QStringLiteral("Another copy of Quillhive is running");
    alert.informativeText = QStringLiteral("A second copy of Quillhive launched from:\n\n") + location
        + QStringLiteral("\n\nTwo copies sharing your notes can corrupt the notes database. Please quit the other "
                         "copy, and delete old versions of Quillhive so this doesn't happen again.");
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("Show in File Manager"), QStringLiteral("OK") };
    if (alert.runModal() == 0 && !path.isEmpty())
        QHFileManager::showItems({ path });
}

void AppDelegate::checkForStaleCopies()
{
    if (!m_watchesLaterLaunches || !m_instance || !m_instance->holdsLock())
        return;
    for (const qint64 pid : QHSingleInstance::otherCopiesOfThisProgram()) {
        if (!warnedDuplicatePIDs.contains(pid))
            handleApplicationLaunch(pid);
    }
}

void AppDelegate::handleHandover(const QStringList &urls, const QStringList &files, const QString &activationToken)
{
    pipeLog(QStringLiteral("SINGLE-INSTANCE \u2014 handover received"),
        QStringLiteral("%1 URL(s), %2 file(s) %3").arg(urls.size()).arg(files.size()).arg(urls.join(QLatin1Char(' '))));
    // The desktop lets the window that the user's launch asked for come to the front.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    if (urls.isEmpty() && files.isEmpty()) {
        if (applicationShouldHandleReopen(hasVisibleWindows()))
            raiseWindows();
        return;
    }
    if (hooks.openURLs)
        hooks.openURLs(urls, files);
    raiseWindows();
}

bool AppDelegate::handleEvictRequest(std::optional<qint64> senderPID)
{
    if (!acceptsEviction)
        return false;
    if (senderPID && *senderPID == qint64(::getpid()))
        return false;
    pipeLog(
        QStringLiteral("SINGLE-INSTANCE"), QStringLiteral("evicted by another instance \u2014 terminating cleanly"));
    terminateApplication();
    return true;
}
