#pragma once
// Whether a collection file is here and safe to read now, download requests for files of a cloud
// container, and waits for such downloads with the reason a file did not arrive. Outside a cloud
// container every file that exists is here.

#include "QHCore/NoteFormat/QHSyncListing.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

class QHFileAvailability {
public:
    // How a wait for a file's download ended.
    enum class DownloadWait {
        here,
        offline,
        signedOut,
        timedOut,
    };

    // The limit callers use when they wait for note files before changing them.
    static constexpr std::chrono::milliseconds changeWaitLimit { 10000 };

    // The hidden file a cloud container leaves in place of a file not downloaded:
    // Plan.md becomes .Plan.md.icloud in the same folder.
    static QString placeholderPath(const QString &path);

    // The file exists in one form or the other, downloaded or not.
    static bool isAtItsPlace(const QString &path);
    static bool isSafeToReadNow(const QString &path);
    static bool isLocalForTesting(QHDownloadingStatus status);
    // The bytes when the file is safe to read now; otherwise asks for it and gives none.
    static std::optional<QByteArray> dataIfSafeToReadNow(const QString &path);
    static bool isHere(const QString &path);
    static bool isHereOrAskForIt(const QString &path);
    // Asks for a download, ignoring a refusal. Nothing to do outside a cloud container.
    static void startDownloading(const QString &path);

    // Blocking waits, for a worker thread; a set cancel flag ends a wait with timedOut at the
    // next check.
    static DownloadWait waitForDownload(
        const QString &path, std::chrono::milliseconds limit, const std::atomic_bool *cancelled = nullptr);
    static bool waitUntilHere(
        const QString &path, std::chrono::milliseconds limit, const std::atomic_bool *cancelled = nullptr);
    // Waits for every file at once; only the files that did not arrive are in the answer.
    static QHash<QString, DownloadWait> waitForDownloads(
        const QStringList &paths, std::chrono::milliseconds limit, const std::atomic_bool *cancelled = nullptr);
    static QSet<QString> waitUntilHere(
        const QStringList &paths, std::chrono::milliseconds limit, const std::atomic_bool *cancelled = nullptr);
};
