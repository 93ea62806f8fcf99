/*
 * Keeps attributes over a text as runs that store only their lengths, in a span list that finds a
 * run by offset and joins equal neighbours through Traits. Starts come from the position found or
 * from adding up lengths. Edits bring their range inside the text, keep invalid values out and put
 * runs back through m_runs.replace. Reads find one run and, where a longer stretch is wanted, step
 * to its neighbours from there.
 */
#include "QHAttributeRuns.h"

namespace {

// The attributes without invalid values, which stand for "no value".
QVariantMap withoutInvalidValues(const QVariantMap &attributes)
{
    // The map is copied only when something has to go. An invalid entry left in would make two
    // maps that mean the same compare unequal, and their runs would not join.
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (!it.value().isValid()) {
            QVariantMap out = attributes;
            out.removeIf([](const QVariantMap::iterator &entry) { return !entry.value().isValid(); });
            return out;
        }
    }
    return attributes;
}

// A name that is absent looks up as an invalid value: absent on both sides is equal, absent on one
// side is not.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a == b;
}

} // namespace

QHAttributeRuns::QHAttributeRuns(qsizetype length, const QVariantMap &attributes)
{
    // A length of zero or less adds no run, as an empty one would break the canonical form.
    if (length > 0)
        m_runs.replace(0, 0, { Run { length, withoutInvalidValues(attributes) } });
}

QList<QHAttributedString::Run> QHAttributeRuns::runs() const
{
    QList<QHAttributedString::Run> out;
    out.reserve(runCount());
    qsizetype start = 0;
    // Runs of 3, 2 and 4 characters get the starts 0, 3 and 5.
    m_runs.forEach([&](const Run &run) {
        out.append({ QHRange { start, run.length }, run.attributes });
        start += run.length;
    });
    return out;
}

std::vector<QHAttributeRuns::Run> QHAttributeRuns::slice(QHRange range) const
{
    range = qhRangeWithin(range, length());
    // Runs are cut at the ends of the range: with runs of 4 and 6, the range { 2, 3 } gives
    // lengths 2 and 1.
    return m_runs.slice(range.location, range.end());
}

void QHAttributeRuns::replace(QHRange range, qsizetype length, const QVariantMap &attributes)
{
    range = qhRangeWithin(range, this->length());
    Run run { length, length > 0 ? withoutInvalidValues(attributes) : QVariantMap() };
    // With length 0 the two pointers are equal, so nothing is inserted and the range is simply
    // removed.
    m_runs.replace(range.location, range.end(), &run, &run + (length > 0 ? 1 : 0));
}

void QHAttributeRuns::replace(QHRange range, std::vector<Run> runs)
{
    range = qhRangeWithin(range, length());
    for (Run &run : runs)
        run.attributes = withoutInvalidValues(run.attributes);
    // The text grows or shrinks by the difference between the runs' total length and the range's.
    m_runs.replace(range.location, range.end(), std::move(runs));
}

QVariantMap QHAttributeRuns::attributesForReplacing(QHRange range) const
{
    range = qhRangeWithin(range, length());
    if (length() == 0)
        return {};
    // In a longer text, the range { 4, 2 } looks at 4, the insertion point { 4, 0 } at 3, and { 0,
    // 0 } at 0.
    const qsizetype index = range.length > 0 || range.location == 0 ? range.location : range.location - 1;
    return m_runs.at(m_runs.find(std::min(index, length() - 1))).attributes;
}

void QHAttributeRuns::setAttributes(const QVariantMap &attributes, QHRange range)
{
    range = qhRangeWithin(range, length());
    if (range.length > 0) {
        Run run { range.length, withoutInvalidValues(attributes) };
        m_runs.replace(range.location, range.end(), &run, &run + 1);
    }
}

void QHAttributeRuns::addAttribute(const QString &name, const QVariant &value, QHRange range)
{
    // Has to be caught here, because modify stores what the change leaves without dropping invalid
    // values.
    if (!value.isValid()) {
        removeAttribute(name, range);
        return;
    }
    modify(range, [&](QVariantMap &attributes) { attributes.insert(name, value); });
}

void QHAttributeRuns::addAttributes(const QVariantMap &attributes, QHRange range)
{
    modify(range, [&](QVariantMap &runAttributes) {
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            if (it.value().isValid())
                runAttributes.insert(it.key(), it.value());
            else
                runAttributes.remove(it.key());
        }
    });
}

void QHAttributeRuns::removeAttribute(const QString &name, QHRange range)
{
    modify(range, [&](QVariantMap &attributes) { attributes.remove(name); });
}

void QHAttributeRuns::modify(QHRange range, const std::function<void(QVariantMap &)> &change)
{
    range = qhRangeWithin(range, length());
    if (range.length == 0)
        return;
    // Works on a cut-out copy, since a change may split a run or make neighbours equal, and
    // replace settles both. Changing { 2, 3 } inside one run of 10 leaves runs of 2, 3 and 5. The
    // change sees only attributes, so lengths hold.
    std::vector<Run> runs = m_runs.slice(range.location, range.end());
    for (Run &run : runs)
        change(run.attributes);
    m_runs.replace(range.location, range.end(), std::move(runs));
}

QVariantMap QHAttributeRuns::attributes(qsizetype index, QHRange *effectiveRange) const
{
    // An index equal to the length is already outside.
    if (index < 0 || index >= length()) {
        if (effectiveRange)
            *effectiveRange = QHNotFoundRange;
        return {};
    }
    const Runs::Position at = m_runs.find(index);
    if (effectiveRange)
        *effectiveRange = { at.start, m_runs.at(at).length };
    return m_runs.at(at).attributes;
}

QVariantMap QHAttributeRuns::attributes(qsizetype index, QHRange *longestEffectiveRange, QHRange range) const
{
    if (index < 0 || index >= length()) {
        if (longestEffectiveRange)
            *longestEffectiveRange = QHNotFoundRange;
        return {};
    }
    const Runs::Position at = m_runs.find(index);
    const QVariantMap &found = m_runs.at(at).attributes;
    if (longestEffectiveRange)
        *longestEffectiveRange = longest(at, index, range, [&](const Run &run) { return run.attributes == found; });
    return found;
}

QVariant QHAttributeRuns::attribute(const QString &name, qsizetype index, QHRange *effectiveRange) const
{
    return attributes(index, effectiveRange).value(name);
}

QVariant QHAttributeRuns::attribute(
    const QString &name, qsizetype index, QHRange *longestEffectiveRange, QHRange range) const
{
    if (index < 0 || index >= length()) {
        if (longestEffectiveRange)
            *longestEffectiveRange = QHNotFoundRange;
        return {};
    }
    const Runs::Position at = m_runs.find(index);
    const QVariant found = m_runs.at(at).attributes.value(name);
    // Runs that differ in other names may still agree on this one: runs of 3 and 4 with the same
    // value give a stretch of 7, where the unlimited form reports only the single run.
    if (longestEffectiveRange)
        *longestEffectiveRange
            = longest(at, index, range, [&](const Run &run) { return sameValue(run.attributes.value(name), found); });
    return found;
}

QHRange QHAttributeRuns::longest(
    const Runs::Position &at, qsizetype index, QHRange limit, const std::function<bool(const Run &)> &same) const
{
    limit = qhRangeWithin(limit, length());
    Q_ASSERT_X(limit.contains(index), "QHAttributeRuns::longest", "the limit does not hold the index");
    // Where assertions are compiled out, a limit that misses the index is widened to the whole
    // text; both callers have already checked the index itself.
    if (!limit.contains(index))
        limit = { 0, length() };
    qsizetype start = at.start;
    Runs::Position back = at;
    // The position moves before it is compared, and start follows only when the run agrees, so a
    // rejected neighbour leaves start untouched.
    while (start > limit.location && m_runs.previous(back) && same(m_runs.at(back)))
        start = back.start;
    qsizetype end = m_runs.end(at);
    Runs::Position forward = at;
    while (end < limit.end() && m_runs.next(forward) && same(m_runs.at(forward)))
        end = m_runs.end(forward);
    // The outermost runs may reach past the limit. With equal runs over 0-6 and 6-10 and the limit
    // { 2, 5 }, the stretch 0-10 is trimmed to { 2, 5 }.
    start = std::max(start, limit.location);
    end = std::min(end, limit.end());
    return { start, end - start };
}

void QHAttributeRuns::enumerateAttributes(QHRange range, const AttributesVisitor &visit, QHEnumerationOrder order) const
{
    // Nothing counts as the same, so each run is visited on its own, clipped to the range.
    walk(
        range, order, [](const Run &, const Run &) { return false; },
        [&](const Run &run, QHRange stretch, bool &stop) { visit(run.attributes, stretch, stop); });
}

void QHAttributeRuns::enumerateAttribute(
    const QString &name, QHRange range, const AttributeVisitor &visit, QHEnumerationOrder order) const
{
    // Stretches without the name are visited too, with an invalid value.
    walk(
        range, order,
        [&](const Run &a, const Run &b) { return sameValue(a.attributes.value(name), b.attributes.value(name)); },
        [&](const Run &run, QHRange stretch, bool &stop) { visit(run.attributes.value(name), stretch, stop); });
}

void QHAttributeRuns::walk(QHRange range, QHEnumerationOrder order,
    const std::function<bool(const Run &, const Run &)> &same,
    const std::function<void(const Run &, QHRange, bool &)> &visit) const
{
    range = qhRangeWithin(range, length());
    if (range.length == 0)
        return;
    const bool forward = order == QHEnumerationOrder::forward;
    // The end is exclusive, so the reverse walk starts from the last character inside the range.
    Runs::Position at = m_runs.find(forward ? range.location : range.end() - 1);
    bool stop = false;
    for (;;) {
        // Neighbours that `same` accepts make one stretch; the loop leaves `at` on the next stretch.
        const Run &first = m_runs.at(at);
        qsizetype start = std::max(at.start, range.location);
        qsizetype end = std::min(m_runs.end(at), range.end());
        bool more = false;
        if (forward) {
            // more is set by the step, before the comparison: true after the loop means `at`
            // stands on a run that opens the next stretch, false that the range is used up. Values
            // A, A, B over 3, 2 and 4 characters give { 0, 5 } with more true, then { 5, 4 } with
            // more false.
            while ((more = end < range.end() && m_runs.next(at)) && same(first, m_runs.at(at)))
                end = std::min(m_runs.end(at), range.end());
        } else {
            // Going back, end stays and start moves, so the same runs give { 5, 4 } first and then
            // { 0, 5 }.
            while ((more = start > range.location && m_runs.previous(at)) && same(first, m_runs.at(at)))
                start = std::max(at.start, range.location);
        }
        visit(first, { start, end - start }, stop);
        if (stop || !more)
            return;
    }
}

bool operator==(const QHAttributeRuns &a, const QHAttributeRuns &b)
{
    if (a.length() != b.length() || a.runCount() != b.runCount())
        return false;
    // Comparing run by run is enough because the canonical form cuts equal stylings at the same
    // places. The flat copies leave the lists' division into blocks out of it.
    const std::vector<QHAttributeRuns::Run> left = a.m_runs.slice(0, a.length());
    const std::vector<QHAttributeRuns::Run> right = b.m_runs.slice(0, b.length());
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
        [](const auto &x, const auto &y) { return x.length == y.length && x.attributes == y.attributes; });
}
