// Prints the change stream of a folder collection, one line per change ("added <path>",
// "modified <path>", "deleted <path>"), after a first scan that prints "ready <count>". A line
// break in a path is printed as \n (\r, \uXXXX for the other breaks) and a backslash as \\, so
// that every change stays on one line.
// Usage: qh-sync-changes <folder> [milliseconds to run]

#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHUnicode.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

const char *kindName(QHSyncChange::Kind kind)
{
    switch (kind) {
    case QHSyncChange::Kind::added:
        return "added";
    case QHSyncChange::Kind::modified:
        return "modified";
    case QHSyncChange::Kind::deleted:
        return "deleted";
    }
    return "?";
}

QByteArray escaped(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (QHUnicode::isNewline(c.unicode()))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out.toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: qh-sync-changes <folder> [milliseconds]\n");
        return 2;
    }
    QHSyncEngine engine(arguments[1]);
    const auto references = engine.discoverDocuments();
    const auto stream = engine.changes();
    QObject::connect(
        stream.get(), &QHSyncChangeStream::available, &app,
        [stream] {
            while (const auto change = stream->tryNext())
                std::printf("%s %s\n", kindName(change->kind), escaped(change->path()).constData());
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
    engine.startMonitoring();
    std::printf("ready %lld\n", static_cast<long long>(references.size()));
    std::fflush(stdout);
    if (arguments.size() > 2)
        QTimer::singleShot(arguments[2].toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
