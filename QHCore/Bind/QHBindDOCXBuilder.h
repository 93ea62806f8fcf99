#pragma once
// The Word writer of manuscripts: the notes, sorted by role, converted straight from their
// Markdown into WordprocessingML and packed as a .docx archive. A line-based block grammar of its
// own (shared with the body filters, the book split and the Bind sheet for its code-fence test),
// the pictures of the package, real footnotes or endnotes, part and chapter openings with
// bookmarks, a contents field and a running header or footer.

#include "QHCore/Bind/QHBindNoteRole.h"
#include "QHCore/Bind/QHBindSpec.h"
#include "QHCore/Rendering/QHBindMermaidRenderer.h"
#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

// What went wrong writing a Word file: "DOCX write failed: …" or "DOCX zip failed: …".
class QHBindDOCXError : public QHError {
public:
    enum class Kind { zipCreationFailed, writeFailed };
    QHBindDOCXError(Kind kind, QString detail)
        : m_kind(kind)
        , m_detail(std::move(detail))
    {
    }
    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    QString errorDescription() const override;

private:
    Kind m_kind;
    QString m_detail;
};

struct QHBindDOCXBuilder {
    struct CodeFenceOpening {
        qsizetype backtickCount = 3;
        // The info text after the backticks, trimmed; none when there is none.
        std::optional<QString> language;
        friend bool operator==(const CodeFenceOpening &, const CodeFenceOpening &) = default;
    };

    // Three or more backticks at the start of the (already trimmed) line and no backtick in the rest.
    static std::optional<CodeFenceOpening> parseCodeFenceStart(const QString &line);
    // The (already trimmed) line is only backticks, at least as many as opened the fence.
    static bool isCodeFenceClose(const QString &line, const CodeFenceOpening &opening);

    enum class TableAlignment { left, center, right };

    // One block of a note body; a flat list, no nesting. Fields a kind does not use stay empty.
    struct BodyBlock {
        enum class Kind {
            prose,
            bulletedList,
            numberedList,
            blockQuote,
            subHeading,
            footnoteDefinition,
            table,
            codeBlock,
            image,
            sceneBreak
        };
        Kind kind = Kind::prose;
        // prose and quote lines, list items, a note's lines, code lines.
        QStringList lines;
        // subHeading: 2 or 3.
        int level = 0;
        // subHeading: its text; footnoteDefinition: the label; image: the alt text.
        QString text;
        // image: the source as written.
        QString source;
        // codeBlock: the fence's info text.
        std::optional<QString> language;
        // table: the header row first.
        QList<QStringList> rows;
        QList<TableAlignment> alignments;
        friend bool operator==(const BodyBlock &, const BodyBlock &) = default;
    };

    // The blocks of a body, one pass over its lines; never fails.
    static QList<BodyBlock> parseBlocks(const QString &body, QHBindParagraphStyle paragraphStyle);

    // One picture of the package. N in the names is the registry's running number.
    struct EmbeddedImage {
        QString mediaName;
        QString rId;
        QString mimeType;
        qint64 widthEMU = 0;
        qint64 heightEMU = 0;
        QByteArray data;
        std::optional<QString> svgMediaName;
        std::optional<QString> svgRId;
        std::optional<QByteArray> svgData;
        friend bool operator==(const EmbeddedImage &, const EmbeddedImage &) = default;
    };

    // Loads, sizes, names and de-duplicates the pictures of one build, in registration order.
    // Web pictures are downloaded only when allowed; one thread at a time.
    class ImageRegistry {
    public:
        explicit ImageRegistry(bool allowsRemotePictures = false)
            : m_allowsRemote(allowsRemotePictures)
        {
        }
        const QList<EmbeddedImage> &images() const { return m_images; }
        qint64 nextIndex() const { return m_nextIndex; }

        // A local file (any scheme but http and https) or a web picture; none when it cannot be
        // loaded or its type is not supported.
        std::optional<EmbeddedImage> registerImage(const QUrl &url, double maxWidthIn);
        std::optional<EmbeddedImage> registerPreRendered(
            const QByteArray &svgData, const QByteArray &pngData, double widthIn, double heightIn, double maxWidthIn);
        std::optional<EmbeddedImage> registerInlineSVG(const QByteArray &svgData, double maxWidthIn);

    private:
        std::optional<EmbeddedImage> registerRemote(const QUrl &url, double maxWidthIn);
        std::optional<EmbeddedImage> registerBitmap(
            const QString &key, const QString &extension, const QByteArray &data, double maxWidthIn);
        std::optional<EmbeddedImage> embedSVG(const QByteArray &svgData, const QString &key, double maxWidthIn);
        std::optional<EmbeddedImage> known(const QString &key) const;
        EmbeddedImage &remember(const QString &key, EmbeddedImage image);

        QList<EmbeddedImage> m_images;
        QHash<QString, qsizetype> m_byKey;
        qint64 m_nextIndex = 1;
        bool m_allowsRemote = false;
    };

    // Where a picture reference of a note points: a web address, or an existing file inside the
    // collection folder (canonical paths, so neither "../" nor a link leads out of it). None for
    // anything else.
    static std::optional<QUrl> resolveImageURL(const QString &mdPath, const std::optional<QString> &collectionRoot);

    // The measures a picture is sized by.
    static constexpr qint64 emuPerInch = 914400;
    static std::pair<double, double> bitmapSizeInches(const QByteArray &data);
    static std::pair<double, double> svgSizeInches(const QByteArray &svgData);
    static std::optional<double> inchesFromSVGLength(const QString &text);
    static std::optional<QString> mimeType(const QString &extension);
    static std::optional<QString> fileExtension(const QString &contentType);
    static QByteArray rasterizeSVG(const QByteArray &svgData, int pixelsWide, int pixelsHigh);

    // The notes texts of one build; ids 0 and 1 are the separators.
    struct FootnotePool {
        int nextID = 2;
        QList<std::pair<int, QString>> bodies;
    };

    // Everything one Word file is made of.
    struct Input {
        QList<QHBindNoteInput> notes;
        QHBindSpec spec;
        QString tagName;
        QString author;
        // The stamps of the document properties.
        QDateTime date;
        std::optional<QString> collectionRoot;
        QHash<QString, QHBindMermaidRenderer::Rendered> mermaidRenders;
        bool allowsRemotePictures = false;
    };

    // The state of one build: the notes, the pictures and the web links the document collects.
    struct Build {
        explicit Build(const Input &in)
            : input(in)
            , images(in.allowsRemotePictures)
        {
        }
        const Input &input;
        FootnotePool footnotes;
        ImageRegistry images;
        // Relationship id and address of each link, in order.
        QList<std::pair<QString, QString>> hyperlinks;
    };
    // The text of "word/document.xml"; registers every picture and collects every note.
    static QString makeDocumentXML(Build &build, const QString &title);
    // The text of "word/footnotes.xml" (per page) or "word/endnotes.xml".
    static QString notesXML(const FootnotePool &pool, QHBindFootnotePlacement placement);
    // A size of the style in twips, half-points or EMU: truncated, clamped to what Word reads.
    static qint64 wholeNumber(double value);
    // The line value of a spacing (rule auto): 240, 360 or 480.
    static int lineSpacingValue(QHBindLineSpacing spacing);

    // The parts of the package in archive order, pictures last.
    struct Part {
        QString path;
        QByteArray bytes;
    };
    static QList<Part> makePackage(const Input &input);
    // Writes the package at the path; a file there is replaced only once the new one is whole.
    // Throws QHBindDOCXError.
    static void buildDOCX(const Input &input, const QString &outputPath);

    // "fiction/first_part" reads "fiction - first part".
    static QString documentTitle(const QString &tagName);
    // "&", "<", ">", '"' and "'" as entities; characters XML cannot hold (controls but tab, line
    // feed and carriage return, lone surrogates, U+FFFE and U+FFFF) dropped.
    static QString xmlEscape(const QString &text);
};

// Walks a body line by line and tells the lines of fenced code (the fences included), backtick
// fences by the test above and tilde fences ("~~~" or more, closed by as many tildes or more).
class QHBindCodeFenceWalk {
public:
    // True for a fence line or a line inside a fence; call once per line, in order.
    bool isCode(const QString &line);

private:
    QChar m_fence;
    qsizetype m_count = 0;
};
