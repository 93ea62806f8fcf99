/*
 * Turns the fields of a new task into Markdown text and appends that text to a daily note. The
 * text is built first, on the calling thread, and blank words end the work there. Otherwise the
 * edit registers a pending change, finds the file's coordination key off the main thread, waits
 * for its turn on that key, lets an open editor's preparation run when there is one, and then does
 * the file work off the main thread. Every later path ends in one closure that gives back the turn
 * and the pending change before the outcome is delivered.
 */
#include "QHTaskQuickAdd.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHSharedDefaults.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeonPath.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"

#include <QFileInfo>

#include <QStringList>

std::optional<QString> QHTaskQuickAdd::text(const Fields &fields, const QString &projectKeyword)
{
    // Every line terminator (CR LF counting as one) becomes a space: the task stays one line.
    QString joined;
    joined.reserve(fields.words.size());
    for (qsizetype i = 0; i < fields.words.size(); ++i) {
        const char16_t c = fields.words[i].unicode();
        const bool terminator = c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!terminator) {
            joined += fields.words[i];
            continue;
        }
        // Steps over the line feed of a CR LF pair, so "a", CR, LF, "b" becomes "a b" with one
        // space instead of two.
        if (c == u'\r' && i + 1 < fields.words.size() && fields.words[i + 1] == u'\n')
            ++i;
        joined += u' ';
    }
    const QString words = joined.trimmed();
    if (words.isEmpty())
        return std::nullopt;
    QString line = QStringLiteral("- [ ] ") + words;

    std::optional<QDateTime> planned = fields.planned;
    if (planned && fields.due) {
        const QHCalendar calendar = QHCalendar::current();
        // Compares whole days, so a planned time later on the due day itself is left alone.
        // Planned on the 12th and due on the 10th, the task is written as scheduled on the 10th.
        if (calendar.startOfDay(*planned) > calendar.startOfDay(*fields.due))
            planned = fields.due;
    }
    if (planned)
        line += QStringLiteral(" scheduled:") + QHDateOnly::localString(*planned);
    if (fields.due)
        line += QStringLiteral(" due:") + QHDateOnly::localString(*fields.due);
    // Tests the local planned day, which is set whenever the field was, since the step above
    // replaces it but never clears it.
    if (planned && fields.repeatRule && fields.repeatRule->isValid())
        line += QStringLiteral(" repeat:") + fields.repeatRule->written();
    static const char *const priorities[] = { "low", "medium", "high" };
    // The range check guards the array index: priority 2 reads entry 1, "medium", while 0 or 4
    // writes no token.
    if (fields.priority >= 1 && fields.priority <= 3)
        line += QStringLiteral(" priority:") + QLatin1String(priorities[fields.priority - 1]);
    if (fields.project) {
        // Any white space would split the token, so each becomes "-" as a space does.
        QString project = fields.project->trimmed();
        // Each white space character gets its own hyphen, so two spaces inside a name give two
        // hyphens. Trimming first keeps hyphens off the ends, and a name of white space alone
        // writes no token.
        for (QChar &c : project) {
            if (c.isSpace())
                c = u'-';
        }
        if (!project.isEmpty())
            line += u' ' + projectKeyword + u':' + project;
    }

    if (fields.comment) {
        QStringList lines = fields.comment->split(u'\n');
        // Only blank lines at the end are dropped; a blank line between two others is kept as a
        // bare ">".
        while (!lines.isEmpty() && QHTaskLineText::trimmedSpacesAndTabs(lines.last()).isEmpty())
            lines.removeLast();
        QStringList comments;
        for (const QString &comment : std::as_const(lines)) {
            // The indentation is rewritten as one tab per level and the marker goes after it: a
            // line of four spaces and "call" becomes a tab and "> call". The view points into the
            // comment, which outlives it within the loop.
            const QStringView lead = QHTaskLineText::leadingSpacesAndTabs(comment);
            const QString tabs(QHTaskRepeat::depth(lead.toString()), u'\t');
            const QString rest = comment.mid(lead.size());
            comments.append(rest.isEmpty() ? tabs + u'>' : tabs + QStringLiteral("> ") + rest);
        }
        if (!comments.isEmpty())
            line += u'\n' + comments.join(u'\n');
    }
    return line;
}

namespace {

using Outcome = QHTaskQuickAdd::Outcome;

// The starting body of a daily note made now, seeded as the user chose from the index of the
// collection that holds the folder. Pool.
QString startingBody(const QDateTime &day, const QString &collectionRoot, const QString &blankSuffix)
{
    // A stored value that matches no known seed falls back to a blank note.
    const qint64 raw = QHSharedDefaults::dailyNoteSeedRawValue();
    const QHDailyNoteService::DailySeed seed
        = QHDailyNoteService::dailySeed(raw).value_or(QHDailyNoteService::DailySeed::blank);
    QList<std::shared_ptr<QHTask>> tasks;
    QList<std::shared_ptr<QHNote>> notes;
    // A blank seed needs nothing from the index, so no context is opened for it. Notes are read
    // only for the seed that includes activity. A failed fetch leaves its list empty, and the
    // daily note is still made.
    if (seed != QHDailyNoteService::DailySeed::blank) {
        const auto record = QHCollectionStore::shared().collectionContaining(collectionRoot);
        const auto context
            = record ? QHModelContainer::shared().newContext(record->id) : QHModelContainer::shared().newContext();
        try {
            tasks
                = context->fetch<QHTask>({ QHPredicate::equal(QStringLiteral("isComplete"), false), {}, std::nullopt });
        } catch (const std::exception &) {
        }
        if (seed == QHDailyNoteService::DailySeed::overdueTasksAndActivity) {
            try {
                notes = context->fetch<QHNote>(
                    { QHPredicate::equal(QStringLiteral("isTrashed"), false), {}, std::nullopt });
            } catch (const std::exception &) {
            }
        }
    }
    return QHDailyNoteService::startingBody(day, seed, tasks, notes, blankSuffix);
}

// Makes the daily note when it is missing and appends the text to its end. Pool.
Outcome append(const QString &text, const QString &path, const QDateTime &day, const QString &collectionRoot,
    const QString &blankSuffix, const QHTaskFileSurgeon::DownloadWaiter &waiter)
{
    // Comes before the existence check and the write, so the steps below run only once the wait
    // reports the file as here.
    const QHTaskFileSurgeon::DownloadWait arrival = QHTaskFileSurgeonPath::waitForDownload(path, waiter);
    if (arrival != QHTaskFileSurgeon::DownloadWait::here)
        return Outcome::stopped(QStringLiteral("Today's daily note: ") + QHNoteWriteReport::reason(arrival));
    try {
        QHDailyNoteService::ensureCollectionWritable(path);
        // The starting body is built only when the file is missing, which spares an existing note
        // the index reads.
        const std::optional<QString> body
            = QFileInfo::exists(path) ? std::nullopt : std::optional(startingBody(day, collectionRoot, blankSuffix));
        const QString url = QHDailyNoteService::createIfNeeded(day, collectionRoot, body);
        // Works on whatever text it is handed, so the same closure serves the second attempt. Both
        // "a" and "a" with a line break become "a", a line break, the task and a final line break.
        const auto appended = [&text](const QString &current) -> std::optional<QString> {
            return current + (current.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + text + u'\n';
        };
        try {
            QHDailyNoteService::updateBody(url, appended);
        } catch (const QHSyncError &error) {
            // Another program wrote the note between the read and the write: once more on its text.
            if (error.errorCase() != QHSyncError::Case::changedOnDisk)
                throw;
            // A second failure is not retried: it leaves this handler and is turned into a stopped
            // outcome by the outer ones.
            QHDailyNoteService::updateBody(url, appended);
        }
        return Outcome::added(url);
    } catch (const QHDailyNoteError &error) {
        // Must be caught before the general exception below, so that a read-only collection gets
        // its own sentence.
        if (error.errorCase() == QHDailyNoteError::Case::collectionReadOnly)
            return Outcome::stopped(QHTaskQuickAdd::readOnlySentence);
        return Outcome::stopped(QStringLiteral("The task couldn't be added: ") + QHNoteWriteReport::reason(error));
    } catch (const std::exception &error) {
        return Outcome::stopped(QStringLiteral("The task couldn't be added: ") + QHNoteWriteReport::reason(error));
    }
}

} // namespace

void QHTaskQuickAdd::addToDailyNote(const Fields &fields, const QDateTime &day, const QString &collectionRoot,
    const QString &projectKeyword, const QString &blankSuffix, std::function<void(const Outcome &)> done)
{
    QObject *context = QHTaskFileSurgeonPath::mainContext();
    // Queues the callback even when the outcome is known at once, so the caller's function has
    // returned to its event loop before done runs.
    const auto deliver = [context, done](const Outcome &outcome) {
        QMetaObject::invokeMethod(
            context, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
    };
    const std::optional<QString> text = QHTaskQuickAdd::text(fields, projectKeyword);
    if (!text) {
        deliver(Outcome::nothingToAdd());
        return;
    }
    const QString path = QHDailyNoteService::dailyNoteURL(day, collectionRoot);
    // Begun only after the early return above, which therefore has nothing to end. From here each
    // path must reach finish exactly once, or the count stays unbalanced.
    QHPendingNoteChanges::begin();
    qhOffMain(
        context, [path] { return QHFileCoordinator::coordinationKey(path); },
        [=](const QString &key) {
            QHTaskFileSurgeon::withTurns({ key }, [=](std::function<void()> release) {
                // The change is announced while the turn is still held, and only when a line was
                // added. Since delivery is queued, done finds the turn released and the pending
                // change ended.
                const auto finish = [release, deliver](const Outcome &outcome) {
                    if (outcome.kind == Outcome::Kind::added)
                        QHNotificationCenter::defaultCenter().post(qhTasksChanged);
                    release();
                    QHPendingNoteChanges::end();
                    deliver(outcome);
                };
                const auto work = [=] {
                    // The waiter is obtained here, before the hop, and carried into the closure
                    // with copies of the other values, so the pool thread does not depend on the
                    // caller's arguments.
                    qhOffMain(
                        context,
                        [=, waiter = QHTaskFileSurgeonPath::downloadWaiter()] {
                            return append(*text, path, day, collectionRoot, blankSuffix, waiter);
                        },
                        finish);
                };
                const QHTaskFileSurgeon::PrepareForWrite prepare = QHTaskFileSurgeonPath::prepareForWrite();
                // Without a preparation hook the write starts directly; with one, a refusal stops
                // the edit before the file is touched.
                if (!prepare) {
                    work();
                    return;
                }
                prepare(path, [work, finish](bool mayWrite) {
                    if (mayWrite)
                        work();
                    else
                        finish(Outcome::stopped(stillSavingSentence));
                });
            });
        });
}
