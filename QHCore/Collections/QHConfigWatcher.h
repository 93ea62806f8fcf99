#pragma once
// Watches the ".config" folders of the collections and, each time one of the shared settings files
// of the active collection (project list, project words, tag icons) gets a new modification date,
// has its owning store drop the cached copy once, whoever wrote the file.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QHFileWatcher;
class QThread;

class QHConfigWatcher : public QObject {
    Q_OBJECT
public:
    // One settings file as a pass over the watched folders sees it.
    struct Listed {
        QString url;
        // Whether the local copy is the latest; always so for files on the disk.
        bool isCurrent = true;
        std::optional<QDateTime> changed;

        friend bool operator==(const Listed &, const Listed &) = default;
    };

    struct Decision {
        QStringList downloads;
        // Sorted, each name once.
        QStringList namesToPassOn;
    };

    static const QSet<QString> &fileNames();

    // The watcher the application starts; made on first use and never released.
    static QHConfigWatcher &shared();

    // A watcher of its own with its own queue; programs use shared().
    QHConfigWatcher();
    ~QHConfigWatcher() override;

    // Watches the ".config" folder of this collection, and those of every registered collection,
    // and passes on what the active one's files hold that was not passed on yet. Returns at once.
    // The same folder keeps what was passed on; another folder starts afresh.
    void start(const QString &directory);
    // Stops watching; what was passed on is kept for a later start. Returns at once.
    void stop();
    // Blocks until every operation queued so far has run on the watcher's queue.
    void waitUntilIdle();

    // The queue's name: one operation at a time runs there.
    static QString queueName() { return QStringLiteral("com.quillhive.config.query"); }

    // Main thread: drops the cache that belongs to the named file and announces the change.
    static void reload(const QString &fileNamed);

    // Which files to ask for and which names to pass on; records what it passes on.
    static Decision decide(
        const QList<Listed> &listed, const std::optional<QString> &folder, QHash<QString, QDateTime> &passedOn);

private:
    // Everything below runs on the queue's thread only.
    void startOnQueue(const QString &watchedPath, const QString &directory, const QStringList &otherCollections);
    void stopOnQueue();
    void resultPass();
    QList<Listed> listing() const;

    QThread *m_thread = nullptr;
    QObject *m_queue = nullptr;
    QHFileWatcher *m_watcher = nullptr;
    // The collection folders whose ".config" is watched.
    QSet<QString> m_roots;
    std::optional<QString> m_folder;
    QHash<QString, QDateTime> m_passedOn;
};
