/*
 * Puts the shared inline image store through caching, invalidation, reloading of changed files,
 * web loading, HEIC decoding and drawing notices. The store is one object for the whole process,
 * so what a test caches stays behind, and the tests keep to reference names of their own. Loads
 * finish later than the call or draw that starts them: a test asks, then runs the event loop in
 * waitUntil until the store has a size, a bitmap or a failure. Notices are checked by observing
 * the default notification center while a piece of code runs.
 */
#include "Quillhive/InlineImages/QHInlineImageStore.h"

#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "tests/InlineImages/QHInlineImagesTestSupport.h"
#include "tests/support/QHLoopbackServer.h"

#include <QBuffer>

#include <libheif/heif.h>

#include <gtest/gtest.h>

using QHInlineImagesTest::PictureEditor;
using QHInlineImagesTest::waitUntil;

namespace {

// Runs the body and returns the references named by the load notices posted meanwhile. Delivery on
// the posting thread puts a notice into the list before the post returns, so no event loop is
// needed; a notice posted after the body has returned is not in the result.
QStringList loadsAnnounced(const std::function<void()> &body)
{
    QStringList references;
    QObject receiver;
    QHNotificationCenter::defaultCenter().addObserver(qhInlineImageDidLoad, &receiver,
        QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &notification) {
            references.append(notification.userInfo.value(QStringLiteral("reference")).toString());
        });
    body();
    return references;
}

} // namespace

TEST(InlineImageStore, KeepsTheTwoLatestSizesOfAReferenceAndDropsThemAllOnInvalidation)
{
    QHInlineImageStore &store = QHInlineImageStore::shared();
    const QImage image = QHInlineImagesTest::solidPicture({ 4, 4 });
    const QString reference = QStringLiteral("sizes.png");
    const QSizeF a(100, 50), b(200, 100), c(300, 150);
    store.cacheBitmap(image, reference, a, a);
    store.cacheBitmap(image, reference, b, b);
    // Caching a again makes it the latest, so the order is now b, a. When c comes, b is the one to
    // go, although a was cached first.
    store.cacheBitmap(image, reference, a, a);
    EXPECT_TRUE(store.bitmap(reference, a) && store.bitmap(reference, b)) << "a size listed again evicts nothing";
    store.cacheBitmap(image, reference, c, c);
    EXPECT_FALSE(store.bitmap(reference, b)) << "the oldest of three goes";
    EXPECT_TRUE(store.bitmap(reference, a) && store.bitmap(reference, c));

    const int generation = store.generation(reference);
    // The key changes with the generation, so a load that still holds the old key cannot bring the
    // dropped picture back.
    const QString oldKey = store.bitmapKey(reference, a);
    store.invalidate(reference);
    EXPECT_EQ(store.generation(reference), generation + 1);
    EXPECT_FALSE(store.bitmap(reference, a) || store.bitmap(reference, c));
    EXPECT_NE(store.bitmapKey(reference, a), oldKey) << "a load started before lands under a key nobody asks for";
}

TEST(InlineImageStore, AFileChangedOnDiskIsLoadedAgain)
{
    const QString name = QHInlineImagesTest::freshName("versioned", "png");
    PictureEditor editor("![v](" + name + ")\n");
    editor.putPicture(name, { 10, 10 });
    QHInlineImageStore &store = QHInlineImageStore::shared();
    // Drawing the note is what asks the store for the picture, so the wait draws again on each
    // round.
    ASSERT_TRUE(waitUntil([&] {
        editor.grab();
        return store.intrinsicSize(name).has_value();
    }));
    EXPECT_TRUE(loadsAnnounced([&] { store.revalidateLoadedImages(); }).isEmpty()) << "an unchanged file stays";

    editor.putPicture(name, { 12, 8 });
    QFile file(editor.attachment(name));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Two quick writes can carry the same modification time. Moving it 60 seconds ahead makes the
    // file differ from the loaded one by its time as well.
    file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    // The folder monitor sees the write and revalidates; the next draw measures the new picture.
    ASSERT_TRUE(waitUntil([&] {
        editor.grab();
        return store.intrinsicSize(name) == QSizeF(12, 8);
    }));
}

TEST(InlineImageStore, WebPicturesLoadOnlyWhileTheSettingAllowsThem)
{
    QHTest::LoopbackServer server;
    const QByteArray png = QHTest::pngBytes(QHInlineImagesTest::solidPicture({ 7, 5 }, Qt::blue));
    server.replies["/web.png"] = { 200, png, true, std::nullopt };
    // The body is the same valid PNG, so a failure here comes from the status 500 and not from
    // bytes that cannot be decoded.
    server.replies["/broken.png"] = { 500, png, true, std::nullopt };
    const QString address = server.url("/web.png");

    QHInlineImageStore &store = QHInlineImageStore::shared();
    QHEditorSettings::shared().setShowExternalImages(false);
    EXPECT_TRUE(loadsAnnounced([&] { store.requestLoad(address, {}, true); }).isEmpty());
    EXPECT_TRUE(store.hasFailed(address)) << "refused at once, quietly";

    // Allowing them releases the refused ones with a notice each.
    EXPECT_TRUE(loadsAnnounced([] { QHEditorSettings::shared().setShowExternalImages(true); }).contains(address));
    // The failure mark has to be gone before the next request, which then really loads.
    EXPECT_FALSE(store.hasFailed(address));
    store.requestLoad(address, {}, true);
    ASSERT_TRUE(waitUntil([&] { return store.intrinsicSize(address).has_value(); }));
    EXPECT_EQ(*store.intrinsicSize(address), QSizeF(7, 5));
    // The first request gave no size and brought the intrinsic size; this one names a size and
    // brings the bitmap for it.
    store.requestLoad(address, { 7, 5 }, false);
    ASSERT_TRUE(waitUntil([&] { return store.bitmap(address, { 7, 5 }).has_value(); }));
    // A count of one also shows that the request refused earlier never reached the server.
    EXPECT_EQ(server.hits.value("/web.png"), 1) << "the second load came from the cache";

    const QString broken = server.url("/broken.png");
    store.requestLoad(broken, {}, true);
    ASSERT_TRUE(waitUntil([&] { return store.hasFailed(broken); }));
    // The settings object is shared by the process, so the value is put back for the tests that
    // follow.
    QHEditorSettings::shared().setShowExternalImages(false);
}

TEST(InlineImageStore, AHeicPictureIsMeasuredAndDecoded)
{
    // The editor comes first because its constructor makes the attachments folder the picture is
    // written to.
    PictureEditor editor("![h](photo.heic)\n");
    // An HEVC-coded 64 x 32 picture, half yellow and half blue, written with libheif.
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image *image = nullptr;
    heif_image_create(64, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 32, 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // A row may be padded beyond its 64 * 3 = 192 bytes, so rows are found by the stride.
            // Pixel (40, 2) starts at 2 * stride + 120.
            uint8_t *pixel = plane + y * stride + x * 3;
            const bool left = x < 32;
            pixel[0] = left ? 255 : 0;
            pixel[1] = left ? 255 : 0;
            pixel[2] = left ? 0 : 255;
        }
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, nullptr).code, heif_error_Ok);
    ASSERT_EQ(
        heif_context_write_to_file(context, editor.attachment("photo.heic").toUtf8().constData()).code, heif_error_Ok);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);

    QHInlineImageStore &store = QHInlineImageStore::shared();
    ASSERT_TRUE(waitUntil([&] {
        editor.grab();
        return store.bitmap("photo.heic", { 64, 32 }).has_value();
    }));
    EXPECT_EQ(*store.intrinsicSize("photo.heic"), QSizeF(64, 32));
    const QImage decoded = store.bitmap("photo.heic", { 64, 32 })->image;
    // The samples lie 24 pixels to either side of the seam at x = 32, where lossy coding may blend
    // the colours. The limits of 200 and 60 leave room for coding errors too.
    const QColor left = decoded.pixelColor(8, 16);
    const QColor right = decoded.pixelColor(56, 16);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
}

TEST(InlineImageStore, AChangedDrawingIsAnnouncedByItsPictureName)
{
    PictureEditor editor("x\n");
    editor.putPicture("sketch.png", { 4, 4 });
    // The drawing file beside sketch.png is what sets it apart from photo-only.png, which has
    // none.
    QHTest::writeFile(editor.attachment("sketch.drawing"), "ink");
    editor.putPicture("photo-only.png", { 4, 4 });
    QStringList drawings;
    QObject receiver;
    QHNotificationCenter::defaultCenter().addObserver(QHDrawingAttachment::drawingUpdatedNotification, &receiver,
        QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &notification) {
            drawings.append(notification.userInfo.value(QStringLiteral("filename")).toString());
        });
    // Two of the three paths belong to one drawing, yet one announcement is expected, under the
    // picture's name. The plain photo brings none.
    QHInlineImageStore::shared().attachmentFilesChanged(
        { editor.attachment("sketch.drawing"), editor.attachment("sketch.png"), editor.attachment("photo-only.png") });
    ASSERT_TRUE(waitUntil([&] { return !drawings.isEmpty(); }));
    EXPECT_EQ(drawings, QStringList({ "sketch.png" }));
}
