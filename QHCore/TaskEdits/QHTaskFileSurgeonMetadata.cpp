// Due and scheduled days, repeat rules, priorities and projects: the tokens of a task line in its
// note file.

#include "QHTaskFileSurgeon.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

namespace {

using Surgeon = QHTaskFileSurgeon;

// The task line an edit makes of the current one, or the reason it refuses.
struct NewLine {
    // When refusal is set the line is not used; the edits below simply return the line they were
    // given.
    QString line;
    std::optional<QString> refusal;
};
using LineChange = std::function<NewLine(const QString &line)>;
// Sets the task's row after the write.
using RowUpdate = std::function<void(QHTask &task)>;

// The common frame of the edits below: make works out the new line from the current one, and
// update brings the indexed row into step. As make may run again on a fresh read, it must depend
// only on the line it is given and overwrite whatever it noted down the time before.
Surgeon::Edit tokenEdit(const QUuid &taskID, qint64 fallbackParagraphIndex, LineChange make, RowUpdate update)
{
    return { taskID, fallbackParagraphIndex,
        [make](QHTaskFileMap &map, qsizetype line) {
            const NewLine made = make(map.line(line));
            // The refusal is looked at before the lines are compared. A refused edit returns the
            // line untouched, so the other order would report it as unchanged and lose the reason.
            if (made.refusal)
                return Surgeon::Change::refused(*made.refusal);
            if (made.line == map.line(line))
                return Surgeon::Change::unchanged();
            map.setLine(line, made.line);
            return Surgeon::Change::changed();
        },
        [taskID, update](QHModelContext &context, const QHTaskFileMap &) {
            // The index may have no row for the task; then only the file changes.
            if (const std::shared_ptr<QHTask> task = Surgeon::indexedTask(context, taskID))
                update(*task);
        },
        true, std::nullopt };
}

// Removes every match of the token pattern (with the white space before it) and, given a token,
// appends it after one space at the end of the line.
QString replacingToken(const QString &line, const QHRegex &pattern, const std::optional<QString> &token)
{
    // Clearing alone leaves the end of the line as it is, so a line without the token comes back
    // equal and tokenEdit reports no change. Setting priority:high on "- [ ] Pay rent priority:low
    // @home" clears it to "- [ ] Pay rent @home" and then gives "- [ ] Pay rent @home
    // priority:high".
    const QString cleared = pattern.replace(line, QString());
    if (!token)
        return cleared;
    // White space at the end goes first, so that exactly one space stands before the token.
    static const QHRegex trailingSpace(QStringLiteral("\\s+$"));
    return trailingSpace.replace(cleared, QString()) + u' ' + *token;
}

// What the line says after its marker, which the row keeps as its text; none for a line without
// a marker.
std::optional<QString> remainder(const QString &line)
{
    // The marker is any indent, a dash or star, a box with exactly one character in it and a
    // space. "  - [x] Call home" gives "Call home", while "- [] Call home" has no marker and gives
    // none.
    static const QHRegex marker(QStringLiteral("^[ \\t]*[-*] \\[[^\\]]\\] "));
    const auto match = marker.firstMatch(line);
    if (!match)
        return std::nullopt;
    return QHUnicode::trimmedWhitespaceAndNewlines(line.mid(match->range().end()));
}

const QString scheduledKey = QStringLiteral("scheduled");

// No day in the line means no date for the row, which clears the row's scheduled date.
std::optional<QDateTime> scheduledDate(const std::optional<QString> &day)
{
    return day ? QHDateOnly::localDate(*day) : std::nullopt;
}

// Setting a due day can also change the scheduled day in the line, so the edit carries that second
// change over to the row.
Surgeon::Edit dueEdit(const QUuid &taskID, qint64 fallbackParagraphIndex, const std::optional<QDateTime> &due)
{
    // The scheduled day the due day moved, found by the change and written to the row after it;
    // both run in the one pool job of the edit, the change again on a fresh read when another
    // program wrote the file in between.
    auto movedScheduled = std::make_shared<std::optional<std::optional<QString>>>();
    return tokenEdit(
        taskID, fallbackParagraphIndex,
        [due, movedScheduled](const QString &line) {
            // The scheduled day is read from the line before and after the change. The outer
            // optional says whether it moved, the inner one where to: a day that was removed is an
            // engaged outer with an empty inner, and the row's date is cleared. The reset matters
            // on a second run, which must not keep the first run's finding.
            const QString made = QHTaskScheduling::lineSettingDue(line, due);
            const std::optional<QString> before = QHTaskScheduling::day(scheduledKey, line);
            const std::optional<QString> after = QHTaskScheduling::day(scheduledKey, made);
            if (before != after)
                movedScheduled->emplace(after);
            else
                movedScheduled->reset();
            return NewLine { made, std::nullopt };
        },
        [due, movedScheduled](QHTask &task) {
            task.setDateDue(due);
            if (*movedScheduled)
                task.setDateScheduled(scheduledDate(**movedScheduled));
        });
}

Surgeon::Edit scheduledEdit(
    const QUuid &taskID, qint64 fallbackParagraphIndex, const std::optional<QDateTime> &scheduled)
{
    // Shared by the two lambdas: the change stores the new line's text here and the row update
    // reads it. It stays empty when the line has no marker, and the row then keeps the text it
    // had.
    auto text = std::make_shared<std::optional<QString>>();
    return tokenEdit(
        taskID, fallbackParagraphIndex,
        [scheduled, text](const QString &line) {
            // The scheduling rules may turn the date down. The line then goes back untouched with
            // the message, and no text is noted for the row.
            const QHTaskScheduling::ScheduledResult result = QHTaskScheduling::lineSettingScheduled(line, scheduled);
            if (result.refusal)
                return NewLine { line, QHTaskScheduling::message(*result.refusal) };
            *text = remainder(result.line);
            return NewLine { result.line, std::nullopt };
        },
        [scheduled, text](QHTask &task) {
            task.setDateScheduled(scheduled);
            if (*text)
                task.setText(**text);
        });
}

Surgeon::Edit repeatEdit(const QUuid &taskID, qint64 fallbackParagraphIndex, const std::optional<QHTaskRepeat> &rule)
{
    auto text = std::make_shared<std::optional<QString>>();
    return tokenEdit(
        taskID, fallbackParagraphIndex,
        [rule, text](const QString &line) {
            // The scheduled day is looked for in the line as read from the file, not in the index,
            // which may lag behind it. Clearing the rule, with none given, needs no scheduled day.
            if (rule && !QHTaskScheduling::day(scheduledKey, line))
                return NewLine { line, Surgeon::repeatNeedsScheduledReason };
            const QString made = QHTaskScheduling::lineSettingRepeat(line, rule);
            *text = remainder(made);
            return NewLine { made, std::nullopt };
        },
        [text](QHTask &task) {
            if (*text)
                task.setText(**text);
        });
}

Surgeon::Edit priorityEdit(const QUuid &taskID, qint64 fallbackParagraphIndex, int priority)
{
    static const QStringList tokens
        = { QStringLiteral("priority:low"), QStringLiteral("priority:medium"), QStringLiteral("priority:high") };
    // 1, 2 and 3 pick low, medium and high, at list positions 0, 1 and 2. Any other number, such
    // as 0 or 7, gives no token: the line's priority is removed and the row is set to 0.
    const std::optional<QString> token
        = priority >= 1 && priority <= 3 ? std::optional(tokens[priority - 1]) : std::nullopt;
    return tokenEdit(
        taskID, fallbackParagraphIndex,
        [token](const QString &line) {
            // The word boundary keeps the pattern off longer words: "toppriority:low" is left
            // alone. The white space before the token goes with it, so that no double space stays
            // behind.
            static const QHRegex pattern(QStringLiteral("\\s*\\bpriority:\\S+"));
            return NewLine { replacingToken(line, pattern, token), std::nullopt };
        },
        [token, priority](QHTask &task) { task.setPriority(token ? priority : 0); });
}

Surgeon::Edit projectEdit(const QUuid &taskID, qint64 fallbackParagraphIndex, const std::optional<QString> &given)
{
    // A project that comes to nothing on one line counts as none, which removes the project from
    // the task. It has to be one line because the token becomes part of the task line.
    const std::optional<QString> project = given && !QHTaskFileMap::oneLine(*given).isEmpty()
        ? std::optional(QHTaskFileMap::oneLine(*given))
        : std::nullopt;
    return tokenEdit(
        taskID, fallbackParagraphIndex,
        [project](const QString &line) {
            // The user's words are read here, off the main thread: they may come from a file.
            const QHProjectTermsSnapshot terms = QHProjectTerms::current();
            // The keywords are escaped because they are the user's words and may hold characters
            // with a meaning in a pattern. The pattern is built on each run, not kept static like
            // the priority one, since the words can change.
            QStringList keywords;
            for (const QString &keyword : terms.metadataKeywords)
                keywords.append(QHRegex::escapedPattern(keyword));
            const QHRegex pattern(QStringLiteral("\\s*\\b(?:") + keywords.join(u'|') + QStringLiteral("):\\S+"),
                QHRegex::CaseInsensitive);
            // Every known keyword is cleared, in any case, but only the singular is written. With
            // the keywords "project" and "area" and the singular "area", setting Work on "- [ ]
            // Call Project:Home" gives "- [ ] Call area:Work".
            const std::optional<QString> token
                = project ? std::optional(terms.singular + u':' + *project) : std::nullopt;
            return NewLine { replacingToken(line, pattern, token), std::nullopt };
        },
        [project](QHTask &task) { task.setProject(project); });
}

} // namespace

// The refusal repeatEdit gives when a rule is set on a line without a scheduled day.
const QString QHTaskFileSurgeon::repeatNeedsScheduledReason
    = QStringLiteral("A repeating task needs a scheduled date.");

// Each setter comes in two forms that share one edit: this one goes straight to a known file, the
// one by note ID has editNote find the file first.
void QHTaskFileSurgeon::setDueDate(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const std::optional<QDateTime> &due, Completion done)
{
    edit(path, dueEdit(taskID, fallbackParagraphIndex, due), std::move(done));
}

void QHTaskFileSurgeon::setDueDate(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const std::optional<QDateTime> &due, Completion done)
{
    editNote(noteID, dueEdit(taskID, fallbackParagraphIndex, due), std::move(done));
}

void QHTaskFileSurgeon::setScheduledDate(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const std::optional<QDateTime> &scheduled, Completion done)
{
    edit(path, scheduledEdit(taskID, fallbackParagraphIndex, scheduled), std::move(done));
}

void QHTaskFileSurgeon::setScheduledDate(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const std::optional<QDateTime> &scheduled, Completion done)
{
    editNote(noteID, scheduledEdit(taskID, fallbackParagraphIndex, scheduled), std::move(done));
}

// A given rule is refused when the line has no scheduled day, and the refusal carries
// repeatNeedsScheduledReason. None removes the rule.
void QHTaskFileSurgeon::setRepeat(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const std::optional<QHTaskRepeat> &rule, Completion done)
{
    edit(path, repeatEdit(taskID, fallbackParagraphIndex, rule), std::move(done));
}

void QHTaskFileSurgeon::setRepeat(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const std::optional<QHTaskRepeat> &rule, Completion done)
{
    editNote(noteID, repeatEdit(taskID, fallbackParagraphIndex, rule), std::move(done));
}

// Numbers outside 1 to 3 are not an error; they clear the priority.
void QHTaskFileSurgeon::setPriority(
    const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, int priority, Completion done)
{
    edit(path, priorityEdit(taskID, fallbackParagraphIndex, priority), std::move(done));
}

void QHTaskFileSurgeon::setPriority(
    const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, int priority, Completion done)
{
    editNote(noteID, priorityEdit(taskID, fallbackParagraphIndex, priority), std::move(done));
}

void QHTaskFileSurgeon::setProject(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const std::optional<QString> &project, Completion done)
{
    edit(path, projectEdit(taskID, fallbackParagraphIndex, project), std::move(done));
}

void QHTaskFileSurgeon::setProject(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const std::optional<QString> &project, Completion done)
{
    editNote(noteID, projectEdit(taskID, fallbackParagraphIndex, project), std::move(done));
}
