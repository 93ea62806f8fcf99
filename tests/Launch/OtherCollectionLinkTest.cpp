// A link to a note of another registered collection, followed in the running application as main()
// starts it, offscreen: the user agrees to switch, and the editor ends on the linked note, not on
// the note the other collection showed last.

#include "QHCore/Collections/QHCollectionStore.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QString noteText(const QUuid &id, const QString &title)
{
    return QStringLiteral("---\nid: %1\n---\n# %2\nText of %2\n")
        .arg(id.toString(QUuid::WithoutBraces).toUpper(), title);
}

QString shownFile(const QHRootSplitViewController &root)
{
    const QHDocument *document = root.attachedDocument();
    return document && document->fileURL() ? QFileInfo(*document->fileURL()).completeBaseName() : QString();
}

} // namespace

TEST(OtherCollectionLink, TheLinkedNoteStaysInTheEditorAfterTheSwitch)
{
    const QString home = QHTest::homeDir();
    const QString personal = home + QStringLiteral("/Documents/Quillhive");
    const QString work = home + QStringLiteral("/Work notes");
    const QUuid planID = QUuid::createUuid();
    const QUuid lastID = QUuid::createUuid();
    QHCollectionTest::writeBytes(
        personal + QStringLiteral("/Diary.md"), noteText(QUuid::createUuid(), "Diary").toUtf8());
    QHCollectionTest::writeBytes(work + QStringLiteral("/Plan.md"), noteText(planID, "Plan").toUtf8());
    QHCollectionTest::writeBytes(work + QStringLiteral("/Last seen.md"), noteText(lastID, "Last seen").toUtf8());
    // The linked note is the older one: a switch on its own would open the other.
    QFile plan(work + QStringLiteral("/Plan.md"));
    ASSERT_TRUE(plan.open(QIODevice::ReadWrite));
    ASSERT_TRUE(plan.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    plan.close();

    QHCollectionStore &store = QHCollectionStore::shared();
    const QHCollectionRecord workRecord = store.registerCollection(
        QStringLiteral("Work"), std::nullopt, work, false, QHCollectionMode::quillhive, std::nullopt, false, false);
    const QHCollectionRecord personalRecord = store.registerCollection(QStringLiteral("Quillhive"), std::nullopt,
        personal, false, QHCollectionMode::quillhive, std::nullopt, false, true);
    QStringList alerts;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText);
        return 0;
    });

    // Work is opened first, so that its index knows its notes; it shows "Last seen" last.
    store.setActive(workRecord.id);
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    QHRootSplitViewController *root = nullptr;
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
            root = windows.isEmpty() ? nullptr : windows.first()->rootSplitView();
            return root && root->attachedDocument() && delegate.isReadyForDeepLinks && delegate.launchSyncHasFinished;
        },
        30000));
    root->openNoteWithID(lastID, true);
    ASSERT_TRUE(QHEventWait::until([&] { return shownFile(*root) == QStringLiteral("Last seen"); }, 10000));

    bool switched = false;
    delegate.switchCollection(personalRecord, [&switched] { switched = true; });
    ASSERT_TRUE(QHEventWait::until([&] { return switched && shownFile(*root) == QStringLiteral("Diary"); }, 30000))
        << shownFile(*root).toStdString();
    ASSERT_TRUE(alerts.isEmpty()) << alerts.join(u',').toStdString();

    delegate.route(QUrl(QStringLiteral("quillhive://open?id=") + planID.toString(QUuid::WithoutBraces).toUpper()));
    ASSERT_TRUE(QHEventWait::until(
        [&] { return store.activeCollectionID() == workRecord.id && !delegate.isSwitchingCollection; }, 30000));
    EXPECT_EQ(alerts, QStringList { QStringLiteral("Note in Another Collection") });
    // Whatever the switch opens on its own comes and goes; the linked note is what stays.
    QHEventWait::until([&] { return shownFile(*root) == QStringLiteral("Plan"); }, 10000);
    QHEventWait::wait(1500);
    EXPECT_EQ(shownFile(*root).toStdString(), "Plan");
    delegate.applicationWillTerminate();
    QHAlert::setPresenter({});
}
