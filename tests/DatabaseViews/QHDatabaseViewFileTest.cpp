/*
 * Covers the JSON form of a database view, from single members up to a folder of view files. Most
 * tests start from a smallest readable object or a fixture, change one thing, and check whether
 * decoding still succeeds or what encoding produces. Others check which blank rules are dropped
 * before a view is applied and that the default columns are made once. The folder test redirects
 * the documents directory to a temporary one, so the shared store works on a copy of the fixtures.
 */
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHPlatform/QHJsonText.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Column = QHDatabaseColumn;
using Builtin = QHDatabaseColumn::BuiltInColumn;
using PropertyRule = QHPropertyFilterRule;
using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

QByteArray fixture(const QString &name)
{
    return QHTest::readFile(QHTest::fixturePath("DatabaseViews/views/" + name));
}

// Holds all the required members and nothing else, so removing one must make decoding fail, and
// inserting one replaces or adds exactly that value.
QJsonObject minimal()
{
    return QJsonDocument::fromJson(R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","name":"V",
        "createdDate":"2025-01-01T00:00:00Z","filterCombiner":"all","filterRules":[],
        "propertyFilterRules":[],"sortAscending":true,"columns":[]})")
        .object();
}

std::optional<QHDatabaseView> read(const QJsonObject &object)
{
    return QHDatabaseView::decoded(QJsonDocument(object).toJson());
}

// Lists the top-level member names in the order they were written. A line counts when a quote
// follows exactly four spaces, which leaves out nested members as they are indented further. For
// the line "name": "V" the text before the closing quote and colon is taken and its opening quote
// dropped, giving name.
QStringList members(const QByteArray &encoded)
{
    QStringList keys;
    for (const QByteArray &line : encoded.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (line.startsWith("    \"") && trimmed.contains("\":"))
            keys.append(QString::fromUtf8(trimmed.left(trimmed.indexOf("\":")).mid(1)));
    }
    return keys;
}

// The collection folder standing in for the active one, its views folder holding the fixture.
class ViewsFolder : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString views() const { return root.filePath(".dbviews"); }
    void SetUp() override { QHCollectionPath::setOverrideDocumentsDirectory(root.path()); }
    // The override is global to the process, so it has to be cleared or later tests would look in
    // a folder that is gone.
    void TearDown() override { QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt); }
    void copyFixture() const
    {
        QDir().mkpath(views());
        // The Hidden flag is needed for dot files, which QDirIterator otherwise skips.
        QDirIterator files(QHTest::fixturePath("DatabaseViews/views"), QDir::Files | QDir::Hidden);
        while (files.hasNext()) {
            const QString path = files.next();
            // A failed ASSERT returns from this helper only; the calling test goes on with an
            // incomplete folder.
            ASSERT_TRUE(QFile::copy(path, views() + u'/' + QFileInfo(path).fileName()));
        }
    }
};

} // namespace

TEST(QHDatabaseView, EveryFixtureViewRoundTripsToEqualValuesWithMembersInNameOrder)
{
    for (const QString name :
        { "3F2504E0-4F89-11D3-9A0C-0305E82C3301.json", "6B29FC40-CA47-1067-B31D-00DD010662DA.json" }) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QHDatabaseView> view = QHDatabaseView::decoded(fixture(name));
        ASSERT_TRUE(view);
        const QByteArray written = view->encoded();
        // The view is decoded from its own output and compared value by value, so a member lost in
        // either direction shows up.
        const std::optional<QHDatabaseView> again = QHDatabaseView::decoded(written);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->columns, view->columns);
        EXPECT_EQ(again->filterRules, view->filterRules);
        EXPECT_EQ(again->propertyFilterRules, view->propertyFilterRules);
        EXPECT_EQ(again->itemFilterRules, view->itemFilterRules);
        EXPECT_EQ(again->taskGroup, view->taskGroup);
        EXPECT_EQ(again->createdDate, view->createdDate);
        EXPECT_EQ(again->sortColumn, view->sortColumn);
        EXPECT_EQ(again->groupByColumn, view->groupByColumn);
        // Encoding the decoded copy must give the same bytes, so loading and saving an unchanged
        // view leaves the file content as it was.
        EXPECT_EQ(again->encoded(), written);
        QStringList keys = members(written);
        QStringList sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(keys, sorted);
        // Members the decoder does not know are not carried into the output, and optional members
        // without a value are left out rather than written as null.
        EXPECT_FALSE(written.contains("futureMember"));
        EXPECT_FALSE(written.contains("null"));
    }
    // Dereferenced without a check, because the loop above has already asserted that both fixtures
    // decode.
    const QHDatabaseView notes = *QHDatabaseView::decoded(fixture("3F2504E0-4F89-11D3-9A0C-0305E82C3301.json"));
    EXPECT_EQ(notes.columns.size(), 14);
    EXPECT_EQ(notes.columns.at(0).width, 300.0);
    EXPECT_FALSE(notes.columns.at(1).width);
    // The prefix of a computed column's key tells the two kinds of view apart: "comp:" for notes
    // and, further down, "item:computed:" for items.
    EXPECT_EQ(notes.columns.at(3).sortKey(), "comp:10000000-0000-4000-8000-000000000001");
    EXPECT_EQ(notes.columns.at(3).headerLabel(), "Due");
    EXPECT_EQ(notes.columns.at(2).headerLabel(), "Status");
    EXPECT_EQ(notes.columns.at(1).headerLabel(), "Favourite");
    EXPECT_FALSE(notes.source);
    const QHDatabaseView items = *QHDatabaseView::decoded(fixture("6B29FC40-CA47-1067-B31D-00DD010662DA.json"));
    EXPECT_EQ(items.source, QHItemSource::both);
    EXPECT_EQ(items.createdDate, QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC));
    EXPECT_FALSE(items.groupByColumn);
    EXPECT_FALSE(items.taskGroup);
    EXPECT_EQ(items.columns.at(1).sortKey(), "item:prop:Owner");
    EXPECT_EQ(items.columns.at(2).headerLabel(), "phase");
    EXPECT_EQ(items.columns.at(3).sortKey(), "item:computed:40000000-0000-4000-8000-000000000001");
    // Goes through encode, decode and encode once more, so "depth" must survive both passes.
    EXPECT_TRUE(QHDatabaseView::decoded(items.encoded())->encoded().contains("\"depth\""));
}

TEST(QHDatabaseView, RequiredMembersOptionalMembersAndFileFaults)
{
    // The unchanged object has to read first; otherwise the failures below would prove nothing
    // about the removed member.
    ASSERT_TRUE(read(minimal()));
    for (const char *required : { "id", "name", "createdDate", "propertyFilterRules", "filterCombiner", "filterRules",
             "columns", "sortAscending" }) {
        QJsonObject object = minimal();
        object.remove(QLatin1StringView(required));
        EXPECT_FALSE(read(object)) << required;
    }
    struct Case {
        const char *member;
        QJsonValue value;
        bool reads;
    };
    // The kind has an unknown member, "note", beside "builtIn". It is ignored and the column still
    // reads, unlike a kind with two known members, which is refused below.
    const QJsonValue column = QJsonDocument::fromJson(
        R"({"id":"30000000-0000-4000-8000-000000000001","kind":{"builtIn":{"_0":"size"},"note":{"x":1}}})")
                                  .object();
    // A null sort column reads like a missing one. A single bad column or property rule refuses
    // the whole view instead of being skipped. Dates must be whole seconds with T and Z, so both
    // "00:00:00.5Z" and a form with a space fail.
    for (const Case &c :
        {
            Case { "createdDate", "2025-01-01T00:00:00.5Z", false },
            Case { "createdDate", "2025-01-01 00:00:00", false },
            Case { "filterCombiner", "most", false },
            Case { "source", "bikeRows", true },
            Case { "source", "sheets", false },
            Case { "sortColumn", QJsonValue::Null, true },
            Case { "columns", QJsonArray { column }, true },
            Case { "columns",
                QJsonArray { QJsonDocument::fromJson(R"({"id":"30000000-0000-4000-8000-000000000001",
                 "kind":{"builtIn":{"_0":"size"},"userProperty":{"name":"x"}}})")
                                 .object() },
                false },
            Case { "columns",
                QJsonArray { QJsonDocument::fromJson(R"({"id":"30000000-0000-4000-8000-000000000001",
                 "kind":{"builtIn":{"_0":"pages"}}})")
                                 .object() },
                false },
            Case { "columns",
                QJsonArray { QJsonDocument::fromJson(R"({"id":"30000000-0000-4000-8000-000000000001",
                 "kind":{"userProperty":{}}})")
                                 .object() },
                false },
            Case { "propertyFilterRules",
                QJsonArray { QJsonDocument::fromJson(R"({"propertyName":"a","op":"startsWith","value":""})").object() },
                false },
        }) {
        QJsonObject object = minimal();
        object.insert(QLatin1StringView(c.member), c.value);
        EXPECT_EQ(read(object).has_value(), c.reads) << c.member << " " << QJsonDocument(object).toJson().toStdString();
    }
    for (const QString name : { "no-columns.json", "future-kind.json", "fractional-seconds.json" })
        EXPECT_FALSE(QHDatabaseView::decoded(fixture(name))) << name.toStdString();
}

TEST(QHDatabaseView, ANumberThatIsNotFiniteFailsTheEncoding)
{
    QHDatabaseView view = *read(minimal());
    // JSON has no notation for infinity or NaN, so encoding throws instead of writing a file that
    // would not give the same value back. The width is checked here and the number inside a
    // computed expression below.
    view.columns = { { QUuid::createUuid(), Builtin::title, std::numeric_limits<double>::infinity() } };
    EXPECT_THROW(view.encoded(), QHJsonCodingError);
    view.columns = { { QUuid::createUuid(),
        QHComputedColumn { QUuid::createUuid(), "x",
            QHComputedExpression::PropertyMath { "a", QHComputedExpression::MathOp::add, std::nan("") } },
        std::nullopt } };
    EXPECT_THROW(view.encoded(), QHJsonCodingError);
}

TEST(QHDatabaseView, BlankRulesGoBeforeTheViewIsApplied)
{
    struct Case {
        PropertyRule::Operator op;
        QString value;
        bool blank;
    };
    // A rule is blank when its operator needs a value and the value is only spaces or tabs; a
    // newline alone still counts as a value. "Is" and "is not" are kept with an empty value
    // because comparing with nothing is meaningful, and the two emptiness operators take no value
    // at all.
    for (const Case &c : {
             Case { PropertyRule::Operator::contains, "   ", true },
             Case { PropertyRule::Operator::lessThan, "\t", true },
             Case { PropertyRule::Operator::contains, "\n", false },
             Case { PropertyRule::Operator::is, "", false },
             Case { PropertyRule::Operator::isNot, "", false },
             Case { PropertyRule::Operator::isEmpty, "", false },
             Case { PropertyRule::Operator::isNotEmpty, "  ", false },
         })
        EXPECT_EQ((PropertyRule { "p", c.op, c.value }.isBlank()), c.blank) << int(c.op);

    QHDatabaseView view = *read(minimal());
    // Only the tag rule is blank. The other two have an empty value as well but must be kept.
    view.filterRules = { { Field::tag, Operator::contains, "" }, { Field::isFavourite, Operator::contains, "" },
        { Field::dateModified, Operator::withinLastDays, "" } };
    view.propertyFilterRules
        = { { "a", PropertyRule::Operator::contains, "  " }, { "b", PropertyRule::Operator::is, "" } };
    // Item rules are passed through untouched, even with an empty value.
    view.itemFilterRules = QList<QHItemRule> { { QUuid::createUuid(), "prop:x", QHItemRule::Operator::contains, "" } };
    // The group's only rule is blank, so the group itself has to disappear rather than stay behind
    // empty.
    view.taskGroup = QHTaskRuleGroup { { { Field::taskContext, Operator::is, " " } } };
    const QHDatabaseView kept = view.withoutBlankRules();
    EXPECT_EQ(kept.filterRules, (QList<QHQueryRule> { view.filterRules.at(1), view.filterRules.at(2) }));
    EXPECT_EQ(kept.propertyFilterRules, QList<PropertyRule> { view.propertyFilterRules.at(1) });
    EXPECT_EQ(kept.itemFilterRules, view.itemFilterRules);
    EXPECT_FALSE(kept.taskGroup);
    // A group that was empty from the start is dropped too.
    view.taskGroup = QHTaskRuleGroup {};
    EXPECT_FALSE(view.withoutBlankRules().taskGroup);
}

TEST(QHDatabaseView, DefaultColumnsAreMadeOncePerRun)
{
    const QList<Column> &first = QHDatabaseView::defaultColumns();
    // The addresses are compared, not the contents: both calls return the same list, so the ids of
    // the default columns stay the same between calls.
    EXPECT_EQ(&first, &QHDatabaseView::defaultColumns());
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first.at(0).width, 300.0);
    EXPECT_EQ(first.at(4).sortKey(), "built:wordCount");
    const QList<Column> &bike = QHDatabaseView::defaultBikeColumns();
    ASSERT_EQ(bike.size(), 6);
    EXPECT_EQ(bike.at(5).sortKey(), "item:built:context");
    EXPECT_EQ(bike.at(0).headerLabel(), "Row");
}

TEST_F(ViewsFolder, LoadAllReturnsTheReadableViewsOldestFirstAndTrashesTheFork)
{
    copyFixture();
    const QList<QHDatabaseView> loaded = QHDatabaseViewStore::shared().loadAll();
    QStringList names;
    for (const QHDatabaseView &view : loaded)
        names.append(view.name);
    // The names follow the creation dates, oldest first. Files that do not read are left out
    // without failing the load.
    EXPECT_EQ(names, (QStringList { "Outline rows", "Project notes", "Kept twin" }));
    // Of the two files for the same id, the one with the plain name stays and the conflicted copy
    // goes.
    EXPECT_TRUE(QFileInfo::exists(views() + "/0B1E6679-7425-40DE-944B-E07FC1F90AE7.json"));
    EXPECT_FALSE(QFileInfo::exists(views() + "/0B1E6679-7425-40DE-944B-E07FC1F90AE7 (conflicted copy).json"));
    // The copy must turn up in the trash under the test's home folder, so it is moved and not
    // erased. Matching part of the name also works if the trash adds a suffix.
    EXPECT_FALSE(QDir(QHTest::homeDir() + "/.local/share/Trash/files").entryList().filter("conflicted copy").isEmpty());
    // Files that are not readable views are ignored but never removed; they may be the user's own.
    EXPECT_TRUE(QFileInfo::exists(views() + "/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(views() + "/no-columns.json"));
}
