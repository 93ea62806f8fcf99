/*
 * Checks the short fingerprint by which a file outside the collection is recognised as unchanged,
 * and the reading of a Bike outline's root id from the start of its bytes. The fingerprint joins
 * size and modification date, so a change in either makes stillMatches false.
 */
#include "QHCore/NoteFiles/QHExternalFile.h"

#include "QHCore/NoteFormat/QHFileDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using QHTest::writeFile;

TEST(QHExternalPositionDigest, FingerprintsSizeAndDate)
{
    const QString path = QHTest::homeDir() + QStringLiteral("/outside.md");
    writeFile(path, "12345");
    // The date part counts seconds from the start of 2001 in UTC: one minute and 40.5 seconds
    // after it, with five bytes, gives "5-100.5". A whole second still gets its ".0".
    qhSetContentModificationDate(path, QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 500), Qt::UTC));
    const auto digest = QHExternalPositionDigest::digest(path);
    EXPECT_EQ(digest, QStringLiteral("5-100.5"));
    EXPECT_TRUE(QHExternalPositionDigest::stillMatches(digest, path));
    EXPECT_FALSE(QHExternalPositionDigest::stillMatches(std::nullopt, path));
    qhSetContentModificationDate(path, QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40), Qt::UTC));
    EXPECT_EQ(QHExternalPositionDigest::digest(path), QStringLiteral("5-100.0"));
    EXPECT_FALSE(QHExternalPositionDigest::stillMatches(digest, path));
    EXPECT_FALSE(QHExternalPositionDigest::digest(path + QStringLiteral(".missing")));

    const QString package = QHTest::homeDir() + QStringLiteral("/Outline.biked");
    QDir().mkpath(package);
    writeFile(package + QStringLiteral("/text.bike"), "<ul id=\"r\"></ul>");
    ASSERT_TRUE(QHExternalPositionDigest::digest(package));
    // For a package folder the size is that of the text.bike inside, whose markup is 16 bytes
    // long.
    EXPECT_TRUE(QHExternalPositionDigest::digest(package)->startsWith(QStringLiteral("16-")));
}

TEST(QHExternalPositionDigest, BikeRootIDFromTheHead)
{
    EXPECT_EQ(QHExternalPositionDigest::bikeRootID("<html><body><ul   id=\"root7\">"), QStringLiteral("root7"));
    EXPECT_EQ(QHExternalPositionDigest::bikeRootID("<ul\n id=\"a\">"), QStringLiteral("a"));
    EXPECT_FALSE(QHExternalPositionDigest::bikeRootID("<ul id='a'>"));
    // An id that comes after the first 16384 bytes is not found, because only the head is
    // searched.
    EXPECT_FALSE(QHExternalPositionDigest::bikeRootID(QByteArray(16384, ' ') + "<ul id=\"late\">"));
}
