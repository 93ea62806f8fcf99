/*
 * Tests the path from the snapshot file on disk to the entry a QuillhiveTimelineProvider holds:
 * decoding, the two fixed snapshots (empty and sample), and reloading when the file changes. The
 * tests share the one file at snapshotPath(), so each puts it into the state it needs before it
 * makes a provider or starts the widget. Changes arrive through Qt's event loop, which is why
 * checks after a write go through waitFor() rather than comparing at once. The last test does the
 * same from outside, running a copy of the widget program and following it by its log.
 */
#include "WidgetExtension/QuillhiveTimelineProvider.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString snapshotPath()
{
    return *widgetDataURL();
}

QByteArray golden()
{
    return QHTest::readFile(QHTest::fixturePath(QStringLiteral("WidgetExtension/widget-data.json")));
}

// A snapshot whose first note has the title.
QByteArray snapshotFirst(const QString &title)
{
    // Decoding the fixture and changing the one title keeps the other fields equal, so a test can
    // tell snapshots apart by firstTitle() alone. The fixture must hold at least one note for the
    // index to be valid.
    QHWidgetData data = *QHWidgetData::decode(golden());
    data.recentNotes[0].title = title;
    return data.encoded();
}

// Writes the snapshot beside the file and renames it over, as Quillhive does.
void replaceByRename(const QByteArray &bytes)
{
    // The temporary name is in the same folder, so the rename stays on one file system and swaps
    // the file in one step: a reader finds the old bytes or the new, not half of them.
    const QString next = snapshotPath() + QStringLiteral(".next");
    QHTest::writeFile(next, bytes);
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(snapshotPath()).constData()), 0);
}

// Runs the event loop until the condition holds, since file watches and process output are
// delivered only there. The condition is tested before the deadline, so it is evaluated at least
// once even with a time of 0. The short sleep keeps the loop from spinning when no events are
// pending.
bool waitFor(const std::function<bool()> &condition, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// An empty snapshot gives an empty title, so a waitFor() on a title can poll before the first file
// has been read.
QString firstTitle(const QuillhiveTimelineProvider &provider)
{
    const QList<WidgetNote> &notes = provider.entry().data.recentNotes;
    return notes.isEmpty() ? QString() : notes.first().title;
}

} // namespace

TEST(Timeline, AMissingOrUnreadableFileGivesTheEmptySnapshotFixedAtFirstUse)
{
    const QHWidgetData &empty = QHWidgetData::empty();
    EXPECT_TRUE(empty.recentNotes.isEmpty() && empty.dueSoonTasks.isEmpty());
    EXPECT_EQ(empty.overdueCount, 0);
    EXPECT_EQ(empty.todayCount, 0);
    EXPECT_EQ(empty.upcomingCount, 0);
    // Long enough for a clock in milliseconds to move on, so an empty snapshot made afresh by the
    // second call would have another lastUpdated.
    QThread::msleep(5);
    EXPECT_EQ(QHWidgetData::empty().lastUpdated, empty.lastUpdated);

    QFile::remove(snapshotPath());
    EXPECT_EQ(readWidgetData(), empty);
    // Each of these must give the same result as no file at all. The third differs from the good
    // fixture only in the ".5" of one time, which is enough to refuse the whole file rather than
    // the one field.
    const struct {
        const char *name;
        QByteArray bytes;
    } unusable[] = {
        { "an empty object", "{}" },
        { "nothing", "" },
        { "fractional seconds", golden().replace("2026-03-01T09:05:00Z", "2026-03-01T09:05:00.5Z") },
    };
    for (const auto &c : unusable) {
        QHTest::writeFile(snapshotPath(), c.bytes);
        EXPECT_EQ(readWidgetData(), empty) << c.name;
    }

    // A file without the counts decodes with them absent, unlike the empty snapshot.
    QByteArray uncounted = golden();
    // The first two counts go with the comma after them and the last with the comma before it, so
    // what is left is still valid JSON and the test is not about a broken file.
    uncounted.replace(R"("overdueCount":1,)", "")
        .replace(R"("todayCount":0,)", "")
        .replace(R"(,"upcomingCount":1)", "");
    QHTest::writeFile(snapshotPath(), uncounted);
    const QHWidgetData read = readWidgetData();
    EXPECT_EQ(read.recentNotes.size(), 2);
    // The fixture had the counts 1, 0 and 1. This asks whether the values are there, not what they
    // are, so a reader must cope with a snapshot that has notes and no counts.
    EXPECT_FALSE(read.overdueCount || read.todayCount || read.upcomingCount);
}

TEST(Timeline, ThePlaceholderIsTheSampleMadeOnce)
{
    const QHWidgetData &sample = QHWidgetData::placeholder();
    ASSERT_EQ(sample.recentNotes.size(), 3);
    ASSERT_EQ(sample.dueSoonTasks.size(), 3);
    // The sample's dates are checked as distances from its own lastUpdated, so the test does not
    // depend on when the sample was first made. "Meeting Notes" is 7200 seconds, two hours, older
    // than that moment.
    const QDateTime made = sample.lastUpdated;
    const struct {
        const char *title;
        qint64 secondsBefore;
        qint64 active;
    } notes[] = { { "Meeting Notes", 7200, 3 }, { "Project Roadmap", 86400, 0 }, { "Weekly Review", 172800, 2 } };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sample.recentNotes[i].title, QString::fromLatin1(notes[i].title));
        EXPECT_EQ(sample.recentNotes[i].modifiedDate.secsTo(made), notes[i].secondsBefore);
        EXPECT_EQ(sample.recentNotes[i].activeTaskCount, notes[i].active);
    }
    // Positive seconds lie after lastUpdated. -3600 puts "Review PR #42" an hour before it, and it
    // is the one task flagged overdue.
    const struct {
        const char *text;
        qint64 secondsAfter;
        bool overdue;
    } tasks[] = { { "Review PR #42", -3600, true }, { "Send invoice", 86400, false },
        { "Update documentation", 172800, false } };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sample.dueSoonTasks[i].text, QString::fromLatin1(tasks[i].text));
        EXPECT_EQ(made.secsTo(*sample.dueSoonTasks[i].dateDue), tasks[i].secondsAfter);
        EXPECT_EQ(sample.dueSoonTasks[i].isOverdue, tasks[i].overdue);
        EXPECT_FALSE(sample.dueSoonTasks[i].noteID);
    }
    // The sample carries no counts, although one of its tasks is overdue.
    EXPECT_FALSE(sample.overdueCount || sample.todayCount || sample.upcomingCount);
    QThread::msleep(5);
    EXPECT_EQ(QHWidgetData::placeholder(), sample);
    EXPECT_EQ(QuillhiveTimelineProvider::placeholder().data, sample);
}

TEST(Timeline, APreviewShowsTheSampleEvenBesideASnapshot)
{
    QHTest::writeFile(snapshotPath(), golden());
    EXPECT_EQ(QuillhiveTimelineProvider::snapshot(true).data, QHWidgetData::placeholder());
    EXPECT_EQ(QuillhiveTimelineProvider::snapshot(false).data, *QHWidgetData::decode(golden()));
    // Covers both ways to a preview: the static snapshot(true) above, and a live provider that has
    // a real file change beside it. The file is rewritten after the provider exists, so a provider
    // that watched it would have something to pick up.
    QuillhiveTimelineProvider preview(true);
    QHTest::writeFile(snapshotPath(), snapshotFirst(QStringLiteral("Changed")));
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.entry().data, QHWidgetData::placeholder());
}

TEST(Timeline, ReadsTheSnapshotAgainWhenItIsReplacedOrRewritten)
{
    // No snapshot yet: the first one comes into the folder.
    QFile::remove(snapshotPath());
    QuillhiveTimelineProvider provider(false);
    int changes = 0;
    // The connection is made after the constructor has run, so the count reaches 1 only if the
    // first read is reported later, from the event loop. Waiting for that before Alpha is written
    // makes Alpha arrive as a change and not as part of the first read.
    QObject::connect(&provider, &QuillhiveTimelineProvider::entryChanged, [&changes] { ++changes; });
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    EXPECT_EQ(provider.entry().data, QHWidgetData::empty());
    replaceByRename(snapshotFirst(QStringLiteral("Alpha")));
    ASSERT_TRUE(waitFor([&] { return firstTitle(provider) == QLatin1String("Alpha"); }));

    // Renamed over: the watch of the old file would lose it, the folder's does not.
    for (const char *title : { "Beta", "Gamma" }) {
        // Two rounds matter: Gamma arrives only if watching survived the replacement that brought
        // Beta.
        replaceByRename(snapshotFirst(QString::fromLatin1(title)));
        EXPECT_TRUE(waitFor([&] { return firstTitle(provider) == QLatin1String(title); }))
            << title << " now " << firstTitle(provider).toStdString();
    }
    // Rewritten in place.
    QFile file(snapshotPath());
    // Truncating leaves the file empty for a moment, and a read then gives the empty snapshot. The
    // wait below therefore looks for the final title and accepts states in between.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(snapshotFirst(QStringLiteral("Delta")));
    file.close();
    EXPECT_TRUE(waitFor([&] { return firstTitle(provider) == QLatin1String("Delta"); }));
    // Removed: the empty snapshot.
    QFile::remove(snapshotPath());
    EXPECT_TRUE(waitFor([&] { return provider.entry().data == QHWidgetData::empty(); }));
    // A lower bound, because one write can be noticed more than once, for example at the
    // truncation and again at the write.
    EXPECT_GE(changes, 4);
}

TEST(Timeline, ACopyWhoseProgramIsDeletedEndsAtTheNextChangeOfTheFolder)
{
    // Declared before the process, so it is destroyed after it: an early return from a failed
    // ASSERT ends the widget first and then removes the folder it was started from.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("quillhive-widget"));
    ASSERT_TRUE(QFile::copy(QHTest::widgetExe(), copy));
    QHTest::writeFile(snapshotPath(), golden());

    // The offscreen platform lets the widget open its window without a display, and the logging
    // rule turns on the debug lines that name the first note. The channels are merged because Qt
    // logs to standard error while readAll() reads standard output.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.quillhive.widget.debug=true"));
    QProcess widget;
    widget.setProcessEnvironment(environment);
    widget.setProcessChannelMode(QProcess::MergedChannels);
    widget.start(copy, { QStringLiteral("--widget"), QStringLiteral("notes") });
    QString output;
    // Output is gathered over the calls, as a log line may arrive in pieces. Text seen earlier
    // still counts, so each call needs a title that has not been shown before. The 20 seconds
    // leave room for the program to start.
    const auto said = [&](const char *text) {
        return waitFor(
            [&] {
                output += QString::fromUtf8(widget.readAll());
                return output.contains(QString::fromUtf8(text));
            },
            20000);
    };
    ASSERT_TRUE(said("first=Groceries")) << output.toStdString();

    // While the program is there, a change of the folder is a new snapshot.
    replaceByRename(snapshotFirst(QStringLiteral("Still here")));
    ASSERT_TRUE(said("first=Still here")) << output.toStdString();
    EXPECT_EQ(widget.state(), QProcess::Running);

    // The program lies in the temporary folder and not in the snapshot's, so deleting it changes
    // nothing in the folder being watched. The rename further down is what makes the widget look
    // again.
    ASSERT_TRUE(QFile::remove(copy));
    QThread::msleep(200);
    EXPECT_EQ(widget.state(), QProcess::Running);
    replaceByRename(snapshotFirst(QStringLiteral("Gone")));
    ASSERT_TRUE(widget.waitForFinished(10000)) << output.toStdString();
    EXPECT_EQ(widget.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(widget.exitCode(), 0);
    // Takes what was written between the last read and the exit, so the check below covers the
    // whole run: the widget must end without showing the new snapshot.
    output += QString::fromUtf8(widget.readAll());
    EXPECT_FALSE(output.contains(QStringLiteral("first=Gone"))) << output.toStdString();
}
