#pragma once
// A change of project names or words carried into the note files and templates of a collection,
// as one journaled run: the files of the walk (or the ones given) that are here are rewritten in
// batches while the ones not downloaded are waited for, each file replaced only while it holds
// what was read (one changed meanwhile is read again once), then the templates, each journaled
// before it is replaced, then the caller's registry change, and only then is the run committed.
// A cancel puts every file back. Blocks its thread: runs on the property write queue.

#include "QHCore/Collections/QHNoteTemplate.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/Projects/QHProjectTextRewrite.h"
#include "QHCore/Rewrites/QHRewriteFiles.h"

#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace QHProjectFileRewrite {

// What a pass does to a note's body (its front matter stays).
using Transform = std::function<QHProjectTextRewrite::Rewritten(const QString &body)>;
// What a pass does to a template; true when it changed it.
using TemplateEdit = std::function<bool(QHTemplate &)>;

struct Result {
    int filesScanned = 0;
    int filesModified = 0;
    int bodyTagHits = 0;
    int taskMetaHits = 0;
    int templatesModified = 0;
    // Files that needed a change but were not written: their open note kept saving, another
    // writer changed them twice, or the write failed.
    QStringList skippedFiles;
    // Of those, the ones whose open note was still saving, which a second pass may catch, and the
    // others with the reason of their last attempt (QHNoteWriteReport's reason sentence).
    QStringList stillSaving;
    struct NotWritten {
        QString file;
        QString reason;
        friend bool operator==(const NotWritten &, const NotWritten &) = default;
    };
    QList<NotWritten> notWritten;
    QStringList notDownloaded;
    std::optional<QHFileAvailability::DownloadWait> notDownloadedWait;
    // Templates whose change could not be saved, by name.
    QStringList failedTemplates;
    bool cancelled = false;
    // Why nothing started (nothing was written).
    std::optional<QString> refusal;
    // After a cancel: what could not be put back.
    std::optional<QHNoteWriteReport> putBack;
    // The registry change failed after the files: its sentence.
    std::optional<QString> registryError;
};

struct Job {
    QHRewriteFiles::Collection collection;
    Transform transform;
    // How a tag-rank key of a changed note reads afterwards; none keeps the keys.
    std::function<QString(const QString &)> rankKey;
    // None leaves the templates alone.
    TemplateEdit templates;
    // These files only, in order; empty: every note file of the collection.
    QStringList files;
    // False: the templates alone.
    bool rewritesNotes = true;
    // Open notes whose save did not end: never written, reported as skipped when they would change.
    QSet<QString> held;
    // The registry change once every file is done (a throw is reported, the files stay changed);
    // none changes nothing.
    std::function<void()> changeRegistry;
    std::chrono::milliseconds downloadLimit = QHFileAvailability::changeWaitLimit;
};

Result run(QHRewriteJournal &journal, const Job &job, const QHPropertyRewriter::Cancellation *cancellation,
    const QHPropertyRewriter::ProgressReporter &progress, const QHRewriteFiles::Options &options = {});

// The template changes of a rename, a strip and a change of words.
TemplateEdit renamingTemplates(
    const QString &from, const QString &to, bool includeSubtree, const QHProjectTermsSnapshot &terms);
TemplateEdit strippingTemplates(const QStringList &names, const QHProjectTermsSnapshot &terms);
TemplateEdit retermingTemplates(const QHProjectTermsSnapshot &terms);

// "Not changed, not downloaded from the cloud: …"; none for an empty list.
std::optional<QString> describeNotDownloaded(
    const QStringList &files, const std::optional<QHFileAvailability::DownloadWait> &wait);

} // namespace QHProjectFileRewrite
