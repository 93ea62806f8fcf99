// The shown note exported as one HTML page, an HTML folder and rich text, from the fixture note
// Trip.md and its attachments, with the save panel answered by the test. The outputs are kept
// under $QH_ARTIFACTS_DIR/NoteExport when that is set.

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Export/QHPagePictures.h"
#include "QHCore/Export/QHRTFWriter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

QString fixture(const QString &name)
{
    return QHTest::sourcePath(QStringLiteral("tests/fixtures/NoteExport/")) + name;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The outputs' folder: the artifacts folder when the run keeps them, else a temporary one.
struct Outputs {
    Outputs()
    {
        const QString artifacts = qEnvironmentVariable("QH_ARTIFACTS_DIR");
        path = artifacts.isEmpty() ? temporary.path() : artifacts + QStringLiteral("/NoteExport");
        QDir().mkpath(path);
    }
    QString file(const QString &name) const { return QDir(path).filePath(name); }
    QTemporaryDir temporary;
    QString path;
};

// A shown pane on Trip.md whose attachments are the fixture's, exports saved where the test says.
struct TripPane {
    TripPane()
    {
        window.resize(900, 700);
        pane = new QHPreviewPaneViewController([] { return fixture("attachments"); }, &window);
        window.show();
        QHPreviewPaneViewController::PreviewPage page;
        page.noteID = QUuid::createUuid();
        page.title = QStringLiteral("Trip");
        page.markdownText = readText(fixture("Trip.md"));
        pane->previewHistory = { page };
        pane->load(page);
        realPanel = QHPreviewPaneViewController::savePanel();
        QHPreviewPaneViewController::savePanel() = [this](QWidget *, const auto &request, auto done) {
            asked.append(request.proposedName);
            done(target);
        };
    }
    ~TripPane() { QHPreviewPaneViewController::savePanel() = realPanel; }
    // Runs the export into the path and waits for the file.
    bool exportTo(void (QHPreviewPaneViewController::*action)(), const QString &path, const QString &waitFor = {})
    {
        target = path;
        (pane->*action)();
        return QHEventWait::until([&] { return QFileInfo::exists(waitFor.isEmpty() ? path : waitFor); }, 20000);
    }
    QWidget window;
    QHPreviewPaneViewController *pane = nullptr;
    QHPreviewPaneViewController::SavePanel realPanel;
    QString target;
    QStringList asked;
};

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(NoteExport, OneHTMLPageCarriesItsPicturesInside)
{
    Outputs outputs;
    TripPane trip;
    const QString path = outputs.file("Trip.html");
    QFile::remove(path);
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportHTML, path));
    EXPECT_EQ(trip.asked, (QStringList { "Trip.html" }));
    const QString page = readText(path);
    EXPECT_TRUE(page.contains("The harbour at dawn."));
    EXPECT_EQ(page.count("src=\"data:image/png;base64,"), 2);
    EXPECT_TRUE(page.contains("src=\"https://example.com/lighthouse.png\""));
    EXPECT_FALSE(page.contains("src=\"\""));
    EXPECT_FALSE(page.contains("quillhive-asset"));
    EXPECT_FALSE(trip.pane->exportProgressSheet());
}

TEST(NoteExport, TheFolderHoldsThePageBesideItsAssets)
{
    Outputs outputs;
    TripPane trip;
    const QString folder = outputs.file("Trip");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportHTMLFolder, folder, folder + "/Trip.html"));
    EXPECT_EQ(trip.asked, (QStringList { "Trip" }));
    QStringList assets = QDir(folder + "/assets").entryList(QDir::Files);
    assets.sort();
    EXPECT_EQ(assets, (QStringList { "boats.png", "my file.pdf", "my photo.png", "report.pdf" }));
    const QString page = readText(folder + "/Trip.html");
    EXPECT_TRUE(page.contains("href=\"assets/my%20file.pdf\""));
    EXPECT_TRUE(page.contains("href=\"assets/report.pdf\""));
    EXPECT_FALSE(page.contains("report.pdf#page=2"));
    EXPECT_TRUE(page.contains("src=\"assets/my%20photo.png\""));
    EXPECT_TRUE(page.contains("src=\"https://example.com/lighthouse.png\""));

    // A second export into the same folder keeps the copies made the first time.
    QFile changed(folder + "/assets/boats.png");
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write("first copy");
    changed.close();
    QFile::remove(folder + "/Trip.html");
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportHTMLFolder, folder, folder + "/Trip.html"));
    EXPECT_EQ(readText(folder + "/assets/boats.png"), "first copy");
}

TEST(NoteExport, RichTextHoldsTheWordsAndThePictures)
{
    Outputs outputs;
    TripPane trip;
    const QString path = outputs.file("Trip.rtf");
    QFile::remove(path);
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportRTF, path));
    const QString rtf = readText(path);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_EQ(rtf.count("\\pngblip"), 2);
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    const QString text = run("unrtf", { "--text", path });
    EXPECT_TRUE(text.contains("The harbour at dawn.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Packing list for the coast."));
    EXPECT_TRUE(run("unrtf", { "--html", path }).contains("<img"));
}

TEST(NoteExport, ContentOptionsLeaveTasksAndTagsOut)
{
    Outputs outputs;
    TripPane trip;
    trip.pane->contentIncludeTags = false;
    trip.pane->contentTaskMode = QHMarkdownToHTML::TaskExportMode::stripLines;
    const QString html = outputs.file("Trip-without-tasks.html");
    const QString rtf = outputs.file("Trip-without-tasks.rtf");
    const QString md = outputs.file("Trip-without-tasks.md");
    const QString folder = outputs.file("Trip-without-tasks");
    for (const QString &path : { html, rtf, md })
        QFile::remove(path);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportHTML, html));
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportRTF, rtf));
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportMarkdown, md));
    ASSERT_TRUE(
        trip.exportTo(&QHPreviewPaneViewController::exportHTMLFolder, folder, folder + "/Trip-without-tasks.html"));
    for (const QString &path : { html, rtf, md, folder + "/Trip-without-tasks.html" }) {
        const QString text = readText(path);
        EXPECT_TRUE(text.contains("The harbour at dawn.")) << path.toStdString();
        EXPECT_FALSE(text.contains("Book the ferry")) << path.toStdString();
        EXPECT_FALSE(text.contains("#travel")) << path.toStdString();
        EXPECT_FALSE(text.contains("travel</a>")) << path.toStdString();
    }
}

TEST(NoteExport, AnExportThatCannotBeWrittenSaysSoAndWritesNothing)
{
    TripPane trip;
    QTemporaryDir folder;
    QFile blocker(folder.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    trip.target = blocker.fileName() + "/Trip.html";
    trip.pane->exportHTML();
    QMessageBox *box = nullptr;
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            for (QMessageBox *child : trip.window.findChildren<QMessageBox *>())
                if (child->isVisible())
                    box = child;
            return box != nullptr;
        },
        20000));
    EXPECT_EQ(box->text(), "Export failed");
    box->close();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), (QStringList { "file" }));
}

TEST(NoteExport, PicturesAreEmbeddedOnceAndMissingOnesLeave)
{
    QTemporaryDir folder;
    QFile picture(folder.filePath("my photo.png"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    QFile fixturePicture(fixture("attachments/boats.png"));
    ASSERT_TRUE(fixturePicture.open(QIODevice::ReadOnly));
    picture.write(fixturePicture.readAll());
    picture.close();
    const QString html = "<p><img src=\"my%20photo.png\" alt=\"a\"><img src=\"my photo.png\"></p>\n"
                         "<figure class=\"qh-figure\"><img src=\"gone.png\"><figcaption>Gone</figcaption></figure>\n"
                         "<img src=\"https://e.com/x.png\"><a href=\"report.pdf\">r</a>";
    EXPECT_EQ(QHPagePictures::localPictureSources(html), (QStringList { "my photo.png", "gone.png" }));
    const QHash<QString, QByteArray> uris = QHPagePictures::dataURIs(
        { { "my photo.png", picture.fileName() }, { "gone.png", folder.filePath("gone.png") } });
    ASSERT_EQ(uris.size(), 1);
    const QString out
        = QString::fromUtf8(QHPagePictures::replacingPictureSources(html, uris, std::numeric_limits<qsizetype>::max()));
    EXPECT_EQ(out.count(QString::fromLatin1(uris.value("my photo.png"))), 2);
    EXPECT_TRUE(uris.value("my photo.png").startsWith("data:image/png;base64,"));
    EXPECT_FALSE(out.contains("Gone"));
    EXPECT_FALSE(out.contains("src=\"\""));
    EXPECT_TRUE(out.contains("<img src=\"https://e.com/x.png\">"));
    EXPECT_TRUE(out.contains("href=\"report.pdf\""));
    // Past the budget the picture goes too.
    EXPECT_FALSE(QHPagePictures::replacingPictureSources(html, uris, 10).contains("data:"));

    EXPECT_EQ(QHPagePictures::rewritingAssetLinks(
                  "<a href=\"quillhive-asset:///sub/report.pdf#page=2\">x</a><img src=\"my%20photo.png\">",
                  { { "report.pdf", "assets/report.pdf" }, { "my photo.png", "assets/my%20photo.png" } }),
        "<a href=\"assets/report.pdf\">x</a><img src=\"assets/my%20photo.png\">");
}

TEST(NoteExport, RichTextEscapesItsText)
{
    EXPECT_EQ(QHRTFWriter::escaped("a{b}\\c é"), "a\\{b\\}\\\\c \\u233?");
    const QByteArray rtf = QHRTFWriter::fromHTML(
        "<p><b>Bold</b> <i>it</i> <s>gone</s> <a href=\"https://e.com/\">link</a></p><ul><li>one</li></ul>"
        "<table><tr><td>A</td><td>B</td></tr></table>");
    EXPECT_TRUE(rtf.contains("{\\b Bold}"));
    EXPECT_TRUE(rtf.contains("{\\i it}"));
    EXPECT_TRUE(rtf.contains("\\strike"));
    EXPECT_TRUE(rtf.contains("HYPERLINK \"https://e.com/\""));
    EXPECT_TRUE(rtf.contains("\\trowd"));
    EXPECT_TRUE(rtf.contains("\\tab one")) << rtf.toStdString();
}
