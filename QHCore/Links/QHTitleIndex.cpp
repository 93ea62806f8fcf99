#include "QHTitleIndex.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>

namespace {

// The note rows by id, in the order the ids are given; ids with no row are left out.
QList<std::shared_ptr<QHNote>> notesByID(const QList<QUuid> &ids, QHModelContext &context)
{
    if (ids.isEmpty())
        return {};
    QVariantList values;
    for (const QUuid &id : ids)
        values.append(QVariant(id));
    QHash<QUuid, std::shared_ptr<QHNote>> byID;
    for (const auto &note : context.fetch<QHNote>({ QHPredicate::in(QStringLiteral("id"), values), {}, {} }))
        byID.insert(note->id(), note);
    QList<std::shared_ptr<QHNote>> notes;
    for (const QUuid &id : ids) {
        if (const std::shared_ptr<QHNote> note = byID.value(id))
            notes.append(note);
    }
    return notes;
}

bool isASCII(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The id and title of every row whose title in lower case may be one of the keys (each in lower
// case). Keys in ASCII are looked up through the case-blind title index: a title whose lower case
// is in ASCII holds ASCII alone, whose case that index folds, or the Kelvin sign, whose lower case
// is "k" and which the index leaves as it is; rows holding that sign are read too when a key has
// a "k". Any other key, or an empty one (which a row without a title has too), reads every title.
QList<QStringList> titleCandidates(const QSet<QString> &keys, QHModelContext &context)
{
    if (keys.contains(QString()) || !std::all_of(keys.cbegin(), keys.cend(), isASCII))
        return context.query(QStringLiteral("SELECT id, title FROM notes"));
    constexpr qsizetype keysPerStatement = 200;
    const QStringList all(keys.cbegin(), keys.cend());
    QList<QStringList> rows;
    for (qsizetype start = 0; start < all.size(); start += keysPerStatement) {
        QStringList placeholders;
        QVariantList arguments;
        for (qsizetype i = start; i < std::min(all.size(), start + keysPerStatement); ++i) {
            arguments.append(all.at(i));
            placeholders.append(QStringLiteral("?%1").arg(arguments.size()));
        }
        rows.append(context.query(QStringLiteral("SELECT id, title FROM notes WHERE \"title\" COLLATE NOCASE IN (%1)")
                                      .arg(placeholders.join(u',')),
            arguments));
    }
    if (std::any_of(all.cbegin(), all.cend(), [](const QString &key) { return key.contains(u'k'); }))
        rows.append(context.query(
            QStringLiteral("SELECT id, title FROM notes WHERE instr(\"title\", ?1) > 0"), { QString(QChar(0x212A)) }));
    return rows;
}

} // namespace

QString QHTitleIndex::titleKey(const QString &title)
{
    return QHUnicode::canonical(title.toLower());
}

QHLinkTitleMatches QHTitleIndex::linkMatches(const QString &linkText, QHModelContext &context, bool withOtherPrefixed)
{
    const QString key = titleKey(linkText);
    const QString dotted = key + u'.';
    QList<QUuid> exact;
    QList<QUuid> withExtension;
    QList<QUuid> otherPrefixed;
    // Only titles are read to compare; the notes that match are fetched whole afterwards.
    for (const QStringList &row :
        context.query(QStringLiteral("SELECT id, title FROM notes WHERE \"isTrashed\" = 0 ORDER BY pk"))) {
        const QString candidate = titleKey(row.value(1));
        if (candidate == key)
            exact.append(QUuid::fromString(row.value(0)));
        else if (candidate.startsWith(dotted))
            withExtension.append(QUuid::fromString(row.value(0)));
        else if (withOtherPrefixed && candidate.startsWith(key))
            otherPrefixed.append(QUuid::fromString(row.value(0)));
    }
    return { notesByID(exact, context), notesByID(withExtension, context), notesByID(otherPrefixed, context) };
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
    const QString key = titleKey(linkText);
    const QString dotted = key + u'.';
    const bool ascii = isASCII(key);
    // Titles that equal the key in any ASCII case, or continue it with a character up to "."
    // ("/" follows "." in ASCII), lie in one range of the case-blind title index. The trash is
    // left out here rather than in the statement, so that the range alone picks the index.
    QList<QStringList> rows = ascii && !key.isEmpty()
        ? context.query(QStringLiteral("SELECT pk, id, title, \"isTrashed\" FROM notes "
                                       "WHERE \"title\" >= ?1 COLLATE NOCASE AND \"title\" < ?2 COLLATE NOCASE"),
            { key, QString(key + u'/') })
        : context.query(QStringLiteral("SELECT pk, id, title, \"isTrashed\" FROM notes"));
    std::sort(rows.begin(), rows.end(),
        [](const QStringList &a, const QStringList &b) { return a.value(0).toLongLong() < b.value(0).toLongLong(); });
    for (const QStringList &row : std::as_const(rows)) {
        if (row.value(3).toLongLong() != 0)
            continue;
        const QString candidate = titleKey(row.value(2));
        if (candidate == key || candidate.startsWith(dotted)) {
            const QList<std::shared_ptr<QHNote>> notes = notesByID({ QUuid::fromString(row.value(1)) }, context);
            return notes.isEmpty() ? nullptr : notes.first();
        }
    }
    return nullptr;
}

std::shared_ptr<QHNote> QHTitleIndex::noteWithKey(const QString &key, QHModelContext &context)
{
    try {
        const QList<QStringList> rows = context.query(QStringLiteral("SELECT id, title FROM notes ORDER BY pk"));
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            if (titleKey(row->value(1)) == key) {
                const QList<std::shared_ptr<QHNote>> notes = notesByID({ QUuid::fromString(row->value(0)) }, context);
                return notes.isEmpty() ? nullptr : notes.first();
            }
        }
    } catch (const QHModelError &) {
    }
    return nullptr;
}

QHTitleIndex::QHTitleIndex(QHModelContext &context)
    : m_context(context)
{
}

void QHTitleIndex::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    try {
        for (const auto &note : m_context.fetch<QHNote>())
            m_notes.insert(note->title().toLower(), note);
    } catch (const QHModelError &) {
        // Links then resolve among the rows added since.
    }
}

void QHTitleIndex::add(const std::shared_ptr<QHNote> &note)
{
    load();
    m_notes.insert(note->title().toLower(), note);
}

std::shared_ptr<QHNote> QHTitleIndex::note(const QString &title)
{
    load();
    return m_notes.value(title.toLower());
}

QHash<QString, std::shared_ptr<QHNote>> QHTitleIndex::notes(
    const QSet<QString> &titles, QHModelContext &context, int batchThreshold)
{
    QHash<QString, std::shared_ptr<QHNote>> found;
    QSet<QString> wanted;
    for (const QString &title : titles)
        wanted.insert(title.toLower());
    // Titles match whatever their case, which the store's own comparison cannot do: the store
    // only narrows the rows, and every title it gives is compared here.
    Q_UNUSED(batchThreshold);
    if (wanted.isEmpty())
        return found;
    try {
        // The titles alone are read; only the notes they name are fetched whole.
        QVariantList ids;
        for (const QStringList &row : titleCandidates(wanted, context)) {
            if (wanted.contains(row.value(1).toLower()))
                ids.append(QVariant(QUuid::fromString(row.value(0))));
        }
        if (ids.isEmpty())
            return found;
        for (const auto &note : context.fetch<QHNote>({ QHPredicate::in(QStringLiteral("id"), ids), {}, {} })) {
            if (const QString key = note->title().toLower(); wanted.contains(key))
                found.insert(key, note);
        }
    } catch (const QHModelError &) {
    }
    return found;
}
