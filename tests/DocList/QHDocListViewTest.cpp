// The pane painted offscreen: rows come from the delegate, with the task ring and the pin.

#include "Quillhive/DocList/QHDocListView.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

bool hasColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 40)
                return true;
        }
    }
    return false;
}

// A view on a model with known colours: white ground, blue highlight, red placeholder text.
struct Pane {
    QHDocListModel model;
    QHDocListView view;

    Pane()
    {
        view.setModel(&model);
        view.resize(320, 240);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
        palette.setColor(QPalette::PlaceholderText, QColor(255, 0, 0));
        view.setPalette(palette);
    }
};

TEST(DocListView, PaintsRingsAndPinsOnlyWhereTheRowsHaveThem)
{
    QHNoteCellData plain;
    plain.id = QUuid::createUuid();
    plain.displayTitle = QStringLiteral("Plain");
    QHNoteCellData marked = plain;
    marked.id = QUuid::createUuid();
    marked.displayTitle = QStringLiteral("Marked");
    marked.isFavourite = true;
    marked.activeTaskCount = 1;
    marked.doneTaskCount = 1;

    Pane pane;
    QHDocListModel &model = pane.model;
    QHDocListView &view = pane.view;

    model.apply({ { plain.id }, { { plain.id, plain } } });
    const QImage without = view.grab().toImage();
    model.apply({ { marked.id }, { { marked.id, marked } } });
    const QImage with = view.grab().toImage();
    const QColor pin(0xE0, 0x8A, 0x00);
    EXPECT_FALSE(hasColour(without, pin));
    EXPECT_TRUE(hasColour(with, pin));
    EXPECT_FALSE(hasColour(without, QColor(0, 0, 255)));
    EXPECT_TRUE(hasColour(with, QColor(0, 0, 255)));
}

TEST(DocListView, EmptyTextOnlyAfterALoad)
{
    Pane pane;
    QHDocListView &view = pane.view;
    const QImage before = view.grab().toImage();
    view.setHasLoaded(true);
    const QImage after = view.grab().toImage();
    EXPECT_EQ(QHDocListView::emptyText(), "Nothing here.\nSelect another path");
    EXPECT_FALSE(hasColour(before, QColor(255, 0, 0)));
    // Text is drawn in the placeholder colour (any font draws some pixels of it).
    EXPECT_NE(before, after);
}

} // namespace
