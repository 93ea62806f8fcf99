#pragma once
// The full-text search over the files of the registered external folders: gathers the files to
// search on the main thread, reads and matches them on a pool thread (through a cache of texts
// keyed by file and modification date) and hands the matching files back on the main thread,
// ordered by folder, then by name.

#include "QHCore/Queries/QHExternalFilesSearch.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class QHExternalFoldersStore;

// A file's searchable text and its case folding, which plain searches compare.
struct QHExternalSearchText {
    QString text;
    QString folded;

    explicit QHExternalSearchText(QString text = {});
    friend bool operator==(const QHExternalSearchText &, const QHExternalSearchText &) = default;
};

// The searchable texts of files already read, by path, at most maxEntries of them: storing one
// more lets go of the text used least recently. Any thread.
class QHExternalSearchTextCache {
public:
    static constexpr qsizetype maxEntries = 600;

    // The text stored for the path at exactly that modification date; finding it counts as a use.
    std::optional<QHExternalSearchText> text(const QString &url, const QDateTime &modified);
    void store(const QHExternalSearchText &text, const QString &url, const QDateTime &modified);
    qsizetype count() const;

private:
    struct Entry {
        QString url;
        QDateTime mod;
        QHExternalSearchText text;
    };
    mutable QMutex m_lock;
    // The most recently used first.
    std::list<Entry> m_entries;
    QHash<QString, std::list<Entry>::iterator> m_byURL;
};

class QHExternalFilesSearchRunner {
public:
    static constexpr qsizetype maxCandidateFiles = 2000;
    static constexpr qsizetype maxHitsPerFile = 20;

    // What to search: one registered folder, or every one in the store's order.
    struct Scope {
        std::optional<QUuid> folderID;
        static Scope folder(const QUuid &id) { return { id }; }
        static Scope allFolders() { return {}; }
    };
    // One file to search.
    struct Candidate {
        QUuid folderID;
        QString folderName;
        QString relativePath;
        // As the store's fileURL gave it: an outline package is the package itself.
        QString url;
        // The file's name without its extension.
        QString displayName;
        QString ext;
    };
    struct FileMatch {
        // Fresh for every match of every search.
        QUuid id;
        QUuid folderID;
        QString folderName;
        QString relativePath;
        QString displayName;
        QString ext;
        QString fileURL;
        QHExternalFilesSearch::FileResult result;
    };
    struct Gathered {
        QList<Candidate> candidates;
        // Gathering stopped at maxCandidateFiles.
        bool limitReached = false;
    };
    struct Result {
        QList<FileMatch> matches;
        qsizetype candidateCount = 0;
        bool limitReached = false;
    };

    // The runner of the run, over the shared store.
    static QHExternalFilesSearchRunner &shared();
    explicit QHExternalFilesSearchRunner(QHExternalFoldersStore &store);

    // Searches the scope for the query: a regular expression compiled with the QHRegex options when
    // isRegex is set, else plain text matched without regard to case. Call on the main thread; the
    // completion runs there too, unless the context has gone by then. An invalid expression or an
    // empty query matches nothing but still reports what was gathered. A search is never
    // cancelled: a caller that no longer wants the answer ignores it.
    void search(const QString &query, int regexOptions, bool isRegex, const Scope &scope, QObject *context,
        std::function<void(const Result &)> completion);
    // The files of the scope level by level (a folder's root first, each level as the store lists
    // it), across folders in the store's order, stopping at maxCandidateFiles. Main thread.
    Gathered candidates(const Scope &scope);
    // The candidate's text: a plain file decoded as UTF-8, an outline as its Markdown; none when it
    // cannot be read, or, when only cached texts are asked for, when the cache has none for the
    // file as it is now. Read once per modification date while the cache keeps it. Any thread.
    static std::optional<QHExternalSearchText> loadText(
        const Candidate &candidate, QHExternalSearchTextCache &cache, bool cachedOnly = false);

    QHExternalSearchTextCache &cache() { return *m_cache; }

private:
    QHExternalFoldersStore &m_store;
    std::shared_ptr<QHExternalSearchTextCache> m_cache = std::make_shared<QHExternalSearchTextCache>();
};
