#include "Quillhive/MainWindow/QHDocumentWindowController.h"

#include "QHPlatform/QHXdgFolders.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

// Launch order: defaults registered, the stored theme loaded and applied, then the window.
TEST(QHDocumentWindowController, ShowsTheStoredThemesBackground)
{
    const QString folder = QHXdgFolders::configDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile settings(folder + QStringLiteral("/settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({ "colourTheme": "Nord" })");
    settings.close();

    QHEditorSettings::registerDefaults();
    QHTheme &theme = QHTheme::shared();
    ASSERT_EQ(theme.name(), QHMacThemeName::nord);
    theme.applyWindowAppearance();

    QHDocumentWindowController window;
    window.show();
    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The middle of the window is the editor, in the theme's text background.
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(0x2e, 0x34, 0x40));
    EXPECT_EQ(hexString(theme.backgroundText()), QStringLiteral("#2e3440"));
    EXPECT_EQ(hexString(theme.toolbarBackground()), QStringLiteral("#3b4252"));
}
