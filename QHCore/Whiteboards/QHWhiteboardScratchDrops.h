#pragma once
// What lands on a sample board (dropped and pasted files, drawings) lives in a private folder of
// its own, never in the collection, for as long as the board is open; discard() removes it. The
// folder is made for this user alone (0700) under a random name, so nobody else can have made or
// linked it first. Held files are named by their absolute paths. Thread-safe.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

class QHWhiteboardScratchDrops {
public:
    // A failed hold or write, with the sentence to show.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    QHWhiteboardScratchDrops();
    ~QHWhiteboardScratchDrops();

    // The folder, once made; empty before the first hold.
    QString folder() const;
    // A copy of the file under a fresh name; its absolute path.
    QString hold(const QString &path);
    // A new drawing's picture ("drawing-….png") and its stroke file beside it; the picture's path.
    QString holdDrawing(const QByteArray &png, const QByteArray &ink);
    // Rewrites a drawing held here, never a file elsewhere or reached through a link.
    void replaceDrawing(const QString &path, const QByteArray &png, const QByteArray &ink);
    // Removes the folder and everything in it; a later hold makes a new one.
    void discard();

private:
    // Under the lock.
    QString ensureFolder();

    mutable QMutex m_lock;
    std::unique_ptr<QTemporaryDir> m_folder;
};
