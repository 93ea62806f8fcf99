// The shown note exported as one HTML page, an HTML folder, rich text, PDF, Word and EPUB, from
// the fixture note Trip.md and its attachments, with the save panels answered by the test; each
// file is read by its format's own reader. The outputs are kept under $QH_ARTIFACTS_DIR/NoteExport
// when that is set.

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Bind/QHBindPDFRenderer.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Export/QHPagePictures.h"
#include "QHCore/Export/QHRTFWriter.h"
#include "QHCore/Outlines/QHBikeImporter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Bind/QHWebEngineHtmlRenderer.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Launch/QHBindSheetLaunch.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Bind/QHBindFixture.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Qt WebEngine wants custom schemes registered before the application object exists, so this runs
// during static initialization, ahead of main. The comma expression drops the call's result and
// gives the constant a value to hold.
const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

QString fixture(const QString &name)
{
    return QHTest::sourcePath(QStringLiteral("tests/fixtures/NoteExport/")) + name;
}

// A file that cannot be opened reads as an empty string. An expectation that some text is absent
// would then pass by itself, so pair it with one that finds text known to be there.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The outputs' folder: the artifacts folder when the run keeps them, else a temporary one.
struct Outputs {
    // With QH_ARTIFACTS_DIR=/tmp/run the files go to /tmp/run/NoteExport and survive the run. A
    // test must therefore remove its old output before exporting, because exportTo takes a file's
    // existence as the sign that the export is done.
    Outputs()
    {
        const QString artifacts = qEnvironmentVariable("QH_ARTIFACTS_DIR");
        path = artifacts.isEmpty() ? temporary.path() : artifacts + QStringLiteral("/NoteExport");
        QDir().mkpath(path);
    }
    QString file(const QString &name) const { return QDir(path).filePath(name); }
    // Created even when the artifacts folder is used. It is deleted with this struct, so paths
    // from file() must not be used after that.
    QTemporaryDir temporary;
    QString path;
};

// A shown pane on Trip.md whose attachments are the fixture's, exports saved where the test says.
struct TripPane {
    TripPane(const QString &markdown = readText(fixture("Trip.md")), const QString &title = QStringLiteral("Trip"),
        const QString &attachments = fixture("attachments"))
    {
        window.resize(900, 700);
        // The window is the pane's parent and deletes it, so the destructor leaves the pane alone.
        // The attachments path is captured by value because the parameter may refer to a temporary
        // that is gone when the pane asks for it.
        pane = new QHPreviewPaneViewController([attachments] { return attachments; }, &window);
        window.show();
        QHPreviewPaneViewController::PreviewPage page;
        page.noteID = QUuid::createUuid();
        page.title = title;
        page.markdownText = markdown;
        // The same page goes into the history and into load, so both agree on which note is
        // current. A test that shows another page sets both again.
        pane->previewHistory = { page };
        pane->load(page);
        // The panels are static and shared by every pane. With two TripPanes alive, the later one
        // answers for both and saves to its own target; destruction in reverse order then hands
        // the panels back step by step. Keep their lifetimes nested, and export from the newest
        // one.
        realPanel = QHPreviewPaneViewController::savePanel();
        // Answers at once, without a window. The target is read when the panel is asked for, so it
        // must be set before the export starts, and the proposed name is kept for the test to
        // compare.
        QHPreviewPaneViewController::savePanel() = [this](QWidget *, const auto &request, auto done) {
            asked.append(request.proposedName);
            done(target);
        };
        realStyledPanel = QHPreviewPaneViewController::styledSavePanel();
        QHPreviewPaneViewController::styledSavePanel() = [this](QWidget *, const auto &request, auto done) {
            asked.append(request.proposedName);
            done(target, styleIndex);
        };
    }
    ~TripPane()
    {
        QHPreviewPaneViewController::savePanel() = realPanel;
        QHPreviewPaneViewController::styledSavePanel() = realStyledPanel;
    }
    // Runs the export into the path and waits for the file.
    bool exportTo(void (QHPreviewPaneViewController::*action)(), const QString &path, const QString &waitFor = {})
    {
        // Set before the action runs, since the panel replacement reads it during the export.
        target = path;
        (pane->*action)();
        // For folder exports waitFor names a file inside, because the folder itself can exist
        // before its page does. Existence is the sole test, for up to 20 seconds: a file left from
        // before gives true immediately.
        return QHEventWait::until([&] { return QFileInfo::exists(waitFor.isEmpty() ? path : waitFor); }, 20000);
    }
    QWidget window;
    QHPreviewPaneViewController *pane = nullptr;
    QHPreviewPaneViewController::SavePanel realPanel;
    QHPreviewPaneViewController::StyledSavePanel realStyledPanel;
    // The row that the styled panel reports as chosen. Row 3 is "academic", as the style test
    // below shows.
    int styleIndex = 0;
    QString target;
    QStringList asked;
};

// Gives standard output alone. A program that cannot start or runs past 30 seconds gives an empty
// string, and the exit code is not looked at, so callers judge by the text.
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
    // The two local pictures become data URIs inside the page, while the web picture keeps its
    // address. The two checks after that rule out an emptied source and a leftover address of the
    // application's own scheme.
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
    // An export into an existing folder keeps the copies it finds there, as the end of this test
    // shows, so the first one must start from no folder at all.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportHTMLFolder, folder, folder + "/Trip.html"));
    EXPECT_EQ(trip.asked, (QStringList { "Trip" }));
    QStringList assets = QDir(folder + "/assets").entryList(QDir::Files);
    assets.sort();
    // Linked files are copied as well as pictures, under their own names. The list is sorted first
    // so that the comparison does not hang on the folder's order.
    EXPECT_EQ(assets, (QStringList { "boats.png", "my file.pdf", "my photo.png", "report.pdf" }));
    const QString page = readText(folder + "/Trip.html");
    // The space is written %20 in the link, while the file on disk keeps its plain space. The link
    // to report.pdf loses its #page=2 and names the bare copy.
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
    // The page is removed so that exportTo waits for the second export instead of finding the
    // first one's page. The changed picture stays, and its text then tells whether it was
    // overwritten.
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
    // Each embedded PNG brings one \pngblip, so the count is the number of pictures.
    EXPECT_EQ(rtf.count("\\pngblip"), 2);
    // The checks above need no outside program and have already run; the skip concerns just the
    // reading by unrtf.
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
    // The options are set on the pane once and must hold for all four exports below, which share
    // no output format but the same note.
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
    // The dawn sentence is looked for first: an unreadable file gives an empty text, which would
    // satisfy the three absence checks on its own.
    for (const QString &path : { html, rtf, md, folder + "/Trip-without-tasks.html" }) {
        const QString text = readText(path);
        EXPECT_TRUE(text.contains("The harbour at dawn.")) << path.toStdString();
        EXPECT_FALSE(text.contains("Book the ferry")) << path.toStdString();
        EXPECT_FALSE(text.contains("#travel")) << path.toStdString();
        // Catches a tag turned into a link whose text has lost its hash sign, which the check for
        // "#travel" would miss.
        EXPECT_FALSE(text.contains("travel</a>")) << path.toStdString();
    }
}

TEST(NoteExport, AnExportThatCannotBeWrittenSaysSoAndWritesNothing)
{
    TripPane trip;
    QTemporaryDir folder;
    // A plain file stands where the export needs a folder. Nothing can be created beneath it
    // whatever the user's permissions, so the failure does not depend on who runs the test.
    QFile blocker(folder.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    trip.target = blocker.fileName() + "/Trip.html";
    // Called directly and not through exportTo, which would wait its full 20 seconds for a file
    // that is not meant to appear.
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
    // The blocker is the one entry left, so the failed export leaves no partial or temporary file
    // beside it.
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
    // "my%20photo.png" and "my photo.png" are one source once decoded, so it is listed once. The
    // missing file is listed too, since this step reads the page and not the disk; the web picture
    // and the plain link are left out.
    EXPECT_EQ(QHPagePictures::localPictureSources(html), (QStringList { "my photo.png", "gone.png" }));
    // Maps each source to its file. gone.png cannot be read and gets no entry, which is why one
    // URI is expected from two sources.
    const QHash<QString, QByteArray> uris = QHPagePictures::dataURIs(
        { { "my photo.png", picture.fileName() }, { "gone.png", folder.filePath("gone.png") } });
    ASSERT_EQ(uris.size(), 1);
    // The largest qsizetype serves as a budget that no page reaches, so here a picture leaves
    // because it has no URI and not because of its size.
    const QString out
        = QString::fromUtf8(QHPagePictures::replacingPictureSources(html, uris, std::numeric_limits<qsizetype>::max()));
    EXPECT_EQ(out.count(QString::fromLatin1(uris.value("my photo.png"))), 2);
    EXPECT_TRUE(uris.value("my photo.png").startsWith("data:image/png;base64,"));
    // The missing picture takes its whole figure with it, caption included, so no caption stands
    // without a picture.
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

namespace {

// Answers every alert with the button asked for and keeps what each one said.
struct AlertAnswers {
    // The answer is the index of the button in the alert's list, 0 for the first. The presenter
    // holds this object's address, so the object must stay where it is until its destructor clears
    // the presenter.
    explicit AlertAnswers(int answer)
    {
        QHAlert::setPresenter([this, answer](const QHAlert &alert) {
            shown.append(alert);
            return answer;
        });
    }
    // Clears the presenter instead of restoring an earlier one. Two of these must not overlap: the
    // end of one would leave the other without its presenter.
    ~AlertAnswers() { QHAlert::setPresenter({}); }
    QList<QHAlert> shown;
};

// Waits up to 20 seconds for a visible message box among the window's descendants, and gives null
// if none comes, so callers assert on it first. A box left open by an earlier step would be found
// as well; close each one after reading it.
QMessageBox *shownBox(QWidget &window)
{
    QMessageBox *box = nullptr;
    QHEventWait::until(
        [&] {
            for (QMessageBox *child : window.findChildren<QMessageBox *>())
                if (child->isVisible())
                    box = child;
            return box != nullptr;
        },
        20000);
    return box;
}

// Creates the missing parent folders first. A failure to open is passed over silently and shows up
// later, in the expectations that need the file.
void writeBytes(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

} // namespace

TEST(NoteExport, TextBundleFromThePaneAndItsFailure)
{
    Outputs outputs;
    TripPane trip;
    const QString bundle = outputs.file("Pane.textbundle");
    QDir(bundle).removeRecursively();
    // The bundle is a folder, so the wait is for the text file inside it.
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportTextBundle, bundle, bundle + "/text.md"));
    EXPECT_EQ(trip.asked, (QStringList { "Trip.textbundle" }));
    EXPECT_TRUE(QFileInfo::exists(bundle + "/assets/report.pdf"));
    // The note's link must point at the copy in the bundle's assets folder, or the bundle would
    // not stand on its own.
    EXPECT_TRUE(readText(bundle + "/text.md").contains("(assets/report.pdf)"));

    // A place under a file: "Export failed" with the reason.
    QTemporaryDir folder;
    writeBytes(folder.filePath("file"), "x");
    trip.target = folder.filePath("file") + "/Trip.textbundle";
    trip.pane->exportTextBundle();
    QMessageBox *box = shownBox(trip.window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Export failed");
    EXPECT_FALSE(box->informativeText().isEmpty());
    box->close();
}

TEST(NoteExport, BikeOutlineWarnsOfPicturesAndStillWrites)
{
    Outputs outputs;
    TripPane trip;
    const QString outline = outputs.file("Trip.bike");
    QFile::remove(outline);
    {
        // Button 1 is "Export Without Images" in the list checked below. The braces end this
        // object before the next AlertAnswers is made, since the two share one presenter.
        AlertAnswers answers(1);
        ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportBike, outline));
        ASSERT_EQ(answers.shown.size(), 1);
        // Three agrees with the HTML test on the same note: two embedded pictures and one from the
        // web.
        EXPECT_EQ(answers.shown[0].messageText, "This note contains 3 images.");
        EXPECT_EQ(answers.shown[0].buttons,
            (QStringList { QString::fromUtf8("Export as Bike Package\u2026"), "Export Without Images", "Cancel" }));
    }
    EXPECT_EQ(trip.asked, (QStringList { "Trip.bike" }));
    QProcess lint;
    // xmllint checks that the outline is well-formed XML; --noout keeps it from printing the
    // document, so what remains on standard error is the reason for a failure.
    lint.start("xmllint", { "--noout", outline });
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    QFile file(outline);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the outline back through the application's importer, which shows that the rows hold
    // the note's text and not just valid XML.
    const QString rows = QHBikeImporter::markdownFromBike(file.readAll()).body;
    EXPECT_TRUE(rows.contains("The harbour at dawn.")) << rows.toStdString();
    EXPECT_TRUE(rows.contains("Pack the bags"));

    // Cancel writes nothing; a note without pictures asks nothing.
    QFile::remove(outline);
    {
        AlertAnswers answers(2);
        trip.pane->exportBike();
        // Read straight after the call, with no wait: the question is asked and answered within
        // exportBike itself.
        EXPECT_EQ(answers.shown.size(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(outline));
    // From here this pane's panels answer, not those of trip, until it is destroyed.
    TripPane plain("# Plain\n\nNo pictures here.\n", "Plain");
    // Should an alert appear after all, answer 2 would choose Cancel and no file would be written,
    // so the export below would fail as well as the check for an empty list.
    AlertAnswers none(2);
    const QString plainOutline = outputs.file("Plain.bike");
    ASSERT_TRUE(plain.exportTo(&QHPreviewPaneViewController::exportBike, plainOutline));
    EXPECT_TRUE(none.shown.isEmpty());
}

TEST(NoteExport, BikePackageCarriesTheFilesAndNamesTheMissingOne)
{
    Outputs outputs;
    // Adds a picture whose file does not exist to the fixture note, so that the package has one
    // attachment it cannot carry.
    TripPane trip(readText(fixture("Trip.md")) + "\n![Gone](gone.png)\n");
    const QString package = outputs.file("Trip.biked");
    QDir(package).removeRecursively();
    AlertAnswers answers(0);
    // When the wait fails, the alert's own words are printed, because they are the likeliest
    // account of why no package was written.
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportBikePackage, package, package + "/text.bike"))
        << (answers.shown.isEmpty() ? std::string() : (answers.shown[0].messageText + answers.shown[0].informativeText).toStdString());
    EXPECT_EQ(trip.asked, (QStringList { "Trip.biked" }));
    QStringList assets = QDir(package + "/assets").entryList(QDir::Files);
    EXPECT_TRUE(assets.contains("boats.png")) << assets.join(", ").toStdString();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].messageText, QString::fromUtf8("1 attachment didn\u2019t travel"));
    // The names of the files left behind follow the explanation after a blank line; ending in
    // gone.png alone shows that no other file was named after it.
    EXPECT_TRUE(answers.shown[0].informativeText.endsWith("\n\ngone.png")) << answers.shown[0].informativeText.toStdString();
    QProcess lint;
    lint.start("xmllint", { "--noout", package + "/text.bike" });
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

namespace {

// A mail command on PATH that writes its arguments, one per line, and a desktop that names a
// mail program.
struct FakeMail {
    explicit FakeMail(bool withMail = true)
        : oldPath(qgetenv("PATH"))
    {
        const QString bin = folder.filePath("bin");
        QDir().mkpath(bin);
        if (withMail) {
            // The script writes to "args.part" and then renames it. arguments() waits for "args"
            // to exist, so it cannot read a half-written list. Each argument ends with a line
            // break, so a body of several lines takes up several lines here.
            writeBytes(bin + "/xdg-email",
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + folder.filePath("args").toUtf8()
                    + ".part\"\nmv \"" + folder.filePath("args").toUtf8() + ".part\" \"" + folder.filePath("args").toUtf8()
                    + "\"\n");
            // writeBytes makes an ordinary file; without the execute bit the command could not be
            // started.
            QFile::setPermissions(bin + "/xdg-email", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        writeBytes(bin + "/xdg-mime", "#!/bin/sh\necho mail.desktop\n");
        QFile::setPermissions(bin + "/xdg-mime", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // With mail, the fake folder goes ahead of the old PATH, which the script still needs to
        // find mv. Without mail, PATH is the fake folder alone, so an xdg-email installed on the
        // machine cannot be found, while the fake xdg-mime still answers.
        qputenv("PATH", bin.toUtf8() + (withMail ? ":" + oldPath : QByteArray()));
    }
    ~FakeMail() { qputenv("PATH", oldPath); }
    // Waits up to 30 seconds for the command to have run, and gives an empty list if it has not.
    // Blank lines are dropped, so empty lines of the body do not appear in the result.
    QStringList arguments()
    {
        if (!QHEventWait::until([&] { return QFileInfo::exists(folder.filePath("args")); }, 30000))
            return {};
        return readText(folder.filePath("args")).split('\n', Qt::SkipEmptyParts);
    }
    QStringList attached()
    {
        QStringList files;
        const QStringList all = arguments();
        // Takes the argument after each --attach: "--attach /a --attach /b" gives /a and /b. The
        // bound i + 1 keeps a trailing --attach from reading past the end.
        for (qsizetype i = 0; i + 1 < all.size(); ++i)
            if (all[i] == "--attach")
                files.append(all[i + 1]);
        return files;
    }
    QTemporaryDir folder;
    QByteArray oldPath;
};

QByteArray pictureBytes(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

} // namespace

TEST(NoteExport, EmailHandsTheMailCommandItsTextPicturesDiagramsAndFiles)
{
    QTemporaryDir attachments;
    // The two sizes lie on either side of the picture limit checked below: one must shrink and the
    // other must keep its size.
    writeBytes(attachments.filePath("big.jpg"), pictureBytes(4000, 3000, "JPEG"));
    writeBytes(attachments.filePath("small.png"), pictureBytes(100, 80, "PNG"));
    writeBytes(attachments.filePath("plan.pdf"), "%PDF-1.4 plan");
    // The body holds "--cc" and an address, which must reach the mail command as part of the text
    // and not as an option. The title has a colon and a slash, which cannot both stay in an
    // attachment's file name.
    const QString markdown = "# Plan: Q1/Q2\n\nThe quarter --cc someone@example.com\n\n![Big](big.jpg)\n\n![Small](small.png)\n\n"
                             "[The plan](plan.pdf)\n\n```mermaid\ngraph TD\nHarbour --> Lighthouse\n```\n";
    TripPane note(markdown, "Plan: Q1/Q2", attachments.path());
    // Answers at once with a small PNG for each source, so the test needs no web engine. It is
    // emptied once the mail command has been given its arguments.
    QHPreviewPaneViewController::diagramRenderer()
        = [](const QStringList &sources, int, std::optional<int>, auto done) {
              QHPreviewPaneViewController::DiagramRenders renders;
              for (const QString &source : sources)
                  renders.insert(source, { {}, pictureBytes(30, 20, "PNG"), 1, 1 });
              done(renders);
          };
    // Made before emailNote, because the mail command is looked up through the PATH that this
    // object changes.
    FakeMail mail;
    note.pane->emailNote();
    const QStringList arguments = mail.arguments();
    QHPreviewPaneViewController::diagramRenderer() = {};
    ASSERT_GE(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 3), (QStringList { "--utf8", "--subject", "Plan: Q1/Q2" }));
    EXPECT_EQ(arguments[3], "--body");
    const QString all = arguments.join('\n');
    EXPECT_TRUE(all.contains("The quarter --cc someone@example.com"));
    // The diagram goes along as a picture, so its source text must not remain in the body.
    EXPECT_FALSE(all.contains("Harbour --> Lighthouse"));
    const QStringList files = mail.attached();
    // Two pictures, one diagram and one linked file, in that order.
    ASSERT_EQ(files.size(), 4) << all.toStdString();
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "big.jpg");
    // 4000 by 3000 is scaled by 0.4 so that its longer side becomes 1600. The picture of 100 by 80
    // is not enlarged, but it is turned into a JPEG and renamed to match.
    EXPECT_EQ(QImage(files[0]).size(), QSize(1600, 1200));
    EXPECT_EQ(QFileInfo(files[1]).fileName(), "small.jpg");
    EXPECT_EQ(QImage(files[1]).size(), QSize(100, 80));
    // In the title "Plan: Q1/Q2" the colon and the slash each become a hyphen for the file name,
    // while the subject above keeps them.
    EXPECT_EQ(QFileInfo(files[2]).fileName(), "Plan- Q1-Q2 diagram 1.png");
    // A linked file is handed over by its own path; the pictures are new files in a temporary
    // folder, which must still exist when they are read here.
    EXPECT_EQ(files[3], attachments.filePath("plan.pdf"));
    EXPECT_TRUE(QFileInfo(files[0]).absolutePath().contains("/qh-email-"));
}

TEST(NoteExport, LargeEmailWarnsAndLeavesThePicturesOut)
{
    QTemporaryDir attachments;
    writeBytes(attachments.filePath("photo.png"), pictureBytes(100, 80, "PNG"));
    // Two files of 12,500,000 bytes make 25,000,000, the "25 MB" of the alert in decimal
    // megabytes, and above the 20 MB it mentions.
    writeBytes(attachments.filePath("one.pdf"), QByteArray(12'500'000, 'a'));
    writeBytes(attachments.filePath("two.pdf"), QByteArray(12'500'000, 'b'));
    TripPane note("# Big\n\n![Photo](photo.png)\n\n[one](one.pdf) [two](two.pdf)\n", "Big", attachments.path());
    FakeMail mail;
    AlertAnswers answers(0);
    note.pane->emailNote();
    const QStringList files = mail.attached();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].messageText, "This Email Will Be Large");
    EXPECT_TRUE(answers.shown[0].informativeText.startsWith(
        "The 2 files attached to this note come to 25 MB. Many mail servers refuse messages above about 20 MB."));
    EXPECT_EQ(answers.shown[0].buttons, (QStringList { "Send Anyway", "Cancel" }));
    // Answer 0 is "Send Anyway". The linked files then go out unchanged, and photo.png, which
    // would have come first, is missing from the list.
    EXPECT_EQ(files, (QStringList { attachments.filePath("one.pdf"), attachments.filePath("two.pdf") }));
}

TEST(NoteExport, WithoutAMailProgramTheAlertSaysSo)
{
    TripPane trip;
    FakeMail noMail(false);
    trip.pane->emailNote();
    QMessageBox *box = shownBox(trip.window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "No E-mail Application");
    EXPECT_EQ(box->informativeText(),
        "Choose a default e-mail application in your desktop's settings to use this feature.");
    box->close();
}

TEST(NoteExport, CopyHTMLPutsOnePageWithItsPicturesInside)
{
    TripPane trip;
    // Emptied first, so that the wait below cannot be met by HTML that was on the clipboard
    // before.
    QApplication::clipboard()->clear();
    trip.pane->copyHTML();
    ASSERT_TRUE(QHEventWait::until(
        [] {
            const QMimeData *data = QApplication::clipboard()->mimeData();
            return data && data->hasHtml();
        },
        20000));
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // The markup is offered as plain text too, so pasting into a plain text field gives the page's
    // source.
    EXPECT_EQ(data->html(), data->text());
    EXPECT_EQ(data->html().count("src=\"data:image/png;base64,"), 2);
    EXPECT_TRUE(data->html().contains("The harbour at dawn."));
}

namespace {

// A collection holding the fixture's pictures and files, made the active one: the bound exports
// take their pictures from its attachments.
struct TripCollection {
    // The files are copied before the collection is registered and made active. The collection
    // lives in this struct's temporary folder, so the struct must outlive every export that takes
    // pictures from it.
    TripCollection()
    {
        QDir().mkpath(attachments());
        for (const QString &name : QDir(fixture("attachments")).entryList(QDir::Files))
            QFile::copy(fixture("attachments/") + name, QDir(attachments()).filePath(name));
        QHCollectionStore &store = QHCollectionStore::shared();
        const QHCollectionRecord record = store.registerCollection(QStringLiteral("Trips"), std::nullopt, folder.path(),
            false, QHCollectionMode::quillhive, std::nullopt, false, false);
        store.setActive(record.id);
    }
    QString attachments() const { return folder.filePath(".attachments"); }
    QTemporaryDir folder;
};

// The manuscript writers, the web engine and the diagram renderer, as the application registers
// them; no picture from the web, so nothing waits on the network.
void registerBoundWriters()
{
    registerBindSheet();
    QHWebEngineHtmlRenderer::registerShared();
    QHEditorSettings::shared().setShowExternalImages(false);
    QHPreviewPaneViewController::diagramRenderer()
        = [](const QStringList &sources, int scale, std::optional<int> maxEdge, auto done) {
              // The drawing runs off the main thread and its result goes to done. The inner lambda
              // copies its inputs, because the references passed in may no longer be valid when
              // the work starts.
              qhOffMain(
                  qApp, [=] { return QHBindMermaidRenderer::renderAll(sources, scale, maxEdge); }, std::move(done));
          };
}

// Gives the exit code, or -1 after a crash, with both output streams in one text, so that a failed
// check can print the tool's own complaint.
std::pair<int, QString> runMerged(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(240000);
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAll()) };
}

// The fixed path comes first, so another python3 earlier on PATH is not picked up; PATH decides
// where that file is absent.
QString systemPython()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// The text of the Word file's paragraphs and, first, how many pictures python3-docx finds in it.
QString wordReading(const QString &path)
{
    // The first line printed is the picture count and the paragraphs follow. Should the script
    // fail, its error text takes the first line instead, which toInt turns into 0, and the count
    // check fails with that text shown.
    return runMerged(systemPython(),
        { "-c",
            "import sys, docx\n"
            "d = docx.Document(sys.argv[1])\n"
            "print(len(d.inline_shapes))\n"
            "print('\\n'.join(p.text for p in d.paragraphs))\n",
            path })
        .second;
}

// Every text file of the book, joined.
QString bookText(const QString &path)
{
    // An EPUB is a ZIP archive. No shell is involved, so the pattern reaches unzip as it stands,
    // and unzip does the matching inside the archive.
    return runMerged("unzip", { "-p", path, "*.xhtml" }).second;
}

// The alert shown on the window, with what it said, closed.
std::pair<QString, QString> shownAlert(QWidget &window)
{
    QMessageBox *box = shownBox(window);
    if (!box)
        return {};
    // The texts are copied before the box is closed, since it may not outlive that. Closing
    // matters to callers in a loop: shownBox would otherwise find the old box again. Without a box
    // both texts are empty.
    const std::pair<QString, QString> said { box->text(), box->informativeText() };
    box->close();
    return said;
}

} // namespace

TEST(NoteExport, PDFWordAndEPUBAreReadByTheirOwnReaders)
{
    registerBoundWriters();
    // Comes before the pane, which is given this collection's attachments folder, so that the pane
    // and the bound exports use the same files.
    TripCollection collection;
    Outputs outputs;
    TripPane trip(readText(fixture("Trip.md")), "Trip", collection.attachments());
    const QString pdf = outputs.file("Trip.pdf");
    const QString docx = outputs.file("Trip.docx");
    const QString epub = outputs.file("Trip.epub");
    for (const QString &path : { pdf, docx, epub })
        QFile::remove(path);
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportPDF, pdf, pdf));
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportDOCX, docx));
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportEPUB, epub));
    EXPECT_EQ(trip.asked, (QStringList { "Trip.pdf", "Trip.docx", "Trip.epub" }));

    // qpdf checks the file's structure and pdftotext its words; the "-" sends the text to standard
    // output, where it can be searched.
    const auto [checked, qpdfSays] = runMerged("qpdf", { "--check", pdf });
    EXPECT_EQ(checked, 0) << qpdfSays.toStdString();
    EXPECT_TRUE(runMerged("pdftotext", { pdf, "-" }).second.contains("The harbour at dawn."));

    const auto [tested, unzipSays] = runMerged("unzip", { "-t", docx });
    EXPECT_EQ(tested, 0) << unzipSays.toStdString();
    const QString word = wordReading(docx);
    // Both pictures, and the diagram drawn when the build has the diagram library.
    const int pictures = QHBindMermaidRenderer::page().isEmpty() ? 2 : 3;
    // The first line of wordReading is the number of pictures; the whole text is printed if it
    // differs.
    EXPECT_EQ(word.section('\n', 0, 0).toInt(), pictures) << word.toStdString();
    EXPECT_TRUE(word.contains("The harbour at dawn.")) << word.toStdString();

    const QString findings = QHBindTest::epubcheckFindings(epub);
    EXPECT_TRUE(findings.isEmpty()) << findings.toStdString();
    EXPECT_TRUE(bookText(epub).contains("The harbour at dawn."));
}

TEST(NoteExport, BoundExportsFollowTheContentOptions)
{
    registerBoundWriters();
    TripCollection collection;
    Outputs outputs;
    TripPane trip(readText(fixture("Trip.md")), "Trip", collection.attachments());
    trip.pane->contentIncludeTags = false;
    trip.pane->contentTaskMode = QHMarkdownToHTML::TaskExportMode::stripLines;
    const QString pdf = outputs.file("Trip-without-tasks.pdf");
    const QString docx = outputs.file("Trip-without-tasks.docx");
    const QString epub = outputs.file("Trip-without-tasks.epub");
    for (const QString &path : { pdf, docx, epub })
        QFile::remove(path);
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportPDF, pdf));
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportDOCX, docx));
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportEPUB, epub));
    // Each format is brought down to plain text by its own reader, so one loop can hold all three
    // to the same rules.
    const QStringList texts { runMerged("pdftotext", { pdf, "-" }).second, wordReading(docx), bookText(epub) };
    for (const QString &text : texts) {
        EXPECT_TRUE(text.contains("Packing list for the coast.")) << text.toStdString();
        EXPECT_FALSE(text.contains("Book the ferry")) << text.toStdString();
        EXPECT_FALSE(text.contains("#travel")) << text.toStdString();
    }
}

TEST(NoteExport, TheStyleRowTheManuscriptStyleAndTheRole)
{
    QWidget parent;
    const QHPreviewPaneViewController::StyleAccessory accessory
        = QHPreviewPaneViewController::makeStyleAccessory(&parent);
    QStringList names;
    for (int i = 0; i < accessory.popup->count(); ++i)
        names.append(accessory.popup->itemText(i));
    EXPECT_EQ(names, (QStringList { "Manuscript", "GitHub", "Swiss", "Academic" }));
    EXPECT_EQ(accessory.popup->currentIndex(), 0);
    EXPECT_EQ(accessory.view->height(), 40);
    // Both -1 and 4 lie outside the four rows and fall back to "manuscript", as row 0 gives, so a
    // panel that reports no choice still yields a style.
    const QList<std::pair<int, QString>> styles { { -1, "manuscript" }, { 0, "manuscript" }, { 1, "github" },
        { 3, "academic" }, { 4, "manuscript" } };
    for (const auto &[index, id] : styles)
        EXPECT_EQ(QHPreviewPaneViewController::styleID(index), id) << index;

    TripPane trip;
    trip.pane->contentIncludeComments = false;
    trip.pane->contentIncludeTags = false;
    trip.pane->contentTaskMode = QHMarkdownToHTML::TaskExportMode::stripMetadata;
    const QHBindSpec spec = trip.pane->singleNoteBindSpec("academic");
    EXPECT_EQ(spec.theme, "academic");
    EXPECT_FALSE(spec.frontMatter.titlePage.include);
    EXPECT_FALSE(spec.frontMatter.tableOfContents.include);
    EXPECT_EQ(spec.headerFooter.style, QHBindHeaderFooterStyle::none);
    EXPECT_EQ(spec.headings.h1.numbering, QHBindHeadingNumbering::none);
    EXPECT_TRUE(spec.filters.stripComments);
    EXPECT_TRUE(spec.filters.stripTags);
    EXPECT_EQ(spec.filters.stripTasks, QHBindStripTasks::metadata);
    // Starts from the preset and copies over the five parts the pane is allowed to set. If the
    // results are equal, nothing else in the specification was changed; a new part set by
    // singleNoteBindSpec must be added here.
    QHBindSpec preset = QHBindSpec::iOSPlain();
    preset.frontMatter = spec.frontMatter;
    preset.headerFooter = spec.headerFooter;
    preset.headings = spec.headings;
    preset.filters = spec.filters;
    preset.theme = spec.theme;
    EXPECT_EQ(spec, preset) << "every other field is the preset's";
    // The options are turned the other way on the same pane, which shows that each call reads them
    // anew and that the filters follow in both directions.
    trip.pane->contentIncludeComments = true;
    trip.pane->contentIncludeTags = true;
    trip.pane->contentTaskMode = QHMarkdownToHTML::TaskExportMode::keepAll;
    EXPECT_FALSE(trip.pane->singleNoteBindSpec("swiss").filters.stripComments);
    EXPECT_FALSE(trip.pane->singleNoteBindSpec("swiss").filters.stripTags);
    EXPECT_EQ(trip.pane->singleNoteBindSpec("swiss").filters.stripTasks, QHBindStripTasks::keep);

    const QList<QHBindNoteInput> input = trip.pane->singleNoteBindInput();
    ASSERT_EQ(input.size(), 1);
    EXPECT_EQ(input[0].noteTitle, "Trip");
    EXPECT_EQ(input[0].body, readText(fixture("Trip.md")));
    EXPECT_EQ(input[0].role, QHBindNoteRole::plain);
    TripPane book("# Chapter: The Crossing\n\nWaves.\n", "Crossing");
    // The heading's "Chapter:" gives this note the book role, where the fixture note above is
    // plain.
    EXPECT_EQ(book.pane->singleNoteBindInput().at(0).role, QHBindNoteRole::book);

    // A note from an outline package points the manuscript at the package's own assets.
    QTemporaryDir folder;
    const QString package = QDir(folder.path()).filePath("Trip.biked");
    writeBytes(package + "/assets/pic.png", pictureBytes(4, 4, "PNG"));
    QHPreviewPaneViewController::PreviewPage outline;
    outline.title = "Outline";
    outline.markdownText = "![p](assets/pic.png) and ![gone](assets/gone.png)\n";
    outline.bikedPackageURL = package;
    book.pane->previewHistory = { outline };
    book.pane->load(outline);
    // The picture that exists gets its absolute path, in angle brackets so that a space in the
    // path would not end the Markdown link. The missing one is left exactly as written.
    EXPECT_EQ(book.pane->singleNoteBindInput().at(0).body,
        "![p](<" + QDir::cleanPath(package + "/assets/pic.png") + ">) and ![gone](assets/gone.png)\n");
}

TEST(NoteExport, DiagramsAreDrawnOnlyWhenThereAreSomeAndReachTheWriter)
{
    registerBindSheet();
    QList<QStringList> asked;
    QList<std::pair<int, std::optional<int>>> sizes;
    // Records what it is asked for and answers at once, so the test can compare sources, scale and
    // edge limit without drawing anything.
    QHPreviewPaneViewController::diagramRenderer()
        = [&](const QStringList &sources, int scale, std::optional<int> maxEdge, auto done) {
              asked.append(sources);
              sizes.append({ scale, maxEdge });
              QHPreviewPaneViewController::DiagramRenders renders;
              for (const QString &source : sources)
                  renders.insert(source, { "<svg/>", pictureBytes(30, 20, "PNG"), 1, 1 });
              done(renders);
          };
    QList<QHBindSheetViewController::Job> jobs;
    // Stands in for the Word writer and keeps the job it receives. It must still write a file,
    // because exportTo waits for one.
    QHBindSheetViewController::setFormatWriter(
        QHBindSheetViewController::BindFormat::docx, [&](const QHBindSheetViewController::Job &job) {
            jobs.append(job);
            writeBytes(job.path, "docx");
        });
    QHBindSheetViewController::setFormatWriter(
        QHBindSheetViewController::BindFormat::epub, [&](const QHBindSheetViewController::Job &job) {
            jobs.append(job);
            writeBytes(job.path, "epub");
        });
    QTemporaryDir out;

    // No diagram: the renderer is not started and the writer gets none.
    TripPane plain("# Plain\n\nNo diagrams.\n", "Plain");
    bool answered = false;
    plain.pane->renderDiagrams(
        plain.pane->singleNoteBindInput(), [&](const auto &renders) { answered = renders.isEmpty(); });
    // Read directly after the call, without running the event loop: with no diagram, the callback
    // must come before renderDiagrams returns.
    EXPECT_TRUE(answered) << "answered at once";
    plain.styleIndex = 3;
    ASSERT_TRUE(plain.exportTo(&QHPreviewPaneViewController::exportDOCX, out.filePath("Plain.docx")));
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(jobs[0].renders.isEmpty());
    EXPECT_EQ(jobs[0].spec.theme, "academic");
    EXPECT_TRUE(jobs[0].html.isEmpty()) << "the Word writer lays out the notes itself";

    // The same diagram twice: one render, both sources handed over, scale 4 and no edge limit.
    const QString twice
        = "# Twice\n\n```mermaid\ngraph TD\nA --> B\n```\n\nBetween.\n\n```mermaid\ngraph TD\nA --> B\n```\n";
    TripPane diagrams(twice, "Twice");
    diagrams.styleIndex = 3;
    ASSERT_TRUE(diagrams.exportTo(&QHPreviewPaneViewController::exportEPUB, out.filePath("Twice.epub")));
    ASSERT_EQ(asked.size(), 1);
    // Duplicates are not removed before the renderer is asked. The renders are keyed by source, so
    // two equal sources leave one entry, which the writer's job then shows.
    EXPECT_EQ(asked[0], (QStringList { "graph TD\nA --> B", "graph TD\nA --> B" }));
    EXPECT_EQ(sizes[0].first, 4);
    EXPECT_FALSE(sizes[0].second);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[1].renders.size(), 1);
    // Job 0 is the Word export and job 1 the EPUB; both were asked for with row 3, so their
    // specifications must be equal.
    EXPECT_EQ(jobs[1].spec, jobs[0].spec) << "the same style gives the same manuscript style";
    EXPECT_TRUE(jobs[1].html.contains("Between.")) << "the book is made from the bound page";
    // The renderer holds this test's local lists by reference, so it is emptied before they go.
    QHPreviewPaneViewController::diagramRenderer() = {};
}

TEST(NoteExport, BoundExportsAreEnabledWithTheirWritersAndNameTheirFailures)
{
    using Sheet = QHBindSheetViewController;
    // Writers are registered for the whole process and may remain from earlier tests; emptying
    // them gives a known start with none.
    for (const Sheet::BindFormat format : { Sheet::BindFormat::pdf, Sheet::BindFormat::docx, Sheet::BindFormat::epub })
        Sheet::setFormatWriter(format, {});
    TripPane trip;
    QMenu *exports = trip.pane->makeExportMenu(false, &trip.window);
    // Validates the same menu again at each call, so the effect of registering the writers can be
    // read without building a new one. The places 0, 7 and 8 are those of the bound exports; an
    // entry added to makeExportMenu ahead of them shifts these numbers.
    const auto enabled = [&] {
        QHCommandRouter::validateMenu(exports, &trip.window);
        return QList<bool> { exports->actions().at(0)->isEnabled(), exports->actions().at(7)->isEnabled(),
            exports->actions().at(8)->isEnabled() };
    };
    EXPECT_EQ(enabled(), (QList<bool> { false, false, false }));
    registerBindSheet();
    EXPECT_EQ(enabled(), (QList<bool> { true, true, true }));

    // The renderer's own sentence, and no file.
    QTemporaryDir folder;
    // The expected sentence is taken from an error equal to the one thrown below, so the test does
    // not repeat its wording.
    const QString sentence
        = QHBindPDFError(QHBindPDFError::Case::pdfGenerationFailed, QStringLiteral("the page printed nothing"))
              .errorDescription();
    Sheet::setFormatWriter(Sheet::BindFormat::pdf, [](const Sheet::Job &) {
        throw QHBindPDFError(QHBindPDFError::Case::pdfGenerationFailed, "the page printed nothing");
    });
    trip.target = folder.filePath("Trip.pdf");
    trip.pane->exportPDF();
    EXPECT_EQ(shownAlert(trip.window), std::make_pair(QStringLiteral("Export failed"), sentence));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // A place that cannot be written: the writers' reason, and nothing new beside it.
    registerBindSheet();
    writeBytes(folder.filePath("file"), "x");
    for (auto action : { &QHPreviewPaneViewController::exportDOCX, &QHPreviewPaneViewController::exportEPUB,
             &QHPreviewPaneViewController::exportRTF, &QHPreviewPaneViewController::exportHTMLFolder }) {
        trip.target = folder.filePath("file") + "/Trip.out";
        (trip.pane->*action)();
        // Also closes the alert, so the next export in the loop is judged by its own box and not
        // by this one.
        const auto [message, reason] = shownAlert(trip.window);
        EXPECT_EQ(message, "Export failed");
        EXPECT_FALSE(reason.isEmpty());
        // The blocker must still be the one entry after each export, so a format that leaves
        // something behind fails in its own turn.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), (QStringList { "file" }));
    }
}
