// A device version note as another device (or another version) may have written it: decoding
// never stops the program, and a note it reads, written back, reads as the same note and writes
// the same bytes.

#include "QHCore/Collections/QHDeviceVersionNote.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "device note fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QHDeviceVersionNote> note = QHDeviceVersionNote::decode(bytes);
    if (!note)
        return 0;
    require(!note->device.isNull(), "a note read without a device");

    const QByteArray written = note->encoded();
    const std::optional<QHDeviceVersionNote> again = QHDeviceVersionNote::decode(written);
    require(again.has_value(), "a written note does not read");
    require(*again == *note, "the note changed on a write");
    require(again->encoded() == written, "a second write differs");
    require(again->writtenStamp() == note->writtenStamp(), "the written stamp changed on a write");
    return 0;
}
