#include "QHTitleIndex.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"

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
    // Titles match whatever their case, which the store's own comparison cannot do, so every
    // row's title is compared here whatever the number of titles.
    Q_UNUSED(batchThreshold);
    try {
        // The titles alone are read; only the notes they name are fetched whole.
        QVariantList ids;
        for (const QStringList &row : context.query(QStringLiteral("SELECT id, title FROM notes"))) {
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
