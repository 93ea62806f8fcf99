/*
 * Checks the daily note service on real files: how a moment becomes a name, a heading and a stored
 * day, and how notes are created, appended to and rewritten. The day is stored as midnight UTC of
 * the local calendar date, and several tests hold that against zones on both sides of UTC. The
 * file tests work in a temporary folder and with the process-wide collection registry, whose
 * records decide whether a note may be written; the registry is emptied again after each test. One
 * test starts this program a second time, so that two processes append to the same notes at once.
 */
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHSyncError.h"

#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestDates.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace QHCollectionTest;

namespace {

// Uses the zone in force at the call: under another QHScopedTimeZone the same arguments give
// another instant.
QDateTime localMoment(int year, int month, int day, int hour, int minute)
{
    return QHCalendar::current().moment(QDate(year, month, day), QTime(hour, minute)).value();
}

// Noon of the n-th day from 1 April 2025.
QDateTime nthDay(int n)
{
    // addDays runs on across the end of the month: n = 1 is 2 April and n = 40 is 11 May. Both
    // processes of the append test use this function, so they agree on the days.
    return QHCalendar::current().moment(QDate(2025, 4, 1).addDays(n), QTime(12, 0)).value();
}

// The form in which the service stores a daily date: the calendar day, free of the writer's zone.
QDateTime utcMidnight(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc());
}

// fromUtf8 replaces invalid bytes without an error, so tests on damaged or untouched files compare
// readBytes instead.
QHFileFrontMatter::Document readNote(const QString &path)
{
    return QHFileFrontMatter::parseDocument(QString::fromUtf8(readBytes(path)));
}

// For tests that compare headings or spoken names, which hold English weekdays and months.
class EnglishNames : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// A collection folder of its own for each test, in an otherwise empty registry.
class DailyNoteFiles : public EmptyRegistry {
protected:
    void SetUp() override
    {
        EmptyRegistry::SetUp();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Symbolic links in the temporary path are resolved here, so that comparing path strings
        // does not depend on them.
        root = QDir(folder.path()).canonicalPath();
    }
    void TearDown() override
    {
        // The registry outlives the test, so the records go before the base class takes down its
        // own part.
        for (const QHCollectionRecord &record : QHCollectionStore::shared().collections())
            QHCollectionStore::shared().remove(record.id);
        QLocale::setDefault(QLocale::system());
        EmptyRegistry::TearDown();
    }

    // mkpath also succeeds for a folder that already exists, so a test can register its root as
    // well as a new folder below it.
    QHCollectionRecord registerFolder(const QString &path, QHCollectionMode mode)
    {
        QDir().mkpath(path);
        return QHCollectionStore::shared().registerCollection(
            QFileInfo(path).fileName(), std::nullopt, path, false, mode, std::nullopt, false, false);
    }

    QTemporaryDir folder;
    QString root;
    const QDateTime day = localMoment(2025, 1, 5, 23, 30);
};

} // namespace

TEST_F(EnglishNames, NamesAndStoredDayOfANoteMadeLateOnFifthJanuary)
{
    // In January New York is five hours behind UTC and Tokyo nine ahead. 23:30 on the 5th is
    // therefore 04:30 UTC on the 6th in one and 14:30 UTC on the 5th in the other. The stored day
    // follows the local date, so both give 5 January.
    for (const char *zone : { "America/New_York", "Asia/Tokyo" }) {
        QHScopedTimeZone scope(zone);
        const QDateTime late = localMoment(2025, 1, 5, 23, 30);
        const QDateTime stored = QHDailyNoteService::normalisedDailyDate(late, QHCalendar::current());
        EXPECT_EQ(stored, utcMidnight(2025, 1, 5)) << zone;
        EXPECT_EQ(QHDailyNoteService::filename(late), QStringLiteral("20250105.md")) << zone;
        EXPECT_EQ(QHDailyNoteService::compactTitle(late), QStringLiteral("20250105")) << zone;
        EXPECT_EQ(QHDailyNoteService::headingText(late), QStringLiteral("# Sunday 5 January 2025")) << zone;
        // The key is read from the stored value in UTC. Read in New York time, midnight UTC on the
        // 5th would be 19:00 on the 4th and give the wrong key.
        EXPECT_EQ(QHDailyNoteService::dayKeyForStored(stored), QStringLiteral("20250105")) << zone;
        EXPECT_EQ(QHDailyNoteService::dailyNoteURL(late, "/notes"), QStringLiteral("/notes/.daily/20250105.md"));
    }
}

TEST(DailyNoteDays, StoredDayReadOnTheOtherSideOfTheWorld)
{
    // Declared outside the block, so that the value made in New York is still there once Tokyo is
    // in force.
    QDateTime stored;
    {
        QHScopedTimeZone west("America/New_York");
        stored = QHDailyNoteService::normalisedDailyDate(localMoment(2025, 1, 5, 23, 30), QHCalendar::current());
    }
    QHScopedTimeZone east("Asia/Tokyo");
    const QHCalendar tokyo = QHCalendar::current();
    // The calendar date is carried over, not the instant: midnight UTC would be 09:00 in Tokyo,
    // while localDay gives 00:00 there.
    EXPECT_EQ(QHDailyNoteService::localDay(stored, tokyo), QDateTime(QDate(2025, 1, 5), QTime(0, 0), tokyo.timeZone()));
    EXPECT_EQ(QHDailyNoteService::dayKeyForStored(stored), QStringLiteral("20250105"));

    // The local day runs from 00:00 up to, but not including, the next midnight.
    const struct {
        QDateTime local;
        bool matches;
    } cases[] = {
        { localMoment(2025, 1, 5, 0, 0), true },
        { localMoment(2025, 1, 5, 23, 59), true },
        { localMoment(2025, 1, 4, 23, 59), false },
        { localMoment(2025, 1, 6, 0, 0), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHDailyNoteService::storedDate(stored, c.local, tokyo), c.matches)
            << c.local.toString().toStdString();
}

TEST_F(EnglishNames, SpokenNames)
{
    QHScopedTimeZone zone("Europe/Berlin");
    const QHCalendar calendar = QHCalendar::current();
    const QDateTime now = localMoment(2025, 1, 5, 8, 0);
    // Yesterday, today and tomorrow have words of their own; from two days away, in either
    // direction, the full date is spoken.
    const struct {
        QDateTime stored;
        QString name;
    } cases[] = {
        { utcMidnight(2025, 1, 5), "today's daily note" },
        { utcMidnight(2025, 1, 4), "yesterday's daily note" },
        { utcMidnight(2025, 1, 6), "tomorrow's daily note" },
        { utcMidnight(2025, 1, 3), "the daily note for Friday 3 January 2025" },
        { utcMidnight(2025, 1, 7), "the daily note for Tuesday 7 January 2025" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHDailyNoteService::spokenName(c.stored, now, calendar), c.name);
}

// A number that belongs to no seed gives no value instead of a default, so the caller has to pick
// one.
TEST(DailyNoteSeeds, RawValues)
{
    EXPECT_EQ(QHDailyNoteService::allSeeds().size(), 3);
    EXPECT_EQ(QHDailyNoteService::dailySeed(2), QHDailyNoteService::DailySeed::overdueTasksAndActivity);
    EXPECT_FALSE(QHDailyNoteService::dailySeed(3).has_value());
    EXPECT_FALSE(QHDailyNoteService::dailySeed(-1).has_value());
}

TEST_F(DailyNoteFiles, CreatedNoteUnderTwoTimeZones)
{
    for (const char *zone : { "America/New_York", "Asia/Tokyo" }) {
        QHScopedTimeZone scope(zone);
        // A folder for each zone, with the slash turned into a hyphen so that it stays one folder
        // name. In a shared folder the second round would merely find the first one's 20250105.md.
        const QString place = root + u'/' + QString::fromLatin1(zone).replace(u'/', u'-');
        // The empty body asks for the default one, the day's heading and a line feed.
        const QString url = QHDailyNoteService::createIfNeeded(localMoment(2025, 1, 5, 23, 30), place, QString());
        EXPECT_EQ(url, place + QStringLiteral("/.daily/20250105.md"));
        const auto note = readNote(url);
        EXPECT_EQ(note.body, QStringLiteral("# Sunday 5 January 2025\n")) << zone;
        // Opened before anyone typed in it, the note puts its caret after the heading.
        EXPECT_EQ(note.frontMatter.cursorIndex, QStringLiteral("# Sunday 5 January 2025\n").size()) << zone;
        EXPECT_EQ(note.frontMatter.dailyDate, utcMidnight(2025, 1, 5)) << zone;
        EXPECT_EQ(note.frontMatter.title, QStringLiteral("20250105")) << zone;
        EXPECT_FALSE(note.frontMatter.id.isNull());
    }
}

TEST_F(DailyNoteFiles, CreateKeepsAnExistingNoteAndUsesTheGivenBody)
{
    const QString url = QHDailyNoteService::createIfNeeded(day, root, QStringLiteral("# Mine\n\nplan\n"));
    EXPECT_EQ(readNote(url).body, QStringLiteral("# Mine\n\nplan\n"));
    EXPECT_EQ(readNote(url).frontMatter.cursorIndex, 0) << "a body without the day's heading starts at its top";
    const QByteArray before = readBytes(url);
    // The second call returns the path and ignores its body; the bytes on disk stay the same.
    EXPECT_EQ(QHDailyNoteService::createIfNeeded(day, root, QStringLiteral("other")), url);
    EXPECT_EQ(readBytes(url), before);
}

TEST_F(DailyNoteFiles, ReadOnlyIsJudgedByTheNotesOwnCollection)
{
    const QString locked = root + QStringLiteral("/locked");
    const QString open = root + QStringLiteral("/open");
    const QHCollectionRecord lockedRecord = registerFolder(locked, QHCollectionMode::readOnly);
    const QHCollectionRecord openRecord = registerFolder(open, QHCollectionMode::quillhive);

    // The writable collection is active, the note's own is read-only: refused, nothing written.
    QHCollectionStore::shared().setActive(openRecord.id);
    try {
        QHDailyNoteService::createIfNeeded(day, locked);
        FAIL() << "a daily note was created in a read-only collection";
    } catch (const QHDailyNoteError &error) {
        EXPECT_EQ(error.errorCase(), QHDailyNoteError::Case::collectionReadOnly);
        EXPECT_EQ(error.errorDescription(),
            QStringLiteral("This collection is read-only. Daily notes cannot be created or modified."));
    }
    // The refusal comes before anything is written.
    EXPECT_FALSE(QFileInfo::exists(QHDailyNoteService::dailyNoteURL(day, locked)));
    // appendText would have to create the note first and is refused in the same way.
    EXPECT_THROW(QHDailyNoteService::appendText("x", day, locked, std::nullopt, false), QHDailyNoteError);

    // The read-only collection is active: the writable one still takes its note.
    QHCollectionStore::shared().setActive(lockedRecord.id);
    EXPECT_NO_THROW(QHDailyNoteService::appendText("x", day, open, std::nullopt, false));
    // Called without a folder, the check is about the active collection, which is the read-only
    // one now.
    EXPECT_THROW(QHDailyNoteService::ensureCollectionWritable(), QHDailyNoteError);

    // An existing note is returned without asking.
    const QString existing = QHDailyNoteService::dailyNoteURL(day, locked);
    // Written past the service, since the service would refuse to put a note here.
    writeBytes(existing, "---\nid: 1\n---\nbody\n");
    EXPECT_EQ(QHDailyNoteService::createIfNeeded(day, locked), existing);
    // Returning an existing note is allowed, but rewriting it is not, even if the callback hands
    // back the same body.
    EXPECT_THROW(QHDailyNoteService::updateBody(existing, [](const QString &b) { return b; }), QHDailyNoteError);
}

TEST_F(DailyNoteFiles, AppendedBodies)
{
    // The added text starts on a line of its own and ends with a line feed. A missing line feed
    // before it is supplied, one that is there is not doubled, and blankLine puts one empty line
    // in between.
    const struct {
        const char *name;
        QString body;
        bool blankLine;
        QString expected;
    } cases[] = {
        { "heading only", "# Day", false, "# Day\nBuy milk\n" },
        { "heading with a blank line", "# Day", true, "# Day\n\nBuy milk\n" },
        { "ends with a line feed", "# Day\n", false, "# Day\nBuy milk\n" },
        { "ends with a line feed, blank line", "# Day\n", true, "# Day\n\nBuy milk\n" },
    };
    int dayOfMonth = 1;
    for (const auto &c : cases) {
        // Every case gets a day of its own and with it a fresh file.
        const QDateTime date = localMoment(2025, 2, dayOfMonth++, 12, 0);
        const QString url = QHDailyNoteService::createIfNeeded(date, root);
        QHDailyNoteService::updateBody(url, [&](const QString &) { return c.body; });
        QHDailyNoteService::appendText("Buy milk", date, root, std::nullopt, c.blankLine);
        EXPECT_EQ(readNote(url).body, c.expected) << c.name;
    }
}

TEST_F(DailyNoteFiles, AppendCreatesTheNoteWithTheSeedBody)
{
    // The note does not exist yet, so the given body is written first and the text is added to
    // that.
    const QString url = QHDailyNoteService::appendText("- [ ] call", day, root, QStringLiteral("# Seeded\n"), true);
    const auto note = readNote(url);
    EXPECT_EQ(note.body, QStringLiteral("# Seeded\n\n- [ ] call\n"));
    // The new task line gets an identity and today's created day.
    ASSERT_EQ(note.frontMatter.taskEntries.size(), 1);
    EXPECT_EQ(note.frontMatter.taskEntries.first().paragraphIndex, 2);
}

TEST_F(DailyNoteFiles, RewriteOutcomes)
{
    const QString url = QHDailyNoteService::createIfNeeded(day, root);
    const QByteArray before = readBytes(url);

    // No value from the callback means leave the note alone: updateBody returns false and writes
    // nothing.
    EXPECT_FALSE(QHDailyNoteService::updateBody(url, [](const QString &) { return std::nullopt; }));
    EXPECT_EQ(readBytes(url), before);

    // An error thrown in the callback passes through updateBody to the caller, and the file stays
    // as it was.
    EXPECT_THROW(QHDailyNoteService::updateBody(url,
                     [](const QString &) -> std::optional<QString> {
                         throw QHDailyNoteError(QHDailyNoteError::Case::encodingFailed);
                     }),
        QHDailyNoteError);
    EXPECT_EQ(readBytes(url), before);

    // A lone surrogate has no UTF-8 form: refused, the file keeps its text.
    try {
        QHDailyNoteService::updateBody(url, [](const QString &b) { return b + QChar(0xD800); });
        FAIL() << "an unencodable body was written";
    } catch (const QHDailyNoteError &error) {
        EXPECT_EQ(error.errorCase(), QHDailyNoteError::Case::encodingFailed);
    }
    EXPECT_EQ(readBytes(url), before);

    // An unchanged body is still written anew (a new file takes the name).
    const auto inode = [&url] {
        // The inode number tells a file that was replaced from one rewritten in place, which would
        // keep its number.
        struct stat info { };
        return ::stat(QFile::encodeName(url).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    EXPECT_TRUE(QHDailyNoteService::updateBody(url, [](const QString &b) { return b; }));
    EXPECT_NE(inode(), first);
    EXPECT_EQ(readNote(url).body, QHDailyNoteService::headingText(day) + u'\n');
}

TEST_F(DailyNoteFiles, DamagedNotesAreLeftUntouched)
{
    // An append has to take the old note apart before it can write it back. If that is impossible,
    // it stops with QHSyncError and does not replace the text with something half understood. The
    // byte 0xff cannot occur in UTF-8.
    const struct {
        const char *name;
        QByteArray bytes;
        QHSyncError::Case error;
    } cases[] = {
        { "no front matter", "# Just text\n", QHSyncError::Case::invalidFrontMatter },
        { "not UTF-8", "---\nid: x\n---\n\xff\xfe body\n", QHSyncError::Case::readFailed },
    };
    int dayOfMonth = 1;
    for (const auto &c : cases) {
        const QDateTime date = localMoment(2025, 3, dayOfMonth++, 12, 0);
        const QString url = QHDailyNoteService::dailyNoteURL(date, root);
        writeBytes(url, c.bytes);
        try {
            QHDailyNoteService::appendText("x", date, root, std::nullopt, false);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const QHSyncError &error) {
            EXPECT_EQ(error.errorCase(), c.error) << c.name;
        }
        EXPECT_EQ(readBytes(url), c.bytes) << c.name;
    }
}

TEST_F(DailyNoteFiles, RewriteBringsTheTaskRowsOfItsCollectionInStep)
{
    const QHCollectionRecord collection = registerFolder(root, QHCollectionMode::quillhive);
    const QString url = QHDailyNoteService::createIfNeeded(day, root);
    const QUuid noteID = readNote(url).frontMatter.id;
    {
        // The index row gets the id from the note's front matter, which is what ties the two
        // together. The context closes with this block, before the service starts to change the
        // file.
        auto context = QHModelContainer::shared().newContext(collection.id);
        auto row = QHNote::create(QStringLiteral("20250105"));
        row->setId(noteID);
        context->insert(row);
        context->save();
    }

    QHDailyNoteService::appendText("- [ ] Buy milk", day, root, std::nullopt, false);
    QHDailyNoteService::appendText("- [ ] Pay rent", day, root, std::nullopt, false);

    const auto note = readNote(url);
    // A new context reads what the appends left in the store, not objects held from before.
    auto context = QHModelContainer::shared().newContext(collection.id);
    QList<QString> texts;
    for (const auto &task : context->fetch<QHTask>()) {
        texts.append(task->text());
        // A task has the same id in its index row and in the note's front matter; matching texts
        // alone would not show that.
        const bool known = std::any_of(note.frontMatter.taskEntries.cbegin(), note.frontMatter.taskEntries.cend(),
            [&](const auto &entry) { return entry.id == task->id(); });
        EXPECT_TRUE(known) << "task row without the note's task id";
    }
    // The fetch asks for no order, so the texts are sorted before the comparison.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (QList<QString> { "Buy milk", "Pay rent" }));
}

// Two of our processes append to the same days at once, each creating the notes it finds
// missing: every note ends up whole, with each line from both sides exactly once.
TEST_F(DailyNoteFiles, TwoProcessesAppendingToTheSameNewNotesKeepEveryLine)
{
    constexpr int days = 40;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QH_DAILY_CHILD_ROOT"), root);
    // The child gets the parent's runtime folder under a separate name and sets it as its own
    // XDG_RUNTIME_DIR before its first append.
    environment.insert(QStringLiteral("QH_DAILY_CHILD_RUNTIME"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("QH_DAILY_CHILD_DAYS"), QString::number(days));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same program, narrowed to one test. GoogleTest skips tests whose name
    // starts with DISABLED_ unless the second flag is given.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=DailyNoteChild.DISABLED_AppendsFromAnotherProcess"),
            QStringLiteral("--gtest_also_run_disabled_tests") });
    ASSERT_TRUE(child.waitForStarted());
    // Start together: the child says when it is ready and begins when told to.
    for (int wait = 0; wait < 3000 && !QFileInfo::exists(root + QStringLiteral("/child-ready")); ++wait)
        QThread::msleep(10);
    // Releases the child. Both sides now go through the days in the same order, so they compete
    // for the same notes, including the creation of each.
    writeBytes(root + QStringLiteral("/go"), "go");

    for (int d = 1; d <= days; ++d) {
        const QDateTime date = nthDay(d);
        QHDailyNoteService::appendText(QStringLiteral("parent %1").arg(d), date, root, std::nullopt, false);
    }
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough, because a filter that matches no test can end with 0 as
    // well.
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    for (int d = 1; d <= days; ++d) {
        const QString url = QHDailyNoteService::dailyNoteURL(nthDay(d), root);
        const QString body = readNote(url).body;
        // A count of 0 would be a lost line and 2 a doubled one. The line feed in the pattern ends
        // the number, so that parent 1 does not match parent 10.
        EXPECT_EQ(body.count(QStringLiteral("parent %1\n").arg(d)), 1) << body.toStdString();
        EXPECT_EQ(body.count(QStringLiteral("child %1\n").arg(d)), 1) << body.toStdString();
        EXPECT_TRUE(body.startsWith(QStringLiteral("# "))) << body.toStdString();
    }
    // Hidden files count too, so a temporary or lock file left behind in .daily would push the
    // total above 40.
    EXPECT_EQ(QDir(root + QStringLiteral("/.daily")).entryList(QDir::Files | QDir::Hidden).size(), days);
}

// Runs only as the other process of the test above.
TEST(DailyNoteChild, DISABLED_AppendsFromAnotherProcess)
{
    const QString root = qEnvironmentVariable("QH_DAILY_CHILD_ROOT");
    // Without the parent's variables the test ends here, before it writes anywhere.
    ASSERT_FALSE(root.isEmpty());
    // Both processes must take the same cross-process locks.
    qputenv("XDG_RUNTIME_DIR", qgetenv("QH_DAILY_CHILD_RUNTIME"));
    const int days = qEnvironmentVariableIntValue("QH_DAILY_CHILD_DAYS");
    // Written after the environment is set up, since the parent may give the signal as soon as it
    // sees this file.
    writeBytes(root + QStringLiteral("/child-ready"), "ready");
    // Looks every 200 microseconds, for at least six seconds in all, so that the child starts soon
    // after the parent and the two really overlap.
    for (int wait = 0; wait < 30000 && !QFileInfo::exists(root + QStringLiteral("/go")); ++wait)
        QThread::usleep(200);
    for (int d = 1; d <= days; ++d) {
        const QDateTime date = nthDay(d);
        QHDailyNoteService::appendText(QStringLiteral("child %1").arg(d), date, root, std::nullopt, false);
    }
}

// A note another program left with CR LF and two-space lists keeps the bytes of its lines.
TEST_F(DailyNoteFiles, AnAppendKeepsTheLinesBeforeItAsTheyWere)
{
    const QString url = QHDailyNoteService::createIfNeeded(day, root);
    // Takes the front matter of a real note and writes it out again around a new body, with CR LF
    // as the line ending.
    const QByteArray before = readNote(url)
                                  .frontMatter
                                  .serialize(QStringLiteral("- a\r\n  - b\r\n"), QHCollectionMode::quillhive,
                                      QStringLiteral("\r\n"), std::nullopt)
                                  .toUtf8();
    writeBytes(url, before);
    QHDailyNoteService::appendText("Buy milk", day, root, std::nullopt, false);
    const QByteArray written = readBytes(url);
    // The new line takes over the file's CR LF, and the two-space indent of the nested item is not
    // changed.
    EXPECT_TRUE(written.endsWith("\r\n---\r\n- a\r\n  - b\r\nBuy milk\r\n")) << written.constData();
    // Each CR LF contains one line feed, so equal counts mean that no line feed stands alone.
    EXPECT_EQ(written.count("\r\n"), written.count('\n'));
}
