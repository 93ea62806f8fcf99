#pragma once
// Carries a change of project names or words into the notes and templates of the active
// collection as a journaled run of the property write queue: open notes save their typing first
// (one still saving is left alone and named), the progress sheet shows on the window, Cancel and
// an interrupted run put every file back, and the registry changes after the last file. Passes
// run one at a time; the completion gets the result on the main thread. Main thread.

#include "QHCore/Projects/QHProjectFileRewrite.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace QHProjectRewriter {

using Result = QHProjectFileRewrite::Result;
using Completion = std::function<void(const Result &)>;

// Whether a pass is being prepared or runs: the commands that start one are off meanwhile.
bool isBusy();
// Posted (no object) when a pass starts and when it ends.
extern const QString busyChangedNotification;

struct Pass {
    // The run's name in the journal ("Rename “work” to “job”").
    QString title;
    QHProjectFileRewrite::Transform transform;
    std::function<QString(const QString &)> rankKey;
    QHProjectFileRewrite::TemplateEdit templates;
    // These files only; empty: the whole collection.
    QStringList files;
    bool rewritesNotes = true;
    std::function<void()> changeRegistry;
    QPointer<QWidget> window;
};

// Starts the pass; a pass already running, or a journal that cannot be opened, ends it at once
// as refused.
void start(Pass pass, Completion completion);

// One collection pass over the notes (templates untouched).
void run(const QString &title, QHProjectFileRewrite::Transform transform, QWidget *window, Completion completion);
// Notes, then templates, then the registry (its change given); with files, only those notes.
void rename(const QString &from, const QString &to, bool includeSubtree, const QStringList &files,
    std::function<void()> changeRegistry, QWidget *window, Completion completion);
void strip(const QStringList &names, std::function<void()> changeRegistry, QWidget *window, Completion completion);
// One note: the name's tags and tokens (per scope) taken out of that file alone.
void stripInFile(const QString &name, const QString &file, const QHProjectTextRewrite::StripScope &scope,
    QWidget *window, Completion completion);
// The templates brought to the words, as a run of their own; the count of templates changed.
void rewriteTemplates(const QHProjectTermsSnapshot &terms, QWidget *window, std::function<void(int)> completion);

QHProjectTextRewrite::Rewritten retermText(const QString &text, const QHProjectTermsSnapshot &terms);
std::optional<QString> describeNotDownloaded(
    const QStringList &files, const std::optional<QHFileAvailability::DownloadWait> &wait);

} // namespace QHProjectRewriter
