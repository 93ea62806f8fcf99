// The board view's own menus offscreen: the frames pull-down of the zoom bar, rebuilt at each
// opening in reading order.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

void settle(int rounds = 8)
{
    for (int round = 0; round < rounds; ++round) {
        QHWhiteboardIO::shared().waitUntilDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// A board of the fixture collection in a shown window, the active documents folder while it lives.
struct Board {
    QTemporaryDir dir;
    QHWhiteboardWindowController *window = nullptr;

    explicit Board(const QString &name = QStringLiteral("Ideas.canvas"))
    {
        QFile::copy(QHTest::fixturePath(QStringLiteral("Whiteboards/collection/") + name), dir.filePath(name));
        QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
        QHAlert::setPresenter([](const QHAlert &) { return 0; });
        window = QHWhiteboardWindowController::open(QHWhiteboardFile::at(dir.filePath(name)));
        window->resize(1200, 800);
        window->QWidget::show();
        settle();
    }
    ~Board()
    {
        for (QHWhiteboardWindowController *open : QHWhiteboardWindowController::openWindows())
            open->close();
        settle();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHAlert::setPresenter({});
    }
    QHWhiteboardViewController *view() const { return window->boardView(); }
    QHWhiteboardController &controller() const { return window->session().controller(); }
    void add(const QList<QHCanvasNode> &nodes)
    {
        QHCanvasDocument document = controller().document();
        document.nodes += nodes;
        controller().replaceDocument(document, true);
        settle(2);
    }
};

QHCanvasNode frame(const QString &id, const QString &name, double x, double y)
{
    QHCanvasNode node;
    node.id = id;
    node.type = QStringLiteral("group");
    node.label = name;
    node.x = x;
    node.y = y;
    node.width = 400;
    node.height = 300;
    return node;
}

// A menu as read: items by title, disabled ones marked, ticked ones in brackets, separators "-".
QStringList itemsOf(const QMenu &menu)
{
    QStringList items;
    for (QAction *item : menu.actions()) {
        if (item->isSeparator()) {
            items << QStringLiteral("-");
            continue;
        }
        QString text = item->isChecked() ? "[" + item->text() + "]" : item->text();
        if (!item->isEnabled())
            text += QStringLiteral(" (disabled)");
        items << text;
    }
    return items;
}

} // namespace

TEST(WhiteboardMenus, TheFramesPullDownListsFramesInReadingOrderAndGoesToOne)
{
    Board b;
    auto *button = b.view()->findChild<QPushButton *>(QStringLiteral("framesButton"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    QStringList shown;
    QString choose;
    b.view()->menuPresenter = [&](QMenu &menu, QWidget *at) {
        EXPECT_EQ(at, button);
        shown = itemsOf(menu);
        for (QAction *item : menu.actions())
            if (item->text() == choose)
                item->trigger();
    };
    button->click();
    EXPECT_EQ(shown, QStringList({ "No frames on this board (disabled)" }));

    // Put in out of reading order: a lower row first, then a row whose second frame comes first.
    b.add({ frame("low", "Later", 0, 900), frame("right", "Second", 700, 20), frame("left", "First", 0, 0) });
    button->click();
    EXPECT_EQ(shown, QStringList({ "First", "Second", "Later" }));

    // A frame renamed and one added show at the next opening; choosing one brings it into view.
    ASSERT_TRUE(b.controller().renameFrame(QStringLiteral("right"), QStringLiteral("Middle")));
    b.add({ frame("far", "Last", 0, 2000) });
    choose = QStringLiteral("Last");
    button->click();
    EXPECT_EQ(shown, QStringList({ "First", "Middle", "Later", "Last" }));
    settle(2);
    const QRectF last = b.controller().toView(QRectF(0, 2000, 400, 300));
    EXPECT_TRUE(QRectF(b.view()->canvas()->rect()).contains(last)) << "the chosen frame is in view";
    EXPECT_NEAR(last.center().x(), b.view()->canvas()->rect().center().x(), 2);
}
