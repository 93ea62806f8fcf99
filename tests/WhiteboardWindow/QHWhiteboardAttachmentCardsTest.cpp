// Pictures and files on a board window offscreen: dropped files land at the drop point and in
// steps of 24 points, failures are named in one alert, a card's picture comes from the board's
// picture cache, and a sample board keeps what lands on it out of the collection.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardPictures.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"
#include "QHCore/Whiteboards/QHWhiteboardScratchDrops.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHCore/Canvas/QHWhiteboardAttachments.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserViewController.h"
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserWindowController.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHQuickLookPanel.h"
#include "tests/support/QHLoopbackServer.h"
#include "tests/WhiteboardWindow/QHWhiteboardWindowTesting.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Opens a copied sample board in a temporary collection and drives it with drops, pastes, browser
// inserts and double clicks. The tests act on the view, wait for cards to turn up in the
// controller's document, then compare files, sizes and positions in canvas view coordinates. The
// collection override, alert presenter, attachment manager and browser are shared by the whole
// process, so one Board is alive at a time and its destructor closes the windows before it lifts
// the overrides.
struct Board {
    QTemporaryDir dir;
    // Source pictures are made here, apart from the collection, so a file found in the
    // collection's attachments was put there by the board.
    QTemporaryDir outside;
    QList<QHAlert> alerts;
    QHWhiteboardWindowController *window = nullptr;

    Board()
    {
        // The board is edited during the tests, so they work on a copy and leave the fixture as it
        // was.
        QFile::copy(QHTest::fixturePath(QStringLiteral("Whiteboards/collection/Ideas.canvas")), dir.filePath("Ideas.canvas"));
        QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
        // Alerts are recorded and answered with 0 at once, so no dialog waits for a click. The
        // lambda holds this, which is why the destructor takes the presenter away.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert);
            return 0;
        });
        window = QHWhiteboardWindowController::open(QHWhiteboardFile::at(dir.filePath("Ideas.canvas")));
        window->resize(1000, 700);
        // Either nodes or laid-out cards show that the board has been read; the pause after it
        // lets remaining events run before a test acts.
        waitFor([this] { return controller().document().nodes.size() > 0 || !board()->layouts().isEmpty(); });
        settleFor(100);
    }
    ~Board()
    {
        // Goes through the open windows rather than the window member, because a test may already
        // have closed its board.
        for (QHWhiteboardWindowController *open : QHWhiteboardWindowController::openWindows())
            open->close();
        // Closing may leave events queued. They run here, while the temporary folder is still the
        // collection and the presenter is still in place.
        settleFor(50);
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHAlert::setPresenter({});
    }
    QHWhiteboardViewController *board() const { return window->boardView(); }
    QHWhiteboardController &controller() const { return window->session().controller(); }
    // Writes a picture of one plain colour and returns its path; the suffix of the name decides
    // the image format.
    QString picture(const QString &name, const QColor &color, const QSize &size = QSize(400, 200)) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = outside.filePath(name);
        image.save(path);
        return path;
    }
    // Picks out the cards whose file ends in .png. The pointers lead into the controller's node
    // list, so they hold until the document next changes and are fetched again after each wait.
    QList<const QHCanvasNode *> fileCards() const
    {
        QList<const QHCanvasNode *> cards;
        for (const QHCanvasNode &node : controller().document().nodes)
            if (node.type == QLatin1String("file") && node.file && node.file->endsWith(QStringLiteral(".png")))
                cards.append(&node);
        return cards;
    }
    QPointF centreOf(const QHCanvasNode &node) const
    {
        // Board to view coordinates: with a scale of 2 and an offset of (10, 20), a centre at
        // (100, 50) is seen at (210, 120).
        return node.frame().center() * controller().scale() + controller().offset();
    }
};

TEST(WhiteboardAttachmentCards, DroppedFilesLandInStepsOf24AndFailuresAreNamedOnce)
{
    Board b;
    const QString big = b.outside.filePath("big.png");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, reached by stretching the file without writing picture data.
        // The .png name gets it past the type check, so it is the size that fails.
        file.resize(QHAttachmentManager::maximumFileSize + 1);
    }
    const int before = int(b.fileCards().size());
    const QPointF point(300, 200);
    // Two good pictures with two misfits between them: one too large, one of a type that cards
    // don't show.
    b.board()->addDroppedFiles({ b.picture("one.png", Qt::red), big, b.outside.filePath("notes.txt"),
                                   b.picture("three.png", Qt::blue, QSize(100, 300)) },
        point);
    ASSERT_TRUE(waitFor([&] { return b.fileCards().size() == before + 2; }));
    // New cards come at the end of the list, so skipping the first ones leaves those of this drop.
    const auto cards = b.fileCards().mid(before);
    EXPECT_EQ(*cards[0]->file, QStringLiteral(".attachments/one.png"));
    EXPECT_EQ(*cards[1]->file, QStringLiteral(".attachments/three.png"));
    // The third file takes the second place; card heights follow the pictures.
    EXPECT_NEAR(b.centreOf(*cards[0]).x(), point.x(), 0.01);
    EXPECT_NEAR(b.centreOf(*cards[0]).y(), point.y(), 0.01);
    // Files that fail use up no step. three.png is fourth in the list but second to land, so it
    // sits at (324, 224), not 72 points away.
    EXPECT_NEAR(b.centreOf(*cards[1]).x(), point.x() + 24, 0.01);
    EXPECT_NEAR(b.centreOf(*cards[1]).y(), point.y() + 24, 0.01);
    // Cards are 300 wide and keep the picture's proportions: 400 x 200 gives 300 * 200 / 400 =
    // 150, and 100 x 300 gives 900.
    EXPECT_EQ(cards[0]->frame().size(), QSizeF(300, 150));
    EXPECT_EQ(cards[1]->frame().size(), QSizeF(300, 900));
    // Two files were left out but one alert came: the text file is passed over silently.
    ASSERT_EQ(b.alerts.size(), 1);
    EXPECT_EQ(b.alerts[0].messageText, QStringLiteral("Couldn't Add the File"));
    EXPECT_TRUE(b.alerts[0].informativeText.startsWith(QStringLiteral("big.png: "))) << b.alerts[0].informativeText.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(QHAttachmentManager::shared().attachmentsDirectory()).filePath("one.png")))
        << QHAttachmentManager::shared().attachmentsDirectory().toStdString();

    // Only a type a card shows is taken; nothing else is said.
    b.board()->addDroppedFiles({ b.outside.filePath("notes.txt") }, point);
    // Nothing is expected to happen, so there is no condition to wait for, just a fixed time in
    // which a card or an alert could have appeared.
    settleFor(200);
    EXPECT_EQ(b.fileCards().size(), before + 2);
    EXPECT_EQ(b.alerts.size(), 1);
}

TEST(WhiteboardAttachmentCards, ACardShowsItsPictureFromTheBoardsCache)
{
    Board b;
    b.board()->addDroppedFiles({ b.picture("red.png", QColor(255, 0, 0), QSize(600, 400)) }, QPointF(500, 350));
    ASSERT_TRUE(waitFor([&] { return !b.fileCards().isEmpty(); }));
    const QString id = b.fileCards().last()->id;
    // Two stages are awaited: the cache knows the picture's size in pixels, and the scene holds
    // the picture for this card.
    ASSERT_TRUE(waitFor([&] {
        return b.board()->pictures()->size(QStringLiteral(".attachments/red.png")) == QSize(600, 400)
            && b.board()->scene().hasCurrentPicture(id);
    }));
    // Drawn: the picture's middle is red on the canvas.
    QImage shown;
    // Grabs again on each try, as painting may lag behind the cache. The 300 x 200 card lies over
    // the canvas middle, and the colour limits leave room for scaling.
    ASSERT_TRUE(waitFor([&] {
        shown = b.board()->canvas()->grab().toImage();
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        return middle.red() > 230 && middle.green() < 30 && middle.blue() < 30;
    })) << "the card's picture never arrived";

    // Changed elsewhere while another window was in front: coming back shows the new picture.
    QWidget other;
    other.show();
    // The board has to lose the front first, or activating it later would be no change and would
    // trigger nothing.
    QApplication::setActiveWindow(&other);
    const QString stored = QDir(QHAttachmentManager::shared().attachmentsDirectory()).filePath("red.png");
    QImage green(300, 300, QImage::Format_RGB32);
    green.fill(Qt::green);
    // The new picture differs in size as well as colour, so the cache's size alone tells which one
    // was read.
    ASSERT_TRUE(green.save(stored));
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A minute ahead makes the modification time differ even if both writes fell within one tick
    // of the file system's clock. Setting it needs the file open.
    file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    QApplication::setActiveWindow(b.window);
    EXPECT_TRUE(waitFor([&] { return b.board()->pictures()->size(QStringLiteral(".attachments/red.png")) == QSize(300, 300); }));
}

TEST(WhiteboardAttachmentCards, ASampleBoardKeepsItsDropsOutOfTheCollection)
{
    Board b;
    b.controller().isScratch = true;
    b.board()->addDroppedFiles({ b.picture("cat.png", Qt::green) }, QPointF(200, 200));
    QImage pasted(50, 50, QImage::Format_RGB32);
    pasted.fill(Qt::yellow);
    // Pasted bytes bring no file name, unlike the drop, so both ways in are covered.
    b.board()->addPastedPicture(QHTest::pngBytes(pasted), QPointF(400, 200));
    ASSERT_TRUE(waitFor([&] { return b.fileCards().size() == 2; }));
    const QString folder = b.board()->scratchDrops().folder();
    for (const QHCanvasNode *card : b.fileCards()) {
        // A scratch card holds the full path of its file instead of one under .attachments. The
        // added slash keeps a sibling folder with a longer name from matching.
        EXPECT_TRUE(card->file->startsWith(folder + QLatin1Char('/'))) << card->file->toStdString();
        EXPECT_TRUE(QFileInfo::exists(*card->file));
    }
    const QDir attachments(QHAttachmentManager::shared().attachmentsDirectory());
    EXPECT_FALSE(attachments.exists("cat.png"));
    // Looks for files named after the board, Ideas, in case the nameless paste was stored in the
    // collection.
    EXPECT_TRUE(attachments.entryList({ QStringLiteral("Ideas*") }).isEmpty());
    // The drop shows: the resolver takes the board's own folder.
    ASSERT_TRUE(waitFor([&] { return b.board()->pictures()->size(*b.fileCards().first()->file).has_value(); }));
    b.window->close();
    settleFor(50);
    // The drops last as long as the board's window; folder was copied beforehand so it can be
    // checked after closing.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(WhiteboardAttachmentCards, TheBoardInFrontTakesTheBrowsersInsertAtItsCentre)
{
    Board b;
    QHAttachmentBrowserWindowController &browser = QHAttachmentBrowserWindowController::shared();
    b.board()->findChild<QPushButton *>(QStringLiteral("pictureButton"))->click();
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.windowTitle(), QStringLiteral("Insert Picture or PDF"));
    EXPECT_TRUE(browser.browser()->isInsertMode);
    EXPECT_EQ(browser.browser()->onlyTypes, QHWhiteboardAttachments::types());
    EXPECT_TRUE(browser.browser()->addButton()->isEnabled());
    browser.hide();
    // A sample board offers no adding of files to the collection.
    b.controller().isScratch = true;
    b.board()->addPictureClicked();
    EXPECT_FALSE(browser.browser()->addButton()->isEnabled());
    browser.hide();
    // Back to an ordinary board, since the inserts below are expected to refer to .attachments.
    b.controller().isScratch = false;

    const QString attachments = QHAttachmentManager::shared().attachmentsDirectory();
    // Nothing has been dropped in this test, so the folder may not exist yet.
    QDir().mkpath(attachments);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    image.save(QDir(attachments).filePath("inserted.png"));
    // Stands in for the browser's own insert. The notification names a file but no board, so each
    // board must decide whether it is the one in front.
    const auto insert = [](const QString &name) {
        QHNotificationCenter::defaultCenter().post(QHAttachmentBrowserViewController::insertAttachmentNotification, nullptr,
            { { QStringLiteral("filename"), name } });
    };
    // Counts instead of just looking, so a card inserted twice would show up. A node without a
    // file compares unequal.
    const auto inserted = [&] {
        return std::count_if(b.controller().document().nodes.cbegin(), b.controller().document().nodes.cend(),
            [](const QHCanvasNode &node) { return node.file == QStringLiteral(".attachments/inserted.png"); });
    };
    // Not in front: another window is active.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    insert(QStringLiteral("inserted.png"));
    settleFor(200);
    EXPECT_EQ(inserted(), 0);

    // In front, or the main window while the browser, a tool window, is active.
    QApplication::setActiveWindow(b.window);
    browser.show();
    QApplication::setActiveWindow(&browser);
    // Without this the insert below might test just the plain case of an active board.
    ASSERT_EQ(QApplication::activeWindow(), &browser);
    // A view the user has moved is not fitted again when the board's notes arrive.
    b.controller().scroll(QSizeF(1, 1));
    // Sent ahead of the picture, so the text file has had its turn by the time the picture's card
    // appears.
    insert(QStringLiteral("notes.txt"));
    insert(QStringLiteral("inserted.png"));
    ASSERT_TRUE(waitFor([&] { return inserted() == 1; }));
    const QHCanvasNode &card = *b.fileCards().last();
    // QRectF keeps the exact middle: for a width of 1000 it gives 500, where QRect's whole-number
    // centre gives 499 and would miss the tolerance.
    const QPointF centre = QRectF(b.board()->canvas()->rect()).center();
    EXPECT_NEAR(b.centreOf(card).x(), centre.x(), 0.01);
    EXPECT_NEAR(b.centreOf(card).y(), centre.y(), 0.01);
    EXPECT_EQ(card.frame().size(), QSizeF(300, 150));
    settleFor(100);
    EXPECT_EQ(int(b.fileCards().size()), 1) << "the text file was passed over";
    browser.hide();
}

TEST(WhiteboardAttachmentCards, ACardsFileOpensInTheQuickPreview)
{
    Board b;
    b.board()->addDroppedFiles({ b.picture("shown.png", Qt::red, QSize(320, 200)) }, QPointF(200, 200));
    ASSERT_TRUE(waitFor([&] { return !b.fileCards().isEmpty(); }));
    // A double click on the card.
    QTest::mouseDClick(b.board()->canvas(), Qt::LeftButton, {}, b.centreOf(*b.fileCards().last()).toPoint());
    QHQuickLookPanel *preview = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The panel may not exist until the double click has been handled, so it is looked up on
        // each try and tested for null first.
        preview = QHQuickLookPanel::existing();
        return preview && preview->isVisible() && !preview->shownImage().isNull();
    }));
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("shown.png"));
    // The preview has the picture in its own size, not the card's 300 x 187.5.
    EXPECT_EQ(preview->shownImage().size(), QSize(320, 200));
    EXPECT_FALSE(preview->showsIcon());
    ASSERT_TRUE(b.board()->quickLookURL().has_value());
    EXPECT_TRUE(b.board()->quickLookURL()->toLocalFile().endsWith(QStringLiteral("shown.png")));
    preview->hide();
    EXPECT_FALSE(b.board()->quickLookURL().has_value()) << "a closed preview no longer shows the board's file";
    // A file that is not there opens nothing.
    b.board()->openAttachment(QStringLiteral(".attachments/gone.png"));
    // Gives a preview time to open by mistake before checking that it stayed hidden.
    settleFor(100);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(b.board()->quickLookURL().has_value());
}

} // namespace
