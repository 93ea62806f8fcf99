// The note written as a TextBundle from the fixture note Trip.md and its attachments: the info
// file, the links into "assets", the copies, a bundle replaced whole or kept on failure, and the
// round trip through a zipped ".textpack" and the TextBundle importer. The bundle is kept under
// $QH_ARTIFACTS_DIR/NoteExport when that is set.

#include "QHCore/Export/QHTextBundleWriter.h"

#include "QHPlatform/QHError.h"
#include "QHCore/Import/QHImportWriter.h"
#include "tests/Import/QHImportTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Read from the source tree, so the tests must not write to these paths.
QString fixture(const QString &name)
{
    return QHTest::sourcePath(QStringLiteral("tests/fixtures/NoteExport/")) + name;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a test has to compare with content that is
    // not.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and replaces earlier content. A failed ASSERT ends this helper only,
// and the calling test goes on.
void writeAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The lookup handed to the writer: a path for a name that exists, nullopt for one that does not.
// The name is tried as given, with no percent decoding here.
std::optional<QString> fixtureAttachment(const QString &name)
{
    const QString path = fixture(QStringLiteral("attachments/") + name);
    return QFileInfo::exists(path) ? std::optional<QString>(path) : std::nullopt;
}

// The fallback is the caller's, because its folder disappears with the QTemporaryDir and has to
// outlast the use of the path.
QString outputFolder(QTemporaryDir &fallback)
{
    const QString artifacts = qEnvironmentVariable("QH_ARTIFACTS_DIR");
    const QString path = artifacts.isEmpty() ? fallback.path() : artifacts + QStringLiteral("/NoteExport");
    QDir().mkpath(path);
    return path;
}

QStringList entries(const QString &folder)
{
    // Hidden entries are included so that a staging folder with a leading dot would be seen too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(TextBundle, ReferencesAndTheirLinksIntoAssets)
{
    // References come without ".attachments/" and fragment, each once, and still percent-encoded.
    // Web links and endings such as .exe and .html are not attachments. In the rewritten text a
    // path keeps only its last part, so "trips/2026/boat.jpg" points to "assets/boat.jpg".
    const struct {
        QString markdown;
        QStringList references;
        QString rewritten;
    } cases[] = {
        { "See [the report](.attachments/report.pdf#page=2).", { "report.pdf" }, "See [the report](assets/report.pdf)." },
        { "![a](https://example.com/a.png) [b](http://x/b.pdf)", {}, "![a](https://example.com/a.png) [b](http://x/b.pdf)" },
        { "[tool](run.exe) [page](notes.html)", {}, "[tool](run.exe) [page](notes.html)" },
        { "![one](a.png) and [again](.attachments/a.png#x)", { "a.png" }, "![one](assets/a.png) and [again](assets/a.png)" },
        { "![p](my%20photo.png)", { "my%20photo.png" }, "![p](assets/my%20photo.png)" },
        { "![deep](trips/2026/boat.jpg)", { "trips/2026/boat.jpg" }, "![deep](assets/boat.jpg)" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QHTextBundleWriter::references(c.markdown), c.references) << c.markdown.toStdString();
        EXPECT_EQ(QHTextBundleWriter::pointingIntoAssets(c.markdown, c.references), c.rewritten)
            << c.markdown.toStdString();
    }
}

TEST(TextBundle, TripBecomesABundleAndComesBackThroughTheImporter)
{
    QTemporaryDir temporary;
    const QString bundle = QDir(outputFolder(temporary)).filePath("Trip.textbundle");
    // An artifacts folder outlives the run, so the bundle of an earlier one may still be there.
    QDir(bundle).removeRecursively();
    const QString markdown = QString::fromUtf8(readAll(fixture("Trip.md")));
    const QHTextBundleWriter::Written written = QHTextBundleWriter::write(bundle, markdown, fixtureAttachment);
    EXPECT_TRUE(written.failures.isEmpty()) << written.failures.join(", ").toStdString();

    const QByteArray info = readAll(bundle + "/info.json");
    const QJsonObject object = QJsonDocument::fromJson(info).object();
    // QJsonObject sorts its keys and so says nothing of their order in the file; that is checked
    // on the raw bytes further down.
    EXPECT_EQ(object.keys(), (QStringList { "creatorIdentifier", "type", "version" }));
    EXPECT_EQ(object.value("creatorIdentifier").toString(), "com.quillhive");
    EXPECT_EQ(object.value("type").toString(), "net.daringfireball.markdown");
    // The version has to be a JSON number. As the string "2" it would not count as one.
    EXPECT_TRUE(object.value("version").isDouble());
    EXPECT_EQ(object.value("version").toInt(), 2);
    EXPECT_LT(info.indexOf("creatorIdentifier"), info.indexOf("\"type\""));
    EXPECT_LT(info.indexOf("\"type\""), info.indexOf("\"version\""));

    const QString text = QString::fromUtf8(readAll(bundle + "/text.md"));
    EXPECT_TRUE(text.contains("[the report](assets/report.pdf)"));
    EXPECT_FALSE(text.contains("#page=2"));
    EXPECT_TRUE(text.contains("![Boats](assets/boats.png)"));
    // The link keeps "%20" while the copied file, as the listing below shows, has a real space in
    // its name.
    EXPECT_TRUE(text.contains("![My photo](assets/my%20photo.png)"));
    EXPECT_TRUE(text.contains("(https://example.com/lighthouse.png)"));
    EXPECT_EQ(entries(bundle + "/assets"), (QStringList { "boats.png", "my file.pdf", "my photo.png", "report.pdf" }));
    EXPECT_EQ(readAll(bundle + "/assets/boats.png"), readAll(fixture("attachments/boats.png")));
    // The bundle is built in a staging folder beside its final place, and none may remain there.
    EXPECT_EQ(entries(QFileInfo(bundle).absolutePath()).filter(".qh-"), QStringList());

    // Zipped as a ".textpack" it is a sound archive.
    const QString pack = QDir(QFileInfo(bundle).absolutePath()).filePath("Trip.textpack");
    QFile::remove(pack);
    QProcess zip;
    // Run from the bundle's parent with a relative name, so the entries start with
    // "Trip.textbundle/" and not with a path of this machine.
    zip.setWorkingDirectory(QFileInfo(bundle).absolutePath());
    zip.start("python3", { "-c",
                             "import sys, zipfile, pathlib\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                             "    for p in sorted(pathlib.Path(sys.argv[2]).rglob('*')):\n"
                             "        z.write(p, p.as_posix())\n",
                             pack, "Trip.textbundle" });
    ASSERT_TRUE(zip.waitForFinished(30000));
    ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    QProcess test;
    test.start("unzip", { "-t", pack });
    ASSERT_TRUE(test.waitForFinished(30000));
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();

    // The importer reads it back: the same text, its links on the same pictures.
    QHImportTarget target;
    QHImportContext context = target.makeContext();
    QHImportWriter writer(context);
    EXPECT_TRUE(QHImportEngine::importTextBundle(bundle, writer, {}, {}).success);
    // The writer has to commit before the note and the pictures are read from the target.
    writer.commit();
    const QString note = target.maskedNote("Trip.md");
    EXPECT_TRUE(note.contains("The harbour at dawn.")) << note.toStdString();
    // The "assets/" part is gone again, since the importer puts the picture among its own
    // attachments.
    EXPECT_TRUE(note.contains("![Boats](boats.png)")) << note.toStdString();
    EXPECT_TRUE(note.contains("- [x] Pack the bags done:2026-04-30"));
    EXPECT_EQ(readAll(target.attachments() + "/boats.png"), readAll(fixture("attachments/boats.png")));
    // The importer stores names without spaces.
    EXPECT_EQ(readAll(target.attachments() + "/my_photo.png"), readAll(fixture("attachments/my photo.png")))
        << entries(target.attachments()).join(", ").toStdString();
}

TEST(TextBundle, SameNameFromTwoFoldersIsCopiedOnceAndReported)
{
    QTemporaryDir folder;
    writeAll(folder.filePath("one/a.png"), "first");
    writeAll(folder.filePath("two/a.png"), "second");
    const QString bundle = folder.filePath("Two.textbundle");
    // Both references end in "a.png" and would land on the same file in assets. The first gets the
    // place; the second is reported, and its link stays as written so that it does not show the
    // wrong picture.
    const QHTextBundleWriter::Written written = QHTextBundleWriter::write(bundle,
        "![](one/a.png) ![](two/a.png)",
        [&](const QString &reference) { return std::optional<QString>(folder.filePath(reference)); });
    ASSERT_EQ(written.failures.size(), 1);
    EXPECT_TRUE(written.failures.first().startsWith(QString::fromUtf8("a.png \u2014 ")));
    EXPECT_EQ(QHTextBundleWriter::copyFailureMessage(1), QString::fromUtf8("1 attachment couldn\u2019t be copied into the bundle"));
    EXPECT_EQ(QHTextBundleWriter::copyFailureMessage(2), QString::fromUtf8("2 attachments couldn\u2019t be copied into the bundle"));
    EXPECT_EQ(readAll(bundle + "/assets/a.png"), "first");
    EXPECT_EQ(readAll(bundle + "/text.md"), "![](assets/a.png) ![](two/a.png)");
}

TEST(TextBundle, AnOldBundleIsReplacedWholeAndKeptWhenTheNewOneFails)
{
    QTemporaryDir folder;
    const QString bundle = folder.filePath("Trip.textbundle");
    // The old bundle has an asset the new text does not mention. Were the new one written over it,
    // stale.png would survive; the listing below shows that the assets folder is gone altogether.
    writeAll(bundle + "/text.md", "old text");
    writeAll(bundle + "/assets/stale.png", "stale");
    QHTextBundleWriter::write(bundle, "new text", fixtureAttachment);
    EXPECT_EQ(readAll(bundle + "/text.md"), "new text");
    EXPECT_EQ(entries(bundle), (QStringList { "info.json", "text.md" }));
    EXPECT_EQ(entries(folder.path()), (QStringList { "Trip.textbundle" }));

    // A build that fails midway leaves the bundle that was there and no staging folder.
    EXPECT_THROW(QHTextBundleWriter::replacingFolder(bundle,
                     [](const QString &staging) {
                         // The build writes into the staging folder it is handed, and the bundle
                         // in place is touched only after it has returned, so throwing here leaves
                         // the old text.
                         writeAll(staging + "/text.md", "half");
                         throw QHSystemError::fromErrno(EIO);
                     }),
        QHError);
    EXPECT_EQ(readAll(bundle + "/text.md"), "new text");
    EXPECT_EQ(entries(folder.path()), (QStringList { "Trip.textbundle" }));

    // A place that cannot be written keeps its bundle too.
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_THROW(QHTextBundleWriter::write(bundle, "newest", fixtureAttachment), QHError);
        // Write permission has to come back, both for the bundle made next and so that
        // QTemporaryDir can remove the folder.
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readAll(bundle + "/text.md"), "new text");
    }
    // A file in the way is replaced by the bundle.
    const QString file = folder.filePath("File.textbundle");
    writeAll(file, "a file");
    QHTextBundleWriter::write(file, "text", fixtureAttachment);
    // This path can only be read if the plain file has given way to a folder of the same name.
    EXPECT_EQ(readAll(file + "/text.md"), "text");
}
