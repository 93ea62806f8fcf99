// Renames the project "work" to "job" with its sub-projects in a collection and stops at the
// point it is given: it prints "at <point>" and waits to be killed. The project pass tests kill it
// there and put the collection back.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Projects/QHProjectFileRewrite.h"
#include "QHCore/Projects/QHProjectStore.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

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
    QHCollectionPath::setOverrideDocumentsDirectory(collection.root);
    auto journal = QHRewriteJournal::open(collection.root, QStringLiteral("Rename “work” to “job”"), QHProjectStore::fileURL());
    const QHProjectTermsSnapshot terms = QHProjectTermsSnapshot::defaultSnapshot();
    QHProjectFileRewrite::Job job;
    job.collection = collection;
    job.transform = [&](const QString &body) { return QHProjectTextRewrite::rename(body, "work", "job", true, terms); };
    job.templates = QHProjectFileRewrite::renamingTemplates("work", "job", true, terms);
    job.changeRegistry = [&] {
        QHProjectStore::shared().renameSubtree(QStringLiteral("work"), QStringLiteral("job"));
        if (point == QStringLiteral("afterRegistry"))
            stop(point);
    };
    QHRewriteFiles::Options options;
    options.observer = [&](QHRewriteFiles::Stage stage, int batch) {
        if (point == QStringLiteral("midNotes") && stage == QHRewriteFiles::Stage::batchReplaced && batch == 2)
            stop(point);
    };
    QHProjectFileRewrite::run(*journal, job, nullptr, {}, options);
    journal->remove();
    return 0;
}
