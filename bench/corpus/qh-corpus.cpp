// qh-corpus: writes a generated collection of notes into a folder.
//   qh-corpus <folder> [note count] [seed]

#include "QHCorpusGenerator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.isEmpty() || args.size() > 3) {
        err << "usage: qh-corpus <folder> [note count] [seed]\n";
        return 2;
    }
    QHCorpus::Options options;
    if (args.size() > 1)
        options.noteCount = args[1].toInt();
    if (args.size() > 2)
        options.seed = args[2].toULongLong();
    QString error;
    if (!QHCorpus::writeCollection(args[0], options, &error)) {
        err << error << '\n';
        return 1;
    }
    return 0;
}
