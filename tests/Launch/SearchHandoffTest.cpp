// A search asked for by another part of the system reaches the main window's search as plain
// text, and "Open Collection…" runs in the main window of the first open document.

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/MainWindow/QHShownMainWindow.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Search {
    QString query;
    bool plainText = false;
    friend bool operator==(const Search &, const Search &) = default;
};

void post(const QVariantMap &userInfo)
{
    QHNotificationCenter::defaultCenter().post(AppDelegate::searchInAppRequested, nullptr, userInfo);
    QHEventWait::wait(20);
}

} // namespace

TEST(SearchHandoff, AQueryFromElsewhereOpensTheSearchAsPlainTextInTheMainWindow)
{
    AppDelegate delegate;
    QList<Search> searches;
    QHMainToolbar::setSearchPopoverMaker([&](const QString &query, bool plainText) {
        searches.append({ query, plainText });
        return new QWidget;
    });
    {
        const auto window = makeShownMainWindow();
        QHMainToolbar &toolbar = *window->editorToolbar();
        // An auxiliary window is active: the main window is found all the same.
        QWidget settings;
        settings.show();
        settings.activateWindow();

        post({ { QStringLiteral("query"), QStringLiteral("a.*b") } });
        EXPECT_EQ(searches, (QList<Search> { { QStringLiteral("a.*b"), true } }));
        EXPECT_NE(toolbar.searchPopover(), nullptr);

        // A second request while the search is open opens it again with the new query.
        post({ { QStringLiteral("query"), QStringLiteral("[x") } });
        EXPECT_EQ(searches.size(), 2);
        EXPECT_EQ(searches.last(), (Search { QStringLiteral("[x"), true }));
        EXPECT_NE(toolbar.searchPopover(), nullptr);

        // Without a text query nothing happens.
        post({});
        post({ { QStringLiteral("query"), 42 } });
        EXPECT_EQ(searches.size(), 2);

        // The user's own click starts empty, in the search's own mode.
        toolbar.toggleSearchPopover(toolbar.searchButton());
        EXPECT_EQ(toolbar.searchPopover(), nullptr);
        toolbar.toggleSearchPopover(toolbar.searchButton());
        EXPECT_EQ(searches.last(), (Search { QString(), false }));
        toolbar.toggleSearchPopover(toolbar.searchButton());

        // A search that knows no modes takes the text alone.
        QStringList texts;
        QHMainToolbar::setSearchPopoverMaker([&](const QString &query) {
            texts.append(query);
            return new QWidget;
        });
        post({ { QStringLiteral("query"), QStringLiteral("plan") } });
        EXPECT_EQ(texts, QStringList { QStringLiteral("plan") });
        QHMainToolbar::setSearchPopoverMaker([&](const QString &query, bool plainText) {
            searches.append({ query, plainText });
            return new QWidget;
        });
    }
    // No main window: nothing is asked of anyone.
    post({ { QStringLiteral("query"), QStringLiteral("later") } });
    EXPECT_EQ(searches.size(), 3);
    QHMainToolbar::setSearchPopoverMaker({});
}

TEST(SearchHandoff, OpenCollectionRunsInTheWindowOfTheFirstOpenDocument)
{
    QHTestCollection collection;
    const QString path = collection.path(QStringLiteral("Note.md"));
    QHTest::writeFile(path, "---\nid: 3C0A0000-0000-4000-8000-0000000000C1\n---\n# Note\n");
    QHDocumentController controller;
    AppDelegate delegate;
    // The folder panel the command opens: which window it belongs to, then cancelled.
    const auto panelParent = [&] {
        QWidget *parent = nullptr;
        QTimer look;
        look.setSingleShot(true);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *panel = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!panel) {
                look.start(10);
                return;
            }
            parent = panel->parentWidget();
            panel->reject();
        });
        look.start(0);
        delegate.openCollectionAction();
        look.stop();
        return parent;
    };

    EXPECT_EQ(panelParent(), nullptr) << "no main window: nothing opens";
    const auto first = makeShownMainWindow();
    EXPECT_EQ(panelParent(), first.get()) << "a window showing no note still runs it";
    const auto second = makeShownMainWindow();
    second->rootSplitView()->openNote(path);
    ASSERT_TRUE(QHEventWait::until([&] { return second->rootSplitView()->attachedDocument() != nullptr; }, 5000));
    EXPECT_EQ(panelParent(), second.get());
}
