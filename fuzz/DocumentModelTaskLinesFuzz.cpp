// A note from arbitrary bytes whose every line is offered to the task operations: the checkbox is
// cycled at the start of each line (and set to a status chosen by the line's length), the task
// records are read, and a due word is rewritten into the line. After each step the paragraph cache
// must equal a full build of the text; undoing every step gives the note back. An estimate read
// from each line must not stop the program. Aborts otherwise.

#include "QHCore/DocumentModel/QHEditScript.h"
#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"
#include "QHCore/DocumentModel/QHLineEdit.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kMaxNoteBytes = 2048;

void fail(const QString &problem)
{
    std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
    std::abort();
}

void checkCache(QHDocumentCore &core, const char *step)
{
    const QString difference = QHEditScript::differenceFromFreshBuild(core);
    if (!difference.isEmpty())
        fail(QStringLiteral("after %1: %2").arg(QString::fromLatin1(step), difference));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString note
        = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(std::min(size, kMaxNoteBytes)));
    QHHeadlessTextMutator editor(note);
    QHDocumentCore &core = editor.core();
    core.setClock([] { return QDateTime(QDate(2025, 1, 2), QTime(12, 0), Qt::UTC); });

    // The rows of the note as loaded: next occurrences that the steps add are not visited again.
    const qsizetype rows = core.paragraphs().size();
    for (qsizetype row = 0; row < rows && row < core.paragraphs().size(); ++row) {
        const Paragraph paragraph = core.paragraphs().at(row);
        const QString line = paragraph.text.value_or(QString());
        (void)QHBikeAttributeValues::duration(line.trimmed());
        const QString rewritten
            = QHLineEdit::rewriteTaskMetadata(line, QStringLiteral("due"), QStringLiteral("2025-01-01"));
        if (const auto replacement = QHLineEdit::minimalReplacement(line, rewritten)) {
            if (replacement->range.location < 0 || replacement->range.end() > line.size())
                fail(QStringLiteral("a replacement range outside the line"));
        }
        core.cycleTaskCheckbox(paragraph.range.location);
        checkCache(core, "cycling");
        core.setTaskStatus(paragraph.id, int(line.size() % 5));
        checkCache(core, "setting a status");
        for (const TaskDisplayInfo &info : core.collectTaskInfo()) {
            if (info.paragraphIndex < 0 || info.paragraphIndex >= core.paragraphs().size())
                fail(QStringLiteral("a task record names no row"));
        }
        (void)core.taskStats(row);
    }
    while (editor.undoManager().canUndo())
        editor.undoManager().undo();
    if (editor.string() != note)
        fail(QStringLiteral("undoing every step does not give the note back"));
    checkCache(core, "undoing");
    return 0;
}
