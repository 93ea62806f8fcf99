// Leading spaces of a body become tabs only where a CommonMark reader reads the note the same
// way afterwards: inside list items, one tab per item the line stands in. Notes come from other
// applications indented with two, three or four spaces per level; a blanket "four spaces are a
// tab" would turn a quote indented by one space into code, or pull a paragraph into the list
// above it.
//
// The block structure is read the way cmark-gfm reads it (containers, then leaf blocks, lazy
// paragraph lines, GFM tables), the lines inside list items are rewritten, and the result is
// read again: a top-level block whose structure changed keeps its original lines.

#include "QHFileFrontMatter.h"
#include "QHIndentationReading.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int kTabStop = 4;
constexpr int kCodeIndent = 4;

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// cmark's isspace: the characters a list marker must be followed by.
bool isSpaceChar(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The table scanners' spaces: no line ends.
bool isTableSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Appends the decimal digits of the number, without making a string of them first.
template <typename Text> void appendNumber(Text &out, qint64 number)
{
    char16_t digits[24];
    qsizetype at = 24;
    const bool negative = number < 0;
    quint64 value = negative ? quint64(0) - quint64(number) : quint64(number);
    // Block ids and counts: narrower arithmetic is quicker.
    if (value <= 0xFFFFFFFFu) {
        quint32 narrow = quint32(value);
        do {
            digits[--at] = char16_t(u'0' + narrow % 10);
            narrow /= 10;
        } while (narrow);
    } else {
        do {
            digits[--at] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value);
    }
    if (negative)
        digits[--at] = u'-';
    out.append(QStringView(digits + at, 24 - at));
}

// The records of a reading, appended to several times on every line: a plain buffer whose
// appends are inlined.
class RecordText {
public:
    void reserve(qsizetype size)
    {
        if (size > m_capacity)
            regrow(size);
    }
    qsizetype size() const { return m_size; }
    QStringView view() const { return QStringView(m_units.get(), m_size); }
    RecordText &operator+=(QChar c)
    {
        *room(1) = c.unicode();
        return *this;
    }
    RecordText &operator+=(QStringView text)
    {
        std::copy_n(text.utf16(), text.size(), room(text.size()));
        return *this;
    }
    void append(QStringView text) { *this += text; }
    // A block id or kind as two units of fixed width rather than digits: records are only ever
    // compared whole, and their fields stay told apart.
    void appendNumber(int number)
    {
        char16_t *at = room(2);
        at[0] = char16_t(quint32(number) >> 16);
        at[1] = char16_t(quint32(number) & 0xFFFF);
    }

private:
    // Where the next `count` units go; they count in the size from here on.
    Q_ALWAYS_INLINE char16_t *room(qsizetype count)
    {
        if (m_size + count > m_capacity)
            regrow(std::max(m_capacity * 2, m_size + count));
        char16_t *at = m_units.get() + m_size;
        m_size += count;
        return at;
    }
    void regrow(qsizetype capacity)
    {
        // Left uninitialized: only what is written is ever read, and untouched room costs nothing.
        std::unique_ptr<char16_t[]> units(new char16_t[size_t(capacity)]);
        std::copy_n(m_units.get(), m_size, units.get());
        m_units = std::move(units);
        m_capacity = capacity;
    }

    std::unique_ptr<char16_t[]> m_units;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// One line as the parser sees it: its characters, then the line feed every line ends with, then
// nothing.
class LineText {
public:
    explicit LineText(QStringView text)
        : m_text(text)
    {
    }
    // Read for every character the scanners look at: kept inline however large the reader grows.
    Q_ALWAYS_INLINE QChar at(qsizetype i) const
    {
        if (i < m_text.size())
            return QChar(m_text.utf16()[i]);
        return i == m_text.size() ? QChar(u'\n') : QChar(u'\0');
    }
    qsizetype size() const { return m_text.size(); }
    QStringView text() const { return m_text; }
    QStringView from(qsizetype i) const { return i < m_text.size() ? m_text.sliced(i) : QStringView(); }

private:
    QStringView m_text;
};

// ---- Scanners: which block a line opens, each as cmark-gfm's scanner of the same name ----

qsizetype scanAtxHeadingStart(const LineText &line, qsizetype pos)
{
    qsizetype i = pos;
    while (line.at(i) == u'#' && i - pos < 7)
        ++i;
    const qsizetype hashes = i - pos;
    if (hashes < 1 || hashes > 6)
        return 0;
    if (isLineEnd(line.at(i)))
        return hashes + 1;
    if (!isSpaceOrTab(line.at(i)))
        return 0;
    while (isSpaceOrTab(line.at(i)))
        ++i;
    return i - pos;
}

// How many times the character at the position stands there in a row.
qsizetype runLength(const LineText &line, qsizetype pos)
{
    const QChar c = line.at(pos);
    qsizetype i = pos;
    while (line.at(i) == c && c != u'\0')
        ++i;
    return i - pos;
}

// A run of three or more backticks or tildes at the position: its length, else 0.
qsizetype fenceRun(const LineText &line, qsizetype pos)
{
    const QChar c = line.at(pos);
    const qsizetype length = runLength(line, pos);
    return (c == u'`' || c == u'~') && length >= 3 ? length : 0;
}

qsizetype scanOpenCodeFence(const LineText &line, qsizetype pos)
{
    const qsizetype length = fenceRun(line, pos);
    if (length && line.at(pos) == u'`') {
        for (qsizetype j = pos + length; !isLineEnd(line.at(j)) && line.at(j) != u'\0'; ++j) {
            if (line.at(j) == u'`')
                return 0;
        }
    }
    return length;
}

qsizetype scanCloseCodeFence(const LineText &line, qsizetype pos)
{
    const qsizetype length = fenceRun(line, pos);
    qsizetype j = pos + length;
    while (isSpaceOrTab(line.at(j)))
        ++j;
    return length && isLineEnd(line.at(j)) ? length : 0;
}

int scanSetextHeadingLine(const LineText &line, qsizetype pos)
{
    const QChar c = line.at(pos);
    if (c != u'=' && c != u'-')
        return 0;
    qsizetype i = pos + runLength(line, pos);
    while (isSpaceOrTab(line.at(i)))
        ++i;
    if (!isLineEnd(line.at(i)))
        return 0;
    return c == u'=' ? 1 : 2;
}

bool scanThematicBreak(const LineText &line, qsizetype pos)
{
    const QChar c = line.at(pos);
    if (c != u'*' && c != u'_' && c != u'-')
        return false;
    int count = 1;
    qsizetype i = pos;
    QChar next;
    while ((next = line.at(++i)) != u'\0') {
        if (next == c)
            ++count;
        else if (!isSpaceOrTab(next))
            break;
    }
    return count >= 3 && isLineEnd(next);
}

struct ListData {
    bool ordered = false;
    char16_t bulletChar = 0;
    char16_t delimiter = 0;
    int start = 0;
    int markerOffset = 0;
    int padding = 0;
};

qsizetype parseListMarker(const LineText &line, qsizetype pos, bool interruptsParagraph, ListData &data)
{
    const qsizetype start = pos;
    // A marker that interrupts a paragraph needs content after its spaces (for a bullet the
    // reader looks for a line feed only).
    const auto afterSpaces = [&](qsizetype at) {
        while (isSpaceOrTab(line.at(at)))
            ++at;
        return line.at(at);
    };
    const QChar c = line.at(pos);
    if (c == u'*' || c == u'-' || c == u'+') {
        ++pos;
        if (!isSpaceChar(line.at(pos)))
            return 0;
        if (interruptsParagraph && afterSpaces(pos) == u'\n')
            return 0;
        data = ListData { false, c.unicode(), 0, 0, 0, 0 };
        return pos - start;
    }
    if (!isAsciiDigit(c))
        return 0;
    int number = 0;
    int digits = 0;
    do {
        number = 10 * number + (line.at(pos).unicode() - u'0');
        ++pos;
        ++digits;
    } while (digits < 9 && isAsciiDigit(line.at(pos)));
    if (interruptsParagraph && number != 1)
        return 0;
    const QChar delimiter = line.at(pos);
    if (delimiter != u'.' && delimiter != u')')
        return 0;
    ++pos;
    if (!isSpaceChar(line.at(pos)))
        return 0;
    if (interruptsParagraph && isLineEnd(afterSpaces(pos)))
        return 0;
    data = ListData { true, 0, delimiter.unicode(), number, 0, 0 };
    return pos - start;
}

bool startsWithCaseless(QStringView text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

int scanHtmlBlockStart(const LineText &line, qsizetype pos)
{
    const QStringView rest = line.from(pos);
    if (!rest.startsWith(u'<'))
        return 0;
    for (const char *tag : { "<script", "<pre", "<style" }) {
        const QLatin1StringView prefix(tag);
        if (startsWithCaseless(rest, prefix)) {
            const QChar after = line.at(pos + prefix.size());
            if (isSpaceChar(after) || after == u'>')
                return 1;
        }
    }
    if (rest.startsWith(u"<!--"))
        return 2;
    if (rest.startsWith(u"<?"))
        return 3;
    if (rest.size() >= 3 && rest[1] == u'!' && rest[2] >= u'A' && rest[2] <= u'Z')
        return 4;
    if (startsWithCaseless(rest, QLatin1StringView("<![CDATA[")))
        return 5;

    static const QSet<QString> blockTags = { "address", "article", "aside", "base", "basefont", "blockquote", "body",
        "caption", "center", "col", "colgroup", "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset",
        "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head",
        "header", "hr", "html", "iframe", "legend", "li", "link", "main", "menu", "menuitem", "nav", "noframes", "ol",
        "optgroup", "option", "p", "param", "section", "source", "title", "summary", "table", "tbody", "td", "tfoot",
        "th", "thead", "tr", "track", "ul" };
    qsizetype i = pos + 1;
    if (line.at(i) == u'/')
        ++i;
    const qsizetype nameStart = i;
    while (isAsciiLetter(line.at(i)) || isAsciiDigit(line.at(i)))
        ++i;
    if (i == nameStart || !blockTags.contains(line.text().sliced(nameStart, i - nameStart).toString().toLower()))
        return 0;
    const QChar after = line.at(i);
    if (isSpaceChar(after) || after == u'>' || (after == u'/' && line.at(i + 1) == u'>'))
        return 6;
    return 0;
}

// A complete open or closing tag alone on its line (leading spaces aside).
int scanHtmlBlockStart7(const LineText &line, qsizetype pos)
{
    if (line.at(pos) != u'<')
        return 0;
    qsizetype i = pos + 1;
    const bool closing = line.at(i) == u'/';
    if (closing)
        ++i;
    if (!isAsciiLetter(line.at(i)))
        return 0;
    while (isAsciiLetter(line.at(i)) || isAsciiDigit(line.at(i)) || line.at(i) == u'-')
        ++i;
    if (closing) {
        while (isSpaceChar(line.at(i)) && line.at(i) != u'\n')
            ++i;
        if (line.at(i) != u'>')
            return 0;
        ++i;
    } else {
        const auto isNameStart = [](QChar c) { return isAsciiLetter(c) || c == u'_' || c == u':'; };
        const auto isNameChar = [&](QChar c) { return isNameStart(c) || isAsciiDigit(c) || c == u'.' || c == u'-'; };
        for (;;) {
            qsizetype spaces = i;
            while (isSpaceChar(line.at(spaces)) && line.at(spaces) != u'\n')
                ++spaces;
            const QChar next = line.at(spaces);
            if (next == u'>' || (next == u'/' && line.at(spaces + 1) == u'>')) {
                i = spaces + (next == u'>' ? 1 : 2);
                break;
            }
            if (spaces == i || !isNameStart(next))
                return 0;
            i = spaces;
            while (isNameChar(line.at(i)))
                ++i;
            // An optional value: spaces, "=", spaces and a value; without "=" the spaces stay for
            // the next attribute.
            qsizetype j = i;
            while (isSpaceChar(line.at(j)) && line.at(j) != u'\n')
                ++j;
            if (line.at(j) != u'=')
                continue;
            ++j;
            while (isSpaceChar(line.at(j)) && line.at(j) != u'\n')
                ++j;
            const QChar quote = line.at(j);
            if (quote == u'"' || quote == u'\'') {
                qsizetype k = j + 1;
                while (line.at(k) != quote && line.at(k) != u'\n' && line.at(k) != u'\0')
                    ++k;
                if (line.at(k) != quote)
                    return 0;
                i = k + 1;
            } else {
                static const QString notUnquoted = QStringLiteral(" \t\r\n\v\f\"'=<>`");
                qsizetype k = j;
                while (line.at(k) != u'\0' && !notUnquoted.contains(line.at(k)))
                    ++k;
                if (k == j)
                    return 0;
                i = k;
            }
        }
    }
    while (line.at(i) == u'\t' || line.at(i) == u'\f' || line.at(i) == u' ')
        ++i;
    return isLineEnd(line.at(i)) ? 7 : 0;
}

bool scanHtmlBlockEnd(int type, const LineText &line, qsizetype pos)
{
    const QStringView rest = line.from(pos);
    switch (type) {
    case 1:
        return rest.contains(u"</script>", Qt::CaseInsensitive) || rest.contains(u"</pre>", Qt::CaseInsensitive)
            || rest.contains(u"</style>", Qt::CaseInsensitive);
    case 2:
        return rest.contains(u"-->");
    case 3:
        return rest.contains(u"?>");
    case 4:
        return rest.contains(u'>');
    case 5:
        return rest.contains(u"]]>");
    default:
        return false;
    }
}

// The task list extension's test, made on the whole line whatever its containers: a list marker,
// spaces, a box and spaces. When it matches while an item is the open container, the extension
// skips three characters of the line, so a line that is no item of its own can still lose them.
// Both box letters are taken: a test that matches more than the reader's only makes the
// rewrite give up more often.
bool scanTasklist(const LineText &line)
{
    qsizetype i = 0;
    while (isTableSpace(line.at(i)))
        ++i;
    const auto box = [&](qsizetype at) {
        qsizetype j = at;
        if (!isTableSpace(line.at(j)))
            return false;
        while (isTableSpace(line.at(j)))
            ++j;
        const QChar mark = line.at(j + 1);
        if (line.at(j) != u'[' || line.at(j + 2) != u']' || (mark != u' ' && mark != u'x' && mark != u'X'))
            return false;
        return isTableSpace(line.at(j + 3));
    };
    const QChar c = line.at(i);
    if (c == u'-' || c == u'+' || c == u'*')
        return box(i + 1);
    if (!isAsciiDigit(c))
        return false;
    qsizetype end = i;
    while (isAsciiDigit(line.at(end)))
        ++end;
    // Digits and any one character: the last digit may be that character.
    if (end - i >= 2 && box(end))
        return true;
    return line.at(end) != u'\n' && line.at(end) != u'\0' && box(end + 1);
}

// The delimiter row of a table: cells of dashes with optional colons, between pipes.
bool scanTableStart(const LineText &line, qsizetype pos)
{
    qsizetype i = pos;
    const auto marker = [&](qsizetype from) -> qsizetype {
        qsizetype j = from;
        while (isTableSpace(line.at(j)))
            ++j;
        if (line.at(j) == u':')
            ++j;
        const qsizetype dashes = j;
        while (line.at(j) == u'-')
            ++j;
        if (j == dashes)
            return -1;
        if (line.at(j) == u':')
            ++j;
        while (isTableSpace(line.at(j)))
            ++j;
        return j;
    };
    if (line.at(i) == u'|')
        ++i;
    qsizetype end = marker(i);
    if (end < 0)
        return false;
    i = end;
    while (line.at(i) == u'|') {
        const qsizetype more = marker(i + 1);
        if (more < 0)
            break;
        i = more;
    }
    if (line.at(i) == u'|')
        ++i;
    while (isTableSpace(line.at(i)))
        ++i;
    if (line.at(i) == u'\r')
        ++i;
    return line.at(i) == u'\n';
}

// The cells of a table row as the table extension counts them; -1 when the text is no row. The
// text may hold several lines: then the last one is the row.
int tableRowColumns(const QString &text)
{
    const qsizetype length = text.size();
    const auto cellEnd = [&](qsizetype at) -> qsizetype {
        if (at >= length || text[at] != u'|')
            return 0;
        qsizetype j = at + 1;
        while (j < length && isTableSpace(text[j]))
            ++j;
        return j - at;
    };
    const auto cell = [&](qsizetype at) -> qsizetype {
        qsizetype j = at;
        while (j < length) {
            const QChar c = text[j];
            if (c == u'|' || c == u'\r' || c == u'\n')
                break;
            j += (c == u'\\' && j + 1 < length && text[j + 1] == u'|') ? 2 : 1;
        }
        return j - at;
    };
    const auto rowEnd = [&](qsizetype at) -> qsizetype {
        qsizetype j = at;
        while (j < length && isTableSpace(text[j]))
            ++j;
        if (j < length && text[j] == u'\r')
            ++j;
        if (j < length && text[j] == u'\n')
            return j + 1 - at;
        return 0;
    };

    int columns = 0;
    qsizetype offset = cellEnd(0);
    bool more = true;
    while (offset < length && more) {
        const qsizetype cellLength = cell(offset);
        const qsizetype pipe = cellEnd(offset + cellLength);
        if (cellLength || pipe)
            ++columns;
        offset += cellLength + pipe;
        if (pipe) {
            more = true;
        } else {
            const qsizetype end = rowEnd(offset);
            offset += end;
            if (end && offset != length) {
                columns = 0;
                offset += cellEnd(offset);
                more = true;
            } else {
                more = false;
            }
        }
    }
    return (offset != length || columns == 0) ? -1 : columns;
}

// Whether a paragraph starting with this line may be link reference definitions: "[", a label
// without brackets, "]:" (the label may go on in the next line).
bool mayOpenDefinition(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isSpaceOrTab(line[i]))
        ++i;
    if (i >= line.size() || line[i] != u'[')
        return false;
    for (++i; i < line.size(); ++i) {
        if (line[i] == u'\\')
            ++i;
        else if (line[i] == u'[')
            return false;
        else if (line[i] == u']')
            return i + 1 < line.size() && line[i + 1] == u':';
    }
    return true;
}

// ---- The block structure ----

enum class Kind : quint8 {
    document,
    blockQuote,
    list,
    item,
    paragraph,
    table,
    tableRow,
    heading,
    thematicBreak,
    codeBlock,
    htmlBlock,
};

bool acceptsLines(Kind kind)
{
    return kind == Kind::paragraph || kind == Kind::heading || kind == Kind::codeBlock;
}

bool canContain(Kind parent, Kind child)
{
    switch (parent) {
    case Kind::document:
    case Kind::blockQuote:
    case Kind::item:
        return child != Kind::item && child != Kind::tableRow;
    case Kind::list:
        return child == Kind::item;
    case Kind::table:
        return child == Kind::tableRow;
    default:
        return false;
    }
}

struct Block {
    Kind kind = Kind::document;
    int parent = -1;
    int firstChild = -1;
    int lastChild = -1;
    bool open = true;
    ListData list;
    // Items: the column where the item's content starts.
    int contentColumn = 0;
    bool fenced = false;
    char16_t fenceChar = 0;
    int fenceLength = 0;
    int fenceOffset = 0;
    int htmlType = 0;
    // Paragraphs: whether they may be link reference definitions (which the reader drops, and
    // which change what a setext underline or a table delimiter does), and the last line as
    // stored (a table's header).
    bool mayBeDefinitions = false;
    // The last line as stored: the spaces of a partly used tab, then the rest of the line.
    bool hasLastLine = false;
    int lastLinePartialSpaces = 0;
    QStringView lastLine;
};

// What the rewrite needs to know of one line.
struct LineFacts {
    // Items the line stands in before any block quote: the leading spaces that are theirs.
    int itemDepth = 0;
    int innerItem = -1;
    bool lazy = false;
    // The line is code or raw HTML: its spaces beyond the containers are content.
    bool exact = false;
    // Items whose markers stand on this line: [openedBegin, openedEnd) of the reader's openedItems().
    int openedBegin = 0;
    int openedEnd = 0;
    // The document's child the line belongs to.
    int topBlock = -1;
};

bool isBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), isSpaceOrTab);
}

// The leading spaces of a line inside list items as a rewrite writes them: `tabs` tabs and
// `trailing` spaces in place of `spaces` spaces.
struct NewIndentation {
    qsizetype spaces = 0;
    qsizetype tabs = 0;
    qsizetype trailing = 0;
    bool changes() const { return tabs != 0 || trailing != spaces; }
};

// The new indentation of a line that stands in list items, or nothing when it keeps its own.
// Code and raw HTML keep the columns of their content, so they take spaces after the tabs: the
// innermost item's content column is `oldColumn` as read and `newColumn` once the lines that
// opened it have been rewritten.
std::optional<NewIndentation> newIndentation(QStringView line, const LineFacts &facts, int oldColumn, int newColumn)
{
    qsizetype spaces = 0;
    while (spaces < line.size() && line[spaces] == u' ')
        ++spaces;
    if (spaces == 0 || spaces == line.size() || line[spaces] == u'\t' || isBlankLine(line) || facts.lazy
        || facts.itemDepth <= 0)
        return std::nullopt;
    NewIndentation indentation { spaces, facts.itemDepth, 0 };
    if (facts.exact) {
        indentation.tabs = newColumn / kTabStop;
        indentation.trailing = newColumn + (spaces - oldColumn) - indentation.tabs * kTabStop;
    }
    if (indentation.trailing < 0)
        return std::nullopt;
    return indentation;
}

// How many threads read a long text at once: one per processor, up to eight.
int readingThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

class BlockReader {
public:
    // A reader that is not `recording` keeps no records: it only finds the first uncertain line and
    // whether the first rewrite changes a line.
    explicit BlockReader(bool recording = true)
        : m_recording(recording)
    {
        m_blocks.push_back(Block {});
    }

    // Cuts the text into `lines` at its `lineCount - 1` line feeds (the empty line after a final
    // break left out) and reads them; the text must stay as it is while the reader is used. Reading
    // stops after the first line from which the reading is not certain: nothing after it is looked
    // at or cut out.
    void read(QStringView text, qsizetype lineCount, bool finalBreak, QList<QStringView> &lines);

    // Reads the lines of a rewrite of what `original` read, where only the lines marked in
    // `changed` differ. Where both readers stand between top-level blocks (nothing open but the
    // document) with as many blocks made, what follows reads alike until the next changed line:
    // the lines up to the last such place before it are taken as read alike, without reading them.
    void readRewrite(const QList<QStringView> &lines, const BlockReader &original, const std::vector<char> &changed)
    {
        reserveFor(lines.size());
        const qsizetype count = lines.size();
        qsizetype nextChanged = 0;
        for (qsizetype i = 0; i < count;) {
            if (atRest() && original.m_restBefore[size_t(i)]
                && qsizetype(m_blocks.size()) == original.m_blockCountBefore[size_t(i)]) {
                nextChanged = std::max(nextChanged, i);
                while (nextChanged < count && !changed[size_t(nextChanged)])
                    ++nextChanged;
                qsizetype to = nextChanged;
                if (to < count) {
                    while (to > i && !original.m_restBefore[size_t(to)])
                        --to;
                }
                if (to > i) {
                    for (qsizetype k = i; k < to; ++k)
                        takeAsReadAlike();
                    Block made;
                    made.kind = Kind::paragraph;
                    made.parent = 0;
                    made.open = false;
                    m_blocks.resize(size_t(to < count ? original.m_blockCountBefore[size_t(to)]
                                                      : qsizetype(original.m_blocks.size())),
                        made);
                    i = to;
                    continue;
                }
            }
            readLine(lines[i]);
            if (m_firstUnsureLine >= 0)
                break;
            ++i;
        }
    }

    // What the reader made of the line: its records, one string for the whole text cut line by
    // line, with the text the records hold kept apart as views of the lines.
    qsizetype lineCount() const { return qsizetype(m_signatureEnds.size()); }
    QStringView signature(qsizetype line) const
    {
        const qsizetype begin = line > 0 ? m_signatureEnds[size_t(line - 1)] : 0;
        return m_signatures.view().sliced(begin, m_signatureEnds[size_t(line)] - begin);
    }
    // Whether the line reads the same in both.
    bool sameReading(const BlockReader &other, qsizetype line) const
    {
        if (m_readAlike[size_t(line)] || other.m_readAlike[size_t(line)])
            return true;
        if (signature(line) != other.signature(line))
            return false;
        const size_t begin = line > 0 ? m_contentEnds[size_t(line - 1)] : 0;
        const size_t otherBegin = line > 0 ? other.m_contentEnds[size_t(line - 1)] : 0;
        const size_t count = m_contentEnds[size_t(line)] - begin;
        if (count != other.m_contentEnds[size_t(line)] - otherBegin)
            return false;
        for (size_t i = 0; i < count; ++i) {
            if (!sameText(m_contents[begin + i], other.m_contents[otherBegin + i]))
                return false;
        }
        return true;
    }
    const std::vector<int> &openedItems() const { return m_openedItems; }
    const std::vector<LineFacts> &facts() const { return m_facts; }
    const Block &block(int id) const { return m_blocks[size_t(id)]; }
    qsizetype blockCount() const { return qsizetype(m_blocks.size()); }
    // The first line from which the reading is not certain to be cmark-gfm's, or -1.
    int firstUnsureLine() const { return m_firstUnsureLine; }
    // A reader without records: whether a line read so far takes other indentation in the first
    // rewrite (before any line has been rewritten).
    bool rewriteChanges() const { return m_rewriteChanges; }
    qsizetype linesRead() const { return m_linesRead; }

    // Nothing but the document is open and no paragraph can take a lazy line: what follows reads
    // the same whatever came before, given as many blocks made.
    bool atRest() const { return m_current == 0 && !lastChildIsOpen(0); }

    void readLine(QStringView line)
    {
        if (m_recording) {
            m_restBefore.push_back(atRest());
            m_blockCountBefore.push_back(qsizetype(m_blocks.size()));
            m_readAlike.push_back(false);
        }
        processLine(line);
        if (m_unsure && m_firstUnsureLine < 0)
            m_firstUnsureLine = int(m_linesRead) - 1;
        if (m_recording)
            return;
        // Only a line that starts with a space can change; until one has, every item keeps the
        // content column it was read with.
        if (!m_rewriteChanges && line.startsWith(u' ') && m_fact.itemDepth > 0) {
            const int column = m_blocks[size_t(m_fact.innerItem)].contentColumn;
            const auto indentation = newIndentation(line, m_fact, column, column);
            m_rewriteChanges = indentation && indentation->changes();
        }
        // Without records no block made before is looked at again once the reader is at rest:
        // the blocks start anew, so that a long reading keeps no more than its open blocks.
        if (atRest()) {
            m_blocks.resize(1);
            m_blocks[0].firstChild = m_blocks[0].lastChild = -1;
        }
    }

private:
    void reserveFor(qsizetype lines)
    {
        // Room for what a note of lists needs, so that neither grows by copying itself.
        m_signatures.reserve(lines * 40);
        m_blocks.reserve(size_t(lines) + 1);
        m_signatureEnds.reserve(size_t(lines));
        m_contents.reserve(size_t(lines));
        m_contentEnds.reserve(size_t(lines));
        m_facts.reserve(size_t(lines));
        m_restBefore.reserve(size_t(lines));
        m_blockCountBefore.reserve(size_t(lines));
        m_readAlike.reserve(size_t(lines));
    }

    // A line of a rewrite known to read as the original's line did: no records of its own.
    void takeAsReadAlike()
    {
        m_restBefore.push_back(false);
        m_blockCountBefore.push_back(qsizetype(m_blocks.size()));
        m_readAlike.push_back(true);
        ++m_linesRead;
        m_signatureEnds.push_back(m_signatures.size());
        m_contentEnds.push_back(m_contents.size());
        m_facts.push_back(LineFacts {});
    }

    void processLine(QStringView text)
    {
        LineText line(text);
        m_line = &line;
        m_offset = 0;
        m_column = 0;
        m_firstNonspace = 0;
        m_firstNonspaceColumn = 0;
        m_indent = 0;
        m_blank = false;
        m_partialTab = false;
        m_fact = LineFacts {};
        m_fact.openedBegin = m_fact.openedEnd = int(m_openedItems.size());
        m_countingItems = true;
        m_openedContainer = false;
        m_leaf = -1;

        bool allMatched = false;
        const int lastMatched = checkOpenBlocks(allMatched);
        if (lastMatched >= 0) {
            int container = lastMatched;
            openNewBlocks(container, allMatched);
            addTextToContainer(container, lastMatched);
        }
        m_line = nullptr;
        ++m_linesRead;
        // Spaces before a marker opened on this line belong to the containers, whatever follows.
        if (m_openedContainer)
            m_fact.exact = false;
        if (!m_recording)
            return;
        int top = m_leaf;
        while (top > 0 && m_blocks[size_t(top)].parent != 0)
            top = m_blocks[size_t(top)].parent;
        m_fact.topBlock = top > 0 ? top : -1;
        m_fact.openedEnd = int(m_openedItems.size());
        m_signatureEnds.push_back(m_signatures.size());
        m_contentEnds.push_back(m_contents.size());
        m_facts.push_back(m_fact);
    }

    Q_ALWAYS_INLINE QChar peek(qsizetype i) const { return m_line->at(i); }

    void record(QChar event, int id, QStringView detail = {})
    {
        if (!m_recording)
            return;
        m_signatures += event;
        m_signatures.appendNumber(id);
        if (!detail.isEmpty()) {
            m_signatures += u':';
            m_signatures += detail;
        }
        m_signatures += u'\x1f';
    }

    // A record of text the reader keeps (spaces, then a view of the line): the text stays where
    // it is, compared when readings are compared.
    void recordContent(QChar event, int id, int spaces, QStringView text)
    {
        if (!m_recording)
            return;
        if (spaces == 0 && text.isEmpty()) {
            record(event, id);
            return;
        }
        record(event, id, u"\x1e");
        m_contents.push_back(Content { text, spaces });
    }

    void recordNumber(QChar event, int id, qint64 number)
    {
        if (!m_recording)
            return;
        m_detail.resize(0);
        appendNumber(m_detail, number);
        record(event, id, m_detail);
    }

    void findFirstNonspace()
    {
        int charsToTab = kTabStop - (m_column % kTabStop);
        if (m_firstNonspace <= m_offset) {
            m_firstNonspace = m_offset;
            m_firstNonspaceColumn = m_column;
            for (;;) {
                const QChar c = peek(m_firstNonspace);
                if (c == u' ') {
                    ++m_firstNonspace;
                    ++m_firstNonspaceColumn;
                    if (--charsToTab == 0)
                        charsToTab = kTabStop;
                } else if (c == u'\t') {
                    ++m_firstNonspace;
                    m_firstNonspaceColumn += charsToTab;
                    charsToTab = kTabStop;
                } else {
                    break;
                }
            }
        }
        m_indent = m_firstNonspaceColumn - m_column;
        m_blank = isLineEnd(peek(m_firstNonspace));
    }

    void advanceOffset(qsizetype count, bool columns)
    {
        QChar c;
        while (count > 0 && (c = peek(m_offset)) != u'\0') {
            if (c == u'\t') {
                const int charsToTab = kTabStop - (m_column % kTabStop);
                if (columns) {
                    m_partialTab = charsToTab > count;
                    const int advance = int(std::min<qsizetype>(count, charsToTab));
                    m_column += advance;
                    m_offset += m_partialTab ? 0 : 1;
                    count -= advance;
                } else {
                    m_partialTab = false;
                    m_column += charsToTab;
                    m_offset += 1;
                    count -= 1;
                }
            } else {
                m_partialTab = false;
                m_offset += 1;
                m_column += 1;
                count -= 1;
            }
        }
    }

    bool lastChildIsOpen(int id) const
    {
        const int last = m_blocks[size_t(id)].lastChild;
        return last >= 0 && m_blocks[size_t(last)].open;
    }

    int finalize(int id)
    {
        m_blocks[size_t(id)].open = false;
        record(u'c', id);
        return m_blocks[size_t(id)].parent;
    }

    int addChild(int parent, Kind kind, QStringView detail = {})
    {
        while (!canContain(m_blocks[size_t(parent)].kind, kind))
            parent = finalize(parent);
        Block child;
        child.kind = kind;
        child.parent = parent;
        const int id = int(m_blocks.size());
        m_blocks.push_back(child);
        Block &owner = m_blocks[size_t(parent)];
        if (owner.firstChild < 0)
            owner.firstChild = id;
        owner.lastChild = id;
        if (kind == Kind::list || kind == Kind::item || kind == Kind::blockQuote)
            m_openedContainer = true;
        if (!m_recording)
            return id;
        m_signatures += u'o';
        m_signatures.appendNumber(id);
        m_signatures += u':';
        m_signatures.appendNumber(int(kind));
        m_signatures += u'/';
        m_signatures += detail;
        m_signatures += u'\x1f';
        return id;
    }

    // The text from the current offset as cmark stores it: the spaces of a partly used tab (their
    // count), then the rest of the line.
    QStringView restOfLine(int &partialSpaces) const
    {
        partialSpaces = m_partialTab ? kTabStop - (m_column % kTabStop) : 0;
        return m_line->from(m_partialTab ? m_offset + 1 : m_offset);
    }

    // The block's last line with a line feed, as the table scanners read it.
    QString &lastLineOf(const Block &block)
    {
        m_scratch.resize(0);
        for (int i = 0; i < block.lastLinePartialSpaces; ++i)
            m_scratch += u' ';
        m_scratch += block.lastLine;
        m_scratch += u'\n';
        return m_scratch;
    }

    // The text from the position on with a line feed, as the table scanners read it.
    QString &withLineFeed(QStringView text)
    {
        m_scratch.resize(0);
        m_scratch += text;
        m_scratch += u'\n';
        return m_scratch;
    }

    void addLine(int id, bool lazy)
    {
        Block &block = m_blocks[size_t(id)];
        int partialSpaces = 0;
        QStringView content = restOfLine(partialSpaces);
        if (block.kind == Kind::paragraph) {
            // The spaces of a partly used tab change nothing of what the test sees.
            if (!block.hasLastLine)
                block.mayBeDefinitions = mayOpenDefinition(content);
            block.hasLastLine = true;
            block.lastLinePartialSpaces = partialSpaces;
            block.lastLine = content;
        }
        // Leading spaces of prose lines are not part of what is read.
        if (block.kind == Kind::paragraph || block.kind == Kind::heading || block.kind == Kind::tableRow) {
            qsizetype i = 0;
            while (i < content.size() && isSpaceOrTab(content[i]))
                ++i;
            recordContent(lazy ? u'z' : u'a', id, 0, content.sliced(i));
        } else {
            m_fact.exact = true;
            recordContent(lazy ? u'z' : u'a', id, partialSpaces, content);
        }
        m_leaf = id;
    }

    void matched(int id)
    {
        const Block &block = m_blocks[size_t(id)];
        if (block.kind == Kind::blockQuote)
            m_countingItems = false;
        if (block.kind == Kind::item && m_countingItems) {
            ++m_fact.itemDepth;
            m_fact.innerItem = id;
        }
        record(u'm', id);
        m_leaf = id;
    }

    // The open blocks the line continues; the last of them, or -1 when a closing fence took the
    // whole line.
    int checkOpenBlocks(bool &allMatched)
    {
        bool shouldContinue = true;
        bool stopped = false;
        int container = 0;
        while (lastChildIsOpen(container)) {
            container = m_blocks[size_t(container)].lastChild;
            Block &block = m_blocks[size_t(container)];
            findFirstNonspace();
            bool ok = true;
            switch (block.kind) {
            case Kind::table:
                ok = tableRowColumns(withLineFeed(m_line->from(m_firstNonspace))) > 0;
                break;
            case Kind::tableRow:
            case Kind::heading:
                ok = false;
                break;
            case Kind::blockQuote:
                ok = m_indent <= 3 && peek(m_firstNonspace) == u'>';
                if (ok) {
                    advanceOffset(m_indent + 1, true);
                    if (isSpaceOrTab(peek(m_offset)))
                        advanceOffset(1, true);
                }
                break;
            case Kind::item:
                if (m_indent >= block.list.markerOffset + block.list.padding) {
                    advanceOffset(block.list.markerOffset + block.list.padding, true);
                } else if (m_blank && block.firstChild >= 0) {
                    const Block &only = m_blocks[size_t(block.firstChild)];
                    // A paragraph of link reference definitions is dropped when it closes, and
                    // an item without children ends at a blank line.
                    if (block.firstChild == block.lastChild && only.kind == Kind::paragraph && only.mayBeDefinitions)
                        m_unsure = true;
                    advanceOffset(m_firstNonspace - m_offset, false);
                } else {
                    ok = false;
                }
                break;
            case Kind::codeBlock:
                ok = codeBlockPrefix(container, shouldContinue);
                break;
            case Kind::htmlBlock:
                ok = block.htmlType <= 5 || !m_blank;
                break;
            case Kind::paragraph:
                ok = !m_blank;
                break;
            default:
                break;
            }
            if (!ok) {
                stopped = true;
                break;
            }
            matched(container);
        }
        allMatched = !stopped;
        if (!shouldContinue)
            return -1;
        return allMatched ? container : m_blocks[size_t(container)].parent;
    }

    bool codeBlockPrefix(int id, bool &shouldContinue)
    {
        Block &block = m_blocks[size_t(id)];
        if (!block.fenced) {
            if (m_indent >= kCodeIndent) {
                advanceOffset(kCodeIndent, true);
                return true;
            }
            if (m_blank) {
                advanceOffset(m_firstNonspace - m_offset, false);
                return true;
            }
            return false;
        }
        qsizetype closing = 0;
        if (m_indent <= 3 && peek(m_firstNonspace) == QChar(block.fenceChar))
            closing = scanCloseCodeFence(*m_line, m_firstNonspace);
        if (closing >= block.fenceLength) {
            shouldContinue = false;
            m_fact.exact = true;
            record(u'f', id);
            m_leaf = id;
            advanceOffset(closing, false);
            m_current = finalize(id);
            return false;
        }
        for (int i = block.fenceOffset; i > 0 && isSpaceOrTab(peek(m_offset)); --i)
            advanceOffset(1, true);
        return true;
    }

    void openNewBlocks(int &container, bool allMatched)
    {
        bool maybeLazy = m_blocks[size_t(m_current)].kind == Kind::paragraph;
        Kind contKind = m_blocks[size_t(container)].kind;
        while (contKind != Kind::codeBlock && contKind != Kind::htmlBlock) {
            findFirstNonspace();
            const bool indented = m_indent >= kCodeIndent;
            qsizetype matchedLength = 0;
            int level = 0;
            ListData data;
            if (!indented && peek(m_firstNonspace) == u'>') {
                advanceOffset(m_firstNonspace + 1 - m_offset, false);
                if (isSpaceOrTab(peek(m_offset)))
                    advanceOffset(1, true);
                container = addChild(container, Kind::blockQuote);
                m_countingItems = false;
            } else if (!indented && (matchedLength = scanAtxHeadingStart(*m_line, m_firstNonspace))) {
                qsizetype hashes = 0;
                while (peek(m_firstNonspace + hashes) == u'#')
                    ++hashes;
                advanceOffset(m_firstNonspace + matchedLength - m_offset, false);
                m_detail.resize(0);
                appendNumber(m_detail, hashes);
                container = addChild(container, Kind::heading, m_detail);
            } else if (!indented && (matchedLength = scanOpenCodeFence(*m_line, m_firstNonspace))) {
                const QChar fence = peek(m_firstNonspace);
                m_detail.resize(0);
                m_detail += fence;
                appendNumber(m_detail, matchedLength);
                container = addChild(container, Kind::codeBlock, m_detail);
                Block &code = m_blocks[size_t(container)];
                code.fenced = true;
                code.fenceChar = fence.unicode();
                code.fenceLength = int(matchedLength);
                code.fenceOffset = int(m_firstNonspace - m_offset);
                advanceOffset(m_firstNonspace + matchedLength - m_offset, false);
            } else if (!indented
                && ((level = scanHtmlBlockStart(*m_line, m_firstNonspace))
                    || (contKind != Kind::paragraph && (level = scanHtmlBlockStart7(*m_line, m_firstNonspace))))) {
                m_detail.resize(0);
                appendNumber(m_detail, level);
                container = addChild(container, Kind::htmlBlock, m_detail);
                m_blocks[size_t(container)].htmlType = level;
            } else if (!indented && contKind == Kind::paragraph
                && (level = scanSetextHeadingLine(*m_line, m_firstNonspace))) {
                if (m_blocks[size_t(container)].mayBeDefinitions)
                    m_unsure = true;
                m_blocks[size_t(container)].kind = Kind::heading;
                recordNumber(u's', container, level);
                advanceOffset(m_line->size() - m_offset, false);
            } else if (!indented && !(contKind == Kind::paragraph && !allMatched)
                && scanThematicBreak(*m_line, m_firstNonspace)) {
                container = addChild(container, Kind::thematicBreak);
                advanceOffset(m_line->size() - m_offset, false);
            } else if ((!indented || contKind == Kind::list) && m_indent < 4
                && (matchedLength = parseListMarker(
                        *m_line, m_firstNonspace, m_blocks[size_t(container)].kind == Kind::paragraph, data))) {
                const int markerColumn = m_firstNonspaceColumn;
                advanceOffset(m_firstNonspace + matchedLength - m_offset, false);
                const bool savedPartialTab = m_partialTab;
                const qsizetype savedOffset = m_offset;
                const int savedColumn = m_column;
                while (m_column - savedColumn <= 5 && isSpaceOrTab(peek(m_offset)))
                    advanceOffset(1, true);
                const int spaces = m_column - savedColumn;
                if (spaces >= 5 || spaces < 1 || isLineEnd(peek(m_offset))) {
                    data.padding = int(matchedLength) + 1;
                    m_offset = savedOffset;
                    m_column = savedColumn;
                    m_partialTab = savedPartialTab;
                    if (spaces > 0)
                        advanceOffset(1, true);
                } else {
                    data.padding = int(matchedLength) + spaces;
                }
                data.markerOffset = m_indent;
                m_kind.resize(0);
                if (data.ordered) {
                    appendNumber(m_kind, data.start);
                    m_kind += QChar(data.delimiter);
                } else {
                    m_kind += QChar(data.bulletChar);
                }
                const QString &kind = m_kind;
                const ListData &open = m_blocks[size_t(container)].list;
                if (contKind != Kind::list || open.ordered != data.ordered || open.delimiter != data.delimiter
                    || open.bulletChar != data.bulletChar) {
                    container = addChild(container, Kind::list, kind);
                    m_blocks[size_t(container)].list = data;
                }
                container = addChild(container, Kind::item, kind);
                Block &item = m_blocks[size_t(container)];
                item.list = data;
                item.contentColumn = markerColumn + data.padding;
                if (m_recording)
                    m_openedItems.push_back(container);
            } else if (indented && !maybeLazy && !m_blank) {
                advanceOffset(kCodeIndent, true);
                container = addChild(container, Kind::codeBlock, QStringLiteral("indented"));
            } else {
                const int opened = openTableBlock(indented, container);
                if (opened < 0) {
                    if (m_blocks[size_t(container)].kind == Kind::item && scanTasklist(*m_line)) {
                        advanceOffset(3, false);
                        record(u'k', container);
                    }
                    break;
                }
                container = opened;
            }
            if (acceptsLines(m_blocks[size_t(container)].kind))
                break;
            contKind = m_blocks[size_t(container)].kind;
            maybeLazy = false;
        }
    }

    // The table extension: a paragraph whose next line is a delimiter row of as many cells as
    // the paragraph's last line becomes a table; a table takes every line that is not a block of
    // its own as a row.
    int openTableBlock(bool indented, int container)
    {
        Block &parent = m_blocks[size_t(container)];
        if (indented)
            return -1;
        if (parent.kind == Kind::paragraph) {
            if (!scanTableStart(*m_line, m_firstNonspace))
                return container;
            const int delimiterColumns = tableRowColumns(withLineFeed(m_line->from(m_firstNonspace)));
            const int headerColumns = tableRowColumns(lastLineOf(parent));
            if (headerColumns < 0 || headerColumns != delimiterColumns)
                return container;
            if (parent.mayBeDefinitions)
                m_unsure = true;
            parent.kind = Kind::table;
            recordNumber(u't', container, headerColumns);
            addChild(container, Kind::tableRow);
            advanceOffset(m_line->size() - m_offset, false);
            return container;
        }
        if (parent.kind == Kind::table) {
            if (m_blank)
                return -1;
            const int row = addChild(container, Kind::tableRow);
            m_leaf = row;
            recordContent(u'a', row, 0, m_line->from(m_firstNonspace).trimmed());
            advanceOffset(m_line->size() - m_offset, false);
            return row;
        }
        return -1;
    }

    void addTextToContainer(int container, int lastMatched)
    {
        findFirstNonspace();
        if (m_current != lastMatched && container == lastMatched && !m_blank
            && m_blocks[size_t(m_current)].kind == Kind::paragraph) {
            m_fact.lazy = true;
            addLine(m_current, true);
            return;
        }
        while (m_current != lastMatched)
            m_current = finalize(m_current);
        Block &block = m_blocks[size_t(container)];
        m_leaf = container;
        if (block.kind == Kind::codeBlock) {
            addLine(container, false);
        } else if (block.kind == Kind::htmlBlock) {
            addLine(container, false);
            if (scanHtmlBlockEnd(block.htmlType, *m_line, m_firstNonspace))
                container = finalize(container);
        } else if (m_blank) {
            // Nothing to add.
        } else if (acceptsLines(block.kind)) {
            advanceOffset(m_firstNonspace - m_offset, false);
            addLine(container, false);
        } else {
            container = addChild(container, Kind::paragraph);
            advanceOffset(m_firstNonspace - m_offset, false);
            addLine(container, false);
        }
        m_current = container;
    }

    const bool m_recording;
    // Lines read or taken as read alike.
    qsizetype m_linesRead = 0;
    std::vector<Block> m_blocks;
    int m_current = 0;
    // Every line's record, one after another, and where each line's ends.
    RecordText m_signatures;
    std::vector<qsizetype> m_signatureEnds;
    struct Content {
        QStringView text;
        int spaces = 0;
    };
    // Whether the two stand for the same text: the spaces, then the view.
    static bool sameText(const Content &a, const Content &b)
    {
        if (a.spaces > b.spaces)
            return sameText(b, a);
        const qsizetype more = b.spaces - a.spaces;
        if (a.text.size() != b.text.size() + more)
            return false;
        for (qsizetype i = 0; i < more; ++i) {
            if (a.text[i] != u' ')
                return false;
        }
        return a.text.sliced(more) == b.text;
    }
    std::vector<Content> m_contents;
    std::vector<size_t> m_contentEnds;
    std::vector<int> m_openedItems;
    // Reused for the details of records and the lines the table scanners read.
    QString m_detail;
    QString m_kind;
    QString m_scratch;
    std::vector<LineFacts> m_facts;
    bool m_unsure = false;
    int m_firstUnsureLine = -1;
    bool m_rewriteChanges = false;
    // Per line: whether the reader was at rest before it, how many blocks it had made, and whether
    // the line was taken as read alike instead of read.
    std::vector<char> m_restBefore;
    std::vector<qsizetype> m_blockCountBefore;
    std::vector<char> m_readAlike;

    const LineText *m_line = nullptr;
    qsizetype m_offset = 0;
    int m_column = 0;
    qsizetype m_firstNonspace = 0;
    int m_firstNonspaceColumn = 0;
    int m_indent = 0;
    bool m_blank = false;
    bool m_partialTab = false;
    LineFacts m_fact;
    bool m_countingItems = true;
    bool m_openedContainer = false;
    int m_leaf = -1;
};

// A long text is also read in stretches further on, each on a thread of its own, without records
// and as if the text began there. A stretch begins after an empty line, a line starting with a
// letter and another empty line: unless fenced code or raw HTML is open there, the reading in order
// stands between top-level blocks with nothing open, where what follows reads the same whatever
// came before. Whether it does is checked by the reading in order when it comes to the stretch;
// it then takes the stretch's reader in place of its own and goes on after the stretch.
class StretchesAhead {
public:
    // The reader in order reads the first part, half as long as the others. Unless it `waits`, it
    // takes only readings that have ended and reads on itself past the rest.
    StretchesAhead(QStringView text, int parts, bool waits)
        : m_waits(waits)
    {
        const qsizetype size = text.size();
        qsizetype from = 0;
        for (int part = 1; part < parts; ++part) {
            const qsizetype begin = stretchBegin(text, std::max(from, qsizetype(size * (part - 0.5) / (parts - 0.5))));
            if (begin < 0)
                break;
            m_begins.push_back(begin);
            from = begin;
        }
        m_readings.reserve(m_begins.size());
        for (size_t i = 0; i < m_begins.size(); ++i) {
            const qsizetype begin = m_begins[i];
            const qsizetype end = i + 1 < m_begins.size() ? m_begins[i + 1] : size;
            auto promise = std::make_shared<std::promise<std::unique_ptr<BlockReader>>>();
            m_readings.push_back(promise->get_future());
            readers()->start([this, promise, text, begin, end, i] {
                try {
                    promise->set_value(readStretch(text, begin, end, i));
                } catch (...) {
                    promise->set_exception(std::current_exception());
                }
            });
        }
    }

    ~StretchesAhead()
    {
        // Readings no longer needed stop early; each must have ended before the text may go.
        m_stop = true;
        for (std::future<std::unique_ptr<BlockReader>> &reading : m_readings) {
            if (reading.valid())
                reading.wait();
        }
    }

    // Where the next stretch begins, or -1.
    qsizetype nextBegin() const
    {
        const size_t next = m_next;
        return next < m_begins.size() ? m_begins[next] : -1;
    }

    // The reader of the next stretch, for a reader in order that stands between top-level blocks
    // at its beginning: where that reader stopped, the reader in order would have stopped as well.
    // Null when the reading has not ended and the reader in order does not wait; it then reads the
    // stretch itself.
    std::unique_ptr<BlockReader> take()
    {
        std::future<std::unique_ptr<BlockReader>> &reading = m_readings[m_next];
        if (!m_waits && reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return nullptr;
        std::unique_ptr<BlockReader> reader = reading.get();
        ++m_next;
        return reader;
    }

    // The reader in order goes on past the next stretch's beginning: the reading of that stretch
    // is of no more use.
    void pass() { ++m_next; }

private:
    // Threads kept for the readings ahead, so that a reading starts no thread of its own.
    static QThreadPool *readers()
    {
        static QThreadPool *const pool = [] {
            auto *made = new QThreadPool;
            made->setMaxThreadCount(std::max(1, readingThreads() - 1));
            return made;
        }();
        return pool;
    }

    // Where a stretch may begin from `from` on, or -1.
    static qsizetype stretchBegin(QStringView text, qsizetype from)
    {
        const qsizetype size = text.size();
        for (qsizetype at = text.indexOf(u"\n\n", from); at >= 0; at = text.indexOf(u"\n\n", at + 1)) {
            const qsizetype line = at + 2;
            if (line >= size || !text[line].isLetter())
                continue;
            const qsizetype end = text.indexOf(u'\n', line);
            if (end < 0 || end + 2 >= size)
                return -1;
            if (text[end + 1] == u'\n')
                return end + 2;
            at = end - 1;
        }
        return -1;
    }

    // The lines from `begin` up to `end` (a line's start, or the text's end), read from nothing up
    // to the first uncertain line; the reading stops, with nothing to show, once the reader in
    // order has passed the stretch.
    std::unique_ptr<BlockReader> readStretch(QStringView text, qsizetype begin, qsizetype end, size_t stretch) const
    {
        auto reader = std::make_unique<BlockReader>(false);
        for (qsizetype start = begin; start < end;) {
            if (reader->linesRead() % 64 == 0 && (m_stop || m_next > stretch))
                return nullptr;
            qsizetype lineEnd = text.indexOf(u'\n', start);
            if (lineEnd < 0)
                lineEnd = text.size();
            reader->readLine(text.sliced(start, lineEnd - start));
            if (reader->firstUnsureLine() >= 0)
                break;
            start = lineEnd + 1;
        }
        return reader;
    }

    const bool m_waits;
    std::vector<qsizetype> m_begins;
    std::atomic<size_t> m_next = 0;
    std::atomic<bool> m_stop = false;
    std::vector<std::future<std::unique_ptr<BlockReader>>> m_readings;
};

void BlockReader::read(QStringView text, qsizetype lineCount, bool finalBreak, QList<QStringView> &lines)
{
    const qsizetype count = finalBreak ? lineCount - 1 : lineCount;
    reserveFor(count);
    lines.reserve(count);
    qsizetype start = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype end = i + 1 < lineCount ? text.indexOf(u'\n', start) : text.size();
        lines.append(text.sliced(start, end - start));
        start = end + 1;
        readLine(lines.constLast());
        if (m_firstUnsureLine >= 0)
            break;
    }
}

// Whether the first rewrite of the text's `count` lines changes a line while the whole text reads
// with certainty: otherwise the text keeps its spaces, and nothing more needs to be read. Most
// notes are such, so the question is answered by one reading without records, most of it ahead
// on other threads in `parts`.
bool rewriteMayChange(QStringView text, qsizetype count, int parts, bool waits)
{
    auto reader = std::make_unique<BlockReader>(false);
    bool changes = false;
    std::optional<StretchesAhead> ahead;
    if (parts > 1)
        ahead.emplace(text, parts, waits);
    qsizetype start = 0;
    for (qsizetype i = 0; i < count;) {
        if (ahead && start == ahead->nextBegin()) {
            std::unique_ptr<BlockReader> stretch = reader->atRest() ? ahead->take() : nullptr;
            if (stretch) {
                if (stretch->firstUnsureLine() >= 0)
                    return false;
                changes = changes || stretch->rewriteChanges();
                i += stretch->linesRead();
                start = ahead->nextBegin() >= 0 ? ahead->nextBegin() : text.size();
                reader = std::move(stretch);
                continue;
            }
            ahead->pass();
        }
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        reader->readLine(text.sliced(start, end - start));
        if (reader->firstUnsureLine() >= 0)
            return false;
        changes = changes || reader->rewriteChanges();
        start = end + 1;
        ++i;
    }
    return changes;
}

} // namespace

namespace {

// The text with the leading spaces of everything inside list items turned into tabs, one per
// item; code and raw HTML keep the columns of their content, so they take spaces after the tabs.
// Lines of the top-level blocks in `kept` stay as they are. `rewritten` takes the views of the new
// lines; returns whether any line changed.
struct Rewrite {
    QString text;
    QList<QStringView> lines;
    // Per line: whether it differs from the original line.
    std::vector<char> changedLines;
    bool changed = false;
};

Rewrite rewrittenText(const QList<QStringView> &lines, bool finalBreak, const BlockReader &reader,
    const QSet<int> &kept, std::vector<int> &newContentColumn)
{
    newContentColumn.assign(size_t(reader.blockCount()), -1);
    Rewrite rewrite;
    qsizetype length = lines.size();
    for (const QStringView line : lines)
        length += line.size();
    rewrite.text.reserve(length);
    std::vector<qsizetype> starts;
    starts.reserve(size_t(lines.size()));
    rewrite.changedLines.assign(size_t(lines.size()), 0);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        const LineFacts &facts = reader.facts()[size_t(i)];
        if (i > 0)
            rewrite.text += u'\n';
        starts.push_back(rewrite.text.size());
        int shift = 0;
        std::optional<NewIndentation> indentation;
        if (facts.itemDepth > 0 && !kept.contains(facts.topBlock)) {
            const int oldColumn = reader.block(facts.innerItem).contentColumn;
            const int known = newContentColumn[size_t(facts.innerItem)];
            indentation = newIndentation(line, facts, oldColumn, known >= 0 ? known : oldColumn);
        }
        if (indentation) {
            rewrite.text.append(QString(indentation->tabs, u'\t'));
            rewrite.text.append(QString(indentation->trailing, u' '));
            rewrite.text.append(line.sliced(indentation->spaces));
            shift = int(indentation->tabs * kTabStop + indentation->trailing - indentation->spaces);
            if (indentation->changes()) {
                rewrite.changed = true;
                rewrite.changedLines[size_t(i)] = 1;
            }
        } else {
            rewrite.text.append(line);
        }
        const std::vector<int> &opened = reader.openedItems();
        for (int k = facts.openedBegin; k < facts.openedEnd; ++k) {
            const int item = opened[size_t(k)];
            newContentColumn[size_t(item)] = reader.block(item).contentColumn + shift;
        }
    }
    if (finalBreak)
        rewrite.text += u'\n';
    rewrite.lines.reserve(lines.size());
    const QStringView all(rewrite.text);
    for (size_t i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] - 1 : all.size() - (finalBreak ? 1 : 0);
        rewrite.lines.append(all.sliced(starts[i], end - starts[i]));
    }
    return rewrite;
}

// The first line whose reading differs between the two, or -1.
int firstDifference(const BlockReader &before, const BlockReader &after)
{
    int difference = after.firstUnsureLine();
    for (qsizetype i = 0; i < before.lineCount() && (difference < 0 || i < difference); ++i) {
        if (!before.sameReading(after, i)) {
            difference = int(i);
            break;
        }
    }
    return difference;
}

} // namespace

namespace {

// Follows, line by line, the blocks at the top level that take lines at the first column as their
// content (fenced code and raw HTML), looking only at lines that start with a space, a backtick, a
// tilde or "<" (and at the first). Everywhere else a line at the first column closes every list
// item, so only a line starting with a space may stand in an item and take tabs; once such a line
// stands outside those blocks, the conversion may change the text.
class TopLevelSkim {
public:
    explicit TopLevelSkim(QStringView text)
        : m_text(text)
    {
    }

    static bool mayMatter(char16_t first) { return first == u' ' || first == u'`' || first == u'~' || first == u'<'; }

    // Whether a line starting with a space may stand in a list item: then nothing more is looked at.
    bool spacesMayChange() const { return m_spacesMayChange; }

    // The line starting at `start`, which starts with one of the characters that may matter.
    void line(qsizetype start)
    {
        if (m_spacesMayChange || start <= m_skipThrough)
            return;
        qsizetype end = m_text.indexOf(u'\n', start);
        if (end < 0)
            end = m_text.size();
        const QStringView text = m_text.sliced(start, end - start);
        const LineText line(text);
        if (m_fenceLength > 0) {
            qsizetype indent = 0;
            while (indent < 3 && line.at(indent) == u' ')
                ++indent;
            if (line.at(indent) == QChar(m_fenceChar) && scanCloseCodeFence(line, indent) >= m_fenceLength)
                m_fenceLength = 0;
            return;
        }
        switch (text.isEmpty() ? u'\n' : text.front().unicode()) {
        case u' ':
            m_spacesMayChange = !isBlankLine(text);
            break;
        case u'`':
        case u'~':
            if (const qsizetype length = scanOpenCodeFence(line, 0)) {
                m_fenceChar = text.front().unicode();
                m_fenceLength = length;
            }
            break;
        case u'<':
            openHtml(line, start, end);
            break;
        default:
            break;
        }
    }

private:
    void openHtml(const LineText &line, qsizetype start, qsizetype end)
    {
        const int type = scanHtmlBlockStart(line, 0);
        if (type == 0) {
            // A complete tag alone on its line opens raw HTML only where no paragraph is open,
            // which is not followed here.
            m_spacesMayChange = scanHtmlBlockStart7(line, 0) != 0;
            return;
        }
        if (type == 6) {
            // Up to the next blank line.
            for (qsizetype at = end; at < m_text.size(); at = m_skipThrough) {
                qsizetype next = m_text.indexOf(u'\n', at + 1);
                m_skipThrough = next < 0 ? m_text.size() : next;
                if (isBlankLine(m_text.sliced(at + 1, m_skipThrough - at - 1))) {
                    m_skipThrough = at;
                    return;
                }
            }
            return;
        }
        // Up to the line that holds the end mark, the first one included.
        const QStringView rest = m_text.sliced(start);
        qsizetype mark = -1;
        const auto earliest = [&](qsizetype found) {
            if (found >= 0 && (mark < 0 || found < mark))
                mark = found;
        };
        switch (type) {
        case 1:
            for (const char16_t *close : { u"</script>", u"</pre>", u"</style>" })
                earliest(rest.indexOf(QStringView(close), 0, Qt::CaseInsensitive));
            break;
        case 2:
            earliest(rest.indexOf(u"-->"));
            break;
        case 3:
            earliest(rest.indexOf(u"?>"));
            break;
        case 4:
            earliest(rest.indexOf(u'>'));
            break;
        default:
            earliest(rest.indexOf(u"]]>"));
            break;
        }
        m_skipThrough = mark < 0 ? m_text.size() : start + mark;
    }

    QStringView m_text;
    bool m_spacesMayChange = false;
    // Lines starting up to here stand in raw HTML.
    qsizetype m_skipThrough = -1;
    char16_t m_fenceChar = 0;
    qsizetype m_fenceLength = 0;
};

// The line breaks of the text; with `skim`, each line that may matter to it as well.
QHLineBreaks scanLineBreaks(QStringView text, TopLevelSkim *skim)
{
    QHLineBreaks breaks;
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    if (skim && n > 0 && TopLevelSkim::mayMatter(units[0]))
        skim->line(0);
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    const __m128i carriageReturn = _mm_set1_epi16(u'\r');
    const __m128i verticalTab = _mm_set1_epi16(0x0B);
    const __m128i two = _mm_set1_epi16(2);
    const __m128i nextLine = _mm_set1_epi16(0x85);
    const __m128i lineSeparator = _mm_set1_epi16(0x2028);
    const __m128i paragraphSeparator = _mm_set1_epi16(0x2029);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    // Per lane, how many line feeds stood there; summed before a lane could overflow.
    __m128i lanes = zero;
    const auto addLanes = [&] {
        alignas(16) qint32 sums[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(sums), _mm_madd_epi16(lanes, ones));
        breaks.lineFeeds += qsizetype(sums[0]) + sums[1] + sums[2] + sums[3];
        lanes = zero;
    };
    __m128i stops = zero;
    __m128i others = zero;
    // The skim reads the character after each line feed: the last run leaves one to spare.
    const qsizetype runs = skim ? n - 1 : n;
    for (int inLanes = 0; i + 32 <= runs; i += 32) {
        __m128i feeds[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i + 8 * k));
            feeds[k] = _mm_cmpeq_epi16(v, lineFeed);
            lanes = _mm_sub_epi16(lanes, feeds[k]);
            stops = _mm_or_si128(stops, _mm_or_si128(_mm_cmpeq_epi16(v, carriageReturn), _mm_cmpeq_epi16(v, zero)));
            // 0x0B..0x0D: v - 0x0B is at most 2, so subtracting 2 more (unsigned, saturated) leaves 0.
            const __m128i verticalBreak = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, verticalTab), two), zero);
            others = _mm_or_si128(others,
                _mm_or_si128(_mm_or_si128(verticalBreak, _mm_cmpeq_epi16(v, nextLine)),
                    _mm_or_si128(_mm_cmpeq_epi16(v, lineSeparator), _mm_cmpeq_epi16(v, paragraphSeparator))));
        }
        if (skim && !skim->spacesMayChange()) {
            // Bit j: a line feed at i + j.
            quint32 mask = quint32(_mm_movemask_epi8(_mm_packs_epi16(feeds[0], feeds[1])))
                | quint32(_mm_movemask_epi8(_mm_packs_epi16(feeds[2], feeds[3]))) << 16;
            for (; mask; mask &= mask - 1) {
                const qsizetype start = i + qCountTrailingZeroBits(mask) + 1;
                if (TopLevelSkim::mayMatter(units[start]))
                    skim->line(start);
            }
        }
        // Nothing more is to be learnt once both are found (as with any carriage return).
        if (_mm_movemask_epi8(stops) && _mm_movemask_epi8(others)) {
            breaks.carriageReturnOrNul = breaks.others = true;
            return breaks;
        }
        if ((inLanes += 4) == 16384) {
            addLanes();
            inLanes = 0;
        }
    }
    addLanes();
    breaks.carriageReturnOrNul = _mm_movemask_epi8(stops);
    breaks.others = _mm_movemask_epi8(others);
#endif
    for (; i < n; ++i) {
        const char16_t c = units[i];
        breaks.lineFeeds += c == u'\n';
        breaks.carriageReturnOrNul |= c == u'\r' || c == u'\0';
        breaks.others |= (c >= 0x0B && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (skim && c == u'\n' && i + 1 < n && TopLevelSkim::mayMatter(units[i + 1]))
            skim->line(i + 1);
    }
    return breaks;
}

} // namespace

QHLineBreaks qhLineBreaks(QStringView text)
{
    return scanLineBreaks(text, nullptr);
}

QHBodyScan qhScanBody(QStringView text)
{
    TopLevelSkim skim(text);
    QHBodyScan scan;
    scan.breaks = scanLineBreaks(text, &skim);
    scan.spacesMayChange = skim.spacesMayChange();
    return scan;
}

namespace {

// From this length on, a text is also read in stretches ahead.
constexpr qsizetype kStretchedLength = 512 * 1024;

// Whether a line starts with a space: only then is there anything to convert.
bool hasSpaceIndentedLine(const QString &text)
{
    return text.startsWith(u' ') || text.contains(u"\n ");
}

// The text converted, given that a line starts with a space.
QString convertedText(const QString &text, const QHLineBreaks &breaks, int parts)
{
    const bool waits = parts != kQHAutomaticParts;
    if (parts == kQHAutomaticParts) {
        // Several stretches a thread: those nearest the beginning, which the reading in order
        // needs first, are read first and by every thread at once.
        parts = text.size() >= kStretchedLength ? 4 * readingThreads() : 1;
    }
    // Carriage returns and NUL characters end lines or change them for a Markdown reader in ways
    // the reading below does not follow; such text keeps its spaces.
    if (breaks.carriageReturnOrNul)
        return text;
    const qsizetype lineFeeds = breaks.lineFeeds;
    const bool finalBreak = text.endsWith(u'\n');
    if (!rewriteMayChange(text, finalBreak ? lineFeeds : lineFeeds + 1, parts, waits))
        return text;
    // The lines are views of the text: nothing is copied until the rewrite.
    QList<QStringView> lines;
    BlockReader original;
    original.read(text, lineFeeds + 1, finalBreak, lines);
    if (original.firstUnsureLine() >= 0)
        return text;

    // Each failed check keeps one more top-level block as it was; a note of many lists each
    // needing that is left alone after a few rounds.
    QSet<int> kept;
    std::vector<int> newContentColumn;
    for (int round = 0; round < 16; ++round) {
        Rewrite rewritten = rewrittenText(lines, finalBreak, original, kept, newContentColumn);
        if (!rewritten.changed)
            return text;
        BlockReader check;
        check.readRewrite(rewritten.lines, original, rewritten.changedLines);
        const int difference = firstDifference(original, check);
        if (difference < 0)
            return std::move(rewritten.text);
        int culprit = difference;
        while (culprit >= 0 && rewritten.lines[culprit] == lines[culprit])
            --culprit;
        if (culprit < 0)
            return text;
        kept.insert(original.facts()[size_t(culprit)].topBlock);
    }
    return text;
}

} // namespace

QString QHFileFrontMatter::spacesToTabs(const QString &text)
{
    if (!hasSpaceIndentedLine(text))
        return text;
    const QHBodyScan scan = qhScanBody(text);
    return scan.spacesMayChange ? convertedText(text, scan.breaks, kQHAutomaticParts) : text;
}

QString qhSpacesToTabs(const QString &text, const QHLineBreaks &breaks, int parts)
{
    return hasSpaceIndentedLine(text) ? convertedText(text, breaks, parts) : text;
}
