/*
 * Follows the onboarding manifest through its sources: the web address, the cache file of the last
 * good answer, the manifest shipped with the app, and a built-in page. A scripted server on the
 * loopback address plays good, refused and silent answers, and the tests check which source the
 * result came from and whether the cache was written. Server and test share one thread, so futures
 * are awaited by turning the event loop. The last test covers how preview addresses are formed.
 */
#include "QHCore/Collections/QHOnboardingFetcher.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHXdgFolders.h"

#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// Has a member the format does not know and a null one, so that a cache holding the raw answer
// could be told from one encoded anew.
const QByteArray kServedManifest = R"({"version":7,"baseURL":"https://example.org/onboarding/","unknown":1,
    "pages":[{"id":"hello","title":"Hello","markdown":"# Hi","platforms":["macOS"],"videoURL":null}]})";

// A loopback web server that answers each request with the next scripted reply: a status with
// a body, or silence (the connection stays open and nothing is sent).
class ScriptedServer : public QObject {
public:
    struct Reply {
        int status = 200; // 0: never answer
        QByteArray body;
    };

    explicit ScriptedServer(QList<Reply> replies)
        : m_replies(std::move(replies))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces. It is complete at the blank line that ends
                    // its header, as these requests have no body. The buffer is shared by all
                    // connections, so the server can handle only one request at a time.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    m_request.clear();
                    // Counted before the reply is chosen, so a request met with silence counts
                    // too.
                    ++requests;
                    // Replies are used up in order, and any request after the last one gets a 404.
                    const Reply reply = m_replies.isEmpty() ? Reply { 404, {} } : m_replies.takeFirst();
                    if (reply.status == 0)
                        return;
                    socket->write("HTTP/1.1 " + QByteArray::number(reply.status)
                        + " X\r\nContent-Type: application/json" + "\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
                    // The socket closes only after the written data has been sent.
                    socket->disconnectFromHost();
                });
            }
        });
        // Without a port the system picks a free one, which url() then reads from the server.
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/onboarding/manifest-mac.json").arg(m_server.serverPort()));
    }

    int requests = 0;

private:
    QTcpServer m_server;
    QList<Reply> m_replies;
    QByteArray m_request;
};

// Blocking on the future would stop the event loop that the scripted server needs to answer, so
// events are processed until it finishes. The deadline has to be longer than the fetcher's own
// time-out, which one test waits for.
template <typename T> T await(QFuture<T> future)
{
    QDeadlineTimer deadline(30000);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(future.isFinished());
    return future.result();
}

// An address where nothing listens: the connection is refused at once.
QUrl refusedURL()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/manifest.json").arg(port));
}

class OnboardingFetcher : public ::testing::Test {
protected:
    // The cache has one fixed path for all tests, so a file left by an earlier test would change
    // which source is used.
    void SetUp() override { QFile::remove(cachePath()); }
    static QString cachePath()
    {
        return QHXdgFolders::applicationDataDirectory() + QStringLiteral("/onboarding-cache.json");
    }
};

} // namespace

TEST_F(OnboardingFetcher, FetchedThenCachedAfterAServerErrorThenCachedAfterATimeOut)
{
    // One reply for each of the three calls below: a good manifest, an error, then silence.
    ScriptedServer server({ { 200, kServedManifest }, { 500, "{}" }, { 0, {} } });
    QHOnboardingFetcher fetcher({ server.url(), 86400, std::nullopt });
    EXPECT_EQ(fetcher.cacheURL(), cachePath());

    const QHOnboardingManifest fetched = await(fetcher.manifest());
    EXPECT_EQ(fetched.version, 7);
    ASSERT_EQ(fetched.pages.size(), 1);
    EXPECT_EQ(fetched.pages.first().id, QStringLiteral("hello"));
    // The cache holds our own encoding: what the format does not define is gone.
    const QByteArray cached = QHTest::readFile(cachePath());
    EXPECT_FALSE(cached.contains("unknown"));
    EXPECT_FALSE(cached.contains("videoURL"));
    EXPECT_EQ(QHOnboardingManifest::decode(cached), fetched);

    // An old cache is served as readily as a fresh one.
    QHTest::writeFile(cachePath(), cached, QDateTime::currentDateTimeUtc().addDays(-30));

    EXPECT_EQ(await(fetcher.refreshManifest()), fetched);
    // This request gets no answer, so the result comes only once the fetcher gives up waiting.
    EXPECT_EQ(await(fetcher.manifest()), fetched);
    // Every call asked the server, so having a cache does not spare the request.
    EXPECT_EQ(server.requests, 3);
}

TEST_F(OnboardingFetcher, WithNeitherCacheNorShippedManifestTheBuiltInPageShows)
{
    QHOnboardingFetcher fetcher({ refusedURL(), 86400, std::nullopt });
    const QHOnboardingManifest manifest = await(fetcher.manifest());
    EXPECT_EQ(manifest, QHOnboardingFetcher::fallbackManifest());
    ASSERT_EQ(manifest.pages.size(), 1);
    EXPECT_EQ(manifest.pages.first().title, QStringLiteral("Welcome to Quillhive"));
    EXPECT_EQ(manifest.pages.first().platforms, QList<QHOnboardingPlatform>({ QHOnboardingPlatform::all }));
    // The built-in page is shown but not saved, so it cannot later pass for a fetched manifest.
    EXPECT_FALSE(QFileInfo::exists(cachePath()));

    // No address configured at all: the same.
    QHOnboardingFetcher unconfigured({ QUrl(), 86400, std::nullopt });
    EXPECT_EQ(await(unconfigured.manifest()), QHOnboardingFetcher::fallbackManifest());
}

TEST_F(OnboardingFetcher, FallsFromAnUnreadableCacheToTheShippedManifestThenToTheBuiltInPage)
{
    QHTest::writeFile(cachePath(), "{ damaged");
    const QByteArray shipped = R"({"version":1,"pages":[{"id":"s","title":"S","markdown":"m","platforms":["all"]}]})";
    QHOnboardingFetcher withShipped({ refusedURL(), 86400, shipped });
    EXPECT_EQ(await(withShipped.manifest()).pages.first().id, QStringLiteral("s"));

    // Valid JSON but an array and not an object, so it is no manifest and the built-in page is
    // next.
    QHOnboardingFetcher withBadShipped({ refusedURL(), 86400, QByteArray("[]") });
    EXPECT_EQ(await(withBadShipped.manifest()), QHOnboardingFetcher::fallbackManifest());
    // A failed fetch never touches the cache, damaged or not.
    EXPECT_EQ(QHTest::readFile(cachePath()), QByteArray("{ damaged"));
}

TEST_F(OnboardingFetcher, ARejectedAnswerFallsBackToTheCacheAndRemoteOnlyNeverWritesIt)
{
    // A single unknown platform name makes the whole manifest unusable, although the server
    // answers with 200.
    const QByteArray badPlatform
        = R"({"version":9,"pages":[{"id":"x","title":"X","markdown":"m","platforms":["tvOS"]}]})";
    ScriptedServer server({ { 304, {} }, { 200, badPlatform }, { 200, kServedManifest }, { 500, {} } });
    // Version 5 marks the cache, since the server's good answer has version 7.
    const QHOnboardingManifest cached { 5, std::nullopt, QHOnboardingFetcher::fallbackManifest().pages };
    QHTest::writeFile(cachePath(), cached.encoded());
    QHOnboardingFetcher fetcher({ server.url(), 86400, std::nullopt });

    // The 304 brings no manifest and is treated like a failure. The next call gets the bad
    // platform, with the same result.
    EXPECT_EQ(await(fetcher.manifest()), cached);
    EXPECT_EQ(await(fetcher.manifest()), cached);

    const auto remote = await(fetcher.remoteManifestOnly());
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->version, 7);
    // Version 7 was fetched, yet the file still holds version 5.
    EXPECT_EQ(QHTest::readFile(cachePath()), cached.encoded());
    // The server answers 500 here. The result is empty although a readable cache exists, because
    // this call does not fall back.
    EXPECT_FALSE(await(fetcher.remoteManifestOnly()));
}

TEST(OnboardingPreview, AddressesComeFromTheVariableOrTheSettingAndNeverFromABuiltInBase)
{
    // The variable and the setting belong to the whole process, so both are cleared before the
    // test and again after its address checks.
    qunsetenv(QHOnboardingFetcher::previewBaseVariable);
    QHUserDefaults::standard().removeObject(QHOnboardingFetcher::previewBaseKey);
    EXPECT_FALSE(QHOnboardingFetcher::previewManifestURL(QStringLiteral("manifest-mac.json")));

    QHUserDefaults::standard().setString(
        QHOnboardingFetcher::previewBaseKey, QStringLiteral("https://preview.test/o/"));
    EXPECT_EQ(QHOnboardingFetcher::previewManifestURL(QStringLiteral("m.json")), QUrl("https://preview.test/o/m.json"));

    // The variable wins over the setting, which is still there. This base has no slash at its end
    // and the one above has, and in both cases exactly one slash comes before the file name.
    qputenv(QHOnboardingFetcher::previewBaseVariable, "http://127.0.0.1:8080/onboarding");
    EXPECT_EQ(QHOnboardingFetcher::previewManifestURL(QStringLiteral("m.json")),
        QUrl("http://127.0.0.1:8080/onboarding/m.json"));
    qputenv(QHOnboardingFetcher::previewBaseVariable, "");
    EXPECT_EQ(QHOnboardingFetcher::previewManifestURL(QStringLiteral("m.json")), QUrl("/m.json"));

    qunsetenv(QHOnboardingFetcher::previewBaseVariable);
    QHUserDefaults::standard().removeObject(QHOnboardingFetcher::previewBaseKey);

    const QHOnboardingPage unavailable
        = QHOnboardingFetcher::previewUnavailablePage(QUrl("https://preview.test/o/m.json"));
    EXPECT_EQ(unavailable.id, QStringLiteral("preview-unavailable"));
    EXPECT_EQ(unavailable.markdown,
        QStringLiteral("# Preview not available\n\nNo onboarding pages at `https://preview.test/o/m.json`.\n\n"
                       "Is the website's `onboarding-preview` branch pushed, and built?"));
}
