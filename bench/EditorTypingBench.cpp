// The editor's text view typing into large notes. BM_KeyToPaintAgainstSmallNote: one character
// typed mid-note, from the key event to the end of the paint that follows it (the view's typing
// rules, the model's editing hooks and restyle, the layout's update and the drawing of the visible
// area), in a 1 MB note against a 1 KB note, interleaved in one run; reports the ratio (at most 2)
// and "within_frame" (the slowest 1 MB keystroke under 16 ms).

#include "bench/QHBenchEditor.h"
#include "bench/QHBenchMain.h"
#include "bench/QHEditorKeystroke.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Editor : QHBenchEditor {
    explicit Editor(const QString &text)
        : QHBenchEditor(text)
    {
        qhPlaceCaretMidNote(view);
    }

    double keystrokeMS() { return qhTimeKeystroke(view, *model, document); }
};

void BM_KeyToPaintAgainstSmallNote(benchmark::State &state)
{
    qhKeyToPaintAgainstSmallNote<Editor>(state);
}
BENCHMARK(BM_KeyToPaintAgainstSmallNote)->UseManualTime()->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, [](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, arguments);
    });
}
