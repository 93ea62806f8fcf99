/*
 * Splits typed search text into plain words, tag values and three flags, then holds the result
 * against notes. The first test compares whole parsed values. The second builds notes, tags and
 * tasks and follows the two steps of a match: tagRules turns the typed tags into rules by the tags
 * already known, and qualifiersMatch needs those rules handed back to it with the note.
 */
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Search/QHParsedSearchQuery.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

namespace {

// The arguments follow the order in which the query is filled. The last three are all bool, so a
// swapped pair would still compile.
QHParsedSearchQuery parsed(const QString &text, const QStringList &tags = {}, bool tasks = false,
    bool favourite = false, bool overdue = false)
{
    return { text, tags, tasks, favourite, overdue };
}

} // namespace

TEST(QHParsedSearchQuery, SplitsWordsFromQualifiers)
{
    // Keywords ignore case, while tag values keep theirs and repeats stay, as in "a", "a". The
    // words left over are joined by one space, so the first row gives "meeting notes". A tag with
    // nothing left after cleaning is dropped, and a line break inside a word does not split it.
    const std::pair<QString, QHParsedSearchQuery> cases[] = {
        { "meeting tag:Work  IS:Overdue notes", parsed("meeting notes", { "Work" }, false, false, true) },
        { "tag: plan", parsed("plan") },
        { "tag:## tag:\"/\"", parsed("") },
        { "TAG:Projects/Alpha", parsed("", { "Projects/Alpha" }) },
        { "has:task hasTasks", parsed("has:task hasTasks") },
        { "HAS:TASKS is:favorite is:favourite has:tasks", parsed("", {}, true, true) },
        { "tag:a tag:#a x\u00a0y", parsed("x y", { "a", "a" }) },
        { "line\nbreak\tword", parsed("line\nbreak word") },
        { "   ", parsed("") },
    };
    for (const auto &[text, query] : cases)
        EXPECT_EQ(QHParsedSearchQuery::parse(text), query) << text.toStdString();
    EXPECT_TRUE(QHParsedSearchQuery::parse("   ").isEmpty());
    const QHParsedSearchQuery words = QHParsedSearchQuery::parse("just words");
    EXPECT_FALSE(words.hasQualifiers());
    EXPECT_FALSE(words.isEmpty());
    EXPECT_TRUE(QHParsedSearchQuery::parse("is:overdue").hasQualifiers());
}

TEST(QHParsedSearchQuery, QualifiersMatchEveryRuleAndFlag)
{
    QHScopedTimeZone zone(qhFarWestZone);
    // Owners of notes, tags and tasks in one list, which keeps them alive until the test ends.
    QList<std::shared_ptr<void>> kept;
    const auto note = [&](const QStringList &tags) {
        auto made = QHNote::create("n");
        kept.append(made);
        for (const QString &text : tags) {
            auto tag = QHTag::create(text);
            kept.append(tag);
            made->addTag(tag);
        }
        return made;
    };
    const QStringList known { "work/projects", "urgent", "workshop" };
    const QHParsedSearchQuery both = QHParsedSearchQuery::parse("tag:work tag:urgent");
    // There is one rule for each typed tag, in order. The known "work/projects" lies below work,
    // which makes the first rule a path and later shuts out "workshop".
    const QList<QHSearchTagRule> rules = both.tagRules(known);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].mode(), QHSearchTagRule::Mode::path);
    EXPECT_TRUE(both.qualifiersMatch(*note({ "work/projects", "Urgent" }), rules));
    EXPECT_FALSE(both.qualifiersMatch(*note({ "work/projects" }), rules));
    EXPECT_FALSE(both.qualifiersMatch(*note({ "workshop", "urgent" }), rules));
    EXPECT_FALSE(both.qualifiersMatch(*note({}), rules));
    // Without work or a tag below it the rule is a prefix, and workshop passes.
    const QHParsedSearchQuery work = QHParsedSearchQuery::parse("tag:work");
    EXPECT_TRUE(work.qualifiersMatch(*note({ "workshop" }), work.tagRules(QStringList { "workshop" })));

    auto flagged = note({});
    const QHParsedSearchQuery flags = QHParsedSearchQuery::parse("has:tasks is:favourite is:overdue");
    EXPECT_FALSE(flags.qualifiersMatch(*flagged, {}));
    flagged->setHasActiveTasks(true);
    flagged->setActiveTaskCount(1);
    flagged->setIsFavourite(true);
    auto task = QHTask::create(QUuid::createUuid(), "t", 0);
    kept.append(task);
    task->setStatusRaw(0);
    // Three days is more than any time zone offset, so the zone cannot change the outcome.
    task->setDateDue(QDateTime::currentDateTimeUtc().addDays(3));
    task->setNote(flagged);
    // An open task due in the future is no overdue one.
    EXPECT_FALSE(flags.qualifiersMatch(*flagged, {}));
    // Only the due date changes here, so the overdue flag alone turns the answer.
    task->setDateDue(QDateTime::currentDateTimeUtc().addDays(-3));
    EXPECT_TRUE(flags.qualifiersMatch(*flagged, {}));
    EXPECT_TRUE(QHParsedSearchQuery::parse("has:tasks").qualifiersMatch(*flagged, {}));
}
