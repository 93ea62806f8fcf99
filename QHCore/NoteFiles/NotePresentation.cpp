/*
 * Works out the text offset an opened note should land on, and carries offsets and ranges over
 * from an old text to a changed one. estimatedAnchor visits the one case a NotePresentation holds,
 * asks the lookups of the QHAnchorContext from the most exact hint to the loosest, and clamps what
 * it finds to the text. QHOffsetMapping is independent of that: it reduces two texts to a single
 * changed region between a common prefix and suffix, and moves offsets according to the side of
 * that region they lie on.
 */
#include "NotePresentation.h"

#include "QHPlatform/QHRegex.h"

#include <algorithm>

namespace {
// Joins one lambda per case into a single visitor. std::visit needs a handler for each
// alternative, so a case added to the variant does not compile until estimatedAnchor handles it.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for clang 14, which does not yet deduce an aggregate's template arguments.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

qsizetype clamped(qsizetype offset, qsizetype textLength)
{
    return std::max<qsizetype>(0, std::min(offset, textLength));
}

// Lookups are optional: calling an empty std::function would throw, so an unset one counts as
// finding nothing and the next hint gets its turn.
template <typename Key> std::optional<qsizetype> ask(const QHAnchorContext::Lookup<Key> &lookup, const Key &key)
{
    return lookup ? lookup(key) : std::nullopt;
}

std::optional<qsizetype> firstMatch(const NotePresentation::TextMatch &match, const QString &fullText)
{
    // Both kinds of search ignore case and return the start of the first hit; a pattern that does
    // not compile finds nothing.
    if (!match.usesPattern()) {
        const qsizetype found = fullText.indexOf(match.text, 0, Qt::CaseInsensitive);
        return found < 0 ? std::nullopt : std::optional<qsizetype>(found);
    }
    const QHRegex pattern(match.text, QHRegex::CaseInsensitive);
    if (!pattern.isValid())
        return std::nullopt;
    const auto found = pattern.firstMatch(fullText);
    return found ? std::optional<qsizetype>(found->range().location) : std::nullopt;
}

// Where two texts differ: the common prefix and suffix, which never overlap in the shorter one.
struct ChangedRegion {
    qsizetype oldLength;
    qsizetype newLength;
    qsizetype prefix;
    qsizetype suffix;

    qsizetype oldChangeEnd() const { return oldLength - suffix; }
    qsizetype delta() const { return newLength - oldLength; }
};

ChangedRegion changedRegion(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype p = 0;
    while (p < n && a[p] == b[p])
        ++p;
    qsizetype s = 0;
    // The bound n - p keeps the suffix off the prefix. From "aa" to "aaa" the prefix takes both
    // letters and the suffix gets 0; without the bound the same letters would count twice.
    while (s < n - p && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    return { a.size(), b.size(), p, s };
}

qsizetype mapThrough(qsizetype offset, const ChangedRegion &region)
{
    const qsizetype o = std::clamp<qsizetype>(offset, 0, region.oldLength);
    // Offsets up to the prefix stay and those from the end of the change shift by the difference
    // in length; those inside collapse to the start of the change. From "abcd" to "abXYd", offset
    // 2 stays 2 and 4 becomes 5.
    if (o <= region.prefix)
        return o;
    if (o >= region.oldChangeEnd())
        return std::min(std::max<qsizetype>(0, o + region.delta()), region.newLength);
    return std::min(region.prefix, region.newLength);
}
} // namespace

bool NotePresentation::isJump() const
{
    return std::holds_alternative<Task>(m_case) || std::holds_alternative<BikeRow>(m_case)
        || std::holds_alternative<Paragraph>(m_case) || std::holds_alternative<TextMatch>(m_case)
        || std::holds_alternative<Heading>(m_case);
}

bool NotePresentation::wantsFindBar() const
{
    // A link's search counts as plain text even if isRegex is set, because usesPattern rules it
    // out.
    const auto *match = std::get_if<TextMatch>(&m_case);
    return match && !match->usesPattern();
}

std::optional<NotePresentation> NotePresentation::normalizedForReattach() const
{
    if (std::holds_alternative<RestoreLastPosition>(m_case) || std::holds_alternative<Top>(m_case))
        return std::nullopt;
    return *this;
}

std::optional<qsizetype> NotePresentation::estimatedAnchor(const QHAnchorContext &context) const
{
    const qsizetype length = context.textLength;
    // Keeps "not found" apart from offset 0: an empty optional passes through, while a found
    // offset is clamped, so 25 in a text of length 10 becomes 10.
    const auto clamp = [length](std::optional<qsizetype> offset) -> std::optional<qsizetype> {
        return offset ? std::optional<qsizetype>(clamped(*offset, length)) : std::nullopt;
    };
    return std::visit(
        Overloaded {
            [&](const RestoreLastPosition &restore) -> std::optional<qsizetype> {
                // A saved position wins whatever the gate says; the front matter index counts only
                // with the gate enabled and above 0. Otherwise this case lands at the top, so it
                // always has an answer.
                if (restore.position)
                    return clamped(restore.position->cursorLocation, length);
                if (context.restoreGateEnabled && context.frontMatterCursorIndex && *context.frontMatterCursorIndex > 0)
                    return std::max<qsizetype>(0, std::min(*context.frontMatterCursorIndex, length));
                return 0;
            },
            [&](const Task &task) -> std::optional<qsizetype> {
                if (auto offset = ask(context.offsetForTaskID, task.id))
                    return clamp(offset);
                // Reached only when the id lookup found nothing.
                if (task.fallbackParagraphIndex)
                    return clamp(ask(context.offsetForParagraphIndex, *task.fallbackParagraphIndex));
                return std::nullopt;
            },
            [&](const BikeRow &row) -> std::optional<qsizetype> {
                if (auto offset = ask(context.offsetForBikeRowID, row.id))
                    return clamp(offset);
                // A row's text hint is looked up among paragraph texts, as there is no separate
                // lookup for row texts.
                if (row.textHint && !row.textHint->isEmpty())
                    return clamp(ask(context.offsetForParagraphText, *row.textHint));
                return std::nullopt;
            },
            [&](const Paragraph &paragraph) -> std::optional<qsizetype> {
                // Id, then text, then index: each step that finds nothing falls through to the
                // next, and an index below 1 is ignored.
                if (paragraph.id)
                    if (auto offset = ask(context.offsetForParagraphID, *paragraph.id))
                        return clamp(offset);
                if (paragraph.textHint && !paragraph.textHint->isEmpty())
                    if (auto offset = ask(context.offsetForParagraphText, *paragraph.textHint))
                        return clamp(offset);
                if (paragraph.fallbackIndex && *paragraph.fallbackIndex >= 1)
                    return clamp(ask(context.offsetForParagraphIndex, *paragraph.fallbackIndex));
                return std::nullopt;
            },
            [&](const TextMatch &match) -> std::optional<qsizetype> {
                // Empty text is refused because it would match at offset 0 and pass for a real
                // hit.
                if (!context.fullText || match.text.isEmpty())
                    return std::nullopt;
                return clamp(firstMatch(match, *context.fullText));
            },
            [&](const Heading &heading) -> std::optional<qsizetype> {
                if (heading.text.isEmpty())
                    return std::nullopt;
                return clamp(ask(context.offsetForHeading, heading.text));
            },
            [&](const Cursor &cursor) -> std::optional<qsizetype> { return clamped(cursor.at, length); },
            [&](const Preserve &preserve) -> std::optional<qsizetype> {
                return clamped(preserve.position.cursorLocation, length);
            },
            [](const Top &) -> std::optional<qsizetype> { return 0; },
        },
        m_case);
}

qsizetype QHOffsetMapping::map(qsizetype offset, QStringView from, QStringView to)
{
    return mapThrough(offset, changedRegion(from, to));
}

qsizetype QHOffsetMapping::map(qsizetype offset, const QString &from, const QString &to)
{
    return map(offset, QStringView(from), QStringView(to));
}

QHRange QHOffsetMapping::map(QHRange range, const QString &from, const QString &to)
{
    const ChangedRegion region = changedRegion(from, to);
    const qsizetype start = mapThrough(range.location, region);
    if (range.length <= 0)
        return { start, 0 };
    // A range that overlaps the change keeps only its mapped start. From "abcd" to "abXd", the
    // range at 1 of length 2 becomes an empty one at 1.
    if (range.location < region.oldChangeEnd() && range.location + range.length > region.prefix)
        return { start, 0 };
    // The range lies clear of the change, so both ends can be mapped separately. From "abc" to
    // "Xabc", the range at 1 of length 1 moves to 2 and keeps its length.
    const qsizetype end = mapThrough(range.location + range.length, region);
    if (end > start && end <= region.newLength)
        return { start, end - start };
    return { start, 0 };
}
