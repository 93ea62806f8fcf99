/*
 * Runs the real quillhive-intents program and checks what a caller sees without any collection
 * being set up: the usage text, the error for an unknown action and the help of one action. A
 * helper starts the program with the given arguments, waits for it to end and returns its exit
 * code with both output streams, on which the tests base their checks. No state is shared between
 * runs.
 */
#include "tests/support/QHTestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ProcessResult {
    int exitCode;
    QString out;
    QString err;
};

// Both streams are read after the program has ended, so they are complete. A run longer than 30
// seconds is recorded as a failure, but a result is still returned.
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
    // Calling the program with no arguments counts as asking for help: it exits with 0 and prints
    // to standard output.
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
    // The message goes to the error output alone, so a script that reads the output gets nothing
    // to misread.
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(IntentsEntry, AnActionsHelpComesFromItsDeclarations)
{
    const ProcessResult run = runIntents({ QStringLiteral("list-notes"), QStringLiteral("--help") });
    EXPECT_EQ(run.exitCode, 0);
    // Each line is looked for on its own, so the order of the options is left open while their
    // wording, ranges and defaults are fixed.
    for (const char *line : { "Usage: quillhive-intents list-notes [options] [--json]",
             "List Notes: Returns notes from Quillhive, optionally filtered by favourite, tag, or recency.",
             "  --favourites-only\n      Favourites only Default: false.",
             "  --tag-match exact|subtree\n      Tag match: Whether the tag filter matches exactly, or also includes sub-tags. "
             "One of: exact (Exact tag only), subtree (Tag and all sub-tags). Default: exact.",
             "  --limit N\n      Limit: Maximum number of notes to return. From 1 to 500. Default: 50." })
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(line))) << line << "\n" << run.out.toStdString();
    const ProcessResult usage = runIntents({});
    for (const char *action : { "list-notes", "search-notes", "find collection|note|task TEXT", "suggest collection|note|task",
             "resolve collection|note|task ID...", "shortcuts", "shortcut PHRASE", "get-tasks", "todays-tasks" })
        EXPECT_TRUE(usage.out.contains(QString::fromUtf8(action))) << action;
}
