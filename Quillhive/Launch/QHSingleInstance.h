#pragma once
// One running copy per user. The copy that holds the lock file in the user's runtime folder is the
// running copy and listens on the "instance" channel beside it; a copy started later finds the
// lock taken, hands its links, files and activation token to the running copy and quits once the
// running copy has acknowledged them.

#include "QHPlatform/QHLocalChannel.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QHSingleInstance : public QObject {
public:
    // What a later copy hands over: "quillhive:" links, absolute file paths and the desktop's
    // activation token (empty when it gave none).
    struct Handover {
        QStringList urls;
        QStringList files;
        QString activationToken;
        friend bool operator==(const Handover &, const Handover &) = default;
    };
    using Receiver = std::function<void(const Handover &)>;
    // A short message between copies: a copy running beside the running one says it started, and
    // a developer's tool asks the running copy to quit (with the asking process's id, or none).
    struct Notice {
        enum class Kind { launched, evict };
        Kind kind = Kind::launched;
        std::optional<qint64> pid;
        friend bool operator==(const Notice &, const Notice &) = default;
    };
    // Whether the notice was taken.
    using NoticeReceiver = std::function<bool(const Notice &)>;

    explicit QHSingleInstance(QObject *parent = nullptr);
    ~QHSingleInstance() override;

    // The lock file and the socket, both in the user's runtime folder.
    static QString lockPath();
    static QString socketPath();

    // True only when QH_ALLOW_MULTIPLE_INSTANCES is exactly "1".
    static bool multipleInstancesAllowed();

    // The process id of the running copy when it is another process; none when this process is
    // (or, with multiple instances allowed, may act as) the running copy. Takes the lock when it
    // is free and keeps it for the life of this object.
    std::optional<qint64> findElderInstance();
    bool holdsLock() const { return m_lockFd >= 0; }

    // Serves handovers and notices from other copies; only a process holding the lock listens. A
    // notice without a receiver is refused.
    bool listen(Receiver receiver, NoticeReceiver noticeReceiver = {});

    // The command line of a launch: links are kept as written, anything else is a file made
    // absolute against the folder the launch ran in. The token comes from XDG_ACTIVATION_TOKEN.
    static Handover fromArguments(const QStringList &arguments, const QString &workingDirectory);

    // The message of a handover and its reader; the reader refuses anything that is not a
    // well-formed handover (none).
    static QJsonObject message(const Handover &handover);
    static std::optional<Handover> readMessage(const QJsonObject &message);

    // Sends the handover to the running copy and waits up to the timeout for its acknowledgement.
    static bool handOver(const Handover &handover, int timeoutMs);

    // The message of a notice and its reader: a "launched" notice needs a positive process id, an
    // "evict" notice may carry one.
    static QJsonObject noticeMessage(const Notice &notice);
    static std::optional<Notice> readNotice(const QJsonObject &message);
    // Sends the notice to the running copy; whether it was taken within the timeout.
    static bool sendNotice(const Notice &notice, int timeoutMs);

    // Other processes of this user with this home, running a program of the same file name as
    // this one.
    static QList<qint64> otherCopiesOfThisProgram();
    // Whether the process exists and has not ended (an unreaped child has ended).
    static bool isProcessRunning(qint64 pid);
    // The program file of a process of this user; empty when it cannot be read.
    static QString executablePath(qint64 pid);

private:
    int m_lockFd = -1;
    QHLocalChannel m_channel;
};
