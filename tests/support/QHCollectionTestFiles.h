#pragma once
// File helpers of the collection tests, and a fixture that gives each test an empty registry:
// no registry file, no group folder, no default collection folder, the application's role.

#include "QHCore/Collections/QHProcess.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace QHCollectionTest {

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Copies every file below one folder, hidden ones included, to the same places below another.
inline void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
    }
}

inline QString registryPath()
{
    return QHXdgFolders::applicationDataDirectory() + QStringLiteral("/collections.json");
}

inline QString mirrorPath()
{
    return QHXdgFolders::groupDirectory() + QStringLiteral("/collections.json");
}

inline QString defaultCollectionFolder()
{
    return QHXdgFolders::documentsDirectory() + QStringLiteral("/Quillhive");
}

class EmptyRegistry : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        QHProcess::setRole(QHProcess::Role::application);
        QDir(QHXdgFolders::applicationDataDirectory()).removeRecursively();
        QDir(defaultCollectionFolder()).removeRecursively();
    }
};

} // namespace QHCollectionTest
