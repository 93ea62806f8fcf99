// quillhive-widget: a small window over the snapshot that Quillhive writes for widgets.

#include <QApplication>
#include <QTextStream>

namespace {

const char *const kUsage =
    "Usage: quillhive-widget [options]\n"
    "\n"
    "Shows your recent notes and due tasks from Quillhive's widget snapshot.\n"
    "\n"
    "Options:\n"
    "  -h, --help    show this text\n";

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillhive Widget"));
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty() || args.first() == QLatin1String("-h") || args.first() == QLatin1String("--help")) {
        out << kUsage;
        return 0;
    }
    err << "quillhive-widget: unknown option \"" << args.first() << "\"\n\n" << kUsage;
    return 2;
}
