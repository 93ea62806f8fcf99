// Folding a heading's section in the editor's text view, animation set-up included (the pictures
// of the visible part and the layers), for a section of 5,000 rows against one of 50, interleaved
// in one run; reports the ratio. Every picture taken stays within three visible heights (checked
// on each fold: a failure stops the run).

#include "bench/QHBenchEditor.h"
#include "bench/QHBenchMain.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHAnimationLayer.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QString sectionNote(int rows)
{
    QString text = QStringLiteral("# Section\n");
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("- row %1 of the section\n").arg(i);
    return text + QStringLiteral("# After\nlast line\n");
}

struct Editor : QHBenchEditor {
    explicit Editor(int rows)
        : QHBenchEditor(sectionNote(rows))
    {
    }
    ~Editor() { QHAnimationLayers::removeAllAnimationLayers(); }

    // One fold with its animation set-up, in ms; unfolds again untimed.
    double foldMS()
    {
        view.setSelectedRange({ 0, 0 });
        QElapsedTimer clock;
        clock.start();
        const bool folded = view.performFoldCommand(QHEditorTextView::FoldCommand::fold);
        const double ms = clock.nsecsElapsed() / 1e6;
        const qreal limit = 3.0 * view.viewport()->height();
        for (const QPointer<QHAnimationLayer> &layer : QHAnimationLayers::activeFoldLayers()) {
            if (layer && layer->picture().height() / layer->picture().devicePixelRatio() > limit) {
                fprintf(stderr, "a picture is taller than three visible heights\n");
                std::abort();
            }
        }
        if (!folded) {
            fprintf(stderr, "the section did not fold\n");
            std::abort();
        }
        QHAnimationLayers::removeAllAnimationLayers();
        view.performFoldCommand(QHEditorTextView::FoldCommand::unfold);
        QHAnimationLayers::removeAllAnimationLayers();
        return ms;
    }
};

void BM_FoldLargeSectionAgainstSmall(benchmark::State &state)
{
    QHUserDefaults::standard().setBool(QStringLiteral("FoldAnimationEnabled"), true);
    Editor large(5000);
    Editor small(50);
    double largeTotal = 0;
    double smallTotal = 0;
    for (auto _ : state) {
        const double ms = large.foldMS();
        smallTotal += small.foldMS();
        largeTotal += ms;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["ratio"] = smallTotal > 0 ? largeTotal / smallTotal : 0;
}
BENCHMARK(BM_FoldLargeSectionAgainstSmall)->UseManualTime()->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, [](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, arguments);
    });
}
