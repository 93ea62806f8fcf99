// The pieces of a board window that edit it: the inline text view's ending keys, the selection
// bar for each kind of selection and where it stands.

#include "Quillhive/Whiteboards/QHWhiteboardSelectionBar.h"
#include "Quillhive/Whiteboards/QHWhiteboardTextView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Action = QHWhiteboardAction;
using Kind = QHWhiteboardAction::Kind;

// The bar as read from left to right: labels and buttons by their text, separators as "|",
// swatches as "o" and the ringed one as "(o)".
QString describe(const QHWhiteboardSelectionBar &bar)
{
    QStringList parts;
    // The cast is unchecked, so the bar's own layout has to be a horizontal box. Each item in it
    // must also be a widget: a spacer's widget() is null, and the objectName() call below would
    // dereference it.
    auto *row = static_cast<QHBoxLayout *>(bar.layout());
    for (int index = 0; index < row->count(); ++index) {
        QWidget *widget = row->itemAt(index)->widget();
        // The order of the tests matters. A QToolButton is also a QAbstractButton, so "None" and
        // the action buttons have to be caught before the swatch test, which would otherwise read
        // them as "o".
        if (auto *label = qobject_cast<QLabel *>(widget))
            parts << label->text();
        else if (auto *button = qobject_cast<QToolButton *>(widget))
            parts << button->text();
        else if (widget->objectName() == QLatin1String("separator"))
            parts << QStringLiteral("|");
        else if (auto *swatch = qobject_cast<QAbstractButton *>(widget))
            parts << (swatch->property("current").toBool() ? QStringLiteral("(o)") : QStringLiteral("o"));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(WhiteboardTextView, EscapeEndsEveryEditReturnOnlyALabelsAndCtrlReturnACards)
{
    // Each row types "ab" and then one key. A key that finishes must leave "ab" as it is, while
    // one that doesn't has to add its line break, so both the count and the text are checked.
    const struct {
        bool singleLine;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool finishes;
        QString text;
    } cases[] = {
        { false, Qt::Key_Return, Qt::NoModifier, false, "ab\n" },
        { false, Qt::Key_Enter, Qt::KeypadModifier, false, "ab\n" },
        { false, Qt::Key_Return, Qt::ShiftModifier, false, "ab\n" },
        { false, Qt::Key_Return, Qt::ControlModifier, true, "ab" },
        { false, Qt::Key_Escape, Qt::NoModifier, true, "ab" },
        { true, Qt::Key_Return, Qt::NoModifier, true, "ab" },
        { true, Qt::Key_Return, Qt::ControlModifier, true, "ab" },
        { true, Qt::Key_Escape, Qt::NoModifier, true, "ab" },
    };
    for (const auto &c : cases) {
        // A fresh view for each row keeps text and count from carrying over. The exact count of 1
        // also catches a key that reports the end twice.
        QHWhiteboardTextView view;
        view.isSingleLine = c.singleLine;
        int finished = 0;
        view.onFinish = [&finished] { ++finished; };
        QTest::keyClicks(&view, QStringLiteral("ab"));
        QTest::keyClick(&view, c.key, c.modifiers);
        EXPECT_EQ(finished, c.finishes ? 1 : 0) << c.singleLine << " " << c.key;
        EXPECT_EQ(view.toPlainText(), c.text) << c.singleLine << " " << c.key;
    }
    // With no callback set, Return must neither call the empty function nor fall back to inserting
    // a line break, which a single-line label can't hold.
    QHWhiteboardTextView unset;
    unset.isSingleLine = true;
    QTest::keyClick(&unset, Qt::Key_Return);
    EXPECT_EQ(unset.toPlainText(), QString()) << "without onFinish a label's Return is ignored";
}

TEST(WhiteboardSelectionBar, ShowsWhatTheSelectionOffersInOrder)
{
    // currentColor is left at its default here, so rows built directly from this helper expect no
    // ringed swatch.
    const auto info = [](QList<Action> actions, int count, bool colors, bool shapes, bool sizes) {
        QHWhiteboardSelectionInfo value;
        value.actions = actions;
        value.count = count;
        value.showsColors = colors;
        value.showsShapes = shapes;
        value.showsTextSizes = sizes;
        return value;
    };
    // Colour "3" is the third swatch, which gives "o o (o) o o o" in the first row below.
    QHWhiteboardSelectionInfo ringed = info({ Action::of(Kind::edit), Action::of(Kind::duplicate), Action::of(Kind::deleteSelection) }, 1, true, false, true);
    ringed.currentColor = QStringLiteral("3");
    const struct {
        const char *name;
        QHWhiteboardSelectionInfo info;
        bool removesFromBoard;
        QString shown;
    } cases[] = {
        { "a text card, its colour ringed", ringed, false, "Edit Duplicate | Size | o o (o) o o o None | Delete" },
        { "three cards", info({ Action::of(Kind::wrapInFrame), Action::of(Kind::duplicate), Action::of(Kind::deleteSelection) }, 3, true, false, false),
            false, "3 selected Wrap in a frame Duplicate | o o o o o o None | Delete" },
        { "a connector without ends", info({ Action::of(Kind::editLabel), Action::arrowAtStart(true), Action::arrowAtEnd(false), Action::of(Kind::deleteSelection) }, 1, true, false, false),
            false, "Label Arrow at start No arrow at end | o o o o o o None | Delete" },
        { "a note card", info({ Action::of(Kind::openNote), Action::of(Kind::deleteSelection) }, 1, true, false, false), true,
            "Open | o o o o o o None | Remove from board" },
        { "a shape", info({ Action::of(Kind::edit), Action::of(Kind::duplicate), Action::of(Kind::bringToFront), Action::of(Kind::sendToBack), Action::of(Kind::deleteSelection) }, 1, true, true, true),
            false, "Edit Duplicate Front Back | Shape | Size | o o o o o o None | Delete" },
        { "another file", info({ Action::of(Kind::deleteSelection) }, 1, false, false, false), false, "| Delete" },
    };
    QWidget parent;
    // One bar serves all rows, so rebuild() has to take the previous widgets out of the layout.
    // Any left behind would show up in the next description.
    QHWhiteboardSelectionBar bar(&parent);
    for (const auto &c : cases) {
        bar.rebuild(c.info, c.removesFromBoard);
        EXPECT_EQ(describe(bar).toStdString(), c.shown.toStdString()) << c.name;
    }

    // A button sends its own index; a swatch its value; "None" no colour.
    int clicked = -1;
    // The starting value differs from both "5" and no colour, so a callback that never runs fails
    // the checks below.
    std::optional<QString> colour = QStringLiteral("unset");
    bar.onAction = [&clicked](int index) { clicked = index; };
    bar.onColor = [&colour](const std::optional<QString> &value) { colour = value; };
    // Row 2 is the connector, whose actions are label 0, start arrow 1, end arrow 2 and delete 3.
    // Delete must therefore report 3, although a separator and the colours stand between it and
    // the others.
    bar.rebuild(cases[2].info, false);
    bar.findChild<QToolButton *>(QStringLiteral("deleteButton"))->click();
    EXPECT_EQ(clicked, 3);
    bar.findChild<QAbstractButton *>(QStringLiteral("5"))->click();
    EXPECT_EQ(colour, QStringLiteral("5"));
    bar.findChild<QToolButton *>(QStringLiteral("noColor"))->click();
    EXPECT_EQ(colour, std::nullopt);

    bar.rebuild(QHWhiteboardSelectionInfo {}, false);
    bar.place(QPointF(100, 100), QRect(0, 0, 800, 600));
    EXPECT_TRUE(bar.isHidden()) << "nothing selected shows no bar";
}

TEST(WhiteboardSelectionBar, StandsOnTheAnchorAndEightPointsInsideTheCanvas)
{
    // The canvas spans x 220 to 820 and y 40 to 440. Its corner is not at 0,0, so a result
    // measured from the canvas instead of from its parent would fail.
    const QRect canvas(220, 40, 600, 400);
    const QSize size(200, 30);
    // Unclamped, the origin is the anchor less half the width and the full height: 500 - 100 = 400
    // and 300 - 30 = 270. Near the right edge, 815 - 100 = 715 is cut to 820 - 8 - 200 = 612;
    // below the bottom, 870 is cut to 440 - 8 - 30 = 402.
    const struct {
        const char *name;
        QPointF anchor;
        QPoint origin;
    } cases[] = {
        { "centred, its lower edge on the anchor", QPointF(500, 300), QPoint(400, 270) },
        { "near the left edge", QPointF(230, 300), QPoint(228, 270) },
        { "near the right edge", QPointF(815, 300), QPoint(612, 270) },
        { "near the top", QPointF(500, 50), QPoint(400, 48) },
        { "below the bottom", QPointF(500, 900), QPoint(400, 402) },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHWhiteboardSelectionBar::origin(c.anchor, size, canvas), c.origin) << c.name;
    // Here the limits cross. Across, the right limit 820 - 8 - 700 = 112 wins over the left one,
    // 228; down, the top limit 48 wins over the bottom one, 440 - 8 - 500 = -68.
    EXPECT_EQ(QHWhiteboardSelectionBar::origin(QPointF(500, 300), QSize(700, 500), canvas), QPoint(112, 48))
        << "a canvas too small for both margins keeps the right and top limits";
}
