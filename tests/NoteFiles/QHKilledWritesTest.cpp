// Writes killed at random moments in another process: saves, creates and task-id write-backs
// leave every note whole, its old text or its new one, and the sweep that every launch runs
// removes every temporary file they left.

#include "QHPlatform/QHFileTemporary.h"
#include "tests/NoteFiles/tools/QHKilledWriterNotes.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

namespace {

// Our temporary files below the folder, hidden folders included.
QStringList temporaries(const QString &root)
{
    QStringList found;
    QDirIterator it(
        root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QHFileTemporary::isTemporaryName(QFileInfo(path).fileName()))
            found.append(path);
    }
    found.sort();
    return found;
}

struct Kind {
    QString mode;
    // The notes its writes change: a folder and the prefix and filler of their names.
    QString folder;
    QString prefix;
    qsizetype filler;
};

} // namespace

TEST(KilledWrites, WritesKilledAtRandomLeaveWholeNotesAndTheSweepLeavesNoTemporary)
{
    const QString root = QHTest::homeDir() + QStringLiteral("/killed-writes");
    const QList<Kind> kinds = {
        { QStringLiteral("save"), root, QStringLiteral("Save"), QHKilledWriterNotes::saveFiller },
        { QStringLiteral("create"), root + QStringLiteral("/.daily"), QStringLiteral("New"),
            QHKilledWriterNotes::createFiller },
        { QStringLiteral("write-back"), root + QStringLiteral("/sub"), QStringLiteral("Back"),
            QHKilledWriterNotes::writeBackFiller },
    };
    for (int n = 0; n < 3; ++n) {
        const QString name = QStringLiteral("Save%1").arg(n);
        QHTest::writeFile(root + u'/' + name + QStringLiteral(".md"),
            QHKilledWriterNotes::text(name, 0, QHKilledWriterNotes::saveFiller));
    }
    for (int n = 0; n < QHKilledWriterNotes::writeBackFiles; ++n) {
        const QString name = QStringLiteral("Back%1").arg(n);
        QHTest::writeFile(root + QStringLiteral("/sub/") + name + QStringLiteral(".md"),
            QHKilledWriterNotes::text(name, 0, QHKilledWriterNotes::writeBackFiller));
    }
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/.daily")));

    // Each kill comes a few milliseconds after the writer starts its writes.
    constexpr int kills = 200;
    for (int kill = 0; kill < kills; ++kill) {
        const Kind &kind = kinds[kill % kinds.size()];
        QProcess writer;
        writer.start(QStringLiteral(QH_KILLED_WRITER_EXE), { root, kind.mode });
        ASSERT_TRUE(writer.waitForStarted());
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << qPrintable(kind.mode);
        QThread::usleep(QRandomGenerator::global()->bounded(1000, 60000));
        ASSERT_EQ(writer.state(), QProcess::Running)
            << qPrintable(kind.mode) << " writer ended by itself with " << writer.exitCode() << ": "
            << writer.readAllStandardError().toStdString();
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
    }
    // Each kind of write was killed part way at least once: its folder holds what it left.
    const QStringList left = temporaries(root);
    for (const Kind &kind : kinds)
        EXPECT_TRUE(std::any_of(
            left.cbegin(), left.cend(), [&](const QString &path) { return QFileInfo(path).path() == kind.folder; }))
            << "no " << qPrintable(kind.mode) << " was killed part way";

    QHFileTemporary::removeAbandoned(root);
    EXPECT_EQ(temporaries(root), QStringList());
    for (const Kind &kind : kinds) {
        const QStringList names = QDir(kind.folder).entryList({ kind.prefix + QStringLiteral("*.md") }, QDir::Files);
        EXPECT_FALSE(names.isEmpty()) << qPrintable(kind.folder);
        for (const QString &file : names) {
            const QString name = QFileInfo(file).completeBaseName();
            EXPECT_GE(
                QHKilledWriterNotes::generation(name, QHTest::readFile(kind.folder + u'/' + file), kind.filler), 0)
                << qPrintable(kind.folder + u'/' + file) << " is not whole";
        }
    }
}
