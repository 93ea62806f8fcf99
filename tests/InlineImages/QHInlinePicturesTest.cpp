/*
 * Checks inline pictures in an open editor, both by the pixels it draws and by what its picture
 * list says about paragraphs. PictureEditor turns inline pictures on and makes its collection the
 * active one; files are then put into the attachments folder. Drawing asks the shared store for
 * pictures and the results come later, so the waits grab the editor again until the pixels or the
 * store show them. Paragraph tests ask QHInlinePictures directly and need no finished load.
 */
#include "Quillhive/InlineImages/QHInlinePictures.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/EditorTextView/QHEditorTextViewImages.h"
#include "Quillhive/InlineImages/QHInlineImageStore.h"
#include "tests/InlineImages/QHInlineImagesTestSupport.h"

#include <QFile>
#include <QImageWriter>
#include <QMouseEvent>

#include <gtest/gtest.h>

using QHInlineImagesTest::PictureEditor;
using QHInlineImagesTest::waitUntil;

TEST(InlinePictures, AnAttachmentIsDrawnAtItsSizeBelowItsParagraph)
{
    PictureEditor editor("Intro\n![cat](drawn-cat.png)\nAfter\n");
    editor.putPicture("drawn-cat.png", { 60, 40 });
    // Drawn into the whole pixels around its place: at most a pixel taller where the line's
    // bottom falls between pixels.
    const auto drawnAtSize = [&](QColor colour, QSize size) {
        const QSize box = editor.boxOf(colour).size();
        return box.width() == size.width() && std::abs(box.height() - size.height()) <= 1;
    };
    ASSERT_TRUE(waitUntil([&] {
        return drawnAtSize(Qt::red, { 60, 40 });
    })) << "box "
        << editor.boxOf(Qt::red).width() << "x" << editor.boxOf(Qt::red).height();
    // Six points below the paragraph's line, at the line's left edge.
    macOSLayoutManager &layout = editor.view.layoutManager();
    const qsizetype imageLine = editor.text().indexOf("![cat]");
    const auto line = layout.lineFragment(imageLine);
    const QRect box = editor.boxOf(Qt::red);
    EXPECT_EQ(box.left(), qRound(line.rect.left()));
    // The line's rectangle is in layout coordinates and the box in viewport pixels, so the scroll
    // offset is taken off before they are compared.
    EXPECT_NEAR(box.top(), line.usedRect.bottom() + 6 - editor.view.verticalScrollBar()->value(), 1);
    // The next paragraph starts below the picture.
    EXPECT_GT(layout.lineFragment(editor.text().indexOf("After")).rect.top(), line.usedRect.bottom() + 6 + 40);

    // The picture is what a click finds there.
    const auto hit = editor.view.images().pictureAt(QPointF(box.center()));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->first.reference, "drawn-cat.png");
    // The drawn box may be a pixel taller than the picture's place, so its last row is left out of
    // the comparison.
    EXPECT_TRUE(hit->second.toAlignedRect().contains(box.adjusted(0, 0, 0, -1)));
    // A point 20 pixels to the right is at the same height but misses: the hit area is the
    // picture, not the full width of the line.
    EXPECT_FALSE(editor.view.images().pictureAt(QPointF(box.right() + 20, box.center().y())).has_value());
    EXPECT_TRUE(editor.view.images().isDrawnInline("drawn-cat.png", imageLine));

    // A double click on it previews it.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(box.center()),
        editor.view.viewport()->mapToGlobal(QPointF(box.center())), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the dialog can be checked on the next line without
    // waiting.
    QApplication::sendEvent(editor.view.viewport(), &twice);
    ASSERT_NE(editor.view.images().quickLookDialog(), nullptr);
    EXPECT_EQ(editor.view.images().quickLookDialog()->windowTitle(), "drawn-cat.png");
    editor.view.images().quickLookDialog()->close();
}

TEST(InlinePictures, AMissingFileShowsTheOutlineUntilItIsCopiedIn)
{
    // What is known of a file's presence is shared too, so a name used before could already be
    // marked present or missing.
    const QString name = QHInlineImagesTest::freshName("arrives-late", "png");
    PictureEditor editor("![late](" + name + ")\n");
    QHInlineImageStore &store = QHInlineImageStore::shared();
    ASSERT_TRUE(waitUntil([&] {
        editor.grab();
        return QHInlineImageStore::attachmentPresence().isKnownMissing(name);
    }));
    EXPECT_FALSE(store.intrinsicSize(name));
    // Once the layout hears of it, the dashed outline takes no room: the paragraph is one line high.
    macOSLayoutManager &layout = editor.view.layoutManager();
    // Knowing that the file is missing and laying out the paragraph anew are separate steps, so
    // the height gets a wait of its own.
    EXPECT_TRUE(waitUntil([&] {
        editor.grab();
        return layout.lineFragment(0).rect.height() < 40;
    }));
    // Its dashed outline is drawn below the line, in the faint text colour.
    const QImage pixels = editor.grab();
    const int below = qRound(layout.lineFragment(0).usedRect.bottom() + 6);
    // A pixel near the left edge of the same row serves as the background, so the check does not
    // depend on the theme's colours.
    const QColor background = pixels.pixelColor(2, below);
    bool outlined = false;
    // The outline is dashed and may have gaps, so the row is searched until one pixel differs.
    for (int x = 0; x < pixels.width() && !outlined; ++x)
        outlined = pixels.pixelColor(x, below) != background;
    EXPECT_TRUE(outlined);

    editor.putPicture(name, { 30, 20 }, Qt::blue);
    // The wait is longer than the usual 10 seconds because the new file must be noticed, loaded
    // and drawn.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QSize box = editor.boxOf(Qt::blue).size();
            return box.width() == 30 && std::abs(box.height() - 20) <= 1;
        },
        15000));
}

TEST(InlinePictures, AJpegTurnedByItsOrientationIsDrawnUpright)
{
    PictureEditor editor("![turned](turned.jpg)\n");
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(Qt::green);
    QImageWriter writer(editor.attachment("turned.jpg"), "jpeg");
    // Orientation 6: the stored pixels are shown a quarter turn clockwise.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(stored));
    ASSERT_TRUE(waitUntil([&] {
        editor.grab();
        return QHInlineImageStore::shared().intrinsicSize("turned.jpg").has_value();
    }));
    // The stored 40 x 20 pixels count as 20 x 40 once turned, and it is the turned size that
    // layout has to reserve.
    EXPECT_EQ(*QHInlineImageStore::shared().intrinsicSize("turned.jpg"), QSizeF(20, 40));
    const auto entry = [&] { return QHInlineImageStore::shared().bitmap("turned.jpg", QSizeF(20, 40)); };
    ASSERT_TRUE(waitUntil([&] {
        editor.grab();
        return entry().has_value();
    }));
    // The cached bitmap has the turned size itself, so its pixels are already upright when they
    // are drawn.
    EXPECT_EQ(entry()->image.size(), QSize(20, 40));
}

TEST(InlinePictures, WhichReferencesAParagraphShows)
{
    PictureEditor editor("```\n![a](code.png)\n```\n"
                         "| ![t](table.png) | x |\n| --- | --- |\n| 1 | 2 |\n"
                         "![hidden | hide](hidden.png) and ![shown](shown.png)\n"
                         "[report](absent-report.pdf)\n"
                         "![web](http://127.0.0.1:9/web.png)\n");
    QHInlinePictures &pictures = editor.view.images().pictures();
    QStringList shown;
    const qsizetype count = editor.model->paragraphs().size();
    for (qsizetype i = 0; i < count; ++i)
        for (const QHInlineImage &image : pictures.inlineImages(i))
            shown.append(image.reference);
    // The link to the absent file is still listed here, since this list does not wait to learn
    // whether the file exists. The visible list below leaves it out.
    EXPECT_EQ(shown, QStringList({ "shown.png", "absent-report.pdf" }))
        << "nothing from code or tables, no hidden picture, no web picture while those are off";

    // A link to an attachment shows only once the attachment is there.
    qsizetype link = 0;
    // The paragraph is found by its text rather than by a fixed index, which would shift with the
    // lines of code and table above it.
    while (link < count && !editor.model->paragraphs().at(link).text.value_or(QString()).startsWith("[report"))
        ++link;
    ASSERT_EQ(pictures.inlineImages(link).size(), 1);
    ASSERT_TRUE(
        waitUntil([&] { return QHInlineImageStore::attachmentPresence().isKnownMissing("absent-report.pdf"); }));
    EXPECT_TRUE(pictures.visibleInlineImages(link).isEmpty());
    // No value, rather than a height of zero, means that the paragraph has no picture to make room
    // for.
    EXPECT_EQ(pictures.inlineImageHeight(link, 500), std::nullopt);
}

TEST(InlinePictures, TheParagraphCacheStartsAgainPastItsLimit)
{
    QString text;
    // The loop includes the limit itself, so there is one paragraph more than the cache holds. The
    // number in the file name makes the texts differ, so no two of them share an entry.
    for (int i = 0; i <= QHInlinePictures::cacheLimit; ++i)
        text += QStringLiteral("![p](p%1.png)\n").arg(i);
    PictureEditor editor(text);
    QHInlinePictures &pictures = editor.view.images().pictures();
    for (qsizetype i = 0; i < QHInlinePictures::cacheLimit; ++i)
        pictures.inlineImages(i);
    EXPECT_EQ(pictures.cachedTextCount(), QHInlinePictures::cacheLimit);
    pictures.inlineImages(QHInlinePictures::cacheLimit);
    // Going past the limit empties the whole cache, and the paragraph that caused it is not kept
    // either. The next one asked for, p3.png, is worked out again and becomes the single entry.
    EXPECT_EQ(pictures.cachedTextCount(), 0);
    EXPECT_EQ(pictures.inlineImages(3).first().reference, "p3.png");
    EXPECT_EQ(pictures.cachedTextCount(), 1);
}

TEST(InlinePictures, ALoadNoticeLaysOutOnlyTheParagraphsShowingThePicture)
{
    PictureEditor editor("one ![a](notice-a.png)\ntwo\nthree ![b](notice-b.png)\n");
    QHInlinePictures &pictures = editor.view.images().pictures();
    editor.grab();
    EXPECT_EQ(pictures.paragraphsShowing({ "notice-b.png" }, false), QList<qsizetype>({ 2 }));
    // After an edit above moved it, the paragraph is still found.
    editor.view.setSelectedRange({ 0, 0 });
    // The new line moves the two picture paragraphs from 0 and 2 to 1 and 3. Nothing is drawn in
    // between, so the lookup itself has to follow the edit.
    editor.view.insertText("zero\n");
    EXPECT_EQ(pictures.paragraphsShowing({ "notice-b.png" }, false), QList<qsizetype>({ 3 }));
    EXPECT_EQ(pictures.paragraphsShowing({ "notice-a.png", "notice-b.png" }, false), QList<qsizetype>({ 1, 3 }));
}
