/*
 * Crashes child processes on purpose and follows the report from the file on disk to the mail
 * link. The test program starts itself again to run the disabled CrashChild test, passing the
 * folder and the kind of crash through the environment; the parent then inspects the file and lets
 * the launch check offer it. Other tests write dated files or build a CrashLog by hand to check
 * the choice of report, the cutting of long text, the link and the failure alert. The crashes
 * folder is shared, so tests that count or choose reports empty it first.
 */
#include "QHAlertRecorder.h"
#include "tests/support/QHLogRecorder.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHUrlRecorder.h"
#include "Quillhive/Launch/QHBuildInfo.h"
#include "Quillhive/Launch/QHCrashHandler.h"
#include "Quillhive/Launch/QHCrashReporter.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include "QHEventWait.h"
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QString crashes()
{
    return QHCrashReporter::crashesDirectory();
}

// A report file in the crashes folder, dated as given.
void report(const QString &name, const QByteArray &bytes, const QDateTime &date)
{
    QHTest::writeFile(crashes() + u'/' + name, bytes, date);
}

// Full decoding undoes the percent escapes, so the body can be compared with plain text. QUrlQuery
// leaves "+" as it is and does not read it as a space.
QString bodyOf(const QUrl &mail)
{
    return QUrlQuery(mail).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
}

} // namespace

// A real crash of a real process leaves one report, which the next check offers once and mails
// without the home folder in it.
TEST(CrashReport, ACrashingProcessLeavesOneReportThatIsOfferedOnce)
{
    // Five seconds back puts the reports written below after the last check; a report dated at or
    // before that moment would not be offered.
    QHUserDefaults::standard().setDate(QHCrashReporter::lastCheckKey(), QDateTime::currentDateTimeUtc().addSecs(-5));
    const struct {
        const char *how;
        const char *signal;
    } crashesOf[] = { { "segv", "Signal: 11 (SIGSEGV)" }, { "abort", "Signal: 6 (SIGABRT)" } };
    for (const auto &crash : crashesOf) {
        // Emptying the folder in each round makes the count of one below belong to this crash. It
        // also leaves just the abort report for the offer, which is why the mail is expected to
        // name SIGABRT.
        QDir(crashes()).removeRecursively();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QH_CRASH_CHILD_FOLDER"), crashes());
        environment.insert(QStringLiteral("QH_CRASH_CHILD_HOW"), QString::fromLatin1(crash.how));
        child.setProcessEnvironment(environment);
        // The filter picks the one crashing test, and the second flag is needed because gtest
        // skips names starting with DISABLED_.
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=CrashChild.DISABLED_CrashesWithTheHandlerInstalled"),
                QStringLiteral("--gtest_also_run_disabled_tests") });
        ASSERT_TRUE(child.waitForFinished(60000)) << crash.how;
        // CrashExit means the process was ended by a signal: the handler has to write its report
        // and still let the crash happen, not turn it into an ordinary exit.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << crash.how << child.readAll().toStdString();

        struct stat folder { };
        ASSERT_EQ(::stat(QFile::encodeName(crashes()).constData(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the reports are the user's alone";
        const QFileInfoList files = QDir(crashes()).entryInfoList(QDir::Files);
        ASSERT_EQ(files.size(), 1) << crash.how;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quillhive-\\d{8}T\\d{6}Z\\.crash$"))
                        .match(files.first().fileName())
                        .hasMatch())
            << files.first().fileName().toStdString();
        const QString content = QString::fromUtf8(QHTest::readFile(files.first().absoluteFilePath()));
        EXPECT_TRUE(content.contains(QString::fromLatin1(crash.signal))) << content.toStdString();
        EXPECT_TRUE(content.contains(QStringLiteral("App: Quillhive ") + QHBuildInfo::version()));
        // The backtrace names frames of this program.
        EXPECT_TRUE(content.contains(QStringLiteral("Backtrace:\n")) && content.contains(QStringLiteral("test_Launch")))
            << content.toStdString();
    }

    // Answer 0 presses the first button, "Send Crash Report…", so the offer goes straight on to
    // the mailto link, which the recorder catches.
    QHAlertRecorder alerts(0);
    QHUrlRecorder mail(QStringLiteral("mailto"));
    QHCrashReporter::checkOnLaunch();
    EXPECT_TRUE(alerts.alerts.isEmpty()) << "the offer waits until the launch has settled";
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.alerts.isEmpty(); }, 5000));
    const QHAlert &offer = alerts.alerts.first();
    EXPECT_EQ(offer.messageText, QStringLiteral("Quillhive Quit Unexpectedly"));
    EXPECT_EQ(offer.buttons, (QStringList { QStringLiteral("Send Crash Report\u2026"), QStringLiteral("Not Now") }));
    ASSERT_EQ(mail.urls.size(), 1);
    const QString body = bodyOf(mail.urls.first());
    EXPECT_TRUE(body.contains(QStringLiteral("Signal: 6 (SIGABRT)"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QHTest::homeDir())) << body.toStdString();

    // The check moved on: the same report is not offered again.
    QHCrashReporter::checkOnLaunch();
    // The offer comes with a delay, so an immediate look would find no second alert even if one
    // were on its way.
    QHEventWait::wait(2500);
    EXPECT_EQ(alerts.alerts.size(), 1);
}

// Runs only as the crashing process of the test above.
TEST(CrashChild, DISABLED_CrashesWithTheHandlerInstalled)
{
    // A core size limit of zero keeps the deliberate crashes from leaving core files behind.
    const rlimit noCore { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);
    // The handler must be in place before the crash below, or the parent would find no report.
    QHCrashHandler::install(qEnvironmentVariable("QH_CRASH_CHILD_FOLDER"));
    if (qEnvironmentVariable("QH_CRASH_CHILD_HOW") == u"abort")
        std::abort();
    // Whatever is not "abort" ends here. The volatile write to address zero must not be optimised
    // away, since it is what raises SIGSEGV.
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

TEST(CrashReport, FindsTheNewestReadableReportStrictlyAfterTheLastLook)
{
    const QDateTime last(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    QDir(crashes()).removeRecursively();
    // A report dated exactly at the last look counts as seen already; the bound is exclusive.
    report(QStringLiteral("Quillhive-at-the-last-look.crash"), "same moment", last);
    report(QStringLiteral("Quillhive-older.crash"), "before", last.addSecs(-60));
    // This is the expected find: the extension matches in any case, and at 60 seconds after the
    // last look it is the oldest of the later files. The newer ones must all be passed over for
    // their prefix, extension, hidden name or content.
    report(QStringLiteral("Quillhive-upper.IPS"), "upper-case extension", last.addSecs(60));
    report(QStringLiteral("quillhive-lower.crash"), "lower-case prefix", last.addSecs(600));
    report(QStringLiteral("Quillhive-other.log"), "another extension", last.addSecs(600));
    report(QStringLiteral(".Quillhive-hidden.crash"), "hidden", last.addSecs(600));
    report(QStringLiteral("Quillhive-empty.crash"), "", last.addSecs(500));
    // The byte FF never occurs in UTF-8, so this content cannot be read as text. Such a file, like
    // the empty one, must not end the search; the next older candidate is tried.
    report(QStringLiteral("Quillhive-binary.crash"), "\xff\xfe\x00garbage", last.addSecs(400));

    QHLogRecorder log({ QStringLiteral("com.quillhive.CrashReporter") });
    std::optional<QHCrashReporter::CrashLog> found = QHCrashReporter::findCrashLog(last);
    ASSERT_TRUE(found);
    EXPECT_EQ(QFileInfo(found->url).fileName(), QStringLiteral("Quillhive-upper.IPS"));
    EXPECT_EQ(found->content, QStringLiteral("upper-case extension"));
    EXPECT_EQ(found->date, last.addSecs(60));
    EXPECT_EQ(log.messages(), QStringList { QStringLiteral("Found crash log: Quillhive-upper.IPS") });

    // Two of the same date: the first listed.
    report(QStringLiteral("Quillhive-b.crash"), "b", last.addSecs(120));
    // Written second but listed first by name, so the result "a" does not depend on the order of
    // creation.
    report(QStringLiteral("Quillhive-a.crash"), "a", last.addSecs(120));
    EXPECT_EQ(QHCrashReporter::findCrashLog(last)->content, QStringLiteral("a"));
    // With the bound moved to the date of the newest two, they are excluded as well and nothing is
    // left.
    EXPECT_FALSE(QHCrashReporter::findCrashLog(last.addSecs(120)));

    // A first look ever sees every report.
    EXPECT_EQ(
        QHCrashReporter::findCrashLog(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC))->content, QStringLiteral("a"));

    // Here the folder itself is gone, which has to read as no report and not as a failure.
    QDir(crashes()).removeRecursively();
    EXPECT_FALSE(QHCrashReporter::findCrashLog(last));
}

TEST(CrashReport, ALongReportIsCutAtFiftyThousandCharacters)
{
    // Each character is two UTF-16 units: the cut and the count are in user-perceived characters.
    const QString e = QStringLiteral("e\u0301");
    // This is 100,000 UTF-16 units but 50,000 characters, exactly the limit, so it comes back
    // unchanged. Counting units would cut it in half.
    const QString exact = e.repeated(50'000);
    EXPECT_EQ(QHCrashReporter::truncated(exact, 50'000), exact);
    const QString longer = e.repeated(50'001);
    // The note is added after the 50,000 kept characters, so the result is longer than the limit,
    // and it gives the length before the cut.
    EXPECT_EQ(QHCrashReporter::truncated(longer, 50'000),
        exact + QStringLiteral("\n\n[Crash log truncated \u2014 full report: 50001 characters]"));
}

TEST(CrashReport, TheMailCarriesDeviceInformationAndStaysWithinOneCommandArgument)
{
    const QString home = QHTest::homeDir();
    // The content holds the home folder in three positions: followed by a slash, at the end of a
    // line, and as the mere beginning of a longer name. With a home of /home/u, the last is
    // /home/u2/x, another folder that must stay unshortened. The "&", "=", "+" and "#" would break
    // the link if they were not escaped.
    QHCrashReporter::CrashLog log { crashes() + QStringLiteral("/Quillhive-20260301T090500Z.crash"),
        QDateTime(QDate(2026, 3, 1), QTime(9, 5), Qt::UTC),
        QStringLiteral("frame ") + home + QStringLiteral("/build/quillhive(+0x1f) & a=b+c #1\nfolder ") + home
            + QStringLiteral("\nneighbour ") + home + QStringLiteral("2/x") };
    const QUrl url = QHCrashReporter::mailURL(log);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    const QUrlQuery query(url);
    // Exactly two items, subject and body, shows that the "&" inside the report did not start a
    // third.
    EXPECT_EQ(query.queryItems().size(), 2);
    const QString subject = query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
    EXPECT_EQ(subject,
        QStringLiteral("Quillhive Crash Report \u2013 ") + QHBuildInfo::version() + QStringLiteral(" (")
            + QHBuildInfo::build() + u')');
    const QString body = bodyOf(url);
    EXPECT_TRUE(body.startsWith(QStringLiteral("[Please describe what you were doing when the crash occurred]\n\n\n\n"
                                               "--- Device Info ---\nApp: Quillhive ")
        + QHBuildInfo::version()))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("\nOS: ") + QHCrashReporter::systemDescription() + u'\n'));
    EXPECT_TRUE(body.contains(QStringLiteral("\nHardware: ") + QHCrashReporter::hardwareModel() + u'\n'));
    EXPECT_TRUE(
        body.contains(QStringLiteral("\nCrash File: Quillhive-20260301T090500Z.crash\n\n--- Crash Report ---\n")));
    // The home folder becomes "~", and nothing of the report is lost to the link's own syntax.
    EXPECT_TRUE(body.endsWith(QStringLiteral("--- Crash Report ---\nframe ~/build/quillhive(+0x1f) & a=b+c #1\n"
                                             "folder ~\nneighbour ")
        + home + QStringLiteral("2/x")))
        << body.toStdString();

    // Text that encodes long: cut to fit one argument, with the note of the whole length.
    log.content = QString(50'000, QChar(0x65E5));
    // The character takes three bytes in UTF-8 and each becomes a three-character escape, so
    // 50,000 of them need 450,000 bytes in the link.
    const QByteArray encoded = QHCrashReporter::mailURL(log).toEncoded();
    EXPECT_LT(encoded.size(), QHCrashReporter::maximumMailLinkBytes);
    // The lower bound guards against cutting too much: at nine bytes a character, fewer than 23
    // more would have fitted.
    EXPECT_GT(encoded.size(), QHCrashReporter::maximumMailLinkBytes - 200);
    // At exactly 50,000 characters the character limit cuts nothing, so this note comes from the
    // byte limit. It still gives the whole length, not what was left.
    EXPECT_TRUE(bodyOf(QHCrashReporter::mailURL(log)).endsWith(QStringLiteral(" full report: 50000 characters]")));
}

TEST(CrashReport, AMailThatCannotBeOpenedIsSaidAndTheFileOffered)
{
    // Elsewhere the link could open a real mail client on the machine running the test.
    if (QGuiApplication::platformName() != u"offscreen")
        GTEST_SKIP() << "needs a platform that opens no mail client";
    // Answer 1 is not the first button, "Show in File Manager", so the test opens no file manager.
    QHAlertRecorder alerts(1);
    const QHCrashReporter::CrashLog log { crashes() + QStringLiteral("/Quillhive-x.crash"),
        QDateTime::currentDateTimeUtc(), QStringLiteral("report") };
    QHCrashReporter::composeMail(log);
    ASSERT_EQ(alerts.alerts.size(), 1);
    const QHAlert &alert = alerts.alerts.first();
    EXPECT_EQ(alert.messageText, QStringLiteral("The Crash Report Could Not Be Opened"));
    // The path is shown with "~" for the home folder, as in the mail body.
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("~/.local/share/Quillhive/crashes/Quillhive-x.crash")))
        << alert.informativeText.toStdString();
    EXPECT_EQ(alert.buttons.first(), QStringLiteral("Show in File Manager"));
}
