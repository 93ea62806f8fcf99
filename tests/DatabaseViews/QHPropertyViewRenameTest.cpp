/*
 * Checks what renaming a property does to the database views that name it, first on views in
 * memory and then on views saved in a temporary folder. The in-memory tests ask a view whether it
 * uses a name and compare the renamed copy with the original. The stored tests save views through
 * the shared store, rename across them with a run that is told of each file before it is replaced,
 * and load them again to see what reached the disk. The changes returned by a rename are also what
 * putting back works from, so that step must come after it.
 */
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHCore/DatabaseViews/QHPropertyViewRename.h"
#include "QHPlatform/QHError.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Column = QHDatabaseColumn;
using Builtin = QHDatabaseColumn::BuiltInColumn;
using Expr = QHComputedExpression;

// The id is random unless a test passes one to follow a column through a rename.
Column column(Column::Kind kind, QUuid id = QUuid::createUuid())
{
    return { id, std::move(kind), std::nullopt };
}

// The counter is static and runs on across tests: the first view made is dated 08:01, the second
// 08:02.
QHDatabaseView view(const QString &name, const QList<Column> &columns = {})
{
    static int made = 0;
    QHDatabaseView v;
    v.id = QUuid::createUuid();
    v.name = name;
    // Each a minute after the one before, so the store lists them in the order made.
    v.createdDate = QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC).addSecs(60 * ++made);
    v.columns = columns;
    return v;
}

// Keys show order and names together and leave out the random ids, so a whole column list can be
// compared at once.
QStringList sortKeys(const QHDatabaseView &v)
{
    QStringList keys;
    for (const Column &c : v.columns)
        keys.append(c.sortKey());
    return keys;
}

// Records every file the run is told of, and refuses the one it is told to.
struct RecordingRun : QHViewRenameRun {
    QStringList recorded;
    QString refuse;
    // Throws before it appends, so a refused path is missing from the record. The error is the
    // system's one for a full disk.
    void recordBeforeReplacing(const QString &path, const QByteArray &, const QString &) override
    {
        if (path == refuse)
            throw QHSystemError::fromErrno(ENOSPC);
        recorded.append(path);
    }
};

class StoredViews : public ::testing::Test {
protected:
    QTemporaryDir root;
    // The store is one shared object, so it is the folder override that gives each test its own
    // set of views. It has to be in place before the first save and is cleared afterwards.
    QHDatabaseViewStore &store = QHDatabaseViewStore::shared();
    void SetUp() override { QHCollectionPath::setOverrideDocumentsDirectory(root.path()); }
    void TearDown() override { QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt); }
};

} // namespace

TEST(QHPropertyViewRenamePure, WhereAViewNamesAProperty)
{
    QHDatabaseView filtered = view("filtered");
    filtered.propertyFilterRules = { { "Status", QHPropertyFilterRule::Operator::is, "done" },
        { QString::fromUtf8("Caf\u00e9"), QHPropertyFilterRule::Operator::is, "x" } };
    // Case counts in a property's name, but the way an accent is encoded does not: the rule holds
    // é as one character, and the question asks with e and a combining accent.
    EXPECT_TRUE(filtered.usesProperty("Status"));
    EXPECT_FALSE(filtered.usesProperty("status"));
    EXPECT_TRUE(filtered.usesProperty(QString::fromUtf8("Cafe\u0301")));

    QHDatabaseView sorted = view("sorted", { column(Builtin::title) });
    sorted.sortColumn = "item:prop:Owner";
    sorted.groupByColumn = "built:title";
    EXPECT_TRUE(sorted.usesProperty("Owner"));
    // A rename yields a new view and leaves the original as it was. Only the sort key changes
    // here, since the grouping key names a built-in column.
    const QHDatabaseView lead = *sorted.renamingProperty("Owner", "Lead");
    EXPECT_EQ(lead.sortColumn, "item:prop:Lead");
    EXPECT_EQ(lead.groupByColumn, "built:title");
    // No view comes back when there is nothing to change, either because both names are equal or
    // because the old one is not used. Callers must check before dereferencing.
    EXPECT_FALSE(sorted.renamingProperty("Owner", "Owner"));
    EXPECT_FALSE(sorted.renamingProperty("Stage", "Phase"));

    QHDatabaseView items = view("items");
    items.itemFilterRules
        = QList<QHItemRule> { { QUuid::createUuid(), "attr:Phase", QHItemRule::Operator::equals, "x" },
              { QUuid::createUuid(), "prop:Phase", QHItemRule::Operator::equals, "y" } };
    EXPECT_TRUE(items.usesProperty("Phase"));
    const QHDatabaseView renamedItems = *items.renamingProperty("Phase", "Stage");
    EXPECT_EQ(renamedItems.itemFilterRules->at(0).fieldKey, "attr:Phase");
    EXPECT_EQ(renamedItems.itemFilterRules->at(1).fieldKey, "prop:Stage");
    // With the "prop:" rule gone only "attr:Phase" is left, and an item's attribute of the same
    // name is not the property.
    items.itemFilterRules->removeLast();
    EXPECT_FALSE(items.usesProperty("Phase"));

    // A formula can name a property as the operand of a date difference. The task list column next
    // to it names none.
    const Expr span = Expr::DateDifference { Expr::DateOperand::property("Start"), Expr::DateOperand::now(),
        Expr::DateUnit::weeks };
    QHDatabaseView formulas = view("formulas",
        { column(QHComputedColumn { QUuid::createUuid(), "Span", span }),
            column(QHComputedColumn { QUuid::createUuid(), "Tasks", Expr::TaskList {} }) });
    EXPECT_TRUE(formulas.usesProperty("Start"));
    const QHDatabaseView begin = *formulas.renamingProperty("Start", "Begin");
    EXPECT_EQ(std::get<QHComputedColumn>(begin.columns[0].kind).expression,
        Expr(Expr::DateDifference {
            Expr::DateOperand::property("Begin"), Expr::DateOperand::now(), Expr::DateUnit::weeks }));
}

TEST(QHPropertyViewRenamePure, ColumnsThatComeToNameOnePropertyAreCutToTheFirst)
{
    const QUuid stageID = QUuid::createUuid();
    const QUuid phaseID = QUuid::createUuid();
    QHDatabaseView v = view("stages",
        { column(Builtin::title), column(Column::UserProperty { "Stage" }, stageID),
            column(Column::UserProperty { "Phase" }, phaseID), column(QHItemField::property("Phase")),
            column(QHItemField::property("Stage")) });
    v.propertyFilterRules = { { "Phase", QHPropertyFilterRule::Operator::is, "a" },
        { "Stage", QHPropertyFilterRule::Operator::is, "a" } };

    // After the rename there are two page columns and two item columns called Stage. Each pair is
    // cut to its first, while a page column and an item column of one name stay side by side, so
    // five columns become three.
    const QHDatabaseView toStage = *v.renamingProperty("Phase", "Stage");
    EXPECT_EQ(sortKeys(toStage), (QStringList { "built:title", "prop:Stage", "item:prop:Stage" }));
    EXPECT_EQ(toStage.columns[1].id, stageID);
    // Only columns are cut. Both filter rules stay, though they now say the same.
    EXPECT_EQ(toStage.propertyFilterRules.size(), 2);
    EXPECT_EQ(toStage.propertyFilterRules[0].propertyName, "Stage");

    // Position decides which column survives, not who had the name before: the renamed column
    // stands first and keeps its id, and the one already called Phase goes.
    const QHDatabaseView toPhase = *v.renamingProperty("Stage", "Phase");
    EXPECT_EQ(sortKeys(toPhase), (QStringList { "built:title", "prop:Phase", "item:prop:Phase" }));
    EXPECT_EQ(toPhase.columns[1].id, stageID);
}

TEST_F(StoredViews, RenameInsideARunAndPutBackUnlessEditedOrGone)
{
    QHDatabaseView score = view("Scores", { column(Column::UserProperty { "Score" }) });
    score.columns.append(column(
        QHComputedColumn { QUuid::createUuid(), "Double", Expr::PropertyMath { "Score", Expr::MathOp::multiply, 2 } }));
    QHDatabaseView edited = view("Edited", { column(Column::UserProperty { "Score" }) });
    QHDatabaseView deleted = view("Deleted");
    deleted.sortColumn = "prop:Score";
    const QHDatabaseView other = view("Other", { column(Builtin::title) });
    for (const QHDatabaseView &v : { score, edited, deleted, other })
        store.save(v, false);
    // Taken before the rename, to show later that the file of a view not naming the property is
    // unchanged byte for byte.
    const QByteArray otherBytes = QHTest::readFile(store.fileURL(other.id));

    // The names come in order of creation. "Deleted" is found through its sort key alone, as it
    // has no columns.
    EXPECT_EQ(QHPropertyViewRename::viewsNaming("Score"), (QStringList { "Scores", "Edited", "Deleted" }));
    EXPECT_TRUE(QHPropertyViewRename::renameViews("Score", "Score").isEmpty());

    // Has to exist before the rename to catch what it posts. Within a run the rename posts no
    // change notice itself.
    QHTest::PostedNames posted;
    RecordingRun run;
    const auto changes = QHPropertyViewRename::renameViews("Score", "Points", &run);
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(run.recorded.size(), 3);
    EXPECT_EQ(posted.count(qhDatabaseViewsChanged), 0);
    const QHDatabaseView stored = *store.load(score.id);
    EXPECT_FALSE(stored.usesProperty("Score"));
    EXPECT_EQ(std::get<QHComputedColumn>(stored.columns[1].kind).expression,
        Expr(Expr::PropertyMath { "Points", Expr::MathOp::multiply, 2 }));
    EXPECT_EQ(QHTest::readFile(store.fileURL(other.id)), otherBytes);

    // This view already carries the new property name and now differs from what the rename wrote,
    // so putting back must leave it alone.
    QHDatabaseView edit = *store.load(edited.id);
    edit.name = "Edited since";
    store.save(edit, false);
    store.remove(deleted.id);
    // Of the three changes only the untouched view is restored. The edited one keeps its new name,
    // and the removed one is not created again.
    const QList<QHDatabaseView> back = QHPropertyViewRename::putBack(changes);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].id, score.id);
    EXPECT_TRUE(store.load(score.id)->usesProperty("Score"));
    EXPECT_EQ(store.load(edited.id)->name, "Edited since");
    EXPECT_FALSE(store.load(deleted.id));
}

TEST_F(StoredViews, AViewThatCannotBeSavedIsLoggedAndTheOthersStillChange)
{
    const QHDatabaseView first = view("First", { column(Column::UserProperty { "Phase" }) });
    const QHDatabaseView refused = view("Refused", { column(Column::UserProperty { "Phase" }) });
    store.save(first, false);
    store.save(refused, false);
    QHTest::LoggedLines log;
    RecordingRun run;
    // The refusal goes by path and is set before the rename. The error must not leave renameViews:
    // that view is logged and left out of the changes, and its file keeps the old name.
    run.refuse = store.fileURL(refused.id);
    const auto changes = QHPropertyViewRename::renameViews("Phase", "Stage", &run);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].after.name, "First");
    EXPECT_TRUE(store.load(refused.id)->usesProperty("Phase"));
    EXPECT_EQ(log.countMentioning({ "view Refused not renamed" }), 1);
}
