/*
 * Checks a resolver that finds a shared folder, either in the background through prepare() or at
 * once on request, and remembers it. A controllable lookup replaces the real one, so a test can
 * hold it back, change its answer and count its calls. A semaphore marks the moment the hook has
 * run, and waiting for the global thread pool comes before the final counts are read. The last
 * test uses the real lookup on the group folder.
 */
#include "QHCore/Collections/QHSharedContainer.h"

#include "tests/support/QHCollectionTestFiles.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A lookup that counts its calls and, when asked to, waits until the test lets it finish.
struct ControlledLookup {
    std::atomic_int calls { 0 };
    QSemaphore release { 0 };
    bool blocks = false;
    std::optional<QString> answer = QStringLiteral("/group");

    // The returned function keeps a pointer to this object, which must therefore outlive the
    // resolver; the tests declare it first, as locals are destroyed in reverse order.
    QHSharedContainer::Lookup function()
    {
        return [this]() -> std::optional<QString> {
            ++calls;
            if (blocks)
                release.acquire();
            return answer;
        };
    }
};

} // namespace

TEST(SharedContainer, PrepareLooksUpOnceInTheBackgroundAndThenRunsTheHook)
{
    ControlledLookup lookup;
    // Set before prepare(), since the background lookup reads this plain bool without a lock.
    lookup.blocks = true;
    QHSharedContainer::Resolver resolver(lookup.function());
    QSemaphore hookRan;
    resolver.setDidResolveHandler([&] { hookRan.release(); });

    resolver.prepare();
    // The first lookup is still held back here, so the second call must not start another.
    resolver.prepare();
    EXPECT_FALSE(resolver.containerURL().has_value()) << "absent until the lookup has finished";
    // One permit is enough for one lookup; an unwanted second one would block, and the wait for
    // the pool would not return.
    lookup.release.release();
    ASSERT_TRUE(hookRan.tryAcquire(1, 5000));
    QThreadPool::globalInstance()->waitForDone();

    EXPECT_EQ(lookup.calls, 1);
    EXPECT_FALSE(hookRan.tryAcquire(1, 100)) << "the hook runs once";
    EXPECT_EQ(resolver.containerURL(), QStringLiteral("/group"));
    EXPECT_EQ(resolver.containerURLResolvingNow(), QStringLiteral("/group"));
    EXPECT_EQ(lookup.calls, 1) << "a known folder is not looked up again";
}

TEST(SharedContainer, ALookupNowBeforePrepareMeansPrepareDoesNothing)
{
    ControlledLookup lookup;
    QHSharedContainer::Resolver resolver(lookup.function());
    std::atomic_int hookCalls { 0 };
    resolver.setDidResolveHandler([&] { ++hookCalls; });

    EXPECT_EQ(resolver.containerURLResolvingNow(), QStringLiteral("/group"));
    resolver.prepare();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(lookup.calls, 1);
    // The hook belongs to the lookup made by prepare(), so a direct lookup leaves it unused.
    EXPECT_EQ(hookCalls, 0);
}

TEST(SharedContainer, NoFolderStillRunsTheHookAndALookupNowTriesAgain)
{
    ControlledLookup lookup;
    lookup.answer = std::nullopt;
    QHSharedContainer::Resolver resolver(lookup.function());
    QSemaphore hookRan;
    resolver.setDidResolveHandler([&] { hookRan.release(); });

    resolver.prepare();
    ASSERT_TRUE(hookRan.tryAcquire(1, 5000));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(resolver.containerURL().has_value());
    resolver.prepare();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(lookup.calls, 1) << "prepare never tries again";

    // Changed only once the pool is idle, because the lookup reads it without a lock.
    lookup.answer = QStringLiteral("/later");
    EXPECT_EQ(resolver.containerURLResolvingNow(), QStringLiteral("/later"));
    EXPECT_EQ(lookup.calls, 2);
}

TEST(SharedContainer, TheProcessFolderIsTheGroupFolderMadeOnLookup)
{
    // Removed first, so that finding the folder afterwards proves the lookup made it.
    QDir(QHXdgFolders::groupDirectory()).removeRecursively();
    EXPECT_EQ(QHSharedContainer::lookUpGroupFolder(), QHXdgFolders::groupDirectory());
    EXPECT_TRUE(QFileInfo(QHXdgFolders::groupDirectory()).isDir());
    EXPECT_EQ(QHSharedContainer::identifier(), QStringLiteral("group.com.quillhive.shared"));
}
