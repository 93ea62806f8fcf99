/*
 * Holds a manuscript style as nested plain structs, whose initialisers supply standard values and
 * whose comparison is member by member. Each section's fields method names its members once, and a
 * visitor passed to it either fills or collects them. A member marked required must be in the
 * document once its section is; a lenient one falls back to the standard value, and an optional
 * one may be absent. A new member therefore needs a line in fields as well, or it is neither read
 * nor written. Option sets are stored as text matched to their cases by position.
 */
#pragma once
// A manuscript style: how a set of notes is bound into one manuscript (page,
// typography, headings, scene breaks, front and back matter, running headers and footers, body
// filters, output defaults and theme), its option sets, its versioned JSON document and the three
// built-in styles. Plain values: nothing here is validated or clamped.

#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The order of cases here and below is bound to the lists of raw values: insert or move a case and
// its text has to move along, else documents are read as a neighbouring option.
enum class QHBindPageSize { letter, legal, a4, a5, b5, tradePaperback6x9, massMarket425x7, custom };
enum class QHBindOrientation { portrait, landscape };
// double is a reserved word, so the third case cannot be named after its stored text.
enum class QHBindLineSpacing { single, oneAndAHalf, doubleSpacing };
enum class QHBindHeadingTreatment { chapter, part, section, subsection, plain };
enum class QHBindHeadingNumbering { none, arabic, romanUpper, romanLower, word };
enum class QHBindAlignment { left, center, right, justify };
enum class QHBindFontWeight { regular, bold };
enum class QHBindSceneBreakRendering { centeredText, horizontalRule, blankLine };
enum class QHBindStripTasks { keep, metadata, lines };
enum class QHBindPageNumberStyle { arabic, romanLower, romanUpper };
enum class QHBindOutputFormat { pdf, docx, epub, rtf, htmlBundle, markdownBundle, textBundle };
enum class QHBindHeaderFooterStyle { publishedBook, agentSubmission, none };
enum class QHBindFootnotePlacement { perPage, endOfBook, endOfChapter };
enum class QHBindParagraphStyle { quillhiveNative, commonmark };

// The raw values of the option sets, which documents store, and their cases in declared order.
namespace QHBindOptions {

// Specialised for each option set where the texts are listed; a new set does not link until it has
// a list of its own.
template <class E> const QStringList &rawValues();
template <class E> QString rawValue(E option)
{
    // A number outside the list gives an empty text, as value() checks the range.
    return rawValues<E>().value(static_cast<int>(option));
}
// Exact, case-sensitive; none for any other text.
template <class E> std::optional<E> fromRawValue(const QString &raw)
{
    // The index in the list is the case: a4 stands at index 2, so it gives QHBindPageSize::a4,
    // while A4 is not found and gives none.
    const qsizetype at = rawValues<E>().indexOf(raw);
    if (at < 0)
        return std::nullopt;
    return static_cast<E>(at);
}
template <class E> QList<E> allCases()
{
    QList<E> cases;
    // The length comes from the list of texts, so a case without a text is left out.
    for (qsizetype i = 0; i < rawValues<E>().size(); ++i)
        cases.append(static_cast<E>(i));
    return cases;
}

// The nominal upright size in inches; none for custom.
std::optional<std::pair<double, double>> dimensionsIn(QHBindPageSize size);
double lineHeightMultiplier(QHBindLineSpacing spacing);
QString displayName(QHBindHeaderFooterStyle style);
QString displayName(QHBindFootnotePlacement placement);
QString displayName(QHBindParagraphStyle style);

} // namespace QHBindOptions

struct QHBindMargins {
    double topIn = 1.0;
    double bottomIn = 1.0;
    double leftIn = 1.0;
    double rightIn = 1.0;

    static QHBindMargins standard() { return { 1.0, 1.0, 1.0, 1.0 }; }
    static QHBindMargins narrow() { return { 0.5, 0.5, 0.5, 0.5 }; }
    static QHBindMargins wide() { return { 1.5, 1.5, 1.5, 1.5 }; }
    static QHBindMargins tight() { return { 0.25, 0.25, 0.25, 0.25 }; }
    friend bool operator==(const QHBindMargins &, const QHBindMargins &) = default;
    template <class V> void fields(V &v)
    {
        // There is no partial margin: a document that gives marginIn gives all four sides.
        v.required("topIn", topIn);
        v.required("bottomIn", bottomIn);
        v.required("leftIn", leftIn);
        v.required("rightIn", rightIn);
    }
};

// The named size, the measurements and the orientation are stored side by side, and nothing here
// derives one from another. renderPDF takes its page from widthIn and heightIn alone, so a change
// of size or orientation has to be carried over to them; landscape letter is 11 by 8.5.
struct QHBindPage {
    QHBindPageSize size = QHBindPageSize::letter;
    // The page as laid out, already turned for the orientation.
    double widthIn = 8.5;
    double heightIn = 11.0;
    QHBindOrientation orientation = QHBindOrientation::portrait;
    QHBindMargins marginIn {};

    friend bool operator==(const QHBindPage &, const QHBindPage &) = default;
    template <class V> void fields(V &v)
    {
        v.required("size", size);
        v.required("widthIn", widthIn);
        v.required("heightIn", heightIn);
        v.required("orientation", orientation);
        v.required("marginIn", marginIn);
    }
};

// Sizes and paragraph spacing are in points, the first-line indent in inches. The fonts have no
// initialiser: a default-made value has empty font names, and standardTypography is what fills
// them.
struct QHBindTypography {
    QString bodyFont;
    double bodySizePt = 12.0;
    QString headingFont;
    QString codeFont;
    double codeSizePt = 10.0;
    QHBindLineSpacing lineSpacing = QHBindLineSpacing::doubleSpacing;
    double firstLineIndentIn = 0.5;
    double paragraphSpacingPt = 0.0;
    bool justifyBody = false;

    friend bool operator==(const QHBindTypography &, const QHBindTypography &) = default;
    template <class V> void fields(V &v)
    {
        v.required("bodyFont", bodyFont);
        v.required("bodySizePt", bodySizePt);
        v.required("headingFont", headingFont);
        v.required("codeFont", codeFont);
        v.required("codeSizePt", codeSizePt);
        v.required("lineSpacing", lineSpacing);
        v.required("firstLineIndentIn", firstLineIndentIn);
        v.required("paragraphSpacingPt", paragraphSpacingPt);
        v.required("justifyBody", justifyBody);
    }
};

// The standard headings in defaultPart and its siblings are written by position, so this order of
// members is part of the contract.
struct QHBindHeading {
    QHBindHeadingTreatment treatment = QHBindHeadingTreatment::chapter;
    bool pageBreakBefore = false;
    QHBindHeadingNumbering numbering = QHBindHeadingNumbering::none;
    // Templates with placeholders.
    QString prefix;
    QString suffix;
    QHBindAlignment alignment = QHBindAlignment::left;
    double sizePt = 12.0;
    QHBindFontWeight weight = QHBindFontWeight::bold;
    double spacingBeforePt = 0;
    double spacingAfterPt = 0;
    bool includeInToc = false;

    static QHBindHeading defaultPart();
    static QHBindHeading defaultH1();
    static QHBindHeading defaultH2();
    static QHBindHeading defaultH3();
    friend bool operator==(const QHBindHeading &, const QHBindHeading &) = default;
    template <class V> void fields(V &v)
    {
        // All eleven are required, so a heading in a document is complete or it is refused. An
        // empty prefix passes; a null one counts as missing.
        v.required("treatment", treatment);
        v.required("pageBreakBefore", pageBreakBefore);
        v.required("numbering", numbering);
        v.required("prefix", prefix);
        v.required("suffix", suffix);
        v.required("alignment", alignment);
        v.required("sizePt", sizePt);
        v.required("weight", weight);
        v.required("spacingBeforePt", spacingBeforePt);
        v.required("spacingAfterPt", spacingAfterPt);
        v.required("includeInToc", includeInToc);
    }
};

// Each level falls back on its own: a document that gives only h1 still gets the standard part, h2
// and h3, and not the bare initialisers of QHBindHeading.
struct QHBindHeadings {
    QHBindHeading part = QHBindHeading::defaultPart();
    QHBindHeading h1 = QHBindHeading::defaultH1();
    QHBindHeading h2 = QHBindHeading::defaultH2();
    QHBindHeading h3 = QHBindHeading::defaultH3();

    friend bool operator==(const QHBindHeadings &, const QHBindHeadings &) = default;
    template <class V> void fields(V &v)
    {
        v.lenient("part", part, QHBindHeading::defaultPart());
        v.lenient("h1", h1, QHBindHeading::defaultH1());
        v.lenient("h2", h2, QHBindHeading::defaultH2());
        v.lenient("h3", h3, QHBindHeading::defaultH3());
    }
};

// text is required even where the rendering is a rule or a blank line; an empty text satisfies
// that, as in the Plain style.
struct QHBindSceneBreak {
    QHBindSceneBreakRendering rendering = QHBindSceneBreakRendering::centeredText;
    QString text = QStringLiteral("* * *");
    QHBindAlignment alignment = QHBindAlignment::center;
    double spacingBeforePt = 12.0;
    double spacingAfterPt = 12.0;

    friend bool operator==(const QHBindSceneBreak &, const QHBindSceneBreak &) = default;
    template <class V> void fields(V &v)
    {
        v.required("rendering", rendering);
        v.required("text", text);
        v.required("alignment", alignment);
        v.required("spacingBeforePt", spacingBeforePt);
        v.required("spacingAfterPt", spacingAfterPt);
    }
};

// Placeholders such as {author} are stored as written; nothing here fills them in.
struct QHBindTitlePage {
    bool include = true;
    QString title = QStringLiteral("{tag_display_name}");
    QString subtitle;
    QString author = QStringLiteral("{author}");
    QHBindAlignment alignment = QHBindAlignment::center;
    // Free text, not an option set, so decoding takes any word here.
    QString verticalPosition = QStringLiteral("middle");

    friend bool operator==(const QHBindTitlePage &, const QHBindTitlePage &) = default;
    template <class V> void fields(V &v)
    {
        v.required("include", include);
        v.required("title", title);
        v.required("subtitle", subtitle);
        v.required("author", author);
        v.required("alignment", alignment);
        v.required("verticalPosition", verticalPosition);
    }
};

struct QHBindToc {
    bool include = false;
    QString title = QStringLiteral("Contents");
    // A whole number by type, so 2.5 is refused on reading; zero and negative numbers are not.
    qint64 maxDepth = 2;

    friend bool operator==(const QHBindToc &, const QHBindToc &) = default;
    template <class V> void fields(V &v)
    {
        v.required("include", include);
        v.required("title", title);
        v.required("maxDepth", maxDepth);
    }
};

// The title page and the contents have to be present in a given front matter, even when switched
// off by include; the four optional texts may be absent.
struct QHBindFrontMatter {
    QHBindTitlePage titlePage {};
    std::optional<QString> copyrightNote;
    std::optional<QString> dedicationNote;
    std::optional<QString> epigraphNote;
    std::optional<QString> includeNotesWithTag;
    QHBindToc tableOfContents {};

    friend bool operator==(const QHBindFrontMatter &, const QHBindFrontMatter &) = default;
    template <class V> void fields(V &v)
    {
        v.required("titlePage", titlePage);
        v.optional("copyrightNote", copyrightNote);
        v.optional("dedicationNote", dedicationNote);
        v.optional("epigraphNote", epigraphNote);
        v.optional("includeNotesWithTag", includeNotesWithTag);
        v.required("tableOfContents", tableOfContents);
    }
};

// Nothing here is required, so an empty object is a valid back matter and equals the standard one.
struct QHBindBackMatter {
    std::optional<QString> includeNotesWithTag;
    std::optional<QString> aboutAuthorNote;

    friend bool operator==(const QHBindBackMatter &, const QHBindBackMatter &) = default;
    template <class V> void fields(V &v)
    {
        v.optional("includeNotesWithTag", includeNotesWithTag);
        v.optional("aboutAuthorNote", aboutAuthorNote);
    }
};

// Each text can be left out of a document on its own: one that gives only the style keeps
// {author_surname}, {title} and {page} in the header and an empty footer.
struct QHBindHeaderFooter {
    QHBindHeaderFooterStyle style = QHBindHeaderFooterStyle::publishedBook;
    bool firstPageBlank = true;
    QString headerLeft = QStringLiteral("{author_surname}");
    QString headerCenter = QStringLiteral("{title}");
    QString headerRight = QStringLiteral("{page}");
    QString footerLeft;
    QString footerCenter;
    QString footerRight;
    QHBindPageNumberStyle pageNumberStyle = QHBindPageNumberStyle::arabic;
    QHBindPageNumberStyle frontMatterPageStyle = QHBindPageNumberStyle::romanLower;
    bool suppressOnChapterFirstPage = true;

    friend bool operator==(const QHBindHeaderFooter &, const QHBindHeaderFooter &) = default;
    template <class V> void fields(V &v)
    {
        // The fallbacks come from a fresh value, so the initialisers above are the one place where
        // they are set, whatever this object held before.
        const QHBindHeaderFooter d {};
        v.lenient("style", style, d.style);
        v.lenient("firstPageBlank", firstPageBlank, d.firstPageBlank);
        v.lenient("headerLeft", headerLeft, d.headerLeft);
        v.lenient("headerCenter", headerCenter, d.headerCenter);
        v.lenient("headerRight", headerRight, d.headerRight);
        v.lenient("footerLeft", footerLeft, d.footerLeft);
        v.lenient("footerCenter", footerCenter, d.footerCenter);
        v.lenient("footerRight", footerRight, d.footerRight);
        v.lenient("pageNumberStyle", pageNumberStyle, d.pageNumberStyle);
        v.lenient("frontMatterPageStyle", frontMatterPageStyle, d.frontMatterPageStyle);
        v.lenient("suppressOnChapterFirstPage", suppressOnChapterFirstPage, d.suppressOnChapterFirstPage);
    }
};

struct QHBindFilters {
    bool stripComments = true;
    QHBindStripTasks stripTasks = QHBindStripTasks::lines;
    bool stripTags = true;
    bool stripFrontmatter = true;
    bool stripMetadataBlocks = true;
    std::optional<QString> skipNotesTagged;
    bool renderMermaid = true;
    bool syntaxHighlightCode = true;
    QHBindParagraphStyle paragraphStyle = QHBindParagraphStyle::quillhiveNative;
    QHBindFootnotePlacement footnotePlacement = QHBindFootnotePlacement::perPage;

    friend bool operator==(const QHBindFilters &, const QHBindFilters &) = default;
    template <class V> void fields(V &v)
    {
        // Missing filters take the values above one at a time; skipNotesTagged has no standard
        // value and is then none.
        const QHBindFilters d {};
        v.lenient("stripComments", stripComments, d.stripComments);
        v.lenient("stripTasks", stripTasks, d.stripTasks);
        v.lenient("stripTags", stripTags, d.stripTags);
        v.lenient("stripFrontmatter", stripFrontmatter, d.stripFrontmatter);
        v.lenient("stripMetadataBlocks", stripMetadataBlocks, d.stripMetadataBlocks);
        v.optional("skipNotesTagged", skipNotesTagged);
        v.lenient("renderMermaid", renderMermaid, d.renderMermaid);
        v.lenient("syntaxHighlightCode", syntaxHighlightCode, d.syntaxHighlightCode);
        v.lenient("paragraphStyle", paragraphStyle, d.paragraphStyle);
        v.lenient("footnotePlacement", footnotePlacement, d.footnotePlacement);
    }
};

// Unlike the filters, a given output section has to be complete: leaving out embed_fonts alone
// makes decoding fail at output.embedFonts.
struct QHBindOutput {
    QHBindOutputFormat defaultFormat = QHBindOutputFormat::pdf;
    QString filenamePattern = QStringLiteral("{tag_name} - {date_iso}.{ext}");
    bool embedFonts = false;
    bool includeTocInFilename = false;

    friend bool operator==(const QHBindOutput &, const QHBindOutput &) = default;
    template <class V> void fields(V &v)
    {
        v.required("defaultFormat", defaultFormat);
        v.required("filenamePattern", filenamePattern);
        v.required("embedFonts", embedFonts);
        v.required("includeTocInFilename", includeTocInFilename);
    }
};

// A document of a newer layout than this build reads.
class QHBindSpecError : public QHError {
public:
    QHBindSpecError(qint64 found, qint64 supported)
        : m_found(found)
        , m_supported(supported)
    {
    }
    qint64 found() const { return m_found; }
    qint64 supported() const { return m_supported; }
    QString errorDescription() const override;

private:
    qint64 m_found;
    qint64 m_supported;
};

// The comparison covers the dates and the version as well, so two styles with the same look but
// different modifiedDate values are unequal.
struct QHBindSpec {
    // decode refuses anything above this. The initialiser below is a literal of its own, and both
    // have to be raised together, or new documents would carry the old number.
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = 1;
    QString name = QStringLiteral("Untitled Spec");
    std::optional<QString> specDescription;
    // Neither date is stamped on reading or writing; both hold just what the document or the
    // caller gave.
    std::optional<QDateTime> createdDate;
    std::optional<QDateTime> modifiedDate;
    QHBindPage page {};
    // Set through the function, since QHBindTypography by itself has no font names.
    QHBindTypography typography = standardTypography();
    QHBindHeadings headings {};
    QHBindSceneBreak sceneBreak {};
    QHBindFrontMatter frontMatter {};
    QHBindBackMatter backMatter {};
    QHBindHeaderFooter headerFooter {};
    QHBindFilters filters {};
    QHBindOutput output {};
    // Stored as a name only; decoding does not check that such a theme exists.
    QString theme = QStringLiteral("manuscript");

    friend bool operator==(const QHBindSpec &, const QHBindSpec &) = default;

    // Reads a JSON document: keys in snake case or as declared, missing sections filled in.
    // Throws QHJsonCodingError for a document that does not decode, QHBindSpecError for one of
    // a newer layout.
    static QHBindSpec decode(const QByteArray &json);
    // Pretty-printed, keys in snake case and sorted. Throws QHJsonCodingError for a number that
    // is not finite.
    QByteArray encodedJSON() const;

    // The built-in styles, each read a fresh copy.
    static QHBindSpec iOSStandardManuscript();
    static QHBindSpec iOSPaperback();
    static QHBindSpec iOSPlain();
    static QList<QHBindSpec> iOSStyles();

    // Static and free of any spec, because the initialiser of typography calls it while a spec is
    // still being made.
    static QHBindTypography standardTypography();
};
