/*
 * Smoke test: a default-built main window becomes visible, carries its title and can be rendered
 * to an image.
 */
#include "Quillhive/MainWindow/QHMainWindow.h"

#include <gtest/gtest.h>

TEST(QHMainWindow, ShowsTitledWindow)
{
    QHMainWindow window;
    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillhive"));
    EXPECT_FALSE(window.grab().isNull());
}
