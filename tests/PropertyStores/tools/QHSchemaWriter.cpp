// Changes the property schema of a collection folder, for the schema store's tests that run it as
// a child process: "update" rewrites one property's description without end until it is killed
// (printing a line once it has begun); "add" adds count properties named prefix 1, prefix 2, …
// and exits 0, or 3 when a change fails.
//
// qh-schema-writer <folder> update
// qh-schema-writer <folder> add <prefix> <count>

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHPlatform/QHError.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return 2;
    QHCollectionPath::setOverrideDocumentsDirectory(arguments[1]);
    QHPropertySchemaStore &store = QHPropertySchemaStore::shared();
    try {
        if (arguments[2] == u"update") {
            QList<QHPropertyDefinition> all = store.loadAll();
            if (all.size() < 2)
                return 3;
            QHPropertyDefinition changed = all[1];
            for (int i = 0;; ++i) {
                changed.description = QString(10 + i % 4000, u'x');
                store.update(changed);
                if (i == 0) {
                    std::puts("writing");
                    std::fflush(stdout);
                }
            }
        }
        if (arguments[2] == u"add" && arguments.size() == 5) {
            for (int i = 1; i <= arguments[4].toInt(); ++i)
                store.add({ .id = QUuid::createUuid(), .name = arguments[3] + u' ' + QString::number(i),
                    .createdDate = QDateTime::currentDateTimeUtc() });
            return 0;
        }
    } catch (const QHError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
    return 2;
}
