// qh-corpus: writes a generated collection of notes into a folder.
//   qh-corpus <folder> [note count] [seed] [percent of notes other applications wrote]
//             [percent of links that name another note]

#include "QHCorpusGenerator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.isEmpty() || args.size() > 5) {
        err << "usage: qh-corpus <folder> [note count] [seed] [foreign percent] [linked percent]\n";
        return 2;
    }
    QHCorpus::Options options;
    bool ok = true;
    if (args.size() > 1)
        options.noteCount = args[1].toInt(&ok);
    if (ok && args.size() > 2)
        options.seed = args[2].toULongLong(&ok);
    if (ok && args.size() > 3)
        options.foreignPercent = args[3].toInt(&ok);
    if (ok && args.size() > 4)
        options.linkedPercent = args[4].toInt(&ok);
    if (!ok || options.noteCount < 0 || options.foreignPercent < 0 || options.foreignPercent > 100
        || options.linkedPercent < 0 || options.linkedPercent > 100) {
        err << "qh-corpus: the note count and the seed must be non-negative numbers, the foreign and linked shares 0 "
               "to 100\n";
        return 2;
    }
    QString error;
    if (!QHCorpus::writeCollection(args[0], options, &error)) {
        err << error << '\n';
        return 1;
    }
    return 0;
}
