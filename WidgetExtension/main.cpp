// quillhive-widget: recent notes and due tasks from the snapshot that Quillhive writes for widgets.

#include "QHWidgetData.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextStream>

#include <cstring>

namespace {

const char *const kUsage = "Usage: quillhive-widget [options]\n"
                           "\n"
                           "Shows your recent notes and due tasks from Quillhive's widget snapshot.\n"
                           "\n"
                           "Options:\n"
                           "  --print       print the snapshot as text, with the link that opens each item\n"
                           "  -h, --help    show this text\n";

enum class Group { overdue, today, upcoming };

// The file keeps no group: a task not overdue is today's when it falls on the snapshot's day.
Group groupOf(const WidgetTask &task, QDate snapshotDay)
{
    if (task.isOverdue)
        return Group::overdue;
    if (task.dateDue && task.dateDue->toLocalTime().date() == snapshotDay)
        return Group::today;
    return Group::upcoming;
}

QString shortText(const QDateTime &instant)
{
    return QLocale().toString(instant.toLocalTime(), QLocale::ShortFormat);
}

void print(const QHWidgetData &data)
{
    QTextStream out(stdout);
    if (data.lastUpdated.isValid())
        out << "Updated " << shortText(data.lastUpdated) << "\n";
    else
        out << "No snapshot yet: Quillhive writes one when it comes to the front.\n";

    out << "\nRecent notes\n";
    for (const WidgetNote &note : data.recentNotes) {
        out << "  " << note.title;
        if (!note.subtitle.isEmpty())
            out << " — " << note.subtitle;
        out << "\n    " << widgetNoteLink(note).toString(QUrl::FullyEncoded) << "\n";
    }

    const QDate snapshotDay = data.lastUpdated.toLocalTime().date();
    const struct {
        Group group;
        const char *title;
        std::optional<qint64> count;
    } groups[] = {
        { Group::overdue, "Overdue", data.overdueCount },
        { Group::today, "Today", data.todayCount },
        { Group::upcoming, "Upcoming", data.upcomingCount },
    };
    for (const auto &group : groups) {
        out << "\n" << group.title;
        if (group.count)
            out << " (" << *group.count << ")";
        out << "\n";
        for (const WidgetTask &task : data.dueSoonTasks) {
            if (groupOf(task, snapshotDay) != group.group)
                continue;
            out << "  " << task.text << " — " << task.noteTitle;
            if (task.dateDue)
                out << " · " << shortText(*task.dateDue);
            out << "\n    " << widgetTaskLink(task).toString(QUrl::FullyEncoded) << "\n";
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Options are read before anything needs a display, so the usage prints anywhere.
    const char *option = argc > 1 ? argv[1] : nullptr;
    if (!option || std::strcmp(option, "-h") == 0 || std::strcmp(option, "--help") == 0) {
        QTextStream(stdout) << kUsage;
        return 0;
    }
    if (std::strcmp(option, "--print") == 0 && argc == 2) {
        QCoreApplication app(argc, argv);
        print(readWidgetData());
        return 0;
    }
    QTextStream(stderr) << "quillhive-widget: unknown option \"" << QString::fromLocal8Bit(option) << "\"\n\n"
                        << kUsage;
    return 2;
}
