// A saved note's link rows kept in step with its body: one row per reference and input set, the
// line of each link on its first row, titles looked up only for rows made now, and the outcome
// that tells the rest of the application which notes' incoming links changed.

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "tests/Index/QHIndexTestStore.h"

#include <algorithm>

namespace {

using Change = QHLinkRows::Change;

// Each test makes its own fixture and so its own store. The source is the note whose rows are
// synced, and other notes serve as link targets.
struct LinkRowsTest {
    // The order of these members matters: the context is made from the store, and source calls
    // addNote, which already uses the context.
    QHIndexTestStore store;
    std::unique_ptr<QHModelContext> context = store.context();
    std::shared_ptr<QHNote> source = addNote(QStringLiteral("Source"));

    // Saves at once, so the note is in the store before a later sync looks up its title.
    std::shared_ptr<QHNote> addNote(const QString &title)
    {
        auto note = QHNote::create(title);
        context->insert(note);
        context->save();
        return note;
    }
    // Makes a row directly, without going through sync, so a test can start from a state such as
    // several rows for one reference.
    std::shared_ptr<QHBackLink> addRow(const QString &reference, const std::optional<QUuid> &target,
        const QString &line = {}, qint64 index = 0)
    {
        auto row = QHBackLink::create(line, index, target, reference);
        // Ties the row to the note that sync works on.
        row->setNote(source);
        context->insert(row);
        context->save();
        return row;
    }
    // Saves after the sync, because rows() and rowCount() read through a new context and would
    // otherwise not see the change. The outcome is the one sync gave before the save.
    QHLinkRows::Outcome sync(const QString &body, const QSet<QString> &dateRefs, const QSet<QString> &links,
        bool retryUnresolved = false)
    {
        QHLinkRows::Outcome outcome = QHLinkRows::sync(source, body, dateRefs, links, *context, retryUnresolved);
        context->save();
        return outcome;
    }
    // The source's rows of the reference, saved, resolved ones first.
    QList<std::shared_ptr<QHBackLink>> rows(const QString &reference) const
    {
        // A new context reads what was saved and not the objects that the test's context still
        // holds.
        auto fresh = store.context();
        QHFetchDescriptor<QHBackLink> descriptor;
        // The reference is the only condition, which is enough because the fixture makes rows for
        // no note but the source.
        descriptor.predicate = QHPredicate::equal(QStringLiteral("targetNoteReference"), reference);
        QList<std::shared_ptr<QHBackLink>> found = fresh->fetch(descriptor);
        // Comparing the two flags with ">" puts true before false, so rows[0] is a resolved row if
        // there is one. The tests rely on that.
        std::stable_sort(found.begin(), found.end(),
            [](const auto &a, const auto &b) { return a->targetNoteID().has_value() > b->targetNoteID().has_value(); });
        return found;
    }
    // Counts the rows of the whole store, whatever their reference.
    qint64 rowCount() const { return store.context()->fetchCount<QHBackLink>(); }
};

} // namespace

TEST(QHLinkRowsSync, NothingToLinkChangesNothing)
{
    LinkRowsTest test;
    const QHLinkRows::Outcome outcome = test.sync(QStringLiteral("Plain words.\n"), {}, {});
    EXPECT_EQ(outcome.change, Change::none);
    EXPECT_TRUE(outcome.targets.isEmpty());
    EXPECT_EQ(test.rowCount(), 0);
}

TEST(QHLinkRowsSync, NewLinksResolveInAnyLetterCaseAndCarryTheirFirstLine)
{
    LinkRowsTest test;
    const auto plan = test.addNote(QStringLiteral("Plan"));
    const auto cafe = test.addNote(QStringLiteral("Caf\u00E9"));
    const QString body
        = QStringLiteral("Intro\r\n  See [[plan]] today  \nagain [[plan]]\n[[CAFE\u0301]]\n[[Nowhere]]");
    const QSet<QString> links { QStringLiteral("plan"), QStringLiteral("CAFE\u0301"), QStringLiteral("Nowhere") };
    const QHLinkRows::Outcome outcome = test.sync(body, {}, links);
    EXPECT_EQ(outcome.change, Change::links);
    // An unresolved link makes a row but adds nothing here, so three references give two targets.
    EXPECT_EQ(outcome.targets, (QSet<QUuid> { plan->id(), cafe->id() }));
    // Another case and the decomposed accent are the composed title's key.
    const auto cafeRows = test.rows(QStringLiteral("CAFE\u0301"));
    ASSERT_EQ(cafeRows.size(), 1);
    EXPECT_EQ(cafeRows[0]->targetNoteID(), cafe->id());

    const auto planRows = test.rows(QStringLiteral("plan"));
    ASSERT_EQ(planRows.size(), 1);
    EXPECT_EQ(planRows[0]->targetNoteID(), plan->id());
    // The line is stored without the white space around it.
    EXPECT_EQ(planRows[0]->sourceParagraph(), QStringLiteral("See [[plan]] today"));
    EXPECT_EQ(planRows[0]->sourceParagraphIndex(), 1);
    // A link on the last line without a line break is found; one that names no note has no target.
    const auto nowhere = test.rows(QStringLiteral("Nowhere"));
    ASSERT_EQ(nowhere.size(), 1);
    EXPECT_FALSE(nowhere[0]->targetNoteID());
    EXPECT_EQ(nowhere[0]->sourceParagraphIndex(), 4);

    // The same text again touches nothing.
    EXPECT_EQ(test.sync(body, {}, links).change, Change::none);
}

// A link names its note by the text before "|" and "#"; the rows come from the note's text as a
// saved note's do, through the extractor.
TEST(QHLinkRowsSync, AliasedAndHeadingLinksRowTheNoteTheyName)
{
    LinkRowsTest test;
    const auto plan = test.addNote(QStringLiteral("Plan"));
    const auto ideas = test.addNote(QStringLiteral("Ideas"));
    const QString body = QStringLiteral(
        "Intro\nSee [[Plan|the plan]] first\nand [[Ideas#Goals]], [[#Local]]\n[[Missing#Dates|later]]\n[[ Plan ]]");
    // The extractor has already cut the alias and heading away. "[[ Plan ]]" is trimmed to the
    // same name as the first link, and "[[#Local]]" has no target, so five links give three
    // references.
    const QHTagExtractor::ExtractionResult extracted = QHTagExtractor::extract(body);
    EXPECT_EQ(extracted.backlinks,
        (QSet<QString> { QStringLiteral("Plan"), QStringLiteral("Ideas"), QStringLiteral("Missing") }));
    const QHLinkRows::Outcome outcome = test.sync(body, extracted.dateRefs, extracted.backlinks);
    EXPECT_EQ(outcome.change, Change::links);
    EXPECT_EQ(outcome.targets, (QSet<QUuid> { plan->id(), ideas->id() }));

    const struct {
        QString reference;
        std::optional<QUuid> target;
        QString line;
        qint64 index;
    } expected[] = {
        { QStringLiteral("Plan"), plan->id(), QStringLiteral("See [[Plan|the plan]] first"), 1 },
        { QStringLiteral("Ideas"), ideas->id(), QStringLiteral("and [[Ideas#Goals]], [[#Local]]"), 2 },
        { QStringLiteral("Missing"), std::nullopt, QStringLiteral("[[Missing#Dates|later]]"), 3 },
    };
    for (const auto &row : expected) {
        SCOPED_TRACE(row.reference.toStdString());
        const auto rows = test.rows(row.reference);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]->targetNoteID(), row.target);
        EXPECT_EQ(rows[0]->sourceParagraph(), row.line);
        EXPECT_EQ(rows[0]->sourceParagraphIndex(), row.index);
    }
    // The two links to "Plan" share one row, so the count is three.
    EXPECT_EQ(test.rowCount(), 3) << "a link to a heading of the note itself names no note";
    // The keys are in lower case, unlike the references passed in, and "Missing" is left out
    // because no note has that title.
    EXPECT_EQ(QHTitleIndex::linkTargetIDs(extracted.backlinks, *test.context, 25),
        (QHash<QString, QUuid> { { QStringLiteral("plan"), plan->id() }, { QStringLiteral("ideas"), ideas->id() } }));
}

TEST(QHLinkRowsSync, ADateAndLinkReferenceGetsTwoRowsOnlyTheFirstWithLineAndTarget)
{
    LinkRowsTest test;
    const auto daily = test.addNote(QStringLiteral("20260105"));
    // The same reference stands in both sets and gets a row for each: one as a date and one as a
    // link.
    const QHLinkRows::Outcome outcome
        = test.sync(QStringLiteral("Met on [[20260105]]\n"), { QStringLiteral("20260105") }, { QStringLiteral("20260105") });
    EXPECT_EQ(outcome.change, Change::links);
    const auto rows = test.rows(QStringLiteral("20260105"));
    ASSERT_EQ(rows.size(), 2);
    // rows() puts the resolved row first, so rows[0] is the link and rows[1] the date.
    EXPECT_EQ(rows[0]->targetNoteID(), daily->id());
    EXPECT_EQ(rows[0]->sourceParagraph(), QStringLiteral("Met on [[20260105]]"));
    EXPECT_FALSE(rows[1]->targetNoteID());
    EXPECT_TRUE(rows[1]->sourceParagraph().isEmpty());
    EXPECT_EQ(rows[1]->sourceParagraphIndex(), 0);

    // A date reference alone never gets a line or a target, whatever the text holds.
    LinkRowsTest dateOnly;
    // The note exists, so a missing target below comes from the reference being a date, not from a
    // failed lookup.
    dateOnly.addNote(QStringLiteral("20260105"));
    dateOnly.sync(QStringLiteral("[[20260105]]\n"), { QStringLiteral("20260105") }, {});
    const auto dated = dateOnly.rows(QStringLiteral("20260105"));
    ASSERT_EQ(dated.size(), 1);
    EXPECT_FALSE(dated[0]->targetNoteID());
    EXPECT_TRUE(dated[0]->sourceParagraph().isEmpty());
}

TEST(QHLinkRowsSync, SurplusRowsGoResolvedFirstKeptAndRemovedLinksReportTheirTargets)
{
    LinkRowsTest test;
    const auto plan = test.addNote(QStringLiteral("Plan"));
    const auto gone = test.addNote(QStringLiteral("Gone"));
    // Three rows stand for "Plan" where one is wanted. The resolved one is added second, so
    // keeping simply the first or the last would lose the target.
    test.addRow(QStringLiteral("Plan"), std::nullopt);
    test.addRow(QStringLiteral("Plan"), plan->id(), QStringLiteral("[[Plan]]"), 0);
    test.addRow(QStringLiteral("Plan"), std::nullopt);
    test.addRow(QStringLiteral("Gone"), gone->id(), QStringLiteral("[[Gone]]"), 1);

    const QHLinkRows::Outcome outcome = test.sync(QStringLiteral("[[Plan]]\n"), {}, { QStringLiteral("Plan") });
    EXPECT_EQ(outcome.change, Change::links);
    // Removing the two unresolved surplus rows reports nothing, and "Plan" keeps its resolved row,
    // so the target of the removed link is the only one named.
    EXPECT_EQ(outcome.targets, QSet<QUuid> { gone->id() });
    const auto kept = test.rows(QStringLiteral("Plan"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0]->targetNoteID(), plan->id());
    EXPECT_TRUE(test.rows(QStringLiteral("Gone")).isEmpty());
}

TEST(QHLinkRowsSync, WordsAroundALinkChangeItsLineOnly)
{
    LinkRowsTest test;
    const auto plan = test.addNote(QStringLiteral("Plan"));
    test.sync(QStringLiteral("See [[Plan]]\n"), {}, { QStringLiteral("Plan") });

    // The reference set is the same as before, so the row stays and only its line moves from 0 to
    // 1. The target is still reported, because the line shown for its incoming link has changed.
    QHLinkRows::Outcome outcome = test.sync(QStringLiteral("First\nNow see [[Plan]] soon\n"), {}, { QStringLiteral("Plan") });
    EXPECT_EQ(outcome.change, Change::lines);
    EXPECT_EQ(outcome.targets, QSet<QUuid> { plan->id() });
    EXPECT_EQ(test.rows(QStringLiteral("Plan"))[0]->sourceParagraphIndex(), 1);

    // A line that shows the link in another letter case is no line of it: the text goes, the
    // number stays.
    outcome = test.sync(QStringLiteral("First\nsee [[plan]]\n"), {}, { QStringLiteral("Plan") });
    // Finding the line is case-sensitive, while finding the note by title is not, so "[[plan]]"
    // gives no line for the reference "Plan".
    EXPECT_EQ(outcome.change, Change::lines);
    const auto row = test.rows(QStringLiteral("Plan"))[0];
    EXPECT_TRUE(row->sourceParagraph().isEmpty());
    EXPECT_EQ(row->sourceParagraphIndex(), 1);
}

TEST(QHLinkRowsSync, UnresolvedLinksAreLookedUpAgainOnlyWhenAsked)
{
    LinkRowsTest test;
    const QString body = QStringLiteral("[[Later]]\n");
    // No note has this title yet, so the row is made without a target.
    test.sync(body, {}, { QStringLiteral("Later") });
    const auto later = test.addNote(QStringLiteral("Later"));

    // The note now exists, but an existing row is not looked up again by default, so nothing
    // changes.
    EXPECT_EQ(test.sync(body, {}, { QStringLiteral("Later") }).change, Change::none);
    EXPECT_FALSE(test.rows(QStringLiteral("Later"))[0]->targetNoteID());

    // With the retry the old row gains its target, which counts as a change of links and not of
    // lines.
    const QHLinkRows::Outcome outcome = test.sync(body, {}, { QStringLiteral("Later") }, true);
    EXPECT_EQ(outcome.change, Change::links);
    EXPECT_EQ(outcome.targets, QSet<QUuid> { later->id() });
    EXPECT_EQ(test.rows(QStringLiteral("Later"))[0]->targetNoteID(), later->id());
}

// A link's line is the first that holds it, counted with CR, LF and CR LF each ending a line;
// "[[T|shown]]" and "[[T#H]]" are links to T.
TEST(QHLinkRowsContextLines, TheFirstLineHoldingTheLinkByEveryLineBreak)
{
    const struct {
        const char *name;
        QString body;
        // The line and its number, or none.
        std::optional<QHLinkRows::ContextLine> line;
    } cases[] = {
        { "CR LF", QStringLiteral("a\r\n[[Plan]]"), QHLinkRows::ContextLine { QStringLiteral("[[Plan]]"), 1 } },
        { "lone CR", QStringLiteral("a\r[[Plan]]"), QHLinkRows::ContextLine { QStringLiteral("[[Plan]]"), 1 } },
        { "empty line between", QStringLiteral("a\r\n\r\n[[Plan]]"),
            QHLinkRows::ContextLine { QStringLiteral("[[Plan]]"), 2 } },
        { "LF CR", QStringLiteral("a\n\r[[Plan]]\n"), QHLinkRows::ContextLine { QStringLiteral("[[Plan]]"), 2 } },
        { "trimmed", QStringLiteral("a\n  see [[Plan]] now \t\r\nc"),
            QHLinkRows::ContextLine { QStringLiteral("see [[Plan]] now"), 1 } },
        { "first of two", QStringLiteral("x [[Plan]]\n\n\ny [[Plan]]"),
            QHLinkRows::ContextLine { QStringLiteral("x [[Plan]]"), 0 } },
        { "aliased", QStringLiteral("a\nsee [[Plan|the plan]]\n"),
            QHLinkRows::ContextLine { QStringLiteral("see [[Plan|the plan]]"), 1 } },
        { "to a heading", QStringLiteral("[[Planning]]\r[[Plan#Goals]] x"),
            QHLinkRows::ContextLine { QStringLiteral("[[Plan#Goals]] x"), 1 } },
        { "heading and alias", QStringLiteral("[[Plan#Goals|goals]]"),
            QHLinkRows::ContextLine { QStringLiteral("[[Plan#Goals|goals]]"), 0 } },
        { "case matters", QStringLiteral("[[plan]]"), std::nullopt },
        { "other target, same alias", QStringLiteral("[[Other|Plan]]"), std::nullopt },
        { "split by a CR", QStringLiteral("[[Pl\ran]] [[Plan"), std::nullopt },
        { "absent", QString(), std::nullopt },
    };
    for (const auto &c : cases) {
        // "Other" is asked for too, so that "[[Other|Plan]]" has a wanted target and must still
        // not turn up under "Plan", which is only its alias.
        const QHash<QString, QHLinkRows::ContextLine> lines
            = QHLinkRows::contextLines({ QStringLiteral("Plan"), QStringLiteral("Other") }, c.body);
        const auto found = lines.constFind(QStringLiteral("Plan"));
        // A title without a line has no entry in the hash, which is turned into an empty optional
        // to compare with the expected one.
        EXPECT_EQ(found == lines.cend() ? std::nullopt : std::optional(*found), c.line) << c.name;
    }
}
