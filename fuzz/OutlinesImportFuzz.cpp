// Any bytes offered as an outline: the reader refuses them with its error or reads them, and
// whatever it reads is written back as an outline that reads as XML once more.

#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHCore/Outlines/QHBikeImporter.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QHBikeDocument::Loaded loaded;
    // Both readers share one try, so the input goes on when both accept it, and a refusal by
    // either is a normal end.
    try {
        loaded = QHBikeDocument::load(bytes, true);
        QHBikeImporter::markdownFromBike(bytes);
    } catch (const QHBikeImporter::BikeImportError &) {
        return 0;
    }
    const QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(loaded.markdown);
    loaded.roundTrip.bind(paragraphs);
    QList<QUuid> ids;
    QList<qint64> lengths;
    for (const Paragraph &paragraph : paragraphs) {
        ids.append(paragraph.id);
        // The extra one counts the line feed after each paragraph. The last paragraph has none, so
        // its length is reduced again below: texts of 2 and 3 characters give 3 and 4, then 3 and
        // 3.
        lengths.append(paragraph.text->size() + 1);
    }
    if (!lengths.isEmpty())
        lengths.last() -= 1;
    const QByteArray written = QHBikeDocument::serialize(loaded.markdown, ids, lengths, loaded.roundTrip);
    QXmlStreamReader reader(written);
    // With namespace processing off, an undeclared prefix is no error, and the loop tests
    // well-formedness alone.
    reader.setNamespaceProcessing(false);
    // atEnd() also turns true on an error, so malformed output ends the loop and hasError() has to
    // be asked afterwards.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
        std::fprintf(stderr, "written outline is no XML: %s\n%s\n", reader.errorString().toUtf8().constData(),
            written.constData());
        std::abort();
    }
    // Being well-formed XML is not enough: the outline reader itself must accept what was written.
    try {
        QHBikeDocument::load(written, false);
    } catch (const QHBikeImporter::BikeImportError &error) {
        std::fprintf(stderr, "written outline does not read: %s\n", error.errorDescription().toUtf8().constData());
        std::abort();
    }
    return 0;
}
