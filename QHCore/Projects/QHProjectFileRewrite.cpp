/*
 * Applies one change of project names or terms to a collection: first its note files, then its
 * templates, then a registry callback, with replaced files recorded in a journal. The run splits
 * the notes into those on this machine and those still to download, writes the first group while a
 * background task waits for the second, then writes what arrived. Pass carries the job, the index
 * and the running result through both rounds. The journal is marked committed last, and a stop
 * before the templates step ends with the written notes put back. The functions at the end build
 * template edits and the sentence about files that never arrived.
 */
#include "QHProjectFileRewrite.h"

#include "QHCore/Collections/QHTemplateStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFiles/QHTagRewriter.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/Projects/QHProjectRewriteFiles.h"
#include "QHPlatform/QHError.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>

namespace QHProjectFileRewrite {

namespace {

using DownloadWait = QHFileAvailability::DownloadWait;
using QHProjectTextRewrite::Counts;

// The id is null when the stored one does not parse, and the text stays empty unless it was asked
// for.
struct IndexedNote {
    QUuid id;
    QString text;
};

QString localPath(const QString &stored)
{
    return stored.startsWith(QStringLiteral("file:")) ? QUrl(stored).toLocalFile() : stored;
}

// The index's id of each file, and the text of those asked for; empty when it cannot be read.
QHash<QString, IndexedNote> indexedNotes(const QHRewriteFiles::Collection &collection, const QSet<QString> &textsOf)
{
    QHash<QString, IndexedNote> notes;
    try {
        const auto context = QHModelContainer::shared().newContext(collection.id);
        // Note texts are fetched only when some file needs them, so a run with every file at hand
        // does not load the whole collection's text.
        const QString columns = textsOf.isEmpty() ? QStringLiteral("\"id\", \"fileURL\"")
                                                  : QStringLiteral("\"id\", \"fileURL\", \"text\"");
        for (const QStringList &row : context->query(QStringLiteral("SELECT %1 FROM notes").arg(columns))) {
            // Keys are cleaned paths, so lookups must clean theirs too: "/a//b.md" and "/a/b.md"
            // are the same key.
            const QString path = QDir::cleanPath(localPath(row.value(1)));
            if (path.isEmpty())
                continue;
            IndexedNote &note = notes[path];
            note.id = QUuid::fromString(row.value(0));
            if (textsOf.contains(path))
                note.text = row.value(2);
        }
    } catch (const std::exception &error) {
        // A failed read does not stop the run: a file without an entry gets an id made from its
        // path, and one that is away is waited for without a look at its text.
        qCWarning(qhPropertyRewriteLog(), "project rewrite: index not read: %s", error.what());
    }
    return notes;
}

// One instance serves both rounds of a run and adds to the same result. It keeps references to
// what the constructor is given, so all of those must outlive it.
class Pass {
public:
    Pass(QHRewriteJournal &journal, const Job &job, Result &result, const QHPropertyRewriter::Cancellation *cancellation,
        const QHPropertyRewriter::ProgressReporter &progress, const QHRewriteFiles::Options &options)
        : m_journal(journal)
        , m_job(job)
        , m_result(result)
        , m_cancellation(cancellation)
        , m_progress(progress)
        , m_options(options)
    {
    }

    // Has to come before the first write, or the notes are rewritten under ids made from their
    // paths. Counting works without it.
    void setIndex(QHash<QString, IndexedNote> index) { m_index = std::move(index); }

    // False once the run stopped (cancelled or refused); the journal's files are then put back.
    bool write(const QStringList &files)
    {
        QStringList open;
        for (const QString &file : files) {
            // A held file is not written in this run; it is only reported, and only if the change
            // would have touched it.
            if (m_job.held.contains(file))
                noteHeld(file);
            else
                open.append(file);
        }
        QStringList failed;
        if (!writeOnce(open, &failed))
            return false;
        // Another writer changed these between the read and the write: read again once.
        QStringList stillFailed;
        if (!failed.isEmpty() && !writeOnce(failed, &stillFailed))
            return false;
        // A file that failed twice appears in both lists, with the reason from its second attempt,
        // since that one replaced the first.
        m_result.skippedFiles += stillFailed;
        for (const QString &file : std::as_const(stillFailed))
            m_result.notWritten.append({ file, m_failureReasons.value(file) });
        return true;
    }

    // Runs the real transform and drops its text, so what is counted here matches what a write
    // would change.
    Counts countsOf(const QString &body) const { return m_job.transform(body).counts; }

private:
    void noteHeld(const QString &file)
    {
        try {
            QString digest;
            const QString text = QHNoteFileService::readNoteText(file, &digest);
            // Only the body is counted, as only the body is given to the transform when writing. A
            // held file without hits needs no mention.
            if (countsOf(QHFileFrontMatter::parseDocument(text).body).total() > 0) {
                m_result.skippedFiles.append(file);
                m_result.stillSaving.append(file);
            }
        } catch (const std::exception &) {
            // An unreadable file is left as it is, as the pass leaves it.
        }
    }

    // Returns true even when single files failed; false means the whole run must stop. The failed
    // list receives just the files for which the edit had found a change.
    bool writeOnce(const QStringList &files, QStringList *failed)
    {
        if (files.isEmpty())
            return true;
        QList<QHRewriteFiles::Target> targets;
        QHash<QUuid, QString> pathOf;
        for (const QString &file : files) {
            const auto indexed = m_index.constFind(QDir::cleanPath(file));
            // The indexed id is preferred so that the note keeps the identity the index knows; a
            // missing or null one falls back to an id derived from the file's path under the root.
            const QUuid id = indexed != m_index.cend() && !indexed->id.isNull()
                ? indexed->id
                : QHFileFrontMatter::pathID(m_job.collection.root, file);
            targets.append({ id, QHNoteFilename::displayName(file), file });
            // The report names notes by id, while counts and failure reasons are kept by path;
            // this map leads back.
            pathOf.insert(id, file);
        }
        // Made afresh for each attempt, and filled by the edit as it runs. The lookups below rely
        // on the edit being given the same path string as its target.
        auto counts = std::make_shared<QHash<QString, Counts>>();
        const Job &job = m_job;
        const QHRewriteFiles::Edit edit = [&job, counts](const QString &url, const QHFileFrontMatter::Document &document)
            -> std::optional<QHRewriteFiles::NoteEdit> {
            const QHProjectTextRewrite::Rewritten rewritten = job.transform(document.body);
            // No value means the note needs no write. Both tests matter: a hit can still produce
            // the same text, as when a name is replaced by itself.
            if (rewritten.counts.total() <= 0 || rewritten.text == document.body)
                return std::nullopt;
            counts->insert(url, rewritten.counts);
            const QHTagRewriter::Edited edited = QHTagRewriter::withBody(url, document, rewritten.text, job.rankKey);
            return QHRewriteFiles::NoteEdit { edited.frontMatter, edited.body, std::nullopt };
        };
        // The flag is set on a copy, so the caller's options reach the put-back step unchanged.
        QHRewriteFiles::Options options = m_options;
        options.readsNotesWithoutBlock = true;
        const QHRewriteFiles::Outcome outcome
            = QHRewriteFiles::rewrite(m_journal, m_job.collection, targets, edit, m_cancellation, m_progress, options);
        if (outcome.refusal) {
            m_result.refusal = outcome.refusal;
            return false;
        }
        // The rewrite has already put files back by the time it reports a cancellation, so the run
        // only passes the outcome on.
        if (outcome.wasCancelled) {
            m_result.cancelled = true;
            m_result.putBack = outcome.putBack;
            return false;
        }
        // Hits are added here and not in the edit, because an edited note can still fail to be
        // written. A note with 3 tag hits that fails once and succeeds on the retry adds 3, not 6.
        for (const QUuid &id : outcome.report.succeeded()) {
            const Counts written = counts->value(pathOf.value(id));
            ++m_result.filesModified;
            m_result.bodyTagHits += written.tagHits;
            m_result.taskMetaHits += written.metaHits;
        }
        for (const QHNoteWriteReport::Failure &failure : outcome.report.failures()) {
            // A file that could not be read is left as it is and named nowhere.
            const QString path = pathOf.value(failure.noteID);
            // An entry shows that the note was read and had something to change, so its failure is
            // worth a retry and a mention.
            if (counts->contains(path)) {
                failed->append(path);
                m_failureReasons.insert(path, failure.reason);
            }
        }
        return true;
    }

    QHRewriteJournal &m_journal;
    const Job &m_job;
    Result &m_result;
    const QHPropertyRewriter::Cancellation *m_cancellation;
    const QHPropertyRewriter::ProgressReporter &m_progress;
    const QHRewriteFiles::Options &m_options;
    // Keyed by cleaned path, unlike the failure reasons, which use the path as the job gave it.
    QHash<QString, IndexedNote> m_index;
    QHash<QString, QString> m_failureReasons;
};

// A null pointer stands for a run that cannot be cancelled.
bool isCancelled(const QHPropertyRewriter::Cancellation *cancellation)
{
    return cancellation && cancellation->isCancelled();
}

// Every file the journal holds goes back; the run ends as cancelled.
void cancelRun(QHRewriteJournal &journal, const Job &job, Result &result,
    const QHPropertyRewriter::ProgressReporter &progress, const QHRewriteFiles::Options &options)
{
    // The state changes before the first file goes back, so the journal shows puttingBack for as
    // long as files are being restored.
    journal.setState(QHRewriteJournal::State::puttingBack);
    result.putBack = QHRewriteFiles::putBack(journal, job.collection, false, progress, options);
    result.cancelled = true;
}

// A template that cannot be saved is listed by name and the loop goes on, so one bad file does not
// hold up the others.
void rewriteTemplates(QHRewriteJournal &journal, const Job &job, Result &result)
{
    const QString folder = job.collection.root + QStringLiteral("/.templates");
    for (QHTemplate changed : QHTemplateStore::loadAll(folder)) {
        // The edit works on a loaded copy and returns whether it changed anything; an untouched
        // template keeps its file and its modified date.
        if (!job.templates(changed))
            continue;
        changed.modifiedDate = QDateTime::currentDateTimeUtc();
        const QString path = folder + u'/' + changed.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
        try {
            // The path is rebuilt from the template's id. If no file has that name, saving would
            // create a second file beside the one that was loaded, so it counts as a failure.
            if (!QFileInfo(path).isFile())
                throw QHSystemError::fromErrno(ENOENT);
            const QByteArray bytes = QHTemplateStore::encode(changed);
            // The journal entry must precede the write: stopping between the two in the opposite
            // order would leave a changed file the journal knows nothing about.
            journal.appendReplaced(path, bytes, changed.name);
            QHFileWrite::atomically(bytes, path);
            ++result.templatesModified;
        } catch (const QHError &error) {
            qCWarning(qhPropertyRewriteLog(), "project rewrite: template %s not saved: %s",
                qUtf8Printable(changed.name), qUtf8Printable(error.errorDescription()));
            result.failedTemplates.append(changed.name);
        }
    }
}

// Each tag the change gives a text for takes it (an empty one drops the tag); true when any did.
bool changingTags(QStringList &tags, const std::function<std::optional<QString>(const QString &)> &change)
{
    bool changedAny = false;
    QStringList kept;
    for (const QString &tag : std::as_const(tags)) {
        const std::optional<QString> changed = change(tag);
        if (!changed) {
            kept.append(tag);
            continue;
        }
        // Any returned text counts as a change, even one equal to the old tag. For tags a, b, c
        // with the answers none, empty and "x", the list becomes a, x. Order is kept and
        // duplicates are not merged.
        changedAny = true;
        if (!changed->isEmpty())
            kept.append(*changed);
    }
    tags = kept;
    return changedAny;
}

// The waits that, once recorded for a run, are not replaced by the wait of a later file.
bool outranks(DownloadWait wait)
{
    return wait == DownloadWait::offline || wait == DownloadWait::signedOut;
}

} // namespace

// Problems with single notes, templates or the registry are gathered in the result and do not undo
// the rest; only a cancellation or a refusal ends the run early.
Result run(QHRewriteJournal &journal, const Job &job, const QHPropertyRewriter::Cancellation *cancellation,
    const QHPropertyRewriter::ProgressReporter &progress, const QHRewriteFiles::Options &options)
{
    Result result;
    // An empty file list means every note under the root, not none; a job that should leave notes
    // alone has to turn rewritesNotes off.
    const QStringList files = !job.rewritesNotes ? QStringList()
        : job.files.isEmpty()                    ? QHProjectRewriteFiles::noteURLs(job.collection.root)
                                                 : job.files;
    result.filesScanned = int(files.size());
    QStringList here;
    QStringList away;
    for (const QString &file : files)
        (QHFileAvailability::isHere(file) ? here : away).append(file);

    Pass pass(journal, job, result, cancellation, progress, options);
    QSet<QString> textsOf;
    for (const QString &file : std::as_const(away))
        textsOf.insert(QDir::cleanPath(file));
    const QHash<QString, IndexedNote> index = indexedNotes(job.collection, textsOf);
    // A file away whose indexed text names nothing of the change is neither waited for nor named.
    QStringList waitingFor;
    for (const QString &file : std::as_const(away)) {
        const auto indexed = index.constFind(QDir::cleanPath(file));
        // A file is waited for when the index has no entry or no text for it, since nothing then
        // shows that the change passes it by.
        if (indexed == index.cend() || indexed->text.isEmpty() || pass.countsOf(indexed->text).total() > 0)
            waitingFor.append(file);
    }
    pass.setIndex(index);

    auto stopWaiting = std::make_shared<std::atomic_bool>(false);
    // The async policy is required: a deferred task would never report ready, and the polling loop
    // below would not end. The list and the limit are copied in, and the stop flag is shared
    // between the task and the run.
    std::future<QHash<QString, DownloadWait>> missing = std::async(std::launch::async,
        [waitingFor, limit = job.downloadLimit, stopWaiting] {
            return waitingFor.isEmpty() ? QHash<QString, DownloadWait>()
                                        : QHFileAvailability::waitForDownloads(waitingFor, limit, stopWaiting.get());
        });
    // Wakes every 50 ms to hand a cancellation on to the task, then still waits for it to return.
    // It can be called once only, as get() empties the future.
    const auto awaitDownloads = [&] {
        while (missing.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (isCancelled(cancellation))
                stopWaiting->store(true);
        return missing.get();
    };

    if (!pass.write(here)) {
        // The flag goes first, because waiting without it could last as long as the downloads do.
        stopWaiting->store(true);
        missing.wait();
        return result;
    }
    if (!waitingFor.isEmpty() && progress)
        progress({ QHPropertyRewriter::Progress::Phase::waitingForDownloads, 0, int(waitingFor.size()),
            int(waitingFor.size()) });
    const QHash<QString, DownloadWait> notArrived = awaitDownloads();
    if (isCancelled(cancellation)) {
        // The first round has finished and its files are written, so no rewrite call is left to
        // put them back; it has to be done here.
        cancelRun(journal, job, result, progress, options);
        return result;
    }
    QStringList arrived;
    for (const QString &file : std::as_const(waitingFor))
        if (!notArrived.contains(file))
            arrived.append(file);
    if (!pass.write(arrived)) {
        // A cancelled round has put its files back already, but a refused one leaves those of the
        // first round changed. After this the result has both its refusal and its cancelled flag
        // set.
        if (result.refusal)
            cancelRun(journal, job, result, progress, options);
        return result;
    }
    for (const QString &file : std::as_const(waitingFor)) {
        const auto wait = notArrived.constFind(file);
        if (wait == notArrived.cend())
            continue;
        result.notDownloaded.append(file);
        // Offline or signed out wins over any other wait, and the first of those two stays: the
        // waits other, offline, other, signed out give offline.
        if (!result.notDownloadedWait || !outranks(*result.notDownloadedWait))
            result.notDownloadedWait = *wait;
    }

    // The last look at the cancellation: from here the templates, the registry and the commit run
    // to their end.
    if (isCancelled(cancellation)) {
        cancelRun(journal, job, result, progress, options);
        return result;
    }
    if (job.templates)
        rewriteTemplates(journal, job, result);
    if (job.changeRegistry) {
        try {
            job.changeRegistry();
            // Reached only if the registry change did not throw, so the journal records no schema
            // change for one that failed.
            journal.schemaChanged();
        } catch (const QHError &error) {
            result.registryError = error.errorDescription();
        } catch (const std::exception &error) {
            result.registryError = QString::fromUtf8(error.what());
        }
    }
    // Also reached after a registry error: the rewritten notes and templates stay, and the error
    // is reported in the result.
    journal.setState(QHRewriteJournal::State::committed);
    qCInfo(qhPropertyRewriteLog(), "project rewrite: %d scanned, %d written, %lld skipped, %lld not downloaded",
        result.filesScanned, result.filesModified, qlonglong(result.skippedFiles.size()),
        qlonglong(result.notDownloaded.size()));
    return result;
}

TemplateEdit renamingTemplates(
    const QString &from, const QString &to, bool includeSubtree, const QHProjectTermsSnapshot &terms)
{
    // Captures by value, since the edit is called after this function's arguments may be gone.
    return [=](QHTemplate &changed) {
        bool edited = false;
        const QString body = QHProjectTextRewrite::rename(changed.bodyTemplate, from, to, includeSubtree, terms).text;
        // Comparing the texts, not the hits, keeps a template from being saved again with the same
        // content.
        if (body != changed.bodyTemplate) {
            changed.bodyTemplate = body;
            edited = true;
        }
        // The |= always evaluates its right side; with || the tags would be skipped whenever the
        // body had changed.
        edited |= changingTags(changed.tags, [&](const QString &tag) {
            return QHProjectTextRewrite::renameProjectTagText(tag, from, to, includeSubtree, terms);
        });
        for (QHTemplateParameter &parameter : changed.parameters) {
            if (parameter.type != QHPropertyType::project || parameter.defaultValue.isEmpty())
                continue;
            if (const auto renamed = QHProjectTextRewrite::renameProjectName(parameter.defaultValue, from, to, includeSubtree);
                renamed && *renamed != parameter.defaultValue) {
                parameter.defaultValue = *renamed;
                edited = true;
            }
        }
        return edited;
    };
}

TemplateEdit strippingTemplates(const QStringList &names, const QHProjectTermsSnapshot &terms)
{
    // Lowercased for matching without regard to case. Empty names are left out.
    QSet<QString> folds;
    for (const QString &name : names)
        if (!name.isEmpty())
            folds.insert(name.toLower());
    return [=](QHTemplate &changed) {
        bool edited = false;
        const QString body
            = QHProjectTextRewrite::strip(changed.bodyTemplate, names, QHProjectTextRewrite::StripScope::all(), terms).text;
        if (body != changed.bodyTemplate) {
            changed.bodyTemplate = body;
            edited = true;
        }
        QStringList tags;
        for (const QString &tag : std::as_const(changed.tags)) {
            const std::optional<QString> project = terms.projectName(tag);
            // Whole names are compared: for the name "Work", a tag whose project is "work" goes
            // and one whose project is "Work/Plans" stays. A tag that yields no project name is
            // kept.
            if (project && folds.contains(project->toLower()))
                edited = true;
            else
                tags.append(tag);
        }
        changed.tags = tags;
        for (QHTemplateParameter &parameter : changed.parameters) {
            if (parameter.type == QHPropertyType::project && !parameter.defaultValue.isEmpty()
                && folds.contains(parameter.defaultValue.toLower())) {
                // The parameter itself stays in the template, with no default.
                parameter.defaultValue.clear();
                edited = true;
            }
        }
        return edited;
    };
}

// Covers the body and the tags; parameter defaults are left as they are.
TemplateEdit retermingTemplates(const QHProjectTermsSnapshot &terms)
{
    return [=](QHTemplate &changed) {
        bool edited = false;
        const QString body = QHProjectTextRewrite::reterm(changed.bodyTemplate, terms).text;
        if (body != changed.bodyTemplate) {
            changed.bodyTemplate = body;
            edited = true;
        }
        edited |= changingTags(
            changed.tags, [&](const QString &tag) { return QHProjectTextRewrite::retermProjectTagText(tag, terms); });
        return edited;
    };
}

std::optional<QString> describeNotDownloaded(const QStringList &files, const std::optional<DownloadWait> &wait)
{
    if (files.isEmpty())
        return std::nullopt;
    QStringList names;
    for (const QString &file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        // A file named by a bare UUID would mean nothing to the reader, so it is shown as
        // Untitled.
        names.append(QHNoteFilename::isUUIDBasename(base) ? QStringLiteral("Untitled") : base);
    }
    const bool one = files.size() == 1;
    QString sentence;
    // An unset wait equals neither case and ends in the "still downloading" wording. For "Plan.md"
    // alone and offline, the message names Plan and goes on with "It can't download without a
    // network connection".
    if (wait == DownloadWait::offline)
        sentence = (one ? QStringLiteral("It") : QStringLiteral("They"))
            + QStringLiteral(" can't download without a network connection: run it again once you're online.");
    else if (wait == DownloadWait::signedOut)
        sentence = (one ? QStringLiteral("It") : QStringLiteral("They"))
            + QStringLiteral(" can't download while this computer is signed out of its cloud account.");
    else
        sentence = (one ? QStringLiteral("It's") : QStringLiteral("They're"))
            + QStringLiteral(" still downloading: run it again once ")
            + (one ? QStringLiteral("it has.") : QStringLiteral("they have."));
    return QStringLiteral("Not changed, not downloaded from the cloud: ") + names.join(QStringLiteral(", "))
        + QStringLiteral(". ") + sentence;
}

} // namespace QHProjectFileRewrite
