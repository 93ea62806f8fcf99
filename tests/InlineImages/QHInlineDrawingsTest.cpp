/*
 * Renders a drawing and a photograph in the editor and measures the boxes their colours fill, to
 * tell which of the two was darkened. An image counts as a drawing through the stroke file stored
 * beside it, so deleting that file has to send an update notification and bring back the stored
 * colours. Rendering and notification come later than their causes, so the test waits for both.
 */
#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHCore/Drawings/QHInkDrawing.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/InlineImages/QHInlineImagesTestSupport.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

using QHInlineImagesTest::PictureEditor;
using QHInlineImagesTest::waitUntil;

namespace {

// White paper with a black stroke down its right third.
void putDrawing(const PictureEditor &editor, const QString &name)
{
    QImage paper(60, 40, QImage::Format_RGB32);
    paper.fill(Qt::white);
    // The temporary painter ends with this statement, so the strip from x 40 to 60 is complete
    // before the image is saved.
    QPainter(&paper).fillRect(QRect(40, 0, 20, 40), Qt::black);
    ASSERT_TRUE(paper.save(editor.attachment(name)));
    QHInkDrawing ink;
    // The stroke runs down x 50, the middle of the painted strip, so stroke file and image
    // describe the same drawing.
    ink.strokes.append({ QStringLiteral("pen"), qRgba(0, 0, 0, 255), 20, { { 50, 0, 1 }, { 50, 40, 1 } } });
    QHTest::writeFile(editor.attachment(QHDrawingAttachment::paperKitName(name)), ink.write());
}

// Holds the shared theme dark for its scope. The destructor sets light rather than the theme found
// before, so it belongs in tests that start out light.
struct DarkTheme {
    DarkTheme() { QHTheme::shared().setTheme(QHMacThemeName::dark); }
    ~DarkTheme() { QHTheme::shared().setTheme(QHMacThemeName::light); }
};

} // namespace

TEST(InlineDrawings, ADrawingIsShownDarkenedInADarkThemeUntilItsStrokeFileGoes)
{
    const QString drawing = QHInlineImagesTest::freshName("sketch", "png");
    const QString photo = QHInlineImagesTest::freshName("photo", "png");
    PictureEditor editor(QStringLiteral("Intro\n![](%1)\n![](%2)\nAfter\n").arg(drawing, photo));
    putDrawing(editor, drawing);
    editor.putPicture(photo, { 30, 20 }, Qt::red);
    const DarkTheme dark;
    // The paper turns black and the stroke white; the photograph keeps its colours.
    ASSERT_TRUE(waitUntil([&] { return editor.boxOf(Qt::black).size() == QSize(40, 40); }))
        << editor.boxOf(Qt::black).width() << "x" << editor.boxOf(Qt::black).height();
    EXPECT_EQ(editor.boxOf(Qt::white).size(), QSize(20, 40));
    EXPECT_EQ(editor.boxOf(Qt::red).size(), QSize(30, 20));

    QStringList updated;
    QObject receiver;
    // Observing starts before the file is removed, so the notification cannot be missed.
    QHNotificationCenter::defaultCenter().addObserver(QHDrawingAttachment::drawingUpdatedNotification, &receiver,
        QHNotificationCenter::Delivery::mainThread, [&](const QHNotification &notification) {
            updated.append(notification.userInfo.value(QStringLiteral("filename")).toString());
        });
    ASSERT_TRUE(QFile::remove(editor.attachment(QHDrawingAttachment::paperKitName(drawing))));
    ASSERT_TRUE(waitUntil([&] { return updated.contains(drawing); }));
    // No longer a drawing, it is shown as it is stored.
    ASSERT_TRUE(waitUntil([&] { return editor.boxOf(Qt::white).size() == QSize(40, 40); }));
}
