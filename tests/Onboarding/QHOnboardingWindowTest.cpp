/*
 * Exercises onboarding from the choice of pages to the flag that marks it as seen. Page choice and
 * media addresses are static functions checked without a window. The other tests build a window,
 * hand it pages through setPages and show it; those that query the page wait for the web view
 * first and then run script in it. Each test has its own settings file in a temporary folder, so a
 * flag set by one test is not seen by another.
 */
#include "Quillhive/Onboarding/QHOnboardingWindowController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHLoopbackServer.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

using P = QHOnboardingPlatform;

// The id doubles as the title, and P::all keeps the platform filter from dropping the page. With
// no images given, the images field stays as the type sets it up.
QHOnboardingPage page(const QString &id, const QString &markdown = QStringLiteral("# Page"),
    std::optional<QString> minVersion = std::nullopt, const QList<QHOnboardingImage> &images = {})
{
    QHOnboardingPage made;
    made.id = id;
    made.title = id;
    made.markdown = markdown;
    made.platforms = { P::all };
    made.minAppVersion = minVersion;
    if (!images.isEmpty())
        made.images = images;
    return made;
}

QHOnboardingImage image(const QString &url)
{
    QHOnboardingImage made;
    made.url = url;
    return made;
}

// A one-pixel PNG that loads, and bytes that no picture reader takes.
const QString goodPicture = QStringLiteral(
    "data:image/"
    "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
const QString brokenPicture = QStringLiteral("data:image/png;base64,AAAA");

class Onboarding : public ::testing::Test {
protected:
    Onboarding()
        : defaults(dir.filePath(QStringLiteral("settings.json")))
    {
    }

    std::unique_ptr<QHOnboardingWindowController> makeWindow()
    {
        auto window = std::make_unique<QHOnboardingWindowController>(defaults, false);
        // The unique_ptr owns the window, and tests still query it after it closes. Deleting on
        // close would leave them a dangling pointer and lead to a second delete.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }

    // Call this after show: a window that is not visible ends the wait at once. That same
    // condition keeps a window that closes early from holding the test for the full 60 seconds.
    static bool waitForLoad(QHOnboardingWindowController &window)
    {
        return QHEventWait::until([&] { return window.webView()->isVisible() || !window.isVisible(); }, 60000);
    }

    // runJavaScript answers later through a callback, so a local event loop runs until the value
    // arrives. After 30 seconds the timer ends the loop and an invalid QVariant comes back, which
    // converts to 0, false or an empty string.
    static QVariant run(QHOnboardingWindowController &window, const QString &script)
    {
        QEventLoop loop;
        QVariant result;
        window.webView()->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    // Must stay declared before defaults: members are built in this order, and the settings path
    // is made from the folder.
    QTemporaryDir dir;
    QHUserDefaults defaults;
};

} // namespace

TEST_F(Onboarding, PagesForANewerVersionGiveTheBuiltInPages)
{
    QHOnboardingManifest manifest;
    // Versions compare part by part as numbers: 10 is above 9, so 1.9 is too old for this page. As
    // plain text "1.10" would sort before "1.9" and the page would be shown.
    manifest.pages = { page(QStringLiteral("new"), QStringLiteral("# New"), QStringLiteral("1.10")) };
    const QList<QHOnboardingPage> pages = QHOnboardingWindowController::choosePages(manifest, QStringLiteral("1.9"));
    ASSERT_EQ(pages.size(), 5);
    EXPECT_EQ(pages.first().id, QStringLiteral("welcome"));
    EXPECT_EQ(pages.last().id, QStringLiteral("get-started-linux"));
    for (const QHOnboardingPage &builtIn : pages)
        EXPECT_TRUE(builtIn.markdown.startsWith(QStringLiteral("# ") + builtIn.title)) << builtIn.id.toStdString();
    // The same page on 1.10 is the manifest's own; pages for other systems are not shown here.
    EXPECT_EQ(QHOnboardingWindowController::choosePages(manifest, QStringLiteral("1.10")).size(), 1);
    QHOnboardingPage mac = page(QStringLiteral("mac"));
    mac.platforms = { P::macOS };
    // The only page is for macOS, so filtering leaves none and the five built-in pages step in.
    EXPECT_EQ(QHOnboardingWindowController::choosePages({ 1, {}, { mac } }, QStringLiteral("1.0")).size(), 5);
    EXPECT_EQ(QHOnboardingPlatformText::fromRawValue(QStringLiteral("linux")), P::linux);
}

TEST_F(Onboarding, MediaAddressesJoinTheBaseAndOnlyHttpsLoads)
{
    struct Case {
        QString address;
        std::optional<QString> base;
        std::optional<QString> expected;
    };
    // A base gives the same result with or without its final slash. An absolute address ignores
    // the base, and a relative one is judged after joining, so an http base makes "a.png"
    // unusable. The picture held in a data address passes unchanged although it is not https.
    const QList<Case> cases {
        { QStringLiteral("media/a.png"), QStringLiteral("https://example.com/onboarding"),
            QStringLiteral("https://example.com/onboarding/media/a.png") },
        { QStringLiteral("media/a.png"), QStringLiteral("https://example.com/onboarding/"),
            QStringLiteral("https://example.com/onboarding/media/a.png") },
        { QStringLiteral("https://cdn.example.org/b.mp4"), QStringLiteral("https://example.com/x"),
            QStringLiteral("https://cdn.example.org/b.mp4") },
        { QStringLiteral("http://example.com/a.png"), QStringLiteral("https://example.com/"), std::nullopt },
        { QStringLiteral("a.png"), QStringLiteral("http://example.com"), std::nullopt },
        { QStringLiteral("a.png"), std::nullopt, std::nullopt },
        { QStringLiteral("file:///etc/passwd"), std::nullopt, std::nullopt },
        { QStringLiteral("javascript:alert(1)"), std::nullopt, std::nullopt },
        { goodPicture, QStringLiteral("https://example.com"), goodPicture },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(QHOnboardingWindowController::mediaURL(c.address, c.base), c.expected);
    }
}

TEST_F(Onboarding, ReturnOnTheLastPageFinishesAndMarksTheOnboardingSeen)
{
    auto window = makeWindow();
    window->setPages({ page(QStringLiteral("one")), page(QStringLiteral("two")) }, std::nullopt);
    // The qualified name calls QWidget's own show, whatever show the controller class declares.
    window->QWidget::show();
    ASSERT_TRUE(waitForLoad(*window));
    EXPECT_FALSE(window->backButton()->isVisible());
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("Next"));
    EXPECT_EQ(window->pageIndicator()->text(), QStringLiteral("1 of 2"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to Quillhive"));

    window->goNext();
    EXPECT_TRUE(window->backButton()->isVisible());
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("Get Started"));
    EXPECT_EQ(window->pageIndicator()->text(), QStringLiteral("2 of 2"));
    // Reaching the last page is not enough; the flag is set only once the user finishes or closes.
    EXPECT_FALSE(defaults.boolForKey(QHOnboardingWindowController::hasSeenOnboardingKey()));

    window->activateWindow();
    // The key goes to the window and not to a button, so the window has to act on Return itself.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(defaults.boolForKey(QHOnboardingWindowController::hasSeenOnboardingKey()));
}

TEST_F(Onboarding, ClosingTheWindowMarksTheOnboardingSeen)
{
    auto window = makeWindow();
    window->setPages({ page(QStringLiteral("one")), page(QStringLiteral("two")) }, std::nullopt);
    window->QWidget::show();
    // Closed on the first of two pages and without waiting for the load: neither reading on nor a
    // finished page is needed for the flag.
    window->close();
    EXPECT_TRUE(defaults.boolForKey(QHOnboardingWindowController::hasSeenOnboardingKey()));
}

TEST_F(Onboarding, RemotePagesLoadNoHttpPictureAndRunNoScriptOfTheirs)
{
    QHTest::LoopbackServer server;
    server.replies.insert(QStringLiteral("/picture.png"),
        { 200, QHTest::pngBytes(QImage(4, 4, QImage::Format_ARGB32)), true, std::nullopt });
    server.replies.insert(QStringLiteral("/inline.png"),
        { 200, QHTest::pngBytes(QImage(4, 4, QImage::Format_ARGB32)), true, std::nullopt });
    // Script is tried as an event attribute and as a script element, the http picture as markdown
    // and as raw HTML. One arg call fills both %1 places.
    const QString markdown = QStringLiteral("# Hostile\n\n<img src=\"x\" onerror=\"document.title='ran'\">\n\n"
                                            "<script>document.title='ran'</script>\n\n![inline](%1)\n\n"
                                            "<img src=\"%1\">\n")
                                 .arg(server.url(QStringLiteral("/inline.png")));
    auto window = makeWindow();
    window->setPages({ page(QStringLiteral("hostile"), markdown, std::nullopt,
                         { image(server.url(QStringLiteral("/picture.png"))), image(goodPicture) }) },
        std::nullopt);
    window->QWidget::show();
    ASSERT_TRUE(waitForLoad(*window));
    // A request that must not happen gives nothing to wait for, so a fixed pause leaves time for
    // it before the hits are read.
    QHEventWait::wait(1500);
    EXPECT_EQ(server.hits.value(QStringLiteral("/picture.png")), 0);
    EXPECT_EQ(server.hits.value(QStringLiteral("/inline.png")), 0);
    EXPECT_NE(run(*window, QStringLiteral("document.title")).toString(), QStringLiteral("ran"));
    // The attribute has to be gone from the document, not merely fail to fire.
    EXPECT_EQ(run(*window, QStringLiteral("document.querySelectorAll('[onerror]').length")).toInt(), 0);
    // The one script is the window's own; the one from the markdown would make it two.
    EXPECT_EQ(run(*window, QStringLiteral("document.querySelectorAll('script').length")).toInt(), 1);
    // Our own script runs: the carousel's functions exist.
    EXPECT_EQ(run(*window, QStringLiteral("typeof qhCarouselNav")).toString(), QStringLiteral("function"));
}

TEST_F(Onboarding, ACarouselLosingOneOfThreePicturesKeepsTwoDots)
{
    auto window = makeWindow();
    window->setPages({ page(QStringLiteral("pictures"), QStringLiteral("# Pictures"), std::nullopt,
                         { image(goodPicture), image(brokenPicture), image(goodPicture) }) },
        std::nullopt);
    window->QWidget::show();
    ASSERT_TRUE(waitForLoad(*window));
    const auto count = [&](const char *selector) {
        return run(*window, QStringLiteral("document.querySelectorAll('%1').length").arg(QLatin1String(selector)))
            .toInt();
    };
    // A picture fails only after the browser has tried it, so the slide count drops from three to
    // two some time after the load, and the test polls for it.
    ASSERT_TRUE(QHEventWait::until([&] { return count(".qh-slide") == 2; }, 20000)) << count(".qh-slide");
    EXPECT_EQ(count(".qh-dot"), 2);
    EXPECT_EQ(count(".qh-carousel-btn"), 2);
    EXPECT_EQ(count(".qh-slide-active"), 1);
    // One step forward makes the second dot, index 1, the active one.
    run(*window, QStringLiteral("qhCarouselNav(1)"));
    EXPECT_EQ(
        run(*window, QStringLiteral("document.querySelectorAll('.qh-dot')[1].classList.contains('qh-dot-active')"))
            .toBool(),
        true);

    // With two of three failing, the arrows and dots go and the picture stays.
    window->setPages({ page(QStringLiteral("pictures"), QStringLiteral("# Pictures"), std::nullopt,
                         { image(brokenPicture), image(goodPicture), image(brokenPicture) }) },
        std::nullopt);
    // The earlier page had two slides and two dots, so this condition cannot be met by the old
    // document before the new one replaces it.
    ASSERT_TRUE(QHEventWait::until([&] { return count(".qh-slide") == 1 && count(".qh-dot") == 0; }, 20000));
    EXPECT_EQ(count(".qh-carousel-btn"), 0);
    EXPECT_EQ(count(".qh-carousel"), 1);
}

TEST_F(Onboarding, LinksOpenInTheBrowserAndNothingElseNavigates)
{
    QList<QUrl> opened;
    // linkOpener hands out a reference to the opener in use; auto makes a copy of it here. The
    // copy is put back at the end because the replacement refers to the local list.
    const auto saved = QHOnboardingWindowController::linkOpener();
    QHOnboardingWindowController::linkOpener() = [&](const QUrl &url) { opened.append(url); };
    auto window = makeWindow();
    window->setPages(
        { page(QStringLiteral("links"),
            QStringLiteral("# Links\n\n[site](https://example.com/a) <a id=\"f\" href=\"file:///etc/passwd\">f</a>")) },
        std::nullopt);
    window->QWidget::show();
    ASSERT_TRUE(waitForLoad(*window));
    run(*window, QStringLiteral("document.querySelector('a[href^=\"https\"]').click()"));
    ASSERT_TRUE(QHEventWait::until([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened, QList<QUrl> { QUrl(QStringLiteral("https://example.com/a")) });
    // Leaves time for a late navigation or a second opening to show before the address and the
    // count are checked.
    QHEventWait::wait(300);
    // The page itself stays; the file: link lost its address to the allow list.
    EXPECT_TRUE(run(*window, QStringLiteral("location.href")).toString().startsWith(QStringLiteral("data:")));
    EXPECT_EQ(run(*window, QStringLiteral("document.querySelectorAll('a[href^=\"file\"]').length")).toInt(), 0);
    EXPECT_EQ(opened.size(), 1);
    QHOnboardingWindowController::linkOpener() = saved;
}
