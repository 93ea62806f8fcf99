/*
 * Runs in-memory notes through the view executor and compares the group keys and note titles that
 * come out. Small helpers build the notes, the view and the context, so a test states just the
 * sort key, group key and values it cares about. Column keys are prefixed strings such as
 * "built:title", "prop:Score" or "comp:" plus an id, and the tests also cover keys that match no
 * column. The environment registered at namespace scope fixes the default locale before the first
 * test, because several expected orders depend on how text is collated.
 */
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "Quillhive/DatabaseViews/QHDatabaseViewExecutor.h"

#include "tests/DatabaseViews/QHGroupTitles.h"

#include <gtest/gtest.h>

namespace {

namespace Executor = QHDatabaseViewExecutor;
using Rule = QHPropertyFilterRule;
using Op = QHPropertyFilterRule::Operator;

// Every note gets a random id, so an expected order has to come from the sort key or from the
// list, not from the ids.
QHViewNote note(const QString &title, const QMap<QString, QString> &properties = {}, qint64 size = 0)
{
    QHViewNote n;
    n.id = QUuid::createUuid();
    n.title = title;
    n.userProperties = properties;
    n.size = size;
    return n;
}

// A missing sort key leaves the notes in list order, and a missing group key puts them all into
// one group; several tests rely on both.
QHDatabaseView view(std::optional<QString> sort, std::optional<QString> group = std::nullopt, bool ascending = true)
{
    QHDatabaseView v;
    v.id = QUuid::createUuid();
    v.columns = QHDatabaseView::defaultColumns();
    v.sortColumn = std::move(sort);
    v.groupByColumn = std::move(group);
    v.sortAscending = ascending;
    return v;
}

// Texts compare as an English reader orders them, whatever the machine's locale.
class EnglishOrder : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QLocale() copies the current default, so this must be read before setDefault replaces
        // it.
        previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(previous); }
    QLocale previous;
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// so that the registration runs during static initialisation, before the tests start.
const auto *const englishOrder = ::testing::AddGlobalTestEnvironment(new EnglishOrder);

// Property names in both sets are given in lower case: "score" here stands for the property stored
// as "Score".
QHDatabaseViewContext context(const QSet<QString> &multi = {}, const QSet<QString> &numbers = {})
{
    return { multi, numbers, QHQueryExecutor::Moment::current() };
}

QStringList keys(const QList<QHDatabaseGroup> &groups)
{
    QStringList result;
    for (const QHDatabaseGroup &group : groups)
        result.append(group.key);
    return result;
}

} // namespace

TEST(QHDatabaseViewExecutor, SizeAndWordCountBuckets)
{
    struct Case {
        qint64 size;
        char bucket;
    };
    // The limits are powers and multiples of 1024, and a limit belongs to the bucket above it: 10
    // * 1024 = 10240 is already in bucket 3, while 10239 is still in bucket 2. Only the leading
    // digit of the label is compared here.
    for (const Case &c : { Case { 1023, '1' }, Case { 1024, '2' }, Case { 10239, '2' }, Case { 10240, '3' },
             Case { 102399, '3' }, Case { 102400, '4' }, Case { 1048575, '4' }, Case { 1048576, '5' } })
        EXPECT_EQ(Executor::sizeBucket(c.size).at(0), QChar(c.bucket)) << c.size;
    EXPECT_EQ(Executor::sizeBucket(2000), "2. 1 \u2013 10 KB");
    struct Words {
        qint64 words;
        const char *label;
    };
    // The labels hold an en dash, so they are converted with fromUtf8 before the comparison.
    for (const Words &c : { Words { 99, "1. < 100 words" }, Words { 100, "2. 100 \u2013 999 words" },
             Words { 9999, "3. 1,000 \u2013 9,999 words" }, Words { 10000, "4. 10,000 words or more" } })
        EXPECT_EQ(Executor::wordCountBucket(c.words), QString::fromUtf8(c.label));

    // Grouped by size, sorted by title: the groups come as their first notes do.
    const QList<QHViewNote> notes { note("d", {}, 5000), note("a", {}, 2000000), note("c", {}, 10),
        note("b", {}, 3000) };
    // By title the order is a (2000000 bytes, bucket 5), b (3000, bucket 2), c (10, bucket 1), d
    // (5000, bucket 2). Note d joins the group that b opened, so it is listed before c.
    const auto groups = Executor::execute(view("built:title", "built:size"), notes, context());
    EXPECT_EQ(keys(groups), (QStringList { "5. > 1 MB", "2. 1 \u2013 10 KB", "1. < 1 KB" }));
    EXPECT_EQ(qhGroupTitles(groups), (QStringList { "a", "b", "d", "c" }));
    QList<QHViewNote> words { note("x"), note("y") };
    // The word count column takes its number from lineCount here: 20000 falls in the last bucket
    // and 5 in the first. With no sort key the groups keep list order.
    words[0].lineCount = 20000;
    words[1].lineCount = 5;
    EXPECT_EQ(keys(Executor::execute(view(std::nullopt, "built:wordCount"), words, context())),
        (QStringList { "4. 10,000 words or more", "1. < 100 words" }));
}

TEST(QHDatabaseViewExecutor, PropertySortsAndGroups)
{
    // The set mixes whole numbers, a decimal, a value that is no number and a note without the
    // property, to fix where each of them lands.
    const QList<QHViewNote> notes { note("ten", { { "Score", "10" } }), note("none"),
        note("nine", { { "Score", "9" } }), note("high", { { "Score", "high" } }),
        note("dec", { { "Score", "9.5" } }) };
    // A number property compares its numbers; the same values as text put 10 before 9.
    EXPECT_EQ(qhGroupTitles(Executor::execute(view("prop:Score"), notes, context({}, { "score" }))),
        (QStringList { "none", "nine", "dec", "ten", "high" }));
    EXPECT_EQ(qhGroupTitles(Executor::execute(view("prop:Score"), notes, context())),
        (QStringList { "none", "ten", "nine", "dec", "high" }));
    // Descending turns the whole order round, so the note without a value moves from first to last
    // and the text value from last to first.
    EXPECT_EQ(qhGroupTitles(Executor::execute(view("prop:Score", std::nullopt, false), notes, context({}, { "score" }))),
        (QStringList { "high", "ten", "dec", "nine", "none" }));
    // Notes 2 and 0 hold 9 and 10, so the number comparison gives -1. The same property under an
    // "item:" key does not order notes and compares as equal.
    EXPECT_EQ(Executor::compare(notes[2], notes[0], "prop:Score", view(std::nullopt), context({}, { "score" })), -1);
    EXPECT_EQ(Executor::compare(notes[2], notes[0], "item:prop:Score", view(std::nullopt), context()), 0);

    // Property groups do not follow the title sort as the size groups do. Sorted by title, "dec"
    // comes first and would open the list with 9.5, yet the keys are expected in text order with
    // the empty group last.
    const auto groups = Executor::execute(view("built:title", "prop:Score"), notes, context());
    EXPECT_EQ(keys(groups), (QStringList { "10", "9", "9.5", "high", "(empty)" }));

    const QList<QHViewNote> colours { note("red", { { "Colour", "red" } }), note("both", { { "Colour", "Red, blue" } }),
        note("blank") };
    // A note with several options stays in one group under its stored text; it is not repeated
    // under "red" and "blue".
    EXPECT_EQ(keys(Executor::execute(view(std::nullopt, "prop:Colour"), colours, context({ "colour" }))),
        (QStringList { "red", "Red, blue", "(empty)" }));
}

TEST(QHDatabaseViewExecutor, TitleTagAndFlagGroups)
{
    QList<QHViewNote> notes { note("épée"), note(""), note("apple"), note("Zed") };
    notes[0].isFavourite = true;
    notes[2].tags = { "work", "Alpha" };
    // The key is the first letter in upper case, or "#" for an empty title. É stands between A and
    // Z because of the English collation; by code point it would follow Z.
    const auto byTitle = Executor::execute(view("built:title", "built:title"), notes, context());
    EXPECT_EQ(keys(byTitle), (QStringList { "#", "A", "É", "Z" }));
    // The tags are joined in alphabetical order whatever order the note holds them in. The
    // untitled note sorts first by title, yet the group without tags comes last.
    EXPECT_EQ(keys(Executor::execute(view("built:title", "built:tags"), notes, context())),
        (QStringList { "Alpha, work", "(no tags)" }));
    EXPECT_EQ(keys(Executor::execute(view("built:title", "built:isFavourite"), notes, context())),
        (QStringList { "Favourite", "Not Favourite" }));
    EXPECT_EQ(keys(Executor::execute(view(std::nullopt, "built:activeTaskCount"), notes, context())),
        (QStringList { "No Active Tasks" }));
    // An item key has no meaning for notes, so all of them share one "(unknown)" group instead of
    // the view failing.
    EXPECT_EQ(
        keys(Executor::execute(view(std::nullopt, "item:built:due"), notes, context())), (QStringList { "(unknown)" }));
}

TEST(QHDatabaseViewExecutor, PropertyRules)
{
    const QSet<QString> multi { "colour" };
    struct Case {
        Op op;
        QString value;
        QString stored;
        bool colour; // the rule on the multi-select property
        bool holds;
    };
    // On a multi-select property, "is" compares the whole set of options, so "red" does not equal
    // "red, blue", and "contains" needs a complete option, so "blu" is not found. On plain text
    // "contains" accepts a part, as "ON" in "done". Number rules need the whole stored text to be
    // a number: "1e0" counts as 1, while " 7" and "7 apples" never match.
    for (const Case &c : {
             Case { Op::is, " red\t", "Red", true, true },
             Case { Op::is, "red", "red, blue", true, false },
             Case { Op::isNot, "red", "red, blue", true, true },
             Case { Op::contains, "BLUE", "red, blue", true, true },
             Case { Op::doesNotContain, "blu", "red, blue", true, true },
             Case { Op::isEmpty, "", "", true, true },
             Case { Op::greaterThan, "1", "5", true, false },
             Case { Op::is, "DONE", "done", false, true },
             Case { Op::contains, "ON", "done", false, true },
             Case { Op::greaterThan, "5", "7", false, true },
             Case { Op::greaterThan, "5", " 7", false, false },
             Case { Op::greaterThan, "5", "7 apples", false, false },
             Case { Op::lessThan, "5", "1e0", false, true },
             Case { Op::isNotEmpty, "", "", false, false },
         }) {
        // The multi set holds "colour", so the name chosen here decides which of the two
        // comparisons a case exercises.
        const QString name = c.colour ? "Colour" : "Status";
        EXPECT_EQ(Executor::matches({ name, c.op, c.value }, { { name, c.stored } }, multi), c.holds)
            << name.toStdString() << " " << int(c.op) << " " << c.value.toStdString() << " on "
            << c.stored.toStdString();
    }
    // The property name is matched with its case, although the value is not.
    EXPECT_FALSE(Executor::matches({ "status", Op::is, "done" }, { { "Status", "done" } }, {}));

    // Note rules first, then property rules, each joined by the view's combiner.
    auto a = QHNote::create("a");
    auto b = QHNote::create("b");
    b->setIsFavourite(true);
    QList<QHViewNote> notes { QHViewNote::from(a), QHViewNote::from(b) };
    notes[0].userProperties = { { "Status", "done" } };
    QHDatabaseView v = view(std::nullopt);
    v.filterCombiner = QHSavedQuery::Combiner::any;
    v.filterRules = { { QHQueryRule::Field::isFavourite, QHQueryRule::Operator::isTrue, {} } };
    v.propertyFilterRules = { { "Status", Op::is, "done" } };
    // The favourite rule keeps only b, and b has no Status, so the property rule drops it. "any"
    // joins the rules inside one list; a note must still pass both lists.
    EXPECT_EQ(qhGroupTitles(Executor::execute(v, notes, context())), QStringList());
    // With "any", b now passes because its missing Status counts as empty. Under "all" it fails
    // again on the first property rule.
    v.propertyFilterRules.append({ "Status", Op::isEmpty, "" });
    EXPECT_EQ(qhGroupTitles(Executor::execute(v, notes, context())), QStringList { "b" });
    v.filterCombiner = QHSavedQuery::Combiner::all;
    EXPECT_EQ(qhGroupTitles(Executor::execute(v, notes, context())), QStringList());
}

TEST(QHDatabaseViewExecutor, ComputedKeysAndEmptyResults)
{
    QHDatabaseView v = view(std::nullopt);
    const QHComputedColumn half { QUuid::createUuid(), "Half",
        QHComputedExpression::PropertyMath { "n", QHComputedExpression::MathOp::divide, 2 } };
    v.columns.append({ QUuid::createUuid(), half, std::nullopt });
    // QUuid prints lower case, so the upper-case id checks that a computed key finds its column
    // whatever the case.
    const QString key = "comp:" + half.id.toString(QUuid::WithoutBraces).toUpper();
    const QList<QHViewNote> notes { note("twenty", { { "n", "20" } }), note("none"), note("three", { { "n", "3" } }) };
    v.sortColumn = key;
    v.groupByColumn = key;
    const auto groups = Executor::execute(v, notes, context());
    // Half of 3 is 1.5 and half of 20 is 10, so the order is numeric. The note without a result
    // comes last in an ascending sort, whereas a missing plain property came first.
    EXPECT_EQ(qhGroupTitles(groups), (QStringList { "three", "twenty", "none" }));
    EXPECT_EQ(keys(groups), (QStringList { "1.50", "10", "\u2014" }));

    // The sort and group keys now name a column the view no longer has: the notes keep list order
    // and share one "(unknown)" group.
    v.columns.removeLast();
    EXPECT_EQ(qhGroupTitles(Executor::execute(v, notes, context())), (QStringList { "twenty", "none", "three" }));
    EXPECT_EQ(keys(Executor::execute(v, notes, context())), QStringList { "(unknown)" });

    // With no notes, an ungrouped view still yields one group with an empty key, while a grouped
    // view yields none. Code that takes the first group must allow for the second case.
    EXPECT_EQ(Executor::execute(view("built:title"), {}, context()).size(), 1);
    EXPECT_TRUE(Executor::execute(view("built:title"), {}, context()).first().key.isEmpty());
    EXPECT_TRUE(Executor::execute(view("built:title", "built:size"), {}, context()).isEmpty());
    EXPECT_EQ(Executor::noteCount(Executor::execute(view("built:title", "built:size"), notes, context())), 3);
}
