// The editor's text view typing into large notes. BM_KeyToPaintAgainstSmallNote: one character
// typed mid-note, from the key event to the end of the paint that follows it (the view's typing
// rules, the model's editing hooks and restyle, the layout's update and the drawing of the visible
// area), in a 1 MB note against a 1 KB note, interleaved in one run; reports the ratio (at most 2)
// and "within_frame" (the slowest 1 MB keystroke under 16 ms).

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

struct Editor {
    explicit Editor(const QString &text)
    {
        document.documentText = text;
        document.undoManager()->setGroupsByEvent(false);
        model->attachToDocument(&document);
        while (model->presentationPending())
            QCoreApplication::processEvents();
        view.setDocumentModel(model);
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
        qhPlaceCaretMidNote(view);
    }
    ~Editor()
    {
        view.setDocumentModel(nullptr);
        model->detachFromDocument();
    }

    double keystrokeMS() { return qhTimeKeystroke(view, *model, document); }

    QHDocument document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
    QHEditorTextView view;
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
