/*
 * Runs image downloads against a local server and checks what reaches the caller. Each request
 * goes through fetch, which turns the callback of the asynchronous call into a plain return value.
 * The server's replies are set by path before the request, and its hit counts show whether a cache
 * answered instead.
 */
#include "QHCore/Rendering/QHRemoteImageFetch.h"
#include "tests/support/QHLoopbackServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using QHTest::LoopbackServer;

std::optional<QByteArray> fetch(const QString &address)
{
    // The flag and the result are shared with the callback, so one that arrives after the timeout
    // still writes to live memory.
    auto done = std::make_shared<std::atomic_bool>(false);
    auto result = std::make_shared<std::optional<QByteArray>>();
    QHRemoteImageFetch::data(address, [done, result](std::optional<QByteArray> bytes) {
        *result = std::move(bytes);
        // The flag is set after the result, so a loop that sees it set can read a complete value.
        done->store(true);
    });
    QDeadlineTimer deadline(20000);
    while (!done->load() && !deadline.hasExpired()) {
        // Events are handled during the wait because a plain sleep would hold back network signals
        // queued to this thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    // A timeout leaves the result empty too, so without this check a test that expects nothing
    // would pass on a hung request.
    EXPECT_TRUE(done->load()) << "the fetch never finished";
    return *result;
}

QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    return QHTest::pngBytes(image);
}

} // namespace

TEST(RemoteImageFetch, OnlyExactWebSchemesAreRemote)
{
    EXPECT_TRUE(QHRemoteImageFetch::isRemote("http://a/b.png"));
    EXPECT_TRUE(QHRemoteImageFetch::isRemote("https://a/b.png"));
    for (const char *other : { "HTTP://a/b.png", "ftp://a/b.png", "b.png", "/tmp/b.png", " http://a" })
        EXPECT_FALSE(QHRemoteImageFetch::isRemote(other)) << other;
    EXPECT_EQ(fetch("ftp://127.0.0.1/x.png"), std::nullopt);
}

TEST(RemoteImageFetch, ASecondViewIsServedFromTheCacheWithoutAskingTheServer)
{
    LoopbackServer server;
    server.replies["/cat.png"] = { 200, pngBytes(), true, std::nullopt };
    EXPECT_EQ(fetch(server.url("/cat.png")), pngBytes());
    EXPECT_EQ(fetch(server.url("/cat.png")), pngBytes());
    // Past the memory tier, the disk cache answers.
    QHRemoteImageFetch::dropMemoryTier();
    EXPECT_EQ(fetch(server.url("/cat.png")), pngBytes());
    // Three fetches and one hit: the second and third were answered without the server, the third
    // after the memory tier was emptied.
    EXPECT_EQ(server.hits.value("/cat.png"), 1);
}

TEST(RemoteImageFetch, StatusesOutsideSuccessEmptyAndOversizedBodiesGiveNothing)
{
    LoopbackServer server;
    const QByteArray cap(QHRemoteImageFetch::maxBytes, 'x');
    server.replies["/304"] = { 304, "body", true, std::nullopt };
    server.replies["/500"] = { 500, "body", true, std::nullopt };
    server.replies["/empty"] = { 200, {}, true, std::nullopt };
    // The body is short but the declared length is one byte over the limit, so the declaration
    // alone must cause the refusal.
    server.replies["/declared"] = { 200, "short", true, QHRemoteImageFetch::maxBytes + 1 };
    // One byte too many with no length declared, so the excess shows only as the bytes are
    // counted.
    server.replies["/undeclared"] = { 200, cap + 'x', false, std::nullopt };
    // The limit itself is still allowed, which pins the comparison to "greater than".
    server.replies["/exact"] = { 200, cap, false, std::nullopt };
    for (const char *path : { "/304", "/500", "/empty", "/declared", "/undeclared" })
        EXPECT_EQ(fetch(server.url(path)), std::nullopt) << path;
    const std::optional<QByteArray> exact = fetch(server.url("/exact"));
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->size(), QHRemoteImageFetch::maxBytes);
}
