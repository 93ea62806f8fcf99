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
    return context.fetch<QHNote>({ QHNote::titled(key, match), {}, {} });
}

} // namespace

QHLinkTitleMatches QHTitleIndex::linkMatches(const QString &linkText, QHModelContext &context, bool withOtherPrefixed)
{
    const QString key = QHNote::titleKeyOf(linkText);
    const QString dotted = key + u'.';
    QHLinkTitleMatches matches;
    for (const auto &note : titledNotes(
             key, withOtherPrefixed ? QHNote::TitleMatch::prefixed : QHNote::TitleMatch::withExtension, context)) {
        if (note->isTrashed())
            continue;
        const QString candidate = note->titleKey();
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
    QHPredicate predicate = QHPredicate::equal(QStringLiteral("isTrashed"), false);
    const QString folded = QHUnicode::searchFolded(text.trimmed());
    if (!folded.isEmpty())
        predicate = predicate && QHPredicate::contains(QStringLiteral("searchTitle"), folded);
    if (excluding)
        predicate = predicate && QHPredicate::notEqual(QStringLiteral("id"), *excluding);
    if (requiringFile)
        predicate = predicate && QHPredicate::notNull(QStringLiteral("fileURL"));
    QList<QHLinkSuggestion> suggestions;
    for (const auto &note : context.fetch<QHNote>(
             { predicate, { { QStringLiteral("sortModifiedDate"), false }, { QStringLiteral("title"), true } },
                 qint64(std::max(limit, 0)) }))
        suggestions.append({ note->id(), note->title(), note->modifiedDate(), note->fileURL() });
    return suggestions;
}

std::shared_ptr<QHNote> QHTitleIndex::firstLinkMatch(const QString &linkText, QHModelContext &context)
{
    const QString key = QHNote::titleKeyOf(linkText);
    const QString dotted = key + u'.';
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
    m_added.insert(note->titleKey(), note);
}

std::shared_ptr<QHNote> QHTitleIndex::note(const QString &title)
{
    const QString key = QHNote::titleKeyOf(title);
    if (const std::shared_ptr<QHNote> added = m_added.value(key))
        return added;
    return noteWithKey(key, m_context);
}

QHash<QString, std::shared_ptr<QHNote>> QHTitleIndex::notes(
    const QSet<QString> &titles, QHModelContext &context, int batchThreshold)
{
    Q_UNUSED(batchThreshold);
    // The titles asked for in lower case, by their key: spellings of one key are looked up once.
    QHash<QString, QSet<QString>> byKey;
    for (const QString &title : titles)
        byKey[QHNote::titleKeyOf(title)].insert(title.toLower());
    QHash<QString, std::shared_ptr<QHNote>> found;
    try {
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
            const QList<std::shared_ptr<QHNote>> notes = titledNotes(it.key(), QHNote::TitleMatch::exact, context);
            if (notes.isEmpty())
                continue;
            for (const QString &title : it.value())
                found.insert(title, notes.last());
        }
    } catch (const QHModelError &) {
        return {};
    }
    return found;
}
