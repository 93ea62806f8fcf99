// The delegate's commands on a real collection: the export commands through their save dialog and
// alerts, the notice of stray files after a scan off the main thread, the search reindex and New
// Note with no window, and the index rebuild command.

#include "QHAlertRecorder.h"
#include "QHEventWait.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHApplicationCommands.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "tests/Documents/QHDocumentIndexSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using QHDocumentTest::ActiveCollection;

struct Ask {
    QString title;
    QString message;
    QString name;
};

// A delegate whose save dialog answers with a path in a temporary folder (none: cancelled), with
// a shown window to hold the progress sheet.
struct Exporting : ::testing::Test {
    Exporting()
    {
        delegate.hooks = {};
        delegate.askForExportArchive = [this](const QString &title, const QString &message, const QString &name) {
            asks.append({ title, message, name });
            return answer;
        };
        window.show();
    }
    bool waitForAlert()
    {
        return QHEventWait::until([this] { return !alerts.alerts.isEmpty(); }, 10000);
    }
    QStringList entries(const QString &archive)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), { QStringLiteral("-Z1"), archive });
        unzip.waitForFinished();
        return QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    QHAlertRecorder alerts;
    AppDelegate delegate;
    QWidget window;
    QTemporaryDir out;
    std::optional<QString> answer = out.filePath(QStringLiteral("Out.zip"));
    QList<Ask> asks;
};

} // namespace

// With one registered collection, exporting all of them asks with the count 1, writes the notes at
// the archive's root (the single collection's layout) and reports the chosen file.
TEST_F(Exporting, AllCollectionsWithOneTakesTheSingleCollectionPath)
{
    ActiveCollection collection;
    collection.write(QStringLiteral("Plan.md"), "---\nid: 1\n---\nThe plan\n");
    delegate.exportAllCollectionsCommand();
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].title, QStringLiteral("Export All Collections"));
    EXPECT_EQ(asks[0].message, QStringLiteral("Export all 1 collections as a single zip archive."));
    EXPECT_TRUE(asks[0].name.startsWith(QStringLiteral("Quillhive Export "))) << asks[0].name.toStdString();
    ASSERT_TRUE(waitForAlert());
    const QHAlert &done = alerts.alerts.last();
    EXPECT_EQ(done.messageText, QStringLiteral("Export Complete"));
    EXPECT_EQ(done.informativeText, QStringLiteral("Collection exported to Out.zip"));
    EXPECT_EQ(done.buttons, (QStringList { QStringLiteral("OK"), QStringLiteral("Show in File Manager") }));
    EXPECT_EQ(entries(*answer), QStringList { QStringLiteral("Plan.md") });
}

// The active collection's export asks with its name; a note of a sub-folder that cannot be read
// stops the export midway with the exporter's error naming it, no archive and no "Export Complete".
TEST_F(Exporting, CollectionExportFailureShowsTheErrorAndLeavesNoArchive)
{
    ActiveCollection collection;
    collection.write(QStringLiteral("A.md"), "first\n");
    collection.write(QStringLiteral("Work/B.md"), "caf\xe9\n");
    collection.write(QStringLiteral("C.md"), "last\n");
    delegate.exportCollectionCommand();
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].title, QStringLiteral("Export Collection"));
    EXPECT_EQ(
        asks[0].message, QStringLiteral("Export your collection as a portable zip archive of clean markdown files."));
    EXPECT_TRUE(asks[0].name.startsWith(QStringLiteral("Test Export "))) << asks[0].name.toStdString();
    ASSERT_TRUE(waitForAlert());
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].messageText,
        QStringLiteral("Couldn\u2019t read the text of \u201cWork/B.md\u201d: it is not UTF-8 text."));
    EXPECT_EQ(alerts.alerts[0].style, QHAlert::Style::warning);
    QHEventWait::wait(100);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Cancelling the dialog does nothing; without a registered collection nothing is asked.
TEST_F(Exporting, CancelledDialogAndNoCollections)
{
    {
        ActiveCollection collection;
        answer = std::nullopt;
        delegate.exportCollectionCommand();
        delegate.exportAllCollectionsCommand();
        EXPECT_EQ(asks.size(), 2);
        QHEventWait::wait(200);
        EXPECT_TRUE(alerts.alerts.isEmpty());
    }
    asks.clear();
    delegate.exportAllCollectionsCommand();
    EXPECT_TRUE(asks.isEmpty());
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("No Collections"));
    EXPECT_EQ(alerts.alerts[0].informativeText, QStringLiteral("There are no collections to export."));
}

// The launch's check returns before the folder is read; the notice follows once the list is back,
// and "Import Text Files" hands the text files to the import and ignores everything reported.
TEST(StrayFiles, CheckScansInTheBackgroundThenImportsAndIgnores)
{
    QTemporaryDir folder;
    const QString root = QDir(folder.path()).absolutePath();
    QHTest::writeFile(root + QStringLiteral("/Inbox/list.txt"), "milk\n");
    QHTest::writeFile(root + QStringLiteral("/photo.jpg"), "jpg");
    QHTest::writeFile(root + QStringLiteral("/Note.md"), "note\n");
    QHAlertRecorder alerts(0);
    AppDelegate delegate;
    delegate.hooks = {};
    QStringList imported;
    delegate.importForeignTextFiles = [&](const QStringList &paths) { imported += paths; };

    delegate.checkForeignFiles(root);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.alerts.isEmpty(); }, 10000));
    EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("Unrecognised Files Found"));
    EXPECT_EQ(imported, QStringList { root + QStringLiteral("/Inbox/list.txt") });
    EXPECT_EQ(
        QHForeignFiles::ignored(), (QSet<QString> { QStringLiteral("Inbox/list.txt"), QStringLiteral("photo.jpg") }));

    // Nothing left to report: no second notice.
    delegate.checkForeignFiles(root);
    QHEventWait::wait(1500);
    EXPECT_EQ(alerts.alerts.size(), 1);
}

// The notice's answers: with text files, Ignore All ignores both kinds and Remind Me Later
// nothing; without them the first button ignores. Without an import the text files are ignored.
TEST(StrayFiles, AnswersOfTheNotice)
{
    const QHForeignFiles::File text { QStringLiteral("/c/a.txt"), QStringLiteral("a.txt"), QStringLiteral("a.txt"),
        true };
    const QHForeignFiles::File photo { QStringLiteral("/c/p.jpg"), QStringLiteral("p.jpg"), QStringLiteral("p.jpg"),
        false };
    struct Case {
        QList<QHForeignFiles::File> files;
        int answer;
        QSet<QString> ignored;
    };
    const QList<Case> cases { { { text, photo }, 0, { QStringLiteral("a.txt"), QStringLiteral("p.jpg") } },
        { { text, photo }, 1, { QStringLiteral("a.txt"), QStringLiteral("p.jpg") } }, { { text, photo }, 2, {} },
        { { photo }, 0, { QStringLiteral("p.jpg") } }, { { photo }, 1, {} } };
    for (const Case &c : cases) {
        QHForeignFiles::saveIgnored({});
        QHAlertRecorder alerts(c.answer);
        AppDelegate delegate;
        delegate.hooks = {};
        delegate.showUnrecognisedFilesAlert(c.files);
        EXPECT_EQ(QHForeignFiles::ignored(), c.ignored) << c.files.size() << " files, answer " << c.answer;
    }
}

// Every note outside the trash, archived ones included, goes to the search index in one call,
// without its no-index regions and, while comments stay private, without writer comments; the
// privacy switches reindex or empty the search index.
TEST(SearchReindex, HandsOverEveryNoteOutsideTheTrash)
{
    struct RecordingSearch final : QHSearchServices {
        RecordingSearch() { install(this); }
        ~RecordingSearch() override { install(nullptr); }
        void reindexAll(const QList<NoteIndexData> &notes, const QUuid &collection) override
        {
            handed = notes;
            collectionID = collection;
            ++calls;
        }
        void removeAllItems() override { ++removals; }
        void deindexCollection(const QUuid &) override { }
        void setPrivacyDefaults(QHUserDefaults *) override { }
        QList<NoteIndexData> handed;
        QUuid collectionID;
        int calls = 0;
        int removals = 0;
    } search;
    ActiveCollection collection;
    QHEditorSettings::shared().setKeepCommentsPrivate(true);
    QUuid withRegions;
    {
        auto context = collection.context();
        const auto add = [&](const QString &title, const QString &text, bool trashed, bool archived) {
            auto note = QHNote::create(title, text);
            note->setId(QUuid::createUuid());
            note->setIsTrashed(trashed);
            if (archived)
                note->setStatus(QStringLiteral("archived"));
            context->insert(note);
            return note->id();
        };
        withRegions = add(QStringLiteral("One"),
            QStringLiteral("kept <!-- private -->\n<!--qh:noindex-->\ngenerated\n<!--/qh:noindex-->\nend"), false,
            false);
        add(QStringLiteral("Two"), QStringLiteral("two"), false, false);
        add(QStringLiteral("Three"), QStringLiteral("three"), false, false);
        add(QStringLiteral("Shelved"), QStringLiteral("a"), false, true);
        add(QStringLiteral("Shelved too"), QStringLiteral("b"), false, true);
        add(QStringLiteral("Gone"), QStringLiteral("c"), true, false);
        context->save();
    }
    QHTest::LoggedLines log;
    AppDelegate delegate;
    delegate.hooks = {};
    EXPECT_EQ(delegate.reindexSearchIndex(), 5);
    EXPECT_EQ(search.calls, 1);
    EXPECT_EQ(search.collectionID, collection.record.id);
    QStringList titles;
    for (const QHSearchServices::NoteIndexData &entry : std::as_const(search.handed)) {
        titles.append(entry.title);
        EXPECT_EQ(entry.collectionName, std::optional<QString>(QStringLiteral("Test")));
        if (entry.id == withRegions) {
            EXPECT_FALSE(entry.fullText.contains(QStringLiteral("generated")));
            EXPECT_FALSE(entry.fullText.contains(QStringLiteral("private")));
            EXPECT_TRUE(entry.fullText.startsWith(QStringLiteral("kept ")));
        }
    }
    titles.sort();
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("One"), QStringLiteral("Shelved"), QStringLiteral("Shelved too"),
            QStringLiteral("Three"), QStringLiteral("Two") }));
    EXPECT_EQ(log.countMentioning({ QStringLiteral("[Search] Reindexed 5 notes") }), 1);

    // The privacy switches: hiding notes from the system search removes every entry, showing
    // them again reindexes, and letting comments through reindexes with them.
    QHEditorSettings::shared().setShowInSpotlightAndSiri(true);
    delegate.observeSearchPrivacy();
    QHEditorSettings::shared().setShowInSpotlightAndSiri(false);
    ASSERT_TRUE(QHEventWait::until([&] { return search.removals == 1; }, 5000));
    EXPECT_EQ(search.calls, 1);
    QHEditorSettings::shared().setShowInSpotlightAndSiri(true);
    ASSERT_TRUE(QHEventWait::until([&] { return search.calls == 2; }, 5000));
    QHEditorSettings::shared().setKeepCommentsPrivate(false);
    ASSERT_TRUE(QHEventWait::until([&] { return search.calls == 3; }, 5000));
    const auto one = std::find_if(search.handed.begin(), search.handed.end(),
        [&](const QHSearchServices::NoteIndexData &entry) { return entry.id == withRegions; });
    ASSERT_NE(one, search.handed.end());
    EXPECT_TRUE(one->fullText.contains(QStringLiteral("private")));
    EXPECT_FALSE(one->fullText.contains(QStringLiteral("generated")));
}

// New Note reaches the delegate when no window takes it, and opens an untitled document.
TEST(NewNote, WithNoWindowTheDelegateOpensAnUntitledDocument)
{
    QHDocumentController controller;
    QHApplicationCommands commands;
    AppDelegate delegate;
    delegate.hooks = {};
    delegate.registerCollectionCommands(&commands);
    EXPECT_TRUE(QHCommandRouter::sendAction(QStringLiteral("newNote:"), nullptr));
    EXPECT_EQ(controller.documents().size(), 1);
}

// Rebuild Note Index: refused while a build runs, Cancel leaves the completion flag alone, and
// Rebuild builds the index again from the note files.
TEST(RebuildCommand, RefusedWhileBuildingCancelledOrRebuiltFromTheFiles)
{
    ActiveCollection collection;
    collection.write(QStringLiteral("One.md"), "---\nid: 0b8c6a3e-4f4c-4d0a-9a52-0d3c2b1a0001\n---\nOne\n");
    collection.write(QStringLiteral("Two.md"), "Two\n");
    const QString flag = QStringLiteral("qhColdBuildComplete");
    QHUserDefaults::standard().setBool(flag, true);
    AppDelegate delegate;
    delegate.hooks = {};
    {
        QHAlertRecorder alerts(0);
        delegate.indexBuildInProgress = true;
        delegate.rebuildCacheCommand();
        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("Rebuild in Progress"));
        delegate.indexBuildInProgress = false;
    }
    {
        QHAlertRecorder alerts(1);
        delegate.rebuildCacheCommand();
        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("Rebuild Note Index?"));
        EXPECT_EQ(alerts.alerts[0].buttons, (QStringList { QStringLiteral("Rebuild"), QStringLiteral("Cancel") }));
        EXPECT_EQ(QHUserDefaults::standard().object(flag), QJsonValue(true));
        EXPECT_FALSE(delegate.indexBuildInProgress);
    }
    QHAlertRecorder alerts(0);
    delegate.rebuildCacheCommand();
    EXPECT_EQ(QHUserDefaults::standard().object(flag), QJsonValue(false));
    ASSERT_TRUE(QHEventWait::until(
        [&] { return !delegate.indexBuildInProgress && QHUserDefaults::standard().object(flag) == QJsonValue(true); },
        30000));
    QStringList titles;
    for (const auto &note : collection.context()->fetch<QHNote>())
        titles.append(note->title());
    titles.sort();
    EXPECT_EQ(titles, (QStringList { QStringLiteral("One"), QStringLiteral("Two") }));
}
