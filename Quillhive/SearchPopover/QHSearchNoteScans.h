#pragma once
// The note scans of the search popover, run on a pool thread with a context of their own: a paged
// walk over the newest notes, the expression scan, the scan of queries with qualifiers (or with
// the search index switched off), the hits of index results and the fallback text scan. Each
// yields at most 100 hits and whether more notes matched. They touch no shared state.

#include "QHSearchSnippets.h"

#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Search/QHSpotlightIndexer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <functional>
#include <optional>

class QHModelContext;
class QHNote;

// One note a scan found.
struct QHNoteHit {
    QUuid id;
    // As the scan found it, possibly empty.
    QString title;
    QStringList tags;
    std::optional<QHSnippetPlan> snippet;
    friend bool operator==(const QHNoteHit &, const QHNoteHit &) = default;
};

struct QHNoteScanResult {
    QList<QHNoteHit> hits;
    bool more = false;
};

namespace QHSearchNoteScans {

inline constexpr qint64 pageSize = 500;
inline constexpr int maxPages = 2;
inline constexpr qsizetype maxHits = 100;

// Set by the next search: a walk stops before its next note.
using Cancelled = const std::atomic<bool> &;

// A walk reads this many date ranges at once, each of at least so many notes.
inline constexpr int walkRanges = 4;
inline constexpr qint64 notesPerRange = 5000;

// The stored keys of the walk's notes: those of the filter, newest first, at most two pages of
// 500. The live notes are cut into date ranges of about equal length (at most `ranges`, each of
// at least `perRange` notes), read at once on connections of their own and joined newest range
// first: the same rows in the same order as one read. A read that fails keeps the ranges before
// it; a cancelled walk gives what it has, which nobody uses.
QList<qint64> walkKeys(QHModelContext &context, const QHPredicate &predicate, Cancelled cancelled,
    int ranges = walkRanges, qint64 perRange = notesPerRange);

// The notes of the filter, newest first, at most two pages of 500, each visited once; the body
// says whether to go on. The filter runs in the store, over its columns alone: only the notes it
// lets through are read whole, a few at a time as the body asks for them. A failed fetch ends the
// walk.
void enumerateNotes(QHModelContext &context, const QHPredicate &predicate, Cancelled cancelled,
    const std::function<bool(const QHNote &)> &body, int ranges = walkRanges, qint64 perRange = notesPerRange);

// The text a scan searches: without no-index regions and, when asked, writer comments.
QString searchedText(const QHNote &note, bool withoutComments);
// Whether the note's title or searched text holds the folded query, as the store folds them.
bool containsFolded(const QHNote &note, const QString &searched, const QString &foldedQuery);

// The first language the user prefers is Turkish or Azerbaijani, whose dotted and dotless i the
// store's folding does not tell apart as they do: the text is then tested in memory only.
bool storeTextMatchAllowed();
bool storeTextMatchAllowed(const QStringList &uiLanguages);

// The notes' searched texts matching the expression (case-insensitive); the title is not searched.
QHNoteScanResult regexSearchWork(const QString &pattern, QHModelContext &context, Cancelled cancelled);

struct IndexedScanOptions {
    bool keepCommentsPrivate = false;
    bool matchText = true;
};
// The notes meeting the query's qualifiers and holding its text in title or searched text.
QHNoteScanResult indexedScan(const QHParsedSearchQuery &query, const IndexedScanOptions &options,
    QHModelContext &context, Cancelled cancelled);
// The first 100 index results as hits, with tags and snippets of the notes still live.
QHNoteScanResult hitsFromSpotlight(const QList<QHSpotlightIndexer::SearchResult> &results, const QString &query,
    QHModelContext &context, Cancelled cancelled);
// The notes holding the text anywhere, also inside words, which the index's word search misses.
QHNoteScanResult fallbackTextScan(const QString &query, QHModelContext &context, Cancelled cancelled);

} // namespace QHSearchNoteScans
