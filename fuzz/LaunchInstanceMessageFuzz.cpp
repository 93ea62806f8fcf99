// A message on the running copy's channel as any local process may send it: reading it never stops
// the application, and what it accepts is a handover or a notice that survives writing and reading
// again.

#include "Quillhive/Launch/QHSingleInstance.h"

#include <QDir>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "instance message fuzz: %s\n", what);
        std::abort();
    }
}
} // namespace

// Offers the same object to both readers, first as a notice and then as a handover. A refusal by
// either is a valid outcome; only what is accepted gets checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    if (const std::optional<QHSingleInstance::Notice> notice = QHSingleInstance::readNotice(document.object())) {
        // A missing process id is allowed here; the next check demands one for launch notices.
        require(!notice->pid || *notice->pid > 0, "a notice with a process id below one came out");
        require(notice->kind != QHSingleInstance::Notice::Kind::launched || notice->pid,
            "a launch notice without a process id came out");
        // Writes the accepted notice as a message and reads that, so reader and writer must agree
        // on every field that equality compares.
        const std::optional<QHSingleInstance::Notice> again
            = QHSingleInstance::readNotice(QHSingleInstance::noticeMessage(*notice));
        require(again && *again == *notice, "a notice did not survive a round trip");
    }
    const std::optional<QHSingleInstance::Handover> handover = QHSingleInstance::readMessage(document.object());
    if (!handover)
        return 0;
    // Case is ignored because URL schemes are case-insensitive.
    for (const QString &url : handover->urls)
        require(url.startsWith(QStringLiteral("quillhive:"), Qt::CaseInsensitive), "a foreign link came out");
    // A relative path would be resolved against the working folder of the running copy, not that
    // of the sender.
    for (const QString &file : handover->files)
        require(QDir::isAbsolutePath(file), "a relative file came out");
    const std::optional<QHSingleInstance::Handover> again
        = QHSingleInstance::readMessage(QHSingleInstance::message(*handover));
    require(again && *again == *handover, "a handover did not survive a round trip");
    return 0;
}
