/*
 * Turns a note id or a title into a link state by querying the index. The asynchronous calls run
 * the matching synchronous lookup on a pool thread, and both lookups judge their matches by the
 * same count: none, one or several. A missing store or a model error gives unknown, which differs
 * from finding no note.
 */
#include "Quillhive/Documents/macOSBacklinkVerifier.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHTitleIndex.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {

// A template because it serves whatever list type the fetch and the title matches return.
template <class Notes> QHBacklinkState stateOf(const Notes &notes)
{
    if (notes.isEmpty())
        return QHBacklinkState::noTarget();
    if (notes.size() > 1)
        return QHBacklinkState::multipleTargets();
    return QHBacklinkState::verified(notes.first()->id());
}

} // namespace

macOSBacklinkVerifier::macOSBacklinkVerifier(std::shared_ptr<QHModelStore> modelContainer)
    : m_modelContainer(std::move(modelContainer))
{
}

QHBacklinkState macOSBacklinkVerifier::lookupTarget(const QUuid &id) const
{
    if (!m_modelContainer)
        return QHBacklinkState::unknown();
    try {
        QHModelContext context(m_modelContainer);
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id)
            && QHPredicate::equal(QStringLiteral("isTrashed"), false);
        // Two matches are enough to tell one note from several, so no more are fetched.
        descriptor.fetchLimit = 2;
        return stateOf(context.fetch(descriptor));
    } catch (const QHModelError &) {
        return QHBacklinkState::unknown();
    }
}

QHBacklinkState macOSBacklinkVerifier::lookupTarget(const QString &title) const
{
    if (!m_modelContainer)
        return QHBacklinkState::unknown();
    try {
        QHModelContext context(m_modelContainer);
        const QHLinkTitleMatches matches = QHTitleIndex::linkMatches(title, context);
        // Matches with an extension count only when there is no exact one: one exact match and
        // three with an extension still give verified.
        return stateOf(matches.exact.isEmpty() ? matches.withExtension : matches.exact);
    } catch (const QHModelError &) {
        return QHBacklinkState::unknown();
    }
}

QFuture<QHBacklinkState> macOSBacklinkVerifier::verify(const QUuid &noteID)
{
    // The task holds its own share of the store and builds its own verifier, so this object may be
    // destroyed before the lookup runs.
    return QtConcurrent::run([store = m_modelContainer, noteID] { return macOSBacklinkVerifier(store).lookupTarget(noteID); });
}

QFuture<QHBacklinkState> macOSBacklinkVerifier::verify(const QString &reference)
{
    return QtConcurrent::run(
        [store = m_modelContainer, reference] { return macOSBacklinkVerifier(store).lookupTarget(reference); });
}
