/*
 * Checks how tasks keep their ids and created days while a note is edited. A task line is reduced
 * to its canonical text, that text is hashed, and deriveTaskEntries uses hash and line number to
 * hand stored ids to the lines of the new body. Created days live in one front matter property,
 * qh-task-dates, keyed by the first eight hex digits of the id; the last tests stamp, join, carry
 * and cache them. Project words come from a shared source, so a test that sets it has to reset it.
 */
#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using TaskEntry = QHFileFrontMatter::TaskEntry;

const QUuid kA(QStringLiteral("{aaaaaaaa-0000-4000-8000-000000000001}"));
const QUuid kB(QStringLiteral("{bbbbbbbb-0000-4000-8000-000000000002}"));

QString hashOf(const QString &line)
{
    return QHFileFrontMatter::taskHash(line);
}

// The ids that the derived entries give the body's task lines, in line order.
QList<QUuid> idsAfter(const QString &body, const QList<TaskEntry> &stored)
{
    QList<QUuid> ids;
    for (const TaskEntry &entry : QHFileFrontMatter::deriveTaskEntries(body, stored))
        ids.append(entry.id);
    return ids;
}

// Supplies client and clients as the user's project words, so that client:Acme is stripped like
// project:Acme.
class ProjectWords : public QHProjectTermsSource {
public:
    std::optional<QHProjectTermsSnapshot> load() override
    {
        return QHProjectTermsSnapshot(QStringLiteral("client"), QStringLiteral("clients"));
    }
};

} // namespace

TEST(TaskIdentity, TaskLinesAndCodeBlocks)
{
    // The pattern is narrow: a hyphen, a lower-case x, text after the box, and an indent of plain
    // spaces or tabs. Each false case breaks one of these.
    const struct {
        QString line;
        bool task;
    } lines[] = {
        { QStringLiteral("- [ ] open"), true },
        { QStringLiteral("\t- [x] done"), true },
        { QStringLiteral("  - [/] started"), true },
        { QStringLiteral("- [-] cancelled"), true },
        { QStringLiteral("* [ ] starred"), false },
        { QStringLiteral("- [X] capital"), false },
        { QStringLiteral("- [ ]"), false },
        { QStringLiteral("\u00A0- [ ] no-break space"), false },
    };
    for (const auto &c : lines)
        EXPECT_EQ(QHFileFrontMatter::isTaskLine(c.line), c.task) << qPrintable(c.line);

    const QStringList body = {
        QStringLiteral("- [ ] a"), // 0
        QStringLiteral("```"), // 1 opens
        QStringLiteral("- [ ] code"), // 2 inside
        QStringLiteral("  ```"), // 3 indented: no fence
        QStringLiteral("```js"), // 4 closes
        QStringLiteral("- [ ] b"), // 5
        QStringLiteral("```"), // 6 never closed
        QStringLiteral("- [ ] c"), // 7
    };
    EXPECT_EQ(QHFileFrontMatter::codeBlockLineFlags(body),
        (QList<bool> { false, false, true, true, false, false, false, false }));
    EXPECT_EQ(
        QHFileFrontMatter::taskLineFlags(body), (QList<bool> { true, false, false, false, false, true, false, true }));
}

TEST(TaskIdentity, CanonicalTextDropsMetadataTokens)
{
    const QStringList project = { QStringLiteral("project") };
    // Keys match in any letter case but as whole words, so overdue:x stays, and due: without a
    // value is plain text. A line of nothing but tokens has an empty canonical text.
    const struct {
        QString line;
        QString canonical;
    } cases[] = {
        { QStringLiteral("- [x] Write the outline due:2024-05-03 priority:high done:2024-05-02"),
            QStringLiteral("Write the outline") },
        { QStringLiteral("\t- [ ] Write the outline"), QStringLiteral("Write the outline") },
        { QStringLiteral("- [ ] Call #Bob DUE:today Context:home project:Acme"), QStringLiteral("Call #Bob") },
        { QStringLiteral("- [ ] keep overdue:x and due: alone"), QStringLiteral("keep overdue:x and due: alone") },
        { QStringLiteral("- [ ] repeat:weekly scheduled:2024-01-01 Review"), QStringLiteral("Review") },
        { QStringLiteral("- [ ] due:x id:y"), QString() },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            QHFileFrontMatter::canonicalTaskText(c.line, project, true, true, QHFileFrontMatter::reservedTaskKeys()),
            c.canonical)
            << qPrintable(c.line);
    }
    // Older forms keep what they did not strip yet.
    const QString line = QStringLiteral("- [ ] Water plants context:home repeat:daily");
    // With both switches off and no reserved keys, context and repeat stay in the text. The second
    // call strips context but keeps repeat, as just scheduled is reserved.
    EXPECT_EQ(QHFileFrontMatter::canonicalTaskText(line, {}, false, false, {}),
        QStringLiteral("Water plants context:home repeat:daily"));
    EXPECT_EQ(QHFileFrontMatter::canonicalTaskText(line, {}, true, true, { QStringLiteral("scheduled") }),
        QStringLiteral("Water plants repeat:daily"));

    // These values are fixed because stored entries hold such hashes: if the result changed, saved
    // ids could no longer be found by text. The first is the hash of an empty canonical text.
    EXPECT_EQ(hashOf(QStringLiteral("- [ ] due:2024-01-01")), QStringLiteral("da39a3ee"));
    EXPECT_EQ(hashOf(QStringLiteral("- [ ] Write the outline")), QStringLiteral("552bf3bc"));
    // Forms that agree on a line give one candidate.
    EXPECT_EQ(QHFileFrontMatter::taskHashCandidates(line).size(), 3);
    // With scheduled added, all four forms differ. The current hash comes first, then the older
    // ones.
    const QString everyForm = line + QStringLiteral(" scheduled:2024-01-01");
    const QStringList candidates = QHFileFrontMatter::taskHashCandidates(everyForm);
    EXPECT_EQ(candidates,
        (QStringList { hashOf(everyForm), QHFileFrontMatter::preRepeatTaskHash(everyForm),
            QHFileFrontMatter::preReservedTaskHash(everyForm), QHFileFrontMatter::legacyContextTaskHash(everyForm) }));
    EXPECT_EQ(QHFileFrontMatter::taskHashCandidates(QStringLiteral("- [ ] plain")).size(), 1);
}

TEST(TaskIdentity, ProjectWordsOfTheUserAreStripped)
{
    const QString line = QStringLiteral("- [ ] Send invoice client:Acme");
    const QString before = hashOf(line);
    // The source is shared by the whole process, so it is set just for the hashes that need it and
    // removed before the comparisons. What was computed in between is kept in variables.
    QHProjectTerms::shared().setSource(std::make_shared<ProjectWords>());
    const QString after = hashOf(line);
    // Many lines at once: the same words stripped from each.
    const QString other = QStringLiteral("- [ ] Call back client:Acme due:2024-01-01");
    const QStringList many = QHFileFrontMatter::taskHashes({ line, other, QString() });
    const QStringList each = { after, hashOf(other), hashOf(QString()) };
    QHProjectTerms::shared().setSource(nullptr);
    EXPECT_EQ(many, each);
    EXPECT_NE(before, after);
    // The bare sentence is hashed without the source and still gives the same value, so
    // client:Acme left no trace.
    EXPECT_EQ(after, hashOf(QStringLiteral("- [ ] Send invoice")));
}

TEST(TaskIdentity, HashComparison)
{
    // One hash has to be the start of the other, in either direction: 552b and the 40-digit form
    // both match 552bf3bc. Letter case counts, and an empty hash on either side matches nothing,
    // although it is a prefix of any text.
    const struct {
        QString stored;
        QString computed;
        bool match;
    } cases[] = {
        { QStringLiteral("552bf3bc"), QStringLiteral("552bf3bc"), true },
        { QStringLiteral("552b"), QStringLiteral("552bf3bc"), true },
        { QStringLiteral("552bf3bce87f7a8753ee44087fd24f4f02704286"), QStringLiteral("552bf3bc"), true },
        { QStringLiteral("552BF3BC"), QStringLiteral("552bf3bc"), false },
        { QString(), QStringLiteral("552bf3bc"), false },
        { QStringLiteral("552bf3bc"), QString(), false },
        { QStringLiteral("552bf3bd"), QStringLiteral("552bf3bc"), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHFileFrontMatter::taskHashesMatch(c.stored, c.computed), c.match) << qPrintable(c.stored);
    // Ticking the task and adding done: leaves the canonical text alone, so even the four-digit
    // hash matches.
    EXPECT_TRUE(QHFileFrontMatter::storedHash(
        QStringLiteral("552b"), QStringLiteral("- [x] Write the outline done:2024-01-01")));
    EXPECT_EQ(QHFileFrontMatter::legacyTaskHashKey(QStringLiteral("552bf3bc")), QStringLiteral("552b"));
    EXPECT_EQ(QHFileFrontMatter::legacyTaskHashKey(QStringLiteral("55")), QStringLiteral("55"));
}

TEST(TaskIdentity, IdsFollowTheirTasks)
{
    const QString open = QStringLiteral("- [ ] Write the outline");
    const QString other = QStringLiteral("- [ ] Book the room");

    // Done and dated: same canonical text, same id.
    EXPECT_EQ(idsAfter(QStringLiteral("- [x] Write the outline done:2024-05-02"), { { 0, kA, hashOf(open) } }),
        QList<QUuid> { kA });

    // Moved down by new lines above: found again by hash.
    EXPECT_EQ(idsAfter(QStringLiteral("# Heading\n\n") + open, { { 0, kA, hashOf(open) } }), QList<QUuid> { kA });

    // Swapped: both entries miss by position and follow their text.
    EXPECT_EQ(idsAfter(other + u'\n' + open, { { 0, kA, hashOf(open) }, { 1, kB, hashOf(other) } }),
        (QList<QUuid> { kB, kA }));

    // Identical lines: entries that stay keep their lines; when both moved the first takes the upper.
    const QString twice = open + u'\n' + open;
    // Each entry fits by both hash and line number, so their order in the list doesn't matter.
    EXPECT_EQ(idsAfter(twice, { { 1, kB, hashOf(open) }, { 0, kA, hashOf(open) } }), (QList<QUuid> { kA, kB }));
    EXPECT_EQ(idsAfter(QStringLiteral("x\ny\n") + twice, { { 1, kB, hashOf(open) }, { 0, kA, hashOf(open) } }),
        (QList<QUuid> { kB, kA }));

    // Words changed: a new task; the old entry is dropped.
    const QList<QUuid> changed = idsAfter(QStringLiteral("- [ ] Write the summary"), { { 0, kA, hashOf(open) } });
    ASSERT_EQ(changed.size(), 1);
    EXPECT_NE(changed.first(), kA);

    // Without a hash an entry keeps its line while that is still a task nobody else claimed.
    EXPECT_EQ(idsAfter(QStringLiteral("- [ ] Anything"), { { 0, kA, std::nullopt } }), QList<QUuid> { kA });
    // kB is listed second, but its hash fits the line, so it is placed before the entry with the
    // empty hash.
    EXPECT_EQ(idsAfter(open, { { 0, kA, QString() }, { 0, kB, hashOf(open) } }), QList<QUuid> { kB });

    // Stored hashes of other lengths, and of other letter case.
    EXPECT_EQ(idsAfter(QStringLiteral("x\n") + open, { { 0, kA, QStringLiteral("552b") } }), QList<QUuid> { kA });
    EXPECT_EQ(idsAfter(QStringLiteral("x\n") + open,
                  { { 0, kA, QStringLiteral("552bf3bce87f7a8753ee44087fd24f4f02704286") } }),
        QList<QUuid> { kA });
    // The capitals don't match, and an entry that has a hash doesn't fall back on its line number,
    // so the line gets a new id.
    EXPECT_NE(idsAfter(open, { { 0, kA, QStringLiteral("552BF3BC") } }), QList<QUuid> { kA });

    // An entry written before repeat tokens were stripped.
    const QString repeating = QStringLiteral("- [ ] Water plants repeat:daily");
    EXPECT_EQ(
        idsAfter(QStringLiteral("x\n") + repeating, { { 0, kA, QHFileFrontMatter::preRepeatTaskHash(repeating) } }),
        QList<QUuid> { kA });

    EXPECT_TRUE(QHFileFrontMatter::deriveTaskEntries(QString(), { { 0, kA, std::nullopt } }).isEmpty());
    const auto fresh = QHFileFrontMatter::deriveTaskEntries(open + u'\n' + other, {});
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_NE(fresh[0].id, fresh[1].id);
    EXPECT_EQ(fresh[1], (TaskEntry { 1, fresh[1].id, hashOf(other) }));
}

TEST(TaskIdentity, MatchingPassesAndTheirOrder)
{
    const QList<QHFileFrontMatter::LiveTask> live = {
        { 0, QStringLiteral("11112222"), {} },
        { 3, QStringLiteral("33334444"), { QStringLiteral("55556666") } },
        { 5, QStringLiteral("77778888"), {} },
    };
    const QList<TaskEntry> stored = {
        { 9, kA, std::nullopt }, // pass 3: no such line
        { 3, kB, QStringLiteral("5555") }, // pass 1: alternative hash at its line
        { 0, kA, QStringLiteral("77778888") }, // pass 2: found at line 5
        { 5, kB, std::nullopt }, // pass 3: line 5 already claimed
        { 1, kA, QStringLiteral("111") }, // too short for a bucket: unmatched
        { 0, kB, std::nullopt }, // pass 3: line 0 free
    };
    const auto match = QHFileFrontMatter::matchTaskEntries(live, stored);
    using Assignment = QHFileFrontMatter::TaskEntryMatch::Assignment;
    EXPECT_EQ(match.assignments, (QList<Assignment> { { 3, stored[1] }, { 5, stored[2] }, { 0, stored[5] } }));
    // Leftovers come in pass order too: stored[4] drops out in pass 2, the other two in pass 3.
    EXPECT_EQ(match.unmatched, (QList<TaskEntry> { stored[4], stored[0], stored[3] }));
}

TEST(TaskIdentity, ShuffledTasksKeepTheirIds)
{
    QStringList lines;
    // The number makes each text unique, so an id can be looked up by its line. The due token is
    // not part of the hash.
    for (int i = 0; i < 200; ++i)
        lines.append(QStringLiteral("- [ ] Task number %1 due:2024-01-%2").arg(i).arg(1 + i % 28));
    const QList<TaskEntry> stored = QHFileFrontMatter::deriveTaskEntries(lines.join(u'\n'), {});
    QHash<QString, QUuid> idByText;
    for (const TaskEntry &entry : stored)
        idByText.insert(lines[entry.paragraphIndex], entry.id);

    QRandomGenerator random(7);
    std::shuffle(lines.begin(), lines.end(), random);
    for (QString &line : lines) {
        // About a third of the lines are ticked and dated; their canonical text stays the same,
        // and so must the id.
        if (random.bounded(3) == 0)
            line.replace(QStringLiteral("- [ ]"), QStringLiteral("- [x]")).append(QStringLiteral(" done:2024-02-01"));
    }
    const QString body = lines.join(u'\n');
    for (const TaskEntry &entry : QHFileFrontMatter::deriveTaskEntries(body, stored)) {
        QString text = lines[entry.paragraphIndex];
        // The edit is undone to get back the line under which the id was noted.
        text.replace(QStringLiteral("- [x]"), QStringLiteral("- [ ]")).remove(QStringLiteral(" done:2024-02-01"));
        EXPECT_EQ(entry.id, idByText.value(text)) << qPrintable(text);
    }
}

TEST(TaskIdentity, KeptTokens)
{
    EXPECT_EQ(
        QHFileFrontMatter::keptTaskTokens(QStringLiteral("- [ ] Pay rent id:abc repeat:monthly due:x DONE:2024-01-01")),
        (QStringList {
            QStringLiteral("id:abc"), QStringLiteral("repeat:monthly"), QStringLiteral("DONE:2024-01-01") }));
    // A key must match as a whole word, so xid and undone are not taken for id and done.
    EXPECT_TRUE(QHFileFrontMatter::keptTaskTokens(QStringLiteral("- [ ] xid:abc undone:1")).isEmpty());
}

TEST(TaskIdentity, CreatedDaysFollowTheEntries)
{
    const QDateTime today(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);
    // The day is a local one, so the expected text is computed: noon UTC falls on another date in
    // some zones.
    const QString todayText = QHDateOnly::localString(today);
    QHFileFrontMatter fm { .id = kA, .created = today };
    fm.taskEntries = { { 0, kA, std::nullopt }, { 1, kB, std::nullopt } };
    // The loose value has a lower-case key, spaces, an empty item and junk. Reading it keeps the
    // one usable pair, which comes back as AAAAAAAA:2024-01-01.
    fm.preservedProperties = QHFileFrontMatter::keeping(QStringLiteral("aaaaaaaa : 2024-01-01 ,, junk,:x"), {});

    // A task that was there without a day stays undated; a new one gets today's day.
    const QUuid newTask(QStringLiteral("{cccccccc-0000-4000-8000-000000000003}"));
    const QList<TaskEntry> now = { { 0, kA, std::nullopt }, { 1, kB, std::nullopt }, { 2, newTask, std::nullopt } };
    // kB is already among fm's entries, so its missing day doesn't make it new; newTask is the one
    // that gets today.
    const QHFileFrontMatter stamped = fm.stampingNewTasks(now, today);
    EXPECT_EQ(stamped.taskEntries, now);
    // Both the value and the raw front matter line are rewritten, so that they agree.
    EXPECT_EQ(stamped.preservedProperties.value(QStringLiteral("qh-task-dates")),
        (QHFileFrontMatter::PreservedProperty { QStringLiteral("AAAAAAAA:2024-01-01,CCCCCCCC:") + todayText,
            { QStringLiteral("qh-task-dates: AAAAAAAA:2024-01-01,CCCCCCCC:") + todayText }, std::nullopt }));

    // Written with only one task left, the others' days drop out.
    const QString written = stamped.with({ .taskEntries = QList<TaskEntry> { { 0, newTask, std::nullopt } } })
                                .serialize(QString(), QHCollectionMode::quillhive);
    EXPECT_TRUE(written.contains(QStringLiteral("\nqh-task-dates: CCCCCCCC:") + todayText + u'\n'));
    // With no tasks left the property is not written at all.
    EXPECT_FALSE(stamped.with({ .taskEntries = QList<TaskEntry> {} })
                     .serialize(QString(), QHCollectionMode::quillhive)
                     .contains(QStringLiteral("qh-task-dates")));

    const QHFileFrontMatter dated = QHFileFrontMatter { .id = kB, .created = today }.datingNewNoteTasks(
        QStringLiteral("- [ ] a\n- [ ] b"), today);
    EXPECT_EQ(dated.taskEntries.size(), 2);
    EXPECT_EQ(dated.preservedProperties.value(QStringLiteral("qh-task-dates")).value.count(todayText), 2);

    // Joining: this note's days win over the other's for the same key.
    QHFileFrontMatter other { .id = kB, .created = today };
    other.taskEntries = { { 0, kB, std::nullopt } };
    other.preservedProperties
        = QHFileFrontMatter::keeping(QStringLiteral("BBBBBBBB:2020-02-02,AAAAAAAA:1999-01-01"), {});
    // Both notes have a day for kA, so fm's 2024-01-01 stays. fm has none for kB, so other's
    // 2020-02-02 fills the gap.
    const QHFileFrontMatter joined = fm.joiningTaskDates(other);
    EXPECT_EQ(joined.preservedProperties.value(QStringLiteral("qh-task-dates")).value,
        QStringLiteral("AAAAAAAA:2024-01-01,BBBBBBBB:2020-02-02"));

    const QMap<QString, QHFileFrontMatter::PreservedProperty> unrelated { { QStringLiteral("k"),
        { QStringLiteral("v"), {}, {} } } };
    // With no value to keep, the given properties come back unchanged.
    EXPECT_EQ(QHFileFrontMatter::keeping(std::nullopt, unrelated), unrelated);
}

TEST(TaskCreatedDates, ValuesCollisionsAndCacheDays)
{
    // first and twin begin with the same eight digits and so share the key 0A1B2C3D, while third
    // has a key of its own.
    const QUuid first(QStringLiteral("{0a1b2c3d-0000-4000-8000-000000000001}"));
    const QUuid twin(QStringLiteral("{0a1b2c3d-ffff-4000-8000-000000000002}"));
    const QUuid third(QStringLiteral("{9f8e7d6c-0000-4000-8000-000000000003}"));
    const QList<TaskEntry> entries = { { 0, first, {} }, { 1, twin, {} }, { 2, third, {} }, { 3, third, {} } };

    // Keys are read in any letter case. The text after a day, here :later, must survive rewriting,
    // though the day itself is read without it.
    QHTaskCreatedDates dates(QStringLiteral("0a1b2c3d:2025-03-14,9F8E7D6C:2025-03-15:later"), entries);
    // Keys that two tasks share are never written nor cached; a task listed twice is written once.
    EXPECT_EQ(dates.value(entries), QStringLiteral("9F8E7D6C:2025-03-15:later"));
    const auto cache = dates.cacheDays(entries, std::nullopt);
    EXPECT_EQ(cache.days.keys(), QList<QString> { QStringLiteral("9F8E7D6C") });
    EXPECT_EQ(cache.created(third).day, QHDateOnly::localDate(QStringLiteral("2025-03-15")));
    EXPECT_FALSE(cache.created(first).day.has_value());
    const QDateTime noteDay = *QHDateOnly::localDate(QStringLiteral("2025-01-01"));
    // The shared key gives no day, so the note's day fills in, and the flag beside it is set.
    EXPECT_EQ(
        dates.cacheDays(entries, noteDay).created(first), (QHTaskCreatedDates::CacheDays::Created { noteDay, true }));

    // Carrying a task without a day into a note that knew its key removes the day.
    QHTaskCreatedDates target(QStringLiteral("9F8E7D6C:2020-01-01"), {});
    // The empty source knows no day for third. Keeping the 2020 day would date the task by an old
    // entry, so the key moves from values to undated.
    target.carry(third, QHTaskCreatedDates());
    EXPECT_FALSE(target.values.contains(QStringLiteral("9F8E7D6C")));
    EXPECT_TRUE(target.undated.contains(QStringLiteral("9F8E7D6C")));

    EXPECT_TRUE(QHTaskCreatedDates::keptForNewNote({}, QDateTime::currentDateTimeUtc()).isEmpty());
    EXPECT_EQ(QHTaskCreatedDates::noteDay(QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC),
                  QDateTime(QDate(2025, 1, 5), QTime(0, 0), Qt::UTC)),
        QHDateOnly::localDate(QStringLiteral("2025-01-05")));
}

TEST(TaskCreatedDates, AdoptStampsOnlyNewTasks)
{
    const QDateTime today(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);
    const QList<TaskEntry> loaded = { { 0, kA, {} } };
    QList<TaskEntry> document = loaded;
    QMap<QString, QHFileFrontMatter::PreservedProperty> kept;
    QHTaskCreatedDates dates;

    // The note opened with a task that never had a day: it stays undated.
    dates.adopt(loaded, document, kept, true, today);
    // The first adopt call, with true, takes the tasks it finds as known and stamps nothing.
    EXPECT_FALSE(kept.contains(QStringLiteral("qh-task-dates")));

    const QList<TaskEntry> added = { { 0, kA, {} }, { 1, kB, {} } };
    // Now kA is known and kB is new, so kB alone gets today's day. The call changes document and
    // kept in place, and remembers the ids it was handed.
    dates.adopt(added, document, kept, false, today);
    EXPECT_EQ(document, added);
    EXPECT_EQ(kept.value(QStringLiteral("qh-task-dates")).value,
        QStringLiteral("BBBBBBBB:") + QHDateOnly::localString(today));
    EXPECT_EQ(dates.lastHandedIDs, (QList<QUuid> { kA, kB }));
}
