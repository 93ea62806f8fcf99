#include <QProcess>

#include <gtest/gtest.h>

TEST(WidgetEntry, PrintsUsage)
{
    QProcess process;
    process.start(QStringLiteral(QH_WIDGET_EXE), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput()).startsWith(QStringLiteral("Usage: quillhive-widget")));

    process.start(QStringLiteral(QH_WIDGET_EXE), {QStringLiteral("--bogus")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
}
