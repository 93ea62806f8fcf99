/*
 * Gives nodeCounts notes as tag paths with a flag and compares the whole hash, so a surplus node
 * fails as well as a wrong number.
 */
#include "QHCore/Properties/QHTagTreeCounts.h"

#include <gtest/gtest.h>

namespace {

using Counts = QHash<QString, int>;

struct Case {
    const char *name;
    QList<QHTagTreeCounts::Item> items;
    Counts expected;
};

} // namespace

TEST(QHTagTreeCounts, NodesCountEachNoteOncePerPathAndUncountedNotesShowAsZero)
{
    // A false flag still creates the node but adds nothing: a/b stays at 0. Pieces between slashes
    // that are empty drop out, making "a//b/" and "/a/b" one path.
    const QList<Case> cases {
        { "nothing", {}, {} },
        { "no tags", { { {}, true }, { {}, false } }, {} },
        { "shared ancestor once", { { { "a/b", "a/c" }, true } }, { { "a", 1 }, { "a/b", 1 }, { "a/c", 1 } } },
        { "uncounted child", { { { "a" }, true }, { { "a" }, true }, { { "a/b" }, false } },
            { { "a", 2 }, { "a/b", 0 } } },
        { "empty pieces", { { { "a//b/", "/a/b" }, true } }, { { "a", 1 }, { "a/b", 1 } } },
        { "only slashes", { { { "//" }, true } }, {} },
        { "case apart", { { { "A" }, true }, { { "a" }, true } }, { { "A", 1 }, { "a", 1 } } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHTagTreeCounts::nodeCounts(c.items), c.expected) << c.name;
}
