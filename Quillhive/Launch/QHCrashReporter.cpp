/*
 * Looks for a crash report from an earlier run and turns it into a prefilled message for the mail
 * client. checkOnLaunch() reads and renews the stored check time, has findCrashLog() pick a file
 * and schedules offerReport(); on consent composeMail() opens the link that mailURL() builds, or
 * points to the file when that fails. A CrashLog carries path, date and text through these steps,
 * so the report is read from disk once. The check time in the user defaults is what links one
 * launch to the next.
 */
#include "QHCrashReporter.h"

#include "Quillhive/Widgets/QHAlert.h"
#include "QHBuildInfo.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHFileManager.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTimer>

namespace {

constexpr int kOfferDelayMS = 2000;

// The blank lines leave room to type above the device information.
const QString kPrompt = QStringLiteral("[Please describe what you were doing when the crash occurred]\n\n\n\n");

// Characters that, next to a match, make it part of a longer path.
bool isPathCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u'/';
}

// The text with every mention of the home folder as a whole path (not a part of a longer one)
// written "~", so the report names no user.
QString withoutHome(const QString &text)
{
    // With the home "/home/u", "/home/u/x" becomes "~/x", while "/home/u2" and "/mnt/home/u" stay
    // as they are.
    const QString home = QHXdgFolders::homeDirectory();
    // An empty home would match everywhere, and "/" would match the separators in unrelated paths.
    if (home.isEmpty() || home == QStringLiteral("/"))
        return text;
    QString result;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(home); at != -1; at = text.indexOf(home, at + 1)) {
        const qsizetype end = at + home.size();
        const bool startsPath = at == 0 || !isPathCharacter(text[at - 1]);
        // The slash is allowed by name because isPathCharacter() counts it as part of a path.
        const bool endsName = end == text.size() || text[end] == u'/' || !isPathCharacter(text[end]);
        // The search advances by one character, so a match may overlap a stretch already replaced;
        // at < from drops it.
        if (!startsPath || !endsName || at < from)
            continue;
        result += QStringView(text).sliced(from, at - from);
        result += u'~';
        from = end;
    }
    result += QStringView(text).sliced(from);
    return result;
}

QByteArray encoded(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

QByteArray mailLink(const QString &subject, const QString &body)
{
    // The "@" of the address stays literal. Subject and body are encoded whole, or an "&" in the
    // report would end the field early.
    return "mailto:" + QUrl::toPercentEncoding(QHBuildInfo::supportAddress(), "@") + "?subject=" + encoded(subject)
        + "&body=" + encoded(body);
}

} // namespace

const QLoggingCategory &qhCrashReporterLog()
{
    static const QLoggingCategory category("com.quillhive.CrashReporter", QtInfoMsg);
    return category;
}

const QStringList QHCrashReporter::crashLogPrefixes
    = { QStringLiteral("Quillhive"), QStringLiteral("QuillhiveBeta"), QStringLiteral("QuillhiveDev") };

QString QHCrashReporter::crashesDirectory()
{
    return QHXdgFolders::applicationDataDirectory() + QStringLiteral("/crashes");
}

void QHCrashReporter::checkOnLaunch()
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // Without an earlier check the year 1 stands in, so a report of whatever age counts as new.
    const QDateTime last
        = defaults.dateForKey(lastCheckKey()).value_or(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    // Stored before the search, so a report is offered at most once, whatever happens next.
    defaults.setDate(lastCheckKey(), QDateTime::currentDateTimeUtc());
    const std::optional<CrashLog> log = findCrashLog(last);
    if (!log)
        return;
    // The log is copied into the lambda because the local one is gone when the timer fires. With
    // the application as context, the call is dropped if that object is destroyed first.
    QTimer::singleShot(kOfferDelayMS, QCoreApplication::instance(), [log = *log] { offerReport(log); });
}

// One pass in name order that keeps the best candidate so far. A file that cannot be read, is not
// valid UTF-8 or is empty is passed over, so an older readable report can still be found.
std::optional<QHCrashReporter::CrashLog> QHCrashReporter::findCrashLog(const QDateTime &since)
{
    const QString folder = crashesDirectory();
    if (!QFileInfo::exists(folder)) {
        qCDebug(qhCrashReporterLog).noquote() << "Crash reports directory not found";
        return std::nullopt;
    }
    const QDir directory(folder);
    if (!directory.isReadable())
        return std::nullopt;
    std::optional<CrashLog> best;
    for (const QFileInfo &entry : directory.entryInfoList(QDir::Files, QDir::Name)) {
        const QString extension = entry.suffix().toLower();
        if (extension != u"ips" && extension != u"crash")
            continue;
        const QString baseName = entry.completeBaseName();
        if (std::none_of(crashLogPrefixes.begin(), crashLogPrefixes.end(),
                [&](const QString &prefix) { return baseName.startsWith(prefix); }))
            continue;
        QDateTime date = entry.fileTime(QFileDevice::FileModificationTime);
        if (!date.isValid())
            date = entry.fileTime(QFileDevice::FileBirthTime);
        if (!date.isValid() || date <= since)
            continue;
        // With equal dates the file that comes first by name stays. The test also spares reading
        // files that could not win.
        if (best && date <= best->date)
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Stateless makes a sequence cut off at the end of the file an error, instead of holding
        // it back for a further call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString content = decoder.decode(file.readAll());
        if (decoder.hasError() || content.isEmpty())
            continue;
        best = CrashLog { entry.absoluteFilePath(), date.toUTC(), content };
    }
    if (best) {
        qCInfo(qhCrashReporterLog).noquote()
            << QStringLiteral("Found crash log: %1").arg(QFileInfo(best->url).fileName());
    }
    return best;
}

void QHCrashReporter::offerReport(const CrashLog &log)
{
    const QHAlert alert { QStringLiteral("Quillhive Quit Unexpectedly"),
        QStringLiteral("Sending a crash report helps us find and fix problems, making Quillhive better for "
                       "everyone.\n\nThe report opens in your email client so you can review it before sending. It "
                       "contains only technical information \u2014 no note content or personal data is included."),
        QHAlert::Style::informational, { QStringLiteral("Send Crash Report\u2026"), QStringLiteral("Not Now") } };
    // "Not Now" gives 1 and closing the alert -1; both leave the report where it is.
    if (alert.runModal() == 0)
        composeMail(log);
}

void QHCrashReporter::composeMail(const CrashLog &log)
{
    if (QDesktopServices::openUrl(mailURL(log)))
        return;
    const QString shown = withoutHome(log.url);
    const QHAlert failed { QStringLiteral("The Crash Report Could Not Be Opened"),
        QStringLiteral("No email client took the message. The report is saved as %1; you can attach it to a message "
                       "yourself.")
            .arg(shown),
        QHAlert::Style::warning, { QStringLiteral("Show in File Manager"), QStringLiteral("OK") } };
    if (failed.runModal() == 0)
        QHFileManager::showItems({ log.url });
}

// Builds the body as prompt, device information and report, and shortens just the report when the
// encoded link is too long.
QUrl QHCrashReporter::mailURL(const CrashLog &log)
{
    const QString version = QHBuildInfo::version();
    const QString build = QHBuildInfo::build();
    const QString date = QHDateFormatter::withStyles(
        QHDateFormatter::Style::medium, QHDateFormatter::Style::shortStyle, QLocale().name())
                             .format(log.date);
    const QString head = kPrompt + QStringLiteral("--- Device Info ---\nApp: Quillhive ") + version
        + QStringLiteral(" (") + build + QStringLiteral(")\nOS: ") + systemDescription()
        + QStringLiteral("\nHardware: ") + hardwareModel() + QStringLiteral("\nCrash Date: ") + date
        + QStringLiteral("\nCrash File: ") + QFileInfo(log.url).fileName()
        + QStringLiteral("\n\n--- Crash Report ---\n");
    const QString subject
        = QStringLiteral("Quillhive Crash Report \u2013 ") + version + QStringLiteral(" (") + build + u')';
    // The home folder is replaced before the cut; a cut through the middle of its path would leave
    // a piece that no longer matches.
    const QString report = withoutHome(log.content);

    const auto linkWith = [&](qsizetype limit) { return mailLink(subject, head + truncated(report, limit)); };
    QByteArray link = linkWith(reportCharacterLimit);
    // The character limit alone does not bound the link: a line break takes three bytes once
    // encoded, and a dash such as U+2013 nine.
    if (link.size() >= maximumMailLinkBytes) {
        // The longest cut that fits; every shorter cut carries the same note, so the length
        // grows with the limit.
        qsizetype low = 0;
        // Limits above the report's own length would all give the same uncut text.
        qsizetype high = std::min(reportCharacterLimit, QHUnicode::graphemeCount(report));
        while (low < high) {
            // Rounded up so the loop ends: with low 4 and high 5 it tries 5, whereas rounding down
            // would try 4 again and again.
            const qsizetype middle = (low + high + 1) / 2;
            if (linkWith(middle).size() < maximumMailLinkBytes)
                low = middle;
            else
                high = middle - 1;
        }
        link = linkWith(low);
    }
    // The link is already percent-encoded; parsing it as such keeps its escapes from being encoded
    // twice.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QString QHCrashReporter::hardwareModel()
{
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The trim removes the line break that ends the sysfs value.
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString QHCrashReporter::systemDescription()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", Linux ") + QSysInfo::kernelVersion();
}

// Counts graphemes, so a cut does not split a surrogate pair or a letter from its accent. The note
// comes on top of the limit: "abcde" with limit 3 gives "abc" and a note naming 5 characters.
QString QHCrashReporter::truncated(const QString &text, qsizetype limit)
{
    const qsizetype count = QHUnicode::graphemeCount(text);
    if (count <= limit)
        return text;
    return QHUnicode::leftGraphemes(text, limit) + QStringLiteral("\n\n[Crash log truncated \u2014 full report: ")
        + QString::number(count) + QStringLiteral(" characters]");
}
