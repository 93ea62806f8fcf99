#pragma once
// A collection folder holding, beside two notes and notes with odd names, what a folder other
// programs share may hold: links to a file and a folder outside it, a named pipe, a socket, link
// loops, a dangling link, a file that is not UTF-8, a binary file named ".md", a link to one of
// its own notes, and a note and a folder of notes whose names are Latin-1. And a guard that
// notices whoever opens one of the pipes for reading, which blocks until a writer comes.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>

namespace QHTest {

struct HostileFolder {
    HostileFolder();
    // The names that are not UTF-8 are removed by their bytes: no string reaches them.
    ~HostileFolder();
    HostileFolder(const HostileFolder &) = delete;
    HostileFolder &operator=(const HostileFolder &) = delete;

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
    // leave them out. The note "Caf\xE9.md" and the folder "Fr\xFChling" (holding a note), named
    // in Latin-1, are left out by the listing, each under its string's name with U+FFFD.
    QMap<QString, QString> leftOut;
    // The bytes of the Latin-1 note's path; it holds UTF-8 text.
    QByteArray latin1Note;
    QByteArray latin1Folder;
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

// The folders of each notice, posted from any thread while it lives, that a scan left out names
// that are not text.
class NotTextNotices {
public:
    NotTextNotices();
    ~NotTextNotices();
    NotTextNotices(const NotTextNotices &) = delete;
    NotTextNotices &operator=(const NotTextNotices &) = delete;
    QList<QStringList> folders() const;

private:
    QMetaObject::Connection m_observer;
    mutable std::mutex m_lock;
    QList<QStringList> m_folders;
};

// The file's modification time to the nanosecond, and its bytes.
struct FileState {
    QByteArray bytes;
    qint64 modifiedNs = 0;
    friend bool operator==(const FileState &, const FileState &) = default;
};
FileState fileState(const QString &path);
// The same of the file at these bytes, for a name no string reaches.
FileState fileState(const QByteArray &nativePath);

} // namespace QHTest
