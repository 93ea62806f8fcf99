#include "QHSearchNoteScans.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Queries/QHExternalFilesSearch.h"
#include "QHPlatform/QHUnicode.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <mutex>
#include <thread>
#include <vector>

namespace {

QHPredicate live() { return QHPredicate::equal(QStringLiteral("isTrashed"), false); }

QHPredicate holdsText(const QString &folded)
{
    return QHPredicate::contains(QStringLiteral("searchTitle"), folded)
        || QHPredicate::contains(QStringLiteral("searchText"), folded);
}

QHNoteHit hitOf(const QHNote &note, std::optional<QHSnippetPlan> snippet)
{
    return { note.id(), note.title(), QHSearchSnippets::previewTags(note), std::move(snippet) };
}

// Adds the hit unless 100 are there already, in which case the scan has more and stops.
bool collect(QHNoteScanResult &result, QHNoteHit hit)
{
    if (result.hits.size() >= QHSearchNoteScans::maxHits) {
        result.more = true;
        return false;
    }
    result.hits.append(std::move(hit));
    return true;
}

QList<QHSortDescriptor> newestFirst() { return { { QStringLiteral("sortModifiedDate"), false } }; }

// The notes a walk reads at once, as its body asks for them: a search stops at its 101st hit.
constexpr qsizetype readAtOnce = 64;

// The modification dates that cut the live notes into `ranges` runs of about equal length, newest
// first, each cut the date of the note at its place; fewer when dates repeat, none when a cut
// falls on a note without a date (those come last, in the last range).
QList<QDateTime> rangeCuts(QHModelContext &context, qint64 count, int ranges)
{
    QList<QDateTime> cuts;
    for (int i = 1; i < ranges; ++i) {
        const QList<qint64> key = context.fetchKeys<QHNote>({ live(), newestFirst(), 1 }, count * i / ranges);
        const auto notes = context.rowsOfKeys<QHNote>(key);
        if (notes.isEmpty() || !notes.first()->sortModifiedDate().isValid())
            break;
        const QDateTime cut = notes.first()->sortModifiedDate();
        if (cuts.isEmpty() || cut < cuts.last())
            cuts.append(cut);
    }
    return cuts;
}

// Range i of the cuts, newest first: from cut i (inclusive) to cut i - 1; the last range also
// holds the notes without a date, which the newest-first order puts after every other.
QHPredicate rangeOf(const QList<QDateTime> &cuts, qsizetype i)
{
    const QString field = QStringLiteral("sortModifiedDate");
    if (i == 0)
        return QHPredicate::greaterOrEqual(field, cuts.first());
    const QHPredicate before = QHPredicate::less(field, cuts[i - 1]);
    if (i == cuts.size())
        return before || QHPredicate::isNull(field);
    return before && QHPredicate::greaterOrEqual(field, cuts[i]);
}

} // namespace

namespace QHSearchNoteScans {

QList<qint64> walkKeys(QHModelContext &context, const QHPredicate &predicate, Cancelled cancelled, int ranges, qint64 perRange)
{
    const qint64 limit = pageSize * maxPages;
    QList<QDateTime> cuts;
    try {
        if (ranges > 1) {
            const qint64 count = context.fetchCount<QHNote>(live());
            cuts = rangeCuts(context, count, int(std::min<qint64>(ranges, count / std::max<qint64>(perRange, 1))));
        }
    } catch (const QHModelError &) {
        cuts.clear();
    }
    const auto stopped = [&cancelled] { return cancelled.load(std::memory_order_relaxed); };
    if (cuts.isEmpty()) {
        try {
            return context.fetchKeys<QHNote>({ predicate, newestFirst(), limit }, 0, stopped);
        } catch (const QHModelError &) {
            return {};
        }
    }

    // Each range reads on a connection of its own; once the ranges before one hold the walk's
    // notes, that one and all after it stop.
    struct Range {
        QHPredicate predicate;
        QList<qint64> keys;
        std::atomic<bool> stop { false };
        bool done = false;
        bool failed = false;
    };
    const qsizetype count = cuts.size() + 1;
    std::vector<Range> parts(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        parts[size_t(i)].predicate = predicate && rangeOf(cuts, i);
    std::mutex lock;
    const auto finished = [&](qsizetype index, QList<qint64> keys, bool failed) {
        const std::lock_guard guard(lock);
        Range &part = parts[size_t(index)];
        part.keys = std::move(keys);
        part.failed = failed;
        part.done = true;
        qint64 held = 0;
        for (qsizetype i = 0; i < count && parts[size_t(i)].done; ++i) {
            held += parts[size_t(i)].keys.size();
            if (held >= limit || parts[size_t(i)].failed) {
                for (qsizetype j = i + 1; j < count; ++j)
                    parts[size_t(j)].stop = true;
                break;
            }
        }
    };
    const auto read = [&](QHModelContext &on, qsizetype index) {
        Range &part = parts[size_t(index)];
        const auto stop = [&] { return stopped() || part.stop.load(std::memory_order_relaxed); };
        try {
            finished(index, on.fetchKeys<QHNote>({ part.predicate, newestFirst(), limit }, 0, stop), false);
        } catch (const QHModelError &) {
            finished(index, {}, true);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(count - 1));
    for (qsizetype i = 1; i < count; ++i) {
        threads.emplace_back([&, i] {
            try {
                QHModelContext own(context.store());
                read(own, i);
            } catch (const QHModelError &) {
                finished(i, {}, true);
            }
        });
    }
    read(context, 0);
    for (std::thread &thread : threads)
        thread.join();

    QList<qint64> keys;
    for (const Range &part : parts) {
        // A range stopped early is past the walk's end; one that failed ends the walk.
        if (part.failed || part.stop)
            break;
        keys.append(part.keys.mid(0, limit - keys.size()));
        if (keys.size() >= limit)
            break;
    }
    return keys;
}

void enumerateNotes(QHModelContext &context, const QHPredicate &predicate, Cancelled cancelled,
    const std::function<bool(const QHNote &)> &body, int ranges, qint64 perRange)
{
    const QList<qint64> keys = walkKeys(context, predicate, cancelled, ranges, perRange);
    QSet<QUuid> visited;
    for (qsizetype start = 0; start < keys.size(); start += readAtOnce) {
        if (cancelled.load(std::memory_order_relaxed))
            return;
        QList<std::shared_ptr<QHNote>> notes;
        try {
            notes = context.rowsOfKeys<QHNote>(keys.mid(start, readAtOnce));
            context.prefetch(notes, QStringLiteral("tags"));
        } catch (const QHModelError &) {
            return;
        }
        for (const auto &note : notes) {
            if (cancelled.load(std::memory_order_relaxed))
                return;
            if (visited.contains(note->id()))
                continue;
            visited.insert(note->id());
            if (!body(*note))
                return;
        }
    }
}

QString searchedText(const QHNote &note, bool withoutComments)
{
    return QHSpotlightIndexer::indexableText(note.text(), withoutComments);
}

bool containsFolded(const QHNote &note, const QString &searched, const QString &foldedQuery)
{
    if (note.searchTitle().contains(foldedQuery))
        return true;
    // The store's folded text serves unless regions or comments were taken out of it.
    if (searched.size() == note.text().size())
        return note.searchText().contains(foldedQuery);
    return QHUnicode::searchFolded(searched).contains(foldedQuery);
}

bool storeTextMatchAllowed(const QStringList &uiLanguages)
{
    const QString first = uiLanguages.value(0);
    if (first.isEmpty())
        return true;
    const QString code = QLocale(first).name().section(u'_', 0, 0);
    const QLocale::Language language = QLocale(first).language();
    if (language == QLocale::Turkish || language == QLocale::Azerbaijani)
        return false;
    return code != QStringLiteral("tr") && code != QStringLiteral("az");
}

bool storeTextMatchAllowed() { return storeTextMatchAllowed(QLocale::system().uiLanguages()); }

QHNoteScanResult regexSearchWork(const QString &pattern, QHModelContext &context, Cancelled cancelled)
{
    QHNoteScanResult result;
    QHRegex regex(pattern, QHRegex::CaseInsensitive);
    regex.setTimeLimit(QHExternalFilesSearch::regexTimeLimitMS);
    if (!regex.isValid())
        return result;
    // The newest live notes come straight from the date index: no date ranges to read at once.
    const QList<qint64> keys = walkKeys(context, live(), cancelled, 1);
    const QStringList fields { QStringLiteral("id"), QStringLiteral("text") };
    QSet<QUuid> visited;
    // Only the id and text of each note are read to test it; the notes that match are read whole.
    for (qsizetype start = 0; start < keys.size(); start += readAtOnce) {
        if (cancelled.load(std::memory_order_relaxed))
            return result;
        QList<qint64> matching;
        QHash<qint64, QString> texts;
        try {
            for (const QHModelContext::KeyValues &row : context.valuesOfKeys<QHNote>(keys.mid(start, readAtOnce), fields)) {
                const QUuid id = row.values[0].toUuid();
                if (visited.contains(id))
                    continue;
                visited.insert(id);
                QString text = QHSpotlightIndexer::indexableText(row.values[1].toString(), false);
                if (text.isEmpty() || !regex.firstMatch(text))
                    continue;
                matching.append(row.key);
                texts.insert(row.key, std::move(text));
            }
            if (matching.isEmpty())
                continue;
            const auto notes = context.rowsOfKeys<QHNote>(matching);
            context.prefetch(notes, QStringLiteral("tags"));
            for (const auto &note : notes) {
                if (cancelled.load(std::memory_order_relaxed))
                    return result;
                const QString &text = texts[note->persistentID()];
                if (!collect(result, hitOf(*note, QHSearchSnippets::regexSnippet(text, regex))))
                    return result;
            }
        } catch (const QHModelError &) {
            return result;
        }
    }
    return result;
}

QHNoteScanResult indexedScan(
    const QHParsedSearchQuery &query, const IndexedScanOptions &options, QHModelContext &context, Cancelled cancelled)
{
    QHNoteScanResult result;
    const QList<QHSearchTagRule> rules = query.tagRules(context);
    const QString folded = QHUnicode::searchFolded(query.textQuery);
    // The flags the store holds narrow the fetch; tags and overdue tasks are read per note.
    QHPredicate predicate = live();
    if (query.isFavourite)
        predicate = predicate && QHPredicate::equal(QStringLiteral("isFavourite"), true);
    if (query.hasActiveTasks)
        predicate = predicate && QHPredicate::equal(QStringLiteral("hasActiveTasks"), true);
    if (!folded.isEmpty() && options.matchText)
        predicate = predicate && holdsText(folded);
    enumerateNotes(context, predicate, cancelled, [&](const QHNote &note) {
        const QString text = searchedText(note, options.keepCommentsPrivate);
        if (!query.textQuery.isEmpty() && !containsFolded(note, text, folded))
            return true;
        if (!query.qualifiersMatch(note, rules))
            return true;
        std::optional<QHSnippetPlan> snippet;
        if (!query.textQuery.isEmpty())
            snippet = QHSearchSnippets::textSnippet(text, query.textQuery);
        return collect(result, hitOf(note, std::move(snippet)));
    });
    return result;
}

QHNoteScanResult hitsFromSpotlight(const QList<QHSpotlightIndexer::SearchResult> &results, const QString &query,
    QHModelContext &context, Cancelled cancelled)
{
    QHNoteScanResult result;
    const QList<QHSpotlightIndexer::SearchResult> taken = results.mid(0, maxHits);
    result.more = results.size() > maxHits;
    QVariantList ids;
    for (const auto &r : taken)
        ids.append(QVariant(r.id));
    QHash<QUuid, std::shared_ptr<QHNote>> notes;
    try {
        // By the ids alone, so the lookup takes the index by id; the trash is tested on the rows.
        const auto fetched = context.fetch<QHNote>({ QHPredicate::in(QStringLiteral("id"), ids), {}, {} });
        context.prefetch(fetched, QStringLiteral("tags"));
        for (const auto &note : fetched)
            if (!note->isTrashed() && !notes.contains(note->id()))
                notes.insert(note->id(), note);
    } catch (const QHModelError &) {
        notes.clear();
    }
    for (const auto &r : taken) {
        if (cancelled.load(std::memory_order_relaxed))
            break;
        QHNoteHit hit { r.id, r.title, {}, {} };
        if (const auto note = notes.value(r.id)) {
            hit.tags = QHSearchSnippets::previewTags(*note);
            hit.snippet = QHSearchSnippets::textSnippet(searchedText(*note, false), query);
        }
        result.hits.append(std::move(hit));
    }
    return result;
}

QHNoteScanResult fallbackTextScan(const QString &query, QHModelContext &context, Cancelled cancelled)
{
    QHNoteScanResult result;
    const QString folded = QHUnicode::searchFolded(query);
    if (folded.isEmpty())
        return result;
    enumerateNotes(context, live() && holdsText(folded), cancelled, [&](const QHNote &note) {
        const QString text = searchedText(note, false);
        // A note the store found only inside a no-index region is no hit.
        if (!containsFolded(note, text, folded))
            return true;
        return collect(result, hitOf(note, QHSearchSnippets::textSnippet(text, query)));
    });
    return result;
}

} // namespace QHSearchNoteScans
