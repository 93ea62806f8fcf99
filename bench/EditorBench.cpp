// The editor pane. BM_KeyToPaintThroughPane: one character typed mid-note into the pane's text
// view, from the key event to the end of the paint that follows it, the pane's selection handling
// included, in a 1 MB note against a 1 KB note, interleaved in one run; reports the ratio (at most
// 2) and "within_frame" (the slowest 1 MB keystroke under 16 ms). BM_OpenLongNote: attaching a
// 50,000-line note; reports the paragraphs styled on the main thread before the first paint
// ("main_thread_paragraphs", at most a screenful). BM_KeyWithWritingAids: the same keystroke with
// paragraph focus dimming and verb colouring on, timed through the refresh of the aids that the
// model queues after the edit to the end of the paint, 1 MB against 1 KB: "ratio" at most 2.

#include "bench/QHBenchMain.h"
#include "bench/QHEditorKeystroke.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHFocusModeController.h"
#include "Quillhive/Editor/QHPartsOfSpeechController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

struct Pane {
    explicit Pane(const QString &text)
    {
        document.documentText = text;
        document.undoManager()->setGroupsByEvent(false);
        pane.resize(900, 700);
        pane.show();
        pane.attachDocument(&document, NotePresentation::top());
        while (pane.documentModel()->presentationPending())
            QCoreApplication::processEvents();
        pane.textView()->setFocus();
        qhPlaceCaretMidNote(*pane.textView());
    }
    ~Pane() { pane.detach(); }

    double keystrokeMS() { return qhTimeKeystroke(*pane.textView(), *pane.documentModel(), document); }

    QHDocument document;
    QHEditorViewController pane;
};

void BM_KeyToPaintThroughPane(benchmark::State &state)
{
    qhKeyToPaintAgainstSmallNote<Pane>(state);
}
BENCHMARK(BM_KeyToPaintThroughPane)->UseManualTime()->Iterations(100);

struct AidsPane : Pane {
    explicit AidsPane(const QString &text)
        : Pane(text)
    {
        QHFocusModeController *focus = pane.focusModeController();
        QHPartsOfSpeechController *pos = pane.partsOfSpeechController();
        focus->setPersistsToDefaults(false);
        pos->setPersistsToDefaults(false);
        pos->setEnabled(true);
        pos->toggleTag(QHLexicalTagger::Tag::verb);
        focus->setFocusMode(QHFocusModeController::FocusMode::paragraph);
        QCoreApplication::processEvents();
    }

    double keystrokeMS()
    {
        // What the model queues after the edit: the aids drawn again over the edited paragraph.
        return qhTimeKeystroke(*pane.textView(), *pane.documentModel(), document, [this](qsizetype at) {
            pane.textView()->refreshDecorations(QHRange { at, 1 });
        });
    }
};

void BM_KeyWithWritingAids(benchmark::State &state)
{
    qhKeyToPaintAgainstSmallNote<AidsPane>(state);
}
BENCHMARK(BM_KeyWithWritingAids)->UseManualTime()->Iterations(100);

void BM_OpenLongNote(benchmark::State &state)
{
    QString text;
    for (int i = 0; i < 50'000; ++i)
        text += QStringLiteral("Line %1 of a long note\n").arg(i);
    qsizetype rendered = 0;
    for (auto _ : state) {
        QHDocument document;
        document.documentText = text;
        QHEditorViewController pane;
        pane.resize(900, 700);
        pane.show();
        pane.attachDocument(&document, NotePresentation::top());
        // Counted before the event loop paints anything.
        rendered = pane.documentModel()->paragraphsRenderedOnMainThread();
        state.PauseTiming();
        while (pane.documentModel()->presentationPending())
            QCoreApplication::processEvents();
        pane.detach();
        state.ResumeTiming();
    }
    state.counters["main_thread_paragraphs"] = double(rendered);
    state.counters["within_screenful"] = rendered <= macOSDocumentModel::firstWindowSize ? 1 : 0;
}
BENCHMARK(BM_OpenLongNote)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, [](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, arguments);
    });
}
