// What lies under a row of the open note: its children, its task counts and its estimates, with
// folded children read where they are kept.

#include "QHDocumentModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;
using Duration = QHBikeAttributeValues::Duration;

const QString tasks = QStringLiteral("# Plan\n"
                                     "- [ ] parent\n"
                                     "\t- [ ] a\n"
                                     "\t- [ ] b\n"
                                     "\t- [x] c\n"
                                     "## Later\n"
                                     "- [-] d\n"
                                     "- [/] e\n"
                                     "# Notes\n"
                                     "plain\n");

TEST(TaskStats, CountsUnderARow)
{
    Editor editor(tasks);
    const TaskSummary parent = editor.core().taskStats(editor.indexOf(QStringLiteral("- [ ] parent")));
    EXPECT_EQ(parent, TaskSummary::byStatus(3, 0, 1, 0, 0));
    EXPECT_EQ(parent.total, 4);
    EXPECT_EQ(parent.complete, 1);
    // A heading counts what lies up to the next heading of its rank, never itself.
    EXPECT_EQ(editor.core().taskStats(0), TaskSummary::byStatus(3, 1, 1, 1, 0));
    EXPECT_EQ(editor.core().taskStats(editor.indexOf(QStringLiteral("# Notes"))), TaskSummary());
    // A task without tasks under it is not summarised.
    EXPECT_EQ(editor.core().taskStats(editor.indexOf(QStringLiteral("\t- [ ] a"))), TaskSummary());
    EXPECT_EQ(editor.core().taskStats(-1), TaskSummary());
    EXPECT_EQ(editor.core().taskStats(editor.rows().size()), TaskSummary());
}

TEST(TaskStats, FoldedRowsCountAsTheyDoUnfolded)
{
    Editor editor(tasks);
    const TaskSummary plan = editor.core().taskStats(0);
    const qsizetype parentIndex = editor.indexOf(QStringLiteral("- [ ] parent"));
    const TaskSummary parent = editor.core().taskStats(parentIndex);

    // A folded child inside the heading: its section is read after it.
    ASSERT_GT(editor.core().fold(parentIndex), 0);
    EXPECT_EQ(editor.core().taskStats(parentIndex), parent);
    EXPECT_EQ(editor.core().taskStats(0), plan);
    editor.core().unfold(parentIndex);

    ASSERT_GT(editor.core().fold(0), 0);
    EXPECT_EQ(editor.core().taskStats(0), plan);
}

TEST(TaskStats, ChildIndices)
{
    Editor editor(QStringLiteral("- a\n\n- b\n\t- c\n# H\n## I\ntext\n# J\n"));
    EXPECT_EQ(editor.core().childIndices(0), QList<qsizetype> { 1 }); // the empty line only
    EXPECT_EQ(editor.core().childIndices(2), QList<qsizetype> { 3 });
    EXPECT_EQ(editor.core().childIndices(4), (QList<qsizetype> { 5, 6 }));
    EXPECT_TRUE(editor.core().childIndices(editor.rows().size() - 1).isEmpty());
    EXPECT_TRUE(editor.core().childIndices(-1).isEmpty());
    EXPECT_TRUE(editor.core().hasChildren(2));
    EXPECT_FALSE(editor.core().hasChildren(-1));
    EXPECT_FALSE(editor.core().hasChildren(editor.rows().size()));
}

TEST(TaskStats, EstimateTotals)
{
    Editor editor(QStringLiteral("# H\n- [ ] a\n- [ ] b\n- [x] c\n- [-] d\n- [ ] e\n# Other\n- [ ] f\n"));
    QHash<QUuid, QString> estimates;
    const auto estimate = [&](const char *line, const char *value) {
        estimates.insert(editor.idOf(QString::fromUtf8(line)), QString::fromUtf8(value));
    };
    const QHDocumentCore::EstimateLookup lookup = [&](const QUuid &id) -> std::optional<QString> {
        if (!estimates.contains(id))
            return std::nullopt;
        return estimates.value(id);
    };
    estimate("- [ ] a", "P1W");
    estimate("- [ ] b", "PT90M");
    estimate("- [x] c", "PT5H"); // done: left out
    estimate("- [-] d", "P2D"); // cancelled: left out
    estimate("- [ ] e", "soon"); // does not read
    EXPECT_EQ(editor.core().estimateTotal(0, lookup), (Duration { 1, 0, 0, 90 }));
    // Folded, the same.
    ASSERT_GT(editor.core().fold(0), 0);
    EXPECT_EQ(editor.core().estimateTotal(0, lookup), (Duration { 1, 0, 0, 90 }));
    editor.core().unfold(0);

    // The row's own estimate joins only what its children give.
    estimate("# H", "P1D");
    EXPECT_EQ(editor.core().estimateTotal(0, lookup), (Duration { 1, 1, 0, 90 }));
    estimate("# Other", "P3D");
    EXPECT_EQ(editor.core().estimateTotal(editor.indexOf(QStringLiteral("# Other")), lookup), std::nullopt);

    // Estimates that all read as zero give nothing.
    estimates.clear();
    estimate("- [ ] a", "PT0M");
    estimate("- [ ] b", "PT30S");
    EXPECT_EQ(editor.core().estimateTotal(0, lookup), std::nullopt);
    EXPECT_EQ(editor.core().estimateTotal(-1, lookup), std::nullopt);
}

} // namespace
