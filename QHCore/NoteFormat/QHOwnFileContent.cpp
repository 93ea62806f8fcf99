/*
 * Keeps a table from file key to the digests this process wrote there, each with its time.
 * record() and recordDigest() fill it and wrote() looks it up; fileIsOwnWrite() first digests what
 * is on disk. Table, folder cache and clock share one mutex that is not recursive, so code holding
 * it must not call now() or fileKey().
 */
#include "QHOwnFileContent.h"

#include "QHCore/NoteFormat/QHDocumentReference.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <mutex>
#include <optional>

namespace {

constexpr qsizetype kEntriesPerFile = 8;
constexpr qint64 kLifetimeMs = 600 * 1000;
constexpr qint64 kSweepIntervalMs = 30 * 1000;

struct Write {
    QString digest;
    QDateTime at;
};

struct State {
    std::mutex lock;
    QHash<QString, QList<Write>> table;
    std::optional<QDateTime> lastSweep; // none: the distant past
    QHash<QString, QString> resolvedFolders;
    QHOwnFileContent::Clock clock;
};

State &state()
{
    static State s;
    return s;
}

QDateTime now()
{
    State &s = state();
    QHOwnFileContent::Clock clock;
    {
        std::lock_guard guard(s.lock);
        // Copied under the lock but called after it is released, so a clock that itself uses this
        // class cannot deadlock.
        clock = s.clock;
    }
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

bool isMarkdown(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == u"md";
}

} // namespace

QString QHOwnFileContent::fileKey(const QString &path)
{
    const QString standardized = QHPath::standardized(QFileInfo(path).absoluteFilePath());
    const qsizetype slash = standardized.lastIndexOf(u'/');
    // For "/a.md" the slash is at index 0, and the folder is the root, not an empty string.
    const QString folder = slash <= 0 ? QStringLiteral("/") : standardized.left(slash);
    const QString name = standardized.mid(slash + 1);

    State &s = state();
    {
        std::lock_guard guard(s.lock);
        const auto cached = s.resolvedFolders.constFind(folder);
        if (cached != s.resolvedFolders.cend())
            return *cached + u'/' + name;
    }
    // Notes of one folder are written again and again: its links are resolved once.
    QString resolved = QHPath::resolvingSymlinks(folder);
    // An empty string stands for the root, so that joining gives "/a.md" and not "//a.md". The
    // cache holds it in the same form.
    if (resolved == u"/")
        resolved.clear();
    {
        std::lock_guard guard(s.lock);
        s.resolvedFolders.insert(folder, resolved);
    }
    return resolved + u'/' + name;
}

void QHOwnFileContent::record(const QByteArray &data, const QString &path)
{
    if (isMarkdown(path))
        recordDigest(QHFileFrontMatter::computeRawDigest(data), path);
}

void QHOwnFileContent::recordDigest(const QString &digest, const QString &path)
{
    if (digest.isEmpty())
        return;
    // Key and time are fetched before the lock is taken, because both calls lock the same mutex.
    const QString key = fileKey(path);
    const QDateTime at = now();

    State &s = state();
    std::lock_guard guard(s.lock);
    // The sweep drops files that are no longer written, at most once in 30 seconds. It only bounds
    // memory: wrote() checks each entry's age itself.
    if (!s.lastSweep || s.lastSweep->msecsTo(at) > kSweepIntervalMs) {
        s.lastSweep = at;
        for (auto it = s.table.begin(); it != s.table.end();) {
            it->removeIf([&](const Write &write) { return write.at.msecsTo(at) >= kLifetimeMs; });
            it = it->isEmpty() ? s.table.erase(it) : std::next(it);
        }
    }
    // Taken after the sweep, whose erasures could invalidate a reference into the table.
    QList<Write> &writes = s.table[key];
    // A repeated digest is removed and appended again with the new time. That keeps the list
    // oldest first, so the trim below drops the oldest: a ninth digest pushes out the first.
    writes.removeIf([&](const Write &write) { return write.digest == digest; });
    writes.append({ digest, at });
    if (writes.size() > kEntriesPerFile)
        writes.remove(0, writes.size() - kEntriesPerFile);
}

bool QHOwnFileContent::wrote(const QString &digest, const QString &path)
{
    if (digest.isEmpty())
        return false;
    const QString key = fileKey(path);
    const QDateTime at = now();

    State &s = state();
    std::lock_guard guard(s.lock);
    const auto writes = s.table.constFind(key);
    if (writes == s.table.cend())
        return false;
    for (const Write &write : *writes) {
        // An entry aged exactly 600,000 ms no longer matches, the same boundary the sweep uses.
        if (write.digest == digest && write.at.msecsTo(at) < kLifetimeMs)
            return true;
    }
    return false;
}

bool QHOwnFileContent::wrote(const QHDocumentReference &reference)
{
    return wrote(reference.contentDigest, reference.fileURL);
}

void QHOwnFileContent::setClock(Clock clock)
{
    State &s = state();
    std::lock_guard guard(s.lock);
    // An empty clock brings back the system's UTC time.
    s.clock = std::move(clock);
}

bool QHOwnFileContent::fileIsOwnWrite(const QString &path)
{
    // Only notes are recorded, so other files need not be read.
    if (QFileInfo(path).suffix().compare(u"md", Qt::CaseInsensitive) != 0)
        return false;
    try {
        return wrote(QHFileFrontMatter::computeRawDigest(QHRegularFile::readAll(path)), path);
    } catch (const QHSystemError &) {
        // A file that cannot be read, for instance because it is gone, is not reported as our own
        // write.
        return false;
    }
}
