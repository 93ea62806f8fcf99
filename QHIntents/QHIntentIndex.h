#pragma once
// Where an action of quillhive-intents reads a collection's notes and tasks: the collection it names (or the
// default one), and that collection's rows, read straight from SQLite. The rows come from the
// running application's index when it says that index is ready, else from the stored index when
// it still matches every note file, else from an index built from the files (kept 20 seconds).

#include "QHCore/Collections/QHCollectionRecord.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/TaskLists/QHTaskRowReader.h"

#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

const QLoggingCategory &qhIntentsLog();

struct QHCollectionEntity;

namespace QHIntentCollectionResolver {
// The first registered collection marked default, else the active one, else the first; throws
// QHIntentError when none is registered.
QHCollectionRecord resolveDefault();
// The registered record of the chosen collection, or the default for none; throws QHIntentError
// for a collection no longer registered.
QHCollectionRecord resolve(const std::optional<QHCollectionEntity> &collection);
// The default rule over a registry's records and its active one.
QHCollectionRecord resolveDefault(
    const QList<QHCollectionRecord> &collections, const std::optional<QHCollectionRecord> &active);
} // namespace QHIntentCollectionResolver

// One note's index row as the actions read it.
struct QHIntentNoteRow {
    qint64 pk = 0;
    QUuid id;
    QString title;
    // The note's text as the index keeps it; read only for the rows an answer shows.
    QString text;
    QDateTime creationDate;
    QDateTime modifiedDate;
    QDateTime sortModifiedDate;
    qint64 wordCount = 0;
    qint64 activeTaskCount = 0;
    qint64 overdueTaskCount = 0;
    qint64 doneTaskCount = 0;
    bool isFavourite = false;
    bool isTrashed = false;
    std::optional<QString> status;
    std::optional<QDateTime> dailyDate;
    std::optional<QString> filePath;
    QStringList tags;
};

class QHIntentNotes {
public:
    enum class Source { application, store, files };
    // Which rows are asked for: live notes (not in the trash), newest first by sortModifiedDate.
    struct Query {
        // Only these ids, in the store's order; none: every live note.
        std::optional<QSet<QUuid>> ids;
        // Notes in the trash too.
        bool includeTrashed = false;
        // Whose title holds the text once both are lower-cased in full (and composed); an empty
        // text is held by none.
        std::optional<QString> titleContains;
        // Whose title, else text, holds the text, compared the same way.
        std::optional<QString> titleOrTextContains;
        bool favouritesOnly = false;
        // Whether `keep` reads the rows' tags (else they are read only for the rows kept).
        bool readTags = false;
        // The rows kept after the other filters; none: all.
        std::optional<int> limit;
        // A further test in the caller's terms, run in order before the limit.
        std::function<bool(const QHIntentNoteRow &)> keep;
    };

    virtual ~QHIntentNotes() = default;
    Source source() const { return m_source; }
    // Never throws: a read that fails answers no rows.
    virtual QList<QHIntentNoteRow> notes(const Query &query) const = 0;
    // The tasks the query names, of live notes unless named by id; never throws.
    QList<QHTaskListItem> tasks(const QHTaskRowReader::Query &query) const;
    // The same one by one until the visitor answers false.
    virtual void tasks(const QHTaskRowReader::Query &query, const std::function<bool(QHTaskListItem &&)> &visit) const = 0;
    // The projects the notes' tasks and tags name; empty when the index cannot be read.
    virtual QHProjectIndexUse projectUse(const QHProjectTermsSnapshot &terms) const = 0;

protected:
    explicit QHIntentNotes(Source source)
        : m_source(source)
    {
    }

private:
    Source m_source;
};

namespace QHIntentIndex {
// The notes of a collection for one request. Never throws; a collection no index can be made of
// answers no rows.
std::shared_ptr<QHIntentNotes> context(const QHCollectionRecord &collection);
// Drops the indexes built from files, so that the next request reads the files again.
void invalidate();
// What the running application says of its index: its active collection and whether that
// index is ready (not being built); none when no application answers.
struct ApplicationIndex {
    QUuid collectionID;
    bool ready = false;
};
std::optional<ApplicationIndex> askApplication(int timeoutMs = 2000);
// The channel's name; the application serves it from launch.
QString channelName();
} // namespace QHIntentIndex
