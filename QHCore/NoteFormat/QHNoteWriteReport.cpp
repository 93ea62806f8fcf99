/*
 * Collects the outcome of each note and words the failures for the user. An error passed to fail()
 * goes through reason(), which prefers a plain sentence for a known errno, then the error wrapped
 * inside a QHSyncError, then the error's own description. message() finally builds one sentence
 * for a single failure or a list for several.
 */
#include "QHNoteWriteReport.h"

#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHUnicode.h"

#include <cerrno>
#include <cstring>

// sentence() cuts the first three characters from this reason and the two after it, so a new
// wording must keep the opening "it ".
const QString QHNoteWriteReport::notDownloadedReason
    = QStringLiteral("it is still downloading from the cloud. Try again once it has downloaded.");
const QString QHNoteWriteReport::offlineReason = QStringLiteral(
    "it hasn't downloaded from the cloud, and it can't without a network connection. Try again once you're online.");
const QString QHNoteWriteReport::signedOutReason = QStringLiteral(
    "it hasn't downloaded from the cloud, and it can't while this device is signed out of its cloud account.");
const QString QHNoteWriteReport::notDownloadedSentence
    = QStringLiteral("The note is still downloading from the cloud. Try again once it has downloaded.");
const QString QHNoteWriteReport::notWrittenReason = QStringLiteral("the note could not be written.");

namespace {

const QString permissionReason
    = QStringLiteral("the file is locked or not writable. Check its permissions in your file manager.");

const QString posixDomain = QStringLiteral("POSIX");

std::optional<QString> reasonForErrno(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
        return permissionReason;
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full.");
    case ENOENT:
        return QStringLiteral("the file is missing.");
    // None, not a general sentence, so that reasonFor() can fall back to the error's own
    // description.
    default:
        return std::nullopt;
    }
}

// Errors of Qt's file classes carry the C library's sentence but not its number; the sentence
// names the number again.
std::optional<int> errnoForSentence(const QString &description)
{
    for (const int code : { EACCES, EPERM, EROFS, ENOSPC, EDQUOT, ENOENT }) {
        // The match is exact: a description with a path or other words around the C library's
        // sentence names no code.
        if (description == QString::fromLocal8Bit(std::strerror(code)))
            return code;
    }
    return std::nullopt;
}

QString domainOf(const QHError &error)
{
    if (const auto *system = dynamic_cast<const QHSystemError *>(&error))
        return system->domain();
    // typeid looks at the object's dynamic type here, so errors of one class share a domain,
    // whatever they describe.
    return QString::fromUtf8(typeid(error).name());
}

QString describedReason(const QString &description)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(description);
    if (trimmed.isEmpty())
        return QStringLiteral("an unknown error.");
    // The reason ends a sentence in message(), so a missing full stop is added: "no route" becomes
    // "no route."
    return trimmed.endsWith(u'.') ? trimmed : trimmed + u'.';
}

QString reasonFor(const QHError &error)
{
    if (const auto *system = dynamic_cast<const QHSystemError *>(&error)) {
        std::optional<int> code;
        if (system->domain() == posixDomain)
            code = system->code();
        else
            code = errnoForSentence(system->errorDescription());
        // A code without a sentence of its own, such as EIO, falls through to the description
        // below.
        if (code) {
            if (const auto reason = reasonForErrno(*code))
                return *reason;
        }
    }
    if (const auto *sync = dynamic_cast<const QHSyncError *>(&error)) {
        // The cause says more than its wrapper: a failed write around a POSIX ENOSPC reads "the
        // disk is full." A QHSyncError inside another has the same domain, so there the outer
        // description stands.
        if (const QHError *underlying = sync->underlying(); underlying && domainOf(*underlying) != domainOf(error))
            return reasonFor(*underlying);
    }
    return describedReason(error.errorDescription());
}

} // namespace

void QHNoteWriteReport::succeedOnce(const QUuid &id)
{
    // message() adds the size of this list to its total, so an id listed twice would count as two
    // notes.
    if (!m_succeeded.contains(id))
        m_succeeded.append(id);
}

void QHNoteWriteReport::fail(const QUuid &id, const QString &title, const std::exception &error)
{
    m_failures.append({ id, title, reason(error) });
}

void QHNoteWriteReport::fail(const QUuid &id, const QString &title, const QString &reason)
{
    m_failures.append({ id, title, reason });
}

void QHNoteWriteReport::failOnce(const QUuid &id, const QString &title, const QString &reason)
{
    // The first failure recorded for a note stands; later reasons for the same id are dropped.
    const bool known
        = std::any_of(m_failures.cbegin(), m_failures.cend(), [&](const Failure &f) { return f.noteID == id; });
    if (!known)
        m_failures.append({ id, title, reason });
}

QString QHNoteWriteReport::reason(const std::exception &error)
{
    if (const auto *ours = dynamic_cast<const QHError *>(&error))
        return reasonFor(*ours);
    // Exceptions from outside the QHError family offer only what(), read here as UTF-8.
    return describedReason(QString::fromUtf8(error.what()));
}

QString QHNoteWriteReport::reason(QHFileAvailability::DownloadWait wait)
{
    switch (wait) {
    case QHFileAvailability::DownloadWait::offline:
        return offlineReason;
    case QHFileAvailability::DownloadWait::signedOut:
        return signedOutReason;
    default:
        return notDownloadedReason;
    }
}

QString QHNoteWriteReport::sentence(QHFileAvailability::DownloadWait wait)
{
    // Every download reason begins with "it ".
    return QStringLiteral("The note ") + reason(wait).mid(3);
}

std::optional<QString> QHNoteWriteReport::message() const
{
    if (m_failures.isEmpty())
        return std::nullopt;
    if (m_failures.size() == 1) {
        const Failure &f = m_failures.first();
        // The arg() overload with several strings fills all places in one pass, so a title that
        // itself contains "%3" is left as it is.
        return QStringLiteral("Couldn't %1 \u201C%2\u201D: %3").arg(m_action, f.title, f.reason);
    }
    QStringList lines;
    // Two failures and three successes read "2 of 5 notes".
    lines << QStringLiteral("Couldn't %1 %2 of %3 notes:")
                 .arg(m_action)
                 .arg(m_failures.size())
                 .arg(m_failures.size() + m_succeeded.size());
    for (const Failure &f : m_failures)
        lines << QStringLiteral("\u2022 \u201C%1\u201D: %2").arg(f.title, f.reason);
    return lines.join(u'\n');
}
