/*
 * Builds on disk the awkward files a scan may meet, and watches what the code under test does with
 * them. The HostileFolder constructor makes each entry and notes it as expected or left out,
 * gathering failures of the system calls into one flag that ends up in ready. PipeGuard polls the
 * pipes from its own thread and NotTextNotices collects notices from whichever thread posts them,
 * so both keep their results behind a lock. The fileState functions take a snapshot of a file, so
 * that two can be compared for a change.
 */
#include "QHHostileFolder.h"

#include "QHTestSupport.h"

#include "QHPlatform/QHFolderListing.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace QHTest {

namespace {

bool makeSocket(const QString &path)
{
    // A socket's path must fit sun_path with its closing zero, hence >= in the check: with room
    // for 108 bytes, a path of 107 passes and one of 108 fails. A temporary folder with a very
    // long path therefore leaves ready false.
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The socket file stays when the socket is closed.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

bool link(const QString &target, const QString &path)
{
    // The target is stored as given and not checked, so a bare name resolves from the link's own
    // folder and may name the link itself or nothing at all.
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

HostileFolder::HostileFolder()
{
    root = base.filePath(QStringLiteral("collection"));
    outside = base.filePath(QStringLiteral("outside"));
    outsideNote = outside + QStringLiteral("/Outside.md");
    bool made = QDir().mkpath(root) && QDir().mkpath(outside + QStringLiteral("/folder"));

    // For files expected to be indexed: each path written is also listed in notes.
    const auto note = [&](const QString &name, const QByteArray &bytes) {
        writeFile(root + u'/' + name, bytes);
        notes.append(root + u'/' + name);
    };
    note(QStringLiteral("Note.md"),
        "---\nid: 6C0A1D0E-1B4F-4C1B-9B7E-2F6B3C4D5E6F\ncreated: 2024-05-01T09:30:00Z\n---\nA note.\n");
    note(QStringLiteral("Plain.md"), "A plain note without front matter.\n");
    note(QStringLiteral("Line\nBreak.md"), "Its name holds a line break.\n");
    note(QStringLiteral("Back\\slash and \t tab.md"), "Its name holds a backslash and a tab.\n");
    note(QStringLiteral("-starts with a dash.md"), "Its name starts with a dash.\n");
    notes.sort();

    writeFile(outsideNote, "Plain Markdown that belongs to another folder.\n");
    writeFile(outside + QStringLiteral("/folder/Hidden.md"), "Never listed: its folder is reached by a link.\n");

    // The entry is made while the arguments are evaluated, so ok already holds the outcome. One
    // failure keeps made false for good, yet the entry is still listed in leftOut under its full
    // path.
    const auto hostile = [&](const QString &name, const QString &reason, bool ok) {
        made = made && ok;
        leftOut.insert(root + u'/' + name, reason);
    };
    hostile(QStringLiteral("Link.md"), QStringLiteral("outside"), link(outsideNote, root + QStringLiteral("/Link.md")));
    hostile(QStringLiteral("Pipe.md"), QStringLiteral("pipe"),
        ::mkfifo(QFile::encodeName(root + QStringLiteral("/Pipe.md")).constData(), 0600) == 0);
    pipes.append(root + QStringLiteral("/Pipe.md"));
    hostile(QStringLiteral("Socket.md"), QStringLiteral("socket"), makeSocket(root + QStringLiteral("/Socket.md")));
    hostile(QStringLiteral("Loop.md"), QStringLiteral("loop"),
        link(QStringLiteral("Loop.md"), root + QStringLiteral("/Loop.md")));
    // LoopB.md does not exist yet, which symlink allows; the next call closes the circle.
    hostile(QStringLiteral("LoopA.md"), QStringLiteral("loop"),
        link(QStringLiteral("LoopB.md"), root + QStringLiteral("/LoopA.md")));
    hostile(QStringLiteral("LoopB.md"), QStringLiteral("loop"),
        link(QStringLiteral("LoopA.md"), root + QStringLiteral("/LoopB.md")));
    hostile(QStringLiteral("Dangling.md"), QStringLiteral("nothing"),
        link(QStringLiteral("Missing.md"), root + QStringLiteral("/Dangling.md")));
    hostile(QStringLiteral("Inside.md"), QStringLiteral("own place"),
        link(QStringLiteral("Note.md"), root + QStringLiteral("/Inside.md")));
    writeFile(root + QStringLiteral("/Latin1.md"), "caf\xe9 cr\xe8me\n");
    hostile(QStringLiteral("Latin1.md"), QStringLiteral("UTF-8"), true);
    // The length is given because the bytes contain zeros, at which a plain C string would end: 8
    // bytes up to the second line feed, 4 up to the carriage return and 4 letters make 16.
    writeFile(root + QStringLiteral("/Binary.md"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    hostile(QStringLiteral("Binary.md"), QStringLiteral("binary"), true);
    // This link is in neither notes nor leftOut.
    made = made && link(outside + QStringLiteral("/folder"), root + QStringLiteral("/Linked folder"));

    // From here paths are built as bytes and passed straight to system calls, since a lone \xe9 or
    // \xfc is not valid UTF-8 and would not survive a trip through QString.
    const QByteArray rootBytes = QFile::encodeName(root);
    latin1Note = rootBytes + "/Caf\xe9.md";
    const QByteArray text = "A note whose name is Latin-1, its text UTF-8: caf\xc3\xa9.\n";
    const int fd = ::open(latin1Note.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    made = made && fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
    if (fd >= 0)
        ::close(fd);
    // The key holds U+FFFD where the invalid byte stands, so it can be compared with a reported
    // name but does not open the file.
    hostile(QStringLiteral("Caf\uFFFD.md"), QStringLiteral("name is not valid UTF-8"), true);
    latin1Folder = rootBytes + "/Fr\xfchling";
    made = made && ::mkdir(latin1Folder.constData(), 0755) == 0;
    const int inner = ::open((latin1Folder + "/Plan.md").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    made = made && inner >= 0;
    if (inner >= 0)
        ::close(inner);
    hostile(QStringLiteral("Fr\uFFFDhling"), QStringLiteral("name is not valid UTF-8"), true);
    ready = made;
}

HostileFolder::~HostileFolder()
{
    // This runs before the member base is destroyed and removes the rest of the tree. The folder
    // must be emptied first, as rmdir refuses one that still holds a file.
    if (!latin1Note.isEmpty())
        ::unlink(latin1Note.constData());
    if (!latin1Folder.isEmpty()) {
        ::unlink((latin1Folder + "/Plan.md").constData());
        ::rmdir(latin1Folder.constData());
    }
}

NotTextNotices::NotTextNotices()
{
    // With delivery on the posting thread the lambda may run on several threads at once, hence the
    // lock around the append.
    m_observer = QHNotificationCenter::defaultCenter().addObserver(qhNamesNotTextLeftOut, nullptr,
        QHNotificationCenter::Delivery::postingThread, [this](const QHNotification &notification) {
            std::lock_guard guard(m_lock);
            m_folders.append(notification.userInfo.value(QStringLiteral("folders")).toStringList());
        });
}

NotTextNotices::~NotTextNotices()
{
    // The lambda holds this, so it is unregistered before the lock and the list go away.
    QHNotificationCenter::defaultCenter().removeObserver(m_observer);
}

QList<QStringList> NotTextNotices::folders() const
{
    std::lock_guard guard(m_lock);
    return m_folders;
}

PipeGuard::PipeGuard(QStringList pipes)
    : m_pipes(std::move(pipes))
{
    // The thread starts in the body, once the members it uses are initialised. It reads m_pipes
    // without the lock because nothing changes that list afterwards.
    m_thread = std::thread([this] {
        while (!m_stop) {
            for (const QString &pipe : std::as_const(m_pipes)) {
                // Opening the writing end without waiting succeeds only while a reader has it open.
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                // With no reader the open fails at once and the pipe is tried again next round.
                // With one, the open releases a reader blocked in its own open, and the close then
                // gives it end of file.
                if (fd < 0)
                    continue;
                ::close(fd);
                std::lock_guard guard(m_lock);
                // A pipe is listed once, however often it is opened.
                if (!m_opened.contains(pipe))
                    m_opened.append(pipe);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

PipeGuard::~PipeGuard()
{
    // The flag is set before the join, which would otherwise wait forever; the thread sees it
    // after finishing its round and its sleep.
    m_stop = true;
    m_thread.join();
}

QStringList PipeGuard::openedForReading() const
{
    std::lock_guard guard(m_lock);
    return m_opened;
}

FileState fileState(const QByteArray &nativePath)
{
    FileState state;
    // A file that cannot be opened gives the default state, no bytes and time 0. Don't pass a
    // named pipe: this open would block until a writer came.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return state;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        state.bytes.append(buffer, n);
    struct stat status { };
    // Asking the open descriptor ties the time to the very file that was read. Seconds and
    // nanoseconds become one number: 2 s and 5 ns give 2000000005.
    if (::fstat(fd, &status) == 0)
        state.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    ::close(fd);
    return state;
}

FileState fileState(const QString &path)
{
    // The time stays 0 if stat fails. Like the read, stat follows links, so for a link it is the
    // target's time.
    FileState state { readFile(path), 0 };
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        state.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return state;
}

} // namespace QHTest
