#pragma once
// How many rows of a list carry each id: a hash table laid out in one array (open addressing,
// linear probing), so that a lookup reads one place of it, and a walk over many rows can ask for
// the places of the ids a few rows ahead (prefetch()) while it counts this one. A long note's
// table is larger than the processor's nearer caches, and folding or hoisting counts every row
// that leaves or comes back.

#include <QList>
#include <QUuid>

#include <cstdint>
#include <vector>

class QHIDCounts {
public:
    // addAll() counts fewer ids than this as they come.
    static constexpr qsizetype kSortedCount = 512;

    QHIDCounts();

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool contains(const QUuid &id) const;
    // The count of id; 0 when no row carries it.
    int count(const QUuid &id) const;

    // One more row carries id.
    void add(const QUuid &id);
    // One more row carries each of ids. Many (kSortedCount or more) are counted in the order of
    // their places in the table, so that counting them goes through it from its start to its end
    // instead of reading a place anywhere in it for each.
    void addAll(const std::vector<QUuid> &ids);
    // One row fewer carries id; an id no row carries is left out.
    void remove(const QUuid &id);
    // Keeps the table's room, so that counting the rows again allocates nothing.
    void clear();
    // Room for this many ids without growing.
    void reserve(qsizetype ids);
    // Asks for the place of id ahead of add() or remove().
    void prefetch(const QUuid &id) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[home(id)], 1);
    }

    // The ids, in no particular order.
    QList<QUuid> keys() const;

private:
    struct Slot {
        QUuid id;
        // 0: the slot is free.
        int count = 0;
    };

    size_t home(const QUuid &id) const;
    // The slot holding id, or the free slot where it would go; from its home slot at.
    size_t find(const QUuid &id) const { return find(id, home(id)); }
    size_t find(const QUuid &id, size_t at) const;
    // Counts id in its slot; the table has room.
    void countAt(const QUuid &id, size_t slot);
    void grow(size_t capacity);

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    int m_shift = 64;
    qsizetype m_size = 0;
    quint64 m_seed = 0;
};
