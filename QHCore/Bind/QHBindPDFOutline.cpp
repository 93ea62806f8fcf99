/*
 * Adds bookmarks to a finished PDF by matching headings from the HTML against the text on its
 * pages. headings and contents read the HTML; locate then moves a cursor through the PDF, calling
 * find for each heading, and builds a tree of entries that makeItems turns into PDF objects. Qt
 * PDF does the searching and qpdf the writing, each from the same bytes. headings and contents
 * must go on counting alike, since headingsBefore is an index into the list that headings returns.
 */
#include "QHBindPDFOutline.h"

#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QTemporaryFile>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfSelection>

// qpdf's own smart pointers are not used here: its headers are taken in their newest form.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <limits>
#include <map>

namespace QHBindPDFOutline {

namespace {

// Group 1 is the level and group 2 the inner HTML. The back reference makes the closing tag match
// the opening level, and the lazy group stops at the first such tag.
const QHRegex &headingPattern()
{
    static const QHRegex pattern(
        QStringLiteral("<h([1-6])\\b[^>]*>(.*?)</h\\1>"), QHRegex::CaseInsensitive | QHRegex::DotMatchesLineSeparators);
    return pattern;
}

// Where a found text sits: the page, and the top of the text in PDF space (upwards).
struct Position {
    // The defaults lie before any real place: page -1 precedes page 0, so a cursor that has not
    // moved rules nothing out.
    int page = -1;
    double y = std::numeric_limits<double>::max();
    // After in reading order: a later page, or lower on the same page.
    bool isAfter(const Position &other) const { return page > other.page || (page == other.page && y < other.y); }
};

// One page's text, white space runs read as one space, with the index in the page's own text of
// each character kept.
struct PageText {
    QString text;
    // Same length as text. "A", three white space characters and "B" read as "A B" with origins 0,
    // 1 and 4.
    QList<int> origin;
};

// Holds the PDF open for searching and keeps each page's collapsed text once it has been read.
// Callers must check isOpen first and pass pages from 0 up to pageCount.
class SearchableDocument {
public:
    explicit SearchableDocument(const QByteArray &pdf)
    {
        m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/qh-outline-XXXXXX.pdf"));
        // The document is loaded by file name, so the bytes must be flushed to disk first. Any
        // failure here leaves m_ok false.
        if (!m_file.open() || m_file.write(pdf) != pdf.size() || !m_file.flush())
            return;
        m_ok = m_document.load(m_file.fileName()) == QPdfDocument::Error::None;
        if (m_ok)
            m_pages.resize(m_document.pageCount());
    }

    bool isOpen() const { return m_ok; }
    int pageCount() const { return int(m_pages.size()); }

    const PageText &text(int page)
    {
        // m_pages is not resized after the constructor, so the reference returned stays good while
        // the object lives.
        std::optional<PageText> &cached = m_pages[page];
        if (!cached) {
            PageText read;
            const QString raw = m_document.getAllText(page).text();
            read.text.reserve(raw.size());
            bool space = false;
            for (int i = 0; i < raw.size(); ++i) {
                if (QHUnicode::isWhitespaceOrNewline(raw[i].unicode())) {
                    // The first character of a run stands for all of it, and a run at the start of
                    // the page is dropped.
                    if (!space && !read.text.isEmpty()) {
                        read.text += u' ';
                        read.origin.append(i);
                    }
                    space = true;
                    continue;
                }
                space = false;
                read.text += raw[i];
                read.origin.append(i);
            }
            cached = std::move(read);
        }
        return *cached;
    }

    // The top left of the characters from start (in the page's own text) on, in PDF space.
    std::optional<QPointF> topLeft(int page, int start, int length)
    {
        const QPdfSelection selection = m_document.getSelectionAtIndex(page, start, length);
        const QRectF bounds = selection.boundingRectangle();
        if (!selection.isValid() && bounds.isNull())
            return std::nullopt;
        // Qt measures down from the top of the page and PDF space up from the bottom: on a page
        // 842 points high, a top of 100 becomes 742.
        const double height = m_document.pagePointSize(page).height();
        return QPointF(bounds.left(), height - bounds.top());
    }

private:
    // Declared before m_document so that it is destroyed after it: the temporary file stays in
    // place as long as the document is open.
    QTemporaryFile m_file;
    QPdfDocument m_document;
    bool m_ok = false;
    std::vector<std::optional<PageText>> m_pages;
};

struct Found {
    Position position;
    double x = 0;
};

// Tries each candidate on all pages from the cursor on before going to the next, shorter one, so
// the full heading on a distant page beats a prefix of it nearby. Returns none when no candidate
// lies after the cursor.
std::optional<Found> find(SearchableDocument &document, const QString &heading, const Position &cursor)
{
    for (const QString &candidate : searchCandidates(heading)) {
        for (int page = std::max(cursor.page, 0); page < document.pageCount(); ++page) {
            const PageText &text = document.text(page);
            std::optional<Found> best;
            qsizetype at = text.text.indexOf(candidate, 0, Qt::CaseInsensitive);
            while (at >= 0) {
                const int start = text.origin[at];
                // Candidates are never empty, so the last index is valid. Going through origin
                // covers white space that was collapsed: "A B" from the five characters above
                // gives start 0, end 4 and length 5.
                const int end = text.origin[at + candidate.size() - 1];
                if (const auto point = document.topLeft(page, start, end - start + 1)) {
                    const Position position { page, point->y() };
                    // The order of a page's text need not be its order from top to bottom, so all
                    // matches are compared and the highest one still after the cursor wins.
                    if (position.isAfter(cursor) && (!best || position.y > best->position.y))
                        best = Found { position, point->x() };
                }
                at = text.text.indexOf(candidate, at + 1, Qt::CaseInsensitive);
            }
            if (best)
                return best;
        }
    }
    return std::nullopt;
}

// Writes one level of the outline under parent and recurses for children. count grows by every
// item made, descendants included, so the caller must start it at 0. Each entry's page must be an
// index into pages.
QPDFObjectHandle makeItems(QPDF &pdf, const QList<Entry> &entries, QPDFObjectHandle parent,
    const std::vector<QPDFPageObjectHelper> &pages, int &count)
{
    QPDFObjectHandle first;
    QPDFObjectHandle previous;
    for (const Entry &entry : entries) {
        // Items refer to one another through /Parent, /Prev and /Next, so each must be an indirect
        // object.
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(entry.title.toStdString()));
        item.replaceKey("/Parent", parent);
        QPDFObjectHandle destination = QPDFObjectHandle::newArray();
        destination.appendItem(pages[size_t(entry.page)].getObjectHandle());
        destination.appendItem(QPDFObjectHandle::newName("/XYZ"));
        destination.appendItem(QPDFObjectHandle::newReal(entry.x, 2));
        destination.appendItem(QPDFObjectHandle::newReal(entry.y, 2));
        // A null zoom keeps the magnification the reader is using.
        destination.appendItem(QPDFObjectHandle::newNull());
        item.replaceKey("/Dest", destination);
        ++count;
        if (!entry.children.isEmpty()) {
            int below = 0;
            makeItems(pdf, entry.children, item, pages, below);
            // A positive count shows the item open, and then it must include all visible
            // descendants. An entry with two childless children gets 2 and adds 3 to its caller's
            // count.
            item.replaceKey("/Count", QPDFObjectHandle::newInteger(below));
            count += below;
        }
        if (previous.isInitialized()) {
            previous.replaceKey("/Next", item);
            item.replaceKey("/Prev", previous);
        } else {
            first = item;
        }
        previous = item;
    }
    if (first.isInitialized()) {
        parent.replaceKey("/First", first);
        parent.replaceKey("/Last", previous);
    }
    return first;
}

} // namespace

QString plainText(const QString &headingHTML)
{
    static const QHRegex tag(QStringLiteral("<[^>]+>"));
    static const QHRegex space(QStringLiteral("\\s+"));
    QString text = headingHTML;
    // Line breaks become spaces before the tags go, or "One<br>Two" would read "OneTwo".
    text.replace(QStringLiteral("<br>"), QStringLiteral(" "))
        .replace(QStringLiteral("<br/>"), QStringLiteral(" "))
        .replace(QStringLiteral("<br />"), QStringLiteral(" "));
    // Tags are removed before entities are decoded; otherwise a literal "&lt;b&gt;" in a heading
    // would turn into a tag and vanish. "&amp;" is decoded last so that "&amp;lt;" ends as "&lt;"
    // and not as "<".
    text = tag.replace(text, QString());
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text = space.replace(text, QStringLiteral(" "));
    return QHUnicode::trimmedWhitespaceAndNewlines(text);
}

QList<Heading> headings(const QString &html)
{
    QList<Heading> found;
    for (const QHRegex::Match &match : headingPattern().allMatches(html)) {
        const QString text = plainText(match.captured(html, 2));
        if (!text.isEmpty())
            found.append({ text, match.captured(html, 1).toInt() });
    }
    return found;
}

std::optional<Contents> contents(const QString &html)
{
    const qsizetype navStart = html.indexOf(QStringLiteral("<nav class=\"bind-toc\""));
    if (navStart < 0)
        return std::nullopt;
    const qsizetype navEnd = html.indexOf(QStringLiteral("</nav>"), navStart);
    if (navEnd < 0)
        return std::nullopt;
    Contents result;
    for (const QHRegex::Match &match : headingPattern().allMatches(html)) {
        if (match.range().location >= navEnd)
            break;
        // Empty headings are passed over just as headings does, or the count would point at the
        // wrong heading.
        if (!plainText(match.captured(html, 2)).isEmpty())
            ++result.headingsBefore;
    }
    static const QHRegex entry(QStringLiteral("<a href=\"#[^\"]*\">(.*?)</a>"), QHRegex::DotMatchesLineSeparators);
    const QString nav = html.mid(navStart, navEnd - navStart);
    for (const QHRegex::Match &match : entry.allMatches(nav)) {
        const QString text = plainText(match.captured(nav, 1));
        if (!text.isEmpty())
            result.entries.append(text);
    }
    return result;
}

QStringList searchCandidates(const QString &text)
{
    static const QHRegex space(QStringLiteral("\\s+"));
    QString full = text;
    full.replace(u'\n', u' ');
    // Page text has single spaces between words, so the candidate must have them too or it could
    // not match.
    full = QHUnicode::trimmedWhitespace(space.replace(full, QStringLiteral(" ")));
    const QStringList words = full.split(u' ', Qt::SkipEmptyParts);
    QStringList candidates { full };
    // "The Long Road Home" also gives "The Long Road" and "The Long", so a heading can be found by
    // its beginning when its later words do not match the page text.
    for (qsizetype n = words.size() - 1; words.size() >= 3 && n >= 2; --n) {
        const QString prefix = words.mid(0, n).join(u' ');
        if (!candidates.contains(prefix))
            candidates.append(prefix);
    }
    // A blank text gives no candidates at all; find relies on this when it indexes the last
    // character of a match.
    candidates.removeAll(QString());
    return candidates;
}

// Walks the headings in document order with a cursor that only moves forward, so a repeated title
// is found at its next place. A heading that is not found gets no entry and leaves the cursor
// where it was.
QList<Entry> locate(const QByteArray &pdf, const QList<Heading> &headings, const std::optional<Contents> &contents)
{
    if (headings.isEmpty())
        return {};
    SearchableDocument document(pdf);
    if (!document.isOpen())
        return {};
    // Entries in the order made, each with the index of its parent (-1 for the top level).
    QList<std::pair<Entry, qsizetype>> made;
    // Level to the index in made of the latest entry of that level that can still take children.
    std::map<int, qsizetype> parents;
    Position cursor;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        if (contents && i == contents->headingsBefore && !contents->entries.isEmpty()) {
            // Past the contents: its entries are found in order, and the search goes on after
            // the page that holds the last of them.
            Position inContents = cursor;
            for (const QString &text : contents->entries) {
                if (const auto found = find(document, text, inContents))
                    inContents = found->position;
            }
            if (inContents.isAfter(cursor))
                cursor = { inContents.page, -std::numeric_limits<double>::max() };
        }
        const Heading &heading = headings[i];
        const auto found = find(document, heading.text, cursor);
        if (!found)
            continue;
        qsizetype parent = -1;
        // Takes the nearest higher level present, so an h3 straight after an h1 becomes its child.
        for (int level = heading.level - 1; level >= 1 && parent < 0; --level) {
            if (const auto it = parents.find(level); it != parents.end())
                parent = it->second;
        }
        made.append({ { heading.text, heading.level, found->position.page, found->x, found->position.y, {} }, parent });
        parents[heading.level] = made.size() - 1;
        // Closes the deeper levels: after h1, h3, h2, a following h4 goes under the h2 and not
        // under the earlier h3.
        parents.erase(parents.upper_bound(heading.level), parents.end());
        cursor = found->position;
    }
    // Children come after their parents, so the tree is built from the end.
    QList<QList<Entry>> children(made.size());
    QList<Entry> roots;
    // A parent's index is lower than its children's, so children[i] is complete when entry i is
    // reached. Prepending restores reading order.
    for (qsizetype i = made.size() - 1; i >= 0; --i) {
        Entry entry = made[i].first;
        entry.children = std::move(children[i]);
        QList<Entry> &siblings = made[i].second < 0 ? roots : children[made[i].second];
        siblings.prepend(std::move(entry));
    }
    return roots;
}

QByteArray addingOutline(const QByteArray &pdf, const QList<Heading> &headings, const std::optional<Contents> &contents)
{
    const QList<Entry> entries = locate(pdf, headings, contents);
    if (entries.isEmpty())
        return pdf;
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        // qpdf reads from this memory while it works, so pdf must stay unchanged until the write
        // is done.
        document.processMemoryFile("manuscript.pdf", pdf.constData(), size_t(pdf.size()));
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
        QPDFObjectHandle outlines = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
        outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        int count = 0;
        makeItems(document, entries, outlines, pages, count);
        // All items are written open, so the root counts every one of them.
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
        QPDFObjectHandle root = document.getRoot();
        root.replaceKey("/Outlines", outlines);
        // Asks the viewer to show the bookmarks panel when the file opens.
        root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        // Copies the bytes, so the result does not depend on qpdf's buffer.
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &) {
        return pdf;
    }
}

} // namespace QHBindPDFOutline
