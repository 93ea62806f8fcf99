#pragma once
// The novel of tests/fixtures/Bind copied into the default collection of the test's home and
// indexed as the application indexes it at its start.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>
#include <QDateTime>
#include <QDir>
#include <QStringList>

namespace QHBindTest {

inline QString collectionRoot()
{
    return QHTest::homeDir() + QStringLiteral("/Documents/Quillhive");
}

// Copies the fixture folder (or another) into the collection and builds its index.
inline void indexCollection(const QString &fixture = QStringLiteral("Bind/novel"))
{
    QHCollectionTest::copyTree(QHTest::fixturePath(fixture), collectionRoot());
    QHCollectionStore &collections = QHCollectionStore::shared();
    collections.ensureDefaultCollection();
    const std::optional<QHCollectionRecord> active = collections.activeCollection();
    ASSERT_TRUE(active);
    QHModelContainer::shared().switchToCollection(active->id);
    AppDelegate delegate;
    QHSyncEngine engine(QDir(collectionRoot()).canonicalPath());
    delegate.rebuildCache(engine);
}

// The day every golden file is bound on.
inline QDateTime bindDate()
{
    return QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
}

// The command that runs epubcheck: Debian installs it as its jar, which runs through java. Empty
// when it is not installed.
inline QStringList epubcheckCommand()
{
    const QString epubcheck = QStandardPaths::findExecutable(QStringLiteral("epubcheck"));
    if (epubcheck.isEmpty())
        return {};
    const QString target = QFileInfo(epubcheck).canonicalFilePath();
    if (!target.endsWith(QStringLiteral(".jar")))
        return { epubcheck };
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    if (java.isEmpty())
        return {};
    return { java, QStringLiteral("-jar"), target };
}

// epubcheck's findings on a book: empty when it accepts it.
inline QString epubcheckFindings(const QString &book)
{
    QStringList command = epubcheckCommand();
    if (command.isEmpty())
        return QStringLiteral("epubcheck is not installed");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = command.takeFirst();
    process.start(program, command << book);
    if (!process.waitForFinished(240000))
        return QStringLiteral("epubcheck did not finish: ") + process.errorString();
    const QString output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && !output.contains(u"ERROR")
        && output.contains(QStringLiteral("No errors or warnings detected")))
        return QString();
    return output;
}

} // namespace QHBindTest
