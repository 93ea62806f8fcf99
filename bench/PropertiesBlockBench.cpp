// The properties block above a note's text. BM_BlockKeystroke: a keystroke in a note whose block
// has 30 rows against the same note without a block, interleaved in one run ("ratio", at most 1.2).
// BM_BlockBuild: a block of 30 rows built and laid out ("ms", at most 16). BM_BlockRefresh: the same
// rows handed in again, which makes no row view ("rowViews", 0).

#include "bench/QHBenchEditor.h"
#include "bench/QHBenchMain.h"
#include "bench/QHEditorKeystroke.h"
#include "Quillhive/PropertiesBlock/QHPropertiesBlockView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

// Thirty properties of every editable kind, each with a value.
QHPropertiesBlockModel thirtyRows()
{
    // The two arrays are read with the same index, so each value has to stay in the place of its
    // type. A kind added to one needs an entry in the other, and the modulo 10 below must follow.
    const QHPropertyType types[] = { QHPropertyType::text, QHPropertyType::number, QHPropertyType::date,
        QHPropertyType::checkbox, QHPropertyType::singleSelect, QHPropertyType::multiSelect, QHPropertyType::url,
        QHPropertyType::rating, QHPropertyType::email, QHPropertyType::dateTime };
    const QString values[] = { QStringLiteral("A line of text"), QStringLiteral("1234.5"), QStringLiteral("2024-03-05"),
        QStringLiteral("true"), QStringLiteral("Doing"), QStringLiteral("[home, work, errands]"),
        QStringLiteral("example.com"), QStringLiteral("3"), QStringLiteral("a@example.com"),
        QStringLiteral("2024-03-05T09:30") };
    QList<QHPropertyDefinition> definitions;
    QMap<QString, QString> noteValues;
    // Thirty rows go through the ten kinds three times. Row 12, for instance, is a date with the
    // value 2024-03-05.
    for (int i = 0; i < 30; ++i) {
        QHPropertyDefinition definition;
        definition.id = QUuid::createUuid();
        // Padded to two digits, so that sorting by name gives the same order as sorting by number.
        definition.name = QStringLiteral("Property %1").arg(i, 2, 10, QLatin1Char('0'));
        definition.type = types[i % 10];
        definition.options
            = { QStringLiteral("Todo"), QStringLiteral("Doing"), QStringLiteral("home"), QStringLiteral("work") };
        // One second apart, so no two definitions share a creation date.
        definition.createdDate = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC).addSecs(i);
        definitions.append(definition);
        noteValues.insert(definition.name, values[i % 10]);
    }
    return { definitions, noteValues, {}, false };
}

// An editor with or without the block. The block goes in and its pending events are handled before
// the caret is placed, so that work doesn't fall into the first timed keystroke. Without a block
// the pointer stays null.
struct Editor : QHBenchEditor {
    Editor(const QString &text, bool withBlock)
        : QHBenchEditor(text)
    {
        if (withBlock) {
            block = new QHPropertiesBlockView;
            block->update(thirtyRows(), false);
            view.setTopAccessoryView(block);
            QCoreApplication::processEvents();
        }
        qhPlaceCaretMidNote(view);
    }
    double keystrokeMS() { return qhTimeKeystroke(view, *model, document); }
    QHPropertiesBlockView *block = nullptr;
};

// Both editors hold the same 16,384-byte note and take turns within each iteration, so a change in
// the machine's load affects both sides of the ratio. Only the keystroke with the block is
// reported as the iteration's time.
void BM_BlockKeystroke(benchmark::State &state)
{
    const QString text = qhEditorBenchNote(16 << 10);
    Editor with(text, true);
    Editor without(text, false);
    double withMS = 0;
    double withoutMS = 0;
    for (auto _ : state) {
        const double w = with.keystrokeMS();
        withMS += w;
        withoutMS += without.keystrokeMS();
        state.SetIterationTime(w / 1000.0);
    }
    state.counters["ratio"] = withoutMS > 0 ? withMS / withoutMS : 0;
    state.counters["with_ms"] = withMS / double(state.iterations());
    state.counters["without_ms"] = withoutMS / double(state.iterations());
}
BENCHMARK(BM_BlockKeystroke)->UseManualTime()->Iterations(200);

void BM_BlockBuild(benchmark::State &state)
{
    const QHPropertiesBlockModel model = thirtyRows();
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // A new block each time, so no row views carry over. The time is read before the block is
        // destroyed at the end of the iteration.
        QHPropertiesBlockView block;
        block.update(model, false);
        // The height depends on the rows, so it can be asked for only after the update.
        const int height = block.heightForWidth(800);
        block.resize(800, height);
        block.show();
        // Paints at once instead of waiting for the event loop, which would leave the painting out
        // of the time. The widget has to be shown first, as a hidden one isn't painted.
        block.repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = total / double(state.iterations());
}
BENCHMARK(BM_BlockBuild)->UseManualTime()->Iterations(30);

void BM_BlockRefresh(benchmark::State &state)
{
    const QHPropertiesBlockModel model = thirtyRows();
    QHPropertiesBlockView block;
    block.update(model, false);
    block.resize(800, block.heightForWidth(800));
    block.show();
    // Read after the first update, so the views made for the initial rows don't count. The counter
    // is a total over all 100 refreshes: one new view per refresh would show as 100.
    const int before = block.rowViewsMade();
    for (auto _ : state) {
        block.update(model, false);
        benchmark::DoNotOptimize(block.heightForWidth(800));
    }
    state.counters["rowViews"] = block.rowViewsMade() - before;
}
BENCHMARK(BM_BlockRefresh)->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, [](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
        // The benchmarks create widgets, which need a QApplication; a plain QCoreApplication is
        // not enough.
        return std::make_unique<QApplication>(count, arguments);
    });
}
