// A running quillhive-widget window, offscreen: the time from Quillhive renaming a full snapshot
// (14 notes, 36 tasks) over the file to the end of the paint that shows it must fit in one 16 ms
// frame. "frameMs" is the median of the runs; its floor, reported beside it, is decoding the file
// alone ("decodeMs") and one paint of the window alone ("paintMs"), measured in the same run, and
// "ratio" is frameMs over their sum.

#include "bench/QHBenchMain.h"
#include "WidgetExtension/QHWidgetData.h"
#include "WidgetExtension/QuillhiveWidgetBundle.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kFrameMS = 16.0;

QByteArray fullSnapshot(const QString &firstTitle)
{
    const QDateTime now = QDateTime::currentDateTimeUtc().addMSecs(-QDateTime::currentMSecsSinceEpoch() % 1000);
    QHWidgetData data;
    data.lastUpdated = now;
    for (int i = 0; i < 14; ++i) {
        data.recentNotes.append({ QUuid::createUuid(), i == 0 ? firstTitle : QStringLiteral("Note %1").arg(i),
            QStringLiteral("The first line of note %1, long enough to be cut at the end of its row").arg(i),
            now.addSecs(-600 * i), 3, 1, 0 });
    }
    for (int i = 0; i < 36; ++i) {
        const int group = i / 12;
        const qint64 offset = group == 0 ? -86400 * (1 + i) : group == 1 ? 60 : 86400 * (1 + i % 6);
        data.dueSoonTasks.append({ QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Project note %1").arg(i),
            QStringLiteral("Task number %1 with a few words").arg(i), now.addSecs(offset), i % 4, group == 0 });
    }
    data.overdueCount = 20;
    data.todayCount = 12;
    data.upcomingCount = 30;
    return data.encoded();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_SnapshotToFrame(benchmark::State &state)
{
    const QString path = *widgetDataURL();
    const QString next = path + QStringLiteral(".next");
    const QByteArray snapshots[2] = { fullSnapshot(QStringLiteral("Alpha")), fullSnapshot(QStringLiteral("Beta")) };
    const auto write = [](const QString &file, const QByteArray &bytes) {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
    };
    write(path, snapshots[0]);

    QuillhiveTimelineProvider provider(false);
    QuillhiveWidgetBundle::Window made
        = QuillhiveWidgetBundle::makeWindow(QuillhiveWidgetBundle::widgets(), QHWidgetFamily::large);
    QuillhiveWidgetBundle::follow(provider, made.views);
    made.window->show();
    // The frame that shows a snapshot is the one both widgets have painted with its first note.
    QString expected = QStringLiteral("Alpha");
    int shownBy = 0;
    for (QHWidgetView *view : made.views) {
        QObject::connect(view, &QHWidgetView::framePainted, view, [view, &expected, &shownBy] {
            const QList<WidgetNote> &notes = view->entry().data.recentNotes;
            if (!notes.isEmpty() && notes.first().title == expected)
                ++shownBy;
        });
    }
    const auto waitForFrame = [&] {
        QDeadlineTimer deadline(5000);
        while (shownBy < made.views.size() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    waitForFrame();

    std::vector<double> frames;
    int turn = 1;
    for (auto _ : state) {
        const QByteArray &bytes = snapshots[turn % 2];
        expected = turn % 2 ? QStringLiteral("Beta") : QStringLiteral("Alpha");
        ++turn;
        write(next, bytes);
        shownBy = 0;
        QElapsedTimer timer;
        timer.start();
        std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData());
        waitForFrame();
        const double ms = timer.nsecsElapsed() / 1e6;
        frames.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }

    // The floor: the decode alone and one paint alone.
    std::vector<double> decodes;
    std::vector<double> paints;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(QHWidgetData::decode(snapshots[i % 2]));
        decodes.push_back(timer.nsecsElapsed() / 1e6);
        // Painted into an image of the window's size, as the backing store would be.
        QImage picture(made.window->size(), QImage::Format_ARGB32_Premultiplied);
        timer.restart();
        made.window->render(&picture);
        paints.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double frame = median(frames);
    const double floor = median(decodes) + median(paints);
    state.counters["frameMs"] = frame;
    state.counters["decodeMs"] = median(decodes);
    state.counters["paintMs"] = median(paints);
    state.counters["ratio"] = floor > 0 ? frame / floor : 0;
    state.counters["within_frame"] = frame <= kFrameMS ? 1 : 0;
}
BENCHMARK(BM_SnapshotToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(
        argc, argv, {}, [](int &count, char **arguments) { return std::make_unique<QApplication>(count, arguments); });
}
