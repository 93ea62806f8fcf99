/*
 * Keeps a hash from text to id for lookups, beside a queue of text and serial pairs that decides
 * what is evicted.
 */
#include "QHCore/DocumentModel/QHRecentlyDeletedLines.h"

void QHRecentlyDeletedLines::remember(const QString &text, const QUuid &id)
{
    // A fresh serial tells this entry from an earlier one for the same text.
    const quint64 serial = ++m_serial;
    m_entries.insert(text, { id, serial });
    m_order.emplace_back(text, serial);
    while (m_entries.size() > kCapacity && !m_order.empty()) {
        const auto [oldest, oldestSerial] = m_order.front();
        m_order.pop_front();
        // After A, B, A the queue holds A1, B2, A3; popping A1 finds serial 3 in the hash, so the
        // newer A stays.
        if (auto it = m_entries.find(oldest); it != m_entries.end() && it->serial == oldestSerial)
            m_entries.erase(it);
    }
    // Stale pairs pile up when texts are taken back; drop them once they outnumber the entries.
    if (qsizetype(m_order.size()) > 2 * kCapacity) {
        std::deque<std::pair<QString, quint64>> live;
        for (auto &pair : m_order) {
            if (auto it = m_entries.constFind(pair.first); it != m_entries.cend() && it->serial == pair.second)
                live.push_back(std::move(pair));
        }
        m_order = std::move(live);
    }
}

std::optional<QUuid> QHRecentlyDeletedLines::find(const QString &text) const
{
    const auto it = m_entries.constFind(text);
    if (it == m_entries.cend())
        return std::nullopt;
    return it->id;
}

void QHRecentlyDeletedLines::clear()
{
    m_entries.clear();
    m_order.clear();
}
