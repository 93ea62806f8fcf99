/*
 * Gives a test its own copy of a fixture folder: the target under the test's home is emptied, then
 * the files found below the source, hidden ones too, are copied to the same relative paths.
 */
#include "QHSyncTestSupport.h"

#include "tests/support/QHTestSupport.h"

#include <QDirIterator>

QString QHSyncTest::copyFixtureFolder(const QString &fixture, const QString &name)
{
    const QString source = QHTest::fixturePath(fixture);
    const QString target = QHTest::homeDir() + u'/' + name;
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = target + u'/' + QDir(source).relativeFilePath(file);
        // QFile::copy neither creates folders nor overwrites a file, so the parent folder has to
        // exist before the copy.
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::copy(file, copy);
    }
    return target;
}
