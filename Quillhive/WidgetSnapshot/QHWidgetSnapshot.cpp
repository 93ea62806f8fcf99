/*
 * Gathers recently modified notes and grouped due tasks from the index into one QHWidgetData and
 * replaces the widget's file with its encoded form. writeWidgetSnapshot finds the path, opens a
 * new model context and calls widgetSnapshot, which reads the notes first and the tasks second;
 * widgetSubtitle words the subtitle of each note. The two reads catch their errors separately, so
 * a failed note fetch still leaves the tasks, and the reverse.
 */
#include "QHWidgetSnapshot.h"

#include "QHCore/Index/QHDueTaskGroups.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHUnicode.h"

#include <QStringView>
#include <QTextBoundaryFinder>

namespace {

constexpr int kRecentNotes = 14;
constexpr int kTasksPerGroup = 12;
constexpr int kSubtitleLength = 80;

bool isMarker(QChar c)
{
    return c == u'#' || c == u'>' || c == u'-' || c == u'*';
}

// Whether the line's first user-perceived character is a marker on its own (a "#" carrying a
// combining mark is a letter of the text, not a marker).
bool startsWithMarker(const QString &line)
{
    if (line.isEmpty() || !isMarker(line.front()))
        return false;
    if (line.size() == 1)
        return true;
    // With more text behind the marker the first grapheme boundary decides: "# a" breaks at 1 and
    // counts, while "#" with a combining accent breaks at 2 and does not.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    return finder.toNextBoundary() == 1;
}

QList<WidgetNote> recentNotes(QHModelContext &context)
{
    QHFetchDescriptor<QHNote> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("isTrashed"), false);
    descriptor.sortBy = { { QStringLiteral("sortModifiedDate"), false } };
    descriptor.fetchLimit = kRecentNotes;
    QList<WidgetNote> notes;
    try {
        for (const std::shared_ptr<QHNote> &row : context.fetch(descriptor)) {
            notes.append({ row->id(), row->title(), widgetSubtitle(row->text()), row->modifiedDate(),
                row->activeTaskCount(), row->doneTaskCount(), row->liveOverdueTaskCount() });
        }
    } catch (const QHError &) {
        // Rows gathered before the error are dropped too: the list is complete or empty, never cut
        // short.
        return {};
    }
    return notes;
}

} // namespace

QString widgetSubtitle(const QString &text)
{
    for (QStringView piece : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        // A line ended by CR LF is a line too.
        if (piece.endsWith(u'\r'))
            piece.chop(1);
        QString line = QHUnicode::trimmedWhitespace(piece.toString());
        // Markers go one at a time with the blanks behind them: "> - Buy milk" becomes "- Buy
        // milk", then "Buy milk". A line such as "---" ends up empty, and the next line is tried.
        while (startsWithMarker(line))
            line = QHUnicode::trimmedWhitespace(line.mid(1));
        if (!line.isEmpty())
            return QHUnicode::leftGraphemes(line, kSubtitleLength);
    }
    return {};
}

QHWidgetData widgetSnapshot(QHModelContext &context, const QDateTime &now)
{
    QHWidgetData data;
    data.lastUpdated = now;
    data.recentNotes = recentNotes(context);

    QHDueTaskGroups groups;
    try {
        groups = QHDueTaskGroups::read(
            *context.store(), QHDueTaskGroups::bounds(now, QHCalendar::current()), kTasksPerGroup);
    } catch (const QHError &) {
        groups = {};
    }
    for (int group = QHDueTaskGroups::overdue; group <= QHDueTaskGroups::upcoming; ++group) {
        for (const QHDueTaskGroups::Task &task : groups.tasks[group]) {
            data.dueSoonTasks.append({ task.id, task.noteID, task.noteTitle, task.text, task.dateDue, task.priority,
                group == QHDueTaskGroups::overdue });
        }
    }
    // The counts come from the read, not from the list above, which is capped per group: 30
    // overdue tasks give 12 entries and a count of 30.
    data.overdueCount = groups.counts[QHDueTaskGroups::overdue];
    data.todayCount = groups.counts[QHDueTaskGroups::today];
    data.upcomingCount = groups.counts[QHDueTaskGroups::upcoming];
    return data;
}

void writeWidgetSnapshot()
{
    const std::optional<QString> path = widgetDataURL();
    if (!path)
        return;
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        const QHWidgetData data = widgetSnapshot(*context, QDateTime::currentDateTimeUtc());
        // The data is built and encoded before the write begins, so an error up to there leaves
        // the old file untouched.
        QHFileWrite::atomically(data.encoded(), *path);
    } catch (const QHError &) {
        // The widget keeps the last snapshot; the next activation or save writes it again.
    }
}
