// The collection registry as it may lie on disk after a crash, a sync or a hand edit: decoding
// never stops the program, and what it reads, written back, reads again as the same registry,
// complete, in the same bytes: a save never drops a collection the file held.

#include "QHCore/Collections/QHCollectionRecord.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "registry fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const RegistryWrapper::Decoded first = RegistryWrapper::decode(bytes);
    require(first.droppedRecords >= 0, "a negative count of dropped records");
    if (!first.readable) {
        require(first.registry == RegistryWrapper {}, "an unreadable file still gave records");
        return 0;
    }

    const QByteArray written = first.registry.encoded();
    const RegistryWrapper::Decoded again = RegistryWrapper::decode(written);
    require(again.isComplete(), "a written registry does not read back whole");
    require(again.registry == first.registry, "the registry changed on a write");
    require(again.registry.encoded() == written, "a second write differs");
    return 0;
}
