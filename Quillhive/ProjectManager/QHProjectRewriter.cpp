/*
 * Turns a rename, a strip or a change of project words into one Pass and carries it through the
 * property write queue. The public commands fill in the Pass and hand it to start(), which either
 * refuses it or opens the journal, marks the rewriter busy, waits for the open notes to save and
 * then queues the job. The Pass is kept alive by the callbacks, because the work goes on after
 * start() has returned. The busy flag is shared by the whole program and has no lock, so it relies
 * on being used from one thread.
 */
#include "QHProjectRewriter.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHTemplateStore.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"
#include "Quillhive/Documents/QHBaseDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHTaskFileEditor.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteProgressSheet.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QMessageBox>

#include <memory>

namespace QHProjectRewriter {

const QString busyChangedNotification = QStringLiteral("com.quillhive.projectRewriteBusyChanged");

namespace {

// True from the moment start() accepts a pass until just before that pass's completion is called.
bool busy = false;

// The flag changes before the post, so an observer that asks isBusy() gets the new state.
void setBusy(bool now)
{
    busy = now;
    QHNotificationCenter::defaultCenter().post(busyChangedNotification);
}

Result refused(const QString &why)
{
    Result result;
    result.refusal = why;
    return result;
}

// The files of the open notes in the collection.
QStringList openNoteFiles(const QString &root)
{
    // Empty when there is no document controller; a document without a file address is skipped,
    // since it has nothing on disk to rewrite.
    QStringList files;
    if (const QHDocumentController *controller = QHDocumentController::shared())
        for (const QHBaseDocument *document : controller->documents())
            if (const auto url = document->fileURL(); url && QHPath::isSameOrInside(*url, root))
                files.append(*url);
    return files;
}

// Asks every open note to save its typing and answers with those whose save did not end.
void prepareOpenNotes(const QStringList &files, std::function<void(QSet<QString>)> answer)
{
    // With no files no reply would come to count down, so the answer has to be given here or the
    // pass would never go on.
    if (files.isEmpty()) {
        answer({});
        return;
    }
    struct Waiting {
        qsizetype left;
        QSet<QString> held;
        std::function<void(QSet<QString>)> answer;
    };
    // The count starts at the full number before the first request, so a reply that arrives inside
    // the loop cannot bring it to zero early. With three files it goes 3, 2, 1, 0, and the last
    // reply gives the answer.
    auto waiting = std::make_shared<Waiting>(Waiting { files.size(), {}, std::move(answer) });
    for (const QString &file : files) {
        QHTaskFileEditor::prepareForWrite(file, [waiting, file](bool mayWrite) {
            // A file that may not be written is put aside and the rest go on; the job gets these
            // as held.
            if (!mayWrite)
                waiting->held.insert(file);
            if (--waiting->left == 0)
                waiting->answer(waiting->held);
        });
    }
}

} // namespace

bool isBusy()
{
    return busy;
}

void start(Pass pass, Completion completion)
{
    if (busy) {
        completion(refused(QStringLiteral("Quillhive is still changing notes in this collection.")));
        return;
    }
    const auto active = QHCollectionStore::shared().activeCollection();
    if (!active) {
        completion(refused(QStringLiteral("There is no collection open.")));
        return;
    }
    // Taken once, so a later switch to another collection cannot move a pass that is already being
    // prepared.
    const QHRewriteFiles::Collection collection { active->path, active->id };
    std::shared_ptr<QHRewriteJournal> journal;
    try {
        // Opened before the busy flag is set, so a failure here can be refused with no state to
        // undo.
        journal = QHRewriteJournal::open(collection.root, pass.title, QHProjectStore::fileURL());
    } catch (const QHError &error) {
        completion(refused(error.errorDescription()));
        return;
    }
    // Set before waiting for the open notes, so a second start() during their saves is refused
    // too.
    setBusy(true);
    auto shared = std::make_shared<Pass>(std::move(pass));
    prepareOpenNotes(openNoteFiles(collection.root), [collection, journal, shared, completion](QSet<QString> held) {
        QHProjectFileRewrite::Job job;
        job.collection = collection;
        job.transform = shared->transform;
        job.rankKey = shared->rankKey;
        job.templates = shared->templates;
        job.files = shared->files;
        job.rewritesNotes = shared->rewritesNotes;
        job.held = held;
        job.changeRegistry = shared->changeRegistry;
        QHPropertyWriteQueue::shared().enqueueRewrite<Result>(
            [journal, job](const QHPropertyRewriter::Cancellation &cancellation,
                const QHPropertyRewriter::ProgressReporter &progress) {
                return QHProjectFileRewrite::run(*journal, job, &cancellation, progress);
            },
            [journal, shared, completion](Result result) {
                // The removal goes through the queue as well, and is asked for only once the
                // rewrite has handed over its result.
                QHPropertyWriteQueue::shared().enqueue([journal] { journal->remove(); }, {});
                // A cancelled pass with a template edit also posts, whatever its count says,
                // because templates may have been changed and put back.
                if (result.templatesModified > 0 || (result.cancelled && shared->templates))
                    QHNotificationCenter::defaultCenter().post(qhTemplatesChanged);
                if (result.cancelled)
                    QHProjectStore::shared().invalidateCache();
                // Cleared before the completion, so the completion may start the next pass without
                // being refused.
                setBusy(false);
                completion(result);
            });
        QHPropertyRewriteProgressSheet::follow(shared->window);
    });
}

void run(const QString &title, QHProjectFileRewrite::Transform transform, QWidget *window, Completion completion)
{
    Pass pass;
    pass.title = title;
    pass.transform = std::move(transform);
    pass.window = window;
    start(std::move(pass), std::move(completion));
}

void rename(const QString &from, const QString &to, bool includeSubtree, const QStringList &files,
    std::function<void()> changeRegistry, QWidget *window, Completion completion)
{
    // Nothing to do counts as an ordinary empty result, not as a refusal.
    if (from.isEmpty() || to.isEmpty() || from == to) {
        completion({});
        return;
    }
    // One snapshot serves notes, rank keys and templates, so they agree even if the words change
    // meanwhile. The lambdas copy it and the names, as they run after this call has returned.
    const QHProjectTermsSnapshot terms = QHProjectTerms::current();
    Pass pass;
    pass.title = QStringLiteral("Rename “%1” to “%2”").arg(from, to);
    pass.transform = [=](const QString &body) {
        return QHProjectTextRewrite::rename(body, from, to, includeSubtree, terms);
    };
    pass.rankKey = [=](const QString &key) {
        // A key the rename does not touch comes back as it was.
        return QHProjectTextRewrite::renameProjectTagText(key, from, to, includeSubtree, terms).value_or(key);
    };
    pass.templates = QHProjectFileRewrite::renamingTemplates(from, to, includeSubtree, terms);
    pass.files = files;
    pass.changeRegistry = std::move(changeRegistry);
    pass.window = window;
    start(std::move(pass), std::move(completion));
}

void strip(const QStringList &names, std::function<void()> changeRegistry, QWidget *window, Completion completion)
{
    // Empty names are dropped first; if none is left there is no pass at all.
    QStringList kept;
    for (const QString &name : names)
        if (!name.isEmpty())
            kept.append(name);
    if (kept.isEmpty()) {
        completion({});
        return;
    }
    const QHProjectTermsSnapshot terms = QHProjectTerms::current();
    Pass pass;
    // The separator closes one quotation and opens the next, so the names a and b read “a”, “b”
    // inside the outer quotes.
    pass.title = QStringLiteral("Strip “%1”").arg(kept.join(QStringLiteral("”, “")));
    pass.transform = [=](const QString &body) {
        return QHProjectTextRewrite::stripBody(body, kept, QHProjectTextRewrite::StripScope::all(), terms);
    };
    pass.templates = QHProjectFileRewrite::strippingTemplates(kept, terms);
    pass.changeRegistry = std::move(changeRegistry);
    pass.window = window;
    start(std::move(pass), std::move(completion));
}

void stripInFile(const QString &name, const QString &file, const QHProjectTextRewrite::StripScope &scope,
    QWidget *window, Completion completion)
{
    if (name.isEmpty()) {
        completion({});
        return;
    }
    const QHProjectTermsSnapshot terms = QHProjectTerms::current();
    Pass pass;
    pass.title = QStringLiteral("Strip “%1”").arg(name);
    pass.transform
        = [=](const QString &body) { return QHProjectTextRewrite::stripBody(body, { name }, scope, terms); };
    // One file and no template edit or registry change keep this pass inside the single note.
    pass.files = { file };
    pass.window = window;
    start(std::move(pass), std::move(completion));
}

void rewriteTemplates(const QHProjectTermsSnapshot &terms, QWidget *window, std::function<void(int)> completion)
{
    Pass pass;
    pass.title = QStringLiteral("Project words");
    // Hands each text back unchanged; with rewritesNotes off, the template edit is what does the
    // work here.
    pass.transform = [](const QString &body) { return QHProjectTextRewrite::Rewritten { body, {} }; };
    pass.templates = QHProjectFileRewrite::retermingTemplates(terms);
    pass.rewritesNotes = false;
    pass.window = window;
    start(std::move(pass), [completion](const Result &result) { completion(result.templatesModified); });
}

QHProjectTextRewrite::Rewritten retermText(const QString &text, const QHProjectTermsSnapshot &terms)
{
    return QHProjectTextRewrite::reterm(text, terms);
}

std::optional<QString> describeNotDownloaded(
    const QStringList &files, const std::optional<QHFileAvailability::DownloadWait> &wait)
{
    return QHProjectFileRewrite::describeNotDownloaded(files, wait);
}

} // namespace QHProjectRewriter
