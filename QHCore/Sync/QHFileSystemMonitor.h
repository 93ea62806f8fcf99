#pragma once
// Watches one folder tree and reports, in batches, which files of chosen extensions were created,
// modified or deleted below it; hidden folders other than the allowed ones, packages and the
// conflict copies that sync tools leave beside a note are not reported, nor is anything whose name
// is not text, which is told instead.

#include "QHPlatform/QHFileWatcher.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QHFileSystemMonitor : public QObject {
    Q_OBJECT

public:
    struct FileChange {
        enum class Kind { created, modified, deleted };
        Kind kind = Kind::modified;
        QString url;

        friend bool operator==(const FileChange &, const FileChange &) = default;
    };
    using OnChange = std::function<void(const QList<FileChange> &)>;

    // The hidden folders of a collection that hold notes.
    static const QSet<QString> &noteHiddenDirs();

    // Runs on the thread the monitor lives on, which must run an event loop.
    QHFileSystemMonitor(QString rootURL, QSet<QString> extensions, QSet<QString> allowedHiddenDirs, OnChange onChange,
        QObject *parent = nullptr);
    ~QHFileSystemMonitor() override;

    QString rootURL() const { return m_rootURL; }
    // Starts watching; changes made before this moment are never reported. A second call does
    // nothing.
    void start();
    void stop();
    bool isRunning() const { return m_watcher != nullptr; }
    // How long events are gathered into one batch (milliseconds).
    void setBatchInterval(int milliseconds);

    bool isWatchedPath(const QString &path) const;
    // Whether a folder is descended into: not a package, and not hidden unless it is allowed.
    bool isWatchedFolder(const QString &folder) const;
    // The changes a batch of watcher events stands for, in event order. Items that appeared under
    // names that are not text are no change: those that would be notes, or folders that may hold
    // them, go to notText when it is given.
    QList<FileChange> changes(const QList<QHFileWatcher::Event> &events, QStringList *notText = nullptr) const;

signals:
    // The system dropped events: what the folder holds must be looked at again.
    void overflowed();

private:
    QString m_rootURL;
    OnChange m_onChange;
    QSet<QString> m_extensions;
    QSet<QString> m_allowedHiddenDirs;
    QHFileWatcher *m_watcher = nullptr;
    int m_batchInterval = 500;
};
