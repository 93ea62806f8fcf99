// The list of foreign files the user chose to ignore survives a write and a read, and a damaged
// stored value reads as an empty list.

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Launch/AppDelegate.h"

#include <QJsonArray>

#include <gtest/gtest.h>

TEST(ForeignFiles, IgnoredListRoundTripsAndDamagedValuesReadEmpty)
{
    const QSet<QString> paths = { QStringLiteral("scan.pdf"), QStringLiteral("Travel/map.png") };
    AppDelegate::setIgnoredForeignFiles(paths);
    EXPECT_EQ(AppDelegate::ignoredForeignFiles(), paths);

    QHUserDefaults::standard().setObject(
        QStringLiteral("ignoredForeignFiles"), QJsonArray { QStringLiteral("scan.pdf"), 3 });
    EXPECT_TRUE(AppDelegate::ignoredForeignFiles().isEmpty());
    QHUserDefaults::standard().removeObject(QStringLiteral("ignoredForeignFiles"));
    EXPECT_TRUE(AppDelegate::ignoredForeignFiles().isEmpty());
}
