/*
 * Works out which lines go when a task is deleted and writes the alert that says so. block and the
 * line-based extras both take the end of the block from blockEnd, so what is counted is what block
 * returns. The extras that start from a note's body first find the item's line and then use the
 * line-based ones. warning counts nothing itself: it words the Extras handed to it through
 * extrasPhrase. Nothing here changes the lines.
 */
#include "QHTaskDeletion.h"

#include "QHCore/TaskLists/QHTaskCardText.h"
#include "QHCore/TaskLists/QHTaskLists.h"
#include "QHCore/TaskLists/QHTaskListsDetail.h"
#include "QHCore/Tasks/QHTaskLine.h"
#include "QHCore/Tasks/QHTaskRepeat.h"
#include "QHPlatform/QHUnicode.h"

using QHTaskListsDetail::trimmedSpacesAndTabs;

namespace {

constexpr qsizetype shortTextLength = 60;

bool isCommentLine(const QString &line)
{
    // Trimming turns an empty comment written as "> " into a lone ">", which is why both forms are
    // tested. A line such as ">text", with no space, does not count.
    const QString trimmed = trimmedSpacesAndTabs(line);
    return trimmed == u">" || trimmed.startsWith(QStringLiteral("> "));
}

// The end is exclusive. The max keeps the task's own line in the block, so for task 3 the end is
// at least 4.
qsizetype blockEnd(qsizetype task, const QStringList &lines)
{
    return std::max(QHTaskRepeat::insertionIndex(task, lines), task + 1);
}

// The task's words on one line, cut to 60 characters at a space where one falls among them.
QString shortText(const QHTaskListItem &item)
{
    QString text = trimmedSpacesAndTabs(
        QHTaskLists::words(item.text).split(u' ', Qt::SkipEmptyParts).join(u' '));
    if (QHUnicode::graphemeCount(text) <= shortTextLength)
        return text;
    // The length is counted and cut in graphemes, so a character made of several code units counts
    // once and is not split.
    text = QHUnicode::leftGraphemes(text, shortTextLength);
    if (const qsizetype space = text.lastIndexOf(u' '); space >= 0)
        text.truncate(space);
    return trimmedSpacesAndTabs(text) + u'\u2026';
}

// The number is put in front only of the plural; the singular text has to bring its own, as "1 of
// them a task" does.
QString counted(int count, const QString &one, const QString &many)
{
    return count == 1 ? one : QString::number(count) + u' ' + many;
}

// Starts with a comma so that it can follow the note's name directly. Two comments and two lines,
// one of them a task, give ", with its 2 comments and the 2 lines under it, 1 of them a task".
QString extrasPhrase(const std::optional<QHTaskDeletion::Extras> &extras)
{
    if (!extras || extras->isEmpty())
        return {};
    QStringList parts;
    if (extras->comments == 1)
        parts.append(QStringLiteral("its comment"));
    else if (extras->comments > 1)
        parts.append(QStringLiteral("its ") + QString::number(extras->comments) + QStringLiteral(" comments"));
    if (extras->linesUnder > 0) {
        const bool allTasks = extras->linesUnder == extras->tasksUnder;
        QString part = QStringLiteral("the ")
            + (extras->linesUnder == 1 ? QString() : QString::number(extras->linesUnder) + u' ')
            + (allTasks ? (extras->linesUnder == 1 ? QStringLiteral("task") : QStringLiteral("tasks"))
                        : (extras->linesUnder == 1 ? QStringLiteral("line") : QStringLiteral("lines")))
            + QStringLiteral(" under it");
        if (!allTasks && extras->tasksUnder > 0)
            part += QStringLiteral(", ") + counted(extras->tasksUnder, QStringLiteral("1 of them a task"),
                        QStringLiteral("of them tasks"));
        parts.append(part);
    }
    return QStringLiteral(", with ") + parts.join(QStringLiteral(" and "));
}

} // namespace

namespace QHTaskDeletion {

std::pair<qsizetype, qsizetype> block(qsizetype ofTaskAt, const QStringList &lines)
{
    if (ofTaskAt < 0 || ofTaskAt >= lines.size())
        return { ofTaskAt, ofTaskAt };
    return { ofTaskAt, blockEnd(ofTaskAt, lines) };
}

Extras extras(qsizetype task, const QStringList &lines)
{
    // An index outside the lines gets itself as the end, so the next test returns empty extras
    // before a line is read.
    const qsizetype end = task >= 0 && task < lines.size() ? blockEnd(task, lines) : task;
    if (task + 1 >= end)
        return {};
    qsizetype comments = 0;
    while (task + 1 + comments < end && isCommentLine(lines[task + 1 + comments]))
        ++comments;
    Extras result;
    result.comments = int(comments);
    result.linesUnder = int(end - task - 1 - comments);
    for (qsizetype i = task + 1 + comments; i < end; ++i)
        result.tasksUnder += QHTaskLine::isTaskLine(lines[i]) ? 1 : 0;
    return result;
}

std::optional<Extras> extras(const QHTaskListItem &item, const QString &body)
{
    const QStringList lines = body.split(u'\n');
    const std::optional<qsizetype> line = QHTaskLists::lineIndex(item, lines);
    if (!line)
        return std::nullopt;
    return extras(*line, lines);
}

Warning warning(const QHTaskListItem &item, const std::optional<Extras> &extras, const QHCalendar &calendar)
{
    Warning warning;
    warning.title = QStringLiteral("Delete \u201C") + shortText(item) + QStringLiteral("\u201D?");
    const QString place = QStringLiteral("its note, \u201C") + QHTaskCardText::noteName(item, calendar)
        + QStringLiteral("\u201D") + extrasPhrase(extras);
    warning.keepTitle = keepTitle;
    // A finished or cancelled task gets the plain warning even when its text still holds a rule.
    const std::optional<QHTaskRepeat> rule = item.statusRaw < 2 ? item.repeatRule() : std::nullopt;
    if (!rule) {
        warning.message = QStringLiteral("It will be removed from ") + place + QStringLiteral(". This can\u2019t be undone.");
        warning.deleteTitle = deleteTitle;
        return warning;
    }
    const std::optional<QDateTime> anchor = item.due ? item.due : item.scheduled;
    QString sentence = rule->summary(anchor, calendar);
    // The summary lands in the middle of a sentence, so its capital is lowered; 6 is the length of
    // "Every " with its space.
    if (sentence.startsWith(QStringLiteral("Every ")))
        sentence.replace(0, 6, QStringLiteral("every "));
    warning.message = QStringLiteral("It repeats ") + sentence + QStringLiteral(". Deleting it removes it from ") + place
        + QStringLiteral(", and stops the repeat; the times already done stay in their notes. To miss just this one, "
                         "skip it: it\u2019s cancelled and the next one is made.");
    warning.deleteTitle = deleteRepeatingTitle;
    warning.skipTitle = skipTitle;
    return warning;
}

} // namespace QHTaskDeletion
