// quillhive-widget: recent notes and due tasks from the snapshot that Quillhive writes for widgets.

#include "QHWidgetData.h"
#include "QuillhiveTimelineProvider.h"
#include "QuillhiveWidgetBundle.h"

#include "QHPlatform/QHDisplayCheck.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QTextStream>

#include <cstdio>
#include <variant>

namespace {

// Printed to stdout for --help and to stderr after a wrong option. Its names and sizes are written
// by hand, so a change to readOptions or to a widget's families has to be made here too.
const char *const kUsage
    = "Usage: quillhive-widget [options]\n"
      "\n"
      "Shows your recent notes and due tasks from Quillhive's widget snapshot in a small window, kept\n"
      "current as Quillhive writes it. A click on a row opens that note or task in Quillhive, the\n"
      "pencil makes a new note, anywhere else brings Quillhive forward.\n"
      "\n"
      "Options:\n"
      "  --widget tasks|notes   show only the Tasks or the Recent Notes widget (both, Tasks above, by default)\n"
      "  --family small|medium|large|extra-large|extra-large-portrait\n"
      "                         the widget's size (medium by default); Tasks has no small size, Recent\n"
      "                         Notes no extra large one\n"
      "  --preview              show the sample data instead of the snapshot\n"
      "  --print                print the snapshot as text, with the link that opens each item\n"
      "  -h, --help             show this text\n";

// The headings of the printed text. They rest on the snapshot's own flag and day, unlike the
// window's sections, which follow the clock.
enum class Group { overdue, today, upcoming };

// The file keeps no group: a task not overdue is today's when it falls on the snapshot's day.
Group groupOf(const WidgetTask &task, QDate snapshotDay)
{
    // The flag wins over the day, so a task marked overdue on the day it is due is listed once,
    // under Overdue.
    if (task.isOverdue)
        return Group::overdue;
    if (task.dateDue && task.dateDue->toLocalTime().date() == snapshotDay)
        return Group::today;
    // Tasks without a date end up here too, though the Tasks widget leaves them out.
    return Group::upcoming;
}

QString shortText(const QDateTime &instant)
{
    return QLocale().toString(instant.toLocalTime(), QLocale::ShortFormat);
}

void print(const std::optional<QHWidgetData> &snapshot)
{
    QTextStream out(stdout);
    if (snapshot)
        out << "Updated " << shortText(snapshot->lastUpdated) << "\n";
    else
        out << "No snapshot yet: Quillhive writes one when it comes to the front.\n";
    // With no snapshot the empty one takes its place, so the headings below are printed either
    // way.
    const QHWidgetData &data = snapshot ? *snapshot : QHWidgetData::empty();

    out << "\nRecent notes\n";
    for (const WidgetNote &note : data.recentNotes) {
        out << "  " << note.title;
        if (!note.subtitle.isEmpty())
            out << " — " << note.subtitle;
        out << "\n    " << widgetNoteLink(note).toString(QUrl::FullyEncoded) << "\n";
    }

    // The day the snapshot was written, not the day of printing: in a snapshot of 3 March printed
    // on 5 March, an unmarked task due on 3 March is still listed under Today.
    const QDate snapshotDay = data.lastUpdated.toLocalTime().date();
    const struct {
        Group group;
        const char *title;
        // Taken from the snapshot rather than counted from the lines printed, so the two can
        // differ. A missing total leaves the brackets out, while a total of zero prints as (0).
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
        // Each pass goes through the whole list, which keeps the snapshot's order within a group,
        // and groupOf gives one answer per task, so none is printed twice.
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

struct Options {
    bool help = false;
    bool print = false;
    bool preview = false;
    // Left empty, this means both widgets, and an empty family means medium; main fills in both
    // defaults.
    std::optional<QuillhiveWidgetBundle::Widget> widget;
    std::optional<QHWidgetFamily> family;
};

// The options, or the sentence saying what is wrong with them.
std::variant<Options, QString> readOptions(int argc, char **argv)
{
    Options options;
    // Set by the options that shape the window. It is checked after the loop, so --print is
    // refused beside them in either order. Help does not set it, and main answers help before
    // print.
    bool other = false;
    for (int i = 1; i < argc; ++i) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. It gives nothing when the option comes last.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= argc)
                return std::nullopt;
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
            options.help = true;
        } else if (option == QLatin1String("--print")) {
            options.print = true;
        } else if (option == QLatin1String("--preview")) {
            options.preview = other = true;
        } else if (option == QLatin1String("--widget")) {
            const std::optional<QString> name = value();
            // A missing value and an unknown name both end in the same message. In "--widget
            // --print" the second word is taken as the name and refused. When the option is
            // repeated, the last one counts.
            options.widget = name ? QuillhiveWidgetBundle::fromName(*name) : std::nullopt;
            if (!options.widget)
                return QStringLiteral("--widget takes tasks or notes");
            other = true;
        } else if (option == QLatin1String("--family")) {
            const std::optional<QString> name = value();
            options.family = name ? QHWidgetFamilies::fromName(*name) : std::nullopt;
            if (!options.family)
                return QStringLiteral("--family takes small, medium, large, extra-large or extra-large-portrait");
            other = true;
        } else {
            // Names have to match exactly, so "--widget=tasks" ends here as well. An unknown
            // option after --help is still an error, because reading goes on to the end.
            return QStringLiteral("unknown option \"%1\"").arg(option);
        }
    }
    if (options.print && other)
        return QStringLiteral("--print takes no other option");
    return options;
}

} // namespace

// Returns 0 after help or print, 2 for options that are wrong or do not fit together, 1 when the
// display is missing, and otherwise the event loop's result.
int main(int argc, char **argv)
{
    // Options are read before anything needs a display, so the usage and the text print anywhere.
    const std::variant<Options, QString> read = readOptions(argc, argv);
    if (const QString *wrong = std::get_if<QString>(&read)) {
        QTextStream(stderr) << "quillhive-widget: " << *wrong << "\n\n" << kUsage;
        return 2;
    }
    const Options &options = std::get<Options>(read);
    if (options.help) {
        QTextStream(stdout) << kUsage;
        return 0;
    }
    if (options.print) {
        // Printing makes no widgets, so the core application is enough and no display is opened.
        QCoreApplication app(argc, argv);
        print(readWidgetDataFile());
        return 0;
    }
    const QList<QuillhiveWidgetBundle::Widget> shown
        = options.widget ? QList { *options.widget } : QuillhiveWidgetBundle::widgets();
    const QHWidgetFamily family = options.family.value_or(QHWidgetFamily::medium);
    // Has to come before makeWindow, which builds the views without checking the size. With
    // --family small alone both widgets are meant, Tasks lacks that size, and the program ends
    // here with 2.
    if (const std::optional<QString> wrong = QuillhiveWidgetBundle::refusal(shown, family)) {
        QTextStream(stderr) << *wrong << "\n";
        return 2;
    }
    // Asked before QApplication is made, since that ends the process itself when it cannot reach a
    // display.
    if (const std::optional<QString> missing = qhMissingDisplay(QStringLiteral("quillhive-widget"))) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*missing));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillhive-widget"));
    // Lets the desktop match the window to the application's desktop entry.
    QApplication::setDesktopFileName(QStringLiteral("quillhive"));
    const QuillhiveWidgetBundle::Window window = QuillhiveWidgetBundle::makeWindow(shown, family);
    // Declared after the window and so destroyed before it, which ends the connections while the
    // views still exist. The application object was made first and outlives both.
    QuillhiveTimelineProvider provider(options.preview);
    // Done before the window is shown, so the first paint already has an entry: the sample or the
    // empty snapshot until a read comes back.
    QuillhiveWidgetBundle::follow(provider, window.views);
    window.window->show();
    return app.exec();
}
