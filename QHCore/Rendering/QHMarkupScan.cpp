/*
 * Finds pieces of note markup by hand-written scanning and reports each as a regex match whose
 * group 0 is the whole hit and whose later groups are its parts. Most searches take the full text
 * and a start position, return the first hit at or after it, or nullopt, and give offsets into the
 * full text, so a caller can resume from the end of a hit. Candidates come from a search for an
 * opening literal; one that fails a check is skipped, while a missing character that later
 * candidates would need too ends the search. Table cells and attachment links keep state between
 * calls, so one scanner object belongs to one text.
 */
#include "QHMarkupScan.h"

namespace {

using Match = QHRegex::Match;

// Fills the group slots of an alternative that took no part in a match, so the other groups keep
// their numbers.
constexpr QHRange kNone = QHNotFoundRange;

// `end` is exclusive: span(5, 5) is an empty range at 5, which is how an empty group is reported.
QHRange span(qsizetype start, qsizetype end)
{
    return { start, end - start };
}

// Accepts `at` equal to the text's size, where the slice is empty, so callers can pass what
// skipSpaces returned without a bounds check.
bool startsAt(QStringView text, qsizetype at, QLatin1StringView literal)
{
    return at >= 0 && at <= text.size() && text.sliced(at).startsWith(literal);
}

// The caller guarantees `at` is inside the text. A surrogate without its partner is returned as it
// stands with length 1, so loops that add the length move on even through malformed text.
char32_t codePointAt(QStringView text, qsizetype at, qsizetype *length)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    *length = 1;
    return c.unicode();
}

// Every white-space character is in the basic plane, so one code unit tells.
bool isSpaceUnit(QChar c)
{
    return QHRegex::isSpaceClass(c.unicode());
}

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (at < text.size() && isSpaceUnit(text[at]))
        ++at;
    return at;
}

// "(?<=\s)" and, with `orStart`, "(?<=\s|^)".
bool spaceBefore(QStringView text, qsizetype at, bool orStart)
{
    // Position 0 is decided first, as there is no unit before it to read.
    return at == 0 ? orStart : isSpaceUnit(text[at - 1]);
}

// The order of the list is the group numbering that callers see, so reordering a list changes what
// a match means.
Match groups(std::initializer_list<QHRange> ranges)
{
    Match match;
    match.groups = ranges;
    return match;
}

bool acceptsValue(QStringView value, QHMarkupScan::Value rule)
{
    switch (rule) {
    case QHMarkupScan::Value::any:
        return true;
    case QHMarkupScan::Value::nonEmpty:
        return !value.isEmpty();
    case QHMarkupScan::Value::web:
        return value.startsWith(QLatin1StringView("http://")) || value.startsWith(QLatin1StringView("https://"));
    }
    return false;
}

// "[^X]+" followed by "YY" where both marks are X: the first X after the opening must be
// doubled, with at least one other character before it.
std::optional<Match> enclosed(QStringView text, qsizetype from, QLatin1StringView opening, QChar closing, bool doubled)
{
    // Openings before the same closing share it: the text up to it is read once.
    qsizetype end = -1;
    // Example with "===a==" and mark "=": the opening at 0 has its closing at 2, right where the
    // content should start, so it is skipped. The opening at 1 has content from 3 and a closing at
    // 4 that is doubled at 5, giving the whole 1 to 6 and the content "a".
    for (qsizetype at = QHMarkupScan::indexOf(text, opening, from); at >= 0; at = QHMarkupScan::indexOf(text, opening, at + 1)) {
        const qsizetype inner = at + opening.size();
        // Searches again only once the openings have moved past the known closing, which keeps a
        // long run of openings from rereading the same text.
        if (end < inner)
            end = text.indexOf(closing, inner);
        if (end < 0)
            return std::nullopt;
        if (end == inner)
            continue;
        if (!doubled)
            return groups({ span(at, end + 1), span(inner, end) });
        // Only the first closing counts: in "[[a]b]]" the "]" after "a" stands alone, so this
        // opening fails although "]]" follows later.
        if (end + 1 < text.size() && text[end + 1] == closing)
            return groups({ span(at, end + 2), span(inner, end) });
    }
    return std::nullopt;
}

} // namespace

// `literal` must not be empty, as its first character drives the search.
qsizetype QHMarkupScan::indexOf(QStringView text, QLatin1StringView literal, qsizetype from)
{
    const char16_t first = literal.front().unicode();
    const qsizetype size = literal.size();
    for (qsizetype at = text.indexOf(QChar(first), from); at >= 0; at = text.indexOf(QChar(first), at + 1)) {
        // Later starts leave even less room for the literal, so the whole search can end here.
        if (size > text.size() - at)
            return -1;
        qsizetype i = 1;
        while (i < size && text[at + i].unicode() == literal[i].unicode())
            ++i;
        if (i == size)
            return at;
    }
    return -1;
}

// The value starts straight after `attribute`, so the caller passes the name with its opening
// quote. For <img src="a"> without `throughTagEnd` the groups are the text up to the value, the
// value, and its closing quote. With it, they are the attributes before the name, the value, and
// what stands between the closing quote and the ">"; the first and last are empty here.
std::optional<QHRegex::Match> QHMarkupScan::pictureAttribute(
    QStringView text, qsizetype from, QLatin1StringView attribute, Value value, bool throughTagEnd)
{
    const QLatin1StringView opening("<img");
    for (qsizetype at = QHMarkupScan::indexOf(text, opening, from); at >= 0; at = QHMarkupScan::indexOf(text, opening, at + 1)) {
        const qsizetype before = at + opening.size() + 1;
        if (before > text.size() || !isSpaceUnit(text[before - 1]))
            continue;
        // The lazy run before the attribute stops at the tag's first ">"; the value may hold one.
        const qsizetype tagEnd = text.indexOf(u'>', before);
        // Cut from the front of the text, not from the tag, so positions found in it are also
        // positions in `text`.
        const QStringView tag = text.first(tagEnd < 0 ? text.size() : tagEnd);
        for (qsizetype name = tag.indexOf(attribute, before); name >= 0; name = tag.indexOf(attribute, name + 1)) {
            const qsizetype start = name + attribute.size();
            const qsizetype quote = text.indexOf(u'"', start);
            if (quote < 0)
                return std::nullopt;
            // A rejected value does not give up the tag: the attribute may occur again before its
            // ">".
            if (!acceptsValue(text.sliced(start, quote - start), value))
                continue;
            if (!throughTagEnd)
                return groups({ span(at, quote + 1), span(at, start), span(start, quote), span(quote, quote + 1) });
            const qsizetype close = text.indexOf(u'>', quote + 1);
            if (close < 0)
                return std::nullopt;
            return groups({ span(at, close + 1), span(before, name), span(start, quote), span(quote + 1, close) });
        }
    }
    return std::nullopt;
}

// An empty alt text gives an empty view, a missing or unterminated one gives nullopt. The view
// points into the caller's text and must not outlive it.
std::optional<QStringView> QHMarkupScan::altValue(QStringView tag)
{
    const QLatin1StringView alt("alt=\"");
    const qsizetype at = tag.indexOf(alt);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + alt.size();
    const qsizetype quote = tag.indexOf(u'"', start);
    if (quote < 0)
        return std::nullopt;
    return tag.sliced(start, quote - start);
}

// Calls must go forward through one text: once a cell name is marked unclosed it is ignored in
// later calls, which holds only for positions further on.
std::optional<QHRegex::Match> QHMarkupScan::TableCells::next(QStringView text, qsizetype from)
{
    for (qsizetype at = QHMarkupScan::indexOf(text, QLatin1StringView("<t"), from); at >= 0;
         at = QHMarkupScan::indexOf(text, QLatin1StringView("<t"), at + 1)) {
        if (at + 2 >= text.size() || (text[at + 2] != u'd' && text[at + 2] != u'h'))
            continue;
        const int kind = text[at + 2] == u'd' ? 0 : 1;
        // The boundary after the two-letter name keeps "<thead" from being taken for a "<th" cell.
        if (m_unclosed[kind] || !QHRegex::isWordBoundary(text, at + 3))
            continue;
        const qsizetype tagEnd = text.indexOf(u'>', at + 3);
        if (tagEnd < 0)
            return std::nullopt;
        const qsizetype close
            = QHMarkupScan::indexOf(text, kind == 0 ? QLatin1StringView("</td>") : QLatin1StringView("</th>"), tagEnd + 1);
        if (close < 0) {
            // Every later cell of this name starts further on and finds no closing either.
            m_unclosed[kind] = true;
            continue;
        }
        // Both closings are five characters long. "<td>a</td>" gives the whole 0 to 10 and the
        // name at 1 to 3.
        return groups({ span(at, close + 5), span(at + 1, at + 3) });
    }
    return std::nullopt;
}

qsizetype QHMarkupScan::AttachmentLinks::closing(QStringView text, qsizetype from, bool endsParagraph)
{
    // The first closing at or after a position is also the first one at or after any later
    // position up to it.
    Cached &cached = m_closing[endsParagraph ? 1 : 0];
    // With a search from 10 that found 40, a request from 25 is answered at once and one from 41
    // searches again. A stored miss answers each later position as well; a negative `from` marks
    // an unused entry.
    if (cached.from >= 0 && cached.from <= from && (cached.at < 0 || cached.at >= from))
        return cached.at;
    qsizetype at = QHMarkupScan::indexOf(text, QLatin1StringView("</a>"), from);
    while (endsParagraph && at >= 0 && !startsAt(text, skipSpaces(text, at + 4), QLatin1StringView("</p>")))
        at = QHMarkupScan::indexOf(text, QLatin1StringView("</a>"), at + 1);
    cached = { from, at };
    return at;
}

// Groups 1 to 3 are link, address and label of a link that fills a paragraph; groups 4 and 5 are
// address and label of a bare link. The unused set is kNone, which tells the caller which form
// matched.
std::optional<QHRegex::Match> QHMarkupScan::AttachmentLinks::next(QStringView text, qsizetype from)
{
    // The link's opening up to its label: "<a\s+href=\"([^\"]+)\"[^>]*>".
    const auto opening = [&](qsizetype at, QHRange *href) -> qsizetype {
        if (!startsAt(text, at, QLatin1StringView("<a")))
            return -1;
        const qsizetype name = skipSpaces(text, at + 2);
        if (name == at + 2 || !startsAt(text, name, QLatin1StringView("href=\"")))
            return -1;
        const qsizetype start = name + 6;
        const qsizetype quote = text.indexOf(u'"', start);
        // Covers both a missing quote, where the index is -1, and an empty address.
        if (quote <= start)
            return -1;
        const qsizetype close = text.indexOf(u'>', quote + 1);
        if (close < 0)
            return -1;
        *href = span(start, quote);
        return close + 1;
    };
    for (qsizetype at = text.indexOf(u'<', from); at >= 0; at = text.indexOf(u'<', at + 1)) {
        // "<p>" tries the paragraph form only: the other form needs "<a" where it stands.
        const bool paragraph = startsAt(text, at, QLatin1StringView("<p>"));
        const qsizetype link = paragraph ? skipSpaces(text, at + 3) : at;
        QHRange href;
        const qsizetype label = opening(link, &href);
        if (label < 0)
            continue;
        const qsizetype end = closing(text, label, paragraph);
        // Goes on instead of ending the search: in <p><a href="f">x</a> more</p> the paragraph
        // form fails, but the "<" of the link itself comes next and matches as a bare link.
        if (end < 0)
            continue;
        // closing() has already checked that "</p>" follows after optional spaces, so skipping
        // them and adding 4 lands just past it.
        if (paragraph)
            return groups({ span(at, skipSpaces(text, end + 4) + 4), span(link, end + 4), href, span(label, end),
                kNone, kNone });
        return groups({ span(at, end + 4), kNone, kNone, kNone, href, span(label, end) });
    }
    return std::nullopt;
}

std::optional<QHRegex::Match> QHMarkupScan::lonePicture(QStringView text, qsizetype from)
{
    for (qsizetype at = QHMarkupScan::indexOf(text, QLatin1StringView("<p>"), from); at >= 0;
         at = QHMarkupScan::indexOf(text, QLatin1StringView("<p>"), at + 1)) {
        const qsizetype picture = skipSpaces(text, at + 3);
        if (!startsAt(text, picture, QLatin1StringView("<img")) || picture + 4 >= text.size()
            || !isSpaceUnit(text[picture + 4]))
            continue;
        const qsizetype tagEnd = text.indexOf(u'>', picture + 5);
        if (tagEnd < 0)
            return std::nullopt;
        const qsizetype after = skipSpaces(text, tagEnd + 1);
        // Text beside the picture makes this paragraph fail, and the search goes on with the next
        // "<p>".
        if (startsAt(text, after, QLatin1StringView("</p>")))
            return groups({ span(at, after + 4), span(picture, tagEnd + 1) });
    }
    return std::nullopt;
}

// Group 0 runs from the list item's start past the checkbox, group 1 is the input tag alone.
// Checkboxes without one of the two state classes are passed over.
std::optional<QHRegex::Match> QHMarkupScan::liftableCheckbox(QStringView text, qsizetype from)
{
    const QLatin1StringView opening("<li>\n<p><input type=\"checkbox\"");
    const qsizetype item = QLatin1StringView("<li>\n<p>").size();
    for (qsizetype at = QHMarkupScan::indexOf(text, opening, from); at >= 0; at = QHMarkupScan::indexOf(text, opening, at + 1)) {
        const qsizetype attributes = at + opening.size();
        const qsizetype tagEnd = text.indexOf(u'>', attributes);
        if (tagEnd < 0)
            return std::nullopt;
        const QStringView inside = text.sliced(attributes, tagEnd - attributes);
        if (!inside.contains(QLatin1StringView("class=\"qh-inprogress\""))
            && !inside.contains(QLatin1StringView("class=\"qh-cancelled\"")))
            continue;
        // Takes in at most one space after the tag; further spaces stay outside the match.
        const qsizetype end = tagEnd + 1 < text.size() && text[tagEnd + 1] == u' ' ? tagEnd + 2 : tagEnd + 1;
        return groups({ span(at, end), span(at + item, tagEnd + 1) });
    }
    return std::nullopt;
}

// Groups are the checkbox's attributes, whatever stands between its tag and the comment (spaces
// and perhaps a "<p>"), and the id.
std::optional<QHRegex::Match> QHMarkupScan::checkboxWithID(QStringView text, qsizetype from)
{
    const QLatin1StringView opening("<input type=\"checkbox\"");
    const QLatin1StringView comment("<!--qhid:");
    const auto isIDCharacter = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-';
    };
    for (qsizetype at = QHMarkupScan::indexOf(text, opening, from); at >= 0; at = QHMarkupScan::indexOf(text, opening, at + 1)) {
        const qsizetype attributes = at + opening.size();
        const qsizetype tagEnd = text.indexOf(u'>', attributes);
        if (tagEnd < 0)
            return std::nullopt;
        qsizetype marker = skipSpaces(text, tagEnd + 1);
        if (startsAt(text, marker, QLatin1StringView("<p>")))
            marker = skipSpaces(text, marker + 3);
        if (!startsAt(text, marker, comment))
            continue;
        // The id's characters include "-": the comment's "--" is the run's last two characters.
        const qsizetype id = marker + comment.size();
        qsizetype run = id;
        while (run < text.size() && isIDCharacter(text[run]))
            ++run;
        // Three is the shortest valid run: one id character and the two dashes. For "ab12-->" the
        // run is "ab12--", six characters long, and the id is its first four.
        if (run - id < 3 || run >= text.size() || text[run] != u'>' || text[run - 1] != u'-' || text[run - 2] != u'-')
            continue;
        return groups({ span(at, run + 1), span(attributes, tagEnd), span(tagEnd + 1, marker), span(id, run - 2) });
    }
    return std::nullopt;
}

std::optional<QHRegex::Match> QHMarkupScan::wikiLink(QStringView text, qsizetype from)
{
    return enclosed(text, from, QLatin1StringView("[["), u']', true);
}

std::optional<QHRegex::Match> QHMarkupScan::footnoteReference(QStringView text, qsizetype from)
{
    // A single "]" closes a footnote: "[^1]" gives "1", while "[^]" is skipped for having no
    // content.
    return enclosed(text, from, QLatin1StringView("[^"), u']', false);
}

std::optional<QHRegex::Match> QHMarkupScan::highlight(QStringView text, qsizetype from, QChar mark)
{
    // The opening is chosen by comparing with "=" alone, so another mark would be paired with
    // "::".
    Q_ASSERT(mark == u'=' || mark == u':');
    return enclosed(text, from, QLatin1StringView(mark == u'=' ? "==" : "::"), mark, true);
}

std::optional<QHRegex::Match> QHMarkupScan::tag(QStringView text, qsizetype from)
{
    for (qsizetype at = text.indexOf(u'#', from); at >= 0; at = text.indexOf(u'#', at + 1)) {
        // A "#" inside a word, as in "a#b", starts no tag, and neither does one that ends the
        // text.
        if (!spaceBefore(text, at, true) || at + 1 >= text.size())
            continue;
        const QChar first = text[at + 1];
        if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')))
            continue;
        qsizetype end = at + 2;
        while (end < text.size()) {
            qsizetype length = 0;
            const char32_t c = codePointAt(text, end, &length);
            // Only the first character is limited to ASCII letters; the rest may be word
            // characters, "/" or "-". "#a/b-c," ends before the comma.
            if (c != u'/' && c != u'-' && !QHRegex::isWordClass(c))
                break;
            end += length;
        }
        return groups({ span(at, end), span(at + 1, end) });
    }
    return std::nullopt;
}

std::optional<QHRegex::Match> QHMarkupScan::dateReference(QStringView text, qsizetype from)
{
    for (qsizetype at = text.indexOf(u'@', from); at >= 0; at = text.indexOf(u'@', at + 1)) {
        if (!spaceBefore(text, at, true))
            continue;
        qsizetype end = at + 1;
        // Counts digits rather than code units, because a digit outside the basic plane takes two
        // units.
        int digits = 0;
        while (digits < 8 && end < text.size()) {
            qsizetype length = 0;
            if (!QHRegex::isDigitClass(codePointAt(text, end, &length)))
                break;
            end += length;
            ++digits;
        }
        // Neither the calendar nor the next character is checked: "@99999999" matches, and
        // "@202401015" matches with its first eight digits.
        if (digits == 8)
            return groups({ span(at, end), span(at + 1, end) });
    }
    return std::nullopt;
}

std::optional<QHRegex::Match> QHMarkupScan::taskField(QStringView text, qsizetype from)
{
    static const QLatin1StringView keys[] = { QLatin1StringView("due"), QLatin1StringView("done"),
        QLatin1StringView("priority"), QLatin1StringView("id") };
    // No key ends another, so a colon has at most one key before it, and colons come in the
    // order of the keys' starts.
    for (qsizetype colon = text.indexOf(u':', from); colon >= 0; colon = text.indexOf(u':', colon + 1)) {
        qsizetype start = -1;
        for (const QLatin1StringView key : keys) {
            const qsizetype at = colon - key.size();
            // The key must begin at or after `from`, though the space before it may lie earlier. A
            // key at the very start of the text has no space before it and is not a field.
            if (at >= from && text.sliced(at).startsWith(key) && spaceBefore(text, at, false)) {
                start = at;
                break;
            }
        }
        if (start < 0)
            continue;
        qsizetype end = colon + 1;
        while (end < text.size()) {
            qsizetype length = 0;
            if (QHRegex::isSpaceClass(codePointAt(text, end, &length)))
                break;
            end += length;
        }
        // A colon followed by a space or the end has no value and is skipped. In " due:5d" the
        // field is 1 to 7, the key 1 to 4 and the value 5 to 7; a value may hold colons itself.
        if (end > colon + 1)
            return groups({ span(start, end), span(start, colon), span(colon + 1, end) });
    }
    return std::nullopt;
}

// Unlike the searches above, this is anchored at the start of the line. "  - [x] a" gives the
// whole 0 to 8 with the space after the box, the lead 0 to 4, and the state character at 5.
std::optional<QHRegex::Match> QHMarkupScan::taskMarker(QStringView line)
{
    const qsizetype dash = skipSpaces(line, 0);
    if (dash >= line.size() || line[dash] != u'-')
        return std::nullopt;
    const qsizetype box = skipSpaces(line, dash + 1);
    // At least one space must part the dash from the box, and the bound on `box + 3` makes the
    // reads below valid; a line ending right after "]" is therefore no task.
    if (box == dash + 1 || box + 3 >= line.size() || line[box] != u'[' || line[box + 2] != u']')
        return std::nullopt;
    const QChar state = line[box + 1];
    if (!QLatin1StringView(" xX/-").contains(state) || !isSpaceUnit(line[box + 3]))
        return std::nullopt;
    return groups({ span(0, box + 4), span(0, box), span(box + 1, box + 2) });
}
