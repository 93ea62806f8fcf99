// The external file list over the real outline index and a folder of outlines: each outline's
// row carries its task counts and a package its first three pictures, drawn in an offscreen grab
// kept as DocList-outlines.png in the artifacts folder.

#include "QHCore/NoteFiles/QHBikeOutlineIndex.h"
#include "Quillhive/DocList/QHExternalFileCellDelegate.h"
#include "Quillhive/DocList/QHExternalFileListViewController.h"
#include "Quillhive/DocList/QHExternalOutlineIndexInfo.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHOutlineFolderFixture.h"

#include <QImage>
#include <QListView>

#include <gtest/gtest.h>

TEST(QHExternalOutlineRows, OutlineRowsShowTheirTaskRingAndPackagePictures)
{
    QHOutlineFolderFixture::Folder folder;
    QHOutlineFolderFixture::make(folder);
    const QString assets = folder.root + QStringLiteral("/pics.biked/assets/");
    // The fourth picture is there to be left out: a row carries the first three, and yellow must
    // not appear in the drawing. The capital ending of a.PNG checks that case does not matter.
    const QList<std::pair<const char *, Qt::GlobalColor>> pictures { { "a.PNG", Qt::red }, { "b.jpg", Qt::darkGreen },
        { "c.gif", Qt::blue }, { "d.png", Qt::yellow } };
    for (const auto &[name, colour] : pictures) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        // GIF may not be writable here: the name is what counts, the bytes are a PNG's.
        ASSERT_TRUE(image.save(assets + QString::fromLatin1(name), "PNG"));
    }

    QTemporaryDir storeDir;
    QHExternalFoldersStore store(storeDir.path() + QStringLiteral("/externalFolders.json"));
    const QHExternalFolder registered = *store.addFolder(folder.root, QStringLiteral("Outlines"));
    QHBikeOutlineIndex index;
    // The info object refers to the index and the store, which both live in this function, so it
    // has to be unregistered before they go away at the end.
    QHExternalOutlineInfo::setRegistered(std::make_shared<QHExternalOutlineIndexInfo>(index, store));

    QHExternalFileListViewController list(store);
    list.resize(360, 640);
    list.load({ registered.id, QString(), QStringLiteral("Outlines") });
    // The file listing and the outline index finish separately. The count of finished scans is
    // needed because an index that has not started yet is not scanning either.
    ASSERT_TRUE(QHEventWait::until([&] { return !list.isScanning() && !index.isScanning() && index.finishedScans() > 0; }, 20000));
    QHEventWait::wait(50);

    auto *model = list.tableView()->model();
    // Finds a row by its shown name, so the checks do not depend on the sort order. An unknown
    // name is recorded as a failure and gives an empty row, which lets the test run on.
    const auto row = [&](const QString &name) {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data(Qt::DisplayRole).toString() == name)
                return model->index(r, 0).data(Qt::UserRole).value<QHExternalFileCellDelegate::Row>();
        ADD_FAILURE() << "no row " << name.toStdString();
        return QHExternalFileCellDelegate::Row {};
    };
    EXPECT_EQ(row(QStringLiteral("tasks.bike")).counts, (QHBikeTaskCount { 3, 1, 1 }));
    EXPECT_EQ(row(QStringLiteral("pics.biked")).imageURLs,
        (QStringList { assets + QStringLiteral("a.PNG"), assets + QStringLiteral("b.jpg"), assets + QStringLiteral("c.gif") }));

    list.show();
    // This first grab paints the rows and so asks for the thumbnails. The one below, taken once
    // they are cached, is the one that shows them.
    list.tableView()->viewport()->grab();
    ASSERT_TRUE(QHEventWait::until([&] { return QHExternalFileCellDelegate::thumbnailCache().contains(assets + QStringLiteral("c.gif")); }, 10000));
    QHEventWait::wait(50);
    const QImage shot = list.grab().toImage();
    const QString artifacts = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(artifacts);
    EXPECT_TRUE(shot.save(artifacts + QStringLiteral("/DocList-outlines.png")));
    // The three thumbnails' colours are drawn; the fourth picture's is not.
    QSet<QRgb> colours;
    // The alpha byte is masked off before comparing. Exact matches can be expected because the
    // pictures are plain fills saved without loss as PNG, whatever their names say, so scaling
    // leaves their inner pixels unchanged.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    EXPECT_TRUE(colours.contains(QColor(Qt::red).rgb() & 0xFFFFFF));
    EXPECT_TRUE(colours.contains(QColor(Qt::blue).rgb() & 0xFFFFFF));
    EXPECT_FALSE(colours.contains(QColor(Qt::yellow).rgb() & 0xFFFFFF));
    QHExternalOutlineInfo::setRegistered(nullptr);
}
