#include "tests/support/QHTestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ProcessResult {
    int exitCode;
    QString out;
    QString err;
};

ProcessResult runIntents(const QStringList &args)
{
    QProcess process;
    process.start(QHTest::intentsExe(), args);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(IntentsEntry, PrintsUsageForHelpAndNoArguments)
{
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("--help")}}) {
        const ProcessResult run = runIntents(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: quillhive-intents <action>"))) << run.out.toStdString();
    }
}

TEST(IntentsEntry, UnknownActionFailsWithMessage)
{
    const ProcessResult run = runIntents({QStringLiteral("frobnicate")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("unknown action \"frobnicate\""))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}
