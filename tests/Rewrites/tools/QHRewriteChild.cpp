// Renames "status" to "stage" in a collection, its schema first, and stops at the point it is
// given: it prints "at <point>" and waits to be killed. The rewrite tests kill it there.

#include "QHCore/Rewrites/QHPropertyFileRewrite.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {

// Runs one rewrite in a process of its own, so that it can be killed without ending the tests. It
// opens a journal, changes the schema, then rewrites the notes with an observer that calls this
// function at the chosen stage and batch. The flush is needed because the parent reads through a
// pipe, where the line would otherwise wait in the buffer while the process sleeps.
[[noreturn]] void stop(const QString &point)
{
    std::printf("at %s\n", qPrintable(point));
    std::fflush(stdout);
    for (;;)
        QThread::sleep(10);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QHRewriteFiles::Collection collection { args[1], QUuid(args[2]) };
    const QString point = args[3];
    // Opened while the schema is still unchanged, since a run that is put back has to restore the
    // schema too.
    auto journal = QHRewriteJournal::open(collection.root, QStringLiteral("Rename “status” to “stage”"),
        collection.schemaPath());
    {
        QFile schema(collection.schemaPath());
        schema.open(QIODevice::ReadOnly);
        QByteArray data = schema.readAll().replace("\"name\": \"status\"", "\"name\": \"Stage\"");
        schema.close();
        QFile out(collection.schemaPath());
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(data);
    }
    journal->schemaChanged();

    QHPropertyRewriter::Cancellation cancellation;
    QHRewriteFiles::Options options;
    options.observer = [&](QHRewriteFiles::Stage stage, int batch) {
        if (point == QStringLiteral("beforeSync") && stage == QHRewriteFiles::Stage::batchRead && batch == 3)
            stop(point);
        if (point == QStringLiteral("beforeReplacement") && stage == QHRewriteFiles::Stage::journalSynced && batch == 3)
            stop(point);
        // This point takes two steps: cancelling after one batch is replaced makes the run start
        // putting files back, and the stop then falls in the middle of that.
        if (point == QStringLiteral("midPutBack")) {
            if (stage == QHRewriteFiles::Stage::batchReplaced && batch == 5)
                cancellation.cancel();
            if (stage == QHRewriteFiles::Stage::puttingBack && batch == 2)
                stop(point);
        }
    };
    const auto change = QHPropertyFileRewrite::Change { QStringLiteral("rename"), { QStringLiteral("status"), QStringLiteral("stage") },
        [](const QMap<QString, QString> &properties) {
            QMap<QString, QString> changed = properties;
            if (changed.contains(QStringLiteral("status")))
                changed.insert(QStringLiteral("stage"), changed.take(QStringLiteral("status")));
            return changed;
        } };
    QHPropertyFileRewrite::rewriteFiles(*journal, collection, change, {}, &cancellation, {}, options);
    // Set before the stop below, so a child killed there leaves a journal that is marked committed
    // but not yet removed, and recovery keeps the rename.
    journal->setState(QHRewriteJournal::State::committed);
    if (point == QStringLiteral("committed"))
        stop(point);
    journal->remove();
    return 0;
}
