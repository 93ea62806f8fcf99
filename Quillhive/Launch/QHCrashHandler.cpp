/*
 * Writes a crash report from inside a signal handler, with static or stack buffers and direct
 * system calls. install() runs in normal context and prepares the folder and application texts,
 * the unwinder and the alternate stack before it registers onCrash(). On a signal, onCrash() turns
 * the clock into a UTC date, opens a file named after it, writes a header built in a Line, adds
 * the backtrace and raises the signal again. g_folder and g_app carry the prepared texts to the
 * handler, and g_handling tells it that a report is already being written.
 */
#include "QHCrashHandler.h"

#include "QHBuildInfo.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGABRT brings in abort(), and with it uncaught exceptions that reach std::terminate().
constexpr int kSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
// Deeper stacks lose their outermost frames.
constexpr int kFrames = 128;

// Everything the handler reads, prepared by install(): it may not allocate or format.
char g_folder[PATH_MAX];
char g_app[256];
// Set once and not cleared, since the process ends after the first report.
volatile sig_atomic_t g_handling = 0;

// A fixed buffer that texts and numbers are appended to without the C library.
class Line {
public:
    // Text that does not fit is cut silently; one byte is kept for the terminator.
    Line &text(const char *s)
    {
        while (*s && m_used < sizeof(m_data) - 1)
            m_data[m_used++] = *s++;
        m_data[m_used] = '\0';
        return *this;
    }
    // Collects the digits from the lowest up, pads with zeros to the width, then copies them out
    // backwards: 7 with width 2 is gathered as '7', '0' and written "07". The 24 places hold a
    // 64-bit value in base 10 (20 digits) or base 16 (16 digits).
    Line &number(std::uint64_t value, unsigned base = 10, unsigned width = 1)
    {
        char digits[24];
        unsigned count = 0;
        // Runs at least once, so that zero gives "0" and not an empty text.
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < sizeof(digits));
        while (count < width && count < sizeof(digits))
            digits[count++] = '0';
        while (count > 0 && m_used < sizeof(m_data) - 1)
            m_data[m_used++] = digits[--count];
        m_data[m_used] = '\0';
        return *this;
    }
    const char *data() const { return m_data; }
    std::size_t size() const { return m_used; }
    void writeTo(int fd) const
    {
        std::size_t done = 0;
        while (done < m_used) {
            // A short write continues where it stopped and an interrupted one is tried again;
            // after another error the rest is dropped, as the handler has nowhere to report it.
            const ssize_t written = ::write(fd, m_data + done, m_used - done);
            if (written <= 0 && errno != EINTR)
                return;
            if (written > 0)
                done += std::size_t(written);
        }
    }

private:
    // Holds a folder path of the greatest length plus the file name.
    char m_data[PATH_MAX + 256] = {};
    std::size_t m_used = 0;
};

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

struct UtcTime {
    std::int64_t year;
    unsigned month, day, hour, minute, second;
};

// The civil date of a count of seconds since 1970 (gmtime is not async-signal-safe).
UtcTime utcTime(std::int64_t seconds)
{
    // Division truncates towards zero, so a moment before 1970 needs the correction below: -1
    // gives day 0 and rest -1, which become day -1 and 86399, the last second of 1969-12-31.
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to year, month and day in the proleptic Gregorian calendar (eras of 400 years).
    days += 719468;
    // Days now count from 0000-03-01. A year that starts in March has its leap day at the end, so
    // the month arithmetic needs no leap case. For 1970-01-01 the count is 719468: era 4, day
    // 135080 of the era, year 369 of the era, day 306 of the year.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March take 153 days, a pattern that repeats. Day 306 gives (1530 + 2) / 153
    // = 10, and the day of the month is 306 - 306 + 1 = 1.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    // Shifted months 10 and 11 are January and February; they belong to the next civil year, hence
    // the 1 added below: 369 + 1600 + 1 = 1970.
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = std::int64_t(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return { year, month, day, unsigned(rest / 3600), unsigned(rest % 3600 / 60), unsigned(rest % 60) };
}

// Creates a report such as "Quillhive-19700101T000000Z.crash", readable by the owner alone. O_EXCL
// keeps an existing report from being overwritten. The result is negative when no file could be
// made, and the caller then goes straight to raising the signal.
int openReport(const UtcTime &time)
{
    Line path;
    path.text(g_folder).text("/Quillhive-");
    path.number(std::uint64_t(time.year), 10, 4).number(time.month, 10, 2).number(time.day, 10, 2).text("T");
    path.number(time.hour, 10, 2).number(time.minute, 10, 2).number(time.second, 10, 2).text("Z");
    // The copy takes the suffix, so that path can still get the process id in front of its own.
    Line name = path;
    name.text(".crash");
    int fd = ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Another process of ours crashed in the same second.
        path.text("-").number(std::uint64_t(::getpid())).text(".crash");
        fd = ::open(path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    return fd;
}

void onCrash(int signal, siginfo_t *info, void *)
{
    // SA_RESETHAND resets just the signal that fired, so a different one raised during the report
    // comes back here.
    if (g_handling) {
        // A fault while reporting: end the way the signal would have.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_handling = 1;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const UtcTime time = utcTime(now.tv_sec);
    const int fd = openReport(time);
    if (fd >= 0) {
        Line header;
        header.text("Quillhive crash report\nApp: ").text(g_app).text("\nDate: ");
        header.number(std::uint64_t(time.year), 10, 4).text("-").number(time.month, 10, 2).text("-");
        header.number(time.day, 10, 2).text(" ").number(time.hour, 10, 2).text(":").number(time.minute, 10, 2);
        header.text(":").number(time.second, 10, 2).text(" UTC\nProcess: ").number(std::uint64_t(::getpid()));
        header.text("\nSignal: ").number(std::uint64_t(signal)).text(" (").text(signalName(signal)).text("), code ");
        // A negative code is written as its unsigned 32-bit value, -6 as 4294967290.
        header.number(std::uint64_t(std::uint32_t(info ? info->si_code : 0)));
        header.text("\nAddress: 0x")
            .number(std::uint64_t(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0), 16, 16);
        header.text("\n\nBacktrace:\n");
        // Written before the stack is unwound, so a fault during the unwinding still leaves the
        // header on disk.
        header.writeTo(fd);
        void *frames[kFrames];
        const int count = ::backtrace(frames, kFrames);
        ::backtrace_symbols_fd(frames, count, fd);
        ::fsync(fd);
        ::close(fd);
    }
    // The handler was reset on entry (SA_RESETHAND): raised again, the signal ends the process
    // as it would have without us, once this handler returns.
    ::raise(signal);
}

// Cuts at size - 1 bytes, which may fall inside a multi-byte character; size must not be 0.
void copyInto(char *target, std::size_t size, const QByteArray &text)
{
    const std::size_t length = std::min(size - 1, std::size_t(text.size()));
    std::memcpy(target, text.constData(), length);
    target[length] = '\0';
}

} // namespace

void QHCrashHandler::install(const QString &folder)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // open() takes bytes, so the path is stored in the file system's encoding.
    copyInto(g_folder, sizeof(g_folder), QFile::encodeName(folder));
    copyInto(g_app, sizeof(g_app),
        (QStringLiteral("Quillhive ") + QHBuildInfo::version() + QStringLiteral(" (") + QHBuildInfo::build() + u')')
            .toUtf8());

    // The first backtrace loads the unwinder; done here, the handler never has to load it.
    void *frame[1];
    ::backtrace(frame, 1);

    // A stack of its own, so that a stack overflow can still be reported.
    static char *alternateStack = nullptr;
    const std::size_t stackSize = std::max<std::size_t>(SIGSTKSZ, 64 * 1024);
    // Allocated once and kept for the life of the process; a later install() reuses it.
    if (!alternateStack)
        alternateStack = static_cast<char *>(std::malloc(stackSize));
    if (alternateStack) {
        stack_t stack {};
        stack.ss_sp = alternateStack;
        stack.ss_size = stackSize;
        ::sigaltstack(&stack, nullptr);
    }

    struct sigaction action { };
    action.sa_sigaction = onCrash;
    // Other signals stay unblocked while the handler runs; g_handling deals with a second crash
    // signal.
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}
