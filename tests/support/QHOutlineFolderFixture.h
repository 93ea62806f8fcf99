#pragma once
// The hand-made folder of outlines (tests/fixtures/OutlineFolder) copied into a temporary folder,
// with what a repository cannot hold made on the spot: due dates relative to today, the set dates
// of the two outlines sharing a root id, a named pipe "pipe.bike" and a link to a folder outside
// that holds an outline of its own.

#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace QHOutlineFolderFixture {

struct Folder {
    QTemporaryDir temp;
    QString root;
    QString outside;
};

inline QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

inline void make(Folder &folder)
{
    folder.root = folder.temp.filePath(QStringLiteral("OutlineFolder"));
    folder.outside = folder.temp.filePath(QStringLiteral("Outside"));
    QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("OutlineFolder")), folder.root);
    QDir(folder.root).mkpath(QStringLiteral("empty.biked"));
    QFile::remove(folder.root + QStringLiteral("/empty.biked/info.json"));

    const QString tasks = folder.root + QStringLiteral("/tasks.bike");
    QByteArray bytes = QHTest::readFile(tasks);
    bytes.replace("YESTERDAY", day(-1).toUtf8()).replace("TODAY", day(0).toUtf8()).replace("LATER", day(5).toUtf8());
    QHTest::writeFile(tasks, bytes);

    const QDateTime older = QDateTime::currentDateTimeUtc().addDays(-10);
    QHTest::writeFile(folder.root + QStringLiteral("/twins/twin-old.bike"),
        QHTest::readFile(folder.root + QStringLiteral("/twins/twin-old.bike")), older);
    QHTest::writeFile(folder.root + QStringLiteral("/twins/twin-new.bike"),
        QHTest::readFile(folder.root + QStringLiteral("/twins/twin-new.bike")), older.addDays(1));

    QHTest::writeFile(folder.outside + QStringLiteral("/far.bike"),
        QHTest::readFile(folder.root + QStringLiteral("/more.bike")).replace("moreRoot", "farRoot"));
    ASSERT_EQ(::symlink(QFile::encodeName(folder.outside).constData(),
                  QFile::encodeName(folder.root + QStringLiteral("/link-out")).constData()),
        0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.root + QStringLiteral("/pipe.bike")).constData(), 0644), 0);
}

} // namespace QHOutlineFolderFixture
