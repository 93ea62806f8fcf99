// Reloads of the list: changes share a fetch, stale results are dropped, search text is trimmed.

#include "Quillhive/DocList/QHDocListLoader.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Runs the event loop until the condition holds or five seconds passed; whether it holds.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

struct Store {
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;

    QUuid add(const QString &title, bool favourite = false)
    {
        QHModelContext context(store);
        auto note = QHNote::create(title, QStringLiteral("milk and honey"), favourite);
        note->setModifiedDate(QDateTime::currentDateTime().addSecs(-60));
        context.insert(note);
        context.save();
        return note->id();
    }
};

TEST(DocListLoader, ChangesInOneTurnShareOneFetchAndCompletionsRunAfterTheRows)
{
    Store one;
    const QUuid plain = one.add("Plain");
    const QUuid favourite = one.add("Favourite", true);
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return one.store; });
    int completed = 0;
    loader.setFilter(QHDocListFilter::trash());
    loader.setFilter(QHDocListFilter::favourites(), [&] {
        ++completed;
        EXPECT_EQ(model.ids(), QList<QUuid>({ favourite }));
    });
    loader.setSortOrder(QHDocSortOrder::titleAZ);
    ASSERT_TRUE(waitFor([&] { return completed == 1; }));
    EXPECT_EQ(loader.fetchCount(), 1);

    loader.setFilter(QHDocListFilter::allNotes());
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }));
    EXPECT_EQ(model.ids(), QList<QUuid>({ favourite, plain }));
}

TEST(DocListLoader, RowsOfAStoreBeingLeftAreNeverShown)
{
    Store left;
    Store next;
    left.add("Old store note");
    const QUuid fresh = next.add("New store note");
    std::shared_ptr<QHModelStore> active = left.store;
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return active; });
    QList<QList<QUuid>> shown;
    QObject::connect(&loader, &QHDocListLoader::rowsApplied, [&] { shown.append(model.ids()); });
    bool done = false;
    loader.reload([&] { done = true; });
    // The switch happens while the first load is on its way.
    QCoreApplication::processEvents();
    active = next.store;
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_FALSE(shown.isEmpty());
    for (const auto &ids : shown)
        EXPECT_EQ(ids, QList<QUuid>({ fresh }));
}

TEST(DocListLoader, SearchAppliesTrimmedTextFromThreeCharacters)
{
    const QList<std::pair<QString, QString>> cases {
        { "", "" }, { "m", "" }, { " mi ", "" }, { " milk ", "milk" }, { "milk", "milk" }, { "   ", "" } };
    for (const auto &[field, applied] : cases)
        EXPECT_EQ(QHDocListLoader::effectiveSearch(field), applied) << field.toStdString();

    Store one;
    one.add("Groceries");
    QHDocListModel model;
    QHDocListLoader loader(&model, [&] { return one.store; });
    loader.setSearchText(" milk ");
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
    loader.setSearchText("xyzzy");
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 0; }));
    // Shortening below three characters lists the notes unsearched again.
    loader.setSearchText("xy");
    EXPECT_TRUE(loader.params().searchQuery.isEmpty());
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
}

} // namespace
