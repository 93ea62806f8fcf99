// The Word writer: its block grammar, pictures, notes, layout and package, read back as the
// word processors read it (python3-docx, unzip).

#include "QHBindFixture.h"

#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHCore/Bind/QHBindGather.h"
#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Launch/QHBindSheetLaunch.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QBuffer>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>

// A block as its kind and texts, for failures.
void PrintTo(const QHBindDOCXBuilder::BodyBlock &block, std::ostream *out)
{
    *out << "kind " << int(block.kind) << " [" << block.lines.join(QStringLiteral("|")).toStdString() << "] "
         << block.text.toStdString() << ' ' << block.source.toStdString() << ' ' << block.language.value_or(QString()).toStdString()
         << " rows " << block.rows.size();
}

namespace {

using B = QHBindDOCXBuilder;
using Kind = B::BodyBlock::Kind;

// Fields not set here keep their defaults, so a test adds only those its kind uses, such as level
// or language.
B::BodyBlock block(Kind kind, QStringList lines = {})
{
    B::BodyBlock b;
    b.kind = kind;
    b.lines = std::move(lines);
    return b;
}

// PNG stores whole dots per metre: 72 / 0.0254 = 2834.6 is kept as 2835, or about 72.01 dpi. Sizes
// computed from it are slightly off, so the tests compare some of them with a tolerance.
QByteArray png(int width, int height, double dpi)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A part that isn't there gives an empty string, so a check that some text is absent would also
// pass for a missing part. Such checks need one beside them that finds text in the same part.
QString partText(const QList<B::Part> &parts, const QString &path)
{
    for (const B::Part &part : parts) {
        if (part.path == path)
            return QString::fromUtf8(part.bytes);
    }
    return {};
}

QStringList partPaths(const QList<B::Part> &parts)
{
    QStringList paths;
    for (const B::Part &part : parts)
        paths << part.path;
    return paths;
}

bool wellFormed(const QString &xml, QString *error = nullptr)
{
    QXmlStreamReader reader(xml);
    // atEnd() also turns true at the first error, so the loop ends on broken XML too, and
    // hasError() then tells the two cases apart.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError() && error)
        *error = reader.errorString() + QStringLiteral(" at line ") + QString::number(reader.lineNumber());
    return !reader.hasError();
}

// These are the defaults that the tests start from. They change single fields of the returned
// value before building, and collectionRoot is left unset, so local pictures don't resolve unless
// a test sets it.
B::Input inputOf(QList<QHBindNoteInput> notes)
{
    B::Input input;
    input.notes = std::move(notes);
    input.spec = QHBindSpec::iOSStandardManuscript();
    input.tagName = QStringLiteral("novel");
    input.author = QStringLiteral("A. B. Sample");
    input.date = QHBindTest::bindDate();
    return input;
}

// This builds the complete package for one part, so document text is checked as it would be
// written to the file.
QString documentOf(const B::Input &input)
{
    return partText(B::makePackage(input), QStringLiteral("word/document.xml"));
}

int count(const QString &text, const QString &what)
{
    return int(text.count(what));
}

// Runs python3 (the system's, where python3-docx lives) on a script; its output, and the exit code.
std::pair<int, QString> python(const QString &script, const QStringList &arguments)
{
    QProcess process;
    // With the error output merged in, a Python traceback ends up in the text that a failed check
    // prints.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                   : QStringLiteral("python3");
    process.start(interpreter, QStringList { QStringLiteral("-c"), script } + arguments);
    process.waitForFinished(60000);
    return { process.exitCode(), QString::fromUtf8(process.readAll()) };
}

std::pair<int, QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    return { process.exitCode(), QString::fromUtf8(process.readAll()) };
}

} // namespace

TEST(BindDOCX, TheBlockGrammarReadsEachKindOfLine)
{
    // The two styles differ in how they treat single line ends: native makes each line a
    // paragraph, while commonmark joins neighbouring lines into one.
    const auto p = QHBindParagraphStyle::quillhiveNative;
    const auto c = QHBindParagraphStyle::commonmark;
    B::BodyBlock subheading = block(Kind::subHeading);
    subheading.level = 2;
    subheading.text = QStringLiteral("Morning");
    // For a note the label goes into text and the content into lines, with the tab of the
    // continuation line removed.
    B::BodyBlock note = block(Kind::footnoteDefinition, { "Text", "more" });
    note.text = QStringLiteral("n1");
    B::BodyBlock code4 = block(Kind::codeBlock, { "```", "x" });
    B::BodyBlock tilde = block(Kind::codeBlock, { "*not emphasis*", "# not a heading" });
    tilde.language = QStringLiteral("text");
    B::BodyBlock openFence = block(Kind::codeBlock, { "a", "", "b" });
    openFence.language = QStringLiteral("Mermaid");
    B::BodyBlock table = block(Kind::table);
    // The header is the first row and sets the number of columns. The short row is padded with an
    // empty cell, the cell "extra" is cut, and an escaped bar stays inside its cell as "x|y".
    table.rows = { { "a", "b", "c" }, { "1", "2", "" }, { "x|y", "z", "w" } };
    table.alignments = { B::TableAlignment::left, B::TableAlignment::center, B::TableAlignment::right };
    B::BodyBlock picture = block(Kind::image);
    picture.source = QStringLiteral("my pic.png");
    struct Case {
        const char *name;
        QString body;
        QHBindParagraphStyle style;
        QList<B::BodyBlock> blocks;
    };
    // Each case compares the whole list of blocks, so one block too many fails as well. Near
    // misses stand beside the real forms: a number of four digits, "1)" and a bare "3." start no
    // numbered item, ">c" without a blank is no quote, and "*-*" mixes its signs and so is no
    // scene break.
    const QList<Case> cases {
        { "native lines are paragraphs", "a\nb\nc", p,
            { block(Kind::prose, { "a" }), block(Kind::prose, { "b" }), block(Kind::prose, { "c" }) } },
        { "commonmark lines join", "a\nb\nc", c, { block(Kind::prose, { "a", "b", "c" }) } },
        { "a text line ends a list", "- one\n  * two\nafter", c,
            { block(Kind::bulletedList, { "one", "two" }), block(Kind::prose, { "after" }) } },
        { "numbered items", "1. a\n22. b\n1234. c\n1) d\n3.", c,
            { block(Kind::numberedList, { "a", "b" }), block(Kind::prose, { "1234. c", "1) d", "3." }) } },
        { "quotes", "> a\n>\n> b\n>c", p, { block(Kind::blockQuote, { "a", "", "b" }), block(Kind::prose, { ">c" }) } },
        { "scene breaks", "* * *\n*word*\n- - -\n*-*", p,
            { block(Kind::sceneBreak), block(Kind::prose, { "*word*" }), block(Kind::sceneBreak),
                block(Kind::prose, { "*-*" }) } },
        { "sub-headings and deeper", "## Morning\n#### deep\n# top", p,
            { subheading, block(Kind::prose, { "#### deep" }), block(Kind::prose, { "# top" }) } },
        { "four backticks are not closed by three", "````\n```\nx\n````\nafter", p,
            { code4, block(Kind::prose, { "after" }) } },
        { "tilde fences are code", "~~~ text\n*not emphasis*\n# not a heading\n~~~~\nafter", p,
            { tilde, block(Kind::prose, { "after" }) } },
        { "an open fence takes the rest", "```Mermaid\na\n\nb", p, { openFence } },
        { "tables cut and pad", "| a | b | c |\n|:--|:-:|--:|\n| 1 | 2\n| x\\|y | z | w | extra\nafter", p,
            { table, block(Kind::prose, { "after" }) } },
        { "a delimiter of letters is prose", "| a |\n| ab |", c, { block(Kind::prose, { "| a |", "| ab |" }) } },
        { "a header on the last line is prose", "| a |", p, { block(Kind::prose, { "| a |" }) } },
        { "a note continues by tab only", "[^n1]: Text\n\tmore\n  blank-indented", p,
            { note, block(Kind::prose, { "blank-indented" }) } },
        { "a label with a blank is prose", "[^a b]: x", p, { block(Kind::prose, { "[^a b]: x" }) } },
        { "a picture between angle brackets", "![](<my pic.png> \"title\")", p, { picture } },
        { "text beside a picture is prose", "see ![a](b.png)", p, { block(Kind::prose, { "see ![a](b.png)" }) } },
    };
    for (const Case &test : cases)
        EXPECT_EQ(B::parseBlocks(test.body, test.style), test.blocks) << test.name;
}

TEST(BindDOCX, PicturesAreSizedToTheTextWidth)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral(".attachments"));
    const QString at72 = root.filePath(QStringLiteral(".attachments/wide72.png"));
    const QString at144 = root.filePath(QStringLiteral(".attachments/wide144.png"));
    const QString small = root.filePath(QStringLiteral(".attachments/small.png"));
    // At 1440 pixels these are 20 inches wide at 72 dpi and 10 inches at 144, both more than the
    // 6.5 inches of text, while the third is 3 by 1 inches and fits.
    QHTest::writeFile(at72, png(1440, 720, 72));
    QHTest::writeFile(at144, png(1440, 720, 144));
    QHTest::writeFile(small, png(216, 72, 72));
    QHTest::writeFile(root.filePath(QStringLiteral("photo.pdf")), "%PDF-1.4");
    QHTest::writeFile(root.filePath(QStringLiteral("noextension")), png(10, 10, 72));
    B::ImageRegistry registry;
    const auto first = registry.registerImage(QUrl::fromLocalFile(at72), 6.5);
    ASSERT_TRUE(first);
    // An inch is 914400 EMU, so 6.5 inches make 5943600. The height follows the picture's
    // two-to-one shape.
    EXPECT_EQ(first->widthEMU, 5943600);
    EXPECT_EQ(first->heightEMU, 2971800);
    EXPECT_EQ(first->mediaName, "image1.png");
    EXPECT_EQ(first->rId, "rIdImg1");
    // The second call for the same file returns the stored entry and takes no new number, so the
    // next index is still 2.
    EXPECT_EQ(registry.registerImage(QUrl::fromLocalFile(at72), 6.5), first) << "stored once";
    EXPECT_EQ(registry.nextIndex(), 2);
    const auto sharp = registry.registerImage(QUrl::fromLocalFile(at144), 6.5);
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->widthEMU, 5943600) << "10 inches shown at 6.5";
    EXPECT_NEAR(registry.registerImage(QUrl::fromLocalFile(small), 6.5)->widthEMU, 3 * 914400, 1000) << "never enlarged";
    // The entry is found by its file alone, so the width given in the first call decides its size
    // and 0.5 has no effect here.
    EXPECT_EQ(registry.registerImage(QUrl::fromLocalFile(at72), 0.5)->widthEMU, 5943600) << "earlier entry";
    // A fresh registry is needed to try the narrow width, because the first one already holds an
    // entry for this file.
    B::ImageRegistry narrow;
    EXPECT_EQ(narrow.registerImage(QUrl::fromLocalFile(at144), 0.5)->widthEMU, 914400) << "at least one inch";
    EXPECT_FALSE(registry.registerImage(QUrl::fromLocalFile(root.filePath(QStringLiteral("photo.pdf"))), 6.5));
    // The bytes are a proper PNG, but a local file without an extension is still refused.
    EXPECT_FALSE(registry.registerImage(QUrl::fromLocalFile(root.filePath(QStringLiteral("noextension"))), 6.5));
    EXPECT_EQ(registry.nextIndex(), 4) << "failures take no number";

    // The size comes from the svg tag itself, in either kind of quotes, and not from the width and
    // height of the rectangle inside it.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2in\" height='1in'><rect width=\"10\" "
                           "height=\"10\" fill=\"blue\"/></svg>";
    const auto drawn = registry.registerInlineSVG(svg, 6.5);
    ASSERT_TRUE(drawn);
    // The drawing of 2 by 1 inches is rendered at 200 pixels to the inch. The PNG and its SVG then
    // share the number 4, and the suffix keeps their relationship ids apart.
    EXPECT_EQ(QImage::fromData(drawn->data, "PNG").size(), QSize(400, 200));
    EXPECT_EQ(drawn->widthEMU, 2 * 914400);
    EXPECT_EQ(drawn->svgMediaName, "image4.svg");
    EXPECT_EQ(drawn->svgRId, "rIdImg4Svg");
    EXPECT_EQ(drawn->svgData, svg);
    // A viewBox counts 96 units to the inch, so 960 by 480 gives 10 by 5.
    EXPECT_EQ(B::svgSizeInches("<svg viewBox=\"0 0 960 480\">"), std::pair(10.0, 5.0));
    // Percentages say nothing about inches, so the viewBox decides, with commas allowed between
    // its numbers. With neither to go by, the size is 4 by 3.
    EXPECT_EQ(B::svgSizeInches("<svg width=\"100%\" height=\"50%\" viewBox='0,0,192,96'>"), std::pair(2.0, 1.0));
    EXPECT_EQ(B::svgSizeInches("<svg width=\"100%\">"), std::pair(4.0, 3.0));
    // The size passed in, 8 by 4 inches, counts here and not the 200 by 100 pixels of the PNG, and
    // it is cut to the 6.5 inches of text. No SVG relationship is set, although the source is
    // given.
    const auto diagram = registry.registerPreRendered("<svg/>", png(200, 100, 72), 8, 4, 6.5);
    ASSERT_TRUE(diagram);
    EXPECT_FALSE(diagram->svgRId);
    EXPECT_EQ(diagram->widthEMU, 5943600);
    EXPECT_EQ(registry.registerPreRendered("<svg/>", png(200, 100, 72), 8, 4, 6.5), diagram);
}

TEST(BindDOCX, ReferencesResolveOnlyInsideTheCollection)
{
    QTemporaryDir base;
    // The collection lies one level below the temporary folder, so secret.png can stand beside it:
    // within reach of "..", but outside the root.
    const QString root = base.filePath(QStringLiteral("collection"));
    QDir().mkpath(root + QStringLiteral("/.attachments"));
    QDir().mkpath(root + QStringLiteral("/notes"));
    QHTest::writeFile(root + QStringLiteral("/.attachments/a b.png"), "x");
    QHTest::writeFile(root + QStringLiteral("/notes/pic.png"), "x");
    QHTest::writeFile(base.filePath(QStringLiteral("secret.png")), "x");
    // The link's own path is inside the collection and only its target is outside, so the check
    // has to follow the link.
    QFile::link(base.filePath(QStringLiteral("secret.png")), root + QStringLiteral("/link.png"));
    // The paths compared are canonical, since the temporary folder may itself be reached through a
    // link.
    const QString inAttachments = QFileInfo(root + QStringLiteral("/.attachments/a b.png")).canonicalFilePath();
    // All these spellings mean the same attachment: with or without the folder, its leading dot or
    // the scheme, percent-encoded, or with blanks around a plain name.
    for (const char *reference : { "attachments/a%20b.png", "./attachments/a%20b.png", ".attachments/a%20b.png", "a%20b.png",
             "quillhive-asset://a%20b.png", "quillhive-asset:///attachments/a%20b.png", "  a b.png  " })
        EXPECT_EQ(B::resolveImageURL(QString::fromUtf8(reference), root), QUrl::fromLocalFile(inAttachments)) << reference;
    EXPECT_EQ(B::resolveImageURL(QStringLiteral("notes/pic.png"), root),
        QUrl::fromLocalFile(QFileInfo(root + QStringLiteral("/notes/pic.png")).canonicalFilePath()));
    // An absolute path is accepted as long as it leads into the collection.
    EXPECT_EQ(B::resolveImageURL(root + QStringLiteral("/notes/pic.png"), root),
        QUrl::fromLocalFile(QFileInfo(root + QStringLiteral("/notes/pic.png")).canonicalFilePath()));
    const QString outside = base.filePath(QStringLiteral("secret.png"));
    // These leave the root directly, through "..", or through the link, or they name no file at
    // all: blanks, inline data and a missing picture.
    for (const QString &reference : { outside, QUrl::fromLocalFile(outside).toString(), QStringLiteral("../secret.png"),
             QStringLiteral("notes/../../secret.png"), QStringLiteral("link.png"), QStringLiteral("/etc/passwd"),
             QStringLiteral("   "), QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("missing.png") })
        EXPECT_FALSE(B::resolveImageURL(reference, root)) << reference.toStdString();
    // Without a root there is nothing to measure a local name against, so it is refused. A web
    // address needs no root and passes through unchanged; whether it is fetched is decided by the
    // ImageRegistry.
    EXPECT_FALSE(B::resolveImageURL(QStringLiteral("a%20b.png"), std::nullopt));
    EXPECT_EQ(B::resolveImageURL(QStringLiteral("https://e.com/p.png"), std::nullopt), QUrl(QStringLiteral("https://e.com/p.png")));
}

namespace {

// A loopback HTTP server on a thread of its own: each path answers with its status, type and body.
class PictureServer : public QThread {
public:
    struct Answer {
        int status = 200;
        QByteArray type;
        QByteArray body;
    };
    // The constructor waits until run() is listening, so the port is known before address() can be
    // called. Without the wait the address could still carry port 0.
    explicit PictureServer(QHash<QByteArray, Answer> answers)
        : m_answers(std::move(answers))
    {
        start();
        m_ready.acquire();
    }
    // quit() ends the event loop, and wait() holds the members in place until the thread that uses
    // them has finished.
    ~PictureServer() override
    {
        quit();
        wait();
    }
    QString address(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    // The count is atomic because the server's thread adds to it while the test's thread reads it.
    int requests() const { return m_requests.loadRelaxed(); }

protected:
    void run() override
    {
        // The server is created inside run() so that it belongs to this thread and its events are
        // handled by the loop below.
        QTcpServer server;
        // No port is given, so the system picks a free one, and test runs side by side don't
        // collide.
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        // The context object is the server, not this: the PictureServer object belongs to the
        // thread that created it, and as context it would send the handler there.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            QTcpSocket *socket = server.nextPendingConnection();
            // A request may arrive in pieces, so each connection gathers its bytes in its own
            // buffer, which the handler keeps alive after this function returns.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // An empty line ends the request header. Until it has come, nothing is answered or
                // counted.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                m_requests.fetchAndAddRelaxed(1);
                // The request line reads like "GET /pic.png HTTP/1.1", so its second word is the
                // path, and a path not in the table gets a 404.
                const QByteArray path = buffer->split(' ').value(1);
                const Answer answer = m_answers.value(path, Answer { 404, "text/plain", "missing" });
                // The body's length is stated and the connection closed after it, so one
                // connection serves one request.
                QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: "
                    + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n";
                if (!answer.type.isEmpty())
                    head += "Content-Type: " + answer.type + "\r\n";
                socket->write(head + "\r\n" + answer.body);
                socket->disconnectFromHost();
            });
            // The socket is deleted later, not at once, because the signal is still being
            // delivered by it.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        // The release comes after the port is set and the handler connected, which makes m_port
        // readable from the other thread without a lock.
        m_ready.release();
        exec();
    }

private:
    QHash<QByteArray, Answer> m_answers;
    QSemaphore m_ready;
    quint16 m_port = 0;
    QAtomicInt m_requests;
};

} // namespace

TEST(BindDOCX, WebPicturesComeOnlyWhenAllowedAndWithinTheirLimits)
{
    const QByteArray picture = png(144, 72, 72);
    // The limit is 10485760 bytes, and huge.png is one byte longer. limit.png is filled up with
    // zeros to exactly the limit; it stays readable because a PNG ends at its own end chunk. The
    // type of /noext has capitals and a parameter to show that both are tolerated.
    PictureServer server({ { "/pic.png", { 200, "image/png", picture } }, { "/noext", { 200, "Image/PNG; q=1", picture } },
        { "/empty.png", { 200, "image/png", {} } }, { "/huge.png", { 200, "image/png", QByteArray(10485761, 'x') } },
        { "/limit.png", { 200, "image/png", picture + QByteArray(10485760 - picture.size(), '\0') } } });
    B::ImageRegistry refused;
    EXPECT_FALSE(refused.registerImage(QUrl(server.address("/pic.png")), 6.5));
    EXPECT_EQ(server.requests(), 0) << "nothing asked without the flag";

    B::ImageRegistry registry(true);
    const auto fetched = registry.registerImage(QUrl(server.address("/pic.png")), 6.5);
    ASSERT_TRUE(fetched);
    // The bytes are kept just as they were received, without encoding the picture again.
    EXPECT_EQ(fetched->data, picture);
    EXPECT_NEAR(fetched->widthEMU, 2 * 914400, 1000);
    const auto typed = registry.registerImage(QUrl(server.address("/noext")), 6.5);
    ASSERT_TRUE(typed);
    // The path has no extension, so the file's ending comes from the content type, reduced to
    // plain image/png.
    EXPECT_EQ(typed->mediaName, "image2.png");
    EXPECT_EQ(typed->mimeType, "image/png");
    EXPECT_TRUE(registry.registerImage(QUrl(server.address("/limit.png")), 6.5)) << "10,485,760 bytes are allowed";
    for (const char *path : { "/missing.png", "/empty.png", "/huge.png" })
        EXPECT_FALSE(registry.registerImage(QUrl(server.address(path)), 6.5)) << path;

    // This takes a failed download through the whole writer: the picture is replaced by its
    // alternative text, and the document is still built.
    B::Input input = inputOf({ { QStringLiteral("One"), QStringLiteral("![a 404](") + server.address("/missing.png") + u')',
        QHBindNoteRole::plain } });
    input.allowsRemotePictures = true;
    EXPECT_TRUE(documentOf(input).contains(QStringLiteral("[image: a 404]")));
}

TEST(BindDOCX, ChaptersPartsAndScenesOpenInOrderWithBookmarks)
{
    const auto note = [](const char *title, const char *body, QHBindNoteRole role) {
        return QHBindNoteInput { QString::fromUtf8(title), QString::fromUtf8(body), role };
    };
    // Two scenes come before the first chapter, and the third follows the part, to show where a
    // scene break is written and where not. Note B has only a level-2 heading, so its own title
    // becomes the chapter title.
    B::Input input = inputOf({ note("S1", "one", QHBindNoteRole::scene), note("S2", "two", QHBindNoteRole::scene),
        note("A", "\n\n# Arrival\nFirst.\n\nSecond.", QHBindNoteRole::chapter),
        note("B", "## Morning\nText", QHBindNoteRole::chapter), note("P", "# Beginnings\nIntro", QHBindNoteRole::part),
        note("S3", "three", QHBindNoteRole::scene), note("C", "# Three\nx", QHBindNoteRole::chapter) });
    // With the notes at the end of each chapter, every chapter or part after the first opening has
    // a section break before it. The checks below count these breaks.
    input.spec.filters.footnotePlacement = QHBindFootnotePlacement::endOfChapter;
    const QString xml = documentOf(input);
    QString error;
    EXPECT_TRUE(wellFormed(xml, &error)) << error.toStdString();
    const QStringList order { "* * *", "w:name=\"bind-chapter-1\"", ">Chapter 1<", ">Arrival<", "First.", "Second.",
        "w:name=\"bind-chapter-2\"", ">B<", "Morning", "w:id=\"1001\" w:name=\"bind-part-1\"", ">Part I<", ">Beginnings<",
        "Intro", "three", "w:name=\"bind-chapter-3\"", ">Chapter 3<" };
    // Each piece is searched for from the place of the last one found, so the list tests the order
    // as well as the presence. A piece that is missing leaves the place as it was, and the rest
    // are still checked against it.
    qsizetype at = 0;
    for (const QString &piece : order) {
        const qsizetype found = xml.indexOf(piece, at);
        EXPECT_GE(found, 0) << piece.toStdString();
        if (found >= 0)
            at = found;
    }
    EXPECT_EQ(count(xml, QStringLiteral("* * *")), 1) << "between the first two scenes only";
    EXPECT_EQ(count(xml, QStringLiteral("<w:p><w:pPr><w:sectPr>")), 3) << "before the second chapter, the part, the third";
    // The first section break must stand between the two chapter bookmarks, closing chapter 1
    // before chapter 2 opens.
    EXPECT_LT(xml.indexOf(QStringLiteral("<w:sectPr>"), 0), xml.indexOf(QStringLiteral("bind-chapter-2")));
    EXPECT_GT(xml.indexOf(QStringLiteral("<w:sectPr>")), xml.indexOf(QStringLiteral("bind-chapter-1")));
    // The first prose paragraph after an opening is flush, the next indented by the style's 0.5 in.
    const qsizetype first = xml.indexOf(QStringLiteral("First."));
    const qsizetype second = xml.indexOf(QStringLiteral("Second."));
    // The 200 characters before the text cover the properties of its paragraph. The indent is in
    // twentieths of a point, so half an inch is 720.
    EXPECT_FALSE(xml.mid(first - 200, 200).contains(QStringLiteral("w:firstLine=\"720\"")));
    EXPECT_TRUE(xml.mid(second - 200, 200).contains(QStringLiteral("w:firstLine=\"720\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Morning")));
    EXPECT_FALSE(xml.contains(QStringLiteral("TOCHeading"))) << "no contents unless asked";
    input.spec.frontMatter.tableOfContents.include = true;
    // With notes on each page no chapter needs a section of its own, so the section breaks
    // disappear.
    input.spec.filters.footnotePlacement = QHBindFootnotePlacement::perPage;
    const QString withContents = documentOf(input);
    EXPECT_EQ(count(withContents, QStringLiteral("TOCHeading")), 1);
    EXPECT_TRUE(withContents.contains(QStringLiteral(" TOC \\o \"1-3\" \\h \\z \\u ")));
    EXPECT_FALSE(withContents.contains(QStringLiteral("<w:p><w:pPr><w:sectPr>")));
}

TEST(BindDOCX, ListsTablesCodeAndLinksBecomeWordParagraphs)
{
    // The paragraph between the numbered lists keeps them apart, so the shared numbering is tested
    // on two lists. Both tables have only a header row, so the cells counted below equal their
    // columns.
    B::Input input = inputOf({ { QStringLiteral("N"),
        QStringLiteral("- a\n- b\n\nText with [the inn](https://e.com/p?a=1&b=2) and [bad](javascript:void) and **bold "
                       "`code`**.\n\n1. x\n2. y\n\npara\n\n1. z\n2. w\n\n"
                       "| 1 | 2 | 3 | 4 | 5 | 6 | 7 |\n|-|-|-|-|-|-|-|\n\n"
                       "| 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 |\n|-|-|-|-|-|-|-|-|-|\n\n"
                       "```python\nprint(\"hi\")\n\n```\n\n![missing](nowhere.png)"),
        QHBindNoteRole::plain } });
    const QList<B::Part> parts = B::makePackage(input);
    const QString xml = partText(parts, QStringLiteral("word/document.xml"));
    QString error;
    ASSERT_TRUE(wellFormed(xml, &error)) << error.toStdString();
    EXPECT_EQ(count(xml, QStringLiteral("<w:numId w:val=\"1\"/>")), 2);
    EXPECT_EQ(count(xml, QStringLiteral("<w:numId w:val=\"2\"/>")), 4) << "one numbering for every numbered list";
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:hyperlink r:id=\"rIdLink1\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral(">the inn</w:t>")));
    // A link with a scheme that isn't accepted keeps its words as plain text, and its address
    // appears nowhere in the document.
    EXPECT_TRUE(xml.contains(QStringLiteral(" and bad and ")));
    EXPECT_FALSE(xml.contains(QStringLiteral("javascript")));
    // Code inside bold text becomes one run with both properties, the bold mark and the code font.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:rPr><w:b/><w:rFonts w:ascii=\"Courier New\"")));
    const QString rels = partText(parts, QStringLiteral("word/_rels/document.xml.rels"));
    // The address lives in the relationships part and the document only names its id, so the two
    // must agree. The ampersand must be escaped, or the part would not be readable XML.
    EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rIdLink1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                             "relationships/hyperlink\" Target=\"https://e.com/p?a=1&amp;b=2\" "
                                             "TargetMode=\"External\"")));
    EXPECT_EQ(count(rels, QStringLiteral("hyperlink")), 1);
    // Seven columns at 12 points: 9 points; nine columns: 8 points.
    EXPECT_EQ(count(xml, QStringLiteral("<w:sz w:val=\"18\"/>")), 7);
    EXPECT_EQ(count(xml, QStringLiteral("<w:sz w:val=\"16\"/>")), 9);
    // The table is as wide as the text: 6.5 inches at 1440 twentieths of a point to the inch are
    // 9360.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:tblW w:w=\"9360\" w:type=\"dxa\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:color w:val=\""))) << "the code is coloured";
    EXPECT_EQ(count(xml, QStringLiteral("<w:pStyle w:val=\"CodeBlock\"/>")), 2) << "an empty code line keeps its paragraph";
    // The input has no collection root, so the local picture can't be resolved and its alternative
    // text is written instead.
    EXPECT_TRUE(xml.contains(QStringLiteral(">[image: missing]</w:t>")));
}

TEST(BindDOCX, PackagePartsFollowTheStyleAndTheNotes)
{
    // The first reference has its definition below. The second has none and must stay in the text
    // as it was typed.
    B::Input input = inputOf({ { QStringLiteral("C"), QStringLiteral("# C\nA note.[^1] And [^nope].\n\n[^1]: The text."),
        QHBindNoteRole::chapter } });
    // This name means something only to browsers and Word has no such font, so the styles name
    // Helvetica instead.
    input.spec.typography.bodyFont = QStringLiteral("-apple-system");
    // A size of 11.5 points is still a whole number of half points, 23.
    input.spec.typography.bodySizePt = 11.5;
    input.spec.headerFooter.style = QHBindHeaderFooterStyle::agentSubmission;
    // The last parts of a nested tag make the title: the slash becomes " - " and the hyphen a
    // blank, giving "novel - second part".
    input.tagName = QStringLiteral("novel/second-part");
    QList<B::Part> parts = B::makePackage(input);
    // The whole list is compared, order included. The header is there because of the chosen style,
    // and the footnotes because one note has a definition.
    EXPECT_EQ(partPaths(parts),
        QStringList({ "[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml", "word/document.xml",
            "word/styles.xml", "word/numbering.xml", "word/settings.xml", "word/_rels/document.xml.rels",
            "word/header1.xml", "word/footnotes.xml" }));
    for (const B::Part &part : parts) {
        QString error;
        EXPECT_TRUE(wellFormed(QString::fromUtf8(part.bytes), &error)) << part.path.toStdString() << error.toStdString();
    }
    const QString styles = partText(parts, QStringLiteral("word/styles.xml"));
    EXPECT_EQ(count(styles, QStringLiteral("\"Helvetica\"")), 5);
    EXPECT_TRUE(styles.contains(QStringLiteral("<w:sz w:val=\"23\"/>")));
    EXPECT_TRUE(partText(parts, QStringLiteral("word/header1.xml"))
                    .contains(QStringLiteral(">A. B. Sample / novel - second part / </w:t>")));
    EXPECT_TRUE(partText(parts, QStringLiteral("docProps/core.xml"))
                    .contains(QStringLiteral("<dc:title>novel - second part</dc:title>")));
    // The time is that of the input and not of the clock, so the same input gives the same text
    // here.
    EXPECT_TRUE(partText(parts, QStringLiteral("docProps/core.xml")).contains(QStringLiteral(">2026-12-01T12:00:00Z<")));
    const QString notes = partText(parts, QStringLiteral("word/footnotes.xml"));
    // The first note has the id 2, and its reference in the document must carry the same number
    // for Word to join them.
    EXPECT_TRUE(notes.contains(QStringLiteral("<w:footnote w:id=\"2\"><w:p>")));
    EXPECT_TRUE(notes.contains(QStringLiteral("The text.")));
    const QString document = partText(parts, QStringLiteral("word/document.xml"));
    EXPECT_TRUE(document.contains(QStringLiteral("<w:footnoteReference w:id=\"2\"/>")));
    EXPECT_TRUE(document.contains(QStringLiteral("[^nope]")));
    // The header reference stands first in the section properties, since the format wants it
    // before the page size. Its id leads through the relationships to the header part.
    EXPECT_TRUE(document.contains(QStringLiteral("<w:sectPr>\n<w:headerReference w:type=\"default\" r:id=\"rId10\"/>")));
    const QString types = partText(parts, QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(types.contains(QStringLiteral("PartName=\"/word/header1.xml\"")));
    EXPECT_FALSE(types.contains(QStringLiteral("footer1")));

    input.spec.headerFooter.style = QHBindHeaderFooterStyle::none;
    // Now the reference has no definition, so no footnotes part is written. Its relationship must
    // go as well, because Word objects to one that leads to a missing part.
    input.notes = { { QStringLiteral("C"), QStringLiteral("No notes.[^1]"), QHBindNoteRole::chapter } };
    parts = B::makePackage(input);
    EXPECT_FALSE(partPaths(parts).contains(QStringLiteral("word/footnotes.xml")));
    EXPECT_FALSE(partPaths(parts).contains(QStringLiteral("word/header1.xml")));
    EXPECT_FALSE(partText(parts, QStringLiteral("word/_rels/document.xml.rels")).contains(QStringLiteral("rId20")));
    EXPECT_TRUE(partText(parts, QStringLiteral("word/settings.xml")).contains(QStringLiteral("<w:footnotePr>")));
    EXPECT_TRUE(partText(parts, QStringLiteral("word/document.xml")).contains(QStringLiteral("<w:sectPr>\n<w:pgSz")));

    // Values that are not finite or are very large must not reach the XML as they are, since Word
    // can't read them as sizes.
    input.spec.page.widthIn = std::numeric_limits<double>::quiet_NaN();
    input.spec.page.marginIn.leftIn = 1e300;
    input.spec.typography.bodySizePt = std::numeric_limits<double>::infinity();
    parts = B::makePackage(input);
    // The pattern finds an attribute value that starts with nan or inf, or a number written with
    // an exponent, such as 1e+300.
    const QRegularExpression numberValue(
        QStringLiteral("=\"-?(nan|inf|[0-9.]+e)"), QRegularExpression::CaseInsensitiveOption);
    for (const char *path : { "word/document.xml", "word/styles.xml" })
        EXPECT_FALSE(numberValue.match(partText(parts, QString::fromUtf8(path))).hasMatch()) << path;
}

TEST(BindDOCX, AWriteThatFailsLeavesTheEarlierFile)
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("book.docx"));
    QHTest::writeFile(path, "earlier");
    const B::Input input = inputOf({ { QStringLiteral("C"), QStringLiteral("# C\nText"), QHBindNoteRole::chapter } });
    // The folder doesn't exist, so the file can't be created and the failure comes out as an
    // exception.
    EXPECT_THROW(B::buildDOCX(input, out.filePath(QStringLiteral("missing/book.docx"))), QHBindDOCXError);
    B::buildDOCX(input, path);
    // unzip -t checks every entry of the archive, which the text "earlier" would not pass, so the
    // exit code 0 also shows that the old file was replaced.
    EXPECT_EQ(run(QStringLiteral("unzip"), { QStringLiteral("-tq"), path }).first, 0);
    // Hidden files are listed too, so a temporary file left behind by either write would show up
    // here.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "book.docx" }));
}

// The fixture novel with a chapter of pictures, as a user binds it, read back by python3-docx.
TEST(BindDOCX, TheNovelOpensAsAWordDocument)
{
    // The notes are gathered from the index, so the collection has to be indexed before the tag is
    // looked up.
    QHBindTest::indexCollection();
    const QString root = QDir(QHBindTest::collectionRoot()).canonicalPath();
    QDir(root).mkpath(QStringLiteral(".attachments"));
    QHTest::writeFile(root + QStringLiteral("/.attachments/lamp.png"), png(720, 360, 72));
    QHTest::writeFile(root + QStringLiteral("/.attachments/map.svg"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\"><circle cx=\"50\" cy=\"50\" r=\"40\"/></svg>");
    QList<QHBindNoteInput> notes = QHBindGather::gatherTagNotes(QHModelContainer::shared().container(), QStringLiteral("novel"));
    ASSERT_FALSE(notes.isEmpty());
    // The lamp is referred to in two ways that lead to the same file, so it is shown twice but
    // stored once. The picture outside the collection becomes text and doesn't count as a shape.
    notes.insert(notes.size() - 1,
        { QStringLiteral("Pictures"),
            QStringLiteral("# Pictures\n\n![the lamp](attachments/lamp.png)\n\nBetween.[^p]\n\n![again](lamp.png)\n\n"
                           "![map](map.svg)\n\n![gone](../outside.png)\n\n[^p]: A picture note."),
            QHBindNoteRole::chapter });
    B::Input input = inputOf(notes);
    input.collectionRoot = root;
    input.spec.filters.footnotePlacement = QHBindFootnotePlacement::perPage;
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("novel.docx"));
    B::buildDOCX(input, path);
    const auto [tested, testOutput] = run(QStringLiteral("unzip"), { QStringLiteral("-t"), path });
    EXPECT_EQ(tested, 0) << testOutput.toStdString();

    // The script prints one labelled line for each fact, and the checks look for whole lines with
    // their line end, so "PARTS 1" can't match "PARTS 12". Titles are recognised by the name of
    // their paragraph style, not by their text alone.
    const QString script = QString::fromUtf8(R"PY(
import sys, zipfile, docx
d = docx.Document(sys.argv[1])
styles = [(p.style.name, p.text) for p in d.paragraphs]
print("CHAPTERS", "|".join(t for s, t in styles if s == "Chapter Title" and t.startswith("Chapter ")))
print("PARTS", sum(1 for s, t in styles if s == "Part Title" and t.startswith("Part ")))
print("H2", "|".join(t for s, t in styles if s == "Heading 2"))
print("SHAPES", len(d.inline_shapes))
z = zipfile.ZipFile(sys.argv[1])
print("MEDIA", len([n for n in z.namelist() if n.startswith("word/media/")]))
)PY");
    const auto [code, output] = python(script, { path });
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("CHAPTERS Chapter 1|Chapter 2|Chapter 3|Chapter 4|Chapter 5\n")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("PARTS 1\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("H2 Morning\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("SHAPES 3\n"))) << "the lamp twice, the map once: " << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("MEDIA 3\n"))) << "the lamp once, the map as PNG and SVG: " << output.toStdString();

    // The same script reads both placements, so it first finds out which part holds the notes.
    // BREAKS compares the first section break with the bookmark of chapter 2 and prints an empty
    // list if there is no break.
    const QString notesCheck = QString::fromUtf8(R"PY(
import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
part = "word/footnotes.xml" if "word/footnotes.xml" in names else "word/endnotes.xml"
text = z.read(part).decode()
print("PART", part)
print("IDS", ",".join(re.findall(r'<w:(?:foot|end)note w:id="(\d+)">', text)))
print("LATE", "Forty minutes" in text)
doc = z.read("word/document.xml").decode()
print("BREAKS", [m.start() < doc.index(n) for m in re.finditer("<w:p><w:pPr><w:sectPr>", doc) for n in ["bind-chapter-2"]][:1])
print("SECTIONS", len(re.findall("<w:p><w:pPr><w:sectPr>", doc)))
)PY");
    const auto [notesCode, notesOutput] = python(notesCheck, { path });
    ASSERT_EQ(notesCode, 0) << notesOutput.toStdString();
    EXPECT_TRUE(notesOutput.contains(QStringLiteral("PART word/footnotes.xml\n")));
    EXPECT_TRUE(notesOutput.contains(QStringLiteral("IDS 2,3,4\n"))) << notesOutput.toStdString();
    EXPECT_TRUE(notesOutput.contains(QStringLiteral("LATE True\n")));
    EXPECT_TRUE(notesOutput.contains(QStringLiteral("SECTIONS 0\n")));

    const QString artifacts
        = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(artifacts + QStringLiteral("/Bind"));
    // QFile::copy doesn't overwrite an existing file, so the copy of an earlier run has to go
    // first. The copy is made now because path is written again below with the notes moved.
    QFile::remove(artifacts + QStringLiteral("/Bind/novel.docx"));
    EXPECT_TRUE(QFile::copy(path, artifacts + QStringLiteral("/Bind/novel.docx")));

    // Notes at the end of a chapter are written as Word endnotes, which are collected by section,
    // so this placement needs the section breaks that the first one did without.
    input.spec.filters.footnotePlacement = QHBindFootnotePlacement::endOfChapter;
    B::buildDOCX(input, path);
    const auto [endCode, endOutput] = python(notesCheck, { path });
    ASSERT_EQ(endCode, 0) << endOutput.toStdString();
    EXPECT_TRUE(endOutput.contains(QStringLiteral("PART word/endnotes.xml\n")));
    // Chapters 1 to 5 and the part, six openings: a section break before each after the first.
    EXPECT_TRUE(endOutput.contains(QStringLiteral("SECTIONS 5\n"))) << endOutput.toStdString();
    EXPECT_TRUE(endOutput.contains(QStringLiteral("BREAKS [True]\n"))) << endOutput.toStdString();
}

TEST(BindDOCX, TheSheetWritesTheTagAsAWordFile)
{
    QHBindTest::indexCollection();
    registerBindSheet();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("novel.docx"));
    // The answer replaces the file dialog, which would otherwise wait for a user. It refers to the
    // local path, so it must not stay in place after the test.
    QHBindSheetViewController::services().askForPath
        = [&](const QString &, const QString &, const QString &) { return std::optional<QString>(path); };
    QStringList revealed;
    QHBindSheetViewController::services().reveal = [&](const QString &shown) { revealed << shown; };
    QHBindSheetViewController sheet(QStringLiteral("novel"));
    // The sheet loads its notes in the background, so the test lets events run until they are
    // there before it touches the controls.
    ASSERT_TRUE(QHEventWait::until([&] { return sheet.hasLoaded(); }, 10000));
    auto *formats = qobject_cast<QStandardItemModel *>(sheet.formatPopup->model());
    // The second entry is the Word format. It has to be enabled before it is chosen, which shows
    // that a writer is registered for it.
    ASSERT_TRUE(formats->item(1)->isEnabled());
    sheet.formatPopup->setCurrentIndex(1);
    sheet.bindButton->click();
    // Binding goes on after the click returns, and the call to reveal is the sign that the file
    // has been written.
    ASSERT_TRUE(QHEventWait::until([&] { return !revealed.isEmpty(); }, 30000));
    EXPECT_EQ(revealed, QStringList({ path }));
    EXPECT_EQ(run(QStringLiteral("unzip"), { QStringLiteral("-tq"), path }).first, 0);
    // The services, the writer and the sheet maker are shared by the whole process, and two of the
    // services hold references to locals of this test, so all are cleared before it ends.
    QHBindSheetViewController::services() = {};
    QHBindSheetViewController::setFormatWriter(QHBindSheetViewController::BindFormat::docx, {});
    QHTaskWindows::setBindSheetMaker({});
}
