// The application started on a collection of notes as main() starts it, offscreen: the sidebar,
// the note list and the editor show the collection, the keyboard moves from note to note and into
// the editor, and what is typed reaches the file after the autosave.

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListModel.h"
#include "Quillhive/DocList/QHDocListView.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/MainWindow/QHWindowProbes.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QStringList listedInDateOrder
    = { "Morning pages", "Project plan", "Shopping", "Reading list", "Ideas" };

// Copies the collection into the default collection's folder with fixed modification dates, the
// first listed note the newest.
QString installCollection()
{
    const QString root = QHTest::homeDir() + QStringLiteral("/Documents/Quillhive");
    QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("MainWindow/collection")), root);
    const QDateTime newest(QDate(2026, 12, 10), QTime(12, 0), QTimeZone::utc());
    for (int i = 0; i < listedInDateOrder.size(); ++i) {
        QFile file(root + u'/' + listedInDateOrder[i] + QStringLiteral(".md"));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(newest.addDays(-i), QFileDevice::FileModificationTime));
    }
    return root;
}


// The front matter's lines but those the editor keeps for itself.
QStringList frontMatterWithoutEditorState(const QByteArray &text)
{
    QStringList lines;
    const QStringList all = QString::fromUtf8(text).split(u'\n');
    for (int i = 1; i < all.size() && all[i] != QStringLiteral("---"); ++i) {
        if (!all[i].startsWith(QStringLiteral("qh-cursor:")) && !all[i].startsWith(QStringLiteral("qh-hash:")))
            lines.append(all[i]);
    }
    return lines;
}

QString bodyOf(const QByteArray &text)
{
    const QString all = QString::fromUtf8(text);
    const qsizetype end = all.indexOf(QStringLiteral("\n---\n"), 3);
    return end < 0 ? all : all.mid(end + 5);
}

} // namespace

TEST(MainWindowScenario, ListsTheCollectionOpensNotesFromTheListAndSavesTyping)
{
    const QString root = installCollection();
    const QByteArray planBefore = QHCollectionTest::readBytes(root + QStringLiteral("/Project plan.md"));

    // An alert would wait for a click: it is recorded instead, and the test says what it was.
    QStringList alerts;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText + QStringLiteral(": ") + alert.informativeText);
        return 0;
    });
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();

    QHDocumentWindowController *window = nullptr;
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
            window = windows.isEmpty() ? nullptr : windows.first();
            return window != nullptr;
        },
        20000));
    QHRootSplitViewController &split = *window->rootSplitView();
    QHDocListViewController &list = *split.docListVC();
    // A first start lists rows named after the files before the index knows their notes; the open
    // note's row is selected once it does, and only then does Down go from it to the next one.
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            const QModelIndexList selected = list.tableView()->selectionModel()->selectedRows();
            return listedTitles(list) == listedInDateOrder && shownFile(split) == listedInDateOrder[0]
                && selected.size() == 1 && selected.first().row() == 0;
        },
        30000))
        << listedTitles(list).join(u',').toStdString() << " / " << shownFile(split).toStdString();
    EXPECT_TRUE(split.isPaneCollapsed(QHRootSplitViewController::inspectorPane));
    EXPECT_FALSE(split.isPaneCollapsed(QHRootSplitViewController::sidebarPane));
    EXPECT_FALSE(split.isPaneCollapsed(QHRootSplitViewController::middlePane));

    // The window as shown, kept for a look; no pane is a single flat colour.
    window->activateWindow();
    QHEventWait::wait(300);
    const QImage shot = window->grab().toImage();
    const QString artifacts
        = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(artifacts);
    EXPECT_TRUE(shot.save(artifacts + QStringLiteral("/MainWindow-collection.png")));
    for (QWidget *pane : { static_cast<QWidget *>(split.containerVC()), static_cast<QWidget *>(split.docListContainerVC()),
             static_cast<QWidget *>(split.editorVC()) }) {
        const QImage image = pane->grab().toImage();
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 2)
            for (int x = 0; x < image.width() && !varied; x += 2)
                varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied) << pane->metaObject()->className();
    }

    // Down opens the second note, Right goes into its text: keys reach a window in front.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    list.tableView()->setFocus();
    QTest::keyClick(list.tableView(), Qt::Key_Down);
    ASSERT_TRUE(QHEventWait::until([&] { return shownFile(split) == listedInDateOrder[1]; }, 10000))
        << shownFile(split).toStdString();
    QHDocument *plan = split.attachedDocument();
    QTest::keyClick(list.tableView(), Qt::Key_Right);
    QHEditorPane *editor = split.editorVC();
    ASSERT_TRUE(QHEventWait::until([&] { return editor->hasTextFocus(); }, 5000));

    QTest::keyClick(editor->textView(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor->textView(), QStringLiteral("Hello"));
    ASSERT_TRUE(editor->textView()->string().endsWith(QStringLiteral("Hello")))
        << editor->textView()->string().toStdString();
    // The edit marks the document changed on the next turn of the event loop; the autosave
    // follows a moment later.
    ASSERT_TRUE(QHEventWait::until([&] { return plan && plan->hasUnautosavedChanges(); }, 5000));
    ASSERT_TRUE(QHEventWait::until(
        [&] { return plan && !plan->hasUnautosavedChanges() && !plan->isSavingInProgress(); }, 20000));

    const QByteArray planAfter = QHCollectionTest::readBytes(root + QStringLiteral("/Project plan.md"));
    EXPECT_EQ(bodyOf(planAfter).toStdString(), (bodyOf(planBefore) + QStringLiteral("Hello")).toStdString());
    EXPECT_EQ(frontMatterWithoutEditorState(planAfter).join(u'\n').toStdString(),
        frontMatterWithoutEditorState(planBefore).join(u'\n').toStdString());
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    delegate.applicationWillTerminate();
    QHAlert::setPresenter({});
}
