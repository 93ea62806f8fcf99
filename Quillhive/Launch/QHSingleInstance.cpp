/*
 * Elects one process as the running copy by an exclusive lock on a file and lets other processes
 * reach it with JSON messages over a local channel. findElderInstance has to come first: it takes
 * the lock that listen requires, or returns the holder's process id. A later launch turns its
 * command line into a Handover with fromArguments and sends it with handOver, and readMessage
 * checks it on the other side. Notices take the same route through sendNotice and readNotice. The
 * process queries read /proc and need no lock.
 */
#include "QHSingleInstance.h"

#include "QHPlatform/QHXdgFolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString kType = QStringLiteral("type");
const QString kHandover = QStringLiteral("handover");
const QString kUrls = QStringLiteral("urls");
const QString kFiles = QStringLiteral("files");
const QString kToken = QStringLiteral("activationToken");
const QString kLaunched = QStringLiteral("launched");
const QString kEvict = QStringLiteral("evict");
const QString kPid = QStringLiteral("pid");
// More is not a launch's command line.
constexpr qsizetype kMaxEntries = 4096;

// A missing key reads as an empty list, but one wrong entry refuses the whole list, so a message
// is not taken in part.
std::optional<QStringList> stringList(const QJsonValue &value)
{
    if (value.isUndefined())
        return QStringList();
    if (!value.isArray() || value.toArray().size() > kMaxEntries)
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isString() || entry.toString().isEmpty())
            return std::nullopt;
        list.append(entry.toString());
    }
    return list;
}

bool isLink(const QString &argument)
{
    return argument.startsWith(QStringLiteral("quillhive:"), Qt::CaseInsensitive);
}
} // namespace

QHSingleInstance::QHSingleInstance(QObject *parent)
    : QObject(parent)
{
}

QHSingleInstance::~QHSingleInstance()
{
    // Closing the descriptor also releases the flock lock, so another copy can take it.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString QHSingleInstance::lockPath()
{
    return QHXdgFolders::runtimeDirectory() + QStringLiteral("/Quillhive/instance.lock");
}

QString QHSingleInstance::socketPath()
{
    return QHLocalChannel::socketPath(QStringLiteral("instance"));
}

bool QHSingleInstance::multipleInstancesAllowed()
{
    return qgetenv("QH_ALLOW_MULTIPLE_INSTANCES") == "1";
}

std::optional<qint64> QHSingleInstance::findElderInstance()
{
    // A second open of the file would be a separate flock owner and fail against the lock this
    // object already holds, reporting this process as its own elder.
    if (m_lockFd >= 0)
        return std::nullopt;
    const QString path = lockPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Set explicitly, because mkpath leaves the permissions of an existing folder as they are.
    QFile::setPermissions(
        QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
    // after this process ends. O_NOFOLLOW refuses a symbolic link in place of the lock file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Ours: the holder's process id, for a later copy's trace.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        // Emptied first: writing "99" and a newline over "12345" would otherwise leave the digits
        // 45 behind the new id.
        if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
            const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
        m_lockFd = fd;
        return std::nullopt;
    }
    char buffer[32] = {};
    const ssize_t read = ::pread(fd, buffer, sizeof buffer - 1, 0);
    ::close(fd);
    // Asked only after the lock was tried, so that even with several copies allowed the first one
    // becomes the holder and can listen.
    if (multipleInstancesAllowed())
        return std::nullopt;
    bool ok = false;
    const qint64 pid = read > 0 ? QByteArray(buffer, int(read)).trimmed().toLongLong(&ok) : 0;
    // The lock is held even when its holder has not written its id yet.
    return ok ? pid : 0;
}

bool QHSingleInstance::listen(Receiver receiver, NoticeReceiver noticeReceiver)
{
    if (m_lockFd < 0)
        return false;
    return m_channel.listen(socketPath(),
        [receiver = std::move(receiver), noticeReceiver = std::move(noticeReceiver)](
            const QJsonObject &request, auto respond) {
            if (const std::optional<Handover> handover = readMessage(request)) {
                // A handover is acknowledged before the receiver runs, so the answer says that it
                // arrived well-formed, not that it was carried out.
                respond({ { QStringLiteral("ok"), true } });
                receiver(*handover);
                return;
            }
            if (const std::optional<Notice> notice = readNotice(request)) {
                // Here the answer is the receiver's own verdict, so the receiver runs first;
                // without one the answer is false.
                respond({ { QStringLiteral("ok"), noticeReceiver && noticeReceiver(*notice) } });
                return;
            }
            respond({ { QStringLiteral("error"), QStringLiteral("The request is not a handover or a notice.") } });
        });
}

// Sorts each argument by its form. With the working directory /home/u/docs, "../a.txt" becomes
// /home/u/a.txt. An argument beginning with a dash is dropped, as is an empty one or a "file:" URL
// that is not local.
QHSingleInstance::Handover QHSingleInstance::fromArguments(
    const QStringList &arguments, const QString &workingDirectory)
{
    Handover handover;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (isLink(argument)) {
            handover.urls.append(argument);
        } else if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (url.isLocalFile())
                handover.files.append(QDir::cleanPath(url.toLocalFile()));
        } else if (!argument.startsWith(QLatin1Char('-'))) {
            handover.files.append(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument)));
        }
    }
    handover.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return handover;
}

QJsonObject QHSingleInstance::message(const Handover &handover)
{
    return { { kType, kHandover }, { kUrls, QJsonArray::fromStringList(handover.urls) },
        { kFiles, QJsonArray::fromStringList(handover.files) }, { kToken, handover.activationToken } };
}

std::optional<QHSingleInstance::Handover> QHSingleInstance::readMessage(const QJsonObject &message)
{
    if (message.value(kType).toString() != kHandover)
        return std::nullopt;
    const std::optional<QStringList> urls = stringList(message.value(kUrls));
    const std::optional<QStringList> files = stringList(message.value(kFiles));
    const QJsonValue token = message.value(kToken);
    if (!urls || !files || !(token.isUndefined() || token.isString()))
        return std::nullopt;
    Handover handover { *urls, *files, token.toString() };
    for (const QString &url : handover.urls) {
        if (!isLink(url))
            return std::nullopt;
    }
    // A relative path would be resolved against this process's working directory instead of the
    // sender's.
    for (const QString &file : handover.files) {
        if (!QDir::isAbsolutePath(file))
            return std::nullopt;
    }
    return handover;
}

bool QHSingleInstance::handOver(const Handover &handover, int timeoutMs)
{
    // The running copy may hold the lock a moment before it listens.
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Each try gets only the time still left, at least 1 ms. Expiry is tested after the
        // request, so at least one is sent. A reply ends the loop even when its "ok" is not true.
        const int left = int(qMax<qint64>(deadline.remainingTime(), 1));
        if (const std::optional<QJsonObject> reply = QHLocalChannel::request(socketPath(), message(handover), left))
            return reply->value(QStringLiteral("ok")).toBool();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

QJsonObject QHSingleInstance::noticeMessage(const Notice &notice)
{
    QJsonObject message { { kType, notice.kind == Notice::Kind::launched ? kLaunched : kEvict } };
    // Sent as text, the only form readNotice accepts.
    if (notice.pid)
        message.insert(kPid, QString::number(*notice.pid));
    return message;
}

std::optional<QHSingleInstance::Notice> QHSingleInstance::readNotice(const QJsonObject &message)
{
    const QString type = message.value(kType).toString();
    if (type != kLaunched && type != kEvict)
        return std::nullopt;
    Notice notice { type == kLaunched ? Notice::Kind::launched : Notice::Kind::evict, std::nullopt };
    const QJsonValue pid = message.value(kPid);
    if (!pid.isUndefined()) {
        bool ok = false;
        const qint64 value = pid.isString() ? pid.toString().toLongLong(&ok) : 0;
        // Turning the number back into text must give the same text, so "007" and "+7" are refused
        // although both parse as 7.
        if (!ok || value <= 0 || QString::number(value) != pid.toString())
            return std::nullopt;
        notice.pid = value;
    }
    if (notice.kind == Notice::Kind::launched && !notice.pid)
        return std::nullopt;
    return notice;
}

bool QHSingleInstance::sendNotice(const Notice &notice, int timeoutMs)
{
    const std::optional<QJsonObject> reply = QHLocalChannel::request(socketPath(), noticeMessage(notice), timeoutMs);
    return reply && reply->value(QStringLiteral("ok")).toBool();
}

QString QHSingleInstance::executablePath(qint64 pid)
{
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program file replaced or removed while it runs (an old version) is still that program.
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

bool QHSingleInstance::isProcessRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": the name may hold any character, so the state follows the last ')'.
    const QByteArray line = stat.readAll();
    // In "12 (a) b) S 1" the last ')' is at index 8 and the state S at index 10.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    // Z is a zombie, whose parent has not yet collected it; X and x mark a dead process.
    return state != 'Z' && state != 'X' && state != 'x';
}

namespace {

// A variable of a process's starting environment; none when it cannot be read.
std::optional<QByteArray> environmentOf(qint64 pid, const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = name + '=';
    for (const QByteArray &entry : file.readAll().split('\0')) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    // A readable environment without the variable gives an empty value, as qgetenv does, so two
    // processes without HOME match. An unreadable one gives none, which equals no value.
    return QByteArray();
}

} // namespace

QList<qint64> QHSingleInstance::otherCopiesOfThisProgram()
{
    const qint64 own = qint64(::getpid());
    const QString name = QFileInfo(executablePath(own)).fileName();
    QList<qint64> copies;
    if (name.isEmpty())
        return copies;
    const QFileInfoList entries = QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.fileName().toLongLong(&ok);
        // Entries with numeric names are the processes; this process and those of other users drop
        // out before the further reads below.
        if (!ok || pid == own || entry.ownerId() != uint(::getuid()))
            continue;
        const QString path = executablePath(pid);
        // The file name is compared, not the path, so a copy started from another folder counts
        // too.
        if (path.isEmpty() || QFileInfo(path).fileName() != name || !isProcessRunning(pid))
            continue;
        // Only a copy with this home shares these notes.
        if (environmentOf(pid, "HOME") == qgetenv("HOME"))
            copies.append(pid);
    }
    return copies;
}
