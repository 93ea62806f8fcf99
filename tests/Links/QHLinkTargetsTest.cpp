// Link texts matched to note titles, and a note's link rows healed where they point at nothing or
// at a note that is gone or in the trash.

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "tests/Index/QHIndexTestStore.h"

namespace {

struct LinkTargetsTest {
    QHIndexTestStore store;
    std::unique_ptr<QHModelContext> context = store.context();
    std::shared_ptr<QHNote> source = addNote(QStringLiteral("Source"));

    std::shared_ptr<QHNote> addNote(const QString &title, bool trashed = false)
    {
        auto note = QHNote::create(title);
        note->setIsTrashed(trashed);
        context->insert(note);
        context->save();
        return note;
    }
    std::shared_ptr<QHBackLink> addRow(
        const QString &reference, const std::optional<QUuid> &target, const QString &line = QStringLiteral("line"))
    {
        auto row = QHBackLink::create(line, 0, target, reference);
        row->setNote(source);
        context->insert(row);
        context->save();
        return row;
    }
    QSet<QUuid> heal(const QSet<QString> &checked = {}, const QHash<QString, QUuid> &verified = {}, int limit = 5)
    {
        const QSet<QUuid> changed = QHLinkRows::healTargets(source, checked, verified, *context, limit);
        context->save();
        return changed;
    }
    QStringList titles(const QList<std::shared_ptr<QHNote>> &notes) const
    {
        QStringList out;
        for (const auto &note : notes)
            out.append(note->title());
        return out;
    }
};

} // namespace

TEST(QHTitleIndexLinkMatches, ExactInAnyCaseThenWithAnExtensionNeverTrashed)
{
    LinkTargetsTest test;
    test.addNote(QStringLiteral("plan"));
    test.addNote(QStringLiteral("PLAN"));
    test.addNote(QStringLiteral("Plan.md"));
    test.addNote(QStringLiteral("Plans"));
    test.addNote(QStringLiteral("Plan"), true);
    const QHLinkTitleMatches matches = QHTitleIndex::linkMatches(QStringLiteral("Plan"), *test.context);
    EXPECT_EQ(test.titles(matches.exact), (QStringList { "plan", "PLAN" }));
    EXPECT_EQ(test.titles(matches.withExtension), (QStringList { "Plan.md" }));

    // Canonically equivalent spellings are one title; an accent is not letter case.
    test.addNote(QStringLiteral("Cafe\u0301"));
    EXPECT_EQ(QHTitleIndex::linkMatches(QStringLiteral("caf\u00e9"), *test.context).exact.size(), 1);
    EXPECT_TRUE(QHTitleIndex::linkMatches(QStringLiteral("cafe"), *test.context).exact.isEmpty());
    // An empty text matches the notes with an empty title, and those whose title starts with ".".
    test.addNote(QString());
    test.addNote(QStringLiteral(".hidden"));
    const QHLinkTitleMatches empty = QHTitleIndex::linkMatches(QString(), *test.context);
    EXPECT_EQ(test.titles(empty.exact), (QStringList { QString() }));
    EXPECT_EQ(test.titles(empty.withExtension), (QStringList { ".hidden" }));
}

TEST(QHLinkRowsHealTargets, RowsWithLiveTargetsOrNoRowsChangeNothing)
{
    LinkTargetsTest test;
    EXPECT_TRUE(test.heal().isEmpty());
    const auto plan = test.addNote(QStringLiteral("Plan"));
    test.addRow(QStringLiteral("Plan"), plan->id());
    EXPECT_TRUE(test.heal().isEmpty());
}

TEST(QHLinkRowsHealTargets, DeadOrMissingTargetsFindTheNoteTitledSo)
{
    LinkTargetsTest test;
    const auto old = test.addNote(QStringLiteral("Plan"), true);
    const auto plan = test.addNote(QStringLiteral("Plan"));
    const auto trashedRow = test.addRow(QStringLiteral("Plan"), old->id());
    const auto gone = QUuid::createUuid();
    const auto goneRow = test.addRow(QStringLiteral("Nowhere"), gone);
    const auto dateRow = test.addRow(QStringLiteral("20261218"), std::nullopt, QString());

    EXPECT_EQ(test.heal(), (QSet<QUuid> { old->id(), plan->id() }));
    EXPECT_EQ(trashedRow->targetNoteID(), plan->id());
    // Nothing answers to "Nowhere": its dead target stays and is not reported.
    EXPECT_EQ(goneRow->targetNoteID(), gone);
    EXPECT_FALSE(dateRow->targetNoteID());
}

TEST(QHLinkRowsHealTargets, TheCallersAnswersComeFirstAndCheckedTitlesAreNotLookedUp)
{
    LinkTargetsTest test;
    const auto plan = test.addNote(QStringLiteral("Plan"));
    const auto other = test.addNote(QStringLiteral("Other"));
    const auto verifiedRow = test.addRow(QStringLiteral("Plan"), std::nullopt);
    const auto checkedRow = test.addRow(QStringLiteral("Other"), std::nullopt);
    const QSet<QUuid> changed
        = test.heal({ QStringLiteral("Plan"), QStringLiteral("Other") }, { { QStringLiteral("Plan"), other->id() } });
    EXPECT_EQ(changed, QSet<QUuid> { other->id() });
    EXPECT_EQ(verifiedRow->targetNoteID(), other->id());
    EXPECT_FALSE(checkedRow->targetNoteID());
    Q_UNUSED(plan)
}

TEST(QHLinkRowsHealTargets, OtherLetterCaseIsLookedUpForTheFirstReferencesInOrderOnly)
{
    LinkTargetsTest test;
    QList<std::shared_ptr<QHBackLink>> rows;
    for (const char *name : { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot" }) {
        test.addNote(QString::fromLatin1(name).toUpper());
        rows.append(test.addRow(QString::fromLatin1(name), std::nullopt));
    }
    const auto trashed = test.addNote(QStringLiteral("GOLF"), true);
    rows.append(test.addRow(QStringLiteral("golf"), std::nullopt));

    EXPECT_EQ(test.heal({}, {}, 0).size(), 0);
    EXPECT_EQ(test.heal().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rows[i]->targetNoteID()) << i;
    EXPECT_FALSE(rows[5]->targetNoteID());
    // The next call resolves the sixth; a match in the trash is never taken.
    EXPECT_EQ(test.heal().size(), 1);
    EXPECT_TRUE(rows[5]->targetNoteID());
    EXPECT_TRUE(test.heal().isEmpty());
    EXPECT_FALSE(rows[6]->targetNoteID());
    Q_UNUSED(trashed)
}

TEST(QHTitleIndexNotes, TitlesMatchInAnyCaseAsTheyFoldInLowerCase)
{
    LinkTargetsTest test;
    const auto plan = test.addNote(QStringLiteral("PLAN"));
    const auto kelvin = test.addNote(QStringLiteral("\u212Aey")); // a Kelvin sign, whose lower case is "k"
    const auto summer = test.addNote(QStringLiteral("\u00C9T\u00C9"));
    const auto quoted = test.addNote(QStringLiteral("It's 50%"));
    test.addNote(QStringLiteral("Plans"));
    test.addNote(QStringLiteral("Key notes"));
    const auto idsOf = [](const QHash<QString, std::shared_ptr<QHNote>> &found) {
        QHash<QString, QUuid> ids;
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            ids.insert(it.key(), it.value()->id());
        return ids;
    };
    const struct {
        QSet<QString> titles;
        QHash<QString, QUuid> expected;
    } cases[] = {
        { { QStringLiteral("Plan"), QStringLiteral("KEY"), QStringLiteral("it's 50%"), QStringLiteral("Missing") },
            { { QStringLiteral("plan"), plan->id() }, { QStringLiteral("key"), kelvin->id() },
                { QStringLiteral("it's 50%"), quoted->id() } } },
        // A title outside ASCII in any case, asked for with one in ASCII.
        { { QStringLiteral("\u00E9t\u00E9"), QStringLiteral("plan") },
            { { QStringLiteral("\u00E9t\u00E9"), summer->id() }, { QStringLiteral("plan"), plan->id() } } },
        { { QStringLiteral("Pla"), QStringLiteral("") }, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(QHTitleIndex::notes(c.titles, *test.context, 40)), c.expected)
            << c.titles.values().join(u'|').toStdString();

    // More titles than one statement takes: the one that names a note still finds it.
    QSet<QString> many;
    for (int i = 0; i < 450; ++i)
        many.insert(QStringLiteral("Absent %1").arg(i));
    many.insert(QStringLiteral("plan"));
    EXPECT_EQ(idsOf(QHTitleIndex::notes(many, *test.context, 40)),
        (QHash<QString, QUuid> { { QStringLiteral("plan"), plan->id() } }));
}

TEST(QHTitleIndexFirstLinkMatch, FirstEqualOrDottedTitleInStoreOrderOutOfTheTrash)
{
    LinkTargetsTest test;
    test.addNote(QStringLiteral("Reports"));
    const auto draft = test.addNote(QStringLiteral("Report-draft"));
    test.addNote(QStringLiteral("Report"), true);
    const auto dotted = test.addNote(QStringLiteral("REPORT.2024"));
    test.addNote(QStringLiteral("report"));
    test.addNote(QStringLiteral("\u00C9t\u00E9 notes"));
    const auto accented = test.addNote(QStringLiteral("\u00C9T\u00C9"));
    const auto quoted = test.addNote(QStringLiteral("it's"));
    const struct {
        QString request;
        std::shared_ptr<QHNote> expected;
    } cases[] = {
        // The earlier row wins whether it is the dotted or the equal one.
        { QStringLiteral("Report"), dotted },
        { QStringLiteral("report.2024"), dotted },
        { QStringLiteral("REPORT-DRAFT"), draft },
        // Letters outside ASCII in any case, and a quote in the request, find their notes too.
        { QStringLiteral("\u00E9t\u00E9"), accented },
        { QStringLiteral("IT'S"), quoted },
        { QStringLiteral("Repor"), nullptr },
        { QStringLiteral("Report draft"), nullptr },
        { QString(), nullptr },
    };
    for (const auto &c : cases) {
        const std::shared_ptr<QHNote> found = QHTitleIndex::firstLinkMatch(c.request, *test.context);
        EXPECT_EQ(found ? found->id() : QUuid(), c.expected ? c.expected->id() : QUuid()) << c.request.toStdString();
    }
}

// Every lookup by title takes titles that differ only in letter case or in how their accents are
// composed for one title; those that ask for an extension take "Plan.md" for "Plan", and never a
// longer word or a path.
TEST(QHTitleIndexLookups, CaseAndCompositionAreOneTitleAndAnExtensionIsADotOnly)
{
    LinkTargetsTest test;
    const auto cafe = test.addNote(QStringLiteral("Caf\u00E9"));
    const auto aerger = test.addNote(QStringLiteral("A\u0308RGER"));
    const auto greek = test.addNote(QStringLiteral("\u03A3\u039F\u03A6\u0399\u0391"));
    const auto planet = test.addNote(QStringLiteral("Planet"));
    const auto path = test.addNote(QStringLiteral("Plan/x"));
    const auto plan = test.addNote(QStringLiteral("Plan.md"));
    const auto spaced = test.addNote(QStringLiteral("Plan b"));
    const auto idOf = [](const std::shared_ptr<QHNote> &note) { return note ? note->id() : QUuid(); };
    const struct {
        QString request;
        // What the lookups of the title itself find, and what those taking an extension find besides.
        std::shared_ptr<QHNote> exact;
        std::shared_ptr<QHNote> withExtension;
    } cases[] = {
        { QStringLiteral("CAFE\u0301"), cafe, nullptr },
        { QStringLiteral("caf\u00E9"), cafe, nullptr },
        { QStringLiteral("\u00E4rger"), aerger, nullptr },
        { QStringLiteral("\u00C4RGER"), aerger, nullptr },
        { QStringLiteral("\u03C3\u03BF\u03C6\u03B9\u03B1"), greek, nullptr },
        { QStringLiteral("Plan"), nullptr, plan },
        { QStringLiteral("PLAN.MD"), plan, nullptr },
        { QStringLiteral("plan/X"), path, nullptr },
        { QStringLiteral("Plane"), nullptr, nullptr },
        { QStringLiteral("Cafe"), nullptr, nullptr },
    };
    for (const auto &c : cases) {
        const std::string shown = c.request.toStdString();
        QHTitleIndex index(*test.context);
        EXPECT_EQ(idOf(index.note(c.request)), idOf(c.exact)) << shown;
        EXPECT_EQ(idOf(QHTitleIndex::notes({ c.request }, *test.context, 40).value(QHNote::titleKeyOf(c.request))),
            idOf(c.exact))
            << shown;
        EXPECT_EQ(idOf(QHTitleIndex::noteWithKey(QHNote::titleKeyOf(c.request), *test.context)), idOf(c.exact))
            << shown;
        const QHLinkTitleMatches matches = QHTitleIndex::linkMatches(c.request, *test.context);
        EXPECT_EQ(test.titles(matches.exact), c.exact ? QStringList { c.exact->title() } : QStringList()) << shown;
        EXPECT_EQ(test.titles(matches.withExtension),
            c.withExtension ? QStringList { c.withExtension->title() } : QStringList())
            << shown;
        EXPECT_EQ(
            idOf(QHTitleIndex::firstLinkMatch(c.request, *test.context)), idOf(c.exact ? c.exact : c.withExtension))
            << shown;
    }

    // Asked for, the other titles that begin with the text follow, in the store's order.
    EXPECT_EQ(test.titles(QHTitleIndex::linkMatches(QStringLiteral("PLAN"), *test.context, true).otherPrefixed),
        (QStringList { "Planet", "Plan/x", "Plan b" }));
    EXPECT_EQ(test.titles(QHTitleIndex::linkMatches(QStringLiteral("\u00E4"), *test.context, true).otherPrefixed),
        (QStringList { "A\u0308RGER" }));

    // A later row of the key wins where one note is found, in the trash too; links take none there.
    const auto trashed = test.addNote(QStringLiteral("\u00E4rger"), true);
    const QString request = QStringLiteral("\u00C4rger");
    EXPECT_EQ(idOf(QHTitleIndex(*test.context).note(request)), trashed->id());
    EXPECT_EQ(
        idOf(QHTitleIndex::notes({ request }, *test.context, 40).value(QHNote::titleKeyOf(request))), trashed->id());
    EXPECT_EQ(idOf(QHTitleIndex::noteWithKey(QHNote::titleKeyOf(request), *test.context)), trashed->id());
    EXPECT_EQ(test.titles(QHTitleIndex::linkMatches(request, *test.context).exact), QStringList { "A\u0308RGER" });
    EXPECT_EQ(idOf(QHTitleIndex::firstLinkMatch(request, *test.context)), aerger->id());
    // A row recorded by a pass wins over the store's.
    QHTitleIndex index(*test.context);
    const auto made = QHNote::create(QStringLiteral("a\u0308rger"));
    index.add(made);
    EXPECT_EQ(idOf(index.note(request)), made->id());
    Q_UNUSED(planet)
    Q_UNUSED(spaced)
}

// Every title lookup, one title at a time and in a batch: the later of two case twins is the note
// of a title, the earlier is a link's target; Hangul finds its note composed or decomposed; an
// accent, a trailing space or the trash keeps a link from its note.
TEST(QHTitleIndexTitles, EveryLookupAndBatchModeAgreesOnKeysAndTieBreaks)
{
    LinkTargetsTest test;
    const auto early = test.addNote(QStringLiteral("Plan"));
    const auto late = test.addNote(QStringLiteral("PLAN"));
    const auto hanDecomposed = test.addNote(QStringLiteral("\u1112\u1161\u11AB"));
    const auto gukComposed = test.addNote(QStringLiteral("\uAD6D"));
    test.addNote(QStringLiteral("Caf\u00E9"));
    const auto trashed = test.addNote(QStringLiteral("Old"), true);
    const auto untitled = test.addNote(QString());
    const auto idOf = [](const std::shared_ptr<QHNote> &note) { return note ? note->id() : QUuid(); };
    const struct {
        QString request;
        // The note of the title, and the note a link to it targets.
        std::shared_ptr<QHNote> note;
        std::shared_ptr<QHNote> target;
    } cases[] = {
        { QStringLiteral("plan"), late, early },
        { QStringLiteral("\uD55C"), hanDecomposed, hanDecomposed },
        { QStringLiteral("\u1100\u116E\u11A8"), gukComposed, gukComposed },
        { QStringLiteral("Cafe"), nullptr, nullptr },
        { QStringLiteral("Plan "), nullptr, nullptr },
        { QStringLiteral("OLD"), trashed, nullptr },
        { QString(), untitled, untitled },
    };
    QSet<QString> all;
    for (const auto &c : cases) {
        const std::string shown = c.request.toStdString();
        const QString key = QHNote::titleKeyOf(c.request);
        all.insert(c.request);
        EXPECT_EQ(idOf(QHTitleIndex(*test.context).note(c.request)), idOf(c.note)) << shown;
        EXPECT_EQ(idOf(QHTitleIndex::note(c.request, *test.context)), idOf(c.note)) << shown;
        for (const int threshold : { 40, 0 }) {
            EXPECT_EQ(idOf(QHTitleIndex::notes({ c.request }, *test.context, threshold).value(key)), idOf(c.note))
                << shown << " threshold " << threshold;
            EXPECT_EQ(QHTitleIndex::linkTargetIDs({ c.request }, *test.context, threshold).value(key), idOf(c.target))
                << shown << " threshold " << threshold;
        }
    }
    // All at once, the batch and the one-by-one modes give the same maps.
    EXPECT_EQ(QHTitleIndex::notes(all, *test.context, 0), QHTitleIndex::notes(all, *test.context, 40));
    EXPECT_EQ(QHTitleIndex::linkTargetIDs(all, *test.context, 0), QHTitleIndex::linkTargetIDs(all, *test.context, 40));
    EXPECT_TRUE(QHTitleIndex::notes({}, *test.context, -1).isEmpty());
}

TEST(QHTitleIndexTitles, ARenameThroughAddLeavesTheFormerTitleUnlessAnotherNoteTookIt)
{
    LinkTargetsTest test;
    const auto alpha = test.addNote(QStringLiteral("Alpha"));
    const auto delta = test.addNote(QStringLiteral("Delta"));
    QHTitleIndex index(*test.context);
    index.add(delta);
    ASSERT_EQ(index.note(QStringLiteral("alpha")), alpha);

    alpha->setTitle(QStringLiteral("Gamma"));
    index.add(alpha);
    EXPECT_EQ(index.note(QStringLiteral("Alpha")), nullptr);
    EXPECT_EQ(index.note(QStringLiteral("GAMMA")), alpha);
    // Recorded, renamed and recorded again.
    alpha->setTitle(QStringLiteral("Zeta"));
    index.add(alpha);
    EXPECT_EQ(index.note(QStringLiteral("Gamma")), nullptr);
    EXPECT_EQ(index.note(QStringLiteral("zeta")), alpha);

    // Another note took Delta before Delta's own note was renamed: Delta stays that other note's.
    const auto other = QHNote::create(QStringLiteral("delta"));
    index.add(other);
    delta->setTitle(QStringLiteral("Epsilon"));
    index.add(delta);
    EXPECT_EQ(index.note(QStringLiteral("Delta")), other);
    EXPECT_EQ(index.note(QStringLiteral("Epsilon")), delta);
}

TEST(QHTitleIndexSuggestions, NeitherDailyNorTrashedNotesAndTheLimitLeavesRoomForTheExcludedOne)
{
    LinkTargetsTest test;
    QList<std::shared_ptr<QHNote>> plans;
    for (int i = 0; i < 4; ++i) {
        auto note = QHNote::create(QStringLiteral("Plan %1").arg(i));
        note->setModifiedDate(QDateTime(QDate(2026, 1, 1 + i), QTime(9, 0), Qt::UTC));
        test.context->insert(note);
        plans.prepend(note);
    }
    auto daily = QHNote::create(
        QStringLiteral("Plan day"), {}, false, QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
    daily->setModifiedDate(QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC));
    test.context->insert(daily);
    auto trashed = QHNote::create(QStringLiteral("Plan old"));
    trashed->setIsTrashed(true);
    trashed->setModifiedDate(QDateTime(QDate(2026, 2, 2), QTime(9, 0), Qt::UTC));
    test.context->insert(trashed);
    test.context->save();

    const auto titles = [&](const std::optional<QUuid> &excluding, int limit) {
        QStringList out;
        for (const QHLinkSuggestion &s :
            QHTitleIndex::linkSuggestions(QStringLiteral("plan"), excluding, limit, false, *test.context))
            out.append(s.title);
        return out;
    };
    const struct {
        std::optional<QUuid> excluding;
        int limit;
        QStringList expected;
    } cases[] = {
        { std::nullopt, 0, {} },
        { std::nullopt, -1, {} },
        { std::nullopt, 2, { "Plan 3", "Plan 2" } },
        { plans[1]->id(), 2, { "Plan 3", "Plan 1" } },
        { std::nullopt, 10, { "Plan 3", "Plan 2", "Plan 1", "Plan 0" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(titles(c.excluding, c.limit), c.expected) << c.limit;
}

TEST(QHLinkRowsAdoptIncoming, RowsThatWaitedForTheTitleTakeTheNoteThatArrives)
{
    LinkTargetsTest test;
    const auto waiting = test.addRow(QStringLiteral("Beta"), std::nullopt);
    const auto lower = test.addRow(QStringLiteral("beta"), std::nullopt);
    const auto other = test.addRow(QStringLiteral("Gamma"), std::nullopt);
    const auto elsewhere = test.addRow(QStringLiteral("Beta"), QUuid::createUuid());
    const auto beta = test.addNote(QStringLiteral("Beta"));

    EXPECT_EQ(QHLinkRows::adoptIncoming(beta, *test.context), QSet<QUuid> { test.source->id() });
    test.context->save();
    EXPECT_EQ(waiting->targetNoteID(), beta->id());
    EXPECT_EQ(lower->targetNoteID(), beta->id()) << "a link in another case";
    EXPECT_EQ(other->targetNoteID(), std::nullopt);
    EXPECT_NE(elsewhere->targetNoteID(), beta->id()) << "a row that points somewhere keeps it";
    EXPECT_TRUE(QHLinkRows::adoptIncoming(beta, *test.context).isEmpty()) << "nothing waits any more";

    // A trashed note takes nothing; a date row never takes a note titled by its day.
    const auto gone = test.addNote(QStringLiteral("Gamma"), true);
    EXPECT_TRUE(QHLinkRows::adoptIncoming(gone, *test.context).isEmpty());
    const auto day = test.addRow(QStringLiteral("20261228"), std::nullopt, QString());
    EXPECT_TRUE(QHLinkRows::adoptIncoming(test.addNote(QStringLiteral("20261228")), *test.context).isEmpty());
    EXPECT_EQ(day->targetNoteID(), std::nullopt);
}
