// A long note card scrolled in a board window offscreen: laid out further at once when its
// laid-out body runs short, completely in the background once, and kept at its place when the
// board lays it out again.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "tests/WhiteboardWindow/QHWhiteboardWindowTesting.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A board window holding one note card, 300 × 400 at the origin, whose note is long: sixty
// sections of eight lines each, well over 10,000 points of body.
struct LongNoteBoard {
    QTemporaryDir dir;
    QHWhiteboardWindowController *window = nullptr;
    const QString id = QStringLiteral("long");
    QHWhiteboardNoteInfo info;

    LongNoteBoard()
    {
        QFile::copy(
            QHTest::fixturePath(QStringLiteral("Whiteboards/collection/Plan.canvas")), dir.filePath("Plan.canvas"));
        QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
        window = QHWhiteboardWindowController::open(QHWhiteboardFile::at(dir.filePath("Plan.canvas")));
        window->resize(1000, 700);
        waitFor([this] { return !board().layouts().isEmpty(); });
        settleFor(100);

        QHCanvasNode card;
        card.id = id;
        card.type = QStringLiteral("file");
        card.file = QStringLiteral("Long.md");
        card.x = 0;
        card.y = 0;
        card.width = 300;
        card.height = 400;
        controller().document().nodes.append(card);
        controller().commit(QStringLiteral("Add Card"));
        QString body;
        for (int section = 1; section <= 60; ++section)
            body += QStringLiteral(
                "## Section %1\n\nLine one of section %1 runs on for a while.\nLine two.\nLine three.\n"
                "Line four.\nLine five.\nLine six.\nLine seven.\nLine eight.\n\n")
                        .arg(section);
        info = { QHCanvasNoteContent::parse(
                     QUuid::createUuid(), QStringLiteral("Long"), body, {}, std::nullopt, 0, 0, 0),
            QStringLiteral("Long.md") };
        controller().setNoteInfo({ { id, info } });
        waitFor([this] { return layout().bodyFrame.has_value(); });
        settleFor(100);
        controller().setView(1, QPointF(100, 100), true);
        controller().select({ id });
    }
    ~LongNoteBoard()
    {
        for (QHWhiteboardWindowController *open : QHWhiteboardWindowController::openWindows())
            open->close();
        settleFor(50);
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }
    QHWhiteboardViewController &board() const { return *window->boardView(); }
    QHWhiteboardController &controller() const { return window->session().controller(); }
    QHCanvasCardLayout layout() const { return controller().layouts().value(id); }
    // One step of a new scroll gesture over the card; a negative dy scrolls towards the end.
    void scroll(double dy) { controller().scroll(QSizeF(0, dy), QPointF(250, 300), true); }
};

} // namespace

TEST(WhiteboardScrolledCards, ALongNoteIsLaidOutFurtherAtOnceThenWhollyInTheBackgroundOnce)
{
    LongNoteBoard board;
    const QHCanvasCardLayout first = board.layout();
    ASSERT_FALSE(first.isComplete) << "an unscrolled card is laid out only as far as it shows";
    const qreal shown = first.bodyFrame->height();
    EXPECT_LT(first.bodyHeight, shown + 600);

    // The first step leaves less than 600 points below what shows: laid out at once to 2,500
    // points past the offset the scroll starts from, and the rest started in the background.
    board.scroll(-100);
    const QHCanvasCardLayout extended = board.layout();
    EXPECT_FALSE(extended.isComplete);
    EXPECT_GE(extended.bodyHeight, 2600);
    EXPECT_LT(extended.bodyHeight, 2600 + shown + 300);
    EXPECT_EQ(extended.scrollOffset, 100);
    EXPECT_EQ(board.board().layouts().value(board.id).bodyHeight, extended.bodyHeight);
    EXPECT_TRUE(board.board().isLayingOutFully(board.id));

    // While that runs, scrolls stop at the end of what is laid out and lay out nothing more.
    board.scroll(-1500);
    board.scroll(-100000);
    EXPECT_EQ(board.layout().bodyHeight, extended.bodyHeight);
    EXPECT_EQ(board.layout().scrollOffset, extended.bodyHeight - shown);
    const qreal reached = board.layout().scrollOffset;

    ASSERT_TRUE(waitFor([&] { return !board.board().isLayingOutFully(board.id); }));
    const QHCanvasCardLayout complete = board.layout();
    EXPECT_TRUE(complete.isComplete);
    EXPECT_GT(complete.bodyHeight, extended.bodyHeight + 3000);
    EXPECT_EQ(complete.scrollOffset, reached) << "the whole layout keeps the place scrolled to";
    board.scroll(-100000);
    EXPECT_EQ(board.layout().scrollOffset, complete.bodyHeight - shown);
    EXPECT_FALSE(board.board().isLayingOutFully(board.id)) << "a complete card is not laid out again";
}

TEST(WhiteboardScrolledCards, ACardLaidOutAgainStartsAtItsOffsetAndALayoutOvertakenIsDropped)
{
    LongNoteBoard board;
    // A new colour lays the card out again.
    const auto recolor = [&board](const char *color) {
        board.controller().document().nodes.last().color = QString::fromLatin1(color);
        board.controller().commit(QStringLiteral("Color"));
    };
    board.scroll(-100);
    ASSERT_TRUE(waitFor([&] { return !board.board().isLayingOutFully(board.id); }));
    board.scroll(-3900);
    ASSERT_EQ(board.layout().scrollOffset, 4000);

    // Laid out again, the card starts from its offset, not from the top.
    recolor("4");
    ASSERT_TRUE(waitFor([&] { return board.board().lastLaidOut() == 1; }));
    settleFor(100);
    EXPECT_FALSE(board.layout().isComplete);
    EXPECT_GE(board.layout().bodyHeight, 4000 + 2500);
    EXPECT_EQ(board.layout().scrollOffset, 4000);
    EXPECT_EQ(board.board().layouts().value(board.id).scrollOffset, 4000);
    EXPECT_EQ(board.controller().cardOffsets().value(board.id), 4000);
    const qreal laidOut = board.layout().bodyHeight;

    // Another card's change is laid out while this one is laid out further: the pass keeps the
    // longer layout.
    board.scroll(-2000);
    ASSERT_EQ(board.layout().bodyHeight, laidOut) << "more than 600 points are left below";
    board.controller().document().nodes.first().text = QStringLiteral("Changed");
    board.controller().commit(QStringLiteral("Edit Text"));
    board.scroll(-500);
    ASSERT_TRUE(board.board().isLayingOutFully(board.id));
    const qreal further = board.layout().bodyHeight;
    ASSERT_GE(further, 6000 + 2500);
    qreal least = further;
    waitFor([&] {
        least = std::min(least, board.layout().bodyHeight);
        return !board.board().isLayingOutFully(board.id) && board.board().lastLaidOut() == 1;
    });
    EXPECT_EQ(least, further) << "the layout laid out further was never taken back";
    EXPECT_TRUE(board.layout().isComplete);

    // The card changes while its whole layout is made: that layout is dropped for the pass's.
    board.scroll(100000);
    recolor("2");
    ASSERT_TRUE(waitFor([&] { return board.board().lastLaidOut() == 1 && !board.layout().isComplete; }));
    settleFor(100);
    const std::optional<QColor> second = board.layout().background;
    board.scroll(-100);
    ASSERT_TRUE(board.board().isLayingOutFully(board.id));
    recolor("5");
    ASSERT_TRUE(waitFor([&] { return !board.board().isLayingOutFully(board.id); }));
    settleFor(150);
    EXPECT_FALSE(board.layout().isComplete) << "the whole layout of the old colour was dropped";
    EXPECT_NE(board.layout().background, second);
    EXPECT_EQ(board.layout().scrollOffset, 100);
}
