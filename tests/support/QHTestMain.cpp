// Entry point of every test program: each process gets a fresh home of its own, so no test
// touches the real home folder or another test's files.

#include "QHTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
QString g_home;
}

QString QHTest::homeDir()
{
    return g_home;
}

static void pointEnvironmentAt(const QString &root)
{
    const auto set = [](const char *name, const QString &value) {
        QDir().mkpath(value);
        qputenv(name, QFile::encodeName(value));
    };
    set("HOME", root + "/home");
    set("XDG_CONFIG_HOME", root + "/home/.config");
    set("XDG_DATA_HOME", root + "/home/.local/share");
    set("XDG_CACHE_HOME", root + "/home/.cache");
    set("XDG_STATE_HOME", root + "/home/.local/state");
    set("XDG_RUNTIME_DIR", root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    qputenv("XDG_CONFIG_DIRS", "/etc/xdg");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

int main(int argc, char **argv)
{
    QTemporaryDir root(QDir::tempPath() + "/quillhive-test-XXXXXX");
    if (!root.isValid())
        return 3;
    g_home = root.path() + "/home";
    pointEnvironmentAt(root.path());

    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest does it before every run) needs no application: keep it quick.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Web views share one context with the widgets; set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
