/*
 * Checks how image URLs of the app's own scheme become files and how those files reach a web page.
 * A URL is first reduced to a relative path, which is then looked up in an optional package and in
 * the collection's attachments; either step may refuse by giving no value. Most tests call these
 * steps directly on a temporary folder tree. The last one installs the handler in a web profile
 * and loads the URLs in a page, so refusals must show up there as failed loads.
 */
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"

#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace {

// Pages only know the scheme when it is registered before the application object exists.
const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

// The width of 7 is what the page test later reads back as the image's natural width, which proves
// that the bytes arrived and were decoded.
QByteArray pngBytes(const QColor &color, int width = 7)
{
    QImage image(width, 5, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A collection with an attachments folder, a file next to it outside, and a package.
struct Collection {
    // The folder is deleted together with this object, so the paths built below are good only
    // while the collection lives.
    QTemporaryDir root;
    QString collection() const { return root.filePath(QStringLiteral("notes")); }
    QString attachments() const { return root.filePath(QStringLiteral("notes/.attachments")); }
    QString outside() const { return root.filePath(QStringLiteral("outside.png")); }
    QString package() const { return root.filePath(QStringLiteral("notes/Plan.biked")); }

    Collection()
    {
        // mkpath also creates missing parents, so the notes folder and the package folder come
        // into being here, ahead of the files written into them.
        QDir().mkpath(attachments());
        QDir().mkpath(package() + QStringLiteral("/assets"));
        QHTest::writeFile(attachments() + QStringLiteral("/a.png"), pngBytes(Qt::red));
        // Not a real JPEG: the media type must come from the extension, ignoring its case, and the
        // page then finds an image it cannot decode.
        QHTest::writeFile(attachments() + QStringLiteral("/my picture.JPG"), "jpeg bytes");
        QHTest::writeFile(attachments() + QStringLiteral("/photo.png"), pngBytes(Qt::blue));
        QHTest::writeFile(attachments() + QStringLiteral("/empty.png"), {});
        // The same name exists in the package with other content, so the path that is found tells
        // which folder was searched first.
        QHTest::writeFile(attachments() + QStringLiteral("/pic.png"), "collection pic");
        QHTest::writeFile(package() + QStringLiteral("/assets/pic.png"), "package pic");
        QHTest::writeFile(collection() + QStringLiteral("/top.png"), "top");
        QHTest::writeFile(outside(), pngBytes(Qt::green));
        // Both links have a path inside the attachments but lead out of the collection: "link.png"
        // to a file beside it, "up" to the folder that holds them both. Only resolving the links
        // reveals this, not comparing path prefixes.
        QFile::link(outside(), attachments() + QStringLiteral("/link.png"));
        QFile::link(root.path(), attachments() + QStringLiteral("/up"));
    }

    // Without a package the optional stays empty and the lookup has only the attachments folder to
    // go by.
    QHAttachmentSchemeHandler::Folders folders(bool withPackage = false) const
    {
        QHAttachmentSchemeHandler::Folders result { attachments(), std::nullopt };
        if (withPackage)
            result.packageFolder = package();
        return result;
    }
};

// Runs the two lookup steps one after the other. No value means that either the URL had no usable
// path or the path led to no permitted file.
std::optional<QString> located(const Collection &c, const QString &url, bool withPackage = false)
{
    const auto relative = QHAttachmentSchemeHandler::relativePath(QUrl(url));
    if (!relative)
        return std::nullopt;
    return QHAttachmentSchemeHandler::filePath(
        *relative, c.folders(withPackage), &QHAttachmentSchemeHandler::defaultPackageAsset);
}

// Found files are reported with links resolved, and the temporary folder may itself lie behind a
// link, so expected paths need the same treatment. A missing file would give an empty string here,
// which still differs from no value.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

TEST(AttachmentSchemeHandler, RelativePathsOfURLs)
{
    ASSERT_TRUE(schemeRegistered);
    struct Case {
        const char *url;
        std::optional<QString> relative;
    };
    // With only two slashes QUrl reads "photo.png" as the host and leaves the path empty, so the
    // name has to be taken from there. Percent escapes are decoded, and a URL that names nothing
    // gives no value.
    const QList<Case> cases {
        { "quillhive-asset:///.attachments/a.png", QStringLiteral(".attachments/a.png") },
        { "quillhive-asset:///my%20picture.JPG", QStringLiteral("my picture.JPG") },
        { "quillhive-asset://photo.png", QStringLiteral("photo.png") },
        { "quillhive-asset:///", std::nullopt },
        { "quillhive-asset:", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHAttachmentSchemeHandler::relativePath(QUrl(QString::fromUtf8(c.url))), c.relative) << c.url;
}

TEST(AttachmentSchemeHandler, MediaTypesByExtension)
{
    // The lookup ignores case, "heif" shares the type of "heic", and an unknown or empty extension
    // falls back to plain bytes.
    const QList<std::pair<const char *, const char *>> cases {
        { "png", "image/png" },
        { "JPG", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "gif", "image/gif" },
        { "webp", "image/webp" },
        { "svg", "image/svg+xml" },
        { "tif", "image/tiff" },
        { "TIFF", "image/tiff" },
        { "heic", "image/heic" },
        { "heif", "image/heic" },
        { "bin", "application/octet-stream" },
        { "", "application/octet-stream" },
    };
    for (const auto &[extension, type] : cases)
        EXPECT_EQ(QHAttachmentSchemeHandler::mimeType(QString::fromUtf8(extension)), QByteArray(type)) << extension;
}

TEST(AttachmentSchemeHandler, LocatesOnlyFilesInsideTheCollection)
{
    Collection c;
    ASSERT_TRUE(c.root.isValid());
    // The attachments folder may be named in the URL or left out; both forms must reach this file.
    const QString a = canonical(c.attachments() + QStringLiteral("/a.png"));
    EXPECT_EQ(located(c, QStringLiteral("quillhive-asset:///.attachments/a.png")), a);
    EXPECT_EQ(located(c, QStringLiteral("quillhive-asset:///a.png")), a);
    EXPECT_EQ(located(c, QStringLiteral("quillhive-asset://photo.png")),
        canonical(c.attachments() + QStringLiteral("/photo.png")));
    // An absolute path inside the collection is a file of the collection.
    EXPECT_EQ(located(c, QStringLiteral("quillhive-asset:///") + c.collection() + QStringLiteral("/top.png")),
        canonical(c.collection() + QStringLiteral("/top.png")));

    // Covers absolute paths, parent steps both plain and percent-encoded, the two links, web
    // addresses used as a path, a missing file and a folder. The file outside really exists, so
    // refusing it depends on where it lies and not on a failed lookup.
    const QStringList refused {
        QStringLiteral("quillhive-asset:///") + c.outside(),
        QStringLiteral("quillhive-asset:///etc/passwd"),
        QStringLiteral("quillhive-asset:///../../x"),
        QStringLiteral("quillhive-asset:///.attachments/../../outside.png"),
        QStringLiteral("quillhive-asset:///%2E%2E%2Foutside.png"),
        QStringLiteral("quillhive-asset:///link.png"),
        QStringLiteral("quillhive-asset:///up/outside.png"),
        QStringLiteral("quillhive-asset:///https://example.com/a.png"),
        QStringLiteral("quillhive-asset:///http%3A%2F%2F127.0.0.1%2Fa.png"),
        QStringLiteral("quillhive-asset:///missing.png"),
        QStringLiteral("quillhive-asset:///") + c.attachments(),
    };
    for (const QString &url : refused)
        EXPECT_EQ(located(c, url), std::nullopt) << url.toStdString();
}

TEST(AttachmentSchemeHandler, PackageAssetsComeFirstAndStayInTheirFolder)
{
    Collection c;
    // One URL gives two different files here, depending only on whether a package is passed along.
    EXPECT_EQ(located(c, QStringLiteral("quillhive-asset:///pic.png"), true),
        canonical(c.package() + QStringLiteral("/assets/pic.png")));
    EXPECT_EQ(located(c, QStringLiteral("quillhive-asset:///pic.png"), false),
        canonical(c.attachments() + QStringLiteral("/pic.png")));
    // Leading out of the assets folder falls back to the collection's attachments.
    EXPECT_EQ(located(c, QStringLiteral("quillhive-asset:///..%2F..%2F.attachments%2Fa.png"), true), std::nullopt);
    // The package has no "a.png", so the attachments answer instead.
    EXPECT_EQ(located(c, QStringLiteral("quillhive-asset:///a.png"), true),
        canonical(c.attachments() + QStringLiteral("/a.png")));

    // Whatever a package locator answers, only a file inside "assets" is taken.
    const auto wild = [&](const QString &, const QString &) { return std::optional(QUrl::fromLocalFile(c.outside())); };
    // Neither folder holds an "x.png", so any path returned here could only have come from the
    // locator's answer.
    EXPECT_EQ(QHAttachmentSchemeHandler::filePath(QStringLiteral("x.png"), c.folders(true), wild), std::nullopt);
}

namespace {

struct Loaded {
    bool ok = false;
    QString contentType;
    // -1 means that the document has no image, 0 that it has one the page could not decode.
    int imageWidth = -1;
    QRgb centre = 0;
};

// Loads a URL in a real page of an off-the-record profile that has the handler installed.
Loaded load(const Collection &c, const QString &url)
{
    QWebEngineProfile profile;
    // The handler gets its folder through a callback that refers to the collection, which
    // therefore has to outlive the handler. No package is given, so pages see only the
    // collection's files.
    QHAttachmentSchemeHandler handler([&] { return c.attachments(); });
    // The handler has to be in place before the page starts loading, or the profile could not
    // answer the scheme.
    profile.installUrlSchemeHandler(QHAttachmentSchemeHandler::scheme, &handler);
    // Declared after the profile so that it is destroyed before it; Qt WebEngine requires a
    // profile to outlive its pages.
    QWebEnginePage page(&profile);
    std::optional<bool> finished;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { finished = ok; });
    page.load(QUrl(url));
    // The optional tells "not finished yet" from "finished with a failure". A URL that never
    // finishes therefore fails the test here instead of passing as a refusal.
    EXPECT_TRUE(QHEventWait::until([&] { return finished.has_value(); }, 30000)) << url.toStdString();
    Loaded loaded;
    loaded.ok = finished.value_or(false);
    if (loaded.ok) {
        std::optional<QString> answer;
        // Chromium shows an image URL as a small document with one image in it, so the type and
        // width can be read from the page. The answer arrives later through the callback, hence
        // the second wait.
        page.runJavaScript(QStringLiteral("document.contentType + '|' + (document.images.length ? "
                                          "document.images[0].naturalWidth : -1)"),
            [&](const QVariant &value) { answer = value.toString(); });
        EXPECT_TRUE(QHEventWait::until([&] { return answer.has_value(); }, 30000));
        // If no answer came, the string is empty and value() gives empty parts instead of reading
        // out of range; the width then becomes 0.
        const QStringList parts = answer.value_or(QString()).split(u'|');
        loaded.contentType = parts.value(0);
        loaded.imageWidth = parts.value(1).toInt();
    }
    return loaded;
}

} // namespace

TEST(AttachmentSchemeHandler, ServesThroughARealPage)
{
    Collection c;
    struct Case {
        QString url;
        QString contentType;
        int imageWidth;
    };
    // The widths trace back to the files: 7 for the generated PNGs, 0 for the text posing as a
    // JPEG and -1 for the empty file, whose page has no image.
    const QList<Case> served {
        { QStringLiteral("quillhive-asset:///.attachments/a.png"), QStringLiteral("image/png"), 7 },
        { QStringLiteral("quillhive-asset:///my%20picture.JPG"), QStringLiteral("image/jpeg"), 0 },
        { QStringLiteral("quillhive-asset://photo.png"), QStringLiteral("image/png"), 7 },
        // An empty file still finishes the page, with nothing to show.
        { QStringLiteral("quillhive-asset:///empty.png"), QStringLiteral("image/png"), -1 },
    };
    for (const Case &s : served) {
        const auto loaded = load(c, s.url);
        EXPECT_TRUE(loaded.ok) << s.url.toStdString();
        EXPECT_EQ(loaded.contentType, s.contentType) << s.url.toStdString();
        EXPECT_EQ(loaded.imageWidth, s.imageWidth) << s.url.toStdString();
    }

    const QStringList refused {
        QStringLiteral("quillhive-asset:///"),
        QStringLiteral("quillhive-asset:///") + c.outside(),
        QStringLiteral("quillhive-asset:///../../x"),
        QStringLiteral("quillhive-asset:///link.png"),
        QStringLiteral("quillhive-asset:///https://example.com/a.png"),
    };
    // A refusal must end the load with a failure, not with a blank page that counts as loaded.
    for (const QString &url : refused)
        EXPECT_FALSE(load(c, url).ok) << url.toStdString();
}
