#pragma once
// Tells when the system time zone changes, by watching the zone file (/etc/localtime) and the
// folder that holds it, since tools that change the zone replace the link rather than edit it.

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

class QHTimeZoneWatch : public QObject {
    Q_OBJECT
public:
    // The watch of /etc/localtime, made on first use on the calling (main) thread.
    static QHTimeZoneWatch &system();

    // Watches the zone file at the path; the folder around it is watched too.
    explicit QHTimeZoneWatch(const QString &zoneFilePath, QObject *parent = nullptr);

    QString zoneFilePath() const { return m_path; }

    // Drops what this process cached of the system time zone (the C library's and ICU's
    // default zone), so that later local-time computations use the zone in force now.
    static void resetSystemTimeZone();

signals:
    // The zone file now names another zone or holds other rules.
    void systemTimeZoneChanged();

private:
    void check();
    // What the zone file is now: where its link points and what it holds.
    QByteArray identity() const;

    const QString m_path;
    QFileSystemWatcher m_watcher;
    QByteArray m_identity;
};
