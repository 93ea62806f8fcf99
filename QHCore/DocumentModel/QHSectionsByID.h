#pragma once
// The folded sections of a pass or of a walk over them, found by the id of their row: the first
// one not yet used, in order. Sections with one id are chained by index, so that indexing many
// sections makes no list each.

#include "QHCore/Lexer/Paragraph.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>
#include <vector>

class QHSectionsByID {
public:
    explicit QHSectionsByID(const QList<FoldedSection> &sections)
    {
        m_chains.reserve(sections.size());
        for (qsizetype i = 0; i < sections.size(); ++i)
            add(sections[i], i);
    }

    void add(const FoldedSection &section, qsizetype index)
    {
        const std::optional<QUuid> &id = section.id;
        if (size_t(index) >= m_next.size()) {
            m_next.resize(size_t(index) + 1, -1);
            m_used.resize(size_t(index) + 1, false);
        }
        if (!id)
            return;
        const auto it = m_chains.find(*id);
        if (it == m_chains.end()) {
            m_chains.insert(*id, { index, index });
            return;
        }
        if (it->first < 0)
            it->first = index;
        else
            m_next[size_t(it->last)] = index;
        it->last = index;
    }

    std::optional<qsizetype> first(const QUuid &id)
    {
        const auto it = m_chains.find(id);
        if (it == m_chains.end())
            return std::nullopt;
        while (it->first >= 0 && m_used[size_t(it->first)])
            it->first = m_next[size_t(it->first)];
        if (it->first < 0)
            return std::nullopt;
        return it->first;
    }

    void use(qsizetype index) { m_used[size_t(index)] = true; }
    bool isUsed(qsizetype index) const { return m_used[size_t(index)]; }

private:
    // The first section with the id not known to be used, and the last one.
    struct Chain {
        qsizetype first = -1;
        qsizetype last = -1;
    };
    QHash<QUuid, Chain> m_chains;
    std::vector<qsizetype> m_next;
    std::vector<bool> m_used;
};
