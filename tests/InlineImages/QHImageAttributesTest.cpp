/*
 * Follows the editing of an inline image from the form to the disk. The form tests check what
 * typed text turns into and which labels and fields a kind of reference gets; the popover tests
 * check that its Result is delivered once. The Result is then written as Markdown or applied
 * through QHEditorTextViewImages, which renames the attachment and rewrites the notes that refer
 * to it. The click tests turn text positions into points to open the picture popover and the
 * document preview.
 */
#include "Quillhive/InlineImages/QHImageAttributesPopover.h"

#include "Quillhive/EditorTextView/QHEditorTextViewImages.h"
#include "Quillhive/InlineImages/QHInlineImageStore.h"
#include "tests/InlineImages/QHInlineImagesTestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using QHInlineImagesTest::PictureEditor;
using QHInlineImagesTest::waitUntil;
using Result = QHImageAttributesForm::Result;

namespace {

QHInlineImage picture(const QString &reference, bool link = false)
{
    QHInlineImage image;
    image.reference = reference;
    image.alt = QStringLiteral("Holiday");
    image.isDocumentLink = link;
    return image;
}

// Collects the text of every label at any depth, since findChildren searches recursively; the form
// does not have to be shown for this.
QStringList labels(const QWidget &form)
{
    QStringList texts;
    for (const QLabel *label : form.findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

TEST(ImageAttributesForm, FileStemsAreCleanedAsTheyAreTyped)
{
    // Whitespace and underscores collapse into one underscore per run, and the listed punctuation,
    // dots included, is removed without a replacement. Hyphens and accented letters stay.
    const QList<std::pair<QString, QString>> cases {
        { "beach photo", "beach_photo" },
        { "a:b/c\\d(e)<f>?g*h\"i|j.k", "abcdefghijk" },
        { "a  b__c", "a_b_c" },
        { "tab\there", "tab_here" },
        { "ünï-cødé", "ünï-cødé" },
    };
    for (const auto &[typed, clean] : cases)
        EXPECT_EQ(QHImageAttributesForm::sanitizedFileStem(typed), clean) << typed.toStdString();

    QHImageAttributesForm form(picture("photo.png"), false, true, std::nullopt, {});
    form.filenameField()->setFocus();
    form.filenameField()->selectAll();
    // Replaces the selected name, and the field cleans itself at once: the space becomes an
    // underscore and the dot goes.
    form.filenameField()->insert("my beach.");
    EXPECT_EQ(form.filenameField()->text(), "my_beach");
    // Nothing but spaces and underscores is no name at all, so result() falls back on the stem of
    // the original reference.
    form.filenameField()->setText(" __ ");
    EXPECT_EQ(form.result().filenameStem, "photo") << "an empty name keeps the old one";
}

TEST(ImageAttributesForm, SizesAreWholeNumbersUpToFiveDigits)
{
    // Accepted values run from 1 to 99999, with surrounding spaces or a plus sign allowed;
    // anything else means no size rather than an error.
    const QList<std::pair<QString, std::optional<qreal>>> cases {
        { "", std::nullopt },
        { " 320 ", 320 },
        { "0", std::nullopt },
        { "-5", std::nullopt },
        { "+12", 12 },
        { "99999", 99999 },
        { "100000", std::nullopt },
        { "1.5", std::nullopt },
        { "abc", std::nullopt },
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(QHImageAttributesForm::parsedDimension(text), value) << text.toStdString();

    QHImageAttributesForm form(picture("photo.png"), false, true, std::nullopt, {});
    // Characters other than digits are stripped from the field itself, whereas a number that is
    // too long stays visible and is turned down when result() parses it.
    form.widthField()->setText("12px");
    EXPECT_EQ(form.widthField()->text(), "12");
    form.heightField()->setText("1234567");
    EXPECT_EQ(form.heightField()->text(), "1234567") << "digits only are left alone";
    EXPECT_EQ(form.result().height, std::nullopt);
    // Hiding the image disables the size fields without clearing them, so the width of 12 is still
    // in the result.
    form.showButton()->setChecked(false);
    EXPECT_FALSE(form.widthField()->isEnabled());
    const Result result = form.result();
    EXPECT_EQ(result.width, 12) << "sizes typed before still apply";
    EXPECT_FALSE(result.showInEditor);
}

TEST(ImageAttributesForm, TextsFollowTheKindOfReference)
{
    const QHImageAttributesForm inText(picture("photo.png"), false, true, std::nullopt, {});
    EXPECT_TRUE(labels(inText).contains("Alt text:"));
    EXPECT_TRUE(labels(inText).contains("Renaming updates every note that uses this image."));
    EXPECT_TRUE(labels(inText).contains(".png"));
    EXPECT_EQ(inText.initialFocus(), inText.filenameField());

    // The second argument says that the picture stands alone on its line, which turns the alt text
    // label into a caption.
    const QHImageAttributesForm standalone(picture("photo.png"), true, true, std::nullopt, {});
    EXPECT_TRUE(labels(standalone).contains("Caption:"));

    const QHImageAttributesForm link(picture("report.pdf", true), false, true, std::nullopt, {});
    EXPECT_TRUE(labels(link).contains("Edit Attachment"));
    EXPECT_EQ(link.showButton()->text(), "Preview in editor");

    // A web address has no file to rename: it appears as a plain label, there is no name field,
    // and the focus goes to the alt text instead. Without a bike mode there is no mode control
    // either.
    const QHImageAttributesForm web(picture("https://example.org/a.png"), false, false, std::nullopt, {});
    EXPECT_EQ(web.filenameField(), nullptr);
    EXPECT_TRUE(labels(web).contains("https://example.org/a.png"));
    EXPECT_EQ(web.initialFocus(), web.altField());
    EXPECT_EQ(web.modeControl(), nullptr);

    // A file outside the attachments shows its whole path in a read-only field, yet the result
    // still carries the bare stem, so code that uses the result gets the same kind of value as for
    // an attachment.
    const QHImageAttributesForm outside(picture("/elsewhere/a.png"), false, false, std::nullopt, {});
    EXPECT_EQ(outside.filenameField()->text(), "/elsewhere/a.png");
    EXPECT_TRUE(outside.filenameField()->isReadOnly());
    EXPECT_EQ(outside.result().filenameStem, "a");

    // Passing a mode is what makes the mode control appear, with the button for that mode checked;
    // thumbnail has the id 1.
    const QHImageAttributesForm outline(picture("a.png"), false, true, QHBikeAttachmentMode::thumbnail, {});
    ASSERT_NE(outline.modeControl(), nullptr);
    EXPECT_EQ(outline.modeControl()->checkedId(), 1);
    EXPECT_EQ(outline.result().bikeMode, QHBikeAttachmentMode::thumbnail);
}

TEST(ImageAttributesForm, ReturnAppliesOnceAndEscapeCancels)
{
    // Declared before the popover because the callback holds a reference to it, so it is destroyed
    // after the popover.
    QList<Result> applied;
    QHImageAttributesPopover popover(
        picture("photo.png"), false, true, std::nullopt, [&](const Result &result) { applied.append(result); });
    popover.show();
    QHImageAttributesForm &form = *popover.form();
    form.altField()->setText("  Sunset ");
    // Emitting the signal directly stands for the Return key and needs no window focus. The
    // callback has run by the time emit returns, with the alt text trimmed.
    emit form.altField()->returnPressed();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0].alt, "Sunset");
    EXPECT_EQ(applied[0].filenameStem, "photo");
    EXPECT_FALSE(popover.isVisible()) << "applying closes the popover";

    popover.show();
    emit form.cancelled();
    EXPECT_FALSE(popover.isVisible());
    // The count is still 1: cancelling closes the popover without calling the callback.
    EXPECT_EQ(applied.size(), 1);
}

TEST(ImageMarkdown, IsWrittenFromTheResult)
{
    const auto image = [](bool link) {
        QHInlineImage made;
        made.reference = link ? QStringLiteral("report.pdf") : QStringLiteral("chart.png");
        made.isDocumentLink = link;
        return made;
    };
    struct Case {
        Result result;
        bool link;
        const char *markdown;
    };
    // Sizes lose their fraction, so 320.7 is written as 320, and a height without a width is
    // dropped. A picture keeps its size next to the hide mark, while in a document link hide takes
    // the place of the size. An empty link text is filled with the file name.
    const QList<Case> cases {
        { { "Chart", 320.7, 200, "chart", false, {} }, false, "![Chart | 320 x 200 | hide](chart.png)" },
        { { "Chart", std::nullopt, 200, "chart", false, {} }, false, "![Chart | hide](chart.png)" },
        { { "", 300, std::nullopt, "report", true, {} }, true, "[report.pdf](report.pdf#300)" },
        { { "", 300, std::nullopt, "report", false, {} }, true, "[report.pdf](report.pdf#hide)" },
        { { "Q3", 300, 100, "report", true, {} }, true, "[Q3](report.pdf#300x100)" },
    };
    for (const Case &c : cases) {
        const QHInlineImage original = image(c.link);
        EXPECT_EQ(QHEditorTextViewImages::markdown(c.result, original, original.reference), c.markdown);
    }
}

TEST(ImageRename, RenamesTheFileAndRewritesThisNoteAndTheOthers)
{
    PictureEditor editor("Trip ![Holiday](photo.png) text\n");
    editor.putPicture("photo.png", { 8, 8 });
    // This note is not open in the editor, so its new text has to be found on disk.
    editor.collection.write("Other.md", "See ![x](photo.png)\n");
    QHEditorTextViewImages &images = editor.view.images();
    const qsizetype at = editor.text().indexOf("![");
    const auto found = images.inlineImage(at);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(images.inlineImage(at + found->match.range.length).has_value()) << "just after it counts";
    ASSERT_TRUE(QHEditorTextViewImages::canRename("photo.png"));

    // The result names just the stem; the extension comes from the old file. The match and
    // paragraph start tell the editor which Markdown to replace.
    images.applyImageAttributes(
        { "Holiday", std::nullopt, std::nullopt, "beach", true, {} }, found->match, found->paragraphStart);
    EXPECT_EQ(editor.text(), "Trip ![Holiday](beach.png) text\n");
    EXPECT_TRUE(QFileInfo::exists(editor.attachment("beach.png")));
    EXPECT_FALSE(QFileInfo::exists(editor.attachment("photo.png")));
    EXPECT_EQ(editor.collection.bytes("Other.md"), "See ![x](beach.png)\n");
}

TEST(ImageRename, ATakenNameOrAMovedReferenceChangesNothing)
{
    PictureEditor editor("![a](first.png)\n");
    editor.putPicture("first.png", { 8, 8 });
    editor.putPicture("second.png", { 8, 8 });
    QStringList alerts;
    QHEditorTextViewImages &images = editor.view.images();
    // Catches the alert as text, so the test can compare the message and no dialog has to be
    // answered.
    images.setAlertPresenter(
        [&](const QString &message, const QString &text) { alerts.append(message + u'|' + text); });
    const auto found = images.inlineImage(0);
    ASSERT_TRUE(found.has_value());
    // The name second.png is taken, so the whole edit is refused: the new alt text b is not
    // written either.
    images.applyImageAttributes({ "b", std::nullopt, std::nullopt, "second", true, {} }, found->match, 0);
    EXPECT_EQ(alerts,
        QStringList({ "Couldn't rename the image|An attachment called \"second.png\" already exists. "
                      "Nothing has been changed." }));
    EXPECT_EQ(editor.text(), "![a](first.png)\n");

    // The Markdown moved while the popover was open: the file keeps its name.
    editor.view.setSelectedRange({ 0, 0 });
    editor.view.insertText("moved ");
    // The match still describes position 0, but the six characters of the inserted text have
    // pushed the Markdown to position 6. The reference has to be checked before the file is
    // touched, or the file would be renamed while the note kept pointing at the old name.
    images.applyImageAttributes({ "b", std::nullopt, std::nullopt, "third", true, {} }, found->match, 0);
    EXPECT_TRUE(QFileInfo::exists(editor.attachment("first.png")));
    EXPECT_FALSE(QFileInfo::exists(editor.attachment("third.png")));
    EXPECT_EQ(editor.text(), "moved ![a](first.png)\n");
}

TEST(ImageRename, OnlyAFileOfTheAttachmentsFolderItselfCanBeRenamed)
{
    PictureEditor editor("x\n");
    editor.putPicture("photo.png", { 8, 8 });
    // A same-named file elsewhere in the collection, referred to by its absolute path.
    ASSERT_TRUE(QHInlineImagesTest::solidPicture({ 8, 8 }).save(editor.collection.path("photo.png")));
    EXPECT_TRUE(QHEditorTextViewImages::canRename("photo.png"));
    // The attachments folder holds a photo.png as well, so comparing the last part of the path
    // would wrongly accept this one.
    EXPECT_FALSE(QHEditorTextViewImages::canRename(editor.collection.path("photo.png")));
    EXPECT_FALSE(QHEditorTextViewImages::canRename("https://example.org/photo.png"));
    // A plain name is not enough; the file has to exist.
    EXPECT_FALSE(QHEditorTextViewImages::canRename("absent.png"));
}

TEST(ImageClicks, APictureIsShownNextToItsMarkdownAtMostFourHundredByThreeHundred)
{
    PictureEditor editor("Look ![big](big.png) here\n");
    // The setting is shared by the whole process, so it is switched back on at the end for the
    // tests that follow.
    QHEditorSettings::shared().setShowInlineImages(false);
    editor.putPicture("big.png", { 1200, 900 });
    QHEditorTextViewImages &images = editor.view.images();
    const qsizetype at = editor.text().indexOf("big.png");
    // caretRect is in document coordinates, so the scroll offset is taken off to get a point in
    // the view; the 2 pixels to the right move it off the caret's edge and into the character.
    const QPointF point = editor.view.layoutManager().caretRect(at).center()
        - QPointF(0, editor.view.verticalScrollBar()->value()) + QPointF(2, 0);
    ASSERT_TRUE(images.handleImageMarkupClick(point));
    ASSERT_NE(images.imagePopover(), nullptr);
    // The 1200 by 900 picture is scaled by a third to 400 by 300, and the content is 16 larger in
    // each direction.
    EXPECT_EQ(images.imagePopover()->contentSize(), QSize(416, 316));
    editor.view.verticalScrollBar()->setValue(editor.view.verticalScrollBar()->value() + 1);
    images.closeImagePopover();
    EXPECT_EQ(images.imagePopover(), nullptr);

    // A press beside the Markdown is not for the picture.
    const QPointF before = editor.view.layoutManager().caretRect(1).center();
    EXPECT_FALSE(images.handleImageMarkupClick(before));
    QHEditorSettings::shared().setShowInlineImages(true);
}

TEST(ImageClicks, ADocumentLinkIsPreviewedAndASecondPreviewReusesTheWindow)
{
    PictureEditor editor("Read [the report](report.pdf) or [the chart](chart.png)\n");
    QHEditorSettings::shared().setShowInlineImages(false);
    // The bytes are no valid PDF, so opening the preview must not depend on the file being
    // readable as one.
    QHTest::writeFile(editor.attachment("report.pdf"), "not really a PDF");
    editor.putPicture("chart.png", { 20, 10 });
    QHEditorTextViewImages &images = editor.view.images();
    // Aims two characters into the given link text, well inside the link rather than at its
    // border.
    const auto pointAt = [&](const QString &text) {
        return editor.view.layoutManager().caretRect(editor.text().indexOf(text) + 2).center();
    };
    ASSERT_TRUE(images.handleDocumentLinkImageClick(pointAt("the report")));
    ASSERT_NE(images.quickLookDialog(), nullptr);
    QDialog *first = images.quickLookDialog();
    // The canonical path has its symbolic links resolved; the expected URL needs the same
    // treatment, or a linked temporary folder would make equal files look different.
    EXPECT_EQ(
        images.quickLookURL(), QUrl::fromLocalFile(QFileInfo(editor.attachment("report.pdf")).canonicalFilePath()));
    images.showQuickLook("chart.png");
    EXPECT_EQ(images.quickLookDialog(), first) << "the open preview shows the new item";
    EXPECT_EQ(first->windowTitle(), "chart.png");
    EXPECT_FALSE(images.handleDocumentLinkImageClick(editor.view.layoutManager().caretRect(1).center()));
    first->close();
    QHEditorSettings::shared().setShowInlineImages(true);
}

TEST(ImageRename, ThePopoverOpenedOnAPictureRenamesItsFileOnApply)
{
    PictureEditor editor("![Sea](3f2a9c1e-0b4d-4e8a-9c7f-1a2b3c4d5e6f.png)\n");
    editor.putPicture("3f2a9c1e-0b4d-4e8a-9c7f-1a2b3c4d5e6f.png", { 8, 8 });
    QHEditorTextViewImages &images = editor.view.images();
    // Position 3 lies inside the Markdown; the editor finds the whole match from there and opens
    // the popover on it.
    images.editImage(3);
    QHImageAttributesPopover *popover = images.attributesPopover();
    ASSERT_NE(popover, nullptr);
    QHImageAttributesForm &form = *popover->form();
    EXPECT_TRUE(labels(form).contains("Caption:")) << "the picture stands alone on its line";
    QLineEdit &name = *form.filenameField();
    // The selection may be made after the popover has opened, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(waitUntil([&] { return name.hasSelectedText(); })) << "a generated name is selected whole";
    EXPECT_EQ(name.selectedText(), "3f2a9c1e-0b4d-4e8a-9c7f-1a2b3c4d5e6f");
    name.setText("sea view");
    form.widthField()->setText("120");
    form.applyTapped();
    // One apply changes three things: the file gets the cleaned name, the Markdown points at it,
    // and the width is written alone because the height was left empty. The caption Sea was not
    // edited and stays.
    EXPECT_EQ(editor.text(), "![Sea | 120](sea_view.png)\n");
    EXPECT_TRUE(QFileInfo::exists(editor.attachment("sea_view.png")));
}
