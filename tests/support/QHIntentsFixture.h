#pragma once
// The collections that the tests of quillhive-intents run on: a copy of the fixture collection
// whose files' modification times are set from its table (newest first), with a note whose title
// holds a terminal escape, and the registry copy the helper reads, in a home of the test's own.

#include "tests/support/QHTestSupport.h"

#include "QHCore/NoteFormat/QHFileDates.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace QHIntentsFixture {

inline const QString kFirstID = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
inline const QString kSecondID = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000002");

inline void copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// The files of the fixture collection at their ages; `now` is the moment the ages count from.
inline void setTimes(const QString &collection, const QDateTime &now)
{
    QFile table(QHTest::fixturePath(QStringLiteral("Intents/collection-times.txt")));
    table.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&table);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(u'#') || line.isEmpty())
            continue;
        const QStringList fields = line.split(u'\t');
        const qint64 seconds = now.toSecsSinceEpoch() - fields[0].toLongLong() * 3600;
        qhSetContentModificationTime(collection + u'/' + fields[1], QHFileTime { seconds, 0 });
    }
}

struct Home {
    QString root;
    QString collection;
    QString second;
    QProcessEnvironment environment;
};

inline QJsonObject record(const QString &id, const QString &name, const QString &path, bool isDefault,
    const QString &mode = QStringLiteral("quillhive"))
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name }, { QStringLiteral("path"), path },
        { QStringLiteral("isCloudSynced"), false }, { QStringLiteral("mode"), mode },
        { QStringLiteral("createdDate"), QStringLiteral("2025-01-01T00:00:00Z") },
        { QStringLiteral("lastOpenedDate"), QStringLiteral("2025-01-01T00:00:00Z") },
        { QStringLiteral("noteCount"), 0 }, { QStringLiteral("userAcceptedRisk"), false },
        { QStringLiteral("isDefault"), isDefault } };
}

// A home under `root` with both collections registered (the first as default) unless told
// otherwise, and the environment that points a child process at it.
inline Home make(const QString &root, bool registered = true)
{
    Home home;
    home.root = root;
    home.collection = root + QStringLiteral("/Notes");
    home.second = root + QStringLiteral("/Second");
    copyFolder(QHTest::fixturePath(QStringLiteral("Intents/collection")), home.collection);
    copyFolder(QHTest::fixturePath(QStringLiteral("Intents/second")), home.second);
    // A title a terminal would act on; made here, since such a name does not belong in the tree.
    QFile escape(home.collection + QStringLiteral("/Escape \x1b[31mred.md"));
    escape.open(QIODevice::WriteOnly);
    escape.write("---\nid: 6E1D0000-0000-4000-8000-0000000000EE\ncreated: 2024-02-01T09:00:00Z\n---\nColour codes.\n");
    escape.close();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    setTimes(home.collection, now);
    qhSetContentModificationTime(escape.fileName(), QHFileTime { now.toSecsSinceEpoch() - 200 * 3600, 0 });

    const QString data = root + QStringLiteral("/home/.local/share");
    QDir().mkpath(data + QStringLiteral("/Quillhive/group"));
    if (registered) {
        const QJsonObject registry { { QStringLiteral("activeCollectionID"), kSecondID },
            { QStringLiteral("collections"),
                QJsonArray { record(kSecondID, QStringLiteral("Second Shelf"), home.second, false),
                    record(kFirstID, QStringLiteral("Notes"), home.collection, true) } } };
        QFile file(data + QStringLiteral("/Quillhive/group/collections.json"));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(registry).toJson());
    }
    home.environment = QProcessEnvironment::systemEnvironment();
    home.environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    home.environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    home.environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/home/.cache"));
    home.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
    home.environment.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/home/.local/state"));
    home.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    home.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    home.environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    home.environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home;
}

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

inline Run run(const Home &home, const QStringList &arguments, const QString &loggingRules = {})
{
    QProcess process;
    QProcessEnvironment environment = home.environment;
    if (!loggingRules.isEmpty())
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
    process.setProcessEnvironment(environment);
    process.start(QHTest::intentsExe(), arguments);
    process.waitForFinished(60000);
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

// The helper run as a child process that reaches a channel this process serves (in this
// process's runtime folder), this process's events handled meanwhile; `path` goes before PATH.
inline Run runBeside(const Home &home, const QStringList &arguments, const QString &path = {})
{
    QProcess process;
    QProcessEnvironment environment = home.environment;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!path.isEmpty())
        environment.insert(QStringLiteral("PATH"), path + u':' + environment.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(environment);
    process.start(QHTest::intentsExe(), arguments);
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(10);
    }
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the file, making its folder; false when it cannot.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace QHIntentsFixture
