// The preview page as the preview pane puts it together (stylesheet, fonts, line spacing, body
// with row markers, message shim, scroll script, code and diagram scripts, content security
// policy), loaded in an offscreen web view.

#include "QHCore/Rendering/QHHighlightJS.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHCore/Rendering/QHPageMessages.h"
#include "QHCore/Rendering/QHPagePolicy.h"
#include "QHCore/Rendering/QHPreviewCSS.h"
#include "QHCore/Rendering/QHPreviewFonts.h"
#include "QHCore/Rendering/QHPreviewLineSpacing.h"
#include "QHCore/Rendering/QHPreviewPlace.h"
#include "QHCore/Rendering/QHPreviewRows.h"

#include "QHRenderTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty string, so a test that would pass on an empty note
// must check for that itself.
QString fixture(const QString &name)
{
    QFile file(QHTest::fixturePath(QStringLiteral("Rendering/")) + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Turns the classified lines of a note into the rows that QHPreviewRows::page takes. The context
// flags are copied as well, since a line's own text does not tell whether it sits in a code block,
// table or comment.
QList<Paragraph> paragraphs(const QString &note)
{
    QList<Paragraph> rows;
    for (const QHRenderTest::Line &line : QHRenderTest::classify(note)) {
        // Each range starts at 0 and covers just its own line; it is not a position in the note.
        Paragraph row(QHRange { 0, line.text.size() }, std::nullopt);
        row.text = line.text;
        row.type = line.type;
        row.inCodeBlock = line.context.isInsideCodeBlock;
        row.inTable = line.context.isInsideTable;
        row.inComment = line.context.isInsideComment;
        rows.append(row);
    }
    return rows;
}

// The ids are kept beside the page because a scroll report is turned back into a place with the
// rowIDs of the very page that sent it.
struct BuiltPage {
    QString html;
    QList<QUuid> rowIDs;
};

// `slipped` is markup put into the body after its passes, standing for anything that got past them.
BuiltPage buildPage(const QString &note, const QString &slipped = {}, const QString &bodyClass = {})
{
    // The rows come first: they give the markdown with its markers, the task ids by line for the
    // HTML step, and the row ids for the caller.
    const QHPreviewRows::Page rows = QHPreviewRows::page(paragraphs(note));
    QString body = QHMarkdownToHTML::htmlBody(
        rows.markdown, QHMarkdownToHTML::SharingOptions::preview(), {}, rows.taskIDsByLine);
    // Line breaks are split before task items are marked, and the slipped markup is added after
    // both, so neither pass can change it.
    body = QHPreviewCSS::markingTaskItems(QHPreviewLineSpacing::splittingLineBreaks(body)) + slipped;
    // The scripts are gathered in one string because the policy is made from their hashes. A
    // script added to the page outside this string would have no hash and would be blocked. The
    // page script reports through the previewScroll handler that the shim sets up, and the window
    // flag lets a test decide when reports start.
    const QString scripts = QHPageMessages::shimScript({ QStringLiteral("previewScroll") })
        + QHPreviewPlace::pageScript(QStringLiteral("previewScroll"), QStringLiteral("window.qhReportsScroll"))
        + QHHighlightJS::htmlBlock(false, true, QHHighlightJS::bodyHasDiagram(body));
    const QHPreviewFonts fonts { QHPreviewFonts::family(QStringLiteral("serif"), std::nullopt),
        QHPreviewFonts::family(QStringLiteral("system"), std::nullopt), std::nullopt };
    // The policy element stands before the styles, body and scripts, since a policy given in a
    // meta element does not cover what comes before it. The font and line height elements follow
    // the main stylesheet, so their rules win over equal selectors there.
    const QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">")
        + QHPagePolicy::metaElement(QHPagePolicy::policy(QHPagePolicy::scriptHashes(scripts)))
        + QStringLiteral("<style>\n") + QHPreviewCSS::generate(QHPreviewCSS::Variant::display, { "#ffffff", false })
        + u'\n' + QHPreviewCSS::attachmentChipCSS + u'\n' + QHPreviewLineSpacing::css(6)
        + QStringLiteral("\n</style>\n") + fonts.styleElement() + u'\n'
        + QHPreviewLineSpacing::lineHeightStyleElement(QHPreviewLineSpacing::lineHeightExtra(5, 14))
        + QStringLiteral("\n</head><body class=\"") + bodyClass + QStringLiteral("\"><div id=\"qh-content\">\n") + body
        + QStringLiteral("</div>\n") + scripts + QStringLiteral("</body></html>\n");
    return { html, rows.rowIDs };
}

// The channel object of the scroll reports.
class ScrollReports : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so a test can count the reports as well as read them.
    QList<QVariantMap> messages;
    // The web channel can call this from the page only because it is marked invokable.
    Q_INVOKABLE void postMessage(const QVariantMap &message) { messages.append(message); }
};

// Keeps the console messages of the page in a list, so that tests can search them or print them
// when something fails.
class RecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList console;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int, const QString &) override
    {
        console.append(message);
    }
};

// Pages are larger than what a data address may carry, so they load from a file.
class LoadedPage {
public:
    // Builds the page, connects its channel, writes the HTML to a file and returns only when
    // loading has finished or 60 seconds have passed. Tests can therefore run scripts right after
    // construction, though work that the page does later, such as drawing diagrams, still has to
    // be waited for.
    explicit LoadedPage(const QString &html)
    {
        // Flags already set in the environment are kept.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        // The view is the parent and deletes the page, so the pointer is not deleted here.
        page = new RecordingPage(&profile, &view);
        view.setPage(page);
        QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (channelScript.open(QIODevice::ReadOnly)) {
            QWebEngineScript script;
            script.setName(QStringLiteral("qwebchannel"));
            script.setSourceCode(QString::fromUtf8(channelScript.readAll()));
            // The library has to exist before the page's own scripts run, and in the same world,
            // or they could not see it and no report would reach the channel object.
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            page->scripts().insert(script);
        }
        // The name must equal the one given to the shim in buildPage. It is registered before
        // loading starts, so it is there when the page connects.
        channel.registerObject(QStringLiteral("previewScroll"), &reports);
        page->setWebChannel(&channel);
        // A height of 400 keeps the window shorter than the fixture page, which the scrolling test
        // needs.
        view.resize(800, 400);
        view.show();
        const QString path = folder.path() + QStringLiteral("/page.html");
        QFile file(path);
        // A constructor cannot use the fatal ASSERT macros, as they return from the function; a
        // failure is recorded and the code goes on.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(html.toUtf8());
        // Closing writes out buffered data, so the page is complete on disk before it is loaded.
        file.close();
        QEventLoop loop;
        bool ok = false;
        // Connected before load() so the signal cannot be missed. The loop is the context object,
        // so the connection ends with it and a later load does not touch these locals.
        QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool finished) {
            ok = finished;
            loop.quit();
        });
        // If the signal never comes, ok stays false and the check below reports it, so the test
        // run does not hang.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        page->load(QUrl::fromLocalFile(path));
        loop.exec();
        EXPECT_TRUE(ok) << "the page did not load";
    }

    // Makes the asynchronous script call look synchronous by running a local event loop until the
    // result arrives. After 30 seconds without one it returns an invalid QVariant, which reads as
    // false, 0 or an empty string in the checks.
    QVariant run(const QString &script)
    {
        QEventLoop loop;
        QVariant result;
        page->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    // Runs the script until it gives true, or the time is up.
    bool waitFor(const QString &condition, int milliseconds = 30000)
    {
        // The time is checked only between tries, so a script that hangs can hold this up for
        // longer than the limit by the timeout of run().
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            if (run(condition).toBool())
                return true;
            wait(50);
        }
        return false;
    }

    // Waits while events are still handled. A plain sleep would block the thread, and messages
    // from the page would not be delivered in the meantime.
    static void wait(int milliseconds)
    {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QTemporaryDir folder;
    // Declared before the view, so it is destroyed after it: the view deletes the page, and a page
    // must be gone before its profile.
    QWebEngineProfile profile;
    QWebEngineView view;
    RecordingPage *page = nullptr;
    QWebChannel channel;
    ScrollReports reports;
};

} // namespace

TEST(QHPreviewPage, CodeDiagramsTasksAndScrolling)
{
    QH_SKIP_WITHOUT_SCRIPT_LIBRARIES();
    const BuiltPage built = buildPage(fixture(QStringLiteral("preview.md")));
    LoadedPage page(built.html);

    // Counts coloured tokens inside the block, since the language class alone could come from the
    // markdown step without any highlighting.
    for (const char *language : { "python", "swift", "html" }) {
        SCOPED_TRACE(language);
        EXPECT_GT(
            page.run(QStringLiteral("document.querySelectorAll('pre > code.hljs.language-%1 span[class^=\"hljs-\"]')"
                                    ".length")
                         .arg(QLatin1StringView(language)))
                .toInt(),
            0);
    }
    EXPECT_TRUE(page.run("document.querySelector('code.language-python').getAttribute('data-language') === 'python'"
                         " && !!document.querySelector('code.language-python .line-number')")
                    .toBool());

    // Diagrams are drawn asynchronously, so this polls until both are there. The checks after it
    // need them, hence the fatal form, with the page's text printed to show any error line.
    ASSERT_TRUE(page.waitFor("document.querySelectorAll('.mermaid-container svg').length === 2"))
        << page.run("document.body.innerText").toString().toStdString();
    // A drawn diagram replaces its source block, so none may remain.
    EXPECT_EQ(page.run("document.querySelectorAll('pre > code.language-mermaid').length").toInt(), 0);
    // The role descriptions come in document order, which also shows that each diagram kept its
    // place.
    EXPECT_EQ(page.run("Array.prototype.map.call(document.querySelectorAll('.mermaid-container > svg'), "
                       "function(s) { return s.getAttribute('aria-roledescription'); }).join(' ')")
                  .toString(),
        "flowchart-v2 sequence");

    EXPECT_EQ(page.run("getComputedStyle(document.querySelector('li.qh-task-done')).textDecorationLine").toString(),
        "line-through");
    EXPECT_EQ(
        page.run("getComputedStyle(document.querySelector('li.qh-task-inprogress')).textDecorationLine").toString(),
        "none");
    EXPECT_EQ(page.run("document.querySelector('p.qh-line') !== null").toBool(), true);

    // The reading line (8 px below the top) goes half way between the markers of rows 3 and 5.
    page.run(QHPreviewPlace::scrollScript({ 3, 5, 0.5, 0 }));
    // The rectangle's top is measured from the window's edge, so the scroll position is added to
    // get a position in the document that does not depend on scrolling.
    const QVariantList tops = page.run("(function() { function t(n) { return document.querySelector('[data-qh-line=\"'"
                                       " + n + '\"]').getBoundingClientRect().top + window.scrollY; }"
                                       " return [t(3), t(5), window.scrollY]; })()")
                                  .toList();
    ASSERT_EQ(tops.size(), 3);
    const double top3 = tops[0].toDouble(), top5 = tops[1].toDouble(), scrollY = tops[2].toDouble();
    EXPECT_LT(top3, top5);
    // A target above the start of the page could not be reached, because scrolling stops at 0, and
    // the next check would then fail for the wrong reason.
    ASSERT_GT(top3 + (top5 - top3) / 2 - 8, 0) << "the fixture's rows 3 and 5 sit too high to scroll to";
    // With tops at 100 and 160 the middle is 130, so the page should be at 122, as 122 + 8 = 130.
    // The tolerance leaves room for rounding to pixels.
    EXPECT_NEAR(scrollY + 8, top3 + (top5 - top3) / 2, 1.5);
    if (qEnvironmentVariableIsSet("QH_DEBUG_PAGE"))
        qInfo() << top3 << top5 << scrollY << page.page->console;

    // A scroll of the user's is reported once, with rows that the page was built from.
    EXPECT_TRUE(page.reports.messages.isEmpty());
    // Lets events of the scripted scroll above run out while reports are still off, so they cannot
    // be counted as the user's.
    LoadedPage::wait(300);
    // The flag is the one named in buildPage. The closing void 0 leaves the script without a
    // result.
    page.run("window.qhReportsScroll = true; window.scrollTo(0, 700); void 0;");
    QElapsedTimer timer;
    timer.start();
    while (page.reports.messages.isEmpty() && timer.elapsed() < 10000)
        LoadedPage::wait(50);
    // The loop ends at the first report; this extra time gives a second one the chance to arrive
    // and fail the count below.
    LoadedPage::wait(300);
    ASSERT_EQ(page.reports.messages.size(), 1);
    const QVariantMap message = page.reports.messages.first();
    // The page's message is resolved against the ids the page was built from, and both ends of the
    // place must be found among them.
    const std::optional<QHPreviewPlace> place = QHPreviewPlace::pagePlace(message, built.rowIDs);
    ASSERT_TRUE(place.has_value()) << QJsonDocument::fromVariant(message).toJson().toStdString();
    ASSERT_TRUE(place->from && place->to);
    EXPECT_LT(place->from->index, place->to->index);
    // Checks the report against the layout: the reading line, 8 px below the top, must lie at or
    // after the first row's marker and before the second's.
    const QString between = QStringLiteral(
        "(function() { var y = window.scrollY + 8;"
        " function t(n) { return document.querySelector('[data-qh-line=\"' + n + '\"]').getBoundingClientRect().top"
        " + window.scrollY; } return t(%1) <= y && y < t(%2); })()")
                                .arg(place->from->index)
                                .arg(place->to->index);
    EXPECT_TRUE(page.run(between).toBool());
}

// A stand-in diagram library shows what the page's loop does with sizes and failures.
TEST(QHPreviewPage, DiagramLoopAndLineNumbers)
{
    QH_SKIP_WITHOUT_SCRIPT_LIBRARIES();
    // Read before the reader is replaced, because the replacement hands this text out again: only
    // the diagram library is faked, and highlighting stays real.
    const QString highlight = QHHighlightJS::script();
    ASSERT_FALSE(highlight.isEmpty());
    const QHHighlightJS::Reader saved = QHHighlightJS::reader();
    QHHighlightJS::reader() = [highlight](const QString &name, const QString &) -> QString {
        if (name == u"highlight.min")
            return highlight;
        if (name == u"mermaid.min")
            return QStringLiteral(
                "window.mermaid = { initialize: function(config) { window.qhMermaidConfig = config; },"
                " render: function(id, source) {"
                "   if (source.indexOf('fail') === 0) return Promise.reject(new Error('<b>bad</b> diagram'));"
                "   return Promise.resolve({ svg: '<svg id=\"' + id + '\" viewBox=\"0 0 ' + parseInt(source, 10)"
                "     + ' 100\"></svg>' }); } };");
        return {};
    };
    const QString note = QStringLiteral("```mermaid\n300\n```\n\n```mermaid\nfail\n```\n\n```mermaid\n600\n```\n\n"
                                        "```plaintext\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n```\n");
    const BuiltPage built = buildPage(note, {}, QStringLiteral("qh-pdf"));
    // The scripts are already part of the built HTML, so the reader can go back before the page is
    // loaded.
    QHHighlightJS::reader() = saved;
    LoadedPage page(built.html);

    // Three diagrams are in the note, but the failed one gets no container.
    ASSERT_TRUE(page.waitFor("document.querySelectorAll('.mermaid-container').length === 2"));
    // The ids count the failed diagram too, so the third one is mermaid-2. The 300 wide drawing is
    // held to its own width, while the 600 wide one gets no inline limit and falls back to the
    // stylesheet's 100%.
    EXPECT_EQ(page.run("document.getElementById('mermaid-0').style.maxWidth").toString(), "300px");
    EXPECT_EQ(page.run("document.getElementById('mermaid-2').style.maxWidth").toString(), "");
    EXPECT_EQ(page.run("getComputedStyle(document.getElementById('mermaid-2')).maxWidth").toString(), "100%");
    // The failed diagram keeps its source, with the error line after it, as text.
    EXPECT_EQ(page.run("(function() { var pre = document.querySelector('pre.mermaid-pre');"
                       " var line = pre.nextElementSibling; return pre.textContent.trim() + '|' + line.textContent"
                       " + '|' + line.querySelectorAll('b').length; })()")
                  .toString(),
        "fail|Mermaid error: <b>bad</b> diagram|0");
    // The loop must use the library through the window's qhMermaid name, and configure it to draw
    // strictly, in the default theme and not by itself on load.
    EXPECT_TRUE(
        page.run("window.qhMermaid === window.mermaid && window.qhMermaidConfig.securityLevel === 'strict'"
                 " && window.qhMermaidConfig.startOnLoad === false && window.qhMermaidConfig.theme === 'default'")
            .toBool());

    // Numbers are padded to the width of the largest: with ten lines, 1 gets a non-breaking space
    // in front and 10 gets none. The digit after the two spaces is the code itself, which is why
    // the number appears twice.
    const QStringList lines
        = page.run("document.querySelector('code.language-plaintext').innerHTML.split('\\n')").toStringList();
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), QStringLiteral("<span class=\"line-number\">&nbsp;1</span>  1"));
    EXPECT_EQ(lines.last(), QStringLiteral("<span class=\"line-number\">10</span>  10"));
}

TEST(QHPreviewPage, AnchorIsRevealed)
{
    const QString note = QStringLiteral("# Title\n\nFirst\n\n- one\n- two\n");
    // Rows count from 0, blank lines included: "# Title" is 0, "First" is 2, "- one" is 4 and "-
    // two" is 5.
    LoadedPage page(buildPage(QHPreviewAnchor::inject(note, 5, 200000)).html);
    page.run(QHPreviewAnchor::revealScript());
    // The anchor sits inside the text, and the colour goes on the list item around it, so the
    // check looks for the nearest li.
    EXPECT_EQ(page.run("(function() { var li = document.getElementById('qh-preview-anchor').closest('li');"
                       " return li.textContent.trim() + '|' + li.style.backgroundColor; })()")
                  .toString(),
        "two|rgba(255, 214, 0, 0.35)");

    // Without an anchor the script must do nothing. The word at the end is returned only if the
    // script before it did not throw.
    LoadedPage plain(buildPage(note).html);
    EXPECT_EQ(plain.run(QHPreviewAnchor::revealScript() + QStringLiteral("; 'done'")).toString(), "done");
}

TEST(QHPreviewPage, NoteCodeNeverRuns)
{
    QString note = fixture(QStringLiteral("injection.md"));
    // An empty note would pass every check below without testing anything.
    ASSERT_FALSE(note.isEmpty());
    // Calls that would open a dialog become assignments to a probe variable: alert(1) turns into
    // window.qhProbe=(1). The bracket is kept, so the code stays well formed and would leave a
    // trace if it ran.
    note.replace(QStringLiteral("alert("), QStringLiteral("window.qhProbe=("));
    note.replace(QStringLiteral("msgbox("), QStringLiteral("window.qhProbe=("));
    // The policy stops even a script element that got past the body's passes.
    LoadedPage page(buildPage(note,
        QStringLiteral("<script>window.qhProbe = 1;</script><img src=\"x\" onerror=\"window.qhProbe = 2\">"
                       "<a id=\"probe\" href=\"javascript:window.qhProbe=3\">x</a>"))
                        .html);
    // A javascript address does nothing until it is followed, so the link is clicked by script.
    page.run("document.getElementById('probe').click(); void 0;");
    // The image error and the click take effect later, so the page gets time before the probe is
    // read.
    LoadedPage::wait(500);
    // Our scripts ran; nothing of the note's did.
    EXPECT_TRUE(page.run("typeof window.qhRowPlace === 'function'").toBool());
    // The highlight library may be absent here, as this test is not skipped without it, so it is
    // checked only when there is one.
    if (!QHHighlightJS::script().isEmpty()) {
        EXPECT_TRUE(page.run("typeof hljs === 'object'").toBool());
    }
    EXPECT_TRUE(page.run("typeof window.qhProbe === 'undefined'").toBool());
    // A console message that names the probe fails the test as well, even when the variable was
    // never set.
    for (const QString &message : page.page->console)
        EXPECT_FALSE(message.contains(QStringLiteral("qhProbe"))) << message.toStdString();
}

TEST(QHPreviewPage, EveryBundledLanguageHighlightsASample)
{
    QH_SKIP_WITHOUT_SCRIPT_LIBRARIES();
    // The note has no code block, yet the highlight library must be on the page, since the script
    // below calls it directly.
    LoadedPage page(buildPage(QStringLiteral("Text\n")).html);
    // The keys must be the names that hljs.listLanguages() gives. A language added to the bundle
    // needs a sample here, or it is listed as failing.
    const QVariantMap samples {
        { "bash", "echo \"hi\" # note" },
        { "c", "int main(void) { return 0; }" },
        { "cpp", "#include <vector>\nint x = 1;" },
        { "csharp", "public class A { }" },
        { "css", "a { color: red; }" },
        { "diff", "- old\n+ new" },
        { "go", "func main() {}" },
        { "graphql", "query { user(id: 1) { name } }" },
        { "ini", "[section]\nkey = 1" },
        { "java", "public class A {}" },
        { "javascript", "const x = 1; // note" },
        { "json", "{\"a\": 1}" },
        { "kotlin", "fun main() { val x = 1 }" },
        { "less", "@c: red;\na { color: @c; }" },
        { "lua", "local x = 1 -- note" },
        { "makefile", "all:\n\techo hi" },
        { "markdown", "# Title\n*em*" },
        { "objectivec", "@interface A : NSObject\n@end" },
        { "perl", "my $x = 1;" },
        { "php", "<?php echo \"hi\"; ?>" },
        { "php-template", "<p><?php echo 1; ?></p>" },
        { "python", "def f(): return 1" },
        { "python-repl", ">>> print(1)" },
        { "r", "x <- c(1, 2)" },
        { "ruby", "def f; end" },
        { "rust", "fn main() { let x = 1; }" },
        { "scss", "$c: red;\na { color: $c; }" },
        { "shell", "$ ls -la" },
        { "sql", "SELECT * FROM t;" },
        { "swift", "let x: Int = 1" },
        { "typescript", "let x: number = 1;" },
        { "vbnet", "Dim x As Integer = 1" },
        { "wasm", "(module (func $f))" },
        { "xml", "<a href=\"x\">t</a>" },
        { "yaml", "key: value" },
    };
    // JSON is also valid as a JavaScript object literal, so the samples can be put straight into
    // the script, with quotes and line feeds already escaped.
    const QString samplesJSON = QString::fromUtf8(QJsonDocument::fromVariant(samples).toJson(QJsonDocument::Compact));
    // Languages without a sample, or whose sample gives no coloured token.
    const QStringList failing
        = page.run(QStringLiteral("(function() { var samples = %1; var failing = [];"
                                  " hljs.listLanguages().forEach(function(language) {"
                                  "   if (language === 'plaintext') return;"
                                  "   var sample = samples[language];"
                                  "   var html = sample === undefined ? '' :"
                                  "     hljs.highlight(sample, { language: language }).value;"
                                  "   if (html.indexOf('<span class=\"hljs-') < 0) failing.push(language);"
                                  " }); return failing.concat(hljs.listLanguages().length < 30 ?"
                                  " ['too few languages'] : []); })()")
                       .arg(samplesJSON))
              .toStringList();
    // The list names each language that failed. It skips plaintext, which has no tokens to colour,
    // and gets an extra entry when fewer than 30 languages are registered, so an almost empty
    // bundle cannot pass.
    EXPECT_TRUE(failing.isEmpty()) << failing.join(u' ').toStdString();
}

#include "QHPreviewPageTest.moc"
