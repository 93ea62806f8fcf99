/*
 * Checks the small JSON note that a device leaves in a collection's .config folder, and the writer
 * that decides when to leave it. The first tests encode, decode, list and filter notes without a
 * writer. The later ones drive a writer through appSettled() and appBusy() with a short quiet
 * time, while the event loop is turned so that its delayed write can run. They read the result
 * from the writer's finished signal and from the file on disk.
 */
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHDeviceVersionNote.h"
#include "QHCore/Collections/QHDeviceVersionNoteWriter.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHUserDefaults.h"

#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace QHCollectionTest;

namespace {

const QUuid kDevice = QUuid::fromString(QStringLiteral("0f8c2e5a-7b3d-4c1e-9a6f-2d4b8e1c3a57"));

// These values are the ones in the golden file, so changing one here means changing the fixture
// too.
QHDeviceVersionNote sampleNote()
{
    return { kDevice, QStringLiteral("Linux"), QStringLiteral("ThinkPad X1 Carbon"), QStringLiteral("1.4"),
        QStringLiteral("210"), 1, QStringLiteral("2025-03-02"), QHDeviceVersionNote::aboutText() };
}

QHDeviceVersionNote noteOf(int format, const QString &lastUsed)
{
    QHDeviceVersionNote note = sampleNote();
    // Each note gets its own device, so two notes with the same format and day still compare as
    // different.
    note.device = QUuid::createUuid();
    note.propertiesFormat = format;
    note.lastUsed = lastUsed;
    return note;
}

void spin(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The outcomes of the writer's writes, as they finish.
class Finished {
public:
    // Using m_context as the receiver ties the connection to this object. A Finished local to a
    // test goes before the fixture's writer does, and the connection goes with it, so the lambda
    // is not called on a dead object.
    explicit Finished(QHDeviceVersionNoteWriter &writer)
    {
        QObject::connect(&writer, &QHDeviceVersionNoteWriter::writeFinished, &m_context,
            [this](bool succeeded) { m_results.append(succeeded); });
    }
    // Whether another write finished within the time.
    bool wait(int milliseconds)
    {
        // Only writes that finish during this call count. One that finished earlier is already in
        // the number, and the call then runs to its deadline and returns false.
        const qsizetype before = m_results.size();
        QDeadlineTimer deadline(milliseconds);
        while (m_results.size() == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_results.size() > before;
    }
    qsizetype size() const { return m_results.size(); }
    // Needs at least one result, so wait for a write before calling it.
    bool first() const { return m_results.first(); }

private:
    QObject m_context;
    QList<bool> m_results;
};

} // namespace

TEST(DeviceVersionNote, EncodesTheGoldenFileAndReadsItBack)
{
    const QHDeviceVersionNote note = sampleNote();
    EXPECT_EQ(QString::fromUtf8(note.encoded()),
        QHTest::readFixture(QStringLiteral("Collections/DeviceNotes/device-note-golden.json")));
    EXPECT_EQ(QHDeviceVersionNote::decode(note.encoded()), note);
    // The identifier is given in lower case above, while the file name has it in upper case.
    EXPECT_EQ(
        QHDeviceVersionNote::fileName(kDevice), QStringLiteral("device-0F8C2E5A-7B3D-4C1E-9A6F-2D4B8E1C3A57.json"));
    // The stamp joins the day, version, build and properties format with bars. The platform and
    // model are not part of it.
    EXPECT_EQ(note.writtenStamp(), QStringLiteral("2025-03-02|1.4|210|1"));
}

TEST(DeviceVersionNote, ReadAllKeepsReadableDeviceFilesInNameOrder)
{
    QTemporaryDir collection;
    QHDeviceVersionNote withoutAbout = noteOf(1, QStringLiteral("2025-03-01"));
    // This identifier sorts before the sample's, which begins with 0F8C. The note is written
    // second but must be read first, so the order comes from the names and not from the writing.
    withoutAbout.device = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000001"));
    withoutAbout.about.reset();
    ASSERT_TRUE(QHDeviceVersionNote::write(sampleNote(), collection.path()));
    ASSERT_TRUE(QHDeviceVersionNote::write(withoutAbout, collection.path()));

    const QString config = collection.path() + QStringLiteral("/.config/");
    // Four files that must be skipped. device-FFFF.json has a fitting name but lacks the build,
    // and device-broken.json is not valid JSON. The other two hold a complete note under an
    // unfitting name: one has the wrong ending, the other lacks the device prefix.
    QJsonObject noBuild = QJsonDocument::fromJson(sampleNote().encoded()).object();
    noBuild.remove(QStringLiteral("build"));
    QHTest::writeFile(config + QStringLiteral("device-FFFF.json"), QJsonDocument(noBuild).toJson());
    QHTest::writeFile(config + QStringLiteral("device-notes.txt"), sampleNote().encoded());
    QHTest::writeFile(config + QStringLiteral("projects.json"), sampleNote().encoded());
    QHTest::writeFile(config + QStringLiteral("device-broken.json"), "{");

    const QList<QHDeviceVersionNote> notes = QHDeviceVersionNote::readAll(collection.path());
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0], withoutAbout);
    EXPECT_FALSE(notes[0].about);
    EXPECT_EQ(notes[1], sampleNote());

    // A missing folder reads as an empty list and not as an error.
    EXPECT_TRUE(QHDeviceVersionNote::readAll(collection.path() + QStringLiteral("/missing")).isEmpty());
    // A collection folder that is gone is not made again for the note.
    EXPECT_FALSE(QHDeviceVersionNote::write(sampleNote(), collection.path() + QStringLiteral("/missing")));
    EXPECT_FALSE(QFileInfo::exists(collection.path() + QStringLiteral("/missing")));
}

TEST(DeviceVersionNote, DevicesBehindKeepsOlderFormatsUsedSinceTheCutoffDay)
{
    // The zone is fixed so that the day does not depend on the machine. Noon UTC is 13:00 in
    // Berlin, so today is 10 March in both.
    QHScopedTimeZone zone("Europe/Berlin");
    const QDateTime today = QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);
    const QList<QHDeviceVersionNote> notes = {
        noteOf(0, QStringLiteral("2025-03-03")), // on the cutoff day: kept
        noteOf(0, QStringLiteral("2025-03-02")), // before it: dropped
        noteOf(1, QStringLiteral("2025-03-10")), // the needed format: dropped
        noteOf(0, QStringLiteral("last week")), // no day: kept
        noteOf(0, QStringLiteral("2025-03-09")),
    };
    // Seven days before 10 March is 3 March, and that day still counts. A note whose day cannot be
    // read is kept, because it cannot be shown to be too old.
    EXPECT_EQ(QHDeviceVersionNote::devicesBehind(notes, 1, today, 7), QList({ notes[0], notes[3], notes[4] }));
    // No note has a format below 0, so nobody is behind whatever the day.
    EXPECT_TRUE(QHDeviceVersionNote::devicesBehind(notes, 0, today, 7).isEmpty());
}

class DeviceVersionNoteWriter : public EmptyRegistry {
protected:
    void SetUp() override
    {
        EmptyRegistry::SetUp();
        // The settings live in the temporary folder, so each test starts without a stored
        // identifier or stamp and leaves the user's own settings alone.
        m_defaults = std::make_unique<QHUserDefaults>(m_dir.path() + QStringLiteral("/settings.json"));
        m_writer.defaults = m_defaults.get();
        // In seconds. The waits in the tests below are chosen around these 200 ms.
        m_writer.quietTime = 0.2;
        m_writer.model = QStringLiteral("Test Machine");
        // The folders must exist beforehand, since a note is not written into a missing collection
        // folder.
        QDir().mkpath(m_dir.path() + QStringLiteral("/First"));
        QDir().mkpath(m_dir.path() + QStringLiteral("/Second"));
    }

    // The writer is never told a folder: it works on the store's active collection, which this
    // sets. The record is returned so that a test can change it and hand it back to the store.
    QHCollectionRecord activate(const QString &name)
    {
        QHCollectionStore &store = QHCollectionStore::shared();
        const QHCollectionRecord record = store.registerCollection(name, std::nullopt, m_dir.path() + u'/' + name,
            false, QHCollectionMode::quillhive, std::nullopt, false, false);
        store.setActive(record.id);
        return record;
    }

    // The name contains the writer's own identifier, so it is asked for here and not taken from
    // kDevice.
    QString notePath(const QString &collection)
    {
        return m_dir.path() + u'/' + collection + QStringLiteral("/.config/")
            + QHDeviceVersionNote::fileName(m_writer.deviceID());
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // writer goes before the settings it points to, and the settings before the folder that holds
    // their file.
    QTemporaryDir m_dir;
    std::unique_ptr<QHUserDefaults> m_defaults;
    QHDeviceVersionNoteWriter m_writer;
};

TEST_F(DeviceVersionNoteWriter, SettlingSeveralTimesWithinTheQuietTimeWritesOnceAfterTheLast)
{
    activate(QStringLiteral("First"));
    Finished finished(m_writer);
    QElapsedTimer clock;
    clock.start();
    // Each call comes 150 ms after the one before, within the 200 ms quiet time, and so starts the
    // wait again. The last call is made at about 300 ms, so the write is due at about 500 ms and
    // the file must not exist when the loop ends at about 450 ms.
    for (int i = 0; i < 3; ++i) {
        m_writer.appSettled();
        spin(150);
    }
    EXPECT_FALSE(QFileInfo::exists(notePath(QStringLiteral("First"))));
    ASSERT_TRUE(finished.wait(2000));
    // A write timed from the first call would come at about 200 ms. The bound is a little below
    // the expected 500 ms to allow for timer slack.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.first());

    const auto written = QHDeviceVersionNote::decode(QHTest::readFile(notePath(QStringLiteral("First"))));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->platform, QStringLiteral("Linux"));
    EXPECT_EQ(written->model, QStringLiteral("Test Machine"));
    // The day is the local one, which near midnight can differ from the UTC day.
    EXPECT_EQ(written->lastUsed, QHDateOnly::local().string(QDateTime::currentDateTimeUtc()));

    // The same day and version again: nothing more is written.
    m_writer.appSettled();
    // Three quiet times long, so a second write would have shown up.
    EXPECT_FALSE(finished.wait(600));
}

TEST_F(DeviceVersionNoteWriter, NothingIsWrittenWhileBusyUnsettledOrReadOnly)
{
    const QHCollectionRecord first = activate(QStringLiteral("First"));
    Finished finished(m_writer);

    m_writer.appSettled();
    // Becoming busy calls off the write that the line above had made due.
    m_writer.appBusy();
    bool settled = false;
    // Captured by reference, so setting the variable later changes the answer the writer gets.
    m_writer.isSettled = [&] { return settled; };
    m_writer.appSettled();
    spin(500);
    EXPECT_EQ(finished.size(), 0);
    EXPECT_FALSE(QFileInfo::exists(notePath(QStringLiteral("First"))));

    // From here on the app counts as settled, so the read-only mode is the one thing left to hold
    // the write back.
    QHCollectionRecord readOnly = first;
    readOnly.mode = QHCollectionMode::readOnly;
    QHCollectionStore::shared().update(readOnly);
    settled = true;
    m_writer.appSettled();
    spin(500);
    EXPECT_EQ(finished.size(), 0);

    // Another collection gets its own note although the first one was due today as well.
    activate(QStringLiteral("Second"));
    m_writer.appSettled();
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_TRUE(QFileInfo::exists(notePath(QStringLiteral("Second"))));
    EXPECT_FALSE(QFileInfo::exists(notePath(QStringLiteral("First"))));
}

TEST_F(DeviceVersionNoteWriter, AnUnreadableStoredIdentifierIsReplaced)
{
    m_defaults->setString(QHDeviceVersionNoteWriter::deviceKey, QStringLiteral("not a uuid"));
    const QUuid id = m_writer.deviceID();
    EXPECT_FALSE(id.isNull());
    // Asking again gives the same identifier, so the replacement was kept and not made anew for
    // each call.
    EXPECT_EQ(m_writer.deviceID(), id);
    // Stored in upper case without braces, the same form as in the note's file name.
    EXPECT_EQ(
        m_defaults->stringForKey(QHDeviceVersionNoteWriter::deviceKey), id.toString(QUuid::WithoutBraces).toUpper());
}
