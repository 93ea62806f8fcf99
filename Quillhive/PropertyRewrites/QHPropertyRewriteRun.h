#pragma once
// One change carried through the notes of the active collection: the run's journal opens first,
// then the caller's schema change, the notes open in editors (in memory, with their index rows),
// and on the property write queue the stored database views, the outside renames (outline rows)
// and the note files. A progress sheet shows on the window while it lasts; Cancel puts back files,
// views, outlines, open notes and then the schema; a report names the notes that could not be
// changed or put back. The run keeps the collection it started in, whatever becomes active
// meanwhile. Main thread.

#include "QHCore/Properties/QHComputedExpression.h"
#include "QHCore/Rewrites/QHPropertyFileRewrite.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace QHPropertyRewriteRun {

// Renames outside the notes that take the run's journal: each file they replace is kept in it
// first (QHRewriteJournal::keep, then append), so Cancel and recovery put it back with the notes.
struct OutsideOutcome {
    bool wasCancelled = false;
    // The files that could not be changed, with why.
    QList<std::pair<QString, QString>> failures;
    // Run on the main thread once the run has ended without a cancel.
    std::function<void()> finish;
    // Run on the main thread after a cancel, once the files are back: puts back what the step
    // changed in memory.
    std::function<void()> putBack;
};
using OutsideStep = std::function<OutsideOutcome(
    QHRewriteJournal &, const QHPropertyRewriter::Cancellation &, const QHPropertyRewriter::ProgressReporter &)>;

struct Request {
    // Names the run in the journal and in the alert after an interrupted run.
    QString title;
    QHPropertyFileRewrite::Change change;
    // Run once the journal is open; a throw stops the run before anything else changes.
    std::function<void()> changeSchema;
    // Undoes the schema change after a cancel or a refusal; a throw is shown.
    std::function<void()> putSchemaBack;
    // For a rename or merge: the property every stored database view names is renamed in them
    // first, each view file journaled before it is replaced.
    struct ViewRename {
        QString from;
        QString to;
    };
    std::optional<ViewRename> views;
    // Made on the main thread once the schema holds the change: the outline attribute renames of
    // the change; none (or an empty step) when it names no outline attribute.
    std::function<OutsideStep()> outlines;
    QPointer<QWidget> window;
    // Told once the run has ended, whether it was cancelled (or refused).
    std::function<void(bool cancelled)> finished;
};

// Starts the run and returns; an error opening the journal or changing the schema is shown and
// nothing starts.
void run(Request request);

// The formula of each derived property that names the property follows a rename or merge; the
// records let a cancel put back those not edited since.
struct FormulaChange {
    QUuid id;
    QHComputedExpression before;
    QHComputedExpression after;
};
QList<FormulaChange> renameFormulas(const QString &from, const QString &to);
void putBackFormulas(const QList<FormulaChange> &changes);

// The names of the stored database views that name a property.
QStringList viewsNaming(const QString &name);

// The sentence of a switch refused while the write queue is busy.
QString switchRefusal();
// Puts back on the write queue, before any later run, what an interrupted run of the active
// collection left, and says so in an alert on the window.
void recoverInterruptedRuns(QWidget *window);

} // namespace QHPropertyRewriteRun
