// The fixture novel printed to PDF by the real web engine and read back with qpdf and poppler:
// the page size, the running footer on page 3, the outline of parts and chapters past the
// contents page; the errors of the writer; and the sheet's own PDF run.

#include "QHCore/Bind/QHBindEngine.h"
#include "QHCore/Bind/QHBindGather.h"
#include "QHCore/Bind/QHBindPDFRenderer.h"
#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Bind/QHWebEngineHtmlRenderer.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Launch/QHBindSheetLaunch.h"
#include "tests/Bind/QHBindFixture.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns only the tool's standard output, decoded as UTF-8. A tool that never starts or runs past
// 60 seconds fails the EXPECT here, but the caller goes on with whatever was read, so callers
// still check the text. The exit code is written only when a pointer is passed.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The renderer is shared by the whole process, so the fixture swaps it in SetUp and puts the old
// one back in TearDown. gtest runs TearDown after a skipped or failed test too, so a test may
// replace the shared renderer freely.
struct PDFTest : ::testing::Test {
    // Read while the fixture is constructed, before SetUp registers the web engine; read any
    // later, it would hold the replacement instead.
    std::shared_ptr<QHHtmlRenderer> previous = QHHtmlRenderer::shared();
    void SetUp() override
    {
        // The skip returns from SetUp before anything is registered, and the test body does not
        // run.
        if (QHBindPDFRenderer::pagedScript().isEmpty())
            GTEST_SKIP() << "Paged.js is not part of this build";
        QHWebEngineHtmlRenderer::registerShared();
    }
    void TearDown() override { QHHtmlRenderer::setShared(previous); }
};

// The footer carries both placeholders, so a printed page shows whether they were filled in: page
// 3 of a 12-page book must read "Page 3 of 12".
QHBindSpec novelSpec()
{
    QHBindSpec spec = QHBindSpec::iOSStandardManuscript();
    spec.headerFooter.footerCenter = QStringLiteral("Page {page} of {pagecount}");
    spec.frontMatter.tableOfContents.include = true;
    return spec;
}

// The page counts from 1, as qpdf's destpageposfrom1 does, and stays 0 when the JSON has no number
// there. The kids are the titles of the direct children only.
struct OutlineEntry {
    QString title;
    int page = 0;
    QStringList kids;
};

// Flattens the outline tree into one list in reading order. A chapter nested under a part has its
// own entry as well as its title among the part's kids, so callers can look up any level by title.
QList<OutlineEntry> outlineOf(const QString &path)
{
    const QJsonArray outlines = QJsonDocument::fromJson(run("qpdf", { "--json", "--json-key=outlines", path }).toUtf8())
                                    .object()["outlines"]
                                    .toArray();
    QList<OutlineEntry> entries;
    // A std::function, because the lambda has to call itself by name for the children.
    const std::function<void(const QJsonArray &)> walk = [&](const QJsonArray &items) {
        for (const QJsonValue &item : items) {
            const QJsonObject object = item.toObject();
            OutlineEntry entry { object["title"].toString(), object["destpageposfrom1"].toInt(), {} };
            for (const QJsonValue &kid : object["kids"].toArray())
                entry.kids << kid.toObject()["title"].toString();
            // Appended before its children are walked, which keeps a parent ahead of them in the
            // list.
            entries.append(entry);
            walk(object["kids"].toArray());
        }
    };
    walk(outlines);
    return entries;
}

} // namespace

TEST_F(PDFTest, TheNovelPrintsWithFootersAndAnOutlinePastTheContents)
{
    // The notes are gathered from the shared container, so the collection has to be indexed first.
    QHBindTest::indexCollection();
    const QList<QHBindNoteInput> notes
        = QHBindGather::gatherTagNotes(QHModelContainer::shared().container(), QStringLiteral("novel"));
    ASSERT_FALSE(notes.isEmpty());
    const QHBindSpec spec = novelSpec();
    const QString html = QHBindEngine::bind(notes, spec, QStringLiteral("novel"), QStringLiteral("A. B. Sample"),
        QHBindTest::bindDate(), QLocale(QLocale::English, QLocale::UnitedStates), {});
    // Laid out in parts side by side, as a long manuscript is.
    const QByteArray pdf = QHBindPDFRenderer::renderPDF(html, spec, { QHBindTest::collectionRoot(), false, 6, 0 });
    ASSERT_TRUE(pdf.startsWith("%PDF"));

    // The PDF goes to the artifacts folder, not a temporary one, so it is still there to look at
    // after the run. Without the variable the folder lies under the current directory.
    const QString artifacts
        = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(artifacts + QStringLiteral("/Bind"));
    const QString path = artifacts + QStringLiteral("/Bind/novel.pdf");
    QHTest::writeFile(path, pdf);

    int exitCode = -1;
    run("qpdf", { "--check", path }, &exitCode);
    EXPECT_EQ(exitCode, 0);
    const QString info = run("pdfinfo", { path });
    // US Letter in points, at 72 to the inch: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts"))) << info.toStdString();
    // If pdfinfo printed no page count, the capture is empty and converts to 0, which the next
    // assertion stops.
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    ASSERT_GE(pages, 4);
    // Equal -f and -l values limit the text to one page, and the final "-" sends it to standard
    // output, where run() picks it up.
    const QString third = run("pdftotext", { "-f", "3", "-l", "3", "-layout", path, "-" });
    EXPECT_TRUE(third.contains(QStringLiteral("Page 3 of %1").arg(pages))) << third.toStdString();
    // A brace left on the page would mean a placeholder was printed as it stands.
    EXPECT_FALSE(third.contains(u'{')) << third.toStdString();
    // The last page lies in the last of the parts paginated side by side: it counts on from them.
    const QString last
        = run("pdftotext", { "-f", QString::number(pages), "-l", QString::number(pages), "-layout", path, "-" });
    // One arg() call fills both markers, since it replaces every %1: with 12 pages the text is
    // "Page 12 of 12".
    EXPECT_TRUE(last.contains(QStringLiteral("Page %1 of %1").arg(pages))) << last.toStdString();

    const QList<OutlineEntry> outline = outlineOf(path);
    // A title that occurs twice keeps its last entry, so the titles looked up below need to be
    // unique in the fixture.
    QHash<QString, OutlineEntry> byTitle;
    for (const OutlineEntry &entry : outline)
        byTitle.insert(entry.title, entry);
    ASSERT_TRUE(byTitle.contains("Contents"));
    const int contentsPage = byTitle["Contents"].page;
    int previous = contentsPage;
    for (const char *title : { "Part I One", "Chapter 1 Arrival", "Chapter 2 Rooms", "Chapter 3 Departure" }) {
        // Checked before the lookups, because operator[] on a missing title would insert an empty
        // entry with page 0.
        ASSERT_TRUE(byTitle.contains(title)) << title;
        EXPECT_GT(byTitle[title].page, contentsPage) << title << " is not on the contents page";
        // Equal pages are allowed, as a part and its first chapter may start on the same one; only
        // going backwards fails.
        EXPECT_GE(byTitle[title].page, previous) << title << " in page order";
        previous = byTitle[title].page;
    }
    EXPECT_EQ(byTitle["Chapter 2 Rooms"].kids, QStringList({ "Morning" }));
}

TEST_F(PDFTest, FailuresSayWhatWentWrong)
{
    QHWebEngineHtmlRenderer renderer;
    renderer.printTimeoutMS = 1500;
    QHHtmlRenderer::PrintRequest request;
    // A page whose pagination never ends runs out of its budget.
    request.html = QStringLiteral("<html><head></head><body><p>x</p></body></html>");
    request.paginate = true;
    EXPECT_EQ(renderer.printToPdf(request).failure, QHHtmlRenderer::PrintResult::Failure::timeout);
    // The same renderer and HTML now print, which pins the timeout on the wait for pagination and
    // shows that the renderer still works after one.
    request.paginate = false;
    const QHHtmlRenderer::PrintResult printed = renderer.printToPdf(request);
    EXPECT_EQ(printed.failure, QHHtmlRenderer::PrintResult::Failure::none);
    EXPECT_TRUE(printed.pdf.startsWith("%PDF"));

    // The detail follows the dash. "gone" gains a full stop, while the second detail brings its
    // own and does not get another.
    EXPECT_EQ(QHBindPDFError(QHBindPDFError::Case::webViewLoadFailed, "gone").errorDescription(),
        "Bind PDF: the web engine failed to load the HTML \u2014 gone.");
    EXPECT_EQ(QHBindPDFError(QHBindPDFError::Case::pdfGenerationFailed, "Printing returned no PDF.").errorDescription(),
        "Bind PDF: the web engine could not produce the PDF \u2014 Printing returned no PDF.");
    // With no shared renderer there is nothing to print with, and renderPDF reports that by
    // throwing. TearDown restores the saved one.
    QHHtmlRenderer::setShared(nullptr);
    try {
        QHBindPDFRenderer::renderPDF("<h1>x</h1>", QHBindSpec::iOSPlain(), {});
        ADD_FAILURE() << "no error";
    } catch (const QHBindPDFError &error) {
        EXPECT_EQ(error.errorCase(), QHBindPDFError::Case::notAvailable);
    }
}

TEST_F(PDFTest, PicturesComeOnlyFromTheCollectionsAttachments)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(".attachments");
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(root.filePath(".attachments/cat.png")));
    QTemporaryDir outside;
    ASSERT_TRUE(red.save(outside.filePath("secret.png")));
    // Three pictures of one size: the attachment, a file outside the collection by its absolute
    // path, and the same file reached by climbing out with "../../". Any outside picture that was
    // drawn would add its own red area to the count.
    const QString page = QStringLiteral("<html><head></head><body><p>Cat</p><img src=\"attachments/cat.png\" "
                                        "width=\"200\" height=\"200\"><img src=\"%1\" width=\"200\" height=\"200\">"
                                        "<img src=\"../../%1\" width=\"200\" height=\"200\"></body></html>")
                             .arg(outside.filePath("secret.png"));
    // Draws the pages at 20 dots an inch and counts the pure red pixels on all of them. Unscaled,
    // 200 CSS pixels are 200/96 or about 2.1 inches, so one picture covers some 41 pixels a side;
    // blended edge pixels do not count.
    const auto redPixels = [](const QByteArray &pdf) {
        QTemporaryDir dir;
        QHTest::writeFile(dir.filePath("p.pdf"), pdf);
        run("pdftoppm", { "-r", "20", "-png", dir.filePath("p.pdf"), dir.filePath("page") });
        int count = 0;
        for (const QString &name : QDir(dir.path()).entryList({ "page*.png" })) {
            const QImage image(dir.filePath(name));
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        }
        return count;
    };
    QHBindSpec spec = QHBindSpec::iOSPlain();
    const int served = redPixels(QHBindPDFRenderer::renderPDF(page, spec, { root.path(), false }));
    // The reference count: the same text and attachment without the two outside pictures, so a
    // difference can come only from them.
    const int one = redPixels(QHBindPDFRenderer::renderPDF(
        QStringLiteral("<html><head></head><body><p>Cat</p><img src=\"attachments/cat.png\" width=\"200\" "
                       "height=\"200\"></body></html>"),
        spec, { root.path(), false }));
    EXPECT_GT(one, 0) << "the attachment is shown";
    EXPECT_EQ(served, one) << "a file outside the collection is never read";
    EXPECT_EQ(redPixels(QHBindPDFRenderer::renderPDF(page, spec, {})), 0) << "without a collection nothing is served";
}

TEST_F(PDFTest, TheSheetBindsTheNovelToAPDF)
{
    QHBindTest::indexCollection();
    // Registration supplies the PDF writer, so it comes before the sheet is built and asked for
    // its format.
    registerBindSheet();
    QHBindSheetViewController sheet(QStringLiteral("novel"));
    ASSERT_TRUE(QHEventWait::until([&] { return sheet.hasLoaded(); }, 10000));
    ASSERT_EQ(sheet.currentFormat(), QHBindSheetViewController::BindFormat::pdf) << "PDF is offered first";
    QTemporaryDir out;
    const QString path = out.filePath("novel.pdf");
    QHBindSheetViewController::services().reveal = [](const QString &) {};
    bool finished = false;
    bool written = false;
    // Connected before the run starts, so the signal cannot be missed. The flag for "finished" is
    // separate from the result, or a failed run would look like one still going.
    QObject::connect(&sheet, &QHBindSheetViewController::runFinished, [&](bool ok) {
        finished = true;
        written = ok;
    });
    sheet.runBind(path, QHBindSheetViewController::TagSource { "novel" }, novelSpec(), "A. B. Sample",
        QHBindSheetViewController::BindFormat::pdf);
    ASSERT_TRUE(QHEventWait::until([&] { return finished; }, 120000));
    EXPECT_TRUE(written);
    int exitCode = -1;
    run("qpdf", { "--check", path }, &exitCode);
    EXPECT_EQ(exitCode, 0);
    // The services and the format writers are static and outlive this sheet. Left in place, they
    // would change what later tests in the process see, such as a sheet that expects HTML to be
    // its only format.
    QHBindSheetViewController::services() = {};
    QHBindSheetViewController::setFormatWriter(QHBindSheetViewController::BindFormat::pdf, {});
}

TEST(BindPDFParts, AManuscriptIsCutAtItsPageBreaksAndKeepsOneFirstPage)
{
    // The single arg() call puts the same 200 dots into all three paragraphs, so the sections are
    // almost equally long and a split in three gives one section to each part.
    const QString html
        = QStringLiteral("<html><head><style>\n@page {\n  size: 8.5in 11.0in;\n}\n\n@page :first {\n"
                         "  @top-left { content: none; }\n}\nbody { margin: 0; }\n</style></head><body>\n"
                         "<p>Alpha%1</p>\n<div class=\"bind-pagebreak\"></div>\n<p>Bravo%1</p>\n"
                         "<div class=\"bind-pagebreak\"></div>\n<p>Charlie%1</p>\n</body>\n</html>")
              .arg(QString(200, u'.'));
    const QStringList parts = QHBindPDFRenderer::splitAtPageBreaks(html, 3);
    ASSERT_EQ(parts.size(), 3);
    const char *words[] { "Alpha", "Bravo", "Charlie" };
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(parts[i].contains(words[i])) << i;
        // Looks for the next section's word, wrapping round: part 0 must not hold Bravo, part 1
        // Charlie, nor part 2 Alpha.
        EXPECT_FALSE(parts[i].contains(words[(i + 1) % 3])) << i;
        EXPECT_FALSE(parts[i].contains("bind-pagebreak")) << "the cut is the break";
        EXPECT_TRUE(parts[i].contains("body { margin: 0; }") && parts[i].endsWith("</body>\n</html>"));
        // The :first rule blanks a header on the opening page. Kept in a later part, it would
        // blank the header of a page in the middle of the book, so only part 0 has it.
        EXPECT_EQ(parts[i].contains("@page :first"), i == 0);
    }
    // The count is an upper limit. Two parts have to share three sections, one part is the input
    // unchanged, and a text without breaks stays whole even when six are asked for.
    EXPECT_EQ(QHBindPDFRenderer::splitAtPageBreaks(html, 2).size(), 2);
    EXPECT_EQ(QHBindPDFRenderer::splitAtPageBreaks(html, 1), QStringList { html });
    const QString unbroken = QStringLiteral("<html><head></head><body><p>x</p></body></html>");
    EXPECT_EQ(QHBindPDFRenderer::splitAtPageBreaks(unbroken, 6), QStringList { unbroken });
}
