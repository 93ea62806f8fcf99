// The editor pane. BM_KeyToPaintThroughPane: one character typed mid-note into the pane's text
// view, from the key event to the end of the paint that follows it, the pane's selection handling
// included, in a 1 MB note against a 1 KB note, interleaved in one run; reports the ratio (at most
// 2) and "within_frame" (the slowest 1 MB keystroke under 16 ms). BM_OpenLongNote: attaching a
// 50,000-line note; reports the paragraphs styled on the main thread before the first paint
// ("main_thread_paragraphs", at most a screenful).

#include "bench/QHBenchMain.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

constexpr double kFrameMS = 16.0;

QString noteOfSize(qsizetype bytes)
{
    QString text;
    for (int i = 0; text.size() < bytes; ++i) {
        if (i % 25 == 0)
            text += QStringLiteral("# Section %1\n").arg(i);
        else if (i % 7 == 0)
            text += QStringLiteral("- [ ] task %1 due:2025-01-01\n").arg(i);
        else
            text += QStringLiteral("A line of **plain** text with a [[link %1]] in it.\n").arg(i);
    }
    text.truncate(bytes);
    return text;
}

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
        QHEditorTextView &view = *pane.textView();
        const QString shown = view.string();
        const qsizetype middle = shown.indexOf(u'\n', shown.size() / 2) + 1;
        view.setFocus();
        view.setSelectedRange({ middle, 0 });
        view.ensureCaretVisible();
        view.viewport()->repaint();
    }
    ~Pane() { pane.detach(); }

    double keystrokeMS()
    {
        QHEditorTextView &view = *pane.textView();
        const qsizetype at = view.selectedRange().location;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(&view, &press);
        QCoreApplication::sendEvent(&view, &release);
        view.viewport()->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        pane.documentModel()->storage().replaceCharacters({ at, 1 }, QString());
        view.setSelectedRange({ at, 0 });
        document.undoManager()->removeAllActions();
        QCoreApplication::processEvents();
        return ms;
    }

    QHDocument document;
    QHEditorViewController pane;
};

void BM_KeyToPaintThroughPane(benchmark::State &state)
{
    Pane large(noteOfSize(1 << 20));
    Pane small(noteOfSize(1 << 10));
    double largeMS = 0;
    double smallMS = 0;
    double worstLarge = 0;
    for (auto _ : state) {
        const double l = large.keystrokeMS();
        largeMS += l;
        worstLarge = std::max(worstLarge, l);
        smallMS += small.keystrokeMS();
        state.SetIterationTime(l / 1000.0);
    }
    state.counters["ratio"] = smallMS > 0 ? largeMS / smallMS : 0;
    state.counters["large_ms"] = largeMS / double(state.iterations());
    state.counters["small_ms"] = smallMS / double(state.iterations());
    state.counters["worst_large_ms"] = worstLarge;
    state.counters["within_frame"] = worstLarge < kFrameMS ? 1 : 0;
}
BENCHMARK(BM_KeyToPaintThroughPane)->UseManualTime()->Iterations(100);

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
