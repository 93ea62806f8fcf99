// The import flows against recording importers: what each command asks, counts, passes on and
// reports, the consent box, the Capacities plan, and one import at a time.

#include "Quillhive/Import/QHImportFlows.h"

#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "tests/Launch/QHEventWait.h"

#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Records what the flows ask and answers from what the test set.
class RecordingImporters : public QHImportServices {
public:
    // Written by expandDirectories, collectObsidianEntries and the import methods. The other scans
    // leave no trace here, so an empty list says nothing about whether they ran.
    QStringList calls;
    QStringList expanded;
    QList<QHBearEntry> bearEntries;
    QList<QHObsidianEntry> obsidianEntries;
    QStringList obsidianImages;
    // How many of the leading image candidates planObsidianAttachments reports as used by the
    // notes.
    int obsidianUsed = 0;
    QHCapacitiesScan capacities;
    QHImportBatchResult batch;
    QHCapacitiesImportResult capacitiesResult;
    // Imports answer from the event loop; held ones wait for release().
    bool hold = false;
    // The one held answer. It is filled only while hold is set, and a second held import would
    // replace the first.
    std::function<void()> pending;
    // The paragraph choice last passed to importBear, importObsidian or importCapacities;
    // importFiles takes no such choice.
    bool collapse = false;
    QList<QHCapacitiesEntry> capacitiesEntries;
    QHDailyConflictMode mode = QHDailyConflictMode::append;

    // Runs the held answer on the caller's stack, so a test can check the end state as soon as
    // this returns. Does nothing when no answer is held.
    void release()
    {
        // The answer is taken out and the slot cleared before it runs, so an answer that led to
        // another held import would not have that one wiped. The explicit reset is needed because
        // a moved-from std::function has an unspecified value.
        auto run = std::move(pending);
        pending = {};
        if (run)
            run();
    }

    QStringList expandDirectories(const QStringList &urls) const override
    {
        // The interface makes this method const, yet the call must be logged. The cast is well
        // defined because the fixture creates the object as non-const.
        const_cast<RecordingImporters *>(this)->calls << QStringLiteral("expand:") + urls.join(u',');
        return expanded;
    }
    void importFiles(const QStringList &urls, QHImportContext &, Completion<QHImportBatchResult> done) override
    {
        calls << QStringLiteral("importFiles:") + urls.join(u',');
        // The lambda captures this, not a copy of batch, so the result is read when the answer
        // runs. A test may therefore set batch after the flow has started.
        answer([this, done] { done(batch); });
    }
    QList<QHBearEntry> collectBearEntries(const QString &) const override { return bearEntries; }
    void importBear(const QList<QHBearEntry> &entries, bool collapseParagraphs, QHImportContext &,
        Completion<QHImportBatchResult> done) override
    {
        calls << QStringLiteral("importBear:%1").arg(entries.size());
        collapse = collapseParagraphs;
        answer([this, done] { done(batch); });
    }
    QList<QHObsidianEntry> collectObsidianEntries(const QString &) const override
    {
        // Logged so that a test can show the vault scan was never started for a folder that was
        // refused.
        const_cast<RecordingImporters *>(this)->calls << QStringLiteral("collectObsidian");
        return obsidianEntries;
    }
    QStringList collectObsidianImages(const QString &) const override { return obsidianImages; }
    QHObsidianAttachmentPlan planObsidianAttachments(
        const QList<QHObsidianEntry> &, const QString &, const QStringList &candidates) const override
    {
        QHObsidianAttachmentPlan plan;
        // mid() stops at the end of the list, so a count larger than the candidates gives all of
        // them, and the default of 0 gives a plan without attachments.
        plan.sources = candidates.mid(0, obsidianUsed);
        return plan;
    }
    void importObsidian(const QList<QHObsidianEntry> &entries, const QStringList &, const QString &,
        bool collapseParagraphs, QHImportContext &, Progress progress, Completion<QHImportBatchResult> done) override
    {
        calls << QStringLiteral("importObsidian:%1").arg(entries.size());
        collapse = collapseParagraphs;
        // Progress comes from inside the answer, directly before the completion. While the import
        // is held, the flow has had no progress and still shows the message it began with.
        answer([this, progress, done] {
            progress(1, 2);
            done(batch);
        });
    }
    QHCapacitiesScan scanCapacities(const QString &) const override { return capacities; }
    // Accepts a date by its shape alone: "2024-02-02" comes back unchanged, while "someday" or a
    // missing date gives nullopt. The calendar is not consulted, so "2024-99-99" would pass too.
    std::optional<QString> capacitiesDailyDay(const std::optional<QString> &date) const override
    {
        static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
        if (!date || !day.match(*date).hasMatch())
            return std::nullopt;
        return *date;
    }
    void importCapacities(const QList<QHCapacitiesEntry> &entries, const QStringList &,
        QHDailyConflictMode conflictMode, const QHash<QString, QString> &, const QSet<QString> &,
        bool collapseParagraphs, QHImportContext &, Progress, Completion<QHCapacitiesImportResult> done) override
    {
        calls << QStringLiteral("importCapacities:%1").arg(entries.size());
        // Kept in the order received, so a test can check which entries the plan let through and
        // how they were sorted.
        capacitiesEntries = entries;
        mode = conflictMode;
        collapse = collapseParagraphs;
        answer([this, done] { done(capacitiesResult); });
    }

private:
    // An import never completes inside its own call. The zero timer puts the answer into the event
    // loop, so the command returns to the test with the flow still running and its progress
    // message can be read; a held answer waits in pending instead.
    void answer(std::function<void()> run)
    {
        if (hold)
            pending = std::move(run);
        else
            QTimer::singleShot(0, std::move(run));
    }
};

// What one consent box showed, copied out as plain values so that they can be compared after the
// box has been answered. The title is the box's main text and the text its informative text.
struct Confirmation {
    QString title;
    QString text;
    bool checkedAtStart = false;
};

// A shown window with import flows over recording importers; panels, alerts and confirmations
// answer as the test says and are recorded in order with the list reloads and tag notifications.
struct ImportFixture {
    // Installs presenters and importers that are shared by the whole process, so only one fixture
    // may exist at a time. The destructor takes them out again, and tests that loop over cases
    // build a new fixture for each case.
    ImportFixture()
    {
        QHImportServices::setShared(importers);
        window.resize(600, 400);
        window.show();
        QHImportFlows::Host host;
        // The event is logged before the decision, so "context" appears in events even when the
        // flow is refused one. That lets a test tell a refusal from a flow that never asked.
        host.makeImportContext = [this]() -> std::optional<QHImportContext> {
            events << QStringLiteral("context");
            if (!giveContext)
                return std::nullopt;
            return QHImportContext { dir.path(), {}, {}, {}, {} };
        };
        host.reloadNoteList = [this] { events << QStringLiteral("reload"); };
        flows = new QHImportFlows(&window, host);
        QHImportFlows::setPanelPresenter([this](const QHImportFlows::PanelRequest &request) {
            events << QStringLiteral("panel");
            panels << request;
            return chosen;
        });
        QHImportFlows::setConfirmationPresenter([this](QMessageBox *box) {
            // Recorded before onConfirm runs, because that callback may toggle the check box and
            // checkedAtStart must hold the state the flow chose. The check box is used without a
            // null test, so each box shown under this fixture must have one.
            confirmations << Confirmation { box->text(), box->informativeText(), box->checkBox()->isChecked() };
            events << QStringLiteral("confirm");
            // Button index 0 is the import button, so a test without onConfirm agrees to the
            // import and leaves the check box as it was.
            return onConfirm ? onConfirm(box) : 0;
        });
        // One answer serves each alert of a test, both questions and final reports. Logging the
        // title among the events shows where an alert falls relative to the reload.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts << alert;
            events << QStringLiteral("alert:") + alert.messageText;
            return alertAnswer;
        });
        tagsConnection = QObject::connect(&QHNotificationCenter::defaultCenter(), &QHNotificationCenter::posted,
            &window, [this](const QHNotification &notification) {
                // The default center carries notifications of other names as well, and those must
                // not disturb the exact event lists the tests compare.
                if (notification.name == QStringLiteral("com.quillhive.tagsChanged"))
                    events << QStringLiteral("tagsChanged");
            });
    }
    ~ImportFixture()
    {
        // The connection's context is window, which is destroyed after events because members go
        // in reverse order of declaration. Without this, a notification posted in between would
        // append to a list that no longer exists.
        QObject::disconnect(tagsConnection);
        QHImportServices::setShared({});
        QHImportFlows::setPanelPresenter({});
        QHImportFlows::setConfirmationPresenter({});
        QHAlert::setPresenter({});
        // The activity state is global too. A test that stopped in the middle of an import would
        // otherwise leave the commands disabled for the next one.
        QHImportActivity::reset();
    }

    // Needed after any command that reaches a scan or an import, since those finish through the
    // event loop. Callers assert the result, so a flow that never ends fails the test instead of
    // being checked half done.
    bool waitUntilIdle() const
    {
        return QHEventWait::until([this] { return !flows->isRunning(); }, 5000);
    }
    QString lastAlertText() const { return alerts.isEmpty() ? QString() : alerts.last().informativeText; }

    QTemporaryDir dir;
    // The fixture keeps its own reference, so a test can still set and read the importers after
    // the shared ones have been cleared.
    std::shared_ptr<RecordingImporters> importers = std::make_shared<RecordingImporters>();
    QWidget window;
    QHImportFlows *flows = nullptr;
    // What the panel returns; an empty list stands for a cancelled panel. The default path need
    // not exist because the recording importers only pass it along, but the Obsidian flow looks
    // for a vault and needs a real folder.
    QStringList chosen { QStringLiteral("/source") };
    bool giveContext = true;
    int alertAnswer = 0;
    std::function<int(QMessageBox *)> onConfirm;
    QList<QHImportFlows::PanelRequest> panels;
    QList<Confirmation> confirmations;
    QList<QHAlert> alerts;
    QStringList events;
    QMetaObject::Connection tagsConnection;
};

// Builds an entry from its path, folder and date alone. No title is set, yet title() is expected
// to give "New" for /export/AtomicNotes/New.md.
QHCapacitiesEntry capacitiesEntry(const QString &folder, const QString &title, const std::optional<QString> &date = {})
{
    QHCapacitiesEntry entry;
    entry.url = QStringLiteral("/export/%1/%2.md").arg(folder, title);
    entry.folderName = folder;
    entry.frontMatter.date = date;
    return entry;
}

} // namespace

// The panel returns one folder and the importers expand it to two files. The expanded list is what
// gets counted in the title and handed to the import, not the chosen folder.
TEST(ImportFlows, FilesImportNeedsConsentThenReportsBeforeReloading)
{
    ImportFixture f;
    f.importers->expanded = { QStringLiteral("/source/a.md"), QStringLiteral("/source/b.txt") };
    f.importers->batch.importedCount = 2;
    QList<bool> enabledStates;
    // Toggles the consent box both ways while the box is open. The import button has to follow
    // each change, so the four recorded states alternate: off at first, then on, off and on again.
    f.onConfirm = [&](QMessageBox *box) {
        QAbstractButton *import = box->buttons().at(0);
        EXPECT_EQ(import->text(), QStringLiteral("Import"));
        enabledStates << import->isEnabled();
        box->checkBox()->setChecked(true);
        enabledStates << import->isEnabled();
        box->checkBox()->setChecked(false);
        enabledStates << import->isEnabled();
        box->checkBox()->setChecked(true);
        enabledStates << import->isEnabled();
        return 0;
    };
    f.flows->importFiles();
    // Readable right after the command because the answer still waits in the event loop.
    EXPECT_EQ(f.flows->progressMessage(), QStringLiteral("Importing…"));
    ASSERT_TRUE(f.waitUntilIdle());

    EXPECT_TRUE(f.panels.at(0).chooseFiles && f.panels.at(0).multiple);
    EXPECT_EQ(enabledStates, (QList<bool> { false, true, false, true }));
    EXPECT_EQ(f.confirmations.at(0).title, QStringLiteral("Import 2 Files?"));
    EXPECT_EQ(f.importers->calls,
        (QStringList { QStringLiteral("expand:/source"), QStringLiteral("importFiles:/source/a.md,/source/b.txt") }));
    // The report comes before the list reload and the tag notification, and the context is
    // requested only after consent. A change in any of these steps breaks the exact match.
    EXPECT_EQ(f.events,
        (QStringList { QStringLiteral("panel"), QStringLiteral("confirm"), QStringLiteral("context"),
            QStringLiteral("alert:Import Complete"), QStringLiteral("reload"), QStringLiteral("tagsChanged") }));
    EXPECT_EQ(f.lastAlertText(), QStringLiteral("Successfully imported 2 files."));
    // An empty optional means that the progress sheet is gone.
    EXPECT_FALSE(f.flows->progressMessage());
}

// The cases follow the flow from stop to stop: panel, expansion, confirmation, context. Each one
// lets the flow get one step further and names the last event it should leave behind.
TEST(ImportFlows, FlowsThatEndEarlyWriteNothing)
{
    struct Case {
        const char *name;
        std::function<void(ImportFixture &)> arrange;
        QString lastEvent;
    };
    const QList<Case> cases {
        { "panel cancelled", [](ImportFixture &f) { f.chosen.clear(); }, QStringLiteral("panel") },
        { "nothing importable", [](ImportFixture &) {}, QStringLiteral("alert:No Importable Files Found") },
        { "confirmation cancelled",
            [](ImportFixture &f) {
                f.importers->expanded = { QStringLiteral("/source/a.md") };
                // Any answer other than the import button's index 0 declines; 1 is the cancel
                // button here.
                f.onConfirm = [](QMessageBox *) { return 1; };
            },
            QStringLiteral("confirm") },
        { "no context",
            [](ImportFixture &f) {
                f.importers->expanded = { QStringLiteral("/source/a.md") };
                f.giveContext = false;
            },
            QStringLiteral("context") },
    };
    for (const Case &c : cases) {
        ImportFixture f;
        c.arrange(f);
        f.flows->importFiles();
        // No waiting is needed: the file flow reaches each of these ends before importFiles()
        // returns.
        EXPECT_EQ(f.events.last(), c.lastEvent) << c.name;
        // The list may rightly hold an "expand:" call, so only the import itself is ruled out.
        EXPECT_FALSE(f.importers->calls.join(u' ').contains(QStringLiteral("importFiles"))) << c.name;
        EXPECT_FALSE(f.flows->isRunning()) << c.name;
        EXPECT_FALSE(f.flows->progressMessage()) << c.name;
    }
}

// For Bear the check box is the paragraph choice rather than consent. The default confirmation
// leaves it alone, so its unchecked start travels through to importBear as false. A count of one
// also covers the singular wording in title and report.
TEST(ImportFlows, BearCollapseStartsOffAndReportNamesBear)
{
    ImportFixture f;
    f.importers->bearEntries = { { QStringLiteral("/b/one.md"), QStringLiteral("b") } };
    f.importers->batch.importedCount = 1;
    f.flows->importFromBear();
    ASSERT_TRUE(f.waitUntilIdle());
    EXPECT_FALSE(f.panels.at(0).chooseFiles);
    EXPECT_EQ(f.confirmations.at(0).title, QStringLiteral("Import 1 Note from Bear?"));
    EXPECT_FALSE(f.confirmations.at(0).checkedAtStart);
    EXPECT_FALSE(f.importers->collapse);
    EXPECT_EQ(f.lastAlertText(), QStringLiteral("Successfully imported 1 file from Bear."));
}

// The chosen folder exists but has no .obsidian folder inside. The empty call list shows the
// refusal came before collectObsidianEntries, which would have logged itself.
TEST(ImportFlows, ObsidianRefusesAFolderThatIsNoVaultBeforeScanning)
{
    ImportFixture f;
    f.chosen = { f.dir.path() };
    f.flows->importFromObsidian();
    EXPECT_TRUE(f.importers->calls.isEmpty());
    EXPECT_EQ(f.events.last(), QStringLiteral("alert:Not an Obsidian Vault"));
    EXPECT_FALSE(f.flows->isRunning());
}

TEST(ImportFlows, ObsidianScansOffTheMainThreadThenConfirmsAndFollowsProgress)
{
    ImportFixture f;
    // The .obsidian folder is what makes the flow accept the directory as a vault.
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral(".obsidian")));
    f.chosen = { f.dir.path() };
    QHObsidianEntry plain;
    plain.url = f.dir.filePath(QStringLiteral("a.md"));
    // The same entry twice is enough, since only the number of notes reaches the title and the
    // call log.
    f.importers->obsidianEntries = { plain, plain };
    f.importers->obsidianImages = { QStringLiteral("x.png"), QStringLiteral("y.png") };
    f.importers->obsidianUsed = 2;
    f.importers->hold = true;
    f.flows->importFromObsidian();
    EXPECT_EQ(f.flows->progressMessage(), QStringLiteral("Scanning vault…"));
    // A held answer exists only once the scan, the confirmation and the call to importObsidian are
    // all behind the flow, so this one wait covers all three.
    ASSERT_TRUE(QHEventWait::until([&] { return bool(f.importers->pending); }, 5000));

    EXPECT_EQ(f.confirmations.at(0).title, QStringLiteral("Import 2 Notes from Obsidian?"));
    EXPECT_EQ(f.confirmations.at(0).text,
        QStringLiteral("2 attachments used by these notes will be copied to .attachments/.\n\nCopies will be created "
                       "in your Quillhive library. Original files will not be altered."));
    // Unlike Bear, this box starts checked, and the untouched state arrives at the importer as
    // true.
    EXPECT_TRUE(f.confirmations.at(0).checkedAtStart);
    EXPECT_TRUE(f.importers->collapse);
    EXPECT_EQ(f.flows->progressMessage(), QStringLiteral("Copying 2 attachments…"));
    // One import at a time: the commands wait for this one.
    EXPECT_FALSE(f.flows->canImport());
    // The refused command must stop before its panel, so the count stays at the one panel of the
    // Obsidian import.
    f.flows->importFromBear();
    EXPECT_EQ(f.panels.size(), 1);

    // Setting the count this late works because the held answer reads batch only when it is
    // released.
    f.importers->batch.importedCount = 2;
    f.importers->release();
    // release() runs the completion directly, so the flow has already ended and no wait is needed.
    EXPECT_FALSE(f.flows->isRunning());
    EXPECT_EQ(f.lastAlertText(), QStringLiteral("Successfully imported 2 files from Obsidian."));
}

// Updates count only between show and hide. One before the sheet exists shows nothing, hiding
// without a sheet does no harm, and a late update such as 4 of 7 after hiding must not bring the
// sheet back.
TEST(ImportFlows, ProgressUpdatesNeedASheet)
{
    ImportFixture f;
    f.flows->updateImportProgress(1, 2);
    f.flows->hideImportProgress();
    EXPECT_FALSE(f.flows->progressMessage());
    f.flows->showImportProgress(QStringLiteral("Importing…"));
    f.flows->updateImportProgress(3, 7);
    EXPECT_EQ(f.flows->progressMessage(), QStringLiteral("Importing note 3 of 7…"));
    f.flows->hideImportProgress();
    f.flows->updateImportProgress(4, 7);
    EXPECT_FALSE(f.flows->progressMessage());
}

// Availability depends on two things outside the flow object: the global import activity, which
// begin() and end() bracket, and the shared importers. With no importers set, the commands stay
// off even though nothing is running.
TEST(ImportFlows, CommandsWaitForAnImportRunElsewhere)
{
    ImportFixture f;
    EXPECT_TRUE(f.flows->canImport());
    QHImportActivity::begin();
    EXPECT_FALSE(f.flows->canImport());
    QHImportActivity::end();
    EXPECT_TRUE(f.flows->canImport());
    QHImportServices::setShared({});
    EXPECT_FALSE(f.flows->canImport());
}

// Plans that stop before the consent box. Case one has two entries titled "Known", which already
// exists, so nothing is left. Case two skips its only day, and case three cancels at the conflict
// question.
TEST(ImportFlows, CapacitiesPlanAlerts)
{
    const QString existing = QStringLiteral("2024-03-01");
    struct Case {
        const char *name;
        QList<QHCapacitiesEntry> entries;
        // Index of the button pressed in every alert of the case: 2 skips the existing days and 3
        // cancels. Without a conflict it only dismisses the report.
        int conflictAnswer;
        QStringList alertTitles;
        QString lastText;
    };
    const QList<Case> cases {
        { "every title present, no daily notes",
            { capacitiesEntry(QStringLiteral("AtomicNotes"), QStringLiteral("Known")),
                capacitiesEntry(QStringLiteral("Pages"), QStringLiteral("Known")) },
            0, { QStringLiteral("No New Notes to Import") },
            QStringLiteral("All 2 notes already exist in Quillhive.") },
        { "skip the only day, nothing new",
            { capacitiesEntry(QStringLiteral("DailyNotes"), QStringLiteral("d"), existing) }, 2,
            { QStringLiteral("1 Daily Note Already Exist"), QStringLiteral("No New Notes to Import") },
            QStringLiteral("Every note in this export is already in Quillhive, and every daily note is skipped.") },
        { "cancel in the conflict alert",
            { capacitiesEntry(QStringLiteral("DailyNotes"), QStringLiteral("d"), existing),
                capacitiesEntry(QStringLiteral("AtomicNotes"), QStringLiteral("New")) },
            3, { QStringLiteral("1 Daily Note Already Exist") }, {} },
    };
    for (const Case &c : cases) {
        ImportFixture f;
        f.importers->capacities.entries = c.entries;
        f.importers->capacities.existingTitles = { QStringLiteral("Known") };
        f.importers->capacities.existingDailyNotes = { { existing, QStringLiteral("/c/x.md") } };
        f.alertAnswer = c.conflictAnswer;
        f.flows->importFromCapacities();
        ASSERT_TRUE(f.waitUntilIdle()) << c.name;
        QStringList titles;
        for (const QHAlert &alert : f.alerts)
            titles << alert.messageText;
        EXPECT_EQ(titles, c.alertTitles) << c.name;
        // An empty text means no check. After a cancel the last alert is the conflict question
        // itself, whose wording is not under test here.
        if (!c.lastText.isEmpty()) {
            EXPECT_EQ(f.lastAlertText(), c.lastText) << c.name;
        }
        EXPECT_TRUE(f.confirmations.isEmpty()) << c.name;
        // scanCapacities leaves no log entry, so an empty list here means that no import was
        // started.
        EXPECT_TRUE(f.importers->calls.isEmpty()) << c.name;
    }
}

// Traces one mixed export through the plan. Of six entries, d1 and d2 fall on an existing day, d3
// has no readable date, d4's day is in the Trash, "New" is new and "Known" exists already.
TEST(ImportFlows, CapacitiesCountsDaysAndPassesEveryDailyEntry)
{
    ImportFixture f;
    const QString existing = QStringLiteral("2024-03-01");
    f.importers->capacities.entries = {
        capacitiesEntry(QStringLiteral("DailyNotes"), QStringLiteral("d1"), existing),
        capacitiesEntry(QStringLiteral("DailyNotes"), QStringLiteral("d2"), existing),
        capacitiesEntry(QStringLiteral("DailyNotes"), QStringLiteral("d3"), QStringLiteral("someday")),
        capacitiesEntry(QStringLiteral("DailyNotes"), QStringLiteral("d4"), QStringLiteral("2024-02-02")),
        capacitiesEntry(QStringLiteral("AtomicNotes"), QStringLiteral("New")),
        capacitiesEntry(QStringLiteral("AtomicNotes"), QStringLiteral("Known")),
    };
    f.importers->capacities.existingTitles = { QStringLiteral("Known") };
    f.importers->capacities.existingDailyNotes = { { existing, QStringLiteral("/c/x.md") } };
    f.importers->capacities.trashedDailyDays = { QStringLiteral("2024-02-02") };
    f.importers->capacities.usedImageCount = 1;
    f.importers->capacities.imageCandidates = { QStringLiteral("p.png") };
    f.importers->capacitiesResult.notes = 1;
    f.alertAnswer = 2; // Skip These Days
    f.flows->importFromCapacities();
    ASSERT_TRUE(f.waitUntilIdle());

    // Both entries of the one existing day are counted, so the question says 2 although only one
    // date is affected.
    EXPECT_EQ(f.alerts.at(0).messageText, QStringLiteral("2 Daily Notes Already Exist"));
    ASSERT_EQ(f.confirmations.size(), 1);
    EXPECT_EQ(f.confirmations.at(0).title, QStringLiteral("Import from Capacities?"));
    // Two entries of the existing day are skipped and one is in the Trash; the unreadable date
    // is imported.
    EXPECT_EQ(f.confirmations.at(0).text,
        QStringLiteral("Import 1 note, 1 daily note from Capacities.\n2 daily notes already in Quillhive will be "
                       "left as they are.\n1 day skipped: its daily note is in the Trash.\n1 attachment used by "
                       "these notes will be copied to .attachments/.\n1 note skipped (already in Quillhive).\n\n"
                       "Copies will be created in your Quillhive library. Original files will not be altered."));
    EXPECT_TRUE(f.confirmations.at(0).checkedAtStart);
    EXPECT_EQ(f.importers->mode, QHDailyConflictMode::skip);
    // "Known" is dropped by title, leaving "New" and all four daily entries. Skipped and trashed
    // days are still passed on, with the conflict mode, so the importer receives them too. "New"
    // comes first although the scan listed it after the daily notes.
    ASSERT_EQ(f.importers->capacitiesEntries.size(), 5);
    EXPECT_EQ(f.importers->capacitiesEntries.at(0).title(), QStringLiteral("New"));
    // The importer's result sets only notes, to 1. The skipped note in the report is "Known",
    // which the plan removed before the import.
    EXPECT_EQ(f.alerts.last().informativeText,
        QStringLiteral("Successfully imported 1 note from Capacities.\n1 note was skipped (already in Quillhive)."));
    EXPECT_EQ(
        f.events.mid(f.events.size() - 2), (QStringList { QStringLiteral("reload"), QStringLiteral("tagsChanged") }));
}

// Files handed over directly have no panel and no consent box, so the first event is the context.
// Even with nothing imported, the report is followed by the reload and the tag notification.
TEST(ImportFlows, HandedOverFilesThatAllFailStillReport)
{
    ImportFixture f;
    f.importers->batch.errors = { { QStringLiteral("a.txt"), QStringLiteral("Could not read or decode file") } };
    f.flows->importTextFiles({ QStringLiteral("/c/a.txt") });
    // Waits for the last event of the sequence, so the whole list can be compared afterwards.
    ASSERT_TRUE(QHEventWait::until([&] { return f.events.contains(QStringLiteral("tagsChanged")); }, 5000));
    EXPECT_EQ(f.events,
        (QStringList { QStringLiteral("context"), QStringLiteral("alert:Import Failed"), QStringLiteral("reload"),
            QStringLiteral("tagsChanged") }));
    EXPECT_TRUE(f.panels.isEmpty() && f.confirmations.isEmpty());
    EXPECT_EQ(f.lastAlertText(),
        QStringLiteral("No files were imported.\n\n1 error:\n  1. a.txt: Could not read or decode file"));
}
