// The Word package around the document: styles, settings, numbering, the running header or
// footer, notes, relationships, content types and properties, zipped from memory.

#include "QHBindDOCXBuilder.h"

#include "QHCore/NoteFormat/QHZipArchiveWriter.h"
#include "QHPlatform/QHInternetDateTime.h"

#include <QFileInfo>
#include <QSet>

#include <cstring>

namespace {

using B = QHBindDOCXBuilder;

// The declaration promises UTF-8, which holds because makePackage turns each XML string into bytes
// with toUtf8. It has to be the very first text of a part, so the builders below start their
// output with it.
const QLatin1String declaration("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
const QLatin1String wNamespace("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
// Common prefix of the relationship types; callers append the last word, such as "styles" or
// "image". The core-properties relationship belongs to a different namespace and is therefore
// spelled out in full where it is used.
const QLatin1String relationshipTypes("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// Builds word/styles.xml in two layers: document defaults taken from the typography settings, then
// a table of named styles written out by one loop. Paragraphs elsewhere refer to a style by its
// id, so renaming an id here also means changing the places that use it, such as the "Normal" in
// headerXML and footerXML.
QString stylesXML(const QHBindSpec &spec)
{
    // Word expects one font name here, not a CSS-style font list. A value such as "Georgia, serif"
    // contains a comma and so becomes Helvetica, as does a name starting with "-apple-"; a plain
    // "Georgia" passes through, escaped because it lands inside an attribute.
    const QString font = B::xmlEscape(spec.typography.bodyFont.startsWith(u"-apple-") || spec.typography.bodyFont.contains(u',')
            ? QStringLiteral("Helvetica")
            : spec.typography.bodyFont);
    // Word measures font size in half-points, hence the doubling: 12 pt is written as 24 and 11.5
    // pt as 23.
    const QString size = QString::number(B::wholeNumber(spec.typography.bodySizePt * 2));
    const QString line = QString::number(B::lineSpacingValue(spec.typography.lineSpacing));
    // With lineRule "auto" the line value counts 240ths of a single line, so 240 means single and
    // 480 double spacing. The leading space lets the fragment be appended directly after another
    // attribute or the element name.
    const QString lineAuto = QStringLiteral(" w:line=\"") + line + QStringLiteral("\" w:lineRule=\"auto\"");
    QString out = declaration + QStringLiteral("<w:styles ") + wNamespace + QStringLiteral(">\n<w:docDefaults>\n");
    out += QStringLiteral("<w:rPrDefault><w:rPr><w:rFonts w:ascii=\"") + font + QStringLiteral("\" w:hAnsi=\"") + font
        + QStringLiteral("\" w:cs=\"") + font + QStringLiteral("\"/><w:sz w:val=\"") + size + QStringLiteral("\"/><w:szCs w:val=\"")
        + size + QStringLiteral("\"/><w:lang w:val=\"en-US\"/></w:rPr></w:rPrDefault>\n");
    // Zero space after paragraphs is set explicitly, so that gaps come only from the styles that
    // ask for them.
    out += QStringLiteral("<w:pPrDefault><w:pPr><w:spacing") + lineAuto
        + QStringLiteral(" w:after=\"0\"/></w:pPr></w:pPrDefault>\n</w:docDefaults>\n");
    // One row of the style table. A null basedOn or next, or an empty paragraph or run string,
    // means the matching element is left out altogether. The paragraph and run strings are raw XML
    // and are written unescaped.
    struct Style {
        const char *id;
        const char *type;
        const char *name;
        const char *basedOn;
        const char *next;
        bool quick;
        QString paragraph;
        QString run;
    };
    const QString courier = QStringLiteral("<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" w:cs=\"Courier New\"/>");
    // Before and after are in twentieths of a point, so "240" is 12 pt. The helper repeats the
    // configured line spacing; rows that write their own spacing element either inherit it through
    // Normal, as the TOC rows do, or fix it at single with 240, as the code and note rows do.
    const auto spacing = [&lineAuto](const char *before, const char *after) {
        return QStringLiteral("<w:spacing w:before=\"") + QLatin1String(before) + QStringLiteral("\" w:after=\"")
            + QLatin1String(after) + u'"' + lineAuto + QStringLiteral("/>");
    };
    // Outline levels count from zero: PartTitle at 0 sits above ChapterTitle at 1 in Word's
    // navigation. Indents are in twentieths of a point, so 720 is half an inch. Lower-case names
    // such as "toc 1", "heading 2" and "footnote text" match Word's built-in styles, which is how
    // Word recognises them, so keep their spelling.
    const QList<Style> styles {
        { "Normal", "paragraph", "Normal", nullptr, nullptr, true,
            QStringLiteral("<w:spacing") + lineAuto + QStringLiteral(" w:after=\"0\"/>"),
            QStringLiteral("<w:rFonts w:ascii=\"") + font + QStringLiteral("\" w:hAnsi=\"") + font
                + QStringLiteral("\"/><w:sz w:val=\"") + size + QStringLiteral("\"/>") },
        { "ChapterTitle", "paragraph", "Chapter Title", "Normal", nullptr, true,
            spacing("0", "240") + QStringLiteral("<w:jc w:val=\"center\"/><w:outlineLvl w:val=\"1\"/>"),
            QStringLiteral("<w:b/><w:sz w:val=\"28\"/>") },
        { "PartTitle", "paragraph", "Part Title", "Normal", nullptr, true,
            spacing("0", "360") + QStringLiteral("<w:jc w:val=\"center\"/><w:outlineLvl w:val=\"0\"/>"),
            QStringLiteral("<w:b/><w:sz w:val=\"36\"/>") },
        { "TOCHeading", "paragraph", "TOC Heading", "Normal", "Normal", true,
            spacing("0", "240") + QStringLiteral("<w:jc w:val=\"center\"/>"), QStringLiteral("<w:b/><w:sz w:val=\"32\"/>") },
        { "TOC1", "paragraph", "toc 1", "Normal", "Normal", false,
            QStringLiteral("<w:spacing w:before=\"120\" w:after=\"60\"/><w:ind w:left=\"0\"/>"), QStringLiteral("<w:b/>") },
        { "TOC2", "paragraph", "toc 2", "Normal", "Normal", false,
            QStringLiteral("<w:spacing w:before=\"60\" w:after=\"60\"/><w:ind w:left=\"288\"/>"), QString() },
        { "TOC3", "paragraph", "toc 3", "Normal", "Normal", false,
            QStringLiteral("<w:spacing w:before=\"40\" w:after=\"40\"/><w:ind w:left=\"576\"/>"), QString() },
        { "Heading2", "paragraph", "heading 2", "Normal", "Normal", true,
            spacing("240", "120") + QStringLiteral("<w:keepNext/><w:outlineLvl w:val=\"1\"/>"),
            QStringLiteral("<w:b/><w:sz w:val=\"28\"/>") },
        { "Heading3", "paragraph", "heading 3", "Normal", "Normal", true,
            spacing("180", "90") + QStringLiteral("<w:keepNext/><w:outlineLvl w:val=\"2\"/>"),
            QStringLiteral("<w:b/><w:sz w:val=\"26\"/>") },
        { "ListParagraph", "paragraph", "List Paragraph", "Normal", nullptr, true,
            QStringLiteral("<w:ind w:left=\"720\"/><w:contextualSpacing/>"), QString() },
        { "BlockQuote", "paragraph", "Block Quote", "Normal", nullptr, true,
            QStringLiteral("<w:ind w:left=\"720\" w:right=\"720\"/>") + spacing("120", "120"), QStringLiteral("<w:i/>") },
        { "CodeBlock", "paragraph", "Code Block", "Normal", nullptr, true,
            QStringLiteral("<w:ind w:left=\"288\" w:right=\"288\"/><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" "
                           "w:lineRule=\"auto\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5F5F5\"/><w:contextualSpacing/>"),
            courier + QStringLiteral("<w:sz w:val=\"20\"/>") },
        { "FootnoteText", "paragraph", "footnote text", "Normal", nullptr, false,
            QStringLiteral("<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"), QStringLiteral("<w:sz w:val=\"20\"/>") },
        { "FootnoteReference", "character", "footnote reference", nullptr, nullptr, false, QString(),
            QStringLiteral("<w:vertAlign w:val=\"superscript\"/>") },
        { "EndnoteText", "paragraph", "endnote text", "Normal", nullptr, false,
            QStringLiteral("<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"), QStringLiteral("<w:sz w:val=\"20\"/>") },
        { "EndnoteReference", "character", "endnote reference", nullptr, nullptr, false, QString(),
            QStringLiteral("<w:vertAlign w:val=\"superscript\"/>") },
    };
    // The children of a style are written in the order the schema fixes: name, basedOn, next,
    // qFormat, paragraph properties, run properties. Keep that sequence when adding an element.
    for (const Style &style : styles) {
        // Normal alone is marked as the default, so a paragraph that names no style falls back to
        // it. The strcmp compares the text; comparing the pointers would not be reliable.
        const bool isDefault = std::strcmp(style.id, "Normal") == 0;
        out += QStringLiteral("<w:style w:type=\"") + QLatin1String(style.type) + u'"'
            + (isDefault ? QStringLiteral(" w:default=\"1\"") : QString()) + QStringLiteral(" w:styleId=\"")
            + QLatin1String(style.id) + QStringLiteral("\">\n<w:name w:val=\"") + QLatin1String(style.name)
            + QStringLiteral("\"/>\n");
        if (style.basedOn)
            out += QStringLiteral("<w:basedOn w:val=\"") + QLatin1String(style.basedOn) + QStringLiteral("\"/>\n");
        if (style.next)
            out += QStringLiteral("<w:next w:val=\"") + QLatin1String(style.next) + QStringLiteral("\"/>\n");
        // qFormat puts the style in Word's quick style gallery; the TOC and note styles leave it
        // out.
        if (style.quick)
            out += QStringLiteral("<w:qFormat/>\n");
        if (!style.paragraph.isEmpty())
            out += QStringLiteral("<w:pPr>") + style.paragraph + QStringLiteral("</w:pPr>\n");
        if (!style.run.isEmpty())
            out += QStringLiteral("<w:rPr>") + style.run + QStringLiteral("</w:rPr>\n");
        out += QStringLiteral("</w:style>\n");
    }
    return out + QStringLiteral("</w:styles>");
}

// Builds word/settings.xml, where the footnote placement decides which note properties are
// written. Per-page notes use Word's footnotes, while the other two placements use endnotes, the
// same split makePackage makes when it picks the notes part.
QString settingsXML(QHBindFootnotePlacement placement)
{
    // Stays empty if no case matches, which simply leaves the note properties out of the settings.
    QString notes;
    switch (placement) {
    // Footnotes at the bottom of the page, numbered 1, 2, 3 straight through the document without
    // restarting.
    case QHBindFootnotePlacement::perPage:
        notes = QStringLiteral("<w:footnotePr><w:pos w:val=\"pageBottom\"/><w:numFmt w:val=\"decimal\"/><w:numStart "
                               "w:val=\"1\"/><w:numRestart w:val=\"continuous\"/></w:footnotePr>");
        break;
    // Endnotes gathered after the last page, numbered i, ii, iii in one run through the whole
    // book.
    case QHBindFootnotePlacement::endOfBook:
        notes = QStringLiteral("<w:endnotePr><w:pos w:val=\"docEnd\"/><w:numFmt w:val=\"lowerRoman\"/><w:numStart "
                               "w:val=\"1\"/><w:numRestart w:val=\"continuous\"/></w:endnotePr>");
        break;
    // Word has no notion of a chapter, so this relies on sections: notes appear at the end of each
    // section and numbering restarts at 1 there. It gives chapter notes only as far as the
    // document body puts each chapter in its own section.
    case QHBindFootnotePlacement::endOfChapter:
        notes = QStringLiteral("<w:endnotePr><w:pos w:val=\"sectEnd\"/><w:numFmt w:val=\"decimal\"/><w:numStart "
                               "w:val=\"1\"/><w:numRestart w:val=\"eachSect\"/></w:endnotePr>");
        break;
    }
    // The note properties go between the character spacing and compat elements because the schema
    // fixes the order of settings. Compatibility mode 15 keeps Word from opening the file in an
    // older layout mode.
    return declaration + QStringLiteral("<w:settings ") + wNamespace
        + QStringLiteral(">\n<w:zoom w:percent=\"100\"/>\n<w:defaultTabStop w:val=\"720\"/>\n"
                         "<w:characterSpacingControl w:val=\"doNotCompress\"/>\n")
        + notes
        + QStringLiteral("\n<w:compat>\n<w:compatSetting w:name=\"compatibilityMode\" "
                         "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/>\n</w:compat>\n</w:settings>");
}

// A live page number field shared by header and footer. The "1" is only the stored result, shown
// until the application works out the real page.
const QLatin1String pageField("<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple>");

QString footerXML()
{
    return declaration + QStringLiteral("<w:ftr ") + wNamespace
        + QStringLiteral(">\n<w:p>\n<w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"center\"/></w:pPr>\n") + pageField
        + QStringLiteral("\n</w:p>\n</w:ftr>");
}

// Right-aligned running line of author, title and page number, for example "Author / Title / 7".
// An empty author or title drops out together with its slash, so with both empty only the number
// remains.
QString headerXML(const QString &author, const QString &title)
{
    QString text;
    if (!author.isEmpty())
        text += author + QStringLiteral(" / ");
    if (!title.isEmpty())
        text += title + QStringLiteral(" / ");
    // The text is escaped once, after joining, so an ampersand in either part is covered.
    // xml:space="preserve" keeps the trailing blank after the last slash; without it the page
    // number would stick to the slash.
    return declaration + QStringLiteral("<w:hdr ") + wNamespace
        + QStringLiteral(">\n<w:p>\n<w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"right\"/></w:pPr>\n"
                         "<w:r><w:t xml:space=\"preserve\">")
        + B::xmlEscape(text) + QStringLiteral("</w:t></w:r>\n") + pageField + QStringLiteral("\n</w:p>\n</w:hdr>");
}

// Defines two single-level lists. A paragraph that refers to numId 1 gets bullets and one that
// refers to numId 2 gets decimal numbers, so these two ids are a contract with the document body.
QString numberingXML()
{
    // The "%1." is Word's own placeholder for the level counter, giving "1.", "2." and so on;
    // calling QString::arg on this string would destroy it. The abstract definitions must come
    // before the num elements that point at them.
    return declaration + QStringLiteral("<w:numbering ") + wNamespace
        + QStringLiteral(">\n<w:abstractNum w:abstractNumId=\"0\">\n<w:lvl w:ilvl=\"0\">\n<w:start w:val=\"1\"/>\n"
                         "<w:numFmt w:val=\"bullet\"/>\n<w:lvlText w:val=\"\u2022\"/>\n<w:lvlJc w:val=\"left\"/>\n"
                         "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>\n"
                         "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr>\n"
                         "</w:lvl>\n</w:abstractNum>\n"
                         "<w:abstractNum w:abstractNumId=\"1\">\n<w:lvl w:ilvl=\"0\">\n<w:start w:val=\"1\"/>\n"
                         "<w:numFmt w:val=\"decimal\"/>\n<w:lvlText w:val=\"%1.\"/>\n<w:lvlJc w:val=\"left\"/>\n"
                         "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>\n</w:lvl>\n</w:abstractNum>\n"
                         "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>\n"
                         "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>\n</w:numbering>");
}

// Formats one relationship line and inserts its arguments as they are, so a target that may hold
// an ampersand or quote has to be escaped by the caller, as the hyperlink loop does. With external
// set, the target is an outside address rather than a part of the package.
QString relationship(const QString &id, const QString &type, const QString &target, bool external = false)
{
    return QStringLiteral("<Relationship Id=\"") + id + QStringLiteral("\" Type=\"") + type + QStringLiteral("\" Target=\"")
        + target + (external ? QStringLiteral("\" TargetMode=\"External\"/>\n") : QStringLiteral("\"/>\n"));
}

// Wraps finished relationship lines in their root element. Used both for the package's own
// relationships and for those of the document.
QString relationshipsXML(const QString &lines)
{
    return declaration
        + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n") + lines
        + QStringLiteral("</Relationships>");
}

} // namespace

// Puts a prefix for the failing phase before the stored detail. A failure to open the archive, for
// instance, reads "DOCX zip failed: could not create archive: " followed by the archive's own
// message.
QString QHBindDOCXError::errorDescription() const
{
    return (m_kind == Kind::zipCreationFailed ? QStringLiteral("DOCX zip failed: ") : QStringLiteral("DOCX write failed: "))
        + m_detail;
}

// Turns a tag name into a readable title: "my_book-two/part_1" becomes "my book two - part 1".
QString QHBindDOCXBuilder::documentTitle(const QString &tagName)
{
    QString title = tagName;
    // The slash has to be replaced last. Its replacement contains a hyphen, which the hyphen step
    // would otherwise turn into a blank.
    title.replace(u'_', u' ').replace(u'-', u' ').replace(u'/', QStringLiteral(" - "));
    return title;
}

// Assembles every part of the package in memory. An optional part needs three matching entries: a
// content type, a relationship and the part itself. The same flags drive all three places, so a
// new part has to be added to each of them or Word may reject the file.
QList<QHBindDOCXBuilder::Part> QHBindDOCXBuilder::makePackage(const Input &input)
{
    const QHBindSpec &spec = input.spec;
    const QString title = documentTitle(input.tagName);
    Build build(input);
    // Runs before anything is read from build, because the notes, images and hyperlinks found
    // there decide which content types, relationships and parts follow.
    const QString document = makeDocumentXML(build, title);
    const QHBindFootnotePlacement placement = spec.filters.footnotePlacement;
    // Without note bodies neither notes part is written, whatever the placement. With them exactly
    // one is: footnotes for perPage, endnotes for endOfBook and endOfChapter.
    const bool hasNotes = !build.footnotes.bodies.isEmpty();
    const bool footnotes = hasNotes && placement == QHBindFootnotePlacement::perPage;
    const bool endnotes = hasNotes && !footnotes;
    // Header and footer depend on the same style value, so at most one of them is present; another
    // style gives neither.
    const bool header = spec.headerFooter.style == QHBindHeaderFooterStyle::agentSubmission;
    const bool footer = spec.headerFooter.style == QHBindHeaderFooterStyle::publishedBook;
    const QList<EmbeddedImage> &images = build.images.images();

    QString types = declaration
        + QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
                         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n");
    // Remembers extensions already declared, since a package may hold only one Default entry per
    // extension.
    QSet<QString> extensions;
    // Registers the content type for a file extension. Ten PNG pictures yield a single entry, and
    // lower-casing makes "A.PNG" and "b.png" count as the same one. If two images share an
    // extension, the type of the first is kept.
    const auto addExtension = [&types, &extensions](const QString &name, const QString &type) {
        const QString extension = QFileInfo(name).suffix().toLower();
        if (extension.isEmpty() || extensions.contains(extension))
            return;
        extensions.insert(extension);
        types += QStringLiteral("<Default Extension=\"") + B::xmlEscape(extension) + QStringLiteral("\" ContentType=\"") + type
            + QStringLiteral("\"/>\n");
    };
    for (const EmbeddedImage &image : images) {
        addExtension(image.mediaName, image.mimeType);
        if (image.svgMediaName)
            addExtension(*image.svgMediaName, QStringLiteral("image/svg+xml"));
    }
    // Names the exact type of a single part. This is needed because the Default for "xml" says
    // only application/xml, which does not tell styles from settings. Part names here start with a
    // slash, whereas the archive paths further down do not.
    const auto override = [&types](const char *part, const char *type) {
        types += QStringLiteral("<Override PartName=\"") + QLatin1String(part) + QStringLiteral("\" ContentType=\"")
            + QLatin1String(type) + QStringLiteral("\"/>\n");
    };
    override("/word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    override("/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    override("/word/numbering.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
    override("/word/settings.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    override("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    override("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    if (header)
        override("/word/header1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml");
    if (footer)
        override("/word/footer1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
    if (footnotes)
        override("/word/footnotes.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml");
    if (endnotes)
        override("/word/endnotes.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml");
    types += QStringLiteral("</Types>");

    const QString type = relationshipTypes;
    // The entry point of the package: a reader starts from these relationships to find the main
    // document and the property parts. Targets are relative to the package root, hence
    // "word/document.xml".
    const QString packageRels = relationshipsXML(relationship(QStringLiteral("rId1"), type + QStringLiteral("officeDocument"),
                                                     QStringLiteral("word/document.xml"))
        + relationship(QStringLiteral("rId2"),
            QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"),
            QStringLiteral("docProps/core.xml"))
        + relationship(QStringLiteral("rId3"), type + QStringLiteral("extended-properties"), QStringLiteral("docProps/app.xml")));
    // Targets here are relative to the folder of document.xml, so "styles.xml" means
    // word/styles.xml and "media/" means word/media/. The ids must be unique within this one file;
    // rId1 to rId3, rId10, rId11, rId20 and rId21 are taken, so image and hyperlink ids have to
    // stay clear of them.
    QString documentRels = relationship(QStringLiteral("rId1"), type + QStringLiteral("styles"), QStringLiteral("styles.xml"))
        + relationship(QStringLiteral("rId2"), type + QStringLiteral("settings"), QStringLiteral("settings.xml"))
        + relationship(QStringLiteral("rId3"), type + QStringLiteral("numbering"), QStringLiteral("numbering.xml"));
    // The id is fixed, so a section in the document body has to refer to the header as rId10. The
    // same goes for the footer and rId11.
    if (header)
        documentRels += relationship(QStringLiteral("rId10"), type + QStringLiteral("header"), QStringLiteral("header1.xml"));
    if (footer)
        documentRels += relationship(QStringLiteral("rId11"), type + QStringLiteral("footer"), QStringLiteral("footer1.xml"));
    if (footnotes)
        documentRels
            += relationship(QStringLiteral("rId20"), type + QStringLiteral("footnotes"), QStringLiteral("footnotes.xml"));
    if (endnotes)
        documentRels += relationship(QStringLiteral("rId21"), type + QStringLiteral("endnotes"), QStringLiteral("endnotes.xml"));
    // An image with an SVG version gets two relationships, one for the ordinary picture and one
    // for the SVG, each under its own id.
    for (const EmbeddedImage &image : images) {
        documentRels += relationship(image.rId, type + QStringLiteral("image"), QStringLiteral("media/") + image.mediaName);
        if (image.svgRId && image.svgMediaName)
            documentRels
                += relationship(*image.svgRId, type + QStringLiteral("image"), QStringLiteral("media/") + *image.svgMediaName);
    }
    // Addresses are escaped because they often contain an ampersand: "?a=1&b=2" would otherwise
    // make the XML malformed. They are marked external so that Word does not look for them inside
    // the package.
    for (const auto &[id, address] : std::as_const(build.hyperlinks))
        documentRels += relationship(id, type + QStringLiteral("hyperlink"), B::xmlEscape(address), true);

    // A valid input date is used as given, which keeps the stamp the same from run to run;
    // otherwise the current UTC time is taken. Created and modified share this one value and so
    // cannot differ.
    const QString stamp = QHInternetDateTime::format(input.date.isValid() ? input.date : QDateTime::currentDateTimeUtc());
    const QString core = declaration
        + QStringLiteral("<cp:coreProperties "
                         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<dc:title>")
        + B::xmlEscape(title) + QStringLiteral("</dc:title>\n<dc:creator>") + B::xmlEscape(input.author)
        + QStringLiteral("</dc:creator>\n<cp:lastModifiedBy>") + B::xmlEscape(input.author)
        + QStringLiteral("</cp:lastModifiedBy>\n<dcterms:created xsi:type=\"dcterms:W3CDTF\">") + stamp
        + QStringLiteral("</dcterms:created>\n<dcterms:modified xsi:type=\"dcterms:W3CDTF\">") + stamp
        + QStringLiteral("</dcterms:modified>\n</cp:coreProperties>");
    const QString app = declaration
        + QStringLiteral("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">\n"
                         "<Application>Quillhive</Application>\n</Properties>");

    // These nine parts are present in every package. The order of the list is the order of the
    // archive entries, since buildDOCX walks it from front to back, with the content types first.
    QList<Part> parts {
        { QStringLiteral("[Content_Types].xml"), types.toUtf8() },
        { QStringLiteral("_rels/.rels"), packageRels.toUtf8() },
        { QStringLiteral("docProps/core.xml"), core.toUtf8() },
        { QStringLiteral("docProps/app.xml"), app.toUtf8() },
        { QStringLiteral("word/document.xml"), document.toUtf8() },
        { QStringLiteral("word/styles.xml"), stylesXML(spec).toUtf8() },
        { QStringLiteral("word/numbering.xml"), numberingXML().toUtf8() },
        { QStringLiteral("word/settings.xml"), settingsXML(placement).toUtf8() },
        { QStringLiteral("word/_rels/document.xml.rels"), relationshipsXML(documentRels).toUtf8() },
    };
    if (header)
        parts.append({ QStringLiteral("word/header1.xml"), headerXML(input.author, title).toUtf8() });
    if (footer)
        parts.append({ QStringLiteral("word/footer1.xml"), footerXML().toUtf8() });
    // Both kinds of notes come from the same collection in build; the placement is passed along so
    // that notesXML can tell which kind to write.
    if (footnotes)
        parts.append({ QStringLiteral("word/footnotes.xml"), notesXML(build.footnotes, placement).toUtf8() });
    if (endnotes)
        parts.append({ QStringLiteral("word/endnotes.xml"), notesXML(build.footnotes, placement).toUtf8() });
    for (const EmbeddedImage &image : images) {
        parts.append({ QStringLiteral("word/media/") + image.mediaName, image.data });
        // The SVG is added only when both its name and its data are there; the path has to match
        // the "media/" target written in the relationship.
        if (image.svgMediaName && image.svgData)
            parts.append({ QStringLiteral("word/media/") + *image.svgMediaName, *image.svgData });
    }
    return parts;
}

// Builds the package and zips it to outputPath. Archive errors are translated into
// QHBindDOCXError, so callers need not handle the zip writer's own error type.
void QHBindDOCXBuilder::buildDOCX(const Input &input, const QString &outputPath)
{
    // Done before the archive is opened, so an exception while the parts are being built leaves
    // outputPath untouched. It also lies outside the try block and reaches the caller unchanged.
    const QList<Part> parts = makePackage(input);
    using Compression = QHZipArchiveWriter::Compression;
    try {
        QHZipArchiveWriter archive(outputPath);
        for (const Part &part : parts) {
            // Pictures are already compressed; deflating them again only costs time.
            const bool media = part.path.startsWith(u"word/media/") && !part.path.endsWith(u".svg");
            // SVG is text and shrinks well, so it is deflated along with the XML parts; other
            // files under word/media/ are stored as they are.
            archive.addBytes(part.path, part.bytes, media ? Compression::store : Compression::deflate);
        }
        // Completes the archive after the last entry. It stays inside the try block so that a
        // failure at this point is translated too.
        archive.commit();
    } catch (const QHZipArchiveError &error) {
        // Errors from opening or from a single entry count as zipCreationFailed, and an entry
        // error also names the entry concerned. The write and place stages leave the switch and
        // are reported below as writeFailed.
        switch (error.stage()) {
        case QHZipArchiveError::Stage::open:
            throw QHBindDOCXError(QHBindDOCXError::Kind::zipCreationFailed,
                QStringLiteral("could not create archive: ") + error.errorDescription());
        case QHZipArchiveError::Stage::entry:
            throw QHBindDOCXError(QHBindDOCXError::Kind::zipCreationFailed,
                QStringLiteral("entry ") + error.entry() + QStringLiteral(": ") + error.errorDescription());
        case QHZipArchiveError::Stage::write:
        case QHZipArchiveError::Stage::place:
            break;
        }
        throw QHBindDOCXError(QHBindDOCXError::Kind::writeFailed, error.errorDescription());
    }
}
