#pragma once
// The identities of recently deleted lines by their text, handed back to a line with the same
// text that comes in later (a cut line pasted elsewhere keeps its row). Bounded: the oldest entry
// goes first, so a line typed today does not take the identity of one deleted hours ago.

#include <QHash>
#include <QString>
#include <QUuid>

#include <deque>
#include <optional>

class QHRecentlyDeletedLines {
public:
    static constexpr qsizetype kCapacity = 300;

    // A later entry for the same text replaces the earlier one.
    void remember(const QString &text, const QUuid &id);
    std::optional<QUuid> find(const QString &text) const;
    void remove(const QString &text) { m_entries.remove(text); }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear();

private:
    struct Entry {
        QUuid id;
        quint64 serial = 0;
    };

    QHash<QString, Entry> m_entries;
    // Texts in the order they were remembered, with the serial of that entry; stale pairs (the
    // text removed or remembered again since) are skipped when the oldest goes.
    std::deque<std::pair<QString, quint64>> m_order;
    quint64 m_serial = 0;
};
