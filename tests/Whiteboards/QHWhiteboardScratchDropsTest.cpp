/*
 * Checks the two halves of putting a picture on a whiteboard: sizing and adding its card, and
 * holding its bytes in a temporary folder until they are kept or discarded. The card tests work on
 * plain values and an in-memory document. The scratch tests use real files, because folder
 * permissions, links and resolved paths are what they check. A scratch object makes its folder at
 * the first hold, adds copies and drawings to it, and removes it whole at discard, after which a
 * new hold starts again with another folder.
 */
#include "QHCore/Whiteboards/QHWhiteboardScratchDrops.h"

#include "QHCore/Canvas/QHWhiteboardAttachments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened also gives empty bytes, so the tests compare against text that is
// not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT here returns from this helper alone; the calling test is marked failed but runs
// on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(QHWhiteboardAttachments, CardsAre300WideAndAsTallAsThePictureWithinLimits)
{
    // Height is 300 times the natural height over the width, held between 60 and 900. So 1000 by
    // 20 would give 6 and becomes 60, 100 by 1000 would give 3000 and becomes 900, and 400 by 300
    // gives 225. With no size, or a width of zero that cannot be divided by, the card is 300 by
    // 225.
    const std::pair<std::optional<QSizeF>, QSizeF> table[] = {
        { QSizeF(1000, 20), QSizeF(300, 60) },
        { QSizeF(100, 1000), QSizeF(300, 900) },
        { QSizeF(400, 300), QSizeF(300, 225) },
        { QSizeF(600, 201), QSizeF(300, 101) }, // 100.5 rounds away from zero
        { std::nullopt, QSizeF(300, 225) },
        { QSizeF(0, 300), QSizeF(300, 225) },
    };
    for (const auto &[natural, card] : table)
        EXPECT_EQ(QHWhiteboardAttachments::cardSize(natural), card);
    // These calls judge the name alone, ignoring case; none of the files exists.
    EXPECT_FALSE(QHWhiteboardAttachments::canShow(QStringLiteral("notes.txt")));
    EXPECT_TRUE(QHWhiteboardAttachments::canShow(QStringLiteral("Scan.PDF")));
    EXPECT_TRUE(QHWhiteboardAttachments::canShow(QStringLiteral("Photo.PNG")));
    EXPECT_TRUE(QHWhiteboardAttachments::isPDF(QStringLiteral("a.Pdf")));
    EXPECT_EQ(QHWhiteboardAttachments::reference(QStringLiteral("a b.png")), QStringLiteral(".attachments/a b.png"));
    // An absolute path marks a picture still in scratch, while a reference relative to the board
    // marks one already kept.
    EXPECT_TRUE(QHWhiteboardAttachments::isScratch(QStringLiteral("/tmp/x.png")));
    EXPECT_FALSE(QHWhiteboardAttachments::isScratch(QStringLiteral(".attachments/x.png")));

    // The point given is the card's centre: 100 - 300 / 2 and 50 - 200 / 2 put its corner at -50,
    // -50.
    QHCanvasDocument document;
    const QString id = QHWhiteboardAttachments::addAttachmentCard(
        document, QStringLiteral(".attachments/a.png"), QSizeF(300, 200), QPointF(100, 50));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(id).hasMatch()) << id.toStdString();
    ASSERT_EQ(document.nodes.size(), 1);
    EXPECT_EQ(document.nodes[0].type, QStringLiteral("file"));
    EXPECT_EQ(document.nodes[0].frame(), QRectF(-50, -50, 300, 200));
    EXPECT_EQ(document.nodes[0].file, QStringLiteral(".attachments/a.png"));
}

TEST(QHWhiteboardScratchDrops, HoldsCopiesUnderFreshNamesInAFolderOfThisUserAlone)
{
    QTemporaryDir source;
    const QString picture = source.filePath("cat.png");
    write(picture, "picture");
    QHWhiteboardScratchDrops drops;
    drops.discard(); // before any hold: nothing, and no complaint
    const QString first = drops.hold(picture);
    // The same source held twice must not share a copy, or replacing or removing one would change
    // the other.
    const QString second = drops.hold(picture);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(u'/'));
    EXPECT_TRUE(QFileInfo(first).fileName().endsWith(QStringLiteral("-cat.png")));
    EXPECT_EQ(contents(second), QByteArray("picture"));
    const QFileInfo folder(drops.folder());
    // Held paths are resolved ones, so the folder is resolved too; the temporary directory may
    // itself be reached through a link.
    EXPECT_EQ(QFileInfo(first).absolutePath(), folder.canonicalFilePath());
    // 0700: nobody but this user may list, add or link anything in it.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(folder.permissions() & others);
    EXPECT_EQ(folder.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString drawing = drops.holdDrawing("png", "ink");
    EXPECT_TRUE(QFileInfo(drawing).fileName().startsWith(QStringLiteral("drawing-")));
    // A drawing is two files with one base name: the picture, and its ink ending in .paperkit.
    EXPECT_EQ(contents(QDir(folder.filePath()).filePath(QFileInfo(drawing).completeBaseName() + ".paperkit")), QByteArray("ink"));
    drops.replaceDrawing(drawing, "png 2", "ink 2");
    EXPECT_EQ(contents(drawing), QByteArray("png 2"));

    drops.discard();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath()));
    EXPECT_FALSE(QFileInfo::exists(first));
    // Usable again: a new folder of its own.
    EXPECT_TRUE(QFileInfo::exists(drops.hold(picture)));
    drops.discard();
}

TEST(QHWhiteboardScratchDrops, ReplacingWritesOnlyAPictureOfItsOwnFolder)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("outside.png");
    write(outside, "keep");
    QHWhiteboardScratchDrops drops;
    const QString held = drops.holdDrawing("png", "ink");
    const QString folder = QFileInfo(held).absolutePath();
    const QString text = drops.hold(outside);
    const QString textCopy = QDir(folder).filePath("notes.txt");
    // The copy really lies in the scratch folder, so its refusal below can come only from its not
    // being a picture.
    QFile::copy(text, textCopy);
    const QString link = QDir(folder).filePath("link.png");
    ASSERT_TRUE(QFile::link(outside, link));

    // One path for each way out: a file elsewhere, a file inside that is no picture, a picture
    // name inside that links outside, and a path that starts with the folder but climbs out of it.
    for (const QString &path : { outside, textCopy, link, QDir(folder).filePath("../outside.png") })
        EXPECT_THROW(drops.replaceDrawing(path, "new", "new ink"), QHWhiteboardScratchDrops::Error) << path.toStdString();
    EXPECT_EQ(contents(outside), QByteArray("keep"));
    EXPECT_EQ(contents(textCopy), QByteArray("keep"));
    // The refusal has to come before the ink is written as well, or a stray ink file would be left
    // beside the link.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("link.paperkit")));
    drops.discard();
    // Removing the folder removes the link in it and leaves the link's target alone.
    EXPECT_EQ(contents(outside), QByteArray("keep"));
}

} // namespace
