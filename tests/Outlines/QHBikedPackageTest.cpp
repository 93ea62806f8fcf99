// Outline packages on a real temporary folder: their text and info file, the names attachments
// are stored under, the size limit, references that lead out of "assets" (through ".." or a
// link), pipes offered as attachments, and what a save carries into a new package.

#include "QHOutlineTestSupport.h"

#include "QHCore/Outlines/QHBikedPackage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using QHBikedPackage::PackageError;

QByteArray read(const QString &path)
{
    // A file that cannot be opened reads as empty, so a match with non-empty bytes also proves
    // that the file is there.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier content. The folders are made first because QFile creates none. ASSERT_TRUE
// needs a void function and leaves only this one; the calling test goes on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(BikedPackage, WritesTextAndAnInfoFileOnceAndReadsTheTextBack)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Notes.BIKED"));
    // The first write lays down both files. The info file is then replaced by other bytes, and the
    // second write leaves these alone and renews only the text. The package ending counts in any
    // letter case.
    QHBikedPackage::writeText("one", package);
    EXPECT_EQ(read(package + QStringLiteral("/text.bike")), QByteArray("one"));
    EXPECT_EQ(read(package + QStringLiteral("/info.json")).size(), 112);
    EXPECT_EQ(read(package + QStringLiteral("/info.json")), QHOutlineTest::fixture(QStringLiteral("package.biked/info.json")));
    write(package + QStringLiteral("/info.json"), "kept");
    QHBikedPackage::writeText("two", package);
    EXPECT_EQ(read(package + QStringLiteral("/info.json")), QByteArray("kept"));
    EXPECT_EQ(QHBikedPackage::readText(package), QByteArray("two"));
    EXPECT_EQ(QHBikedPackage::textPath(dir.filePath(QStringLiteral("x.HTMLD"))), dir.filePath(QStringLiteral("x.HTMLD/text.html")));

    QDir().mkpath(dir.filePath(QStringLiteral("Empty.biked")));
    // Two different refusals: a package folder without its text, and a path whose ending names no
    // package. plain.bike is never created, so its message does not depend on a file being there.
    const std::pair<QString, const char *> refusals[] = {
        { dir.filePath(QStringLiteral("Empty.biked")), "\"Empty.biked\" has no text.bike inside it." },
        { dir.filePath(QStringLiteral("plain.bike")), "\"plain.bike\" is not a Bike package." },
    };
    for (const auto &[path, message] : refusals) {
        try {
            QHBikedPackage::readText(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const PackageError &error) {
            EXPECT_EQ(error.errorDescription(), QString::fromUtf8(message));
        }
    }
    EXPECT_THROW(QHBikedPackage::writeText("x", dir.filePath(QStringLiteral("plain.bike"))), PackageError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("plain.bike"))));
}

TEST(BikedPackage, StoresAttachmentsUnderNamesThatNeverCollide)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("a.biked"));
    // The rows share one package and build on each other, so their order matters. Names are
    // lower-cased, and the space and both parentheses become hyphens: "Photo (1).PNG" gives
    // photo--1-.png. A taken name with other bytes gets -2 before its last ending, hence
    // archive.tar-2.gz. A name with nothing before the dot gets "attachment" there.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *stored;
    } cases[] = {
        { "Photo (1).PNG", "png-1", "assets/photo--1-.png" },
        { "Photo (1).PNG", "png-1", "assets/photo--1-.png" }, // the same bytes again: reused
        { "Photo (1).PNG", "png-2", "assets/photo--1--2.png" },
        { "archive.tar.gz", "a", "assets/archive.tar.gz" },
        { "archive.tar.gz", "b", "assets/archive.tar-2.gz" },
        { "README", "r", "assets/readme" },
        { "README", "s", "assets/readme-2" },
        { ".hidden", "h", "assets/attachment.hidden" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(QStringLiteral("in/")) + QString::fromUtf8(c.name);
        // Overwrites the source left by an earlier row of the same name, so the package meets one
        // name with different bytes.
        write(source, c.bytes);
        EXPECT_EQ(QHBikedPackage::addAsset(source, package, 10000000), QString::fromUtf8(c.stored));
        EXPECT_EQ(read(package + u'/' + QString::fromUtf8(c.stored)), c.bytes);
    }
    // Eight additions give seven files, as the repeated png-1 is stored once.
    EXPECT_EQ(QHBikedPackage::assetPaths(package).size(), 7);
    EXPECT_EQ(QHBikedPackage::assetFilename(QString()), QStringLiteral("attachment"));
    // The folder part of an offered name is dropped, and the bytes are then recognised under the
    // cleaned name.
    EXPECT_EQ(QHBikedPackage::addAsset(QByteArray("png-1"), QStringLiteral("../Photo (1).PNG"), package, 10000000),
        QStringLiteral("assets/photo--1-.png"));
    // Square brackets could end the label early, so they turn into parentheses.
    EXPECT_EQ(QHBikedPackage::markdownReference(QStringLiteral("assets/x.png"), QStringLiteral("a [b].png")),
        QStringLiteral("![a (b).png](assets/x.png)"));
}

TEST(BikedPackage, RefusesTooLargeFilesAndAnythingButRegularFiles)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("a.biked"));
    try {
        // 10,400,000 bytes are past the limit of 10,000,000, but the message gives whole
        // megabytes, so both show as 10.
        QHBikedPackage::addAsset(QByteArray(10400000, 'x'), QStringLiteral("big.png"), package, 10000000);
        ADD_FAILURE() << "stored a file past the limit";
    } catch (const PackageError &error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("File too large (10 MB, max 10 MB)."));
    }
    // The name ends like a picture's, so the refusal must come from the kind of file.
    const QString pipe = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // A pipe would block the read for ever: it is refused before it is opened.
    EXPECT_THROW(QHBikedPackage::addAsset(pipe, package, 10000000), PackageError);
    EXPECT_THROW(QHBikedPackage::addAsset(dir.filePath(QStringLiteral("missing.png")), package, std::nullopt), QHError);
    EXPECT_TRUE(QHBikedPackage::assetPaths(package).isEmpty());
}

TEST(BikedPackage, ReferencesResolveOnlyInsideAssets)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("a.biked"));
    // secret.png and pic.png really exist, so their refusals below come from where they lie and
    // not from a missing file.
    write(package + QStringLiteral("/assets/a b.png"), "p");
    write(dir.filePath(QStringLiteral("secret.png")), "s");
    write(package + QStringLiteral("/pic.png"), "q");
    // Two ways out through links: a file link that climbs from assets over the package to the
    // folder above, and a folder link to that same folder, which holds secret.png. Both references
    // look as if they stayed inside assets, so the text of a reference alone cannot decide.
    ASSERT_EQ(symlink("../../secret.png", QFile::encodeName(package + QStringLiteral("/assets/link.png")).constData()), 0);
    ASSERT_EQ(symlink(QFile::encodeName(dir.path()).constData(), QFile::encodeName(package + QStringLiteral("/assets/up")).constData()), 0);

    // The %20 is decoded and everything from the # on is cut off before the file is looked up.
    EXPECT_EQ(QHBikedPackage::assetPath(QStringLiteral("assets/a%20b.png#page=2"), package), package + QStringLiteral("/assets/a b.png"));
    for (const char *ref : { "assets/../pic.png", "../secret.png", "/etc/passwd", "pic.png", "assets", "assets/",
             "assets/link.png", "assets/up/secret.png" })
        EXPECT_FALSE(QHBikedPackage::assetPath(QString::fromLatin1(ref), package)) << ref;

    // Only the reference that resolves is rewritten. Its decoded path holds a space, which
    // Markdown accepts in a link target only between angle brackets. The missing file, the web
    // address and the link that leads out stay letter for letter.
    const QString markdown = QStringLiteral("![a](assets/a%20b.png) [x](assets/missing.png) ![w](https://e.com/p.png) "
                                            "[l](assets/link.png)");
    EXPECT_EQ(QHBikedPackage::absoluteReferences(markdown, package),
        QStringLiteral("![a](<") + package + QStringLiteral("/assets/a b.png>) [x](assets/missing.png) ![w](https://e.com/p.png) "
                                               "[l](assets/link.png)"));
    EXPECT_EQ(QHBikedPackage::absoluteReferences(markdown, std::nullopt), markdown);
}

TEST(BikedPackage, PackagingAttachmentsStoresWhatResolvesAndListsTheRest)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("a.biked"));
    write(dir.filePath(QStringLiteral("files/Report.pdf")), "%PDF");
    const auto resolve = [&](const QString &ref) -> std::optional<QString> {
        if (ref == u"Report.pdf")
            return dir.filePath(QStringLiteral("files/Report.pdf"));
        return std::nullopt;
    };
    // Report.pdf resolves: it is stored under its lower-case name, turns from a link into the
    // image form and gets the mode "actual". gone.png stays as written and is listed as
    // unresolved. The web address and the .md note are left alone and not listed either.
    const QHBikedPackage::Packaged packed = QHBikedPackage::packagingAttachments(
        QStringLiteral("[the report](Report.pdf) ![gone](gone.png) [web](https://e.com/a.png) [note](Other.md)"), package, resolve);
    EXPECT_EQ(packed.text, QStringLiteral("![the report](assets/report.pdf) ![gone](gone.png) [web](https://e.com/a.png) [note](Other.md)"));
    EXPECT_EQ(packed.modes, (QMap<QString, QString> { { "assets/report.pdf", "actual" } }));
    EXPECT_EQ(packed.unresolved, QStringList { "gone.png" });
}

TEST(BikedPackage, CarryingForwardCopiesAllButTheTextWithoutFollowingLinksOrKeepingModes)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("old.biked"));
    const QString to = dir.filePath(QStringLiteral("new.biked"));
    write(from + QStringLiteral("/text.bike"), "old text");
    write(from + QStringLiteral("/info.json"), "info");
    write(from + QStringLiteral("/assets/map.png"), "map");
    write(from + QStringLiteral("/.hidden"), "h");
    write(dir.filePath(QStringLiteral("outside.txt")), "outside");
    // 06755 sets the setuid and setgid bits and the execute bits, none of which may reach the
    // copy.
    ASSERT_EQ(chmod(QFile::encodeName(from + QStringLiteral("/assets/map.png")).constData(), 06755), 0);
    ASSERT_EQ(symlink("../outside.txt", QFile::encodeName(from + QStringLiteral("/linked")).constData()), 0);
    // The new text is in place before the call, which shows that the old one does not overwrite
    // it.
    write(to + QStringLiteral("/text.bike"), "new text");

    QHBikedPackage::carryForward(from, to);
    EXPECT_EQ(read(to + QStringLiteral("/text.bike")), QByteArray("new text"));
    EXPECT_EQ(read(to + QStringLiteral("/info.json")), QByteArray("info"));
    EXPECT_EQ(read(to + QStringLiteral("/assets/map.png")), QByteArray("map"));
    EXPECT_TRUE(QFileInfo::exists(to + QStringLiteral("/.hidden")));
    EXPECT_TRUE(QFileInfo(to + QStringLiteral("/linked")).isSymLink()) << "a link stays a link";
    // The struct keyword is needed, because stat is also the name of the function called next.
    struct stat file {};
    ASSERT_EQ(stat(QFile::encodeName(to + QStringLiteral("/assets/map.png")).constData(), &file), 0);
    // The mask 07777 takes in the setuid, setgid and sticky bits; with 0777 a surviving one would
    // go unnoticed.
    EXPECT_EQ(file.st_mode & 07777, 0644u);
    struct stat folder {};
    ASSERT_EQ(stat(QFile::encodeName(to + QStringLiteral("/assets")).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0755u);

    // Nothing happens for a plain file or a package that is not there.
    QHBikedPackage::carryForward(dir.filePath(QStringLiteral("missing.biked")), dir.filePath(QStringLiteral("other.biked")));
    // The source exists here; it is the target's ending, which names no package, that stops the
    // copy.
    QHBikedPackage::carryForward(from, dir.filePath(QStringLiteral("plain.bike")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("other.biked"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("plain.bike"))));
}

} // namespace
