#pragma once
// The files of the search index: one SQLite file per domain in one folder, named by the domain's
// collection UUID (any other domain by the SHA-256 of its text), each holding the items of that
// domain with their full text in an FTS5 table. Every value, the text searched for included,
// is bound: no user text reaches SQL or the MATCH syntax.

#include "QHSearchTagRule.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What one item of the index says of a note.
struct QHSearchItemAttributes {
    QString title;
    QString displayName;
    QString textContent;
    QStringList keywords;
    QDateTime contentModificationDate;
    QDateTime contentCreationDate;
    QString contentDescription;
    // The attributes searches test.
    QStringList tags;
    qint64 activeTaskCount = 0;
    qint64 doneTaskCount = 0;
    qint64 overdueTaskCount = 0;
    bool isFavourite = false;
    bool hasActiveTasks = false;
    qint64 wordCount = 0;

    friend bool operator==(const QHSearchItemAttributes &, const QHSearchItemAttributes &) = default;
};

struct QHSearchItem {
    QString uniqueIdentifier;
    QString domainIdentifier;
    QHSearchItemAttributes attributes;
};

// What a search asks of one file.
struct QHSearchIndexQuery {
    // The free text; words found in order, each at a word start, the last as a prefix.
    QString text;
    QList<QHSearchTagRule> tagRules;
    bool hasActiveTasks = false;
    bool isFavourite = false;
    bool hasOverdue = false;
    // Only items whose identifier begins so.
    QString identifierPrefix;
    // At most this many rows; none for all.
    std::optional<qint64> limit;
};

struct QHSearchIndexHit {
    QString identifier;
    QString title;
};

namespace QHSearchIndexStore {

// The file name of a domain: "<UUID>.sqlite" for a collection's UUID text, else the SHA-256 of
// the domain's text in hexadecimal and ".sqlite".
QString fileName(const QString &domain);
// The one bound FTS5 string for a free text: the folded text in double quotes, inner quotes
// doubled, followed by "*".
QString matchString(const QString &text);
// The SQL of a query over one file, in the order its values bind; for tests and benchmarks.
QString querySQL(const QHSearchIndexQuery &query);

// One domain file open for writing: only the index's one writer holds it.
class Writer {
public:
    // Opens or makes the file (mode 0600, WAL). A file that is definitely no index of ours (not
    // a database, or another schema) is removed and made anew, and `recovered` says why; any
    // other failure throws a QHError-derived runtime error and leaves the file alone.
    explicit Writer(const QString &path);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    const QString &path() const { return m_path; }
    const std::optional<QString> &recovered() const { return m_recovered; }

    // In one transaction, in order: each item replaces any item of its identifier and takes a row
    // id below all others, so the last written lists first.
    void write(const QList<QHSearchItem> &items);
    // In one transaction.
    void remove(const QStringList &identifiers);
    qint64 count() const;

private:
    struct Statements;
    QString m_path;
    std::optional<QString> m_recovered;
    std::unique_ptr<Statements> m_statements;
};

// Removes a domain's file with its journal files; true when none remains.
bool removeFile(const QString &path);

// The hits of the query in one file, newest item first; throws a runtime error when the file
// cannot be read. A missing file has no hits.
QList<QHSearchIndexHit> search(const QString &path, const QHSearchIndexQuery &query);

} // namespace QHSearchIndexStore
