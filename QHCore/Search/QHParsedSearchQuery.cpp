/*
 * Splits a typed search text into free words and qualifiers, and tests notes against the
 * qualifiers. parse() fills the query, tagRules() turns its tags into rules, and qualifiersMatch()
 * takes those rules as an argument, so a caller can resolve them once and test many notes with
 * them.
 */
#include "QHParsedSearchQuery.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHPlatform/QHUnicode.h"

QHParsedSearchQuery QHParsedSearchQuery::parse(const QString &text)
{
    static const QString tagPrefix = QStringLiteral("tag:");
    QHParsedSearchQuery query;
    QStringList words;
    QString piece;
    // Files the word gathered so far and clears it. Separators in a row find an empty piece and
    // add nothing: "Plan  IS:Overdue now" gives the text "Plan now" and sets hasOverdue.
    const auto take = [&] {
        if (piece.isEmpty())
            return;
        // Used only to recognise qualifiers; what is stored comes from piece, in its typed case.
        const QString lowered = piece.toLower();
        if (lowered.startsWith(tagPrefix)) {
            const QString value = QHSearchTagRule::cleaned(piece.mid(tagPrefix.size()));
            // A tag word whose value cleans to nothing is dropped, not kept as a free word.
            if (!value.isEmpty())
                query.tags.append(value);
        } else if (lowered == QStringLiteral("has:tasks")) {
            query.hasActiveTasks = true;
        } else if (lowered == QStringLiteral("is:favourite") || lowered == QStringLiteral("is:favorite")) {
            query.isFavourite = true;
        } else if (lowered == QStringLiteral("is:overdue")) {
            query.hasOverdue = true;
        } else {
            words.append(piece);
        }
        piece.clear();
    };
    for (const QChar c : text) {
        if (QHUnicode::isWhitespace(c.unicode()))
            take();
        else
            piece.append(c);
    }
    // The last word has no separator after it, so it is filed here.
    take();
    query.textQuery = words.join(QLatin1Char(' '));
    return query;
}

QList<QHSearchTagRule> QHParsedSearchQuery::tagRules(const QStringList &knownNames) const
{
    QList<QHSearchTagRule> rules;
    for (const QString &tag : tags)
        rules.append(QHSearchTagRule::resolve(tag, knownNames));
    return rules;
}

QList<QHSearchTagRule> QHParsedSearchQuery::tagRules(QHModelContext &context) const
{
    if (tags.isEmpty())
        return {};
    QStringList names;
    try {
        for (const std::shared_ptr<QHTag> &tag : context.fetch<QHTag>())
            names.append(tag->text());
    } catch (const std::exception &) {
        // Read as a collection without tags: every rule is a prefix rule.
    }
    return tagRules(names);
}

bool QHParsedSearchQuery::qualifiersMatch(const QHNote &note, const QList<QHSearchTagRule> &rules) const
{
    if (!rules.isEmpty()) {
        const QList<std::shared_ptr<QHTag>> noteTags = note.tags();
        for (const QHSearchTagRule &rule : rules) {
            // One tag may meet several rules; a note without tags fails at the first rule.
            const bool met = std::any_of(noteTags.cbegin(), noteTags.cend(),
                [&](const std::shared_ptr<QHTag> &tag) { return rule.matches(tag->text()); });
            if (!met)
                return false;
        }
    }
    if (hasActiveTasks && !note.hasActiveTasks())
        return false;
    if (isFavourite && !note.isFavourite())
        return false;
    if (hasOverdue && !note.hasLiveOverdueTasks())
        return false;
    return true;
}
