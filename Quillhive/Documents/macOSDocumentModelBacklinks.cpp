// The editor's model checking the wiki links of its note against the index: each unchecked link
// is looked up off the main thread, one after the other, and its text then carries where it
// points. A check of the whole note after a load also repairs the note's link rows.

#include "Quillhive/Documents/macOSDocumentModel.h"

#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSBacklinkVerifier.h"

#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

// One run over a set of links, shared by the model's list of runs and the closures waiting on the
// event loop or a lookup, so it outlives its removal from that list. `next` is the link being
// looked up, and `finished` is set on every way out of the run, including a stop halfway.
struct macOSDocumentModel::BacklinkTask {
    quint64 generation = 0;
    // Runs parallel to `paragraphIDs`: both lists are appended to together, so one index serves
    // both.
    QList<BacklinkToVerify> links;
    // The id of each link's paragraph when the run started; none when it had none.
    QList<std::optional<QUuid>> paragraphIDs;
    bool force = false;
    std::optional<QUuid> noteID;
    std::shared_ptr<macOSBacklinkVerifier> verifier;
    QSet<QString> checked;
    QHash<QString, QUuid> verified;
    qsizetype next = 0;
    bool cancelled = false;
    bool finished = false;
};

namespace {

// Returns the first item of that name, percent-decoded. An item present but empty gives an empty
// string, which callers can tell from an absent one.
std::optional<QString> firstQueryItem(const QUrl &url, const QString &name)
{
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

} // namespace

void macOSDocumentModel::scheduleBacklinkVerification(QHRange range, bool force)
{
    // A range reaching past the text is stale and is dropped whole. One that ends exactly at the
    // end is accepted.
    if (m_storage.length() < range.end())
        return;
    auto task = std::make_shared<BacklinkTask>();
    const QHParagraphList *rows = m_core ? &m_core->paragraphs() : nullptr;
    // The attribute holds a QUrl only until a link is checked, when recordBacklink replaces it
    // with a QHBlTarget. Filtering on the type therefore collects just the unchecked links.
    m_storage.enumerateAttribute(QHInlineKeys::qhBacklink(), range, [&](const QVariant &value, QHRange run, bool &) {
        if (value.typeId() != QMetaType::QUrl)
            return;
        qsizetype index = 0;
        if (m_core)
            index = m_core->findParagraphIndex(run).value_or(0);
        task->links.append({ value.toUrl(), run, index });
        task->paragraphIDs.append(
            rows && index < rows->size() ? std::optional<QUuid>(rows->at(index).id) : std::nullopt);
    });
    // A forced run goes on even without links, because its end still calls healLinkRows.
    if (task->links.isEmpty() && !force)
        return;
    // The load counter is copied so that a later load makes this run stale without having to find
    // it.
    task->generation = m_loadGeneration;
    task->force = force;
    task->noteID = m_noteID;
    m_backlinkTasks.append(task);
    // The run starts once the edit or load that asked for it is over.
    QTimer::singleShot(0, m_backlinkContext.get(), [this, task] {
        // The document may have been reloaded or the run cancelled between the request and this
        // turn of the event loop.
        if (backlinkTaskStopped(*task)) {
            task->finished = true;
            return;
        }
        // The verifier is chosen once per run, so all its lookups go through the same object.
        task->verifier = m_verifier ? m_verifier
                                    : std::make_shared<macOSBacklinkVerifier>(QHModelContainer::shared().container());
        verifyNextBacklink(task);
    });
}

bool macOSDocumentModel::backlinkTaskStopped(const BacklinkTask &task) const
{
    return task.cancelled || task.generation != m_loadGeneration;
}

bool macOSDocumentModel::backlinkVerificationsFinished() const
{
    // With no runs in the list this is true as well.
    return std::all_of(m_backlinkTasks.begin(), m_backlinkTasks.end(),
        [](const std::shared_ptr<BacklinkTask> &task) { return task->finished; });
}

void macOSDocumentModel::cancelBacklinkVerifications()
{
    // Clearing the list alone would not stop a run, since its closures hold their own pointer to
    // it. The flag is what they see when they wake up.
    for (const std::shared_ptr<BacklinkTask> &task : std::as_const(m_backlinkTasks)) {
        task->cancelled = true;
        task->finished = true;
    }
    m_backlinkTasks.clear();
}

// Walks on from `task->next` until a link needs a lookup, starts that one lookup and returns. The
// callback records the answer, advances `next` and calls this again, so at most one lookup of a
// run is under way.
void macOSDocumentModel::verifyNextBacklink(const std::shared_ptr<BacklinkTask> &task)
{
    for (; task->next < task->links.size(); ++task->next) {
        if (backlinkTaskStopped(*task)) {
            task->finished = true;
            return;
        }
        const BacklinkToVerify &link = task->links.at(task->next);
        // The text has become shorter since the link was collected. Such a link is skipped and the
        // run continues.
        if (link.range.end() > m_storage.length())
            continue;
        // A link checked by an earlier run already carries its target.
        if (m_storage.attribute(QHInlineKeys::qhBacklink(), link.range.location).typeId() != QMetaType::QUrl)
            continue;
        const std::optional<QString> uuidText = firstQueryItem(link.components, QStringLiteral("uuid"));
        // An id that does not parse counts as no id, and the lookup goes by title instead.
        const std::optional<QUuid> id = uuidText ? QHUuidText::parse(*uuidText) : std::nullopt;
        // Without a title the raw uuid text stands in for it. A link with only "uuid=abc", where
        // "abc" is no valid id, is thus looked up under the title "abc".
        const QString title
            = firstQueryItem(link.components, QStringLiteral("title")).value_or(uuidText.value_or(QString()));
        // A link to a heading of this very note ("[[#Goals]]") names no note to look up.
        if (!id && title.isEmpty())
            continue;
        // The worker closure gets its own copies of the verifier, id and title and does not touch
        // the model or the run.
        std::shared_ptr<macOSBacklinkVerifier> verifier = task->verifier;
        qhOffMain(
            m_backlinkContext.get(),
            [verifier, id, title] { return id ? verifier->lookupTarget(*id) : verifier->lookupTarget(title); },
            [this, task](const QHBacklinkState &state) {
                recordBacklink(task, state);
                if (!task->finished) {
                    ++task->next;
                    verifyNextBacklink(task);
                }
            });
        // `next` still points at this link, which recordBacklink relies on when the answer
        // arrives.
        return;
    }
    if (backlinkTaskStopped(*task)) {
        task->finished = true;
        return;
    }
    task->finished = true;
    // Only a forced run that ran to its end repairs the rows. A stopped one returned above, so a
    // partial set of titles never reaches healLinkRows.
    if (task->force && task->noteID)
        healLinkRows(*task->noteID, task->checked, task->verified);
}

void macOSDocumentModel::recordBacklink(const std::shared_ptr<BacklinkTask> &task, const QHBacklinkState &state)
{
    // A load or cancel during the lookup makes the answer worthless. Setting `finished` here also
    // keeps the callback from going on to the next link.
    if (backlinkTaskStopped(*task)) {
        task->finished = true;
        return;
    }
    const BacklinkToVerify &link = task->links.at(task->next);
    if (link.range.end() > m_storage.length())
        return;
    const std::optional<QString> title = firstQueryItem(link.components, QStringLiteral("title"));
    const std::optional<QUuid> targetID
        = state.kind == QHBacklinkState::Kind::verified ? std::optional<QUuid>(state.noteID) : std::nullopt;
    // The outcome is noted by title before the text is compared, so it counts for the row repair
    // even if the link has since been edited. A title in `checked` but not in `verified` was
    // looked up without a verified target.
    if (title) {
        task->checked.insert(*title);
        if (targetID)
            task->verified.insert(*title, *targetID);
    }
    // Only the link as it was collected takes the record: an edit during the lookup may have
    // moved other characters under the old range.
    QHRange current;
    const QVariant now = m_storage.attribute(QHInlineKeys::qhBacklink(), link.range.location, &current, link.range);
    // Type, address and extent must all be unchanged. If a link collected at 10 to 20 now only
    // runs from 10 to 14, it is left as it is.
    if (now.typeId() != QMetaType::QUrl || now.toUrl() != link.components || current != link.range)
        return;
    QHBlTarget target;
    target.backlinkID = QUuid::createUuid();
    target.targetNoteID = targetID;
    target.targetNoteTitle
        = title.value_or(firstQueryItem(link.components, QStringLiteral("uuid")).value_or(QString()));
    target.heading = firstQueryItem(link.components, QStringLiteral("heading")).value_or(QString());
    // A link whose paragraph had no id gets a fresh one, so the field is always filled.
    target.sourceParagraphID = task->paragraphIDs.at(task->next).value_or(QUuid::createUuid());
    target.state = state;
    m_storage.addAttribute(QHInlineKeys::qhBacklink(), QVariant::fromValue(target), link.range);
}

// Works in a context of its own and returns early when the note has no index row or nothing was
// changed, so a check without effect posts nothing.
void macOSDocumentModel::healLinkRows(
    const QUuid &noteID, const QSet<QString> &checked, const QHash<QString, QUuid> &verified)
{
    QSet<QUuid> changed;
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
        descriptor.fetchLimit = 1;
        const QList<std::shared_ptr<QHNote>> notes = context->fetch(descriptor);
        if (notes.isEmpty())
            return;
        changed = QHLinkRows::healTargets(notes.first(), checked, verified, *context, 5);
        if (changed.isEmpty())
            return;
        // Saving comes before the post, so whoever reacts to the notification can already read the
        // new rows.
        context->save();
    } catch (const QHModelError &) {
        // Rows that were not saved did not change: nobody is told.
        return;
    }
    QVariantList targets;
    for (const QUuid &target : std::as_const(changed))
        targets.append(QVariant(target));
    QHNotificationCenter::defaultCenter().post(qhLinkRowsChanged, nullptr,
        { { QStringLiteral("noteID"), QVariant(noteID) }, { QStringLiteral("linksChanged"), true },
            { QStringLiteral("targets"), targets } });
}
