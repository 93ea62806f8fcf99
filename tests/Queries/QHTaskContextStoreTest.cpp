#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHTaskContextStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(QHTaskContextStore, CountsEveryUseAndSortsByCharacterCodes)
{
    QTemporaryDir folder;
    const auto store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    {
        QHModelContext context(store);
        auto note = QHNote::create("n");
        context.insert(note);
        const QList<QStringList> contextLists { { "office", "home" }, { "office", "office", "" }, {}, { "Errands" } };
        for (const QStringList &contexts : contextLists) {
            auto task = QHTask::create(QUuid::createUuid(), "t", 0);
            task->setContexts(contexts);
            task->setNote(note);
            context.insert(task);
        }
        context.save();
    }
    QHModelContext context(store);
    const QMap<QString, qint64> counts = QHTaskContextStore::counts(context);
    EXPECT_EQ(counts, (QMap<QString, qint64> { { "office", 3 }, { "home", 1 }, { "Errands", 1 } }));
    EXPECT_EQ(QHTaskContextStore::allKnownContexts(context), (QStringList { "Errands", "home", "office" }));
}
