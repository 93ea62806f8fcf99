// A note and an edit script from arbitrary bytes: the bytes up to the first zero byte are the note
// (UTF-8), the rest choose the edits, mixed with folds, unfolds, hoists and unhoists. After each
// step the paragraph cache must equal a full build of the text, folded rows and sections pair up,
// untouched rows keep their identities and the saved body equals the note with the same edits;
// undoing everything gives the note back and redoing everything the last text. Aborts otherwise.

#include "QHCore/DocumentModel/QHEditScript.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Long notes and scripts only slow the search down.
constexpr size_t kMaxNoteBytes = 4096;
constexpr int kMaxEdits = 64;

void fail(const QString &problem)
{
    std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const char *zero = static_cast<const char *>(std::memchr(bytes, 0, size));
    const size_t noteBytes = std::min(zero ? size_t(zero - bytes) : size, kMaxNoteBytes);
    const QString note = QString::fromUtf8(bytes, qsizetype(noteBytes));
    size_t next = zero ? size_t(zero - bytes) + 1 : size;

    QHHeadlessTextMutator editor(note);
    QHEditScript script(editor);
    if (const QString problem = script.check(); !problem.isEmpty())
        fail(QStringLiteral("after loading: ") + problem);
    bool exhausted = false;
    const QHEditScript::Source draw = [&](quint32 bound) -> quint32 {
        if (next + 2 > size) {
            exhausted = true;
            return 0;
        }
        const quint32 value = quint32(data[next]) << 8 | data[next + 1];
        next += 2;
        return value % bound;
    };
    for (int i = 0; i < kMaxEdits; ++i) {
        const QHEditScript::Step step = script.nextStep(draw);
        if (exhausted)
            break;
        if (const QString problem = script.apply(step); !problem.isEmpty())
            fail(problem);
    }
    const QString last = editor.string();
    if (const QString problem = script.undoAll(script.undoBase()); !problem.isEmpty())
        fail(problem);
    if (const QString problem = script.redoAll(last); !problem.isEmpty())
        fail(problem);
    return 0;
}
