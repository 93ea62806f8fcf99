// Any bytes as a drawing's files: our stroke file and the paper recorded in a picture are read
// without crashing, and what reads writes back equal.

#include "QHCore/Drawings/QHDrawingPaper.h"
#include "QHCore/Drawings/QHInkDrawing.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QHInkDrawing> ink = QHInkDrawing::read(bytes)) {
        if (QHInkDrawing::read(ink->write()) != ink)
            std::abort();
    }
    for (const std::optional<QHDrawingPaper> &paper : { QHDrawingPaper::read(bytes), QHDrawingPaper::readMetadata(bytes) }) {
        if (paper && QHDrawingPaper::readMetadata(paper->metadata()) != paper)
            std::abort();
    }
    // A record spliced into a picture reads back as written.
    if (const std::optional<QByteArray> recorded = QHDrawingPaper { QHDrawingPaper::Style::wideLines }.withMetadata(bytes)) {
        if (QHDrawingPaper::read(*recorded) != QHDrawingPaper { QHDrawingPaper::Style::wideLines })
            std::abort();
    }
    return 0;
}
