#include "QHSearchNoteScans.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Queries/QHExternalFilesSearch.h"
#include "QHPlatform/QHUnicode.h"

#include <QHash>
#include <QLocale>
#include <QSet>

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

} // namespace

namespace QHSearchNoteScans {

void enumerateNotes(
    QHModelContext &context, const QHPredicate &predicate, Cancelled cancelled, const std::function<bool(const QHNote &)> &body)
{
    // Both pages in one read: the walk's bound and order stay those of two pages of 500.
    QList<std::shared_ptr<QHNote>> notes;
    try {
        notes = context.fetch<QHNote>(
            { predicate, { { QStringLiteral("sortModifiedDate"), false } }, pageSize * maxPages });
        context.prefetch(notes, QStringLiteral("tags"));
    } catch (const QHModelError &) {
        return;
    }
    QSet<QUuid> visited;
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
    enumerateNotes(context, live(), cancelled, [&](const QHNote &note) {
        const QString text = searchedText(note, false);
        if (text.isEmpty() || !regex.firstMatch(text))
            return true;
        return collect(result, hitOf(note, QHSearchSnippets::regexSnippet(text, regex)));
    });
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
