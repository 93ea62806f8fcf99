/*
 * Marks the Markdown syntax of a rendered paragraph with attributes, without changing a character,
 * and answers later questions about those marks. tagMarkers builds a Tagger over the paragraph;
 * its passes read the text and the delimiter, code and link attributes already on it, write marks,
 * and gather the extents of constructs in m_spans. writeSpans has to come last, since it merges
 * and numbers what the passes gathered. revealRange reads the numbered spans back for a selection,
 * and taskState turns a task box's code into a state. The other functions measure quote marks and
 * task squares and keep the setting.
 */
#include "QHHiddenMarkdown.h"

#include "QHCore/Lexer/QHWikiLink.h"
#include "QHCore/Rendering/QHInlineImage.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Every run of the attribute that holds a value, in text order.
QList<QHRange> runsOf(const QHMutableAttributedString &string, const QString &key)
{
    QList<QHRange> runs;
    string.enumerateAttribute(key, { 0, string.length() }, [&](const QVariant &value, QHRange range, bool &) {
        // An invalid value stands for a stretch without the attribute, so the gaps between runs
        // are dropped here.
        if (value.isValid())
            runs.append(range);
    });
    return runs;
}

// The result also covers any gap between the two ranges: {0, 2} and {5, 2} give {0, 7}. emphasis()
// relies on this to take in the words between two delimiters.
QHRange unionOf(QHRange a, QHRange b)
{
    const qsizetype location = std::min(a.location, b.location);
    return { location, std::max(a.end(), b.end()) - location };
}

// These numbers are what taskState() reads back, so the two switches must change together. Any
// other kind gives 0, the code of an open task; taskBox() therefore checks isTaskState() before it
// calls this.
int taskCode(ParagraphType::Case kind)
{
    switch (kind) {
    case ParagraphType::Case::inProgressTask:
        return 1;
    case ParagraphType::Case::doneTask:
        return 2;
    case ParagraphType::Case::cancelledTask:
        return 3;
    default:
        return 0;
    }
}

bool startsWithWebAddress(const QString &reference)
{
    return reference.startsWith(QLatin1String("http://")) || reference.startsWith(QLatin1String("https://"));
}

// Halves away from zero.
qreal rounded(qreal value)
{
    return std::round(value);
}

// Holds a reference to the string it marks, so the string must outlive it. Positions found in the
// copied text stay valid throughout because the passes add attributes and never insert or remove
// characters.
class Tagger {
public:
    explicit Tagger(QHMutableAttributedString &string)
        : m_string(string)
        , m_text(string.string())
        , m_length(m_text.size())
    {
    }

    void blockMarks(const ParagraphType &type)
    {
        switch (type.kind) {
        case ParagraphType::Case::heading: {
            // One character per heading level plus the space after them: level 2 hides the three
            // characters of "## ". The lower bound keeps a negative payload from giving a negative
            // length, and the upper one keeps a short text such as "##" within its end.
            const QHRange marks { 0, std::min<qsizetype>(m_length, std::max<qint64>(type.payload, 0) + 1) };
            hide(marks);
            m_spans.push_back(marks);
            break;
        }
        case ParagraphType::Case::blockQuote:
            if (const std::optional<QHRange> marks = QHHiddenMarkdown::quoteMarks(m_text, { 0, m_length })) {
                hide(*marks);
                m_spans.push_back(*marks);
            }
            break;
        case ParagraphType::Case::horizontalRule: {
            // The line break stays outside the marks, so "---\r\n" is marked as {0, 3}. A text of
            // nothing but line breaks gets no mark at all.
            qsizetype end = m_length;
            while (end > 0 && (m_text[end - 1] == u'\n' || m_text[end - 1] == u'\r'))
                --end;
            if (end > 0) {
                hide({ 0, end });
                m_string.addAttribute(QHHiddenMarkdown::ruleKey(), true, { 0, end });
                m_spans.push_back({ 0, end });
            }
            break;
        }
        default:
            break;
        }
    }

    // Delimiters pair up like brackets: an end closes the latest open begin.
    void emphasis()
    {
        const std::pair<QString, QString> pairs[] = {
            { QHInlineKeys::beginBold(), QHInlineKeys::endBold() },
            { QHInlineKeys::beginItalic(), QHInlineKeys::endItalic() },
            { QHInlineKeys::beginStrikethrough(), QHInlineKeys::endStrikethrough() },
            { QHInlineKeys::beginHighlight(), QHInlineKeys::endHighlight() },
            { QHInlineKeys::beginLegacyHighlight(), QHInlineKeys::endLegacyHighlight() },
        };
        // Every style is paired on its own, so bold and italic that cross each other still find
        // their own partners; writeSpans() merges the overlapping extents afterwards.
        for (const auto &[beginKey, endKey] : pairs) {
            struct Delimiter {
                QHRange range;
                bool isBegin;
            };
            std::vector<Delimiter> delimiters;
            for (const QHRange &range : runsOf(m_string, beginKey))
                delimiters.push_back({ range, true });
            for (const QHRange &range : runsOf(m_string, endKey))
                delimiters.push_back({ range, false });
            // The begins were appended first, and the stable sort keeps a begin ahead of an end at
            // the same location.
            std::stable_sort(delimiters.begin(), delimiters.end(),
                [](const Delimiter &a, const Delimiter &b) { return a.range.location < b.range.location; });
            std::vector<QHRange> open;
            for (const Delimiter &delimiter : delimiters) {
                hide(delimiter.range);
                if (delimiter.isBegin) {
                    open.push_back(delimiter.range);
                } else if (!open.empty()) {
                    m_spans.push_back(unionOf(open.back(), delimiter.range));
                    open.pop_back();
                } else {
                    // An end with no open begin is still hidden, and gets a span of just itself so
                    // that the caret can bring it back.
                    m_spans.push_back(delimiter.range);
                }
            }
            // Begins left without an end were hidden in the loop too, so they likewise need spans
            // of their own.
            m_spans.insert(m_spans.end(), open.begin(), open.end());
        }
    }

    // The box gets its own mark instead of the hiding one and adds no span, so this pass gives
    // revealRange() nothing to bring back.
    void taskBox(const ParagraphType &type)
    {
        if (!type.isTaskState())
            return;
        qsizetype i = 0;
        while (i < m_length && m_text[i] == u'\t')
            ++i;
        // After i tabs the six characters have the shape "- [x] ": brackets at offsets 2 and 4 and
        // a space at 5. The length test comes first because it makes those reads valid. The bullet
        // and the state character are not checked, as the paragraph type has already settled the
        // state.
        if (m_length >= i + 6 && m_text[i + 2] == u'[' && m_text[i + 4] == u']' && m_text[i + 5] == u' ')
            m_string.addAttribute(QHHiddenMarkdown::taskMarkerKey(), taskCode(type.kind), { i, 6 });
    }

    // The backticks at both ends of a code span; the closing run is taken as long as the opening.
    void inlineCode()
    {
        for (const QHRange &run : runsOf(m_string, QHInlineKeys::qhInlineCode())) {
            qsizetype ticks = 0;
            while (ticks < run.length && m_text[run.location + ticks] == u'`')
                ++ticks;
            // There must be at least one character between the two ends. "``a``" has length 5 and
            // 2 ticks, and 4 < 5 passes; a run made only of backticks would have its halves
            // overlap and is skipped.
            if (ticks == 0 || 2 * ticks >= run.length)
                continue;
            hide({ run.location, ticks });
            hide({ run.end() - ticks, ticks });
            m_spans.push_back(run);
        }
    }

    // "[[" and "]]" around a linked note's name, and the "Target|" before an alias.
    void noteLinks()
    {
        for (const QHRange &run : runsOf(m_string, QHInlineKeys::qhBacklink())) {
            const qsizetype end = run.end();
            if (run.location < 2 || m_length < end + 2)
                continue;
            if (QStringView(m_text).mid(run.location - 2, 2) != u"[[" || QStringView(m_text).mid(end, 2) != u"]]")
                continue;
            // The shown range counts from the start of the run, not of the paragraph. In
            // "[[Plan|July]]" the run is {2, 9}; with a shown range of {5, 4} the hidden parts are
            // {0, 7} and {11, 2}, and the span is {0, 13}.
            const QHRange shown = QHWikiLink::parse(QStringView(m_text).mid(run.location, run.length)).shownRange;
            hide({ run.location - 2, 2 + shown.location });
            hide({ run.location + shown.end(), run.length - shown.end() + 2 });
            m_spans.push_back({ run.location - 2, run.length + 4 });
        }
    }

    // "[" before a link's text and "](target)" after it. Runs come in text order, so the search
    // for each ")" goes on from where the last one stopped.
    void links()
    {
        qsizetype paren = -1;
        for (const QHRange &run : runsOf(m_string, QHTextAttributes::link())) {
            const qsizetype end = run.end();
            if (run.location < 1 || m_length < end + 2)
                continue;
            if (m_text[run.location - 1] != u'[' || QStringView(m_text).mid(end, 2) != u"](")
                continue;
            // A parenthesis found earlier is kept while it still lies at or past this target's
            // start, and a new search begins at that start, so the text is not scanned afresh for
            // every link. In "[ab](u)" the run is {1, 2} and paren is 6, which hides {0, 1} and
            // {3, 4} under the span {0, 7}.
            if (paren < end + 2)
                paren = m_text.indexOf(u')', end + 2);
            if (paren < 0)
                return; // and no later link has one either
            hide({ run.location - 1, 1 });
            hide({ end, paren + 1 - end });
            m_spans.push_back({ run.location - 1, paren + 2 - run.location });
        }
    }

    // A picture's "![" and everything after its alt text; the editor draws the picture.
    void pictures()
    {
        // A cheap test that spares paragraphs without a picture the full parse.
        if (!m_text.contains(QLatin1String("![")))
            return;
        for (const QHInlineImageParser::Match &match : QHInlineImageParser::parseAll(m_text)) {
            if (match.image.isHidden || match.image.isDocumentLink || match.range.length <= 4)
                continue;
            const qsizetype location = match.range.location;
            const qsizetype end = match.range.end();
            const QVariant remote = startsWithWebAddress(match.image.reference);
            // The search runs in a view that begins after "![", so its result is relative until
            // location + 2 is added back below. The -1 for "not found" has to be tested before
            // that.
            qsizetype p = QStringView(m_text).mid(location + 2, end - location - 2).indexOf(u"](");
            if (p < 0)
                continue;
            p += location + 2;
            const QString alt = match.image.alt;
            // When the text opens with the parsed alt, its length decides where the tail begins.
            // This keeps an alt that itself contains "](" whole, and puts anything between the alt
            // and "](" into the tail.
            if (QStringView(m_text).mid(location + 2, p - location - 2).startsWith(alt))
                p = location + 2 + alt.size();
            m_string.addAttribute(QHHiddenMarkdown::pictureMarkerKey(), remote, { location, 2 });
            m_string.addAttribute(QHHiddenMarkdown::pictureMarkerKey(), remote, { p, end - p });
            m_spans.push_back(match.range);
        }
    }

    // Overlapping spans merge; spans that only touch stay apart, each with its own index.
    void writeSpans()
    {
        // The passes ran by kind of syntax, not by position, and the merge below compares a span
        // with the last merged one only, so it needs them in text order.
        std::stable_sort(
            m_spans.begin(), m_spans.end(), [](const QHRange &a, const QHRange &b) { return a.location < b.location; });
        std::vector<QHRange> merged;
        for (const QHRange &span : m_spans) {
            // The strict comparison keeps neighbours apart: {0, 5} and {5, 4} become spans 0 and
            // 1, while {0, 10} and {2, 3} become one. Different indexes stop touching constructs
            // from reading as a single run.
            if (!merged.empty() && span.location < merged.back().end())
                merged.back() = unionOf(merged.back(), span);
            else
                merged.push_back(span);
        }
        for (size_t i = 0; i < merged.size(); ++i)
            m_string.addAttribute(QHHiddenMarkdown::spanKey(), int(i), merged[i]);
    }

private:
    void hide(QHRange range) { m_string.addAttribute(QHHiddenMarkdown::markerKey(), true, range); }

    QHMutableAttributedString &m_string;
    const QString m_text;
    const qsizetype m_length;
    std::vector<QHRange> m_spans;
};

} // namespace

bool QHHiddenMarkdown::isOn()
{
    // The stored setting says whether syntax is shown, so it is negated here.
    return !QHUserDefaults::standard().boolForKey(showMarkdownKey());
}

bool QHHiddenMarkdown::hides(bool inExternalDocument)
{
    return isOn() && !inExternalDocument;
}

void QHHiddenMarkdown::setShowsMarkdown(bool shows)
{
    // The value is stored before the post, so an observer that calls isOn() in response sees the
    // new one. The notification goes out even when the value did not change.
    QHUserDefaults::standard().setBool(showMarkdownKey(), shows);
    QHNotificationCenter::defaultCenter().post(showMarkdownChangedNotification());
}

void QHHiddenMarkdown::tagMarkers(
    QHMutableAttributedString &string, const ParagraphType &paragraphType, bool isInsideTable, bool isInsideComment)
{
    if (string.length() == 0 || isInsideTable || isInsideComment)
        return;
    Tagger tagger(string);
    tagger.blockMarks(paragraphType);
    tagger.emphasis();
    tagger.taskBox(paragraphType);
    tagger.inlineCode();
    tagger.noteLinks();
    tagger.links();
    tagger.pictures();
    tagger.writeSpans();
}

std::optional<QHRange> QHHiddenMarkdown::quoteMarks(const QString &text, QHRange paragraph)
{
    const QHRange within = qhRangeWithin(paragraph, text.size());
    const qsizetype end = within.end();
    qsizetype p0 = within.location;
    while (p0 < end && text[p0] == u'\t')
        ++p0;
    if (p0 >= end || text[p0] != u'>')
        return std::nullopt;
    qsizetype i = p0;
    qsizetype a = p0;
    for (;;) {
        if (text[i] == u'>') {
            a = i + 1;
            // A space between two marks is stepped over, while the space after the last mark is
            // left for the branch below. For "> > a", a goes 2, 3, then 4, giving {0, 4}. The
            // bound i + 2 < end keeps the look-ahead inside the paragraph.
            if (i + 2 < end && text[i + 1] == u' ')
                a = text[i + 2] == u'>' ? i + 2 : i + 1;
            if (a >= end)
                break;
            i = a;
        } else {
            a = text[i] == u' ' ? i + 1 : i;
            break;
        }
    }
    return QHRange { p0, a - p0 };
}

QHRange QHHiddenMarkdown::lastQuoteLevel(QHRange quoteMarks, const QString &text)
{
    const qsizetype location = quoteMarks.location;
    const qsizetype end = quoteMarks.end();
    if (quoteMarks.location < 0 || quoteMarks.length <= 0 || end > text.size())
        return { location, 0 };
    // Without a trailing space, the space before the last ">" goes with it: "> >" loses {1, 2} and
    // leaves ">".
    if (text[end - 1] != u' ') {
        const qsizetype p = end - 1;
        if (p > location && text[p - 1] == u' ')
            return { p - 1, 2 };
        return { p, 1 };
    }
    // With a trailing space the cut depends on the mark before. ">> " loses {1, 1}, so the space
    // stays for the outer level and "> " is left; "> > " loses {2, 2}, which also leaves "> ".
    const qsizetype p = end - 2;
    if (p > location && text[p - 1] == u'>')
        return { p, 1 };
    return { p, 2 };
}

qreal QHHiddenMarkdown::hiddenQuoteIndent(int level, qreal markWidth)
{
    // The first level gets no indent. With marks 10 wide, level 3 is indented by 20.
    return level >= 2 ? markWidth * (level - 1) : 0;
}

qreal QHHiddenMarkdown::taskSquareSide(qreal markerFontSize)
{
    return rounded(markerFontSize * 0.75);
}

qreal QHHiddenMarkdown::taskWordsOffset(qreal bodyFontSize, qreal spaceWidth)
{
    // The inner part repeats the formula of taskSquareSide() for a marker font of 1.1 times the
    // body size, so the two must change together. Body 14 and space 4 give 15, then 11, and 4 + 11
    // + 1 = 16.
    return std::ceil(spaceWidth + rounded(rounded(bodyFontSize * 1.1) * 0.75) + 1);
}

std::optional<QHRange> QHHiddenMarkdown::revealRange(
    QHRange range, const QHMutableAttributedString &string, QHRange paragraph)
{
    std::optional<QHRange> reveal;
    string.enumerateAttribute(
        spanKey(), qhRangeWithin(paragraph, string.length()), [&](const QVariant &value, QHRange run, bool &) {
            if (!value.isValid())
                return;
            // Both comparisons include the edges, so a caret {9, 0} touches the span {4, 5} that
            // ends there. A caret between two touching spans reveals both.
            if (run.location <= range.end() && range.location <= run.end())
                reveal = reveal ? unionOf(*reveal, run) : run;
        });
    return reveal;
}

std::optional<QHCanvasTaskState> QHHiddenMarkdown::taskState(const QVariant &marker)
{
    // The type is checked before the conversion because toLongLong() also accepts other types: a
    // bool true would turn into 1 and pass for a task in progress.
    switch (marker.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        break;
    default:
        return std::nullopt;
    }
    switch (marker.toLongLong()) {
    case 0:
        return QHCanvasTaskState::open;
    case 1:
        return QHCanvasTaskState::inProgress;
    case 2:
        return QHCanvasTaskState::done;
    case 3:
        return QHCanvasTaskState::cancelled;
    default:
        return std::nullopt;
    }
}
