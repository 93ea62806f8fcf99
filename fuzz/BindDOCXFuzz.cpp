// A note body from anywhere bound as a Word document: nothing crashes, and the document and its
// notes part are well-formed XML whatever the body holds.

#include "QHCore/Bind/QHBindDOCXBuilder.h"

#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void requireWellFormed(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QHBindDOCXBuilder::Input input;
    input.notes = { { QStringLiteral("A"), body, QHBindNoteRole::chapter }, { QStringLiteral("B"), body, QHBindNoteRole::book },
        { QStringLiteral("C"), body, QHBindNoteRole::scene } };
    input.spec.filters.paragraphStyle = size % 2 ? QHBindParagraphStyle::commonmark : QHBindParagraphStyle::quillhiveNative;
    input.spec.filters.footnotePlacement = size % 3 ? QHBindFootnotePlacement::perPage : QHBindFootnotePlacement::endOfChapter;
    input.tagName = body.left(40);
    input.author = body.right(20);
    for (const QHBindDOCXBuilder::Part &part : QHBindDOCXBuilder::makePackage(input)) {
        if (part.path.endsWith(u".xml") || part.path.endsWith(u".rels"))
            requireWellFormed(part.bytes);
    }
    return 0;
}
