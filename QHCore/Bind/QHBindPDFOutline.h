#pragma once
// The bookmarks of a printed manuscript. Printing keeps no record of where each heading landed, so
// the outline is found afterwards: the headings are read from the manuscript HTML, each is searched
// in the PDF's text in reading order after the one before, and every heading found becomes an entry
// nested by level. The text is read once per page; the outline is written with qpdf.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace QHBindPDFOutline {

struct Heading {
    // Plain text: markup removed, entities decoded, white space collapsed; never empty.
    QString text;
    // 1 to 6.
    int level = 1;
    friend bool operator==(const Heading &, const Heading &) = default;
};

// Where the contents page lies among the headings: the headings before the end of its navigation
// element, and the texts of its entries. A heading after it is searched after the page the last
// entry is printed on, so it is never found in its own contents entry.
struct Contents {
    qsizetype headingsBefore = 0;
    QStringList entries;
};

// One entry of the outline, as found.
struct Entry {
    QString title;
    int level = 1;
    int page = 0;
    // The top left of the found text in PDF space (points, y upwards).
    double x = 0;
    double y = 0;
    QList<Entry> children;
};

QList<Heading> headings(const QString &html);
std::optional<Contents> contents(const QString &html);
QString plainText(const QString &headingHTML);
// The heading text, then when it has three words or more its word prefixes down to two words.
QStringList searchCandidates(const QString &text);

// The entries found in the PDF, as a tree; empty when the bytes are no PDF or nothing is found.
QList<Entry> locate(const QByteArray &pdf, const QList<Heading> &headings, const std::optional<Contents> &contents);
// The PDF with the outline; the bytes unchanged when no heading is found or the PDF cannot be read
// or written.
QByteArray addingOutline(
    const QByteArray &pdf, const QList<Heading> &headings, const std::optional<Contents> &contents = std::nullopt);

} // namespace QHBindPDFOutline
