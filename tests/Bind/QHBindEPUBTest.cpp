// Manuscripts as EPUB books: the navigation and content documents, the package with its pictures
// and metadata, the archive's order and its replacement of an older book, and epubcheck's verdict
// on the fixture novel and on notes of HTML that is not XML.

#include "QHCore/Bind/QHBindEPUBBuilder.h"
#include "QHCore/Bind/QHBindEngine.h"
#include "QHCore/Bind/QHBindGather.h"
#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Bind/QHBindEPUBWriter.h"
#include "tests/Bind/QHBindFixture.h"
#include "tests/support/QHTestSupport.h"

#include <libheif/heif.h>
#include <zip.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

using namespace QHBindEPUBBuilder;

// Passed to the bind explicitly so that the generated text does not depend on the locale of the
// machine running the tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// One archive member after unpacking. The stored flag is true when the member was written without
// compression, which matters for the mimetype entry.
struct Entry {
    QString name;
    bool stored = false;
    QByteArray bytes;
};

// The archive's entries in their order, read back with libzip.
QList<Entry> entriesOf(const QString &path)
{
    QList<Entry> entries;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty list rather than a failure here, so the
    // callers notice it through their own checks on size or content.
    if (!archive)
        return entries;
    // Going by index keeps the order in which the archive lists its members, and the package test
    // compares that order.
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        Entry entry { QString::fromUtf8(stat.name), stat.comp_method == ZIP_CM_STORE, {} };
        // The size from the stat is the uncompressed one, and the buffer must have that length
        // before zip_fread writes into it.
        entry.bytes.resize(qsizetype(stat.size));
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        entries.append(entry);
    }
    zip_close(archive);
    return entries;
}

// A missing member and a member with no bytes both come back empty. To prove that a member exists,
// compare it with content that is not empty or look at the list of names.
QByteArray entry(const QList<Entry> &entries, const QString &name)
{
    for (const Entry &each : entries) {
        if (each.name == name)
            return each.bytes;
    }
    return {};
}

// An empty result means the text parsed to its end. The reader also reports atEnd once it meets an
// error, so the loop finishes on broken input too, and the error is read afterwards.
QString wellFormednessError(const QString &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() + QStringLiteral(" at line ") + QString::number(reader.lineNumber())
                             : QString();
}

// Imitates the engine's page: one style block and a body tag without attributes. The bare tag
// matters, because the builder refuses a page whose body tag has attributes.
QString page(const QString &body, const QString &style = QStringLiteral("p { margin: 0; }"))
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<style>\n") + style
        + QStringLiteral("\n</style>\n</head>\n<body>\n") + body + QStringLiteral("\n</body>\n</html>\n");
}

// Builds a book at the path with defaults for whatever a test does not care about. The bind date
// is the fixture's, which keeps the modification stamp in the package predictable.
QString bookOf(const QString &html, const QString &path, const QString &tag = QStringLiteral("novel"),
    const QHBindSpec &spec = {}, const QString &author = QStringLiteral("A. B. Sample"),
    const QString &collection = QHBindTest::collectionRoot())
{
    return buildEPUB(html, spec, tag, author, QHBindTest::bindDate(), QHBindEPUBWriter::collectionPictures(collection),
        path);
}

QByteArray pngBytes(const QSize &size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns void because the ASSERT macros leave the function with a plain return. Such a failure
// ends only this helper, so the calling test goes on and then fails on the picture it expected.
// The sides differ, 64 by 32, so that a swapped or wrong size shows after conversion.
void writeHeic(const QString &path)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_image *image = nullptr;
    heif_image_create(64, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 32, 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // A row may be longer in memory than its 64 * 3 = 192 bytes of colour, so each row is filled
    // from its own stride offset instead of the plane in one go.
    for (int y = 0; y < 32; ++y)
        std::fill(plane + y * stride, plane + y * stride + 64 * 3, uint8_t(200));
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, nullptr).code, heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(context, QFile::encodeName(path).constData()).code, heif_error_Ok);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

} // namespace

TEST(BindEPUB, TheNavigationNestsChaptersUnderTheirParts)
{
    // The headings cover the forms a title can take: a line break written both ways, an entity,
    // inline markup, an id of its own, a class that is neither part nor chapter, and a part with
    // nothing under it.
    const QString body = QStringLiteral(
        "<p>Title page</p>\n"
        "<h1 class=\"bind-chapter\">Chapter 1<br />Tom &amp; Jerry</h1>\n<p>a</p>\n"
        "<h1 class=\"bind-chapter\" id=\"own\">One<br>Two</h1>\n"
        "<h1 class=\"bind-part\">Part <em>I</em></h1>\n"
        "<h1 class=\"bind-chapter\">Three</h1>\n"
        "<h1 class=\"other\">Not a chapter</h1>\n"
        "<h1 class=\"bind-chapter\">Four</h1>\n"
        "<h1 class=\"bind-part\">Empty part</h1>\n");
    const QList<StructuralTOCEntry> entries = structuralTOCEntries(body);
    using K = StructuralH1Kind;
    // Line breaks become " - ", inline tags go and entities are decoded. A chapter with its own id
    // still uses up a number: "own" is the second chapter, so the next one is chapter-3. Parts are
    // counted separately, and the heading of another class is not counted at all.
    EXPECT_EQ(entries,
        QList<StructuralTOCEntry>({ { K::chapter, "Chapter 1 - Tom & Jerry", "chapter-1" },
            { K::chapter, "One - Two", "own" }, { K::part, "Part I", "part-1" }, { K::chapter, "Three", "chapter-3" },
            { K::chapter, "Four", "chapter-4" }, { K::part, "Empty part", "part-2" } }));
    // Chapters before the first part stay at the top level, those after it go into its nested
    // list, and a part without chapters gets no inner list, since an empty ol is not valid there.
    // Titles are escaped again on the way out.
    EXPECT_EQ(navigationDocument(QStringLiteral("A \"B\" <C>"), entries, true),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
                       "<head>\n  <meta charset=\"utf-8\"/>\n  <title>Table of Contents</title>\n</head>\n<body>\n"
                       "  <nav epub:type=\"toc\">\n    <h1>Table of Contents</h1>\n    <ol>\n"
                       "      <li><a href=\"content.xhtml#chapter-1\">Chapter 1 - Tom &amp; Jerry</a></li>\n"
                       "      <li><a href=\"content.xhtml#own\">One - Two</a></li>\n"
                       "      <li><a href=\"content.xhtml#part-1\">Part I</a>\n        <ol>\n"
                       "          <li><a href=\"content.xhtml#chapter-3\">Three</a></li>\n"
                       "          <li><a href=\"content.xhtml#chapter-4\">Four</a></li>\n        </ol>\n      </li>\n"
                       "      <li><a href=\"content.xhtml#part-2\">Empty part</a></li>\n"
                       "    </ol>\n  </nav>\n</body>\n</html>"));

    // The fallback list has one item, which carries the book's title and links to the content
    // document without a fragment.
    const QString single = QStringLiteral("      <li><a href=\"content.xhtml\">A &quot;B&quot; &lt;C&gt;</a></li>\n");
    const QString hidden = navigationDocument(QStringLiteral("A \"B\" <C>"), entries, false);
    EXPECT_TRUE(hidden.contains(QStringLiteral("  <nav epub:type=\"toc\" hidden=\"\">\n    <ol>\n") + single));
    EXPECT_FALSE(hidden.contains(u"<h1>"));
    // With no headings to list, the single link is used even though a visible table of contents
    // was asked for.
    EXPECT_TRUE(navigationDocument(QStringLiteral("A \"B\" <C>"), {}, true)
                    .contains(QStringLiteral("<h1>Table of Contents</h1>\n    <ol>\n") + single));

    // A heading never closed keeps its number but gives no entry.
    const QList<StructuralTOCEntry> unclosed = structuralTOCEntries(
        QStringLiteral("<h1 class=\"bind-chapter\">Open <h1 class=\"bind-chapter\">Shut</h1>"));
    // Two entries come out here although only the second heading has a closing tag of its own, and
    // that one still gets number 2. The next check has no closing tag anywhere and yields an empty
    // list.
    ASSERT_EQ(unclosed.size(), 2);
    EXPECT_EQ(unclosed.at(1).id, "chapter-2");
    EXPECT_EQ(structuralTOCEntries(QStringLiteral("<h1 class=\"bind-chapter\">Open")), QList<StructuralTOCEntry>());
}

TEST(BindEPUB, TheContentHasASectionPerHeadingAndShowsOtherElementsAsText)
{
    // The body mixes text before the first heading, a part, chapters with and without an id,
    // elements that are to be shown as text, void tags left open as HTML allows, and a footnotes
    // section.
    const QString body = QStringLiteral(
        "<p>Front</p>\n"
        "<h1 class=\"bind-part\">Part</h1>\n<p>p</p>\n"
        "<h1 class=\"bind-chapter\" id=\"own\">One</h1>\n<video src=\"a.mp4\"></video>\n"
        "<ul><li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> task</li></ul>\n"
        "<h1 class=\"bind-chapter\">Two</h1>\n<p>a<br>b</p><hr>\n"
        "<section class=\"footnotes\">\n<ol><li id=\"fn-1\">note</li></ol>\n</section>\n");
    const QString prepared = contentBody(body);
    // The prepared body has several top-level elements, which XML does not allow by itself, so it
    // is wrapped in the full document before it is parsed.
    EXPECT_EQ(wellFormednessError(contentDocument(QStringLiteral("T"), prepared)), QString());
    // Text before the first heading stays outside any section. Each heading then opens a section
    // of its own class that closes before the next heading, so a chapter's section follows its
    // part's section and is not nested in it. A missing id is added to the heading and an existing
    // one is kept.
    EXPECT_TRUE(prepared.startsWith(QStringLiteral("<p>Front</p>\n<section class=\"bind-part\">\n"
                                                   "<h1 id=\"part-1\" class=\"bind-part\">Part</h1>\n<p>p</p>\n\n"
                                                   "</section>\n<section class=\"bind-chapter\">\n"
                                                   "<h1 class=\"bind-chapter\" id=\"own\">One</h1>\n")))
        << prepared.toStdString();
    EXPECT_TRUE(prepared.contains(QStringLiteral("&lt;video src=&quot;a.mp4&quot;&gt;&lt;/video&gt;")));
    EXPECT_TRUE(prepared.contains(QStringLiteral("<li>&lt;input type=&quot;checkbox&quot;")));
    // The last chapter's section closes before the footnotes, which remain a sibling section
    // instead of becoming part of that chapter.
    EXPECT_TRUE(prepared.contains(QStringLiteral("<h1 id=\"chapter-2\" class=\"bind-chapter\">Two</h1>\n<p>a<br/>b</p><hr/>\n\n"
                                                 "</section>\n<section class=\"footnotes\">")))
        << prepared.toStdString();
    EXPECT_EQ(contentBody(QStringLiteral("<p>no headings</p>")), QStringLiteral("<p>no headings</p>"));
}

// What cmark passes through from a note's own HTML, and what XML refuses of it.
TEST(BindEPUB, NoteHTMLThatIsNotXMLIsWrittenAsXMLWithUniqueIDs)
{
    // Each fragment is fine in HTML but breaks XML: named entities that XML does not define, an
    // attribute without a value or without quotes, a paragraph and an img never closed, a repeated
    // id, and a double hyphen inside a comment.
    const QString body = QStringLiteral(
        "<p>a&nbsp;b &copy; 2026</p>\n<details open><summary>More</summary><p>unclosed\n</details>\n"
        "<p id=\"x\">one</p><p id=x>two</p><p id=\"x-2\">three</p>\n"
        "<table><tr><th align=\"center\">h</th></tr></table>\n<img src=\"a.png\" alt=\"a\">\n<!-- a -- b -->");
    const QString prepared = contentBody(body);
    EXPECT_EQ(wellFormednessError(contentDocument(QStringLiteral("T"), prepared)), QString()) << prepared.toStdString();
    EXPECT_TRUE(prepared.contains(QStringLiteral("a\u00A0b \u00A9 2026")));
    EXPECT_TRUE(prepared.contains(QStringLiteral("<details open=\"\"><summary>More</summary><p>unclosed\n</p></details>")));
    // Ids are made unique in document order. The second "x" becomes "x-2", so the third paragraph,
    // which had "x-2" from the start, now collides and becomes "x-2-2".
    EXPECT_TRUE(prepared.contains(
        QStringLiteral("<p id=\"x\">one</p><p id=\"x-2\">two</p><p id=\"x-2-2\">three</p>")));
    // The align attribute is turned into a style, which keeps the column's alignment without the
    // old presentational attribute.
    EXPECT_TRUE(prepared.contains(QStringLiteral("<th style=\"text-align: center;\">h</th>")));
    EXPECT_TRUE(prepared.contains(QStringLiteral("<img src=\"a.png\" alt=\"a\"/>")));
    EXPECT_FALSE(prepared.contains(QStringLiteral("<!--")));
}

TEST(BindEPUB, PicturesComeOnlyFromTheCollectionAndArePackagedOnce)
{
    QTemporaryDir home;
    const QString collection = home.filePath(QStringLiteral("notes"));
    QDir().mkpath(collection + QStringLiteral("/.attachments"));
    const QByteArray photo = pngBytes({ 4, 4 }, Qt::red);
    QHTest::writeFile(collection + QStringLiteral("/.attachments/photo.png"), photo);
    // These four bytes are only the start of a JPEG and cannot be decoded, yet the file is
    // expected in the book as an ordinary jpg.
    QHTest::writeFile(collection + QStringLiteral("/.attachments/my photo.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4));
    QHTest::writeFile(collection + QStringLiteral("/.attachments/report.pdf"), QByteArray("%PDF-1.4"));
    // Lies beside the collection folder, not in it. The cases below try to reach it by its
    // absolute path and by climbing with "..", and both must be refused.
    QHTest::writeFile(home.filePath(QStringLiteral("outside.png")), photo);
    writeHeic(collection + QStringLiteral("/.attachments/shot.heic"));
    const QString jpegData = QStringLiteral("data:IMAGE/JPEG;base64,") + QString::fromLatin1(QByteArray("\xFF\xD8\xFF").toBase64());

    struct Case {
        QString source;
        // The packaged path, or empty when the tag keeps its source.
        QString packaged;
    };
    // Numbers go to distinct source strings, not to distinct files: the four spellings of
    // photo.png take img1, img2, img3 and img7, and only the exact repeat reuses img1. A refused
    // source uses no number, so shot.heic gets img6 right after the JPEG data URL's img5, despite
    // the two bad data URLs between them.
    const QList<Case> cases {
        { QStringLiteral("photo.png"), QStringLiteral("images/img1.png") },
        { QStringLiteral("./photo.png"), QStringLiteral("images/img2.png") },
        { QStringLiteral(".attachments/photo.png"), QStringLiteral("images/img3.png") },
        { QStringLiteral("photo.png"), QStringLiteral("images/img1.png") },
        { QStringLiteral("my%20photo.jpg"), QStringLiteral("images/img4.jpg") },
        { jpegData, QStringLiteral("images/img5.jpg") },
        { QStringLiteral("data:image/png,abc"), {} },
        { QStringLiteral("data:image/png;base64,a b"), {} },
        { QStringLiteral("shot.heic"), QStringLiteral("images/img6.png") },
        { QStringLiteral("report.pdf"), {} },
        { home.filePath(QStringLiteral("outside.png")), {} },
        { QStringLiteral("../outside.png"), {} },
        { QStringLiteral("/etc/passwd"), {} },
        { collection + QStringLiteral("/.attachments/photo.png"), QStringLiteral("images/img7.png") },
    };
    QString body;
    for (const Case &each : cases)
        body += QStringLiteral("<p><img src=\"") + each.source + QStringLiteral("\" alt=\"x\" /></p>\n");
    // A picture from the web cannot be held by the book: it becomes a link to its address.
    body += QStringLiteral("<p><img src=\"https://example.com/a.png\" alt=\"Lighthouse\" /></p>\n");
    const QString path = home.filePath(QStringLiteral("book.epub"));
    bookOf(page(body), path, QStringLiteral("novel"), {}, {}, collection);
    const QList<Entry> entries = entriesOf(path);
    const QString content = QString::fromUtf8(entry(entries, QStringLiteral("OEBPS/content.xhtml")));
    const QString opf = QString::fromUtf8(entry(entries, QStringLiteral("OEBPS/content.opf")));
    QStringList sources;
    const QRegularExpression src(QStringLiteral("<img src=\"([^\"]*)\""));
    for (QRegularExpressionMatchIterator it = src.globalMatch(content); it.hasNext();)
        sources << it.next().captured(1);
    // The web picture must no longer be an img tag, or the count would be one too high. The
    // assertion also guards the loop below, which indexes both lists together.
    ASSERT_EQ(sources.size(), cases.size());
    EXPECT_TRUE(content.contains(QStringLiteral("<a href=\"https://example.com/a.png\">Lighthouse</a>")));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // A refused picture keeps its tag and its source, escaped for the attribute, so the
        // expected text must be escaped as well.
        const QString expected = cases.at(i).packaged.isEmpty() ? xmlEscape(cases.at(i).source) : cases.at(i).packaged;
        EXPECT_EQ(sources.at(i), expected) << cases.at(i).source.toStdString();
    }
    EXPECT_EQ(entry(entries, QStringLiteral("OEBPS/images/img1.png")), photo);
    EXPECT_EQ(entry(entries, QStringLiteral("OEBPS/images/img5.jpg")), QByteArray("\xFF\xD8\xFF"));
    // The HEIC picture is converted to PNG when packaged, and its size must survive the
    // conversion.
    EXPECT_EQ(QImage::fromData(entry(entries, QStringLiteral("OEBPS/images/img6.png")), "PNG").size(), QSize(64, 32));
    // The media type is repeated exactly as the data URL spelled it, capitals included, while the
    // file extension still comes out as jpg.
    EXPECT_TRUE(opf.contains(QStringLiteral("<item id=\"img5\" href=\"images/img5.jpg\" media-type=\"IMAGE/JPEG\"/>")));
    EXPECT_TRUE(opf.contains(QStringLiteral("<item id=\"img6\" href=\"images/img6.png\" media-type=\"image/png\"/>")));
    // Eight cases are packaged, but one repeats the first source, which leaves seven manifest
    // items.
    EXPECT_EQ(opf.count(QStringLiteral("<item id=\"img")), 7);
}

TEST(BindEPUB, ThePackageNamesTheBookAndKeepsItsIdentifierPerTag)
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("book.epub"));
    QHBindSpec spec;
    // An empty title makes the package fall back on the tag, here one with an ampersand so that
    // escaping is checked too. The call below also passes an empty stylesheet and an empty author.
    spec.frontMatter.titlePage.title = QString();
    bookOf(page(QStringLiteral("<p>x</p>"), QString()), path, QStringLiteral("A & B"), spec, QString());
    const QList<Entry> entries = entriesOf(path);
    QStringList names;
    for (const Entry &each : entries)
        names << each.name;
    // The EPUB container format wants mimetype as the first member and uncompressed, so that a
    // reader can recognise the file from its opening bytes. Adding any other member before it
    // would break that.
    EXPECT_EQ(names,
        QStringList({ "mimetype", "META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml",
            "OEBPS/content.xhtml", "OEBPS/style.css" }));
    ASSERT_EQ(entries.size(), 6);
    EXPECT_TRUE(entries.at(0).stored);
    EXPECT_EQ(entries.at(0).bytes, "application/epub+zip");
    for (qsizetype i = 1; i < entries.size(); ++i)
        EXPECT_FALSE(entries.at(i).stored) << names.at(i).toStdString();
    // An empty stylesheet is still written as a member, so whatever refers to style.css finds it.
    EXPECT_EQ(entries.at(5).bytes, QByteArray());
    const QString opf = QString::fromUtf8(entries.at(2).bytes);
    EXPECT_TRUE(opf.contains(QStringLiteral("<dc:title>A &amp; B</dc:title>"))) << "an empty title is the tag's";
    EXPECT_TRUE(opf.contains(QStringLiteral("<dc:creator>Unknown</dc:creator>")));
    EXPECT_TRUE(opf.contains(QStringLiteral("<meta property=\"dcterms:modified\">2026-12-01T12:00:00Z</meta>")));
    EXPECT_TRUE(opf.contains(QStringLiteral("urn:uuid:") + packageIdentifier(QStringLiteral("A & B"))));
    EXPECT_EQ(wellFormednessError(opf), QString());

    const QString id = packageIdentifier(QStringLiteral("novel"));
    // The third group must begin with 5, the version digit of a name-based UUID. The first digit
    // of the fourth group may be any hexadecimal digit, as the "e5d1" in the value below shows.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    // The identifier depends on the tag alone: binding the same tag again gives the same one, so a
    // reading app can take the result for the same book, while another tag gives a different one.
    EXPECT_EQ(id, packageIdentifier(QStringLiteral("novel")));
    EXPECT_NE(id, packageIdentifier(QStringLiteral("novel2")));
    // Worked out apart from the code: FNV-1a forwards, then backwards from the second basis.
    EXPECT_EQ(id, "6873f2c1-bc9a-5738-e5d1-65c911a74574");

    // Only an empty title falls back on the tag. One made of spaces is kept as it is, without
    // trimming.
    spec.frontMatter.titlePage.title = QStringLiteral("  ");
    bookOf(page(QStringLiteral("<p>x</p>")), path, QStringLiteral("t"), spec);
    EXPECT_TRUE(entry(entriesOf(path), QStringLiteral("OEBPS/content.opf")).contains("<dc:title>  </dc:title>"));
}

TEST(BindEPUB, PrintRulesLeaveTheStylesheet)
{
    // Removing a page rule means matching its braces, including nested margin boxes. The quoted
    // "}" must not close the rule early, the quoted "@page {" in the h1 rule must not start one,
    // and @pages-x only shares the first letters, so it stays.
    EXPECT_EQ(bookStylesheet(QStringLiteral("@page {\n  size: 6in 9in;\n  @bottom-center { content: \"}\" counter(page); }\n}\n"
                                            "@page :first { margin: 0; }\nh1 { content: \"@page {\"; }\n@pages-x { }")),
        QStringLiteral("h1 { content: \"@page {\"; }\n@pages-x { }"));
}

TEST(BindEPUB, AFailedBindLeavesTheOldBookInPlace)
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("book.epub"));
    // Not a real archive, just a text that is easy to recognise, so any write to the path before
    // the failure would show.
    QHTest::writeFile(path, "old book");
    try {
        bookOf(QStringLiteral("<html><body class=\"x\"><p>x</p></body></html>"), path);
        ADD_FAILURE() << "a body with attributes is no body";
    } catch (const QHBindEPUBError &error) {
        EXPECT_EQ(error.kind(), QHBindEPUBError::Case::missingHTMLBody);
        EXPECT_EQ(error.errorDescription(), "Bind EPUB: the engine HTML had no <body> section to extract.");
    }
    EXPECT_EQ(QHTest::readFile(path), "old book");

    // The folder does not exist, so this failure comes from creating the archive and not from
    // reading the page as above.
    try {
        bookOf(page(QStringLiteral("<p>x</p>")), out.filePath(QStringLiteral("missing/book.epub")));
        ADD_FAILURE() << "a folder that is not there takes no book";
    } catch (const QHBindEPUBError &error) {
        EXPECT_TRUE(error.errorDescription().startsWith(
            QStringLiteral("Bind EPUB: could not build the EPUB archive \u2014 Archive create failed: ")))
            << error.errorDescription().toStdString();
    }
    // Hidden files are listed too, so a partial or temporary archive left behind by either failure
    // would appear next to the old book.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "book.epub" }));

    bookOf(page(QStringLiteral("<p>x</p>")), path);
    EXPECT_EQ(entriesOf(path).size(), 6) << "a complete book replaces the old one";
}

TEST(BindEPUB, TheFixtureNovelAndANoteOfLooseHTMLPassEpubcheck)
{
    if (QHBindTest::epubcheckCommand().isEmpty())
        GTEST_SKIP() << "no epubcheck";
    // Gathering reads the notes from the shared model container, so the fixture collection has to
    // be indexed first.
    QHBindTest::indexCollection();
    QList<QHBindNoteInput> notes
        = QHBindGather::gatherTagNotes(QHModelContainer::shared().container(), QStringLiteral("novel"));
    QTemporaryDir out;
    // The same notes are bound with and without a table of contents. The result of epubcheck is
    // tested for the first book, the navigation document for both.
    for (const bool contents : { true, false }) {
        QHBindSpec spec = QHBindSpec::iOSStyles().at(1);
        spec.frontMatter.tableOfContents.include = contents;
        const QString html = QHBindEngine::bind(notes, spec, QStringLiteral("novel"), QStringLiteral("A. B. Sample"),
            QHBindTest::bindDate(), english, {});
        const QString path = out.filePath(contents ? QStringLiteral("novel.epub") : QStringLiteral("plain.epub"));
        buildEPUB(html, spec, QStringLiteral("novel"), QStringLiteral("A. B. Sample"), QHBindTest::bindDate(),
            QHBindEPUBWriter::collectionPictures(QHBindTest::collectionRoot()), path);
        if (contents) {
            EXPECT_EQ(QHBindTest::epubcheckFindings(path), QString());
        }
        const QString nav = QString::fromUtf8(entry(entriesOf(path), QStringLiteral("OEBPS/nav.xhtml")));
        if (!contents) {
            EXPECT_TRUE(nav.contains(QStringLiteral("hidden=\"\"")));
            // With the contents switched off, the navigation has only the single link to the whole
            // book, although the novel has parts and chapters.
            EXPECT_EQ(nav.count(QStringLiteral("<li>")), 1);
        } else {
            EXPECT_TRUE(nav.contains(QStringLiteral("\">Part I - One</a>\n        <ol>\n"))) << nav.toStdString();
            EXPECT_TRUE(nav.contains(QStringLiteral("\">Chapter 1 - Arrival</a></li>")));
        }
    }

    // Copying a gathered note fills the fields this test does not set. The gathered list must not
    // be empty, as last() requires an element.
    QHBindNoteInput loose = notes.last();
    loose.noteTitle = QStringLiteral("Loose");
    loose.role = QHBindNoteRole::chapter;
    // Markdown mixed with raw HTML: entities, a repeated id, an unclosed paragraph inside details,
    // a video, a task checkbox and a table with aligned columns. These are the forms the content
    // tests check piece by piece, here sent through the whole engine.
    loose.body = QStringLiteral("# Loose\n\nA&nbsp;b &copy; <span id=\"dup\">x</span> <span id=\"dup\">y</span>\n\n"
                                "<details><summary>More</summary>\n\n<p>unclosed\n\n</details>\n\n"
                                "<video src=\"a.mp4\"></video>\n\n- [ ] a task\n\n| a | b |\n|:-:|--:|\n| 1 | 2 |\n");
    const QHBindSpec spec;
    const QString path = out.filePath(QStringLiteral("loose.epub"));
    buildEPUB(QHBindEngine::bind({ loose }, spec, QStringLiteral("loose"), {}, QHBindTest::bindDate(), english, {}),
        spec, QStringLiteral("loose"), {}, QHBindTest::bindDate(), {}, path);
    EXPECT_EQ(QHBindTest::epubcheckFindings(path), QString());

    // The novel is kept after the run, in the folder named by the environment variable or else in
    // "artifacts" under the current directory, because the temporary folder is deleted with the
    // test.
    const QString artifacts
        = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(artifacts + QStringLiteral("/Bind"));
    // QFile::copy does not overwrite an existing file, so without this removal a second run would
    // fail at the copy.
    QFile::remove(artifacts + QStringLiteral("/Bind/novel.epub"));
    EXPECT_TRUE(QFile::copy(out.filePath(QStringLiteral("novel.epub")), artifacts + QStringLiteral("/Bind/novel.epub")));
}
