// The id counts of the row list answer as a plain map from id to count would, through growth,
// removals that close up runs of the table (also where a run wraps past its end), removals of ids
// no row carries, many ids counted at once (sorted by their places or not), and clearing.

#include "QHCore/DocumentModel/QHIDCounts.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

QString differences(const QHIDCounts &counts, const std::map<QUuid, int> &model, const std::vector<QUuid> &pool)
{
    QStringList found;
    if (counts.size() != qsizetype(model.size()))
        found << QStringLiteral("size %1, expected %2").arg(counts.size()).arg(model.size());
    for (const QUuid &id : pool) {
        const auto it = model.find(id);
        const int expected = it == model.end() ? 0 : it->second;
        if (counts.count(id) != expected || counts.contains(id) != (expected > 0))
            found
                << QStringLiteral("%1 counted %2, expected %3").arg(id.toString()).arg(counts.count(id)).arg(expected);
    }
    QList<QUuid> keys = counts.keys();
    std::sort(keys.begin(), keys.end());
    QList<QUuid> expectedKeys;
    for (const auto &[id, count] : model)
        expectedKeys.append(id);
    if (keys != expectedKeys)
        found << QStringLiteral("keys differ");
    return found.join(u"; ");
}

TEST(IDCounts, RandomAddsAndRemovesMatchAPlainMap)
{
    // Pools from a handful of ids (counts above one, removals of absent ids, a small table whose
    // runs wrap past its end) to thousands (growth while full of runs).
    for (const int poolSize : { 3, 12, 40, 700, 5000 }) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            std::mt19937 random(seed * 7919u + unsigned(poolSize));
            std::vector<QUuid> pool;
            for (int i = 0; i < poolSize; ++i)
                pool.push_back(QUuid::createUuid());
            QHIDCounts counts;
            std::map<QUuid, int> model;
            const int steps = std::max(200, poolSize * 6);
            for (int step = 0; step < steps; ++step) {
                const QUuid &id = pool[random() % pool.size()];
                const unsigned action = random() % 100;
                if (action < 55) {
                    counts.add(id);
                    ++model[id];
                } else if (action < 97) {
                    counts.remove(id);
                    if (auto it = model.find(id); it != model.end() && --it->second == 0)
                        model.erase(it);
                } else if (action == 97) {
                    // Below and above the size from which the ids are sorted first, with repeats.
                    std::vector<QUuid> batch(random() % 1500);
                    for (QUuid &each : batch) {
                        each = pool[random() % pool.size()];
                        ++model[each];
                    }
                    counts.addAll(batch);
                } else if (action == 98) {
                    counts.clear();
                    model.clear();
                } else {
                    counts.reserve(qsizetype(random() % 4000));
                }
                // Checking every id at every step of the large pools would take long: every
                // step while small, every few hundred steps and at the end while large.
                if (poolSize <= 40 || step % 397 == 0 || step == steps - 1) {
                    const QString found = differences(counts, model, pool);
                    ASSERT_TRUE(found.isEmpty())
                        << "pool " << poolSize << ", seed " << seed << ", step " << step << ": " << found.toStdString();
                }
            }
        }
    }
}

TEST(IDCounts, AnEmptyTableAnswersWithoutRoom)
{
    QHIDCounts counts;
    const QUuid id = QUuid::createUuid();
    EXPECT_FALSE(counts.contains(id));
    EXPECT_EQ(counts.count(id), 0);
    counts.remove(id);
    counts.prefetch(id);
    counts.clear();
    EXPECT_TRUE(counts.isEmpty());
    EXPECT_TRUE(counts.keys().isEmpty());
    // The null id is an id like any other.
    counts.add(QUuid());
    EXPECT_TRUE(counts.contains(QUuid()));
    EXPECT_EQ(counts.size(), 1);
}

} // namespace
