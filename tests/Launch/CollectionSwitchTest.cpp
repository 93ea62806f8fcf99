// Switching between two registered collections in a temporary home, with a main window of our own
// offscreen and the index in real store files: the dumps and the trace on standard output, the
// note opened afterwards, a second switch refused, a document that would not close, a fallback
// rebuild that failed; and moving the default collection into a folder the user picks.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHBacklinkManager.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHFileTemporary.h"
#include "QHPlatform/QHXdgFolders.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHBaseDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"
#include "tests/Launch/QHAlertRecorder.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <utime.h>

#include <algorithm>

namespace {

// A `modified` of 0 keeps the time the write itself gave; other values are seconds since the
// epoch. The ASSERT macros return from the function they stand in, so this has to be void, and a
// failure here ends the helper while the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes, qint64 modified = 0)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Closed before the time is set: bytes still in the buffer would be flushed later and move the
    // modification time to now, which would break the newest-first order the tests build on.
    file.close();
    if (modified) {
        const struct utimbuf times {
            modified, modified
        };
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }
}

// A file that cannot be opened reads as a marker text, so it differs from an empty file and a
// failed comparison shows what happened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// `extra` goes inside the front matter, right before the closing dashes, so it has to be whole
// lines that each end in a newline, such as "qh-archived: true\n". All three values are filled in
// by one arg call, so a percent sign in a title is not taken for a place marker.
QByteArray note(const QString &title, const QString &extra = {})
{
    return QStringLiteral("---\nid: %1\n%2---\n# %3\nText of %3\n")
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), extra, title)
        .toUtf8();
}

// A main window of our own, offscreen, that records what the switch asks of it.
class RecordingWindows : public QHMainWindowAccess {
public:
    RecordingWindows()
        : split(&window)
    {
        window.setWindowTitle(QStringLiteral("Main"));
    }
    // The interface methods are const but hand out widgets that can be changed, hence the casts.
    // There is always exactly one main window here, and it is also the parent for sheets.
    QList<QWidget *> mainWindows() const override { return { const_cast<QWidget *>(&window) }; }
    QWidget *splitView(QWidget *) const override { return const_cast<QWidget *>(&split); }
    bool holdsPristinePlaceholder(QWidget *) const override { return false; }
    void openNote(QWidget *, const QString &fileURL) override { opened.append(fileURL); }
    std::shared_ptr<QHSyncEngine> syncEngine(QWidget *) const override { return engine; }
    void setSyncEngine(QWidget *, const std::shared_ptr<QHSyncEngine> &value) override { engine = value; }
    void addTitlebarAccessory(QWidget *, QWidget *) override { }
    void removeTitlebarAccessory(QWidget *, QWidget *) override { }
    bool hasTitlebarAccessory(QWidget *, QWidget *) const override { return false; }
    QWidget *sheetParent() const override { return const_cast<QWidget *>(&window); }
    // The hook runs inside the switch, after the call is recorded, so a test can look at or act on
    // the state at this very step.
    void prepareNoteListForSwitch(QWidget *) override
    {
        calls.append(QStringLiteral("prepare"));
        if (duringSwitch)
            duringSwitch();
    }
    void showEmptyEditor(QWidget *, const QString &message) override
    {
        calls.append(QStringLiteral("empty ") + message);
    }
    void detachFromDocuments(QWidget *) override { calls.append(QStringLiteral("detach")); }
    void resetForCollectionSwitch(QWidget *) override
    {
        calls.append(QStringLiteral("reset"));
        if (duringReset)
            duringReset();
    }
    void finishNoteListSwitch(QWidget *) override { calls.append(QStringLiteral("finish")); }

    // `window` has to be declared before `split`. It must exist when it is passed as the parent,
    // and members are destroyed in reverse order, so `split` leaves its parent first; otherwise
    // `window` would delete a child that is itself a member.
    QWidget window;
    QWidget split;
    std::shared_ptr<QHSyncEngine> engine;
    QStringList calls;
    QStringList opened;
    // Both hooks are optional. This one runs at "prepare", the first call the switch makes here,
    // and the one below at "reset", after the editor was emptied and the documents were detached.
    std::function<void()> duringSwitch;
    std::function<void()> duringReset;
};

// A document whose close the user cancels.
class StubbornDocument : public QHBaseDocument {
public:
    // The answer comes at once, inside the call, so the refusal is known before canClose returns.
    void readFromURL(const QString &, const QString &) override { }
    QHDocumentWrite writeToURL(const QString &, const QString &) override { return {}; }
    void canClose(std::function<void(bool)> answer) override { answer(false); }
};

// Each test starts with two registered collections, "Personal" (active and default) and "Work",
// with `windows` registered as the main window access. The registry and the model container are
// shared objects outside the fixture, and tests that count collections expect only these two in
// the registry.
class CollectionSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Links in the path are resolved here, because tests compare these folders with canonical
        // paths and `masked` looks for this exact text in the output.
        home = QDir(QHTest::homeDir()).canonicalPath();
        // The folder is "Docs", not the user's documents folder, so the default collection still
        // counts as one that can be moved there.
        oldFolder = home + QStringLiteral("/Docs/Quillhive");
        newFolder = home + QStringLiteral("/Work notes");
        writeFile(oldFolder + QStringLiteral("/Old.md"), note(QStringLiteral("Old")));
        writeFile(oldFolder + QStringLiteral("/.daily/20260101.md"), "---\nqh-daily: 2026-01-01\n---\nday\n");
        // The offsets give the files a fixed order, newest first: the daily note (+70), Gone
        // (+60), Shelved (+50), then Fourth (+40). A choice by time alone would open the daily
        // note; with daily, trashed and archived notes skipped, it has to be Fourth.
        const qint64 t = 1767225600; // 2026-01-01
        writeFile(
            newFolder + QStringLiteral("/.daily/20260305.md"), "---\nqh-daily: 2026-03-05\n---\nThe day\n", t + 70);
        writeFile(newFolder + QStringLiteral("/.trash/Gone.md"), note(QStringLiteral("Gone")), t + 60);
        writeFile(
            newFolder + QStringLiteral("/Shelved.md"), note(QStringLiteral("Shelved"), "qh-archived: true\n"), t + 50);
        writeFile(newFolder + QStringLiteral("/Fourth.md"), note(QStringLiteral("Fourth")), t + 40);
        writeFile(newFolder + QStringLiteral("/Third.md"), note(QStringLiteral("Third")), t + 30);
        writeFile(newFolder + QStringLiteral("/Second.md"), note(QStringLiteral("Second")), t + 20);
        writeFile(newFolder + QStringLiteral("/First.md"), note(QStringLiteral("First")), t + 10);

        QHCollectionStore &store = QHCollectionStore::shared();
        oldRecord = store.registerCollection(QStringLiteral("Personal"), std::nullopt, oldFolder, false,
            QHCollectionMode::quillhive, std::nullopt, false, true);
        newRecord = store.registerCollection(QStringLiteral("Work"), std::nullopt, newFolder, false,
            QHCollectionMode::quillhive, std::nullopt, false, false);
        // The registry and the model container each keep an active collection of their own, so
        // both are set to the old one before a test begins.
        store.setActive(oldRecord.id);
        QHModelContainer::shared().switchToCollection(oldRecord.id);
        // The new collection's store is damaged: the switch rebuilds it.
        writeFile(QHCollectionStore::cacheStoreURL(newRecord.id), "not a store");
        QHMainWindowAccess::setRegistered(windows);
    }
    // Both registrations are static and would outlast the test. A chooser may hold a reference to
    // a local variable of the test that set it, so it must not stay behind.
    void TearDown() override
    {
        QHMainWindowAccess::setRegistered(nullptr);
        AppDelegate::setFolderChooser({});
    }

    // Runs the switch to its end and answers what it printed.
    QString switchTo(const QHCollectionRecord &record)
    {
        // Capturing starts before the switch so that the first dump is included. Google Test
        // allows one capture of standard output at a time, so a test must not hold one of its own
        // when it calls this. The wait serves events until the completion callback has run, for at
        // most 30 seconds.
        bool ended = false;
        testing::internal::CaptureStdout();
        delegate.switchCollection(record, [&ended] { ended = true; });
        EXPECT_TRUE(QHEventWait::until([&ended] { return ended; }, 30000));
        return QString::fromStdString(testing::internal::GetCapturedStdout());
    }

    // An unknown id gives -1, which keeps it apart from 0, the value of a registered collection
    // that has not been counted.
    static qint64 noteCount(const QUuid &id)
    {
        for (const QHCollectionRecord &record : QHCollectionStore::shared().collections())
            if (record.id == id)
                return record.noteCount;
        return -1;
    }

    // The output with the parts that differ between runs masked.
    QString masked(QString text) const
    {
        // The order of the replacements matters: the last pattern matches only rows whose id is
        // already masked. "    - Third (id: 1A2B3C4D)" first becomes "    - Third (id: <id>)" and
        // then "    - <title> (id: <id>)". The patterns accept upper-case hex digits only.
        text.replace(home, QStringLiteral("<home>"));
        text.replace(QRegularExpression(QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")),
            QStringLiteral("<uuid>"));
        text.replace(QRegularExpression(QStringLiteral("(id: )[0-9A-F]{8}\\)")), QStringLiteral("\\1<id>)"));
        // The sample rows come in the store's order.
        text.replace(
            QRegularExpression(QStringLiteral("^    - .+ \\(id: <id>\\)$"), QRegularExpression::MultilineOption),
            QStringLiteral("    - <title> (id: <id>)"));
        return text;
    }

    QString home;
    QString oldFolder;
    QString newFolder;
    QHCollectionRecord oldRecord;
    QHCollectionRecord newRecord;
    std::shared_ptr<RecordingWindows> windows = std::make_shared<RecordingWindows>();
    // Declared after `windows`, so it is destroyed while the recorded windows still exist.
    AppDelegate delegate;
};

} // namespace

TEST_F(CollectionSwitch, SwitchPrintsItsDumpsAndTraceAndOpensTheNewestRegularNote)
{
    // While the store changes, a busy sheet names the collection on the main window.
    QString sheetText;
    // An ASSERT that fails in here leaves only the lambda; `sheetText` then stays empty and the
    // comparison after the switch fails too. The text is copied because the sheet is gone once the
    // switch has ended.
    windows->duringReset = [this, &sheetText] {
        QWidget *sheet = delegate.collectionSwitchProgressWindow;
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->parentWidget(), &windows->window);
        EXPECT_EQ(sheet->size(), QSize(320, 80));
        EXPECT_TRUE(sheet->isVisible());
        const QProgressBar *bar = sheet->findChild<QProgressBar *>();
        ASSERT_TRUE(bar);
        // A progress bar whose minimum and maximum are both 0 shows a busy indicator instead of a
        // percentage.
        EXPECT_EQ(bar->maximum(), 0);
        sheetText = sheet->findChild<QLabel *>()->text();
    };
    // The old collection's open notes and their subscriptions end with it.
    const QUuid open = QUuid::createUuid();
    // The note is registered as open and its stream is taken before the switch, so that both can
    // be seen to end with it.
    QHBacklinkManager::shared().registerNote(open, QUuid::createUuid(), QStringLiteral("Old"));
    const std::unique_ptr<QHBacklinkUpdateStream> stream = QHBacklinkManager::shared().updates(open);
    const QString output = switchTo(newRecord);
    EXPECT_EQ(sheetText, QStringLiteral("Opening Work…"));
    EXPECT_FALSE(QHBacklinkManager::shared().isBeingEdited(open));
    EXPECT_TRUE(stream->isFinished());

    QFile golden(QHTest::fixturePath(QStringLiteral("Launch/switch-golden.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(masked(output).toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
    // Masking hides the titles of the sample rows, so they are checked here against the unmasked
    // output. Any of the seven notes may appear, in any order, also the daily, trashed and
    // archived ones.
    const QSet<QString> titles { QStringLiteral("20260305"), QStringLiteral("Gone"), QStringLiteral("Shelved"),
        QStringLiteral("Fourth"), QStringLiteral("Third"), QStringLiteral("Second"), QStringLiteral("First") };
    const QRegularExpression sampleLine(
        QStringLiteral("^    - (.+) \\(id: [0-9A-F]{8}\\)$"), QRegularExpression::MultilineOption);
    for (auto it = sampleLine.globalMatch(output); it.hasNext();)
        EXPECT_TRUE(titles.contains(it.next().captured(1))) << output.toStdString();

    // Daily, trashed and archived rows are newer; the newest regular note opens.
    EXPECT_EQ(windows->opened, QStringList { newFolder + QStringLiteral("/Fourth.md") });
    ASSERT_TRUE(delegate.syncEngine);
    EXPECT_EQ(QDir(delegate.syncEngine->containerRootURL()).canonicalPath(), newFolder);
    EXPECT_EQ(windows->engine, delegate.syncEngine);
    EXPECT_EQ(QHCollectionStore::shared().activeCollectionID(), newRecord.id);
    EXPECT_EQ(QHModelContainer::shared().activeCollectionID(), newRecord.id);
    EXPECT_FALSE(QHModelContainer::shared().needsFullRebuild());
    EXPECT_FALSE(delegate.isSwitchingCollection);
    EXPECT_FALSE(delegate.collectionSwitchProgressWindow);
    // The whole list is compared, so the order counts as well: the editor is emptied and let go of
    // its documents before the reset, and the note list is finished last.
    EXPECT_EQ(windows->calls,
        (QStringList { QStringLiteral("prepare"), QStringLiteral("empty Start typing to create a note"),
            QStringLiteral("detach"), QStringLiteral("reset"), QStringLiteral("finish") }));

    // The registry keeps the number of notes the index holds, those in the trash left out.
    EXPECT_TRUE(QHEventWait::until([this] { return noteCount(newRecord.id) == 6; }, 10000)) << noteCount(newRecord.id);
    // "Personal" became active in SetUp without a switch, so its record has no count yet although
    // its folder holds two notes. The switch back below brings it to 2.
    EXPECT_EQ(noteCount(oldRecord.id), 0) << "not yet counted";

    // Back to the first collection: its store opens intact, so it is refreshed, not rebuilt.
    const QString back = switchTo(oldRecord);
    EXPECT_TRUE(back.contains(QStringLiteral("  [SWITCH] needsRebuild: false\n"))) << back.toStdString();
    // The two are Old.md and the daily note. Only Old.md can be opened afterwards, since daily
    // notes are skipped.
    EXPECT_TRUE(back.contains(QStringLiteral("  [SWITCH] Notes in new cache after sync: 2\n"))) << back.toStdString();
    EXPECT_EQ(windows->opened.last(), oldFolder + QStringLiteral("/Old.md"));
    EXPECT_TRUE(QHEventWait::until([this] { return noteCount(oldRecord.id) == 2; }, 10000)) << noteCount(oldRecord.id);
    EXPECT_EQ(noteCount(newRecord.id), 6);
    // The registry's file is written on the pool once its record holds the count.
    QString registry;
    // The file is read afresh on every round; while it cannot be opened, the marker text from
    // `readFile` does not match and the wait goes on.
    EXPECT_TRUE(QHEventWait::until(
        [&registry] {
            registry = QString::fromUtf8(readFile(QHCollectionStore::registryFilePath()));
            return registry.contains(QStringLiteral("\"noteCount\": 2"));
        },
        10000));
    // Exactly one record holds each number, so neither collection has taken over the count of the
    // other.
    EXPECT_EQ(registry.count(QStringLiteral("\"noteCount\": 6")), 1) << registry.toStdString();
    EXPECT_EQ(registry.count(QStringLiteral("\"noteCount\": 2")), 1) << registry.toStdString();
}

// The new collection's store is rebuilt from its files on the pool: the main thread keeps serving
// its events meanwhile, with the busy sheet up.
TEST_F(CollectionSwitch, TheIndexIsMadeWhileTheMainThreadServesItsEvents)
{
    bool ended = false;
    bool servedDuringSwitch = false;
    bool sheetShownMeanwhile = false;
    testing::internal::CaptureStdout();
    delegate.switchCollection(newRecord, [&ended] { ended = true; });
    // The timer is set after switchCollection has returned and can fire only when the wait below
    // serves events. Had the switch done all its work inside the call, `ended` would already be
    // true here and `servedDuringSwitch` would stay false.
    QTimer::singleShot(0, [&] {
        servedDuringSwitch = !ended;
        sheetShownMeanwhile = delegate.collectionSwitchProgressWindow && delegate.isSwitchingCollection;
    });
    EXPECT_TRUE(QHEventWait::until([&ended] { return ended; }, 30000));
    // The text is not needed, but the capture has to be ended so that standard output is given
    // back and a later capture can start.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(servedDuringSwitch);
    EXPECT_TRUE(sheetShownMeanwhile);
    EXPECT_FALSE(delegate.collectionSwitchProgressWindow);
    EXPECT_FALSE(QHModelContainer::shared().needsFullRebuild());
    EXPECT_EQ(windows->opened, QStringList { newFolder + QStringLiteral("/Fourth.md") });
}

// Temporary files that writes killed part way left in the new collection, in its hidden folders
// too, go with the switch; the one a write still holds stays.
TEST_F(CollectionSwitch, TheSwitchRemovesTheTemporaryFilesOfWritesThatNeverFinished)
{
    const QStringList left = { newFolder + QStringLiteral("/.qh-write-Switch"),
        newFolder + QStringLiteral("/.attachments/.qh-create-Switch") };
    for (const QString &path : left)
        writeFile(path, "left by a killed write");
    // `held` has to live until the last check, since it is what marks this file as still in use.
    QHFileTemporary::File held = QHFileTemporary::write(newFolder, QHFileTemporary::Purpose::write, "under way", 0644);
    // Names that begin with a dot are left out of the listing unless Hidden is given. The two
    // found are the leftover and the held file; the leftover in the attachments folder has another
    // prefix and another place.
    const QStringList made = QDir(newFolder).entryList({ QStringLiteral(".qh-write-*") }, QDir::Files | QDir::Hidden);
    ASSERT_EQ(made.size(), 2);

    switchTo(newRecord);
    // The removal may still be under way when the switch reports its end, so the test waits for
    // the files to go instead of checking once.
    EXPECT_TRUE(QHEventWait::until(
        [&] {
            return std::none_of(
                left.cbegin(), left.cend(), [](const QString &path) { return QFileInfo::exists(path); });
        },
        10000));
    EXPECT_EQ(QDir(newFolder).entryList({ QStringLiteral(".qh-write-*") }, QDir::Files | QDir::Hidden).size(), 1)
        << "the held one stays";
}

TEST_F(CollectionSwitch, NoteChoiceSkipsDailyTrashedAndArchivedRows)
{
    struct Case {
        const char *name;
        std::optional<QDateTime> daily;
        bool trashed;
        std::optional<QString> status;
        bool openable;
    };
    // Each row departs from the regular one in a single property, so a failure names the rule that
    // broke. The status is compared with case, so "Archived" does not count as archived, and an
    // empty status is treated like none.
    const Case cases[] = {
        { "regular", std::nullopt, false, std::nullopt, true },
        { "daily", QDateTime::currentDateTimeUtc(), false, std::nullopt, false },
        { "trashed", std::nullopt, true, std::nullopt, false },
        { "archived", std::nullopt, false, QStringLiteral("archived"), false },
        { "Archived", std::nullopt, false, QStringLiteral("Archived"), true },
        { "empty status", std::nullopt, false, QString(), true },
    };
    for (const Case &c : cases) {
        const auto row = QHNote::create(QString::fromUtf8(c.name), QString(), false, std::nullopt);
        row->setDailyDate(c.daily);
        row->setIsTrashed(c.trashed);
        row->setStatus(c.status);
        EXPECT_EQ(AppDelegate::isOpenableAfterSwitch(*row), c.openable) << c.name;
    }
}

TEST_F(CollectionSwitch, ASecondSwitchDuringTheFirstIsRefused)
{
    bool refusedEnded = false;
    windows->duringSwitch = [this, &refusedEnded] {
        windows->duringSwitch = nullptr;
        EXPECT_TRUE(delegate.isSwitchingCollection);
        delegate.switchCollection(oldRecord, [&refusedEnded] { refusedEnded = true; });
    };
    const QString output = switchTo(newRecord);
    EXPECT_TRUE(refusedEnded);
    // The refused switch printed no dump of its own, yet its completion callback ran, so a caller
    // waiting for the end is not left hanging.
    EXPECT_EQ(output.count(QStringLiteral("COLLECTION SWITCH DIAGNOSTIC: BEFORE SWITCH")), 1);
    EXPECT_EQ(QHCollectionStore::shared().activeCollectionID(), newRecord.id);
    EXPECT_EQ(QHModelContainer::shared().activeCollectionID(), newRecord.id);
    EXPECT_FALSE(delegate.isSwitchingCollection);
}

TEST_F(CollectionSwitch, ADocumentThatWouldNotCloseStopsTheSwitchBeforeAnythingChanged)
{
    QHDocumentController controller;
    // The local controller has to have become the shared one, because that is where the switch
    // looks for open documents.
    ASSERT_EQ(QHDocumentController::shared(), &controller);
    auto *document = new StubbornDocument;
    controller.addDocument(document);
    const QString output = switchTo(newRecord);

    EXPECT_TRUE(output.contains(QStringLiteral("A document did not close"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("AFTER SWITCH")));
    EXPECT_EQ(controller.documents(), QList<QHBaseDocument *> { document });
    // Documents are asked before the main window is touched, so a refusal leaves not even a
    // "prepare" behind, and both active ids stay on the old collection.
    EXPECT_TRUE(windows->calls.isEmpty()) << windows->calls.join(u',').toStdString();
    EXPECT_EQ(QHCollectionStore::shared().activeCollectionID(), oldRecord.id);
    EXPECT_EQ(QHModelContainer::shared().activeCollectionID(), oldRecord.id);
    EXPECT_FALSE(delegate.syncEngine);
    EXPECT_FALSE(delegate.isSwitchingCollection);
}

TEST_F(CollectionSwitch, AFailedFallbackRebuildLeavesTheRebuildFlagSet)
{
    // A synced default collection without a cloud listing has no engine; it names no folder, so
    // the fallback rebuild on a folder engine fails too.
    QHCollectionRecord gone = newRecord;
    // The record is a copy that is never registered. The new id gives it a store file of its own,
    // so the damage written below does not touch that of "Work".
    gone.id = QUuid::createUuid();
    gone.name = QStringLiteral("Gone");
    gone.path = QString();
    gone.isDefault = true;
    gone.isCloudSynced = true;
    writeFile(QHCollectionStore::cacheStoreURL(gone.id), "not a store");
    const QString output = switchTo(gone);

    EXPECT_TRUE(output.contains(QStringLiteral("  [SWITCH] needsRebuild: true\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("  [SWITCH] Notes in new cache after sync: 0\n")));
    EXPECT_FALSE(output.contains(QStringLiteral("    - ")));
    EXPECT_FALSE(delegate.syncEngine);
    EXPECT_TRUE(QHModelContainer::shared().needsFullRebuild());
    EXPECT_TRUE(windows->opened.isEmpty());
    EXPECT_FALSE(delegate.isSwitchingCollection);
}

TEST_F(CollectionSwitch, MovingTheDefaultCollectionKeepsExistingFilesAndReplacesTheRecord)
{
    QHCollectionStore::shared().setActive(oldRecord.id);
    const QString chosen = home + QStringLiteral("/Chosen");
    const QByteArray mine = "---\nid: 0B3D5E6F-0000-4000-8000-000000000001\n---\nMine, not the collection's\n";
    // The move puts the notes in a "Quillhive" folder inside the chosen one, so this file already
    // sits where the collection's own Old.md would go.
    writeFile(chosen + QStringLiteral("/Quillhive/Old.md"), mine);
    AppDelegate::setFolderChooser([chosen](QWidget *, const QString &) { return std::optional<QString>(chosen); });

    bool ended = false;
    testing::internal::CaptureStdout();
    delegate.moveDefaultCollectionToDocuments([&ended] { ended = true; });
    ASSERT_TRUE(QHEventWait::until([&ended] { return ended; }, 30000));
    testing::internal::GetCapturedStdout();

    const QString destination = chosen + QStringLiteral("/Quillhive");
    EXPECT_EQ(readFile(destination + QStringLiteral("/Old.md")), mine);
    // Files the destination lacks are filled in, those in hidden folders included, while the clash
    // on Old.md is settled in favour of the file already there. The old folder keeps its files:
    // the move copies.
    EXPECT_EQ(readFile(destination + QStringLiteral("/.daily/20260101.md")),
        readFile(oldFolder + QStringLiteral("/.daily/20260101.md")));
    EXPECT_TRUE(QFile::exists(oldFolder + QStringLiteral("/Old.md")));

    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->path, destination);
    EXPECT_TRUE(active->isDefault);
    EXPECT_EQ(active->name, QStringLiteral("Quillhive"));
    QStringList paths;
    for (const QHCollectionRecord &record : QHCollectionStore::shared().collections())
        paths.append(record.path);
    // The old record stood first and is gone; its replacement comes at the end, so "Work" is now
    // first. The new record also bears the name "Quillhive" instead of "Personal".
    EXPECT_EQ(paths, (QStringList { newFolder, destination }));
}

TEST_F(CollectionSwitch, MovingTheDefaultCollectionIntoItselfIsRefused)
{
    // With "/Quillhive" added, the first choice would put the collection into a folder inside
    // itself, and the second, Docs, leads exactly to the folder it is already in.
    for (const QString &chosen : { oldFolder, home + QStringLiteral("/Docs") }) {
        QHCollectionStore::shared().setActive(oldRecord.id);
        AppDelegate::setFolderChooser([chosen](QWidget *, const QString &) { return std::optional<QString>(chosen); });
        // Made anew for each choice, so the count of one alert below belongs to this round alone.
        QHAlertRecorder alerts;
        bool ended = false;
        delegate.moveDefaultCollectionToDocuments([&ended] { ended = true; });
        ASSERT_TRUE(QHEventWait::until([&ended] { return ended; }, 30000));
        ASSERT_EQ(alerts.alerts.size(), 1) << chosen.toStdString();
        EXPECT_EQ(alerts.alerts.first().messageText, QStringLiteral("Couldn’t move your notes"));
        EXPECT_EQ(QHCollectionStore::shared().collections().size(), 2);
        EXPECT_EQ(QHCollectionStore::shared().activeCollectionID(), oldRecord.id);
        EXPECT_FALSE(QDir(oldFolder + QStringLiteral("/Quillhive")).exists());
    }
}

TEST_F(CollectionSwitch, OnlyTheLocalDefaultCollectionMoves)
{
    QHCollectionStore::shared().setActive(newRecord.id);
    bool asked = false;
    AppDelegate::setFolderChooser([&asked](QWidget *, const QString &) {
        asked = true;
        return std::optional<QString>();
    });
    bool ended = false;
    delegate.moveDefaultCollectionToDocuments([&ended] { ended = true; });
    // Checked without waiting: when there is nothing to move, the callback runs before the call
    // returns, and the folder chooser is never reached.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(asked);
    EXPECT_EQ(QHCollectionStore::shared().collections().size(), 2);
}

TEST_F(CollectionSwitch, TheMoveIsOfferedOnlyWhileTheDefaultCollectionIsNotInDocumentsYet)
{
    QObject commands;
    delegate.registerCollectionCommands(&commands);
    QAction move;
    QHCommandRouter::setAction(&move, QStringLiteral("moveDefaultCollectionToDocuments:"));
    QHCommandRouter::setTarget(&move, &commands);
    QHCollectionStore::shared().setActive(oldRecord.id);
    // The action reaches the delegate through `commands`, its target, and validating it asks
    // whether the move applies to the collection active at that moment. The same action is
    // therefore refused further down, once the active collection lies in the documents folder.
    EXPECT_TRUE(QHCommandRouter::validate(&move, nullptr)) << "a default collection outside Documents";

    const QString documents = QHXdgFolders::documentsDirectory() + QStringLiteral("/Quillhive");
    ASSERT_TRUE(QDir().mkpath(documents));
    const QHCollectionRecord there = QHCollectionStore::shared().registerCollection(QStringLiteral("Quillhive"),
        std::nullopt, documents, false, QHCollectionMode::quillhive, std::nullopt, false, true);
    QHCollectionStore::shared().setActive(there.id);
    EXPECT_FALSE(QHCommandRouter::validate(&move, nullptr));
    bool asked = false;
    AppDelegate::setFolderChooser([&asked](QWidget *, const QString &) {
        asked = true;
        return std::optional<QString>();
    });
    bool ended = false;
    delegate.moveDefaultCollectionToDocuments([&ended] { ended = true; });
    EXPECT_TRUE(ended);
    EXPECT_FALSE(asked) << "nothing to move";
}

namespace {

// A document that agrees to close.
class AgreeableDocument : public QHBaseDocument {
public:
    void readFromURL(const QString &, const QString &) override { }
    QHDocumentWrite writeToURL(const QString &, const QString &) override { return {}; }
    void canClose(std::function<void(bool)> answer) override { answer(true); }
};

} // namespace

TEST_F(CollectionSwitch, OpenDocumentsAndStandAloneEditorsCloseAndTheMainWindowStays)
{
    // A widget that was never shown does not count as visible, so the main window is shown first;
    // otherwise the check that it stays would fail.
    windows->window.show();
    QHDocumentController controller;
    auto *withFile = new AgreeableDocument;
    withFile->setFileURL(oldFolder + QStringLiteral("/Old.md"));
    controller.addDocument(withFile);
    controller.addDocument(new AgreeableDocument);
    QWidget editor;
    QHCollectionWindows::add(&editor, QHCollectionWindows::Kind::editorOnly);
    editor.show();
    bool documentsOpenAtDetach = false;
    // This is sampled at the "prepare" step. Documents agree to close before that step but are
    // still open during it, so both must be counted here and none after the switch.
    windows->duringSwitch = [&] { documentsOpenAtDetach = controller.documents().size() == 2; };

    const QString output = switchTo(newRecord);
    EXPECT_TRUE(output.contains(QStringLiteral("  NSDocumentController.documents: 2\n    - unknown @ Old.md\n    - "
                                               "unknown @ no URL\n  EditorOnlyWindows: 1\n")))
        << output.toStdString();
    EXPECT_TRUE(documentsOpenAtDetach);
    EXPECT_TRUE(controller.documents().isEmpty());
    // `editor` belongs to the test, so it can still be asked after the switch has closed it.
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(windows->window.isVisible());
    EXPECT_EQ(delegate.mainWindowController, &windows->window);
}

TEST_F(CollectionSwitch, WithoutAMainWindowThereIsNoSheetAndNoNoteOpened)
{
    QHMainWindowAccess::setRegistered(nullptr);
    const QString output = switchTo(newRecord);
    // The line comes once in the dump before the switch and once in the one after it.
    EXPECT_EQ(output.count(QStringLiteral("  Main window: NOT FOUND\n")), 2) << output.toStdString();
    // All seven files count here, the trashed one included, whereas the registry's number leaves
    // the trash out and comes to 6.
    EXPECT_TRUE(output.contains(QStringLiteral("  [SWITCH] Notes in new cache after sync: 7\n")));
    EXPECT_FALSE(delegate.mainWindowController);
    EXPECT_TRUE(windows->opened.isEmpty());
    // The fixture still holds its recorder, but it is no longer registered, so no call may reach
    // it. The collection is switched and gets its sync engine all the same.
    EXPECT_TRUE(windows->calls.isEmpty());
    EXPECT_EQ(QHCollectionStore::shared().activeCollectionID(), newRecord.id);
    ASSERT_TRUE(delegate.syncEngine);
}
