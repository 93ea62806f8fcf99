/*
 * Tests how an update feed is read, compared and checked against its signature, and how the
 * manager decides when to look and what to tell the user. The feed tests pass built XML straight
 * to QHUpdateFeed. Most manager tests use FakeUpdater, which counts the checks the manager starts
 * and lets the test report results back through the delegate. The last two use the manager's own
 * updater against a loopback HTTP server and a feed signed with a test key. Settings live in the
 * shared defaults, so the fixture clears them first, and a test sets its feed address before it
 * makes a manager, which starts the updater on construction.
 */
#include "QHAlertRecorder.h"
#include "tests/support/QHLogRecorder.h"
#include "QHUrlRecorder.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Launch/QHUpdateFeed.h"
#include "Quillhive/Launch/QHUpdateManager.h"
#include "tests/support/QHTestSupport.h"

#include <QDesktopServices>
#include <QTcpServer>
#include <QTcpSocket>
#include "QHEventWait.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

namespace {

const QString kCategory = QStringLiteral("com.quillhive.updates");

// An Ed25519 key made from a fixed seed, for signing test feeds.
class TestKey {
public:
    // The private key is the seed character repeated 32 times, the length Ed25519 takes. The same
    // character gives the same key in every run, and 'k' and 'o' give two different ones.
    explicit TestKey(char seed)
    {
        const QByteArray secret(32, seed);
        m_key.reset(EVP_PKEY_new_raw_private_key(
            EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(secret.constData()), 32));
    }

    // The 32 raw bytes as Base64, 44 characters, which is the form that the setting and verify()
    // take.
    QString publicKeyText() const
    {
        QByteArray raw(32, Qt::Uninitialized);
        // Holds the buffer's size on the way in and the number of bytes written on the way out.
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length);
        return QString::fromLatin1(raw.toBase64());
    }

    QByteArray signatureText(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray signature(64, Qt::Uninitialized);
        size_t length = 64;
        // Ed25519 does its own hashing, so no digest may be named, and the whole message has to be
        // signed in a single EVP_DigestSign call.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        // The 64 bytes become 88 characters of Base64. The newline makes it look like a text file,
        // so verify() has to accept white space around the signature.
        return signature.toBase64() + "\n";
    }

private:
    // The deleter is a function pointer and has no usable default, so it is given here along with
    // the empty key.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key { nullptr, &EVP_PKEY_free };
};

// The items go in as they are, without escaping, so a test can also pass broken or nested markup.
QByteArray feedWith(const QByteArray &items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:quillhive="urn:quillhive:update-feed">
  <channel>
    <title>Quillhive</title>
)" + items
        + R"(  </channel>
</rss>
)";
}

// Version and build are separate values: item("1.2", "1.2.0") is shown as 1.2 and compared as
// 1.2.0.
QByteArray item(const char *version, const char *build, const char *link = "https://quillhive.example/notes")
{
    return QByteArray("    <item><title>Quillhive ") + version + "</title><quillhive:version>" + version
        + "</quillhive:version><quillhive:build>" + build + "</quillhive:build><link>" + link + "</link></item>\n";
}

// Answers GET requests for the files it holds over loopback HTTP; anything else is a 404.
class FeedServer {
public:
    // Runs on the test's own thread, so requests are answered only while the test lets the event
    // loop run, as QHEventWait does.
    FeedServer()
    {
        // With no port named the system picks a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the loop takes them all.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    // Keys are request paths with their leading slash, such as "/feed.xml".
    QHash<QString, QByteArray> files;
    // Paths in the order they were asked for, including those answered with 404.
    QStringList requested;

private:
    // A request may arrive in pieces, so its bytes are gathered per socket until the blank line
    // that ends the headers. Nothing is answered before that.
    void answer(QTcpSocket *socket)
    {
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // "GET /feed.xml HTTP/1.1" split at the spaces has the path at index 1; a line with no
        // such part gives an empty path.
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        requested.append(path);
        // This ends the life of the entry that request refers to, so the path is copied out first
        // and request is not used again.
        m_pending.remove(socket);
        const bool found = files.contains(path);
        const QByteArray body = files.value(path, "not here");
        socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + QByteArray("Content-Length: ")
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the waiting bytes are written, so the body is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// An updater whose checks the test answers itself.
class FakeUpdater : public QHUpdater {
public:
    bool automatic = true;
    // Drives both canCheckForUpdates() and sessionInProgress(), so a busy updater refuses new
    // checks and reports a session at once.
    bool busy = false;
    int silentChecks = 0;
    int userChecks = 0;

    void startUpdater() override { started = true; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    bool canCheckForUpdates() const override { return started && !busy; }
    bool sessionInProgress() const override { return busy; }
    // Only counts. The check stays open until the test sends its results, which lets a test look
    // at the manager in between.
    void checkForUpdateInformation() override { ++silentChecks; }
    void checkForUpdates() override { ++userChecks; }

    // One silent cycle's reports.
    void answerSilently(bool found)
    {
        if (found)
            delegate()->didFindValidUpdate(
                { QStringLiteral("Quillhive 9"), QStringLiteral("9"), QStringLiteral("9"), {} });
        else
            delegate()->didNotFindUpdate();
        delegate()->didFinishUpdateCycle(QHUpdaterDelegate::Check::updateInformation, std::nullopt);
    }

    bool started = false;
};

// Gives each test the shared defaults without the feed address, public key, automatic-check and
// recheck settings.
class UpdateSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the test and not after it, so a test that stopped early at an ASSERT
        // leaves nothing behind for the next.
        for (const QString &key : { QHUpdater::feedURLKey(), QHUpdater::publicKeyKey(), QHUpdater::automaticChecksKey(),
                 QHUpdateManager::recheckSecondsKey() })
            defaults.removeObject(key);
    }
    // Without a key argument the stored key is left as it is, which after SetUp() means none.
    void useFeed(const QString &address, const QString &publicKey = {})
    {
        defaults.setString(QHUpdater::feedURLKey(), address);
        if (!publicKey.isEmpty())
            defaults.setString(QHUpdater::publicKeyKey(), publicKey);
    }

    QHUserDefaults &defaults = QHUserDefaults::standard();
};

// The manager on the fake, and the fake itself.
struct Managed {
    // The manager owns the updater; this pointer only watches it and is valid as long as the
    // manager. It must be declared first, because the manager's initializer uses it.
    FakeUpdater *updater = new FakeUpdater;
    QHUpdateManager manager { std::unique_ptr<QHUpdater>(updater) };
};

} // namespace

TEST(UpdateFeed, ReadsVersionedItemsAndRefusesWhatIsNoFeed)
{
    // Four items, two of them usable: the second has no build and the third has a build that is
    // not a version. Such items are left out without refusing the feed.
    const QByteArray feed
        = feedWith(item("1.2", "1.2.0") + "    <item><title>no build</title></item>\n" + item("beta", "not a version")
            + "    <item><quillhive:build>2.0</quillhive:build><link>notes/2</link></item>\n");
    QString problem;
    const auto items = QHUpdateFeed::parse(feed, &problem);
    ASSERT_TRUE(items) << problem.toStdString();
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0),
        (QHUpdateItem { QStringLiteral("Quillhive 1.2"), QStringLiteral("1.2"), QStringLiteral("1.2.0"),
            QUrl(QStringLiteral("https://quillhive.example/notes")) }));
    // No version of its own: the build stands for it; a relative link is no link.
    EXPECT_EQ(items->at(1).displayVersion, QStringLiteral("2.0"));
    EXPECT_TRUE(items->at(1).releaseNotesLink.isEmpty());

    // These fail as a whole, unlike the single bad items above: parse() gives no list and names a
    // problem.
    const struct {
        const char *name;
        QByteArray bytes;
    } refused[] = {
        { "a document type",
            R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa">]><rss version="2.0"><channel>&a;</channel></rss>)" },
        { "another document", "<feed><entry/></feed>" },
        { "no channel", "<rss version=\"2.0\"></rss>" },
        { "broken markup", feedWith(item("1", "1")).replace("</channel>", "") },
        { "markup inside a value", feedWith("<item><quillhive:build>1<b/></quillhive:build></item>") },
        { "nothing", "" },
    };
    for (const auto &c : refused) {
        // Emptied each time, so that every case has to set its own message.
        problem.clear();
        EXPECT_FALSE(QHUpdateFeed::parse(c.bytes, &problem)) << c.name;
        EXPECT_FALSE(problem.isEmpty()) << c.name;
    }
}

TEST(UpdateFeed, NewerMeansALaterBuild)
{
    // Parts are compared as numbers, so 1.10 is after 1.9 because 10 > 9. Missing parts count as
    // zero, which makes 1.2 and 1.2.0 equal both ways round. "1.3-beta" counts by its leading 1.3.
    // A build without a number, or an empty current version, is never a reason to update.
    const struct {
        const char *build;
        const char *current;
        bool newer;
    } cases[] = {
        { "0.1.1", "0.1.0", true },
        { "1.10", "1.9", true },
        { "2", "1.9.9", true },
        { "1.2", "1.2.0", false },
        { "1.2.0", "1.2", false },
        { "1.1.9", "1.2", false },
        { "1.3-beta", "1.2", true },
        { "next", "1.2", false },
        { "1.3", "", false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QHUpdateFeed::isNewer(QString::fromLatin1(c.build), QString::fromLatin1(c.current)), c.newer)
            << c.build << " after " << c.current;
    }
    // The newest item stands in the middle, so neither taking the first nor the last would pass.
    const QList<QHUpdateItem> items
        = *QHUpdateFeed::parse(feedWith(item("1.1", "1.1") + item("1.3", "1.3") + item("1.2", "1.2")));
    EXPECT_EQ(QHUpdateFeed::newestAfter(items, QStringLiteral("1.0"))->build, QStringLiteral("1.3"));
    // The comparison is strict: a build is not newer than itself.
    EXPECT_FALSE(QHUpdateFeed::newestAfter(items, QStringLiteral("1.3")));
}

TEST(UpdateFeed, OnlyTheExactBytesSignedWithTheConfiguredKeyVerify)
{
    const TestKey key('k');
    const TestKey other('o');
    const QByteArray feed = feedWith(item("1.2", "1.2"));
    const QByteArray signature = key.signatureText(feed);
    EXPECT_TRUE(QHUpdateFeed::verify(feed, signature, key.publicKeyText()));
    // Spaces and line ends around the signature are ignored; the feed itself must match byte for
    // byte.
    EXPECT_TRUE(QHUpdateFeed::verify(feed, "  " + signature.trimmed() + "\r\n", key.publicKeyText()));

    QByteArray changed = feed;
    // Turns the title's "1.2" into "9.2": one byte differs and the length stays the same.
    changed[changed.indexOf("1.2")] = '9';
    EXPECT_FALSE(QHUpdateFeed::verify(changed, signature, key.publicKeyText()));
    EXPECT_FALSE(QHUpdateFeed::verify(feed, other.signatureText(feed), key.publicKeyText()));
    EXPECT_FALSE(QHUpdateFeed::verify(feed, signature, other.publicKeyText()));
    EXPECT_FALSE(QHUpdateFeed::verify(feed, "not base64!", key.publicKeyText()));
    // 40 characters of Base64 decode to 30 bytes, too few for a 64-byte signature.
    EXPECT_FALSE(QHUpdateFeed::verify(feed, signature.left(40), key.publicKeyText()));
    // Without a key nothing verifies; a missing key does not switch the check off.
    EXPECT_FALSE(QHUpdateFeed::verify(feed, signature, QString()));
}

TEST_F(UpdateSettings, WithoutAFeedNothingIsCheckedAndTheUserIsToldSo)
{
    // Made before the manager, so that the line it logs on construction is caught.
    QHLogRecorder log({ kCategory });
    QHAlertRecorder alerts;
    Managed managed;
    EXPECT_FALSE(managed.updater->started);
    // Three days is well past the default interval of 24 hours, so only the missing feed can hold
    // the check back.
    managed.manager.setLastCheckedAt(QDateTime::currentDateTimeUtc().addDays(-3));
    managed.manager.lookWhileOpen();
    managed.manager.checkForUpdates();
    // Long enough for the delayed launch probe to have come and gone, with 300 ms to spare.
    QHEventWait::wait(QHUpdateManager::launchProbeDelayMS + 300);
    EXPECT_EQ(managed.updater->silentChecks + managed.updater->userChecks, 0);
    // Of the three ways to start a check, only the one the user asked for shows an alert.
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts.first().messageText, QStringLiteral("No Update Source Set"));
    EXPECT_EQ(alerts.alerts.first().informativeText,
        QStringLiteral("Quillhive has no update source set, so it did not check for a newer version."));
    EXPECT_EQ(log.messages(),
        QStringList { QStringLiteral("Updates: feed address configured=false, automatic checks=true.") });
}

TEST_F(UpdateSettings, LooksWhileOpenAtMostOncePerInterval)
{
    useFeed(QStringLiteral("https://quillhive.example/feed.xml"));
    // Without a setting the interval is 24 hours, and values below 60 seconds fall back to it: 0
    // and 59 do, 60 is kept. So 61 seconds is due against 60, and 90000 seconds, 25 hours, is due
    // against 24. Hours are shown to one decimal, so a 60-second interval reads as 0.0.
    const struct {
        std::optional<double> recheck;
        qint64 secondsAgo;
        const char *line;
    } cases[] = {
        { std::nullopt, 3600, "Look while open: not due \u2014 last look 1.0 h ago; the next after 24.0 h." },
        { 0, 60, "Look while open: not due \u2014 last look 0.0 h ago; the next after 24.0 h." },
        { 59, 7200, "Look while open: not due \u2014 last look 2.0 h ago; the next after 24.0 h." },
        { 60, 30, "Look while open: not due \u2014 last look 0.0 h ago; the next after 0.0 h." },
        { 60, 61, "Look while open: last look 0.0 h ago; starting the silent information check." },
        { std::nullopt, 90000, "Look while open: last look 25.0 h ago; starting the silent information check." },
    };
    for (const auto &c : cases) {
        if (c.recheck)
            defaults.setDouble(QHUpdateManager::recheckSecondsKey(), *c.recheck);
        else
            defaults.removeObject(QHUpdateManager::recheckSecondsKey());
        // A new manager for each case, so the counters and the pill flag start fresh. The log
        // recorder comes after it, which keeps the construction line out of the comparison.
        Managed managed;
        QHLogRecorder log({ kCategory });
        managed.manager.setLastCheckedAt(QDateTime::currentDateTimeUtc().addSecs(-c.secondsAgo));
        managed.manager.lookWhileOpen();
        EXPECT_EQ(log.messages(), QStringList { QString::fromUtf8(c.line) });
        const bool started = QString::fromUtf8(c.line).contains(QStringLiteral("starting"));
        EXPECT_EQ(managed.updater->silentChecks, started ? 1 : 0) << c.line;
        // The flag is set only when the look really starts.
        EXPECT_EQ(managed.manager.probeShowsPill(), started) << c.line;
    }
}

TEST_F(UpdateSettings, ALookWhileOpenIsSkippedWhileOffShowingOrBusy)
{
    useFeed(QStringLiteral("https://quillhive.example/feed.xml"));
    Managed managed;
    managed.manager.setLastCheckedAt(QDateTime::currentDateTimeUtc().addDays(-2));
    QHLogRecorder log({ kCategory });

    // With automatic checks off, the look while open says nothing and only the launch probe logs
    // its reason, so four calls give three lines.
    managed.updater->automatic = false;
    managed.manager.lookWhileOpen();
    managed.manager.runLaunchProbe();
    managed.updater->automatic = true;
    managed.updater->busy = true;
    managed.manager.lookWhileOpen();
    managed.updater->busy = false;
    managed.manager.setUpdateAvailable(true);
    managed.manager.lookWhileOpen();

    EXPECT_EQ(log.messages(),
        (QStringList { "Skipping launch probe \u2014 automatic updates turned OFF in Settings.",
            "Look while open: skipped \u2014 the updater is busy.",
            "Look while open: skipped \u2014 the Update pill is already showing." }));
    EXPECT_EQ(managed.updater->silentChecks, 0);
    // A skipped look must not count as one: the time of the last check still lies two days back.
    EXPECT_EQ(managed.manager.lastCheckedAt().daysTo(QDateTime::currentDateTimeUtc()), 2);
}

TEST_F(UpdateSettings, OnlyTheLaunchProbeEscalatesAFoundUpdate)
{
    useFeed(QStringLiteral("https://quillhive.example/feed.xml"));
    QHTest::PostedNames posted;
    Managed managed;
    EXPECT_TRUE(managed.updater->started);

    // The launch probe runs by itself a few seconds after the manager is made.
    EXPECT_EQ(managed.updater->silentChecks, 0);
    // The time limit leaves room for the launch delay; the condition ends the wait as soon as the
    // check is counted.
    ASSERT_TRUE(QHEventWait::until([&] { return managed.updater->silentChecks == 1; }, 6000));
    managed.updater->answerSilently(true);
    // The user check follows within the report itself, with no event loop run in between.
    EXPECT_EQ(managed.updater->userChecks, 1);
    EXPECT_TRUE(managed.manager.updateIsAvailable());

    // A look while open that finds one shows only the pill.
    managed.manager.setUpdateAvailable(false);
    managed.manager.setLastCheckedAt(QDateTime::currentDateTimeUtc().addDays(-2));
    managed.manager.lookWhileOpen();
    managed.updater->answerSilently(true);
    // Still the one from the launch probe, so this find was not presented.
    EXPECT_EQ(managed.updater->userChecks, 1);
    EXPECT_FALSE(managed.manager.probeShowsPill());

    // The end of a user-initiated cycle is no probe's end.
    managed.manager.setUpdateAvailable(false);
    managed.updater->delegate()->didFindValidUpdate({ {}, QStringLiteral("9"), QStringLiteral("9"), {} });
    managed.updater->delegate()->didFinishUpdateCycle(QHUpdaterDelegate::Check::userInitiated, std::nullopt);
    EXPECT_EQ(managed.updater->userChecks, 1);
    // The end of the user's cycle leaves this flag alone.
    EXPECT_TRUE(managed.manager.updateDelegate().probeFoundUpdate);
    // Three finds switch the pill on and the two resets between them switch it off: 3 + 2 = 5.
    EXPECT_EQ(posted.count(QHUpdateManager::availabilityChangedNotification()), 5);
}

TEST_F(UpdateSettings, AvailabilityIsAnnouncedOnlyWhenItChanges)
{
    useFeed(QStringLiteral("https://quillhive.example/feed.xml"));
    Managed managed;
    QHTest::PostedNames posted;
    QHUpdaterDelegate &reports = *managed.updater->delegate();
    const QHUpdateItem found { {}, QStringLiteral("9"), QStringLiteral("9"), {} };
    reports.didFindValidUpdate(found);
    // The same report again changes nothing, so it posts nothing.
    reports.didFindValidUpdate(found);
    EXPECT_EQ(posted.count(QHUpdateManager::availabilityChangedNotification()), 1);
    reports.didNotFindUpdate();
    EXPECT_EQ(posted.count(QHUpdateManager::availabilityChangedNotification()), 2);
    EXPECT_FALSE(managed.manager.updateIsAvailable());
}

TEST_F(UpdateSettings, AFoundUpdateWaitsForABusyUpdaterThenGivesUp)
{
    useFeed(QStringLiteral("https://quillhive.example/feed.xml"));
    Managed managed;
    QHLogRecorder log({ kCategory });
    managed.updater->busy = true;
    // Called directly, as though a silent launch check had just ended with a find.
    managed.manager.probeFinished(true);
    // Two intervals more than all the tries take, so the last one has surely failed.
    QHEventWait::wait(QHUpdateManager::presentRetryMS * (QHUpdateManager::presentRetries + 2));
    EXPECT_EQ(managed.updater->userChecks, 0);
    const QList<QHLogRecorder::Line> lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().type, QtWarningMsg);
    EXPECT_EQ(lines.last().message,
        QStringLiteral("Timed out waiting to present found update \u2014 canCheckForUpdates=false "
                       "sessionInProgress=true"));
    // Presenting does not set availability. That comes from the delegate's report, which this test
    // never sends.
    EXPECT_TRUE(managed.manager.updateIsAvailable() == false);

    // Freed in time, it presents on the next try.
    managed.manager.probeFinished(true);
    // Lets some tries fail first. The earlier timeout does not count against this run, which
    // starts its tries anew.
    QHEventWait::wait(QHUpdateManager::presentRetryMS * 3);
    managed.updater->busy = false;
    ASSERT_TRUE(QHEventWait::until([&] { return managed.updater->userChecks == 1; }, 2000));
}

TEST_F(UpdateSettings, ASignedFeedOverTheNetworkOffersTheNewerVersion)
{
    const TestKey key('k');
    FeedServer server;
    // One item is older than the running version and one newer, each with its own link.
    const QByteArray feed = feedWith(item("0.0.1", "0.0.1") + item("99.0", "99.0.0", "https://quillhive.example/99"));
    server.files.insert(QStringLiteral("/feed.xml"), feed);
    // The signature is looked for at the feed's address with ".sig" added.
    server.files.insert(QStringLiteral("/feed.xml.sig"), key.signatureText(feed));
    useFeed(server.url(QStringLiteral("/feed.xml")), key.publicKeyText());

    QHTest::PostedNames posted;
    QHAlertRecorder alerts(1);
    QHUrlRecorder opener(QStringLiteral("https"));

    QHUpdateManager manager;
    // Started by hand, so the test need not sit through the launch delay.
    manager.runLaunchProbe();
    // The silent check finds the update, and the manager presents it with a user-initiated check.
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.alerts.isEmpty(); }, 10000));
    EXPECT_TRUE(manager.updateIsAvailable());
    // Both the silent and the user check find the update, but availability changed only once.
    EXPECT_EQ(posted.count(QHUpdateManager::availabilityChangedNotification()), 1);
    const QHAlert &alert = alerts.alerts.first();
    EXPECT_EQ(alert.messageText, QStringLiteral("A new version of Quillhive is available"));
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("Quillhive 99.0 is available")))
        << alert.informativeText.toStdString();
    EXPECT_EQ(alert.buttons, (QStringList { "OK", "Release Notes" }));
    // The link of the newer item, not the default one that the older item carries.
    EXPECT_EQ(opener.urls, QList<QUrl> { QUrl(QStringLiteral("https://quillhive.example/99")) });
    // Each of the two checks loads the feed and its signature again, in that order; nothing is
    // reused from the first.
    EXPECT_EQ(server.requested, (QStringList { "/feed.xml", "/feed.xml.sig", "/feed.xml", "/feed.xml.sig" }));
}

TEST_F(UpdateSettings, AFeedThatDoesNotVerifyIsRefused)
{
    const TestKey key('k');
    const TestKey other('o');
    // The build is far ahead, and so is the altered 98.0.0, so a refusal below comes from the
    // signature and not from a lack of news.
    const QByteArray feed = feedWith(item("99.0", "99.0.0", "http://quillhive.example/99"));
    QByteArray changed = feed;
    changed.replace("99.0.0", "98.0.0");
    const struct {
        const char *name;
        QByteArray served;
        std::optional<QByteArray> signature;
    } cases[] = {
        { "a changed byte", changed, key.signatureText(feed) },
        { "another key", feed, other.signatureText(feed) },
        { "no signature", feed, std::nullopt },
    };
    for (const auto &c : cases) {
        FeedServer server;
        server.files.insert(QStringLiteral("/f.xml"), c.served);
        // With no entry the server answers 404 for the signature, which must refuse the feed and
        // not let it pass unsigned.
        if (c.signature)
            server.files.insert(QStringLiteral("/f.xml.sig"), *c.signature);
        useFeed(server.url(QStringLiteral("/f.xml")), key.publicKeyText());
        QHLogRecorder log({ kCategory });
        QHAlertRecorder alerts;
        QHUpdateManager manager;
        // A check the user asked for, so its failure appears as an alert.
        manager.checkForUpdates();
        ASSERT_TRUE(QHEventWait::until([&] { return !alerts.alerts.isEmpty(); }, 10000)) << c.name;
        EXPECT_FALSE(manager.updateIsAvailable()) << c.name;
        EXPECT_EQ(alerts.alerts.first().messageText, QStringLiteral("Update Error")) << c.name;
        const QStringList lines = log.messages();
        // Two lines tell of one failure: why the feed was refused, then that the check failed.
        // Neither may be repeated.
        EXPECT_TRUE(lines.filter(QStringLiteral("update feed refused:")).size() == 1) << c.name;
        EXPECT_TRUE(lines.filter(QStringLiteral("Check FAILED:")).size() == 1) << c.name;
    }

    // Signed and verified, a release-notes link that is not https offers no button.
    FeedServer server;
    server.files.insert(QStringLiteral("/f.xml"), feed);
    server.files.insert(QStringLiteral("/f.xml.sig"), key.signatureText(feed));
    useFeed(server.url(QStringLiteral("/f.xml")), key.publicKeyText());
    QHAlertRecorder alerts;
    QHUpdateManager manager;
    manager.checkForUpdates();
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.alerts.isEmpty(); }, 10000));
    // The http link costs only the "Release Notes" button; the update itself is still offered.
    EXPECT_EQ(alerts.alerts.first().buttons, QStringList { "OK" });
    EXPECT_TRUE(manager.updateIsAvailable());
}
