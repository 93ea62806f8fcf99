/*
 * Turns the body text of a note into sections of typed blocks, each holding styled runs of text,
 * while capping how much is kept. parse drives a BodyParser over the body line by line; the parser
 * settles comments, code fences and headings itself and hands the other lines and table cells to a
 * LineReader, which turns lexer tokens into runs and a line kind. Blocks land in the intro until
 * the first section opens, then in the newest section. Since tables are gathered over several
 * lines, finish has to run after the last line. The finished content answers lookups by heading
 * and by fold state, and tags get their symbol and tint by walking up their slash-separated path.
 */
#include "QHCore/CanvasCards/QHCanvasNoteContent.h"

#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Lexer/QHLineSeparators.h"
#include "QHCore/Properties/QHAutoTint.h"
#include "QHCore/Properties/QHTagIconSource.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

using Block = QHCanvasBlock;
using Inline = QHCanvasInline;
using Content = QHCanvasNoteContent;

QHCanvasBlock QHCanvasBlock::of(Kind kind)
{
    QHCanvasBlock block;
    block.kind = kind;
    return block;
}

QHCanvasBlock QHCanvasBlock::withRuns(Kind kind, const QHCanvasRuns &runs, int level)
{
    QHCanvasBlock block = of(kind);
    block.runs = runs;
    block.level = level;
    return block;
}

QHCanvasBlock QHCanvasBlock::numbered(qint64 number, const QHCanvasRuns &runs, int level)
{
    QHCanvasBlock block = withRuns(Kind::number, runs, level);
    block.number = number;
    return block;
}

QHCanvasBlock QHCanvasBlock::task(QHCanvasTaskState state, const QHCanvasRuns &runs, int level)
{
    QHCanvasBlock block = withRuns(Kind::task, runs, level);
    block.state = state;
    return block;
}

QHCanvasBlock QHCanvasBlock::code(const QStringList &lines)
{
    QHCanvasBlock block = of(Kind::code);
    block.lines = lines;
    return block;
}

QHCanvasBlock QHCanvasBlock::table(const QList<QList<QHCanvasRuns>> &rows)
{
    QHCanvasBlock block = of(Kind::table);
    block.rows = rows;
    return block;
}

QHCanvasBlock QHCanvasBlock::image(const QHInlineImage &picture, bool amongWords)
{
    QHCanvasBlock block = of(Kind::picture);
    block.picture = picture;
    block.amongWords = amongWords;
    return block;
}

// Without an explicit tint, the key is derived from the tag name, so tintKey always ends up
// filled.
QHCanvasTag::QHCanvasTag(const QString &name, const QString &symbol, const std::optional<QString> &tintKey)
    : name(name)
    , symbol(symbol)
    , tintKey(tintKey ? *tintKey : qhAutoTintKey(name))
{
}

// Looks for the nearest configured entry, dropping one path part per round: "work/app/ui", then
// "work/app", then "work". The returned tag keeps the full name wherever the match was found. Each
// round shortens the path, so the loop ends at the latest when no slash is left.
QHCanvasTag QHCanvasTag::resolve(const QString &name, const QHash<QString, QHTagIconEntry> &icons)
{
    QString path = name;
    for (;;) {
        const auto entry = icons.constFind(path);
        if (entry != icons.cend()) {
            // An entry with a symbol settles the search. If it has no tint of its own, the tint
            // comes from the matched path and not from the full name, so tags below one configured
            // parent share its colour.
            if (entry->symbolName)
                return QHCanvasTag(name, *entry->symbolName, entry->tintColorName ? *entry->tintColorName : qhAutoTintKey(path));
            // A tint alone also ends the search, with the generic symbol; a symbol set further up
            // the path is then not inherited. An entry with neither value falls through to the
            // parent.
            if (entry->tintColorName)
                return QHCanvasTag(name, QStringLiteral("tag"), *entry->tintColorName);
        }
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0)
            return QHCanvasTag(name, QStringLiteral("tag"));
        path.truncate(slash);
    }
}

QStringList QHCanvasNoteContent::headings() const
{
    QStringList list;
    list.reserve(sections.size());
    for (const Section &section : sections)
        list.append(section.heading);
    return list;
}

// With repeated headings the first one wins. The pointer aims into sections, so it holds only
// until that list changes; nullptr means no match.
const QHCanvasNoteContent::Section *QHCanvasNoteContent::section(const QString &named) const
{
    for (const Section &section : sections)
        if (section.heading == named)
            return &section;
    return nullptr;
}

// Resolves a link's subpath to an index in sections. Comparison is exact and case-sensitive
// against the stored headings, which parse has already run through plainHeading.
std::optional<qsizetype> QHCanvasNoteContent::sectionIndex(const std::optional<QString> &subpath) const
{
    if (!subpath || subpath->isEmpty())
        return std::nullopt;
    qsizetype start = 0;
    while (start < subpath->size() && subpath->at(start) == u'#')
        ++start;
    const QString name = subpath->mid(start);
    const auto find = [this](const QString &heading) -> std::optional<qsizetype> {
        for (qsizetype i = 0; i < sections.size(); ++i)
            if (sections[i].heading == heading)
                return i;
        return std::nullopt;
    };
    // The whole name is tried before it is split, so a heading that itself contains '#' can still
    // be found. For "#Plan#Week 2" the first try is "Plan#Week 2" and the second is "Week 2".
    if (const auto index = find(name))
        return index;
    const QStringList pieces = name.split(u'#', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return find(pieces.last());
}

// Walks the sections in order and hides those nested below a folded one. With levels 1, 2, 3, 2
// and the second section folded, indexes 0, 1 and 3 are shown. The returned indexes refer to the
// full list, not to the shown one.
QList<QHCanvasNoteContent::VisibleSection> QHCanvasNoteContent::visibleSections(const QSet<QString> &folded) const
{
    QList<VisibleSection> shown;
    std::optional<int> foldedLevel;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const Section &section = sections[i];
        if (foldedLevel) {
            // Deeper sections are passed over without looking at their own fold state. The first
            // one at the same or a higher rank ends the fold and is then judged itself.
            if (section.level > *foldedLevel)
                continue;
            foldedLevel.reset();
        }
        // Folding goes by heading text, so sections with equal headings fold together.
        const bool isFolded = folded.contains(section.heading);
        shown.append({ i, isFolded });
        if (isFolded)
            foldedLevel = section.level;
    }
    return shown;
}

// Returns the section and the run of deeper ones right after it. For levels 1, 2, 3, 2 and index 1
// that is the sections at 1 and 2. An index out of range gives an empty list.
QList<QHCanvasNoteContent::Section> QHCanvasNoteContent::branch(qsizetype index) const
{
    if (index < 0 || index >= sections.size())
        return {};
    const int level = sections[index].level;
    qsizetype end = index + 1;
    while (end < sections.size() && sections[end].level > level)
        ++end;
    return sections.mid(index, end - index);
}

void QHCanvasNoteContent::appendBlock(const QHCanvasBlock &block)
{
    if (sections.isEmpty())
        intro.append(block);
    else
        sections.last().blocks.append(block);
}

namespace {

// User-perceived characters; text below the combining marks, without carriage returns and
// surrogates, has one per code unit.
qsizetype characterCount(const QString &text)
{
    // A carriage return matters because it forms one character together with a following line
    // feed, while size() would count two.
    for (const QChar c : text)
        if (c.unicode() >= 0x300 || c.unicode() == u'\r')
            return QHUnicode::graphemeCount(text);
    return text.size();
}

QString leftCharacters(const QString &text, qsizetype count)
{
    // A character takes at least one code unit, so text with no more units than the limit cannot
    // exceed it and needs no segmentation.
    if (text.size() <= count)
        return text;
    return QHUnicode::leftGraphemes(text, count);
}

bool isBlank(const QString &text)
{
    return QHUnicode::trimmedWhitespace(QStringView(text)).isEmpty();
}

// The reading of one line as its tokens come.
class LineReader {
public:
    // Expects a fresh reader for each line: the reading and the style flags start from their
    // defaults and are not reset here.
    QHCanvasNoteContent::LineReading read(const QString &source, const QHProjectTermsSnapshot &terms);

private:
    void add(const QString &text, Inline::Kind kind, bool merge = true, bool setsText = true);

    QHCanvasNoteContent::LineReading m_reading;
    bool m_bold = false;
    bool m_italic = false;
    bool m_strike = false;
    bool m_mark = false;
    // Set by anything readable except pictures; if it stays false on a line with pictures, the
    // line becomes picturesOnly.
    bool m_hasText = false;
    // Stays true while the line holds nothing but blanks, tags and markers; together with m_sawTag
    // it finds lines made of tags alone.
    bool m_onlyBlank = true;
    bool m_sawTag = false;
    // For each picture token, its alt text and the index of the run that stands for it in
    // m_reading.runs.
    QList<std::pair<QString, qsizetype>> m_pictureTokens;
};

// Appends a run in the current style. Plain text joins the previous run when both are plain and
// styled alike, so text split over several tokens stays one run; callers pass merge as false for
// runs that must stand alone.
void LineReader::add(const QString &text, Inline::Kind kind, bool merge, bool setsText)
{
    if (setsText && !isBlank(text))
        m_hasText = true;
    if (text.isEmpty())
        return;
    QHCanvasRuns &runs = m_reading.runs;
    if (merge && kind == Inline::Kind::text && !runs.isEmpty()) {
        Inline &last = runs.last();
        if (last.kind == Inline::Kind::text && last.bold == m_bold && last.italic == m_italic
            && last.strike == m_strike && last.mark == m_mark) {
            last.text += text;
            return;
        }
    }
    runs.append(Inline(text, kind, m_bold, m_italic, m_strike, m_mark));
}

QHCanvasNoteContent::LineReading LineReader::read(const QString &source, const QHProjectTermsSnapshot &terms)
{
    using K = LToken::Kind;
    using LineKind = QHCanvasNoteContent::LineKind;
    // The cut comes before lexing, and the picture parser further down gets the same cut text, so
    // both see the same pictures at the end of a long line.
    const QString line = leftCharacters(source, QHCanvasNoteContent::readLineLength);
    Lexer lexer(line, terms);
    const QList<LToken> tokens = lexer.lex();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const LToken &token = tokens[i];
        // A bracket or image token directly followed by a url token forms a link or picture, and
        // the url is then consumed with it. A url left alone is written back as text in its
        // parentheses.
        const bool urlFollows = i + 1 < tokens.size() && tokens[i + 1].kind == K::url;
        switch (token.kind) {
        case K::tabLevel:
            m_reading.level = int(token.number);
            break;
        case K::string:
            add(token.text, Inline::Kind::text);
            if (!isBlank(token.text))
                m_onlyBlank = false;
            break;
        case K::tag: {
            qsizetype start = 0;
            while (start < token.text.size() && token.text.at(start) == u'#')
                ++start;
            // Tags deliberately leave m_onlyBlank alone, so "#work #home" can still be recognised
            // as a line of tags only.
            add(token.text.mid(start), Inline::Kind::tag, false);
            m_sawTag = true;
            break;
        }
        case K::blockQuote:
            m_reading.kind = LineKind::quote;
            break;
        case K::admonition:
            m_reading.kind = LineKind::quote;
            // Bold is switched on for the admonition's label alone and is off afterwards, whatever
            // it was before.
            m_bold = true;
            add(token.value, Inline::Kind::text);
            m_bold = false;
            m_onlyBlank = false;
            break;
        case K::dateRef:
            add(token.text, Inline::Kind::date, false);
            m_onlyBlank = false;
            break;
        case K::unordered:
            m_reading.kind = LineKind::bullet;
            break;
        case K::ordered:
            m_reading.kind = LineKind::number;
            m_reading.number = token.number;
            break;
        case K::inlineCode:
            add(token.text, Inline::Kind::code, false);
            m_onlyBlank = false;
            break;
        case K::bracket:
            if (urlFollows) {
                add(token.text, Inline::Kind::link, false);
                ++i;
            } else {
                add(QLatin1Char('[') + token.text + QLatin1Char(']'), Inline::Kind::text);
            }
            m_onlyBlank = false;
            break;
        case K::backLink: {
            // Splits at the first bar only: "Note|Name" shows "Name" and targets "Note", "Note"
            // serves as both, and in "a|b|c" the shown text is "b|c". Empty halves are dropped, so
            // "|Name" also targets "Name".
            const qsizetype bar = token.text.indexOf(u'|');
            QStringList pieces;
            for (const QString &piece :
                bar < 0 ? QStringList { token.text } : QStringList { token.text.left(bar), token.text.mid(bar + 1) })
                if (!piece.isEmpty())
                    pieces.append(piece);
            const QString target = pieces.isEmpty() ? QString() : pieces.first();
            const QString shown = pieces.isEmpty() ? QString() : pieces.last();
            if (!shown.isEmpty()) {
                // The run is appended directly because it carries a target, which add does not
                // take, so m_hasText has to be updated by hand.
                m_hasText = m_hasText || !isBlank(shown);
                m_reading.runs.append(Inline(shown, Inline::Kind::wikiLink, m_bold, m_italic, m_strike, m_mark, target));
            }
            m_onlyBlank = false;
            break;
        }
        case K::url:
            add(QLatin1Char('(') + token.text + QLatin1Char(')'), Inline::Kind::text);
            m_onlyBlank = false;
            break;
        case K::image:
            if (urlFollows)
                ++i;
            // The position must be taken before add, when the list size equals the index of the
            // run about to be appended. The fallback word keeps that run from being empty, since
            // add would skip it and the index would point at the wrong run.
            m_pictureTokens.append({ token.text, m_reading.runs.size() });
            add(token.text.isEmpty() ? QStringLiteral("Picture") : token.text, Inline::Kind::meta, false, false);
            m_onlyBlank = false;
            break;
        case K::taskMeta:
            add(token.text + QLatin1Char(':') + token.value, Inline::Kind::meta, false);
            m_onlyBlank = false;
            break;
        case K::footnoteRef:
            add(QLatin1Char('[') + token.text + QLatin1Char(']'), Inline::Kind::meta, false);
            m_onlyBlank = false;
            break;
        case K::task:
            m_reading.kind = LineKind::task;
            m_reading.state = QHCanvasTaskState::open;
            break;
        case K::doneTask:
            m_reading.kind = LineKind::task;
            m_reading.state = QHCanvasTaskState::done;
            break;
        case K::inProgressTask:
            m_reading.kind = LineKind::task;
            m_reading.state = QHCanvasTaskState::inProgress;
            break;
        case K::cancelledTask:
            m_reading.kind = LineKind::task;
            m_reading.state = QHCanvasTaskState::cancelled;
            break;
        case K::leftEmphasis:
            m_italic = true;
            break;
        case K::rightEmphasis:
            m_italic = false;
            break;
        case K::leftBold:
            m_bold = true;
            break;
        case K::rightBold:
            m_bold = false;
            break;
        case K::leftHighlight:
        case K::legacyLeftHighlight:
            m_mark = true;
            break;
        case K::rightHighlight:
        case K::legacyRightHighlight:
            m_mark = false;
            break;
        case K::leftStrikethrough:
            m_strike = true;
            break;
        case K::rightStrikethrough:
            m_strike = false;
            break;
        case K::heading:
        case K::codeBlockFence:
        case K::htmlComment:
        case K::eol:
        case K::end:
        case K::ignore:
            break;
        }
    }

    // Taken before the runs are altered below, and applied only if the line is still a paragraph
    // at the end; a bullet or task made of tags alone is kept.
    const bool tagOnly = m_sawTag && m_onlyBlank;
    if (!m_pictureTokens.isEmpty()) {
        QList<QHInlineImage> found;
        for (const QHInlineImageParser::Match &match : QHInlineImageParser::parseAll(line))
            if (!match.image.isDocumentLink)
                found.append(match.image);
        // Lexer tokens and parsed pictures are paired by order, which works only when their counts
        // agree. Otherwise each picture keeps just the alt text from its token.
        if (found.size() != m_pictureTokens.size()) {
            for (const auto &[alt, position] : m_pictureTokens) {
                QHInlineImage picture;
                picture.alt = alt;
                m_reading.pictures.append(picture);
            }
        } else {
            for (qsizetype p = 0; p < found.size(); ++p) {
                const qsizetype position = m_pictureTokens[p].second;
                if (position < m_reading.runs.size())
                    m_reading.runs[position].text = found[p].alt.isEmpty() ? QStringLiteral("Picture") : found[p].alt;
            }
            m_reading.pictures = found;
        }
        // Pictures without words need no text blocks, so the runs go and this kind replaces one
        // set by a marker, such as a bullet.
        if (!m_hasText) {
            m_reading.kind = LineKind::picturesOnly;
            m_reading.runs.clear();
            return m_reading;
        }
    }
    // Catches bullet marks that arrived as plain text instead of as an unordered token. "- milk"
    // becomes a bullet with "milk"; a bare "- " becomes a bullet without runs, which is not
    // skipped because its kind has changed.
    if (m_reading.kind == LineKind::paragraph && !m_reading.runs.isEmpty()
        && m_reading.runs.first().kind == Inline::Kind::text) {
        QString &first = m_reading.runs.first().text;
        if (first.startsWith(QLatin1String("- ")) || first.startsWith(QLatin1String("* "))
            || first.startsWith(QLatin1String("+ "))) {
            m_reading.kind = LineKind::bullet;
            first.remove(0, 2);
            if (first.isEmpty())
                m_reading.runs.removeFirst();
        }
    }
    if (m_reading.kind == LineKind::paragraph && (tagOnly || m_reading.runs.isEmpty()))
        m_reading.kind = LineKind::skip;
    return m_reading;
}

// The state of one parse.
class BodyParser {
public:
    explicit BodyParser(Content &content, const QString &title)
        : m_content(content)
        , m_title(title)
    {
    }
    void handle(const QString &line);
    void finish();

private:
    bool absorbed(const QString &line, const QString &trimmed);
    void beginSection(const QString &heading, int level);
    void addLine(const QString &line, const QString &trimmed);
    void countTask(const QString &trimmed);
    void addTableRow(const QString &trimmed);
    void flushTable();
    Block *lastBlock();
    void spend(const QHCanvasRuns &runs);

    Content &m_content;
    QString m_title;
    // The project words, taken once for the note: every line reads with the same ones.
    QHProjectTermsSnapshot m_terms = QHProjectTerms::current();
    // Characters used so far in the intro or the current section; beginSection sets it back to
    // zero, so each section has its own budget.
    qsizetype m_spent = 0;
    // Holds the three fence characters while inside a code block, and is empty outside.
    std::optional<QString> m_fence;
    QStringList m_codeLines;
    bool m_inComment = false;
    QList<QList<QHCanvasRuns>> m_tableRows;
    // True at the start, after a blank line, after a rule and at a new section; it stops the next
    // paragraph line from joining the block before it.
    bool m_afterBlank = true;
    bool m_cutAdded = false;
    // True until the first heading or other non-blank line is handled; only then may a heading
    // count as the note's title.
    bool m_titlePending = true;
};

void BodyParser::spend(const QHCanvasRuns &runs)
{
    for (const Inline &run : runs)
        m_spent += characterCount(run.text);
}

// The result points into a list that the next appendBlock may reallocate, so use it at once and do
// not keep it.
Block *BodyParser::lastBlock()
{
    QList<Block> &blocks = m_content.sections.isEmpty() ? m_content.intro : m_content.sections.last().blocks;
    return blocks.isEmpty() ? nullptr : &blocks.last();
}

// Rows collect in m_tableRows until something other than a row arrives. Whoever appends a
// different block or opens a section has to flush first, or the table would land after it or in
// the wrong section.
void BodyParser::flushTable()
{
    if (m_tableRows.isEmpty())
        return;
    m_content.appendBlock(Block::table(m_tableRows));
    m_tableRows.clear();
}

// Takes lines that belong to a comment or code block, and returns true when the line needs no
// further handling. An open comment is checked first, so a fence inside it is ignored; likewise
// "<!--" inside a fence is code.
bool BodyParser::absorbed(const QString &line, const QString &trimmed)
{
    if (m_inComment) {
        if (trimmed.contains(QLatin1String("-->")))
            m_inComment = false;
        return true;
    }
    if (m_fence) {
        // A line starting with the same three characters closes the block, so "~~~" inside a "```"
        // block stays code. A block without kept lines adds nothing.
        if (trimmed.startsWith(*m_fence)) {
            m_fence.reset();
            if (!m_codeLines.isEmpty()) {
                m_content.appendBlock(Block::code(m_codeLines));
                m_codeLines.clear();
            }
            m_afterBlank = false;
        } else if (m_content.hiddenSectionCount == 0 && m_codeLines.size() < Content::maximumCodeLines
            && m_spent < Content::sectionBudget) {
            // The stored line is shortened, but the budget is charged for its full length. The
            // limit is tested before the line is added, so the last kept line may run past it.
            m_codeLines.append(leftCharacters(line, Content::codeLineLength));
            m_spent += characterCount(line);
        }
        return true;
    }
    if (trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"))) {
        flushTable();
        m_fence = trimmed.left(3);
        return true;
    }
    if (trimmed.startsWith(QLatin1String("<!--")) && !trimmed.contains(QLatin1String("-->"))) {
        m_inComment = true;
        return true;
    }
    return false;
}

void BodyParser::beginSection(const QString &heading, int level)
{
    // Once the maximum is reached, further headings are only counted. From then on the count stays
    // above zero, and addLine and the fence code drop their content instead of adding it to the
    // last kept section.
    if (m_content.sections.size() >= Content::maximumSections) {
        ++m_content.hiddenSectionCount;
        return;
    }
    Content::Section section;
    section.heading = heading;
    section.level = level;
    m_content.sections.append(section);
    m_spent = 0;
    m_afterBlank = true;
    m_cutAdded = false;
}

// Adds to the totals of the current section; tasks in the intro are not counted. In "- [x] call"
// the box is at index 3 and "] " starts at index 4. A space or '/' counts as not done, while 'x',
// 'X' and '-' count as done, and other characters are ignored.
void BodyParser::countTask(const QString &trimmed)
{
    if (m_content.sections.isEmpty())
        return;
    if (!(trimmed.startsWith(QLatin1String("- [")) || trimmed.startsWith(QLatin1String("* ["))))
        return;
    if (trimmed.size() < 6 || !QStringView(trimmed).mid(4).startsWith(QLatin1String("] ")))
        return;
    Content::Section &section = m_content.sections.last();
    const QChar box = trimmed.at(3);
    if (box == u' ' || box == u'/') {
        ++section.taskCount;
    } else if (box == u'x' || box == u'X' || box == u'-') {
        ++section.taskCount;
        ++section.doneTaskCount;
    }
}

void BodyParser::addTableRow(const QString &trimmed)
{
    QStringList pieces = trimmed.split(u'|');
    for (QString &piece : pieces)
        piece = QHUnicode::trimmedWhitespace(piece);
    // The outer bars leave one empty piece at each end: "| a | b |" splits into "", "a", "b", "".
    // Only one is removed per side, so "|| b |" keeps its empty first cell.
    if (!pieces.isEmpty() && pieces.first().isEmpty())
        pieces.removeFirst();
    if (pieces.isEmpty())
        return;
    if (pieces.last().isEmpty())
        pieces.removeLast();
    if (pieces.isEmpty())
        return;
    // A row such as "|---|:-:|" only divides the header from the body and is not stored. An empty
    // piece makes the test fail, so a row of empty cells is not taken for a divider.
    const bool separator = std::all_of(pieces.cbegin(), pieces.cend(), [](const QString &piece) {
        return !piece.isEmpty()
            && std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c == u'-' || c == u':'; });
    });
    if (separator || m_tableRows.size() >= Content::maximumTableRows)
        return;
    QList<QHCanvasRuns> cells;
    for (qsizetype i = 0; i < std::min<qsizetype>(pieces.size(), Content::maximumTableCells); ++i) {
        const QString &piece = pieces[i];
        m_spent += characterCount(piece);
        QHCanvasRuns runs = LineReader().read(piece, m_terms).runs;
        // A cell with only a picture comes back without runs, and an empty cell does too. The raw
        // text then fills in, so each stored cell has at least one run.
        if (runs.isEmpty())
            runs.append(Inline(piece, Inline::Kind::text));
        cells.append(runs);
    }
    m_tableRows.append(cells);
}

// Handles a line outside comments, code and headings. The order counts: tasks are tallied before
// the budget test, so a section's totals include tasks whose text is cut away.
void BodyParser::addLine(const QString &line, const QString &trimmed)
{
    if (m_content.hiddenSectionCount > 0)
        return;
    countTask(trimmed);
    if (m_spent >= Content::sectionBudget) {
        // The first non-blank line over budget adds a single cut marker, after any pending table.
        // Blank lines do not trigger it, so a section that merely ends at its limit shows no
        // marker.
        if (trimmed.isEmpty() || m_cutAdded)
            return;
        m_cutAdded = true;
        flushTable();
        m_content.appendBlock(Block::cut());
        return;
    }
    if (trimmed.isEmpty()) {
        flushTable();
        m_afterBlank = true;
        return;
    }
    if (trimmed.startsWith(u'|')) {
        addTableRow(trimmed);
        m_afterBlank = false;
        return;
    }
    flushTable();
    if (trimmed == QLatin1String("---") || trimmed == QLatin1String("***") || trimmed == QLatin1String("___")) {
        m_content.appendBlock(Block::rule());
        m_afterBlank = true;
        return;
    }
    // The line is read untrimmed, unlike the checks above, so the lexer still sees the indentation
    // in front of it.
    const Content::LineReading reading = LineReader().read(line, m_terms);
    spend(reading.runs);
    using LineKind = Content::LineKind;
    // Joined in place: a paragraph of many lines is not copied once per line.
    const auto join = [&reading](Block &last) {
        last.runs.append(Inline(QStringLiteral("\n"), Inline::Kind::text));
        last.runs.append(reading.runs);
    };
    switch (reading.kind) {
    case LineKind::number:
        m_content.appendBlock(Block::numbered(reading.number, reading.runs, reading.level));
        break;
    case LineKind::task:
        m_content.appendBlock(Block::task(reading.state, reading.runs, reading.level));
        break;
    case LineKind::bullet:
        m_content.appendBlock(Block::bullet(reading.runs, reading.level));
        break;
    case LineKind::paragraph: {
        Block *last = lastBlock();
        // Consecutive lines form one paragraph; a blank line or a different block in between
        // starts a new one.
        if (!m_afterBlank && last && last->kind == Block::Kind::paragraph)
            join(*last);
        else
            m_content.appendBlock(Block::paragraph(reading.runs));
        break;
    }
    case LineKind::quote: {
        Block *last = lastBlock();
        // Quote lines join whenever the last block is a quote. A blank line adds no block, so it
        // does not split the quote.
        if (last && last->kind == Block::Kind::quote)
            join(*last);
        else
            m_content.appendBlock(Block::quote(reading.runs));
        break;
    }
    // Leaves m_afterBlank as it was, so a line of tags between two paragraph lines does not
    // separate them.
    case LineKind::skip:
        return;
    case LineKind::picturesOnly:
        for (const QHInlineImage &picture : reading.pictures)
            m_content.appendBlock(Block::image(picture, false));
        m_afterBlank = false;
        return;
    }
    // Pictures found among words follow the block of their line, marked as such, and the next
    // paragraph line then starts a new block.
    for (const QHInlineImage &picture : reading.pictures)
        m_content.appendBlock(Block::image(picture, true));
    m_afterBlank = false;
}

void BodyParser::handle(const QString &line)
{
    const QString trimmed = QHUnicode::trimmedWhitespace(line);
    if (absorbed(line, trimmed))
        return;
    int level = 0;
    while (level < line.size() && line.at(level) == u'#')
        ++level;
    // One to six '#' at the very start, then a space: "#tag", an indented "# x" and seven marks
    // are all ordinary lines. A marker without text behind it also falls through to addLine.
    if (level >= 1 && level <= 6 && level < line.size() && line.at(level) == u' ') {
        const QString raw = QHUnicode::trimmedWhitespace(line.mid(level));
        if (!raw.isEmpty()) {
            const QString heading = Content::plainHeading(raw);
            // A leading level 1 heading that repeats the note's title, ignoring case, opens no
            // section, so the text below it goes to the intro.
            const bool isTitle = m_titlePending && level == 1 && heading.compare(m_title, Qt::CaseInsensitive) == 0;
            m_titlePending = false;
            flushTable();
            if (!isTitle)
                beginSection(heading, level);
            return;
        }
    }
    if (!trimmed.isEmpty())
        m_titlePending = false;
    addLine(line, trimmed);
}

void BodyParser::finish()
{
    // A table that reaches the end of the body is still pending. It has to be stored before
    // hasChildren is worked out, as it may be its section's only block.
    flushTable();
    QList<Content::Section> &sections = m_content.sections;
    for (qsizetype i = 0; i < sections.size(); ++i)
        sections[i].hasChildren
            = !sections[i].blocks.isEmpty() || (i + 1 < sections.size() && sections[i + 1].level > sections[i].level);
}

} // namespace

// Takes the current project terms on each call, whereas a parse keeps one snapshot for the whole
// note.
QHCanvasNoteContent::LineReading QHCanvasNoteContent::readLine(const QString &line)
{
    return LineReader().read(line, QHProjectTerms::current());
}

// Reduces heading markup to its visible words: "**Plan** for [[Note|Week]]" becomes "Plan for
// Week". Lookups and fold sets compare against this form, so changing it changes which headings
// they match.
QString QHCanvasNoteContent::plainHeading(const QString &raw)
{
    static const QHRegex picture(QStringLiteral(R"(!\[([^\]]*)\]\([^)]*\))"));
    static const QHRegex aliased(QStringLiteral(R"(\[\[[^\]|]*\|([^\]]*)\]\])"));
    static const QHRegex wiki(QStringLiteral(R"(\[\[([^\]]*)\]\])"));
    static const QHRegex link(QStringLiteral(R"(\[([^\]]*)\]\([^)]*\))"));
    static const QHRegex comment(QStringLiteral("<!--.*?-->"));
    QString text = raw;
    if (text.contains(u'[')) {
        // The order matters. The link pattern would also match inside a picture and leave its "!"
        // behind, and the plain wiki pattern would turn "[[Note|Week]]" into "Note|Week".
        text = picture.replace(text, QStringLiteral("$1"));
        text = aliased.replace(text, QStringLiteral("$1"));
        text = wiki.replace(text, QStringLiteral("$1"));
        text = link.replace(text, QStringLiteral("$1"));
    }
    if (text.contains(QLatin1String("<!--")))
        text = comment.replace(text, QString());
    // The marks are removed wherever they occur, paired or not, so "my__name" becomes "myname".
    // Single '*' and '_' stay.
    for (const char *mark : { "**", "__", "~~", "==", "`" })
        text.remove(QLatin1String(mark));
    return QHUnicode::trimmedWhitespace(text);
}

// The tags, date and task counts are stored as passed in; only the intro and the sections, with
// their own task counts, come from the body.
QHCanvasNoteContent QHCanvasNoteContent::parse(const QUuid &noteID, const QString &title, const QString &body,
    const QList<QHCanvasTag> &tags, const std::optional<QDateTime> &modified, int activeTasks, int doneTasks,
    int overdueTasks)
{
    QHCanvasNoteContent content;
    content.noteID = noteID;
    content.title = title;
    content.tags = tags;
    content.modified = modified;
    content.activeTasks = activeTasks;
    content.doneTasks = doneTasks;
    content.overdueTasks = overdueTasks;
    BodyParser parser(content, title);
    qsizetype start = 0;
    // Each line is passed on without its separator, and the next one starts at line.end. An empty
    // body never enters the loop and leaves intro and sections empty.
    while (start < body.size()) {
        const QHLineSeparators::Line line = QHLineSeparators::lineFrom(body, start);
        parser.handle(body.mid(line.start, line.contentsEnd - line.start));
        start = line.end;
    }
    parser.finish();
    return content;
}
