// Any bytes as a board file: read without crashing, and a board that reads writes bytes that
// read back to the same bytes.

#include "QHCore/Canvas/QHCanvasDocument.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QHCanvasDocument document;
    try {
        document = QHCanvasDocument::decode(bytes);
    } catch (const QHCanvasDecodeError &) {
        return 0;
    }
    const QByteArray written = document.encoded();
    try {
        if (QHCanvasDocument::decode(written).encoded() != written)
            std::abort();
    } catch (const QHCanvasDecodeError &) {
        std::abort();
    }
    return 0;
}
