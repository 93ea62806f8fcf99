// The row preview: a note's picture served from the collection, its script never run, a file
// link followed nowhere, web links handed to the browser; the first 200,000 characters of a long
// note; an outline row's page anchored at its line; Space in the table shows it beside the title
// cell and Escape closes it.

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Rendering/QHPreviewRows.h"
#include "Quillhive/Preview/QHDatabaseRowPreview.h"
#include "tests/DatabaseViews/QHDatabaseTableFixture.h"
#include "tests/support/QHImageColours.h"

#include <QImage>
#include <QProgressBar>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// The comma expression runs the registration while statics are initialised, before main. Qt
// WebEngine takes custom schemes only before the application object exists, so a call in SetUp
// would come too late.
const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

using Preview = QHDatabaseRowPreviewViewController;
using Action = Preview::LinkAction;

// Swaps the preview's two outward hooks for recorders, so no browser starts and a test can read
// which URLs left the page and by which way.
class DatabaseRowPreview : public DatabaseTable {
protected:
    QList<QUrl> opened;
    QList<QUrl> routed;

    void SetUp() override
    {
        DatabaseTable::SetUp();
        // The hooks are static and shared by the whole process, and these lambdas hold this
        // fixture's pointer, so they must not outlive the test.
        Preview::browserOpener() = [this](const QUrl &url) { opened.append(url); };
        Preview::linkRouter() = [this](const QUrl &url) { routed.append(url); };
    }
    void TearDown() override
    {
        // Replaces the recorders with empty functions before the base closes its window, so a late
        // link cannot write to lists that are about to be destroyed.
        Preview::browserOpener() = [](const QUrl &) {};
        Preview::linkRouter() = [](const QUrl &) {};
        DatabaseTable::TearDown();
    }
    // A note file with an index row of its own.
    QUuid addNote(const QString &name, const QByteArray &text)
    {
        QHTest::writeFile(path(name), text);
        const QUuid id = QUuid::createUuid();
        auto context = QHModelContainer::shared().newContext();
        // The index row gets a text that differs from the file's, so a page showing the file
        // cannot be mistaken for one showing the index.
        auto note = QHNote::create(QFileInfo(name).completeBaseName(), QStringLiteral("the index's copy"));
        note->setId(id);
        note->setFileURL(path(name));
        context->insert(note);
        context->save();
        return id;
    }
    // Makes the asynchronous script call look synchronous by pumping events until the callback has
    // stored its value. The script runs in a world of its own: it sees the page's DOM but shares
    // no variables with the page's scripts.
    static QVariant run(QWebEnginePage *page, const QString &script)
    {
        QVariant result;
        bool done = false;
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in void functions.
        // After a timeout the caller gets an invalid QVariant, which toInt turns into 0.
        EXPECT_TRUE(QHEventWait::until([&] { return done; }, 10000));
        return result;
    }
};

} // namespace

TEST(DatabaseRowPreviewLinks, OnlyThePageLoadsAndClickedLinksLeaveByTheirScheme)
{
    const QUrl page(QStringLiteral("quillhive-asset:///?page=row"));
    struct Case {
        const char *url;
        bool click;
        Action action;
    };
    for (const Case &c : {
             // The page's own URL loads without a click, and a fragment of it still counts as the
             // same page. Another file of the same scheme, such as other.png, is refused as a
             // navigation even when clicked.
             Case { "quillhive-asset:///?page=row", false, Action::load },
             Case { "quillhive-asset:///?page=row#section", true, Action::load },
             Case { "https://example.com/", true, Action::openInBrowser },
             Case { "http://example.com/", true, Action::openInBrowser },
             Case { "mailto:ann@example.com", true, Action::openInBrowser },
             Case { "quillhive://open?id=6A1C0E52-3B0D-4C3A-9D59-0A1B2C3D4E01", true, Action::route },
             Case { "file:///etc/hostname", true, Action::refuse },
             Case { "https://example.com/", false, Action::refuse },
             Case { "quillhive-asset:///other.png", true, Action::refuse },
             Case { "javascript:alert(1)", true, Action::refuse },
             Case { "data:text/html,hi", true, Action::refuse },
         })
        EXPECT_EQ(Preview::linkAction(QUrl(QString::fromUtf8(c.url)), c.click, page), c.action) << c.url;
}

TEST_F(DatabaseRowPreview, ANotesPictureShowsItsScriptDoesNotRunAndAFileLinkOpensNothing)
{
    // One flat colour and a known width give two separate proofs later: the DOM must report 120,
    // and the screen must hold red pixels.
    QImage red(120, 120, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QDir().mkpath(path(".attachments"));
    ASSERT_TRUE(red.save(path(".attachments/red.png")));
    // The text tries two ways to run script, an element and an error handler on a picture that
    // does not exist. Either one would turn the title into "ran".
    const QUuid id = addNote("Pictured.md",
        "# Pictured\n\n![red](red.png)\n\n<script>document.title = 'ran';</script>\n\n"
        "<img src=\"missing.png\" onerror=\"document.title = 'ran'\">\n\n"
        "[host](file:///etc/hostname) and [site](https://example.com/)\n");
    const QString attachments = path(".attachments");
    // The lambda keeps its own copy of the folder path and so does not depend on the fixture.
    Preview preview(Preview::Source::note(id), [attachments] { return attachments; });
    preview.resize(520, 640);
    preview.show();
    ASSERT_TRUE(QHEventWait::until([&] { return preview.isLoaded(); }, 30000));
    EXPECT_TRUE(preview.page().contains("Content-Security-Policy"));
    EXPECT_TRUE(preview.page().contains("src=\"quillhive-asset:///red.png\""));
    EXPECT_FALSE(preview.spinner()->isVisible());
    QWebEnginePage *page = preview.webView()->page();
    // The chain yields nothing usable until the image exists and has finished loading, which toInt
    // reads as 0. After that it yields the natural width, 120.
    ASSERT_TRUE(QHEventWait::until([&] { return run(page, "document.images[0] && document.images[0].complete && document.images[0].naturalWidth").toInt() == 120; }, 10000));
    bool seen = false;
    ASSERT_TRUE(QHEventWait::until([&] {
        // Loading and painting are separate steps, so the widget is grabbed again on each pass
        // until the colour turns up.
        seen = qhImageHasColour(preview.webView()->grab().toImage(), QColor(255, 0, 0), 30);
        return seen;
    }, 10000)) << "the picture's pixels are on screen";
    // The title is asked of Qt's page object and then of the DOM itself, as the first is only told
    // of changes and could lag behind.
    EXPECT_NE(page->title(), "ran");
    EXPECT_NE(run(page, "document.title").toString(), "ran");

    const QUrl shown = page->url();
    run(page, "document.querySelector('a[href^=\"file:\"]').click(); true");
    // A fixed wait, since nothing should happen and there is no condition to wait for. It gives a
    // wrong navigation time to show.
    QHEventWait::wait(300);
    EXPECT_EQ(page->url(), shown) << "the file link is not followed inside";
    EXPECT_TRUE(opened.isEmpty());
    run(page, "document.querySelector('a[href^=\"https:\"]').click(); true");
    ASSERT_TRUE(QHEventWait::until([&] { return !opened.isEmpty(); }, 5000));
    // Comparing the whole list also proves that the earlier file link never reached the browser
    // hook.
    EXPECT_EQ(opened, QList<QUrl> { QUrl("https://example.com/") });
    EXPECT_EQ(page->url(), shown);
}

// Calls the text builder directly, with no page. The source says what kind of thing is shown, the
// path says where to read it, and the last argument is used when a note's file cannot be.
TEST_F(DatabaseRowPreview, ALongNoteShowsItsFirstCharactersAndABrokenOneTheIndexCopy)
{
    // Plain ASCII, so 300,000 bytes are 300,000 characters and the cut at 200,000 can be read off
    // the size.
    const QByteArray longText = QByteArray(300000, 'x');
    QHTest::writeFile(path("Long.md"), longText);
    const Preview::Source note = Preview::Source::note(QUuid::createUuid());
    EXPECT_EQ(Preview::markdown(note, path("Long.md"), "fallback").size(), 200000);
    // The bytes ff and fe never occur in UTF-8. One bad sequence rejects the whole file: the
    // readable start is not shown, and the index's copy takes its place.
    QHTest::writeFile(path("Broken.md"), QByteArray("valid then \xff\xfe"));
    EXPECT_EQ(Preview::markdown(note, path("Broken.md"), "fallback"), "fallback");
    EXPECT_EQ(Preview::markdown(note, path("Gone.md"), "fallback"), "fallback");
    EXPECT_EQ(Preview::markdown(note, std::nullopt, "fallback"), "fallback");

    const QString outline = QHTest::fixturePath("DatabaseViews/outlines/Home.bike");
    const QString anchored = Preview::markdown(Preview::Source::bikeRow(outline, 4), outline, QString());
    const QStringList lines = anchored.split(u'\n');
    ASSERT_GT(lines.size(), 4);
    EXPECT_TRUE(lines[4].contains(QHPreviewAnchor::id)) << anchored.toStdString();
    // Exactly one anchor, as an element id must be unique in a page for a jump to it to be well
    // defined.
    EXPECT_EQ(anchored.count(QHPreviewAnchor::id), 1);
    EXPECT_FALSE(Preview::markdown(Preview::Source::bikeRow(outline, std::nullopt), outline, QString())
                     .contains(QHPreviewAnchor::id));
    EXPECT_EQ(Preview::markdown(Preview::Source::bikeRow(path("gone.bike"), 1), path("gone.bike"), QString()), "");
}

TEST_F(DatabaseRowPreview, SpaceOnTheTitleColumnShowsThePreviewBesideTheRowAndEscapeClosesIt)
{
    Window *window = showWindow(tableView());
    ASSERT_TRUE(window);
    QHNativeDatabaseViewController *table = window->contentVC();
    table->selectRow(rowOf(table, "Plan"), true);
    // The key goes to the main table although the title cells live in another one; the main table
    // takes the keys for both.
    QTest::keyClick(table->mainTable(), Qt::Key_Space);
    QHPopover *popover = table->activePreviewPopover();
    ASSERT_TRUE(popover);
    auto *preview = qobject_cast<Preview *>(popover->contentWidget());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->source.noteID, QUuid("6A1C0E52-3B0D-4C3A-9D59-0A1B2C3D4E01"));
    EXPECT_EQ(popover->contentSize(), QSize(520, 640));
    EXPECT_EQ(popover->behavior(), QHPopover::Behavior::semitransient);
    ASSERT_TRUE(QHEventWait::until([&] { return preview->isLoaded(); }, 30000));
    EXPECT_TRUE(preview->page().contains("The plan for spring."));
    // Sent to the table, not to the popover, so the table itself must close the preview. The next
    // check does not wait, so the closing must be done before the key press returns.
    QTest::keyClick(table->mainTable(), Qt::Key_Escape);
    EXPECT_FALSE(table->activePreviewPopover());
    EXPECT_TRUE(window->isVisible()) << "Escape closed the preview, not the window";
}
