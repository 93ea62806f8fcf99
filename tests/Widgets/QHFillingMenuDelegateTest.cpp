#include "Quillhive/Widgets/QHFillingMenuDelegate.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

// The menu is filled each time it is about to show and not before; its items take no shortcut
// while it is closed.
TEST(QHFillingMenuDelegate, FillsOnEveryOpeningOnly)
{
    QMenu menu;
    int fills = 0;
    QHFillingMenuDelegate filler([&](QMenu *filled) {
        ++fills;
        filled->clear();
        QAction *item = filled->addAction(QStringLiteral("Item %1").arg(fills));
        item->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    });
    filler.attach(&menu);
    EXPECT_EQ(fills, 0);
    EXPECT_FALSE(QHFillingMenuDelegate::menuHasKeyEquivalent());
    emit menu.aboutToShow();
    emit menu.aboutToShow();
    EXPECT_EQ(fills, 2);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Item 2"));
    EXPECT_EQ(menu.actions().first()->shortcutContext(), Qt::WidgetShortcut);
}
