/*
 * Finds note rows by title key, either straight from the store or, in an object kept for one pass,
 * first among rows recorded with add. Title lookups turn the text into a key, search through
 * titledNotes or, for many keys, forNotesWithKeys, and then filter the rows in memory. Which row
 * wins a shared title depends on the caller: note, notes and noteWithKey take the last in the
 * store's order, linkTargetIDs and firstLinkMatch the first that is not trashed. The former three
 * turn a QHModelError into an empty result, while the link lookups let it through.
 */
#include "QHTitleIndex.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>

namespace {

// The notes whose title keys match, in the store's order, trashed ones included: every lookup by
// title is this one query, a search of the title key index.
QList<std::shared_ptr<QHNote>> titledNotes(const QString &key, QHNote::TitleMatch match, QHModelContext &context)
{
    // The two empty fields are the sort and the limit, which linkSuggestions fills in; callers
    // that take the first or last row rely on the order this leaves.
    return context.fetch<QHNote>({ QHNote::titled(key, match), {}, {} });
}

// The title keys of the texts, each once.
QSet<QString> keysOf(const QSet<QString> &texts)
{
    // Titles that differ only in letter case fall together here, so batchThreshold is compared
    // with the number of distinct keys: "Plan" and "PLAN" count as one.
    QSet<QString> keys;
    for (const QString &text : texts)
        keys.insert(QHNote::titleKeyOf(text));
    return keys;
}

// Calls found with every note whose title key is one of keys, in the store's order within each
// key: more than one search's worth of keys at once, through the title key index.
template<typename Found> void forNotesWithKeys(const QSet<QString> &keys, QHModelContext &context, Found found)
{
    QVariantList chunk;
    // Searches for the gathered keys, then empties the chunk for the next ones. As keys is a set,
    // a key sits in one chunk only, so all its rows come from the same search and keep their
    // order.
    const auto search = [&] {
        for (const auto &note : context.fetch<QHNote>({ QHNote::titled(chunk), {}, {} }))
            found(note);
        chunk.clear();
    };
    for (const QString &key : keys) {
        chunk.append(key);
        // With batchChunk at 200, 450 keys make searches of 200, 200 and 50; 400 keys make two,
        // and the check after the loop prevents a third with no keys.
        if (chunk.size() == QHTitleIndex::batchChunk)
            search();
    }
    if (!chunk.isEmpty())
        search();
}

} // namespace

QHLinkTitleMatches QHTitleIndex::linkMatches(const QString &linkText, QHModelContext &context, bool withOtherPrefixed)
{
    const QString key = QHNote::titleKeyOf(linkText);
    const QString dotted = key + u'.';
    QHLinkTitleMatches matches;
    for (const auto &note : titledNotes(
             key, withOtherPrefixed ? QHNote::TitleMatch::prefixed : QHNote::TitleMatch::withExtension, context)) {
        // The search returns trashed rows too, so they are dropped here.
        if (note->isTrashed())
            continue;
        const QString candidate = note->titleKey();
        // The dotted test must come before the bare prefix test, since "plan.md" passes both. For
        // the key "plan", "plan" is exact, "plan.md" goes to withExtension and "planning" to
        // otherPrefixed.
        if (candidate == key)
            matches.exact.append(note);
        else if (candidate.startsWith(dotted))
            matches.withExtension.append(note);
        else if (withOtherPrefixed && candidate.startsWith(key))
            matches.otherPrefixed.append(note);
    }
    return matches;
}

QList<QHLinkSuggestion> QHTitleIndex::linkSuggestions(
    const QString &text, const std::optional<QUuid> &excluding, int limit, bool requiringFile, QHModelContext &context)
{
    // A limit of zero or less is answered without a search.
    if (limit < 1)
        return {};
    QHPredicate predicate
        = QHPredicate::equal(QStringLiteral("isTrashed"), false) && QHPredicate::isNull(QStringLiteral("dailyDate"));
    const QString folded = QHUnicode::searchFolded(text.trimmed());
    // Text that is blank after trimming adds no title condition, so the other conditions alone
    // choose the notes.
    if (!folded.isEmpty())
        predicate = predicate && QHPredicate::contains(QStringLiteral("searchTitle"), folded);
    if (excluding)
        predicate = predicate && QHPredicate::notEqual(QStringLiteral("id"), *excluding);
    if (requiringFile)
        predicate = predicate && QHPredicate::notNull(QStringLiteral("fileURL"));
    QList<QHLinkSuggestion> suggestions;
    // Newest change first, with the title in ascending order to settle equal dates.
    for (const auto &note : context.fetch<QHNote>(
             { predicate, { { QStringLiteral("sortModifiedDate"), false }, { QStringLiteral("title"), true } },
                 qint64(limit) }))
        suggestions.append({ note->id(), note->title(), note->modifiedDate(), note->fileURL() });
    return suggestions;
}

std::shared_ptr<QHNote> QHTitleIndex::firstLinkMatch(const QString &linkText, QHModelContext &context)
{
    const QString key = QHNote::titleKeyOf(linkText);
    const QString dotted = key + u'.';
    // An exact title has no precedence here: if "plan.md" comes before "plan" in the store's
    // order, "plan.md" is returned.
    for (const auto &note : titledNotes(key, QHNote::TitleMatch::withExtension, context)) {
        const QString candidate = note->titleKey();
        if (!note->isTrashed() && (candidate == key || candidate.startsWith(dotted)))
            return note;
    }
    return nullptr;
}

std::shared_ptr<QHNote> QHTitleIndex::noteWithKey(const QString &key, QHModelContext &context)
{
    try {
        const QList<std::shared_ptr<QHNote>> notes = titledNotes(key, QHNote::TitleMatch::exact, context);
        return notes.isEmpty() ? nullptr : notes.last();
    } catch (const QHModelError &) {
        return nullptr;
    }
}

QHTitleIndex::QHTitleIndex(QHModelContext &context)
    : m_context(context)
{
}

void QHTitleIndex::add(const std::shared_ptr<QHNote> &note)
{
    const QString key = note->titleKey();
    // Read before the insert into m_keyByNote below, which would overwrite the former key and may
    // invalidate this iterator.
    const auto former = m_keyByNote.constFind(note->id());
    // The former title is given up only while it still leads to this row. If A is recorded as "x",
    // then B as "x", then A as "y", "x" must go on finding B.
    if (former != m_keyByNote.cend() && *former != key && m_added.value(*former) == note)
        m_added.remove(*former);
    m_added.insert(key, note);
    m_keyByNote.insert(note->id(), key);
}

std::shared_ptr<QHNote> QHTitleIndex::note(const QString &title)
{
    const QString key = QHNote::titleKeyOf(title);
    if (const std::shared_ptr<QHNote> added = m_added.value(key))
        return added;
    try {
        const QList<std::shared_ptr<QHNote>> notes = titledNotes(key, QHNote::TitleMatch::exact, m_context);
        // Walks from the end so that the last acceptable row wins. A row never recorded gets key
        // itself as the default and passes the test.
        for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
            // A row recorded under another title is no longer this one's.
            if (m_keyByNote.value((*it)->id(), key) == key)
                return *it;
        }
    } catch (const QHModelError &) {
    }
    return nullptr;
}

std::shared_ptr<QHNote> QHTitleIndex::note(const QString &title, QHModelContext &context)
{
    return noteWithKey(QHNote::titleKeyOf(title), context);
}

QHash<QString, std::shared_ptr<QHNote>> QHTitleIndex::notes(
    const QSet<QString> &titles, QHModelContext &context, int batchThreshold)
{
    const QSet<QString> keys = keysOf(titles);
    QHash<QString, std::shared_ptr<QHNote>> found;
    try {
        // The comparison is strict: with a threshold of 10, ten keys make ten searches and eleven
        // go into a batch. No keys at all make no search.
        if (keys.size() > batchThreshold) {
            // The last of a key in the store's order is the one left.
            forNotesWithKeys(
                keys, context, [&](const std::shared_ptr<QHNote> &note) { found.insert(note->titleKey(), note); });
            return found;
        }
        for (const QString &key : keys) {
            const QList<std::shared_ptr<QHNote>> notes = titledNotes(key, QHNote::TitleMatch::exact, context);
            if (!notes.isEmpty())
                found.insert(key, notes.last());
        }
    } catch (const QHModelError &) {
        // A failure part way also discards what earlier searches found, so the result is never
        // partial.
        return {};
    }
    return found;
}

QHash<QString, QUuid> QHTitleIndex::linkTargetIDs(
    const QSet<QString> &linkTexts, QHModelContext &context, int batchThreshold)
{
    const QSet<QString> keys = keysOf(linkTexts);
    QHash<QString, QUuid> ids;
    if (keys.size() > batchThreshold) {
        forNotesWithKeys(keys, context, [&](const std::shared_ptr<QHNote> &note) {
            // Unlike in notes, the first row of a key must stay, so a later one may not overwrite
            // it.
            if (!note->isTrashed() && !ids.contains(note->titleKey()))
                ids.insert(note->titleKey(), note->id());
        });
        return ids;
    }
    for (const QString &key : keys) {
        for (const auto &note : titledNotes(key, QHNote::TitleMatch::exact, context)) {
            if (!note->isTrashed()) {
                ids.insert(key, note->id());
                break;
            }
        }
    }
    return ids;
}
