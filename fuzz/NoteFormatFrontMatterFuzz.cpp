// The front-matter reader on arbitrary files: it never crashes, and a note it reads, written back,
// reads again with the same body and writes the same bytes: a save never loses the body. A note
// whose block another application wrote, saved over its file, reads again as the same note.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFrontMatterError.h"
#include "QHCore/NoteFormat/QHSyncError.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "front matter fuzz: %s\n", what);
        std::abort();
    }
}

// Writes, reads and writes once more, comparing the two written texts rather than the first one
// with the input. The first write may therefore normalise what it was given, but from then on the
// text has to be a fixed point.
void writeAndReadBack(const QHFileFrontMatter &frontMatter, const QString &body)
{
    QString once;
    try {
        once = frontMatter.serialize(body, QHCollectionMode::quillhive);
    } catch (const QHFrontMatterError &) {
        return; // a property name that cannot be written: refused, nothing written
    }
    QHFileFrontMatter::Document again;
    try {
        again = QHFileFrontMatter::parseDocument(once);
    } catch (const QHSyncError &) {
        // The false condition makes this abort, so the checks below never run on a default-built
        // document.
        require(false, "a written note does not read");
    }
    require(again.body == body, "the body changed on a write");
    require(again.frontMatter.id == frontMatter.id, "the id changed on a write");
    require(again.frontMatter.serialize(again.body, QHCollectionMode::quillhive) == once, "a second write differs");
}

void saveOverAndReadBack(const QString &text)
{
    // Both reads get this same fixed id, so a difference between the two ids compared below cannot
    // come from the argument.
    const QUuid placeID(QStringLiteral("{0c1d2e3f-0000-5000-8000-000000000001}"));
    const auto note = QHFileFrontMatter::readNote(text, placeID);
    // Text without a block has nothing to be saved over, so it leaves before the checks that
    // expect one.
    if (!note.hasBlock())
        return;
    QHFileFrontMatter frontMatter = note.frontMatter;
    // A fixed date stands in for the missing one. The current time would make the written text
    // differ from run to run, and a failing input could not be replayed exactly.
    if (!note.hasCreated)
        frontMatter.created = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    QString once;
    try {
        once = frontMatter.serializeOver(text, note.body, QHCollectionMode::quillhive);
    } catch (const QHFrontMatterError &) {
        return;
    }
    const auto again = QHFileFrontMatter::readNote(once, placeID);
    require(again.hasBlock(), "a saved note lost its block");
    require(again.body == note.body, "the body changed on a save");
    require(again.frontMatter.id == note.frontMatter.id, "the id changed on a save");
    require(again.frontMatter.userProperties == note.frontMatter.userProperties, "a property changed on a save");
    // The first save's output now serves as the file being saved over, and it must come back
    // unchanged. This call sits outside the try, so a refusal here is not accepted as it was for
    // the first save.
    require(again.frontMatter.serializeOver(once, again.body, QHCollectionMode::quillhive) == once,
        "a second save differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // A QHSyncError from the parse is an accepted answer. One raised while reading back is caught
    // inside writeAndReadBack and aborts there, so the empty handler cannot hide it.
    try {
        const auto document = QHFileFrontMatter::parseDocument(text);
        writeAndReadBack(document.frontMatter, document.body);
    } catch (const QHSyncError &) {
    }

    // Runs whether or not the parse above succeeded. Fields that were not salvaged get fixed
    // defaults, a null id, the epoch and an empty task list, so the rebuilt note can go through
    // the same round trip as a parsed one.
    if (const auto salvage = QHFileFrontMatter::extractSalvageableFields(text)) {
        QHFileFrontMatter rebuilt { .id = salvage->fields.id.value_or(QUuid()),
            .created = salvage->fields.created.value_or(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)) };
        rebuilt.userProperties = salvage->fields.userProperties;
        rebuilt.preservedProperties = salvage->fields.preservedProperties;
        rebuilt.tagRanks = salvage->fields.tagRanks;
        rebuilt.taskEntries = salvage->fields.taskEntries.value_or(QList<QHFileFrontMatter::TaskEntry>());
        writeAndReadBack(rebuilt, salvage->body);
    }

    saveOverAndReadBack(text);
    QHFileFrontMatter::stripForeignFrontMatter(text);
    QHFileFrontMatter::hasQuillhiveFrontMatterKey(text);
    // The second pass must find nothing left to convert, whatever mix of tabs and spaces the text
    // holds.
    require(
        QHFileFrontMatter::spacesToTabs(QHFileFrontMatter::spacesToTabs(text)) == QHFileFrontMatter::spacesToTabs(text),
        "indentation conversion is not stable");
    QHFileFrontMatter::tabsToSpaces(text);
    return 0;
}
