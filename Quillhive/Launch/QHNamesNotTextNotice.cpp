/*
 * Gathers the folders named in scan notices and shows them together in one warning. The observer
 * passes each folder through the told set, appends new ones to the pending list and starts the
 * single-shot timer, whose timeout makes tell() empty that list into an alert.
 */
#include "QHNamesNotTextNotice.h"

#include "QHPlatform/QHFolderListing.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Widgets/QHAlert.h"

QHNamesNotTextNotice::QHNamesNotTextNotice(int delay, QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, &QHNamesNotTextNotice::tell);
    QHNotificationCenter::defaultCenter().addObserver(qhNamesNotTextLeftOut, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &notification) {
            for (const QString &folder : notification.userInfo.value(QStringLiteral("folders")).toStringList()) {
                if (m_told.contains(folder))
                    continue;
                m_told.insert(folder);
                m_pending.append(folder);
            }
            // A running timer is not restarted, so a stream of notices cannot keep putting the
            // alert off.
            if (!m_pending.isEmpty() && !m_timer.isActive())
                m_timer.start();
        });
}

QString QHNamesNotTextNotice::text(const QStringList &folders)
{
    QStringList quoted;
    for (const QString &folder : folders)
        quoted.append(u'\u201C' + folder + u'\u201D');
    // Folders A, B and C read “A”, “B” and “C”; a single folder stands alone.
    QString named = quoted.isEmpty() ? QString() : quoted.takeLast();
    if (!quoted.isEmpty())
        named = quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + named;
    return QStringLiteral("Some files in %1 were left out because their names are not valid UTF-8. Rename them to "
                          "open them.")
        .arg(named);
}

void QHNamesNotTextNotice::tell()
{
    // Emptied before the modal alert, whose event loop can deliver further notices: those start a
    // new list.
    const QStringList folders = std::exchange(m_pending, {});
    if (folders.isEmpty())
        return;
    QHAlert alert;
    alert.messageText = QStringLiteral("Files Left Out");
    alert.informativeText = text(folders);
    alert.style = QHAlert::Style::warning;
    alert.runModal();
}
