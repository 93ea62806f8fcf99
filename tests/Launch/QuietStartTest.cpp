// The real program started twice on a collection that opens cleanly, on a virtual X server and
// with no logging rules: neither the cold first start nor the warm second one writes anything to
// standard error, quitting included. The X server keeps the offscreen platform's own remarks out.

#include "QHChildCopies.h"
#include "Quillhive/Launch/QHUpdateManager.h"
#include "tests/support/QHTestSupport.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include "QHPlatform/QHUserDefaults.h"

#include <gtest/gtest.h>

using namespace QHChildCopies;

namespace {

void writeNote(const QString &path, const QString &title)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("---\nid: %1\n---\n# %2\nSome text about #work.\n")
                   .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), title)
                   .toUtf8());
}

// The note count the registry holds for its active collection, once it has one.
qint64 registeredNoteCount(const QString &registry)
{
    QFile file(registry);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue &record : root.value(QStringLiteral("collections")).toArray())
        if (record.toObject().value(QStringLiteral("id")) == root.value(QStringLiteral("activeCollectionID")))
            return record.toObject().value(QStringLiteral("noteCount")).toInteger(-1);
    return -1;
}

// A virtual X server of its own for the test's copies; its display, empty when none started.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        m_server.start(server,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        QByteArray answer;
        const QDeadlineTimer deadline(20000);
        while (!answer.contains('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(100);
            answer += m_server.readAllStandardOutput();
        }
        if (answer.contains('\n'))
            m_display = QStringLiteral(":") + QString::fromLatin1(answer.trimmed());
    }
    ~VirtualDisplay() { stop(m_server); }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

TEST(QuietStart, NoLoggingRulesMeanNothingOnStandardError)
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so")))
        GTEST_SKIP() << "no X platform plugin";
    VirtualDisplay display;
    if (display.display().isEmpty())
        GTEST_SKIP() << "no virtual X server (Xvfb) to start";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment environment = childEnvironment(root.path());
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.display());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString home = environment.value(QStringLiteral("HOME"));
    for (const char *title : { "Plan", "Ideas", "Reading list" })
        writeNote(home + QStringLiteral("/Documents/Quillhive/") + QString::fromUtf8(title) + QStringLiteral(".md"),
            QString::fromUtf8(title));
    const QString registry
        = environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Quillhive/collections.json");
    // The welcome pages were seen: their web engine speaks for itself when it starts.
    QHUserDefaults(environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Quillhive/settings.json"))
        .setBool(QStringLiteral("hasSeenOnboarding"), true);

    for (const char *start : { "cold first start", "warm second start" }) {
        SCOPED_TRACE(start);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.start(QHTest::appExe(), {});
        ASSERT_TRUE(app.waitForStarted(30000));
        // Settled once the index counted the notes; then the update look of the first seconds.
        const QDeadlineTimer settled(60000);
        while (registeredNoteCount(registry) != 3 && !settled.hasExpired() && app.state() == QProcess::Running)
            app.waitForFinished(100);
        EXPECT_EQ(registeredNoteCount(registry), 3);
        app.waitForFinished(QHUpdateManager::launchProbeDelayMS + 1500);
        ASSERT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
        stop(app);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_EQ(app.readAllStandardError().toStdString(), "");
    }
}
