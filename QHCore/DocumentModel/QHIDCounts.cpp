#include "QHCore/DocumentModel/QHIDCounts.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kSmallestCapacity = 16;
// The table's parts ids are sorted into before they are counted.
constexpr int kPartBits = 12;

} // namespace

QHIDCounts::QHIDCounts()
    // The process's hash seed, so that ids chosen to collide (a note's stored ids come from
    // outside) cannot be predicted to.
    : m_seed(quint64(QHashSeed::globalSeed()))
{
}

size_t QHIDCounts::home(const QUuid &id) const
{
    quint64 halves[2];
    static_assert(sizeof(halves) == sizeof(QUuid));
    std::memcpy(halves, &id, sizeof(halves));
    quint64 h = (halves[0] ^ m_seed) * 0x9E3779B97F4A7C15ULL;
    h ^= halves[1] + (h >> 29);
    h *= 0xC2B2AE3D27D4EB4FULL;
    // The highest bits mix the most.
    return size_t(h >> m_shift);
}

size_t QHIDCounts::find(const QUuid &id, size_t at) const
{
    while (m_slots[at].count != 0 && m_slots[at].id != id)
        at = (at + 1) & m_mask;
    return at;
}

bool QHIDCounts::contains(const QUuid &id) const
{
    return count(id) > 0;
}

int QHIDCounts::count(const QUuid &id) const
{
    return m_slots.empty() ? 0 : m_slots[find(id)].count;
}

void QHIDCounts::add(const QUuid &id)
{
    // At most half the slots in use keeps the runs of occupied slots short.
    if (size_t(m_size + 1) * 2 > m_slots.size())
        grow(std::max(kSmallestCapacity, m_slots.size() * 2));
    countAt(id, find(id));
}

void QHIDCounts::countAt(const QUuid &id, size_t at)
{
    Slot &slot = m_slots[at];
    if (slot.count == 0) {
        slot.id = id;
        ++m_size;
    }
    ++slot.count;
}

void QHIDCounts::addAll(const std::vector<QUuid> &ids)
{
    if (qsizetype(ids.size()) < kSortedCount) {
        for (const QUuid &id : ids)
            add(id);
        return;
    }
    reserve(m_size + qsizetype(ids.size()));
    // The ids sorted by the part of the table their home slots lie in (one pass of a radix
    // sort): within a part they are counted as they come, and the parts follow in order.
    const int tableBits = 64 - m_shift;
    const int partShift = std::max(0, tableBits - kPartBits);
    std::vector<quint32> homes(ids.size());
    std::vector<quint32> starts((size_t(1) << std::min(tableBits, kPartBits)) + 1, 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        homes[i] = quint32(home(ids[i]));
        ++starts[(homes[i] >> partShift) + 1];
    }
    for (size_t part = 1; part < starts.size(); ++part)
        starts[part] += starts[part - 1];
    struct Placed {
        QUuid id;
        quint32 home;
    };
    std::vector<Placed> sorted(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        sorted[starts[homes[i] >> partShift]++] = { ids[i], homes[i] };
    for (const Placed &placed : sorted)
        countAt(placed.id, find(placed.id, placed.home));
}

void QHIDCounts::remove(const QUuid &id)
{
    if (m_slots.empty())
        return;
    size_t hole = find(id);
    if (m_slots[hole].count == 0 || --m_slots[hole].count > 0)
        return;
    --m_size;
    // Linear probing without markers: each later entry of the run that may live in the freed
    // slot moves back into it, so that every entry stays reachable from its home slot.
    for (size_t at = (hole + 1) & m_mask; m_slots[at].count != 0; at = (at + 1) & m_mask) {
        const size_t wanted = home(m_slots[at].id);
        if (((at - wanted) & m_mask) >= ((at - hole) & m_mask)) {
            m_slots[hole] = m_slots[at];
            hole = at;
        }
    }
    m_slots[hole] = Slot {};
}

void QHIDCounts::clear()
{
    if (m_size == 0)
        return;
    std::fill(m_slots.begin(), m_slots.end(), Slot {});
    m_size = 0;
}

void QHIDCounts::reserve(qsizetype ids)
{
    size_t capacity = std::max(kSmallestCapacity, m_slots.size());
    while (size_t(ids) * 2 > capacity)
        capacity *= 2;
    if (capacity > m_slots.size())
        grow(capacity);
}

void QHIDCounts::grow(size_t capacity)
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(capacity));
    m_mask = capacity - 1;
    m_shift = 64;
    for (size_t c = capacity; c > 1; c >>= 1)
        --m_shift;
    for (const Slot &slot : old) {
        if (slot.count != 0)
            m_slots[find(slot.id)] = slot;
    }
}

QList<QUuid> QHIDCounts::keys() const
{
    QList<QUuid> ids;
    ids.reserve(m_size);
    for (const Slot &slot : m_slots) {
        if (slot.count != 0)
            ids.append(slot.id);
    }
    return ids;
}
