/*
 * Drives the link previews of whiteboards end to end against a small web server running in the
 * same process. A test fills the server's replies, asks for a preview and turns the main loop
 * until a notification tells that it arrived, then asks again to read the result. Server,
 * notifications and waiting share the main thread, so a wait must keep processing events or no
 * request would be answered. The fixture counts the fetches and the server lists the requests,
 * which lets the tests tell a fresh fetch from a joined one or from a preview read back from the
 * folder.
 */
#include "QHCore/Whiteboards/QHWhiteboardLinkPreviews.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Checks the condition before each turn of the loop and once more at the end, so a condition met
// during the last turn still counts. False means the time ran out; the caller has to assert on it.
bool waitFor(const std::function<bool()> &done, int milliseconds = 8000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

// Lets the main loop run a while, for things that must not happen.
void settle(int milliseconds = 600)
{
    // The condition never holds, so the whole time is spent processing events.
    waitFor([] { return false; }, milliseconds);
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A web server on the loopback interface, on the main thread: each path answers with a fixed
// status, headers and body; the requests are recorded.
class Server : public QObject {
public:
    // The order of the fields matters, as the tests fill them by position: status, content type,
    // body, location, then the stalling length.
    struct Reply {
        int status = 200;
        QByteArray contentType = "text/html";
        QByteArray body;
        QByteArray location;
        // Declares this length and keeps the connection open after the body, as a page that
        // never ends would.
        qint64 stallAt = 0;
    };

    Server()
    {
        // No port is given, so the system picks a free one and test runs side by side do not
        // collide. Addresses therefore have to be built with url() at run time.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }

    QHash<QString, Reply> replies;
    QStringList requests;

private:
    void answer(QTcpSocket *socket)
    {
        // A request can arrive in several reads. The bytes are gathered per socket until the blank
        // line that ends the headers, and only then is it answered.
        m_pending[socket] += socket->readAll();
        if (!m_pending[socket].contains("\r\n\r\n"))
            return;
        // In "GET /page HTTP/1.1" the second word is the target. Taking the entry out also drops
        // the gathered bytes, so no key is left behind for a socket that is later deleted.
        const QString target = QString::fromLatin1(m_pending.take(socket).split(' ').value(1));
        requests.append(target);
        // The query is recorded but plays no part in the lookup: "/oembed?url=x" is answered by
        // the reply for "/oembed".
        const QString path = target.section(u'?', 0, 0);
        const Reply reply = replies.value(path, Reply { 404, "text/plain", "no", {} });
        // A stalling reply promises more than it sends, such as 100000000 bytes for a body of
        // about a thousand, so the client cannot take the body for complete.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.contentType
            + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(reply.stallAt ? reply.stallAt : reply.body.size()) + "\r\n";
        if (!reply.location.isEmpty())
            head += "Location: " + reply.location + "\r\n";
        socket->write(head + "\r\n");
        // Written in pieces as the client reads, so that a reader that stops early stops the rest.
        auto remaining = std::make_shared<QByteArray>(reply.body);
        const bool stall = reply.stallAt > 0;
        const auto more = [socket, remaining, stall] {
            if (remaining->isEmpty()) {
                // Closing still sends what is waiting to be written. A stalling reply skips it,
                // which leaves the client with an open connection and missing bytes.
                if (!stall)
                    socket->disconnectFromHost();
                return;
            }
            const QByteArray piece = remaining->left(65536);
            remaining->remove(0, piece.size());
            socket->write(piece);
        };
        // The next piece is queued only once the previous one has left the socket's buffer. A body
        // of 5 MiB goes out in pieces of 64 KiB, so a client that hangs up early never causes the
        // rest to be queued.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, more] {
            if (socket->bytesToWrite() == 0)
                more();
        });
        more();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// The previews are declared after the folder, server, flag and counter that their callbacks use,
// so they are built after them and destroyed before them.
struct Fixture {
    QTemporaryDir folder;
    Server server;
    bool enabled = true;
    std::atomic<int> fetches { 0 };
    QStringList arrived;
    QHWhiteboardLinkPreviews previews;
    QMetaObject::Connection observer;

    explicit Fixture(QHWhiteboardLinkPreviews::Limits limits = {})
        : previews(folder.filePath("previews"),
              [this, limits](const QUrl &url, std::function<void(std::optional<QHWhiteboardLinkPreviews::Fetched>)> done) {
                  // Counts calls to the fetch, not web requests: a page, its redirects and its
                  // picture together raise it by one.
                  ++fetches;
                  QHWhiteboardLinkPreviews::standardFetch(limits)(url, std::move(done));
              },
              [this] { return enabled; })
    {
        observer = QHNotificationCenter::defaultCenter().addObserver(QHWhiteboardLinkPreviews::arrivedNotification,
            nullptr, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &notification) {
                arrived.append(notification.userInfo.value(QStringLiteral("address")).toString());
            });
    }
    // The observer writes into the list of arrivals, so it is removed before the members are
    // destroyed.
    ~Fixture() { QHNotificationCenter::defaultCenter().removeObserver(observer); }

    std::optional<QHLinkPreview> awaited(const QString &address)
    {
        // This first call only sets the work going; its answer is not used. Arrivals are never
        // cleared, so an address that has arrived before is not waited for again. After a timeout
        // the last call usually gives nothing, and the test's own assertion fails.
        std::optional<QHLinkPreview> preview = previews.preview(address);
        waitFor([&] { return arrived.contains(address); });
        return previews.preview(address);
    }
    QString kept(const QString &address, const QString &extension) const
    {
        return QDir(folder.filePath("previews")).filePath(QHWhiteboardLinkPreviews::fileKey(address) + extension);
    }
};

TEST(QHWebAddress, ASingleWebAddressIsFoundAlone)
{
    const std::pair<QString, std::optional<QString>> table[] = {
        { QStringLiteral("  https://example.org/a \n"), QStringLiteral("https://example.org/a") },
        { QStringLiteral("https://a.org https://b.org"), std::nullopt },
        { QStringLiteral("www.example.org/x"), QStringLiteral("https://www.example.org/x") },
        { QStringLiteral("ftp://example.org"), std::nullopt },
        { QStringLiteral("file:///etc/passwd"), std::nullopt },
        { QStringLiteral("http://localhost/"), std::nullopt },
        { QStringLiteral("http://example.org./"), std::nullopt },
        { QStringLiteral(""), std::nullopt },
    };
    for (const auto &[text, address] : table)
        EXPECT_EQ(QHWebAddress::single(text), address) << text.toStdString();
    // The key is the first 32 hexadecimal digits of the SHA-256 of the address, half of the full
    // digest. Changing this would orphan the previews already kept in a folder.
    EXPECT_EQ(QHWhiteboardLinkPreviews::fileKey(QStringLiteral("abc")), QStringLiteral("ba7816bf8f01cfea414140de5dae2223"));
}

TEST(QHWhiteboardLinkPreviews, APagesHeadIsReadAsPlainText)
{
    const QUrl base(QStringLiteral("https://example.org/dir/page"));
    // The og:title wins over the title element, its entity is decoded, and the "<b>" stays as
    // literal text. The picture's path starts with a slash, so it resolves against the host and
    // not against "/dir/".
    const auto og = QHWhiteboardLinkPreviews::readPageHead(
        R"(<html><head><title>Plain</title><meta property="og:title" content="Fish &amp; Chips <b>">)"
        R"(<meta property="og:image" content="/pic.png"></head><body><script>alert(1)</script></body></html>)",
        base);
    EXPECT_EQ(og.title, QStringLiteral("Fish & Chips <b>"));
    EXPECT_EQ(og.image, QStringLiteral("https://example.org/pic.png"));
    // Here the head is never closed and the attributes are in single quotes. Runs of white space
    // in the title shrink to one space, and a picture that is not on the web is dropped without
    // losing the title.
    const auto plain = QHWhiteboardLinkPreviews::readPageHead(
        "<head><title>\n  Only  the title </title><meta property='og:image' content='file:///etc/passwd'>", base);
    EXPECT_EQ(plain.title, QStringLiteral("Only the title"));
    EXPECT_FALSE(plain.image);
    EXPECT_FALSE(QHWhiteboardLinkPreviews::readPageHead("<head><title>   </title>", base).title);
}

TEST(QHWhiteboardLinkPreviews, AFetchedPageKeepsItsTitleAndPictureForTheNextRun)
{
    Fixture f;
    // The picture without transparency is expected back as a JPEG halved to 800 × 450, the
    // transparent one as a PNG, since JPEG has no alpha channel.
    QImage opaque(1600, 900, QImage::Format_RGB32);
    opaque.fill(Qt::red);
    QImage clear(100, 100, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    f.server.replies["/pic.png"] = { 200, "image/png", encoded(opaque, "PNG"), {} };
    f.server.replies["/clear.png"] = { 200, "image/png", encoded(clear, "PNG"), {} };
    // The rest of the page never comes: only its head is waited for.
    f.server.replies["/page"] = { 200, "text/html",
        "<html><head><meta property=\"og:title\" content=\"Loopback Page\"><meta property=\"og:image\" content=\"/pic.png\">"
        "</head><body>" + QByteArray(1000, 'x'), {}, 100000000 };
    f.server.replies["/clear"] = { 200, "text/html",
        "<head><title>Clear</title><meta property=\"og:image\" content=\"" + f.server.url("/clear.png").toUtf8() + "\"></head>", {} };
    const QString page = f.server.url("/page");
    // Both calls come before the page can have been answered, so they find nothing. Together with
    // the wait below they must still lead to a single fetch.
    EXPECT_FALSE(f.previews.preview(page));
    EXPECT_FALSE(f.previews.preview(page));
    const auto preview = f.awaited(page);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title, QStringLiteral("Loopback Page"));
    ASSERT_TRUE(preview->imagePath);
    EXPECT_EQ(*preview->imagePath, f.kept(page, ".jpg"));
    EXPECT_EQ(QImage(*preview->imagePath).size(), QSize(800, 450));
    EXPECT_EQ(f.fetches, 1);
    EXPECT_EQ(f.server.requests.count(QStringLiteral("/page")), 1);

    const auto transparent = f.awaited(f.server.url("/clear"));
    ASSERT_TRUE(transparent && transparent->imagePath);
    EXPECT_TRUE(transparent->imagePath->endsWith(QStringLiteral(".png")));

    // The next run reads what was kept, and fetches nothing.
    QHWhiteboardLinkPreviews next(f.folder.filePath("previews"), [&](const QUrl &, auto done) {
        ++f.fetches;
        done(std::nullopt);
    });
    // Reading from the folder is not immediate either: the first call starts it, and the wait
    // repeats the question until the answer is there.
    next.preview(page);
    ASSERT_TRUE(waitFor([&] { return next.preview(page).has_value(); }));
    EXPECT_EQ(next.preview(page), preview);
    // The two are the pages fetched above. The second run shares the counter, so any fetch of its
    // own would make it three.
    EXPECT_EQ(f.fetches, 2);
}

TEST(QHWhiteboardLinkPreviews, OversizedPagesAndPicturesAreCutOffAndNotKept)
{
    Fixture f;
    // BMP keeps every pixel: 3500 × 3200 × 3 bytes, over 30 MiB.
    QImage plain(3500, 3200, QImage::Format_RGB32);
    plain.fill(Qt::gray);
    const QByteArray huge = encoded(plain, "BMP");
    ASSERT_GT(huge.size(), 30 * 1024 * 1024);
    f.server.replies["/huge.bmp"] = { 200, "image/bmp", huge, {} };
    // The title stands in the first bytes, but the head never ends within 5 MiB of spaces. The
    // page is given up as a whole, title included.
    f.server.replies["/big"] = { 200, "text/html", "<html><head><title>Big</title>" + QByteArray(5 * 1024 * 1024, ' '), {} };
    f.server.replies["/withhuge"] = { 200, "text/html",
        "<head><title>Huge picture</title><meta property=\"og:image\" content=\"/huge.bmp\"></head>", {} };
    const QString big = f.server.url("/big");
    f.previews.preview(big);
    const auto withHuge = f.awaited(f.server.url("/withhuge"));
    ASSERT_TRUE(withHuge);
    EXPECT_EQ(withHuge->title, QStringLiteral("Huge picture"));
    EXPECT_FALSE(withHuge->imagePath);
    // No arrival is expected for the big page, so there is nothing to wait for; it is given time
    // to go wrong before the checks.
    settle();
    EXPECT_FALSE(f.previews.preview(big));
    EXPECT_FALSE(QFileInfo::exists(f.kept(big, ".json")));
}

TEST(QHWhiteboardLinkPreviews, OnlyWebAddressesAreFetchedAndRedirectsStayOnTheWeb)
{
    Fixture f;
    f.server.replies["/away"] = { 302, "text/html", "", "file:///etc/passwd" };
    f.server.replies["/hop"] = { 302, "text/html", "", f.server.url("/landed").toUtf8() };
    f.server.replies["/landed"] = { 200, "text/html", "<head><title>Landed</title></head>", {} };
    // Refused before the fetch, whereas the address below is refused only when its redirect leaves
    // the web.
    f.previews.preview(QStringLiteral("file:///etc/passwd"));
    f.previews.preview(f.server.url("/away"));
    const auto landed = f.awaited(f.server.url("/hop"));
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->title, QStringLiteral("Landed"));
    settle();
    EXPECT_FALSE(f.previews.preview(f.server.url("/away")));
    EXPECT_FALSE(f.previews.preview(QStringLiteral("file:///etc/passwd")));
    // The file: card never reached the fetch at all.
    EXPECT_EQ(f.fetches, 2);
    EXPECT_FALSE(QFileInfo::exists(f.kept(f.server.url("/away"), ".json")));
}

TEST(QHWhiteboardLinkPreviews, NothingIsFetchedWhileTheSettingIsOffButKeptPreviewsShow)
{
    Fixture f;
    f.enabled = false;
    f.server.replies["/page"] = { 200, "text/html", "<head><title>Never</title></head>", {} };
    const QString kept = QStringLiteral("https://example.org/kept");
    QDir().mkpath(f.folder.filePath("previews"));
    QFile json(f.kept(kept, ".json"));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    // A picture name other than the address's own is never joined to the folder.
    json.write(R"({"title":"Kept Title","image":"../secret.png"})");
    json.close();
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A real picture lies exactly where "../secret.png" leads from the previews folder. The
    // missing image path below therefore shows that the name was refused, not that the file was
    // absent.
    image.save(f.folder.filePath("secret.png"));

    f.previews.preview(f.server.url("/page"));
    const auto shown = f.awaited(kept);
    settle();
    EXPECT_TRUE(f.server.requests.isEmpty());
    EXPECT_EQ(f.fetches, 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, QStringLiteral("Kept Title"));
    EXPECT_FALSE(shown->imagePath);
    // Turned on, the address is fetched when next asked.
    f.enabled = true;
    // Asking while the setting was off must not have marked the address as failed, or this would
    // find nothing.
    ASSERT_TRUE(f.awaited(f.server.url("/page")));
    EXPECT_EQ(f.server.requests.count(QStringLiteral("/page")), 1);
}

TEST(QHWhiteboardLinkPreviews, VideoAddressesAskTheOEmbedEndpointOfTheSetting)
{
    Fixture f;
    QImage thumb(480, 360, QImage::Format_RGB32);
    thumb.fill(Qt::darkRed);
    f.server.replies["/thumb.png"] = { 200, "image/png", encoded(thumb, "PNG"), {} };
    f.server.replies["/oembed"] = { 200, "application/json",
        QJsonDocument(QJsonObject { { "title", "A Video" }, { "thumbnail_url", f.server.url("/thumb.png") } }).toJson(), {} };
    QHUserDefaults::standard().setString(QHWhiteboardLinkPreviews::oEmbedEndpointKey, f.server.url("/oembed"));
    const QString video = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=3");
    const auto preview = f.awaited(video);
    // The setting outlives the fixture, so it is removed before the first assertion that could
    // leave the test early.
    QHUserDefaults::standard().removeObject(QHWhiteboardLinkPreviews::oEmbedEndpointKey);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title, QStringLiteral("A Video"));
    EXPECT_TRUE(preview->imagePath);
    const QString asked = f.server.requests.value(0);
    // The video address is encoded as a whole. Its own "&" becomes "%26"; left bare, "t=3" would
    // be read as a parameter of the endpoint.
    EXPECT_TRUE(asked.startsWith(QStringLiteral("/oembed?url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ%26t%3D3&format=json")))
        << asked.toStdString();
}

} // namespace
