// A manuscript style document from anywhere: decoding never crashes, and whatever decodes
// is written and read back to an equal value.

#include "QHCore/Bind/QHBindSpec.h"
#include "QHPlatform/QHError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QHBindSpec spec;
    try {
        spec = QHBindSpec::decode(json);
    } catch (const QHError &) {
        return 0;
    }
    QHBindSpec again;
    try {
        again = QHBindSpec::decode(spec.encodedJSON());
    } catch (const QHError &) {
        // Only numbers JSON cannot hold are refused, and none can come from a JSON document.
        std::abort();
    }
    if (!(again == spec))
        std::abort();
    return 0;
}
