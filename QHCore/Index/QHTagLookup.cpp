/*
 * Answers two questions about a tag by reading the caller's context: which stored row already
 * holds a text, and whether a saved note other than the given one carries it. A QHModelError from
 * a read becomes a return value here instead of travelling on.
 */
#include "QHTagLookup.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"

std::shared_ptr<QHTag> QHTagLookup::existingTag(const QString &text, QHModelContext &context)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QHFetchDescriptor<QHTag> descriptor;
    // The text as given is tried too, because one that mixes composed and decomposed characters
    // equals neither of its normal forms.
    descriptor.predicate = QHPredicate::equal(QStringLiteral("text"), text)
        || QHPredicate::equal(QStringLiteral("text"), composed)
        || QHPredicate::equal(QStringLiteral("text"), decomposed);
    try {
        // Fetches come back in stored order, so "the last" is the same row every time.
        const auto tags = context.fetch(descriptor);
        return tags.isEmpty() ? nullptr : tags.last();
    } catch (const QHModelError &) {
        return nullptr;
    }
}

bool QHTagLookup::isCarriedByAnotherNote(const QHTag &tag, const QHNote &note, QHModelContext &context)
{
    // A tag without a positive key is answered without a query.
    if (tag.persistentID() <= 0)
        return false;
    // Only the stores' own keys go into the statement.
    try {
        return !context
                    .query(QStringLiteral("SELECT 1 FROM note_tags WHERE tag_pk = %1 AND note_pk <> %2 LIMIT 1")
                               .arg(tag.persistentID())
                               .arg(note.persistentID()))
                    .isEmpty();
    } catch (const QHModelError &) {
        return true;
    }
}
