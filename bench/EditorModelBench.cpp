// The editor's model of an open note on large notes, each pair timed interleaved in one run.
// BM_KeystrokeAgainstSmallNote: one typed character (the storage's editing hooks, the restyle of
// its paragraph, the document marked edited; its fields are taken only when it is read) in a 1 MB note against a 1 KB
// note; reports the ratio (at most 2) and "within_frame" (the 1 MB keystroke under 16 ms). BM_AttachAgainstSmallNote:
// the main-thread time to attach a 50,000-line note against a 1,000-line one; reports the ratio.
// Each small note is attached twice and the second is timed: the first pays for the allocator
// taking back what the large note's threads freed, which is no part of attaching 1,000 lines.

#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr double kFrameMS = 16.0;

QString noteOfLines(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i) {
        if (i % 25 == 0)
            text += QStringLiteral("# Section %1\n").arg(i);
        else if (i % 7 == 0)
            text += QStringLiteral("- [ ] task %1 due tomorrow\n").arg(i);
        else
            text += QStringLiteral("A line of **plain** text with a [[link %1]] in it.\n").arg(i);
    }
    return text;
}

QString noteOfSize(qsizetype bytes)
{
    QString text = noteOfLines(int(bytes / 48) + 1);
    text.truncate(bytes);
    return text;
}

struct Open {
    explicit Open(const QString &text)
    {
        document.documentText = text;
        model->attachToDocument(&document);
        while (model->presentationPending())
            QCoreApplication::processEvents();
    }
    ~Open() { model->detachFromDocument(); }

    QHDocument document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
};

double keystrokeMS(Open &open, qsizetype location)
{
    QElapsedTimer timer;
    timer.start();
    open.model->storage().replaceCharacters({ location, 0 }, QStringLiteral("x"));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    open.model->storage().replaceCharacters({ location, 1 }, QString());
    return ms;
}

void BM_KeystrokeAgainstSmallNote(benchmark::State &state)
{
    Open large(noteOfSize(1 << 20));
    Open small(noteOfSize(1 << 10));
    double largeMS = 0;
    double smallMS = 0;
    double worstLarge = 0;
    for (auto _ : state) {
        const double l = keystrokeMS(large, large.model->length() / 2);
        largeMS += l;
        worstLarge = std::max(worstLarge, l);
        smallMS += keystrokeMS(small, small.model->length() / 2);
        state.SetIterationTime(l / 1000.0);
    }
    state.counters["ratio"] = smallMS > 0 ? largeMS / smallMS : 0;
    state.counters["large_ms"] = largeMS / double(state.iterations());
    state.counters["within_frame"] = worstLarge < kFrameMS ? 1 : 0;
}
BENCHMARK(BM_KeystrokeAgainstSmallNote)->UseManualTime()->Iterations(200);

double attachMS(const QString &text)
{
    QHDocument document;
    document.documentText = text;
    auto model = std::make_shared<macOSDocumentModel>();
    QElapsedTimer timer;
    timer.start();
    model->attachToDocument(&document);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    while (model->presentationPending())
        QCoreApplication::processEvents();
    model->detachFromDocument();
    return ms;
}

void BM_AttachAgainstSmallNote(benchmark::State &state)
{
    const QString large = noteOfLines(50000);
    const QString small = noteOfLines(1000);
    qhRunAgainstSmall(
        state, [&] { return attachMS(large); },
        [&] {
            attachMS(small);
            return attachMS(small);
        });
}
BENCHMARK(BM_AttachAgainstSmallNote)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
