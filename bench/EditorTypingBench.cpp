// The editor's text view typing into large notes. BM_KeyToPaintAgainstSmallNote: one character
// typed mid-note, from the key event to the end of the paint that follows it (the view's typing
// rules, the model's editing hooks and restyle, the layout's update and the drawing of the visible
// area), in a 1 MB note against a 1 KB note, interleaved in one run; reports the ratio (at most 2)
// and "within_frame" (the slowest 1 MB keystroke under 16 ms).

#include "bench/QHBenchMain.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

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
        // The caret at the start of a line in the middle, shown.
        const QString shown = view.string();
        const qsizetype middle = shown.indexOf(u'\n', shown.size() / 2) + 1;
        view.setSelectedRange({ middle, 0 });
        view.ensureCaretVisible();
        view.viewport()->repaint();
    }
    ~Editor()
    {
        view.setDocumentModel(nullptr);
        model->detachFromDocument();
    }

    double keystrokeMS()
    {
        const qsizetype at = view.selectedRange().location;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(&view, &press);
        QCoreApplication::sendEvent(&view, &release);
        view.viewport()->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Put the text back, untimed, and let the model's follow-ups run.
        model->storage().replaceCharacters({ at, 1 }, QString());
        view.setSelectedRange({ at, 0 });
        document.undoManager()->removeAllActions();
        QCoreApplication::processEvents();
        return ms;
    }

    QHDocument document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
    QHEditorTextView view;
};

void BM_KeyToPaintAgainstSmallNote(benchmark::State &state)
{
    Editor large(noteOfSize(1 << 20));
    Editor small(noteOfSize(1 << 10));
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
BENCHMARK(BM_KeyToPaintAgainstSmallNote)->UseManualTime()->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, [](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, arguments);
    });
}
