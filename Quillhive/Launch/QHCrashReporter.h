#pragma once
// After a run that did not end cleanly: finds the newest crash report written since the last
// look and offers to mail it to the support address, through the user's mail client, where the
// user reviews it before sending. Nothing is sent by the application itself.

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

const QLoggingCategory &qhCrashReporterLog();

class QHCrashReporter {
public:
    struct CrashLog {
        QString url;
        // The file's modification date, else its creation date.
        QDateTime date;
        // The whole file as UTF-8; never empty.
        QString content;
    };

    // A report's name begins with one of these (case-sensitive).
    static const QStringList crashLogPrefixes;
    // Encoded mail links stay under this many bytes: a link is one argument of the command that
    // opens the mail client, and an argument may not exceed 128 KiB.
    static constexpr qsizetype maximumMailLinkBytes = 100'000;
    static constexpr qsizetype reportCharacterLimit = 50'000;

    // "qhLastCrashReportCheck": when the last search ran.
    static QString lastCheckKey() { return QStringLiteral("qhLastCrashReportCheck"); }
    // ~/.local/share/Quillhive/crashes, where the crash handler writes.
    static QString crashesDirectory();

    // Stores the time of this search, then offers the newest report since the previous one, two
    // seconds later.
    static void checkOnLaunch();
    // The newest report ("*.crash" or "*.ips", any case) dated strictly after the moment.
    static std::optional<CrashLog> findCrashLog(const QDateTime &since);
    // The alert; on consent, composeMail().
    static void offerReport(const CrashLog &log);
    // Opens the message in the mail client; when that fails, says so and offers to show the file.
    static void composeMail(const CrashLog &log);
    // The "mailto:" link of the message: device information and the report, with the home folder
    // written as "~", cut so that the encoded link stays under maximumMailLinkBytes.
    static QUrl mailURL(const CrashLog &log);
    // The machine's model as the firmware names it (DMI product name); empty when unknown.
    static QString hardwareModel();
    // Distribution and kernel: "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
    static QString systemDescription();
    // The text when it has at most limit user-perceived characters; else its first limit
    // characters and a note of the whole length.
    static QString truncated(const QString &text, qsizetype limit);
};
