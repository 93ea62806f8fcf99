#pragma once
// The outlines of the external folders in memory: task counts per outline, the first pictures of
// each package and the outline each root id resolves to, rebuilt by background scans of whole
// folder lists. Queries take the lock for one lookup and never wait for a scan; the index never
// writes a file.

#include "QHCore/NoteFiles/QHBikeTaskScanner.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

struct QHBikeTaskCount {
    qint64 active = 0;
    qint64 done = 0;
    qint64 overdue = 0;
    qint64 total() const { return active + done; }
    bool isEmpty() const { return total() == 0; }
    friend bool operator==(const QHBikeTaskCount &, const QHBikeTaskCount &) = default;
};

// What a scan stores for one outline.
struct QHBikeTally {
    qint64 active = 0;
    qint64 done = 0;
    // The local days the open tasks are due, in row order.
    QList<QDate> activeDues;
    friend bool operator==(const QHBikeTally &, const QHBikeTally &) = default;
};

class QHBikeOutlineIndex : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype previewAssetLimit = 3;

    // The index of the run; lives on the main thread.
    static QHBikeOutlineIndex &shared();
    explicit QHBikeOutlineIndex(QObject *parent = nullptr);

    static QString changedNotification() { return QStringLiteral("com.quillhive.bikeOutlineIndexChanged"); }

    // Outlines larger than this are left unread by scans.
    void setMaxFileSize(qint64 bytes);

    // Rebuilds the index from these folders, in this order, in the background; while a scan runs
    // only the latest list is kept and scanned after it. An empty list does nothing. Any thread.
    void refresh(const QStringList &folders);

    // Overdue counted at the moment of the call.
    std::optional<QHBikeTaskCount> count(const QString &path) const;
    QStringList imageAssets(const QString &path) const;
    // Those of imageAssets that exist now.
    QStringList materialisedImageAssets(const QString &path) const;
    std::optional<QString> url(const QString &rootID) const;
    // For a root id that went through a URL parser, which lowers the case of a link's host: the
    // exact id first, else the one id that equals it ignoring case.
    std::optional<QString> urlForLinkHost(const QString &host) const;
    std::optional<QString> rootID(const QString &path) const;

    bool isScanning() const;
    qint64 finishedScans() const;

    // The pictures a package shows: the first three image names of its assets folder in code
    // point order, not-downloaded ones by the name they will have.
    static QStringList packageAssets(const QString &package);

private:
    struct Maps {
        QHash<QString, QHBikeTally> counts;
        QHash<QString, QStringList> assets;
        QHash<QString, QString> urlsByRootID;
    };
    static Maps scan(const QStringList &folders, qint64 maxFileSize);
    void startScan(const QStringList &folders);
    void finishScan(Maps maps);

    mutable QMutex m_lock;
    QHash<QString, QHBikeTally> m_counts;
    QHash<QString, QStringList> m_assets;
    QHash<QString, QString> m_urlsByRootID;
    bool m_scanning = false;
    std::optional<QStringList> m_pendingFolders;
    qint64 m_finishedScans = 0;
    qint64 m_maxFileSize = std::numeric_limits<qint64>::max();
};
