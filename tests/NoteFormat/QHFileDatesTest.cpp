/*
 * Checks that a file's modification time survives being set and read, as a date with milliseconds
 * and as seconds with nanoseconds, and that cutting to whole seconds goes towards the past.
 */
#include "QHCore/NoteFormat/QHFileDates.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FileDates, ContentModificationDateRoundTrips)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("n.md"));
    // The file is created only on the next line; until then there is no date.
    EXPECT_FALSE(qhContentModificationDate(path).has_value());
    QFile(path).open(QIODevice::WriteOnly);
    // This is 1500 ms before 1970, which QHFileTime holds as -2 seconds plus 500000000
    // nanoseconds.
    const QDateTime date(QDate(1969, 12, 31), QTime(23, 59, 58, 500), Qt::UTC);
    qhSetContentModificationDate(path, date);
    EXPECT_EQ(qhContentModificationDate(path), date);
    qhSetContentModificationDate(folder.filePath(QStringLiteral("missing")), date); // not reported

    // Nanoseconds survive a read and a put-back; the date form keeps the millisecond below.
    const QHFileTime precise { 1700000000, 123456789 };
    qhSetContentModificationTime(path, precise);
    EXPECT_EQ(qhContentModificationTime(path), precise);
    EXPECT_EQ(qhContentModificationDate(path), QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    EXPECT_EQ((QHFileTime { -2, 500000000 }).toDateTime(), date);
}

TEST(FileDates, TruncationToWholeSeconds)
{
    EXPECT_EQ(qhTruncatedToWholeSecond(QDateTime::fromMSecsSinceEpoch(12700, Qt::UTC)),
        QDateTime::fromSecsSinceEpoch(12, Qt::UTC));
    // -500 ms becomes second -1; a division that rounds towards zero would give 0.
    EXPECT_EQ(qhTruncatedToWholeSecond(QDateTime::fromMSecsSinceEpoch(-500, Qt::UTC)),
        QDateTime::fromSecsSinceEpoch(-1, Qt::UTC));
    EXPECT_EQ(qhTruncatedToWholeSecond(QDateTime::fromMSecsSinceEpoch(-1000, Qt::UTC)),
        QDateTime::fromSecsSinceEpoch(-1, Qt::UTC));
}
