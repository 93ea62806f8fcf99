// The shown note exported as one HTML page, an HTML folder and rich text, from the fixture note
// Trip.md and its attachments, with the save panel answered by the test. The outputs are kept
// under $QH_ARTIFACTS_DIR/NoteExport when that is set.

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Export/QHPagePictures.h"
#include "QHCore/Export/QHRTFWriter.h"
#include "QHCore/Outlines/QHBikeImporter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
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
    TripPane(const QString &markdown = readText(fixture("Trip.md")), const QString &title = QStringLiteral("Trip"),
        const QString &attachments = fixture("attachments"))
    {
        window.resize(900, 700);
        pane = new QHPreviewPaneViewController([attachments] { return attachments; }, &window);
        window.show();
        QHPreviewPaneViewController::PreviewPage page;
        page.noteID = QUuid::createUuid();
        page.title = title;
        page.markdownText = markdown;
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

namespace {

// Answers every alert with the button asked for and keeps what each one said.
struct AlertAnswers {
    explicit AlertAnswers(int answer)
    {
        QHAlert::setPresenter([this, answer](const QHAlert &alert) {
            shown.append(alert);
            return answer;
        });
    }
    ~AlertAnswers() { QHAlert::setPresenter({}); }
    QList<QHAlert> shown;
};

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
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportTextBundle, bundle, bundle + "/text.md"));
    EXPECT_EQ(trip.asked, (QStringList { "Trip.textbundle" }));
    EXPECT_TRUE(QFileInfo::exists(bundle + "/assets/report.pdf"));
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
        AlertAnswers answers(1);
        ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportBike, outline));
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].messageText, "This note contains 3 images.");
        EXPECT_EQ(answers.shown[0].buttons,
            (QStringList { QString::fromUtf8("Export as Bike Package\u2026"), "Export Without Images", "Cancel" }));
    }
    EXPECT_EQ(trip.asked, (QStringList { "Trip.bike" }));
    QProcess lint;
    lint.start("xmllint", { "--noout", outline });
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    QFile file(outline);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString rows = QHBikeImporter::markdownFromBike(file.readAll()).body;
    EXPECT_TRUE(rows.contains("The harbour at dawn.")) << rows.toStdString();
    EXPECT_TRUE(rows.contains("Pack the bags"));

    // Cancel writes nothing; a note without pictures asks nothing.
    QFile::remove(outline);
    {
        AlertAnswers answers(2);
        trip.pane->exportBike();
        EXPECT_EQ(answers.shown.size(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(outline));
    TripPane plain("# Plain\n\nNo pictures here.\n", "Plain");
    AlertAnswers none(2);
    const QString plainOutline = outputs.file("Plain.bike");
    ASSERT_TRUE(plain.exportTo(&QHPreviewPaneViewController::exportBike, plainOutline));
    EXPECT_TRUE(none.shown.isEmpty());
}

TEST(NoteExport, BikePackageCarriesTheFilesAndNamesTheMissingOne)
{
    Outputs outputs;
    TripPane trip(readText(fixture("Trip.md")) + "\n![Gone](gone.png)\n");
    const QString package = outputs.file("Trip.biked");
    QDir(package).removeRecursively();
    AlertAnswers answers(0);
    ASSERT_TRUE(trip.exportTo(&QHPreviewPaneViewController::exportBikePackage, package, package + "/text.bike"))
        << (answers.shown.isEmpty() ? std::string() : (answers.shown[0].messageText + answers.shown[0].informativeText).toStdString());
    EXPECT_EQ(trip.asked, (QStringList { "Trip.biked" }));
    QStringList assets = QDir(package + "/assets").entryList(QDir::Files);
    EXPECT_TRUE(assets.contains("boats.png")) << assets.join(", ").toStdString();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].messageText, QString::fromUtf8("1 attachment didn\u2019t travel"));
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
            writeBytes(bin + "/xdg-email",
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + folder.filePath("args").toUtf8()
                    + ".part\"\nmv \"" + folder.filePath("args").toUtf8() + ".part\" \"" + folder.filePath("args").toUtf8()
                    + "\"\n");
            QFile::setPermissions(bin + "/xdg-email", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        writeBytes(bin + "/xdg-mime", "#!/bin/sh\necho mail.desktop\n");
        QFile::setPermissions(bin + "/xdg-mime", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", bin.toUtf8() + (withMail ? ":" + oldPath : QByteArray()));
    }
    ~FakeMail() { qputenv("PATH", oldPath); }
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
    writeBytes(attachments.filePath("big.jpg"), pictureBytes(4000, 3000, "JPEG"));
    writeBytes(attachments.filePath("small.png"), pictureBytes(100, 80, "PNG"));
    writeBytes(attachments.filePath("plan.pdf"), "%PDF-1.4 plan");
    const QString markdown = "# Plan: Q1/Q2\n\nThe quarter --cc someone@example.com\n\n![Big](big.jpg)\n\n![Small](small.png)\n\n"
                             "[The plan](plan.pdf)\n\n```mermaid\ngraph TD\nHarbour --> Lighthouse\n```\n";
    TripPane note(markdown, "Plan: Q1/Q2", attachments.path());
    QHPreviewPaneViewController::diagramRenderer() = [](const QStringList &sources, auto done) {
        QHPreviewPaneViewController::DiagramRenders renders;
        for (const QString &source : sources)
            renders.insert(source, { {}, pictureBytes(30, 20, "PNG"), 1, 1 });
        done(renders);
    };
    FakeMail mail;
    note.pane->emailNote();
    const QStringList arguments = mail.arguments();
    QHPreviewPaneViewController::diagramRenderer() = {};
    ASSERT_GE(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 3), (QStringList { "--utf8", "--subject", "Plan: Q1/Q2" }));
    EXPECT_EQ(arguments[3], "--body");
    const QString all = arguments.join('\n');
    EXPECT_TRUE(all.contains("The quarter --cc someone@example.com"));
    EXPECT_FALSE(all.contains("Harbour --> Lighthouse"));
    const QStringList files = mail.attached();
    ASSERT_EQ(files.size(), 4) << all.toStdString();
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "big.jpg");
    EXPECT_EQ(QImage(files[0]).size(), QSize(1600, 1200));
    EXPECT_EQ(QFileInfo(files[1]).fileName(), "small.jpg");
    EXPECT_EQ(QImage(files[1]).size(), QSize(100, 80));
    EXPECT_EQ(QFileInfo(files[2]).fileName(), "Plan- Q1-Q2 diagram 1.png");
    EXPECT_EQ(files[3], attachments.filePath("plan.pdf"));
    EXPECT_TRUE(QFileInfo(files[0]).absolutePath().contains("/qh-email-"));
}

TEST(NoteExport, LargeEmailWarnsAndLeavesThePicturesOut)
{
    QTemporaryDir attachments;
    writeBytes(attachments.filePath("photo.png"), pictureBytes(100, 80, "PNG"));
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
    QApplication::clipboard()->clear();
    trip.pane->copyHTML();
    ASSERT_TRUE(QHEventWait::until(
        [] {
            const QMimeData *data = QApplication::clipboard()->mimeData();
            return data && data->hasHtml();
        },
        20000));
    const QMimeData *data = QApplication::clipboard()->mimeData();
    EXPECT_EQ(data->html(), data->text());
    EXPECT_EQ(data->html().count("src=\"data:image/png;base64,"), 2);
    EXPECT_TRUE(data->html().contains("The harbour at dawn."));
}
