#pragma once
// A bound manuscript as an EPUB 3 book: one content document holding the whole book with a section
// per part and chapter, a navigation document nesting chapters under their parts, the manuscript's
// stylesheet and its pictures, in one ZIP archive. Synchronous and stateless; the archive is
// written beside the chosen file and takes its place only when complete.

#include "QHCore/Bind/QHBindSpec.h"
#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QHBindEPUBError : public QHError {
public:
    enum class Case { zipCreationFailed, xhtmlConversionFailed, missingHTMLBody };

    static QHBindEPUBError zipCreationFailed(const QString &detail) { return { Case::zipCreationFailed, detail }; }
    static QHBindEPUBError xhtmlConversionFailed(const QString &detail)
    {
        return { Case::xhtmlConversionFailed, detail };
    }
    static QHBindEPUBError missingHTMLBody() { return { Case::missingHTMLBody, {} }; }

    Case kind() const { return m_case; }
    QString detail() const { return m_detail; }
    QString errorDescription() const override;

private:
    QHBindEPUBError(Case kind, QString detail)
        : m_case(kind)
        , m_detail(std::move(detail))
    {
    }

    Case m_case;
    QString m_detail;
};

namespace QHBindEPUBBuilder {

// The level-1 headings the binding writes for chapter and part notes ("bind-chapter", "bind-part").
enum class StructuralH1Kind { chapter, part };

struct StructuralH1Opening {
    StructuralH1Kind kind = StructuralH1Kind::chapter;
    // The whole start tag, "<" to ">", in the text searched.
    qsizetype start = 0;
    qsizetype end = 0;
    std::optional<QString> existingID;
};

struct StructuralTOCEntry {
    StructuralH1Kind kind = StructuralH1Kind::chapter;
    // The heading's plain text, character references decoded.
    QString title;
    QString id;
    friend bool operator==(const StructuralTOCEntry &, const StructuralTOCEntry &) = default;
};

// Where the pictures of a manuscript come from. Web addresses stay remote and data URLs are
// decoded here; every other source is asked of `resolve`.
struct Pictures {
    // The file a percent-decoded source names when it may be packaged (canonical, inside the
    // collection); none otherwise.
    std::function<std::optional<QString>(const QString &source)> resolve;
    // Pixels of bytes Qt's image readers do not read (HEIC, HEIF); null when it cannot.
    std::function<QImage(const QByteArray &bytes)> decode;
};

// A data URL longer than this is left out of the book.
constexpr qsizetype maximumDataURLBytes = 20'000'000;

QString xmlEscape(const QString &text);
QList<StructuralH1Opening> structuralOpenings(const QString &text);
QList<StructuralTOCEntry> structuralTOCEntries(const QString &body);
QString navigationDocument(const QString &title, const QList<StructuralTOCEntry> &entries, bool includeTOC);
// The body as the content document holds it: structural headings with ids and sections, elements
// outside the book's set shown as text, and the whole written as XML with unique ids.
QString contentBody(const QString &body);
// The whole content document around a body already prepared by `contentBody`.
QString contentDocument(const QString &title, const QString &preparedBody);
// The stylesheet without its print-only "@page" rules.
QString bookStylesheet(const QString &css);
// "urn:uuid:" follows this in the package: the same tag always gives the same one.
QString packageIdentifier(const QString &tagName);

// Writes the book at the path and returns it; throws QHBindEPUBError.
QString buildEPUB(const QString &html, const QHBindSpec &spec, const QString &tagName, const QString &author,
    const QDateTime &date, const Pictures &pictures, const QString &outputPath);

} // namespace QHBindEPUBBuilder
