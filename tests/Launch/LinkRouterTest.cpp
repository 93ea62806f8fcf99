// The link router over a recording stand-in for the application: which operation each link starts
// with which ids, when it asks before switching collections, and the replay of parked links.

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "Quillhive/Documents/QHDocumentWindowOpeners.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHLinkRouter.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHAlertRecorder.h"
#include "tests/Launch/QHEventWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QUuid A = QUuid::fromString(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const QUuid B = QUuid::fromString(QStringLiteral("22222222-2222-4222-8222-222222222222"));
const QUuid C = QUuid::fromString(QStringLiteral("33333333-3333-4333-8333-333333333333"));

QString text(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

QHCollectionRecord collection(const QUuid &id, const QString &name)
{
    QHCollectionRecord record;
    record.id = id;
    record.name = name;
    return record;
}

// Records every operation as one line.
struct Recorder {
    QStringList calls;
    std::optional<QUuid> active = A;
    QList<QHCollectionRecord> registered
        = { collection(A, QStringLiteral("Home")), collection(B, QStringLiteral("Work")) };
    bool openDocuments = false;
    bool answerSwitch = true;
    QStringList prompts;

    QHLinkRouter::Actions actions()
    {
        QHLinkRouter::Actions a;
        a.openLinkedNote = [this](const QUuid &note, const std::optional<QUuid> &task, const std::optional<QUuid> &in) {
            calls << QStringLiteral("note %1 task %2 in %3")
                         .arg(text(note), task ? text(*task) : QStringLiteral("-"),
                             in ? text(*in) : QStringLiteral("-"));
        };
        a.openNoteByTitle = [this](const QString &title) {
            calls << QStringLiteral("title %1 in %2").arg(title, active ? text(*active) : QStringLiteral("-"));
        };
        a.createNote = [this] { calls << QStringLiteral("new"); };
        a.openDailyNote = [this] { calls << QStringLiteral("daily"); };
        a.showNotFound = [this] { calls << QStringLiteral("not found"); };
        a.activeCollectionID = [this] { return active; };
        a.collections = [this] { return registered; };
        a.hasOpenDocuments = [this] { return openDocuments; };
        a.confirmSwitch = [this](const QString &message, const QString &informative) {
            prompts << message + QStringLiteral(" | ") + informative;
            return answerSwitch;
        };
        a.switchCollection = [this](const QHCollectionRecord &target, std::function<void()> then) {
            calls << QStringLiteral("switch %1").arg(target.name);
            active = target.id;
            then();
        };
        return a;
    }
};

QStringList routed(const QString &link)
{
    Recorder recorder;
    QHLinkRouter::route(QUrl(link), recorder.actions());
    return recorder.calls;
}

} // namespace

TEST(LinkRouter, EachLinkStartsItsOperation)
{
    const QString a = text(A), b = text(B), c = text(C);
    const QList<std::pair<QString, QStringList>> cases = {
        // "id" is tried before "uuid", whatever their order.
        { "quillhive://open?uuid=" + a + "&id=" + b, { "note " + b + " task - in -" } },
        { "quillhive://open?id=nope&uuid=" + a, { "note " + a + " task - in -" } },
        // Only the first "id" counts.
        { "quillhive://open?id=nope&id=" + b, { "not found" } },
        { "quillhive://open?title=", { "not found" } },
        { "quillhive://open", { "not found" } },
        { "quillhive://open?id=" + a + "&collection=" + b, { "note " + a + " task - in " + b } },
        // A collection that is not an id is absent; a later one is never read.
        { "quillhive://open?id=" + a + "&collection=work", { "note " + a + " task - in -" } },
        { "quillhive://open?id=" + a + "&collection=&collection=" + b, { "note " + a + " task - in -" } },
        { "quillhive://task?id=" + c + "&note=" + a, { "note " + a + " task " + c + " in -" } },
        { "quillhive://task?id=" + c, { "not found" } },
        { "quillhive://task?id=" + c + "&note=x", { "not found" } },
        // "new" takes no title and makes a plain note.
        { "quillhive://new?title=Plan", { "new" } },
        { "quillhive://daily", { "daily" } },
        // Titles are looked up as written, percent escapes resolved.
        { "quillhive://open?title=Plan%20%26%20Goals", { "title Plan & Goals in " + a } },
        { "quillhive://open?title=Plan&collection=" + a, { "title Plan in " + a } },
        { "quillhive://open?title=Plan&collection=" + c, { "title Plan in " + a } },
        // Other hosts, and links without one, do nothing.
        { "quillhive://collection?id=" + a, {} },
        { "quillhive://settings", {} },
        { "quillhive:open?id=" + a, {} },
    };
    for (const auto &[link, expected] : cases)
        EXPECT_EQ(routed(link), expected) << link.toStdString();
}

TEST(LinkRouter, TitleInAnotherCollectionSwitchesFirst)
{
    const QString link = "quillhive://open?title=Plan&collection=" + text(B);
    Recorder closed;
    QHLinkRouter::route(QUrl(link), closed.actions());
    EXPECT_EQ(closed.calls, QStringList({ "switch Work", "title Plan in " + text(B) }));
    EXPECT_TRUE(closed.prompts.isEmpty());

    Recorder asked;
    asked.openDocuments = true;
    QHLinkRouter::route(QUrl(link), asked.actions());
    EXPECT_EQ(asked.prompts,
        QStringList({ QStringLiteral("Note in Another Collection | This note is in \u201cWork\u201d. Switch to it? "
                                     "Open documents will be saved and closed.") }));
    EXPECT_EQ(asked.calls, QStringList({ "switch Work", "title Plan in " + text(B) }));

    Recorder cancelled;
    cancelled.openDocuments = true;
    cancelled.answerSwitch = false;
    QHLinkRouter::route(QUrl(link), cancelled.actions());
    EXPECT_TRUE(cancelled.calls.isEmpty());
    EXPECT_EQ(cancelled.active, A);
}

TEST(LinkRouter, RequestedCollectionIsAskedFirst)
{
    const QUuid D = QUuid::createUuid();
    const QList<QHCollectionRecord> all
        = { collection(A, "Home"), collection(C, "C"), collection(D, "D"), collection(B, "B") };
    QStringList asked;
    const auto holds = [&](const QSet<QUuid> &holding) {
        return [&asked, holding](const QUuid &id) {
            asked << text(id);
            return holding.contains(id);
        };
    };
    // B is asked before C even though C is registered earlier; the active one is never asked.
    auto found = QHLinkRouter::collectionHolding(B, all, A, holds({ B, C }));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, B);
    EXPECT_EQ(asked, QStringList({ text(B) }));

    asked.clear();
    found = QHLinkRouter::collectionHolding(B, all, A, holds({ C }));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, C);
    EXPECT_EQ(asked, QStringList({ text(B), text(D), text(C) }));

    asked.clear();
    EXPECT_FALSE(QHLinkRouter::collectionHolding(std::nullopt, all, A, holds({ A })));
    EXPECT_EQ(asked.size(), 3);

    EXPECT_EQ(QHLinkRouter::switchMessage("task"), "Task in Another Collection");
    EXPECT_TRUE(QHLinkRouter::switchInformativeText("task", "Work").startsWith("This task is in \u201cWork\u201d."));
}

TEST(LinkRouter, ParkedLinksReplayNoteDailyThenNew)
{
    QStringList calls;
    const QHLinkRouter::Replay replay { [&](const QUuid &id) { calls << "note " + text(id); },
        [&](const QUuid &note, const QUuid &task) { calls << "task " + text(task) + " of " + text(note); },
        [&] { calls << "daily"; }, [&] { calls << "new"; } };

    QHLinkRouter::Parked parked { A, std::nullopt, true, true };
    QHLinkRouter::replay(parked, replay);
    EXPECT_EQ(calls, QStringList({ "note " + text(A), "daily", "new" }));
    EXPECT_FALSE(parked.noteID || parked.daily || parked.newNote);

    calls.clear();
    QHLinkRouter::replay(parked, replay);
    EXPECT_TRUE(calls.isEmpty());

    parked = { B, C, false, false };
    QHLinkRouter::replay(parked, replay);
    EXPECT_EQ(calls, QStringList({ "task " + text(C) + " of " + text(B) }));
    EXPECT_FALSE(parked.taskID);
}

TEST(LinkRouter, LinksDuringTheLaunchAreParked)
{
    AppDelegate delegate;
    // Not links of the scheme, and paths that are no regular file, change nothing.
    const QTemporaryDir folder;
    delegate.openURLs({ QStringLiteral("http://example.com/?id=") + text(A), QStringLiteral("QUILLHIVE://daily"),
                          QStringLiteral("file:///etc/passwd") },
        { folder.path(), folder.filePath(QStringLiteral("missing.md")), QStringLiteral("relative.md") });
    EXPECT_FALSE(delegate.launchedViaDeepLink);
    EXPECT_FALSE(delegate.pendingDeepLinkDaily);

    delegate.openURLs({ QStringLiteral("quillhive://daily"), QStringLiteral("quillhive://new") }, {});
    EXPECT_TRUE(delegate.launchedViaDeepLink);
    EXPECT_TRUE(delegate.pendingDeepLinkDaily);
    EXPECT_TRUE(delegate.pendingDeepLinkNewNote);

    // A second parked note replaces the first.
    delegate.openNote(A, true);
    delegate.openNote(B, true);
    EXPECT_EQ(delegate.pendingDeepLinkNoteID, B);
}

// A file given by a name that is not UTF-8 arrives as a string with a replacement character that
// reaches nothing: it is refused in an alert naming it, and nothing is made in its place.
TEST(LinkRouter, AFileWhoseNameIsNotTextIsRefusedByName)
{
    AppDelegate delegate;
    const QTemporaryDir folder;
    const QByteArray latin1 = QFile::encodeName(folder.path()) + "/Caf\xe9.md";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    QHAlertRecorder alerts;
    delegate.openURLs({}, { QFile::decodeName(latin1) });
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.alerts.isEmpty(); }, 1000));
    EXPECT_EQ(
        alerts.alerts[0].messageText, QStringLiteral("The file \u201CCaf\uFFFD.md\u201D couldn\u2019t be opened."));
    EXPECT_EQ(alerts.alerts[0].informativeText, QStringLiteral("Its name is not valid UTF-8. Rename it to open it."));
    EXPECT_EQ(alerts.alerts.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("Untitled.md"))));
    ::unlink(latin1.constData());
}

TEST(LinkRouter, ANoteAStandAloneWindowShowsBringsThatWindowForward)
{
    struct Windows final : QHEditorOnlyWindowOpener {
        QWidget window;
        void openWindow(QHDocument &, const QString &) override { }
        QWidget *windowForExternalFile(const QString &) override { return nullptr; }
        QWidget *windowForNote(const QUuid &noteID) override { return noteID == A ? &window : nullptr; }
    };
    const auto windows = std::make_shared<Windows>();
    QHEditorOnlyWindowOpener::setRegistered(windows);
    AppDelegate delegate;
    delegate.launchedViaDeepLink = true;
    delegate.openNote(A, true);
    EXPECT_TRUE(windows->window.isVisible());
    EXPECT_FALSE(delegate.pendingDeepLinkNoteID);
    // Other notes go their usual way: parked while the launch runs.
    delegate.openNote(B, true);
    EXPECT_EQ(delegate.pendingDeepLinkNoteID, B);
    QHEditorOnlyWindowOpener::setRegistered(nullptr);
}

TEST(LinkRouter, ANoteTheFirstBuildHasNotReachedWaitsForTheBuild)
{
    QStringList alerts;
    QHAlert::setPresenter([&alerts](const QHAlert &alert) {
        alerts.append(alert.messageText);
        return 0;
    });
    AppDelegate delegate;
    delegate.indexBuildInProgress = true;
    delegate.openURLs({ QStringLiteral("quillhive://open?id=") + text(C) }, {});
    delegate.openURLs({ QStringLiteral("quillhive://open?id=") + text(B) }, {});
    QHEventWait::wait(600);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(delegate.pendingDeepLinkNoteID);
    // The build reaches one of the notes; the other is still unknown when it ends.
    const auto context = QHModelContainer::shared().newContext();
    const auto row = QHNote::create(QStringLiteral("Reached"), QString(), false, std::nullopt);
    row->setId(C);
    context->insert(row);
    context->save();
    delegate.endIndexBuild();
    EXPECT_FALSE(delegate.indexBuildInProgress);
    // Both links are looked up again at the next turn of the event loop, with no timer to wait
    // for: the reached note is opened (parked until the launch is ready for links) and the
    // unknown one reported once.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.pendingDeepLinkNoteID, C);
    EXPECT_EQ(alerts, QStringList { QStringLiteral("Note Not Found") });
    QHEventWait::wait(300);
    EXPECT_EQ(alerts, QStringList { QStringLiteral("Note Not Found") });
    context->remove(row);
    context->save();
    QHAlert::setPresenter({});
}
