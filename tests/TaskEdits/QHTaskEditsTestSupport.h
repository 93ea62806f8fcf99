#pragma once
// What the task edit tests share: the fixture notes, an edit run to its completion, and a
// registered collection with a real index store whose notes are indexed as their files read.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace QHTaskEditsTest {

using Surgeon = QHTaskFileSurgeon;

inline QByteArray fixture(const QString &name)
{
    return QHTest::readFile(QHTest::fixturePath(QStringLiteral("TaskEdits/") + name));
}

struct Result {
    int calls = 0;
    bool written = false;
    std::optional<QString> reason;
    bool notDownloaded = false;
};

// Starts an edit and runs the event loop until its completion has run (and a little longer, to
// see a second call). The completion must not run inside the call that starts the edit.
inline Result run(const std::function<void(Surgeon::Completion)> &start)
{
    auto result = std::make_shared<Result>();
    start([result](bool written) {
        ++result->calls;
        result->written = written;
        result->reason = Surgeon::lastFailureReason();
        result->notDownloaded = Surgeon::lastStopWasNotDownloaded();
    });
    EXPECT_EQ(result->calls, 0) << "the completion ran before the edit returned";
    EXPECT_TRUE(QHEventWait::until([&] { return result->calls > 0; }, 20000)) << "the edit never finished";
    QHEventWait::wait(20);
    EXPECT_EQ(result->calls, 1);
    return *result;
}

// A registered collection with its store, made the active one, and its notes indexed as their
// files read.
struct Notes {
    QHTestCollection collection;

    explicit Notes(bool active = true)
    {
        if (!active)
            return;
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
    }
    ~Notes()
    {
        QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
    }

    QString place(const QString &fixtureName, const QString &name = {})
    {
        const QString relative = name.isEmpty() ? fixtureName : name;
        const QByteArray bytes = fixture(fixtureName);
        collection.write(relative, bytes);
        const QHTaskFileMap map(QString::fromUtf8(bytes));
        if (map.noteID()) {
            collection.addRow(*map.noteID(), relative);
            QHTaskCacheSync::syncTasks(*map.noteID(), collection.record.id,
                map.lines().mid(map.bodyStart()).join(u'\n'), map.frontMatterEntries(), map.taskDates());
        }
        return collection.path(relative);
    }
    std::shared_ptr<QHTask> row(const QUuid &id) const
    {
        QHFetchDescriptor<QHTask> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
        const auto rows = collection.context()->fetch(descriptor);
        return rows.isEmpty() ? nullptr : rows.first();
    }
    qint64 taskRows() const { return collection.context()->fetchCount<QHTask>(); }
};

} // namespace QHTaskEditsTest
