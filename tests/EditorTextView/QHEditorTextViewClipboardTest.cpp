// Copy, cut and paste through the real clipboard, pasted and dropped files and pictures stored in
// a temporary collection's attachments folder, and the link editor driven through a fake popover.

#include "QHEditorTextViewTestSupport.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHBikedPackageAssets.h"
#include "Quillhive/EditorTextView/QHLinkEditorPresenter.h"
#include "QHPlatform/QHUnicode.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>

using namespace QHEditorTextViewTest;

namespace {

// The first type is preferred over HTML and plain text on paste. The second carries a link to the
// copied row or note, and is written only if the note has an id.
const QString kMarkdownType = QStringLiteral("application/x-com.quillhive.markdown");
const QString kDeepLinkType = QStringLiteral("application/x-com.quillhive.deeplink");

// Gives an empty string when the type is absent, so a test for absence has to ask hasFormat
// instead.
QString clipboardData(const QString &type)
{
    return QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data(type));
}

// Replaces the whole clipboard. Plain text and HTML go through Qt's own setters, other types as
// UTF-8 bytes. An empty map with an image gives a clipboard that holds just the picture.
void setClipboard(const QMap<QString, QString> &types, const QImage &image = {})
{
    auto *mime = new QMimeData;
    for (auto it = types.begin(); it != types.end(); ++it) {
        if (it.key() == QStringLiteral("text/plain"))
            mime->setText(it.value());
        else if (it.key() == QStringLiteral("text/html"))
            mime->setHtml(it.value());
        else
            mime->setData(it.key(), it.value().toUtf8());
    }
    // A null image is left out, so that a text clipboard doesn't claim to hold a picture.
    if (!image.isNull())
        mime->setImageData(image);
    // The clipboard takes ownership of the data, so it isn't deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

// The note in the active collection, so that attachments land in its folder.
struct AttachingEditor : OpenEditor {
    explicit AttachingEditor(const QString &text)
        : OpenEditor(text)
    {
        QHCollectionStore::shared().setActive(collection.record.id);
    }
    // Sorted by name, not by the order in which the files were stored.
    QStringList attachments() const
    {
        return QDir(QHAttachmentManager::shared().attachmentsDirectory()).entryList(QDir::Files, QDir::Name);
    }
    // The alerts the view put up, closed after reading.
    QStringList takeAlerts()
    {
        QStringList texts;
        // findChildren returns a list of its own, so boxes can be deleted inside the loop.
        // Deleting them at once means the next call reports only alerts raised since.
        for (QMessageBox *box : view.findChildren<QMessageBox *>()) {
            // The bar separates title from explanation, so one string can be checked for both.
            texts.append(box->text() + u'|' + box->informativeText());
            box->close();
            delete box;
        }
        return texts;
    }
    // Drops the files on the line that holds the given character, by sending the view the events
    // that a real drag would produce.
    void drop(const QStringList &paths, qsizetype at)
    {
        auto *mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime->setUrls(urls);
        // The start of the line holding the character, as a point of the viewport.
        view.layoutManager().ensureLayout(QRectF(0, 0, 2000, 100000));
        // The layout has been made up to here first, since the line's rectangle is needed to find
        // the point.
        const QRectF line = view.layoutManager().lineFragment(at).rect;
        // Takes the middle of the line from layout to viewport coordinates: the layout's own
        // origin is subtracted, the view's is added, and the scrolled distance comes off.
        const QPointF where = QPointF(0, line.center().y()) - view.layoutManager().textContainerOrigin()
            + view.textContainerOrigin() - QPointF(0, view.verticalScrollBar()->value());
        // A drag enters before it drops, and both events go to the viewport, which receives the
        // drag events of a scrolling view.
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDropEvent dropEvent(where, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &dropEvent);
        // The events only borrow the data, unlike the clipboard, so it is deleted here.
        delete mime;
    }
    // Writes sixteen bytes and then sets the wanted size, so a file of ten million bytes needs no
    // such buffer. The content is never a real picture, even in a file named .png; what matters in
    // these tests is name and size.
    QString fileInTemp(const QString &name, qint64 size = 16)
    {
        const QString path = QDir(sources.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(16, 'x'));
        file.resize(size);
        return path;
    }
    // Removed along with the editor, so the source files are there for as long as a test can paste
    // or drop them.
    QTemporaryDir sources;
};

} // namespace

// Follows one note through a copy from a task row, a copy of plain list rows, a paste of those
// rows and a copy without a note id.
TEST(QHEditorTextViewClipboard, CopyCarriesMarkdownPlainTextAndTheDeepLink)
{
    OpenEditor editor(QStringLiteral("intro\n- [ ] call Ann\n- top\n\t- mid\n\t\t- deep\n"));
    const QUuid noteID = QUuid::createUuid();
    editor.document->noteID = noteID;
    const QString text = editor.text();

    editor.view.setSelectedRange({ text.indexOf(QStringLiteral("call")), 4 });
    editor.view.copy();
    // The link must carry the id that the view gives for the task's paragraph. Both ids are
    // written in upper case and without braces.
    const QUuid taskID = *editor.view.paragraphID(text.indexOf(QStringLiteral("call")));
    EXPECT_EQ(clipboardData(kMarkdownType), QStringLiteral("call"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("call"));
    EXPECT_EQ(clipboardData(kDeepLinkType),
        QStringLiteral("quillhive://task?id=%1&note=%2")
            .arg(taskID.toString(QUuid::WithoutBraces).toUpper(), noteID.toString(QUuid::WithoutBraces).toUpper()));

    // Any other row links to the note; indentation leaves as four spaces per tab.
    const qsizetype deep = text.indexOf(QStringLiteral("- top"));
    // From "- top" to the end, a stretch with no task in it, so the link is to the note.
    editor.view.setSelectedRange({ deep, text.size() - deep });
    editor.view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("- top\n    - mid\n        - deep\n"));
    EXPECT_EQ(clipboardData(kDeepLinkType),
        QStringLiteral("quillhive://open?id=") + noteID.toString(QUuid::WithoutBraces).toUpper());

    // Pasting it back gives the tabs again; copy left the selection alone.
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { deep, text.size() - deep }));
    // The caret goes to the end, so that the paste adds to the text and doesn't replace the
    // selected rows.
    editor.view.setSelectedRange({ editor.text().size(), 0 });
    editor.view.paste();
    EXPECT_EQ(editor.text(), text + QStringLiteral("- top\n\t- mid\n\t\t- deep\n"));

    // A note without an id writes only the text types.
    editor.document->noteID.reset();
    editor.view.setSelectedRange({ 0, 5 });
    editor.view.copy();
    // Asks for the format itself, because reading an absent type would look like an empty link.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(kDeepLinkType));
    EXPECT_EQ(clipboardData(kMarkdownType), QStringLiteral("intro"));
}

TEST(QHEditorTextViewClipboard, CopyWidensToWholeTablesAndTakesFoldedChildren)
{
    const QString table = QStringLiteral("| a | b |\n| - | - |\n| 1 | 2 |\n");
    OpenEditor editor(QStringLiteral("intro\n\n") + table + QStringLiteral("\nafter\n"));
    const QString text = editor.text();
    // A range is a location and a length. "intro" is at 0 and "b |" at 13, so these 13 characters
    // end in the middle of the table's header row.
    const QHRange partial { text.indexOf(QStringLiteral("intro")), text.indexOf(QStringLiteral("b |")) };
    editor.view.setSelectedRange(partial);
    editor.view.copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(table)) << QGuiApplication::clipboard()->text().toStdString();
    // Only what is copied is widened; the selection stays as it was made.
    EXPECT_EQ(editor.view.selectedRange(), partial);

    // Cut of the same range removes the whole table.
    editor.view.cut();
    EXPECT_FALSE(editor.text().contains(QStringLiteral("| 1 | 2 |"))) << editor.text().toStdString();
    EXPECT_TRUE(editor.text().contains(QStringLiteral("after")));

    OpenEditor folded(QStringLiteral("# Head\nchild\n# Next\n"));
    folded.view.setSelectedRange({ 2, 0 });
    // Folding takes "child" out of the view's text, so a copy must fetch it from the model.
    folded.model->core()->toggleFold({ 2, 0 });
    ASSERT_EQ(folded.text(), QStringLiteral("# Head\n# Next\n"));
    // Seven characters are the whole row "# Head" with its line end, so the folded child comes
    // along. The four characters further down cover part of the row and bring nothing extra.
    folded.view.setSelectedRange({ 0, 7 });
    folded.view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("# Head\nchild\n"));
    folded.view.setSelectedRange({ 0, 4 });
    folded.view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("# He"));
}

TEST(QHEditorTextViewClipboard, CutAndCopyOfAnEmptySelectionChangeNothing)
{
    OpenEditor editor(QStringLiteral("one\n"));
    // Known text is put there first, so that a copy of nothing would show up by overwriting it.
    setClipboard({ { QStringLiteral("text/plain"), QStringLiteral("before") } });
    editor.view.setSelectedRange({ 1, 0 });
    editor.view.copy();
    editor.view.cut();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(editor.text(), QStringLiteral("one\n"));
}

TEST(QHEditorTextViewClipboard, PastePrefersOurMarkdownThenHTMLThenPlainText)
{
    const QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><!--StartFragment-->"
                                        "<ul><li>A</li></ul><!--EndFragment--></body></html>");
    struct Case {
        QMap<QString, QString> types;
        QString expected;
    };
    // From the richest clipboard to the poorest, each row lacks the type that won before it. Empty
    // HTML counts as none, so the plain text is used. In the last row the CR LF pair, the lone CR
    // and the line separator all become line feeds, the no-break space becomes a space, and four
    // leading spaces become a tab.
    const QList<Case> cases = {
        { { { kMarkdownType, QStringLiteral("**ours**") }, { QStringLiteral("text/html"), html },
              { QStringLiteral("text/plain"), QStringLiteral("plain") } },
            QStringLiteral("**ours**") },
        { { { QStringLiteral("text/html"), html }, { QStringLiteral("text/plain"), QStringLiteral("plain") } },
            QStringLiteral("- A") },
        { { { QStringLiteral("text/html"), QString() }, { QStringLiteral("text/plain"), QStringLiteral("plain") } },
            QStringLiteral("plain") },
        { { { QStringLiteral("text/plain"), QStringLiteral("a\r\nb\rc\u2028d\u00a0e\n- f\n    - g") } },
            QStringLiteral("a\nb\nc\nd e\n- f\n\t- g") },
    };
    for (const Case &c : cases) {
        // A new editor for each case, so that no text is left from the one before.
        OpenEditor editor(QString {});
        setClipboard(c.types);
        editor.view.paste();
        // Trimmed, because this test is about which type is used and not about line ends around
        // the pasted text.
        EXPECT_EQ(QHUnicode::trimmedWhitespaceAndNewlines(editor.text()), c.expected);
    }
}

TEST(QHEditorTextViewClipboard, PasteOfATableCodeAndTableRows)
{
    const QString table = QStringLiteral("| a | b |\n| - | - |\n| 1 | 2 |");
    OpenEditor editor(QStringLiteral("intro\n"));
    // The caret stands inside "intro", yet the word must stay whole: the table has to go on lines
    // of its own.
    editor.view.setSelectedRange({ 2, 0 });
    setClipboard({ { QStringLiteral("text/plain"), table } });
    editor.view.paste();
    const QString after = editor.text();
    EXPECT_TRUE(after.contains(table + u'\n')) << after.toStdString();
    EXPECT_TRUE(after.startsWith(QStringLiteral("intro\n"))) << after.toStdString();
    // The last row is nine characters long, so the caret has to be at its end or beyond.
    EXPECT_GE(editor.view.selectedRange().location, after.indexOf(QStringLiteral("| 1 | 2 |")) + 9);
    EXPECT_EQ(editor.view.selectedRange().length, 0);

    // Into a table row: a beep and nothing else.
    QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
    // Two characters on from the row's start, the caret is in the first cell.
    editor.view.setSelectedRange({ after.indexOf(QStringLiteral("| 1")) + 2, 0 });
    editor.view.paste();
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(editor.text(), after);

    // In a code block the text goes in as it is, but for its line ends.
    OpenEditor code(QStringLiteral("```\nx\n```\n"));
    // "```" and its line end take up 0 to 3, and "x" is at 4, so the caret at 5 is just behind it.
    code.view.setSelectedRange({ 5, 0 });
    setClipboard({ { QStringLiteral("text/plain"), QStringLiteral("    a\u00a0b\r\n") } });
    code.view.paste();
    // The four spaces and the no-break space are kept here, though a paste outside code would
    // change both. Only CR LF becomes a line feed; the blank line comes from the one that already
    // ended "x".
    EXPECT_EQ(code.text(), QStringLiteral("```\nx    a\u00a0b\n\n```\n"));
}

TEST(QHEditorTextViewClipboard, PastedPictureIsStoredAndReferencedAndTextWins)
{
    AttachingEditor editor(QStringLiteral("intro\n"));
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);

    // Text and picture are both on offer. The text goes in, and no file may be stored for the
    // picture.
    setClipboard({ { QStringLiteral("text/plain"), QStringLiteral("caption") } }, image);
    editor.view.paste();
    EXPECT_EQ(editor.text(), QStringLiteral("intro\ncaption"));
    EXPECT_TRUE(editor.attachments().isEmpty());

    editor.view.setSelectedRange({ editor.text().size(), 0 });
    // Starts a new line, so that the picture's reference stands by itself.
    editor.view.insertText(QStringLiteral("\n"));
    setClipboard({}, image);
    editor.view.paste();
    ASSERT_EQ(editor.attachments(), QStringList { QStringLiteral("Note_1.png") });
    EXPECT_EQ(editor.text(), QStringLiteral("intro\ncaption\n![](Note_1.png)\n"));
    // Reading the file back shows that a real picture was written and not just a file of that
    // name.
    EXPECT_FALSE(QImage(QDir(QHAttachmentManager::shared().attachmentsDirectory()).filePath(QStringLiteral("Note_1.png")))
                     .isNull());
}

TEST(QHEditorTextViewClipboard, PastedFilesAreCopiedInOrder)
{
    AttachingEditor editor(QString {});
    auto *mime = new QMimeData;
    // The document comes before the picture, and the inserted lines must keep that order.
    mime->setUrls({ QUrl::fromLocalFile(editor.fileInTemp(QStringLiteral("Trip plan.pdf"))),
        QUrl::fromLocalFile(editor.fileInTemp(QStringLiteral("b.png"))) });
    QGuiApplication::clipboard()->setMimeData(mime);
    editor.view.paste();
    // The space in the name becomes an underscore in both the file and its link. A PDF gets a link
    // with its name as the text, a picture an image reference with empty text.
    EXPECT_EQ(editor.text(), QStringLiteral("[Trip_plan.pdf](Trip_plan.pdf)\n![](b.png)\n"));
    // This order comes from sorting by name, where the capital T goes before the small b.
    EXPECT_EQ(editor.attachments(), (QStringList { QStringLiteral("Trip_plan.pdf"), QStringLiteral("b.png") }));
}

TEST(QHEditorTextViewClipboard, DropsAttachRefuseOrReportFailures)
{
    AttachingEditor editor(QStringLiteral("first\nsecond\n"));
    // "fir" is selected to show that a drop goes to the line under the pointer and doesn't replace
    // the selection.
    editor.view.setSelectedRange({ 0, 3 });
    // Character 6 starts "second", so the link goes in before that line. The film is passed over
    // without an alert, because the other file could be attached.
    editor.drop({ editor.fileInTemp(QStringLiteral("notes.pdf")), editor.fileInTemp(QStringLiteral("clip.mov")) }, 6);
    EXPECT_EQ(editor.text(), QStringLiteral("first\n[notes.pdf](notes.pdf)\nsecond\n"));
    EXPECT_TRUE(editor.takeAlerts().isEmpty());

    const QString before = editor.text();
    // With nothing else to attach, the same film now raises an alert and leaves the text alone.
    editor.drop({ editor.fileInTemp(QStringLiteral("clip.mov")) }, 0);
    EXPECT_EQ(editor.text(), before);
    const QStringList alerts = editor.takeAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith(
        QStringLiteral("Can't Attach “clip.mov”|Quillhive doesn't attach .mov files.\n\nImages: ")))
        << alerts.first().toStdString();
    EXPECT_TRUE(alerts.first().endsWith(QStringLiteral("a recording would dominate a synced collection.")));

    // Two refused files share one alert. Their endings are given in small letters and sorted, so
    // "a.MOV" and "b.mkv" are named as ".mkv, .mov".
    editor.drop({ editor.fileInTemp(QStringLiteral("a.MOV")), editor.fileInTemp(QStringLiteral("b.mkv")) }, 0);
    const QStringList two = editor.takeAlerts();
    ASSERT_EQ(two.size(), 1);
    EXPECT_TRUE(two.first().startsWith(QStringLiteral("Can't Attach These 2 Files|Quillhive doesn't attach .mkv, .mov files.")));

    // A Markdown file is neither attached nor refused.
    editor.drop({ editor.fileInTemp(QStringLiteral("other.md")) }, 0);
    EXPECT_EQ(editor.text(), before);
    EXPECT_TRUE(editor.takeAlerts().isEmpty());

    // One file too large: the other is still inserted, the alert names the large one.
    editor.drop({ editor.fileInTemp(QStringLiteral("big.png"), 10'000'001), editor.fileInTemp(QStringLiteral("ok.png")) },
        0);
    // The large file is one byte over ten million. The reference for the other goes in at the
    // start of the text, as the drop was on the first line.
    EXPECT_TRUE(editor.text().startsWith(QStringLiteral("![](ok.png)\nfirst\n"))) << editor.text().toStdString();
    const QStringList failures = editor.takeAlerts();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("Couldn't Attach File|big.png — "))) << failures.first().toStdString();
}

namespace {

// Stands in for the store of an outline package. It writes no files, but notes each name with its
// package and hands out numbered asset names.
struct FakePackageAssets : QHBikedPackageAssets {
    QString addAsset(const QString &file, const QString &package, qint64 maxSize) override
    {
        stored.append(QFileInfo(file).fileName() + u'@' + QFileInfo(package).fileName());
        EXPECT_EQ(maxSize, 10'000'000);
        // Counted after the entry is added, so the first asset is number 1.
        return QStringLiteral("asset-%1.png").arg(stored.size());
    }
    QString addAsset(const QByteArray &data, const QString &name, const QString &package, qint64) override
    {
        // A pasted picture has no file behind it, so it arrives as bytes, and those must decode as
        // PNG.
        EXPECT_FALSE(QImage::fromData(data, "PNG").isNull());
        stored.append(name + u'@' + QFileInfo(package).fileName());
        return QStringLiteral("asset-%1.png").arg(stored.size());
    }
    QString markdownReference(const QString &asset, const QString &originalName) const override
    {
        // Puts the original name in the brackets, which makes these references easy to tell from
        // the empty ones that attachments get.
        return QStringLiteral("![") + originalName + QStringLiteral("](") + asset + u')';
    }
    QStringList stored;
};

} // namespace

TEST(QHEditorTextViewClipboard, InAnOutlinePackageFilesAndPicturesBecomeAssets)
{
    FakePackageAssets package;
    // The view finds the store through this shared pointer, which doesn't own it, so it must be
    // cleared before the local object goes.
    QHBikedPackageAssets::setShared(&package);
    AttachingEditor editor(QString {});
    // This flag sends files and pictures to the package, even though the note's own file is still
    // called Note.md.
    editor.document->isBikedPackage = true;
    auto *mime = new QMimeData;
    mime->setUrls({ QUrl::fromLocalFile(editor.fileInTemp(QStringLiteral("a.png"))) });
    QGuiApplication::clipboard()->setMimeData(mime);
    editor.view.paste();
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    setClipboard({}, image);
    editor.view.paste();
    // The numbers run on across both ways in: the pasted file is asset-1, the picture from the
    // clipboard asset-2.
    EXPECT_EQ(editor.text(), QStringLiteral("![a.png](asset-1.png)\n![Note_1.png](asset-2.png)\n"));
    EXPECT_EQ(package.stored, (QStringList { QStringLiteral("a.png@Note.md"), QStringLiteral("Note_1.png@Note.md") }));
    // Nothing may also end up in the collection's attachments folder.
    EXPECT_TRUE(editor.attachments().isEmpty());
    QHBikedPackageAssets::setShared(nullptr);
}

namespace {

// Shows nothing and keeps the request, so that a test can play the user by calling onSave or
// onRemove itself.
struct FakeLinkPopover : QHLinkEditorPresenter {
    void present(QWidget *, const QRectF &anchor, const QHLinkEditorRequest &shown) override
    {
        request = shown;
        anchors.append(anchor);
    }
    // Empty until present is called, which is how a test tells that the editor did not open.
    std::optional<QHLinkEditorRequest> request;
    QList<QRectF> anchors;
};

} // namespace

TEST(QHEditorTextViewClipboard, LinkEditorInsertsEditsAndRemovesLinks)
{
    FakeLinkPopover popover;
    QHEditorTextView::setLinkEditorPresenter(&popover);
    struct Case {
        QString text;
        QHRange selection;
        QString title;
        QString url;
        QString expected;
        QString shownTitle;
        QString shownURL;
    };
    const QList<Case> cases = {
        { QStringLiteral("Quillhive rocks\n"), { 0, 9 }, QStringLiteral("Quillhive"), QStringLiteral("https://example.org"),
            QStringLiteral("[Quillhive](https://example.org) rocks\n"), QStringLiteral("Quillhive"), QString() },
        { QStringLiteral("see [docs](guide) now\n"), { 6, 0 }, QStringLiteral("docs"), QStringLiteral("guide"),
            QStringLiteral("see [docs](https://guide) now\n"), QStringLiteral("docs"), QStringLiteral("guide") },
        { QStringLiteral("see [docs](guide) now\n"), { 17, 0 }, QStringLiteral(" docs "), QString(),
            QStringLiteral("see docs now\n"), QStringLiteral("docs"), QStringLiteral("guide") },
        { QStringLiteral("x\n"), { 1, 0 }, QString(), QStringLiteral("mailto:a@b.c"),
            QStringLiteral("x[mailto:a@b.c](mailto:a@b.c)\n"), QString(), QString() },
        { QStringLiteral("x\n"), { 1, 0 }, QStringLiteral("m"), QStringLiteral("Mailto:a@b.c"),
            QStringLiteral("x[m](https://Mailto:a@b.c)\n"), QString(), QString() },
    };
    for (const Case &c : cases) {
        OpenEditor editor(c.text);
        // Cleared so that the request from the previous case can't pass for this one.
        popover.request.reset();
        editor.view.setSelectedRange(c.selection);
        editor.view.showLinkEditor();
        // Has to stop the test on failure, since the next lines read the request.
        ASSERT_TRUE(popover.request) << c.text.toStdString();
        EXPECT_EQ(popover.request->initialTitle, c.shownTitle);
        EXPECT_EQ(popover.request->initialURL, c.shownURL);
        popover.request->onSave(c.title, c.url);
        EXPECT_EQ(editor.text(), c.expected);
        EXPECT_EQ(editor.view.selectedRange().length, 0);
    }

    // Remove gives the link's text back; a link in a code block only beeps.
    OpenEditor editor(QStringLiteral("a [b](c) d\n```\n[e](f)\n```\n"));
    editor.view.setSelectedRange({ 3, 0 });
    editor.view.showLinkEditor();
    // The caret at 3 is on the "b" of the link, so the request must be for an existing link and
    // must offer its removal.
    ASSERT_TRUE(popover.request && popover.request->isEditingExisting);
    popover.request->onRemove();
    EXPECT_EQ(editor.text(), QStringLiteral("a b d\n```\n[e](f)\n```\n"));
    // "[b](c)" has shrunk to "b", and the caret stands just behind it.
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 3, 0 }));
    popover.request.reset();
    QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
    editor.view.setSelectedRange({ editor.text().indexOf(QStringLiteral("[e]")) + 1, 0 });
    editor.view.showLinkEditor();
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_FALSE(popover.request);
    // The presenter is shared by all views and is a local here, so it must be unset before the
    // test ends.
    QHEditorTextView::setLinkEditorPresenter(nullptr);
}

TEST(QHEditorTextViewClipboard, PasteFuzzKeepsTheNoteValidAndUndoable)
{
    // A fixed seed gives the same rounds on each run, so a failure can be repeated.
    QRandomGenerator random(44);
    // Unclosed tags, table and code marks, line ends and an emoji, which takes two UTF-16 units,
    // so that random joins give broken markup as well as whole.
    const QStringList pieces = { QStringLiteral("<ul><li>"), QStringLiteral("</li>"), QStringLiteral("<table><tr><td>"),
        QStringLiteral("| a |\n| - |\n"), QStringLiteral("```\n"), QStringLiteral("\r\n"), QStringLiteral("\t"),
        QStringLiteral("\u00a0"), QStringLiteral("\U0001F600"), QStringLiteral("<a href=\"x\">"), QStringLiteral("- [ ] "),
        QStringLiteral("<b>"), QStringLiteral("&amp;"), QStringLiteral("<!--"), QStringLiteral("x") };
    for (int round = 0; round < 60; ++round) {
        OpenEditor editor(QStringLiteral("- one\n\ttwo\n```\ncode\n```\n"));
        const QString before = editor.text();
        QString text;
        for (int i = 0; i < 12; ++i)
            text += pieces[random.bounded(pieces.size())];
        // Odd rounds offer the text as HTML and even ones as plain text, so both ways of pasting
        // are tried.
        setClipboard({ { round % 2 ? QStringLiteral("text/html") : QStringLiteral("text/plain"), text } });
        // The bound is one past the length, so the caret can also land at the very end. It can
        // fall in the list, in the code block or on its fences.
        editor.view.setSelectedRange({ random.bounded(before.size() + 1), 0 });
        editor.view.paste();
        const QString after = editor.text();
        // Checks that no character was cut in half: a high surrogate must be followed by a low
        // one, which the inner step then skips, and a low one met by itself fails.
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (after[i].isHighSurrogate())
                ASSERT_TRUE(i + 1 < after.size() && after[++i].isLowSurrogate()) << text.toStdString();
            else
                ASSERT_FALSE(after[i].isLowSurrogate()) << text.toStdString();
        }
        // A paste may take more than one undo step, so all of them are undone before the text is
        // compared with the start.
        while (editor.undo().canUndo())
            editor.undo().undo();
        EXPECT_EQ(editor.text(), before) << text.toStdString();
    }
}
