#pragma once
// Changes under watched folders, from inotify: one watch per folder, folders that appear are
// watched and scanned at once, a rename inside the watched tree is one move, files count as
// changed when a writer closes them, and events arrive in short coalesced batches. Changes the
// process made itself are dropped when the owner's filter recognises them.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;

class QHFileWatcher : public QObject {
    Q_OBJECT

public:
    struct Event {
        enum class Kind { created, modified, removed, moved };
        Kind kind = Kind::modified;
        QString path;
        // moved: where the item was before.
        QString oldPath;
        bool isDirectory = false;
        // False for an item that appeared under a name that is not text: its path, made of the
        // name's string, reaches nothing. Such items are never watched, and only their
        // appearance is reported (as created).
        bool nameIsText = true;

        friend bool operator==(const Event &, const Event &) = default;
    };

    explicit QHFileWatcher(QObject *parent = nullptr);
    ~QHFileWatcher() override;

    // Watches the folder and, when recursive, every folder below it that the folder filter
    // accepts. False when the folder cannot be watched.
    bool addRoot(const QString &folder, bool recursive = true);
    void removeRoot(const QString &folder);
    QStringList watchedFolders() const;

    // Whether a folder is descended into; all are by default.
    void setFolderFilter(std::function<bool(const QString &folder)> filter);
    // Whether the file as it stands now is a write of this process; such changes are dropped.
    void setOwnWriteFilter(std::function<bool(const QString &path)> filter);
    // How long the watcher waits for a quiet moment before it delivers a batch (milliseconds);
    // a busy folder still gets a batch at least every ten intervals.
    void setBatchInterval(int milliseconds);

signals:
    void eventsReady(const QList<QHFileWatcher::Event> &events);
    // The kernel dropped events: whoever keeps state about the folders must look again.
    void overflowed();

private:
    void readEvents();
    void flush();
    int watchFolder(const QString &folder, bool recursive, bool reportContents);
    void forgetFolder(const QString &folder);
    void renameFolder(const QString &from, const QString &to);
    void note(Event event);
    bool isRecursive(const QString &folder) const;

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, QString> m_folders;
    QHash<QString, int> m_watchOf;
    QHash<QString, bool> m_roots;
    std::function<bool(const QString &)> m_folderFilter;
    std::function<bool(const QString &)> m_ownWriteFilter;
    QList<Event> m_pending;
    QTimer m_quiet;
    QTimer m_deadline;
};
