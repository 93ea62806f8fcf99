// The files a note sends by e-mail: pictures made smaller within a byte budget, diagrams named
// after the note, the body without its pictures, the large-mail text, the mail command's
// arguments and the removal of old mail folders.

#include "QHCore/Export/QHMailAttachments.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Writes a picture in one flat colour, which compresses to very little, or in noise, which hardly
// compresses and so gives a large file.
QString writePicture(const QString &path, int width, int height, const char *format, bool noise = false)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 40));
    if (noise) {
        // The fixed seed gives the same pixels, and so the same sizes, on every run.
        QRandomGenerator random(7);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, random.generate());
    }
    image.save(path, format);
    return path;
}

// Cuts off the folders, whose names are made up anew for each call and cannot be written into a
// test.
QStringList names(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result.append(QFileInfo(path).fileName());
    return result;
}

} // namespace

TEST(MailAttachments, PicturesAreMadeSmallerAndSentAsJPEG)
{
    QTemporaryDir folder;
    const QString big = writePicture(folder.filePath("big.jpg"), 4000, 3000, "JPEG");
    const QString small = writePicture(folder.filePath("small.png"), 100, 80, "PNG");
    // Keys are the references as the note writes them, values the files on disk. The name sent is
    // the last part of the reference with its ending changed to ".jpg".
    const QStringList files = QHMailAttachments::pictureFiles(
        { { "photos/big.jpg", big }, { "small.png", small } }, QHMailAttachments::pictureEdge, 20'000'000);
    ASSERT_EQ(names(files), (QStringList { "big.jpg", "small.jpg" }));
    // The longer edge comes down to 1600, a factor of 0.4, which takes 4000 x 3000 to 1600 x 1200.
    // The small picture is under the limit and keeps its size.
    EXPECT_EQ(QImage(files[0]).size(), QSize(1600, 1200));
    EXPECT_EQ(QImage(files[1]).size(), QSize(100, 80));
    QFile jpeg(files[1]);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // FF D8 opens every JPEG, so this shows the PNG was encoded again and not merely renamed.
    EXPECT_TRUE(jpeg.read(2) == "\xFF\xD8");
    EXPECT_EQ(QFileInfo(files[0]).absolutePath(), QFileInfo(files[1]).absolutePath());
    EXPECT_TRUE(QFileInfo(files[0]).absolutePath().contains("/qh-email-"));
    // In Qt's permission flags 0x0077 covers read, write and execute for the group and for others;
    // none of them may be set on the folder.
    EXPECT_EQ(QFileInfo(QHMailAttachments::mailFolder()).permissions() & 0x0077, 0);

    // The fallback draws the picture no larger than the edge, never larger than it was.
    const QString wide = writePicture(folder.filePath("wide.png"), 3200, 100, "PNG");
    QImage drawn = QImage::fromData(*QHMailAttachments::scaledPNGData(wide, 1600));
    EXPECT_EQ(drawn.size(), QSize(1600, 50));
    drawn = QImage::fromData(*QHMailAttachments::scaledPNGData(small, 1600));
    EXPECT_EQ(drawn.size(), QSize(100, 80));
    // A file that is not there gives an empty result, not an exception.
    EXPECT_FALSE(QHMailAttachments::pictureData(folder.filePath("none.png"), 1600));
    EXPECT_TRUE(QHMailAttachments::pictureFiles({}, 1600, 100).isEmpty());
}

TEST(MailAttachments, TheBudgetSkipsWhatDoesNotFitButNotWhatFollows)
{
    QTemporaryDir folder;
    const QString first = writePicture(folder.filePath("a.png"), 600, 600, "PNG", true);
    const QString second = writePicture(folder.filePath("b.png"), 40, 40, "PNG");
    // The budget is measured in encoded JPEG bytes at the same edge that pictureFiles is given,
    // not in the size of the source files.
    const qint64 firstSize = QHMailAttachments::pictureData(first, 1600)->size();
    const qint64 secondSize = QHMailAttachments::pictureData(second, 1600)->size();
    // The first budget below only makes sense if the second picture fits where the first does not.
    ASSERT_GT(firstSize, secondSize);
    // A QMap goes through its keys in order, so "a.png" is always tried before "b.png".
    const QMap<QString, QString> pictures { { "a.png", first }, { "b.png", second } };
    // One byte short for the first picture, which is passed over without using up budget, and the
    // second still goes in. The next check shows that a budget met exactly is enough.
    EXPECT_EQ(names(QHMailAttachments::pictureFiles(pictures, 1600, firstSize - 1)), (QStringList { "b.jpg" }));
    EXPECT_EQ(names(QHMailAttachments::pictureFiles(pictures, 1600, firstSize + secondSize)),
        (QStringList { "a.jpg", "b.jpg" }));
    EXPECT_TRUE(QHMailAttachments::pictureFiles(pictures, 1600, 0).isEmpty());
}

TEST(MailAttachments, DiagramsAreNamedAfterTheNote)
{
    // The bytes are no real picture, which is enough because they are written to the file
    // unchanged.
    const QHBindMermaidRenderer::Rendered png { {}, QByteArray("\x89PNG diagram"), 1, 1 };
    const QHash<QString, QHBindMermaidRenderer::Rendered> renders { { "graph A", png }, { "graph C", png } };
    // A colon or slash in the title becomes "-", and a title of nothing but white space falls back
    // to "Note".
    const struct {
        QString title;
        QStringList names;
    } cases[] = {
        { "Plan: Q1/Q2", { "Plan- Q1-Q2 diagram 1.png", "Plan- Q1-Q2 diagram 2.png" } },
        { "  \n", { "Note diagram 1.png", "Note diagram 2.png" } },
    };
    for (const auto &c : cases) {
        // A repeated source gives one file; one without a render gives none.
        const QStringList files
            = QHMailAttachments::diagramFiles(renders, { "graph A", "graph B", "graph A", "graph C" }, c.title);
        // Four sources give two files. The number counts files written, not places in the note:
        // "graph C" is fourth in the list but gets diagram 2.
        EXPECT_EQ(names(files), c.names);
        // value(0) gives an empty string when the list is empty, so a wrong result fails the open
        // below instead of reading past the end.
        QFile file(files.value(0));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), png.png);
    }
    EXPECT_TRUE(QHMailAttachments::diagramFiles({}, { "graph A" }, "Plan").isEmpty());
}

TEST(MailAttachments, BodyWarningAndCommandArguments)
{
    // A figure goes together with its caption, and the paragraph left empty by its picture adds no
    // blank line.
    EXPECT_EQ(QHMailAttachments::bodyText("<h1>Trip</h1><p><img src=\"a.png\" alt=\"x\"></p>"
                                          "<figure class=\"qh-figure\"><img src=\"b.png\">\n<figcaption>Boats"
                                          "</figcaption></figure><p>The harbour.</p>"),
        "Trip\nThe harbour.");
    EXPECT_EQ(QHMailAttachments::largeMailText(2, 25'000'000),
        "The 2 files attached to this note come to 25 MB. Many mail servers refuse messages above about 20 MB.\n\n"
        "Photos will be left out to save room. The files themselves are always included.");
    // Megabytes are millions of bytes, rounded down: 20,999,999 is still 20 MB. A single file also
    // takes the singular wording.
    EXPECT_TRUE(QHMailAttachments::largeMailText(1, 20'999'999).startsWith("The file attached to this note is 20 MB."));
    // Note text can never become an option or a recipient of the command.
    EXPECT_EQ(QHMailAttachments::mailCommandArguments("--cc x@example.com", "--attach /etc/passwd", { "/tmp/a.png" }),
        (QStringList { "--utf8", "--subject", "--cc x@example.com", "--body", "--attach /etc/passwd", "--attach",
            "/tmp/a.png" }));
}

TEST(MailAttachments, FoldersOlderThanADayAreRemoved)
{
    const QString base = QHMailAttachments::mailFolder();
    const std::optional<QString> old = QHMailAttachments::newFolder();
    const std::optional<QString> fresh = QHMailAttachments::newFolder();
    ASSERT_TRUE(old && fresh);
    // Made as old as the folder to be removed but with a different kind of name: age alone must
    // not be enough, because this folder is not one that newFolder made.
    const QString other = QDir(base).filePath("kept-other");
    QDir().mkpath(other);
    const QDateTime twoDaysAgo = QDateTime::currentDateTimeUtc().addDays(-2);
    for (const QString &path : { *old, other }) {
        // Sets access and modification time. Nothing may be created inside these folders
        // afterwards, as that would make them new again.
        utimbuf times { twoDaysAgo.toSecsSinceEpoch(), twoDaysAgo.toSecsSinceEpoch() };
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }
    QHMailAttachments::removeOldFolders(QDateTime::currentDateTimeUtc().addDays(-1));
    EXPECT_FALSE(QFileInfo::exists(*old));
    EXPECT_TRUE(QFileInfo::exists(*fresh));
    EXPECT_TRUE(QFileInfo::exists(other));
    // The mail folder is not inside a temporary folder of this test, so what remains has to be
    // removed by hand.
    QDir(*fresh).removeRecursively();
    QDir(other).removeRecursively();
}
