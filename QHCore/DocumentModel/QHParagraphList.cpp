#include "QHCore/DocumentModel/QHParagraphList.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace {

// Room made at each growth, so that inserting rows one by one is cheap on average.
constexpr qsizetype kMinimumGap = 16;

// How far ahead of a row being read the next ones are fetched.
constexpr qsizetype kReadAhead = 4;

// Asks for every cache line a row lies on ahead of reading it, or of writing it: a row shell
// starts wherever the allocator put it, so its last line is often one past what its size alone
// would give, and a walk that moves the whole row reads that one too.
template <int ForWriting, typename Row> void fetchAhead(const Row *row)
{
    constexpr std::uintptr_t kLine = 64;
    const auto start = reinterpret_cast<std::uintptr_t>(row);
    for (std::uintptr_t line = start & ~(kLine - 1); line < start + sizeof(Row); line += kLine)
        __builtin_prefetch(reinterpret_cast<const void *>(line), ForWriting);
}

template <typename Row> void readAhead(const Row *row)
{
    fetchAhead<0>(row);
}

template <typename Row> void writeAhead(const Row *row)
{
    fetchAhead<1>(row);
}

// The most rows kept for reuse: a fold of a whole long note gives back about this many.
constexpr size_t kMostSpareRows = 1 << 16;

} // namespace

QHParagraphList::QHParagraphList(const QList<Paragraph> &rows)
{
    insert(0, rows);
    for (qsizetype i = 0; i < size(); ++i)
        slot(i).state.lexedType = slot(i).paragraph.type;
}

QHParagraphList::QHParagraphList(const QHParagraphList &other)
{
    *this = other;
}

QHParagraphList &QHParagraphList::operator=(const QHParagraphList &other)
{
    if (this == &other)
        return *this;
    std::vector<Cell> cells;
    cells.reserve(size_t(other.size()));
    for (qsizetype i = 0; i < other.size(); ++i) {
        const Cell &held = other.cell(i);
        cells.push_back({ std::make_unique<Row>(*held.row), held.range, held.folded });
    }
    m_slots = std::move(cells);
    m_gapStart = qsizetype(m_slots.size());
    m_gapLength = 0;
    m_shiftStart = other.m_shiftStart;
    m_shiftDelta = other.m_shiftDelta;
    m_idCounts = other.m_idCounts;
    m_foldedIDCounts = other.m_foldedIDCounts;
    m_foldedCount = other.m_foldedCount;
    return *this;
}

QHParagraphList::~QHParagraphList() = default;

const Paragraph &QHParagraphList::at(qsizetype index) const
{
    return rowAt(index).paragraph;
}

QHRange QHParagraphList::rangeAt(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < size());
    QHRange range = cell(index).range;
    if (index >= m_shiftStart)
        range.location += m_shiftDelta;
    return range;
}

QHParagraphList::Row &QHParagraphList::rowAt(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < size());
    if (index >= m_shiftStart && m_shiftDelta != 0)
        applyShiftUpTo(index + 1);
    Cell &held = cell(index);
    // Walks over the rows read them in order, forwards or backwards; each row is an allocation
    // of its own, which the processor cannot foresee, so the row a few places on is asked for
    // ahead.
    const qsizetype ahead = index < m_lastRead ? index - kReadAhead : index + kReadAhead;
    if (ahead >= 0 && ahead < size())
        readAhead(cell(ahead).row.get());
    m_lastRead = index;
    // Written only when it moved: a walk that reads many rows leaves their memory clean.
    QHRange &range = held.row->paragraph.range;
    if (range != held.range)
        range = held.range;
    return *held.row;
}

void QHParagraphList::applyShiftUpTo(qsizetype end) const
{
    moveShiftStart(std::min(end, size()));
}

void QHParagraphList::moveShiftStart(qsizetype index) const
{
    if (m_shiftDelta == 0) {
        m_shiftStart = index;
        return;
    }
    for (; m_shiftStart < index; ++m_shiftStart)
        cell(m_shiftStart).range.location += m_shiftDelta;
    for (; m_shiftStart > index; --m_shiftStart)
        cell(m_shiftStart - 1).range.location -= m_shiftDelta;
    if (m_shiftStart >= size()) {
        m_shiftStart = size();
        m_shiftDelta = 0;
    }
}

void QHParagraphList::shiftLocations(qsizetype index, qsizetype delta)
{
    index = std::clamp<qsizetype>(index, 0, size());
    if (delta == 0 || index == size())
        return;
    moveShiftStart(index);
    m_shiftDelta += delta;
}

void QHParagraphList::layOutFrom(qsizetype index)
{
    index = std::clamp<qsizetype>(index, 0, size());
    // The rows before index take their pending shift; every row after it is placed anew.
    applyShiftUpTo(index);
    qsizetype location = index > 0 ? cell(index - 1).range.end() : 0;
    for (qsizetype i = index; i < size(); ++i) {
        QHRange &range = cell(i).range;
        range.location = location;
        location += range.length;
    }
    m_shiftStart = size();
    m_shiftDelta = 0;
}

void QHParagraphList::moveGap(qsizetype index)
{
    if (index < m_gapStart) {
        std::move_backward(
            m_slots.begin() + index, m_slots.begin() + m_gapStart, m_slots.begin() + m_gapStart + m_gapLength);
    } else if (index > m_gapStart) {
        std::move(m_slots.begin() + m_gapStart + m_gapLength, m_slots.begin() + index + m_gapLength,
            m_slots.begin() + m_gapStart);
    }
    m_gapStart = index;
}

void QHParagraphList::openGap(qsizetype index, qsizetype count)
{
    if (m_gapLength < count) {
        // Grow by half the list, so that a run of insertions costs little on average.
        const qsizetype grown = std::max({ count, size() / 2, kMinimumGap });
        std::vector<Cell> cells(size_t(size() + grown));
        for (qsizetype i = 0; i < index; ++i)
            cells[size_t(i)] = std::move(m_slots[size_t(physical(i))]);
        for (qsizetype i = index; i < size(); ++i)
            cells[size_t(i + grown)] = std::move(m_slots[size_t(physical(i))]);
        m_slots = std::move(cells);
        m_gapStart = index;
        m_gapLength = grown;
        return;
    }
    moveGap(index);
}

void QHParagraphList::insert(qsizetype index, const Paragraph &row)
{
    insert(index, QList<Paragraph> { row });
}

void QHParagraphList::insert(qsizetype index, const QList<Paragraph> &rows)
{
    insertRows(index, rows);
}

void QHParagraphList::insert(qsizetype index, QList<Paragraph> &&rows)
{
    insertRows(index, rows);
}

void QHParagraphList::insert(qsizetype index, QList<Paragraph> &&rows, const std::vector<LineState> &states)
{
    Q_ASSERT(qsizetype(states.size()) == rows.size());
    insertRows(index, rows, &states);
}

template <typename Rows>
void QHParagraphList::insertRows(qsizetype index, Rows &&rows, const std::vector<LineState> *states)
{
    index = std::clamp<qsizetype>(index, 0, size());
    const qsizetype count = rows.size();
    if (count == 0)
        return;
    // Rows placed before the pending shift keep their locations; rows placed after it are stored
    // so that the shift brings them back to the locations they carry.
    qsizetype compensation = 0;
    if (m_shiftDelta != 0) {
        if (index < m_shiftStart)
            m_shiftStart += count;
        else
            compensation = m_shiftDelta;
    } else {
        m_shiftStart = size() + count;
    }
    openGap(index, count);
    // Many rows at once (a whole note) grow the id set once, and count their ids together.
    if (count > 1)
        m_idCounts.reserve(m_idCounts.size() + count);
    const bool countingAtEnd = !m_deferringIDs && count >= QHIDCounts::kSortedCount;
    if (countingAtEnd)
        deferIDCounts();
    for (qsizetype i = 0; i < count; ++i) {
        // The rows reused are scattered where earlier rows lay: the ones the next rows take are
        // asked for ahead.
        if (m_spareRows.size() > size_t(2 * kReadAhead))
            writeAhead(m_spareRows[m_spareRows.size() - 1 - size_t(2 * kReadAhead)].get());
        if (!m_deferringIDs && i + kReadAhead < count)
            m_idCounts.prefetch(std::as_const(rows)[i + kReadAhead].id);
        std::unique_ptr<Row> row = newRow();
        if constexpr (std::is_const_v<std::remove_reference_t<Rows>>)
            row->paragraph = rows[i];
        else
            row->paragraph = std::move(rows[i]);
        if (states)
            row->state = (*states)[size_t(i)];
        else
            row->state = LineState { row->paragraph.type };
        row->paragraph.range.location -= compensation;
        remember(row->paragraph);
        Cell &held = m_slots[size_t(m_gapStart + i)];
        held.range = row->paragraph.range;
        held.folded = row->paragraph.childrenAreFolded;
        held.row = std::move(row);
    }
    if (countingAtEnd)
        countDeferredIDs();
    m_gapStart += count;
    m_gapLength -= count;
}

void QHParagraphList::reserve(qsizetype rows)
{
    if (rows <= size())
        return;
    m_idCounts.reserve(rows);
    if (m_gapLength < rows - size())
        openGap(m_gapStart, rows - size());
}

void QHParagraphList::remove(qsizetype index, qsizetype count)
{
    count = index < 0 ? 0 : std::min(count, size() - index);
    if (count <= 0)
        return;
    const bool recounting = recountsAfterRemoving(count);
    removeRows(index, count, !recounting, nullptr);
    if (recounting)
        recountIDs();
}

std::vector<QHParagraphList::TakenRows> QHParagraphList::take(const Stretches &stretches)
{
    std::vector<TakenRows> taken(stretches.size());
    removeStretches(stretches, &taken);
    return taken;
}

void QHParagraphList::removeStretches(const Stretches &stretches, std::vector<TakenRows> *taken)
{
    const auto countOf = [&](const std::pair<qsizetype, qsizetype> &stretch) {
        const auto [index, count] = stretch;
        return index < 0 ? 0 : std::max<qsizetype>(std::min(count, size() - index), 0);
    };
    qsizetype leaving = 0;
    for (const auto &stretch : stretches)
        leaving += countOf(stretch);
    const bool recounting = recountsAfterRemoving(leaving);
    // From the last, so that each index still holds.
    for (size_t k = stretches.size(); k-- > 0;) {
        if (const qsizetype count = countOf(stretches[k]); count > 0)
            removeRows(stretches[k].first, count, !recounting, taken ? &(*taken)[k] : nullptr);
    }
    if (recounting)
        recountIDs();
}

void QHParagraphList::removeRows(qsizetype index, qsizetype count, bool forgetting, TakenRows *taken)
{
    // Rows taken out leave with their current ranges.
    if (taken) {
        applyShiftUpTo(index + count);
        taken->rows.reserve(count);
        taken->states.reserve(size_t(count));
    }
    if (m_shiftDelta != 0) {
        if (index + count <= m_shiftStart)
            m_shiftStart -= count;
        else if (index < m_shiftStart)
            m_shiftStart = index;
    }
    moveGap(index);
    const qsizetype first = m_gapStart + m_gapLength;
    for (qsizetype i = 0; i < count; ++i) {
        // The rows further ahead, and the counts of the ids of those whose memory came already.
        if (i + 2 * kReadAhead < count)
            readAhead(m_slots[size_t(first + i + 2 * kReadAhead)].row.get());
        if (forgetting && i + kReadAhead < count)
            m_idCounts.prefetch(m_slots[size_t(first + i + kReadAhead)].row->paragraph.id);
        Cell &held = m_slots[size_t(first + i)];
        std::unique_ptr<Row> &row = held.row;
        if (forgetting)
            forget(row->paragraph.id, row->paragraph.childrenAreFolded);
        if (taken) {
            row->paragraph.range = held.range;
            taken->rows.append(std::move(row->paragraph));
            taken->states.push_back(row->state);
            keepSpare(std::move(row));
        }
        row.reset();
    }
    m_gapLength += count;
    if (m_shiftStart >= size()) {
        m_shiftStart = size();
        m_shiftDelta = 0;
    }
}

bool QHParagraphList::recountsAfterRemoving(qsizetype leaving) const
{
    // When most rows leave, counting the ones that stay costs less than forgetting the others.
    return leaving > size() - leaving;
}

void QHParagraphList::recountIDs()
{
    m_idCounts.clear();
    m_foldedIDCounts.clear();
    m_foldedCount = 0;
    m_idCounts.reserve(size());
    deferIDCounts();
    for (qsizetype i = 0; i < size(); ++i) {
        if (i + 2 * kReadAhead < size())
            readAhead(&slot(i + 2 * kReadAhead));
        remember(slot(i).paragraph);
    }
    countDeferredIDs();
}

std::unique_ptr<QHParagraphList::Row> QHParagraphList::newRow()
{
    if (m_spareRows.empty())
        return std::make_unique<Row>();
    std::unique_ptr<Row> row = std::move(m_spareRows.back());
    m_spareRows.pop_back();
    return row;
}

void QHParagraphList::keepSpare(std::unique_ptr<Row> row)
{
    // Only rows whose paragraph moved out come here: they hold nothing of their own any more.
    if (m_spareRows.size() < kMostSpareRows)
        m_spareRows.push_back(std::move(row));
}

void QHParagraphList::clear()
{
    m_slots.clear();
    m_spareRows.clear();
    m_gapStart = 0;
    m_gapLength = 0;
    m_shiftStart = 0;
    m_shiftDelta = 0;
    m_idCounts.clear();
    m_foldedIDCounts.clear();
    m_foldedCount = 0;
}

void QHParagraphList::assign(QList<Paragraph> &&rows)
{
    moveGap(size());
    const qsizetype count = rows.size();
    const qsizetype live = size();
    if (qsizetype(m_slots.size()) < count)
        m_slots.resize(size_t(count));
    m_idCounts.clear();
    m_foldedIDCounts.clear();
    m_foldedCount = 0;
    m_idCounts.reserve(count);
    deferIDCounts();
    for (qsizetype i = 0; i < count; ++i) {
        Cell &held = m_slots[size_t(i)];
        std::unique_ptr<Row> &row = held.row;
        if (row) {
            row->paragraph = std::move(rows[i]);
            row->state = {};
        } else {
            row = std::make_unique<Row>(Row { {}, std::move(rows[i]) });
        }
        row->state.lexedType = row->paragraph.type;
        held.range = row->paragraph.range;
        held.folded = row->paragraph.childrenAreFolded;
        remember(row->paragraph);
    }
    countDeferredIDs();
    // Rows past the new end keep nothing alive.
    for (qsizetype i = count; i < live; ++i)
        m_slots[size_t(i)].row.reset();
    m_gapStart = count;
    m_gapLength = qsizetype(m_slots.size()) - count;
    m_shiftStart = count;
    m_shiftDelta = 0;
}

void QHParagraphList::replace(qsizetype index, const Paragraph &row)
{
    update(index, [&](Paragraph &paragraph) { paragraph = row; });
}

QList<Paragraph> QHParagraphList::toList() const
{
    applyShiftUpTo(size());
    QList<Paragraph> rows;
    rows.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        rows.append(at(i));
    return rows;
}

void QHParagraphList::countDeferredIDs()
{
    m_deferringIDs = false;
    m_idCounts.addAll(m_deferredIDs);
    m_deferredIDs.clear();
}

void QHParagraphList::remember(const Paragraph &row)
{
    if (m_deferringIDs)
        m_deferredIDs.push_back(row.id);
    else
        m_idCounts.add(row.id);
    if (row.childrenAreFolded) {
        m_foldedIDCounts.add(row.id);
        ++m_foldedCount;
    }
}

void QHParagraphList::foldChanged(const QUuid &id, bool wasFolded)
{
    if (wasFolded) {
        m_foldedIDCounts.remove(id);
        --m_foldedCount;
    } else {
        m_foldedIDCounts.add(id);
        ++m_foldedCount;
    }
}

void QHParagraphList::forget(const QUuid &id, bool folded)
{
    Q_ASSERT(!m_deferringIDs);
    m_idCounts.remove(id);
    if (folded) {
        m_foldedIDCounts.remove(id);
        --m_foldedCount;
    }
}
