#pragma once
// A collection folder holding, beside two notes and notes with odd names, what a folder other
// programs share may hold: links to a file and a folder outside it, a named pipe, a socket, link
// loops, a dangling link, a file that is not UTF-8, a binary file named ".md" and a link to one of
// its own notes. And a guard that notices whoever opens one of the pipes for reading, which
// blocks until a writer comes.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>

namespace QHTest {

struct HostileFolder {
    HostileFolder();

    QTemporaryDir base;
    // The collection, and a folder beside it.
    QString root;
    QString outside;
    // Plain Markdown outside the collection, reached through root/Link.md.
    QString outsideNote;
    // The files indexed as notes, sorted.
    QStringList notes;
    // What is left out, each with a word its log line gives as the reason. The listing itself
    // gives the two whose bytes are no note's text, "Latin1.md" and "Binary.md"; their readers
    // leave them out.
    QMap<QString, QString> leftOut;
    QStringList pipes;
    // False when the folder could not be made as described.
    bool ready = false;
};

class PipeGuard {
public:
    explicit PipeGuard(QStringList pipes);
    ~PipeGuard();
    PipeGuard(const PipeGuard &) = delete;
    PipeGuard &operator=(const PipeGuard &) = delete;
    // The pipes someone opened for reading; each was let go on at once with nothing to read.
    QStringList openedForReading() const;

private:
    QStringList m_pipes;
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_lock;
    QStringList m_opened;
    std::thread m_thread;
};

// The file's modification time to the nanosecond, and its bytes.
struct FileState {
    QByteArray bytes;
    qint64 modifiedNs = 0;
    friend bool operator==(const FileState &, const FileState &) = default;
};
FileState fileState(const QString &path);

} // namespace QHTest
