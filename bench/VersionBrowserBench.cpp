// The version history of a note with 500 saved versions of 200 KB: how long a reload takes until
// its pills are shown and its newest comparison is on the page, against reading and splitting the
// same files in the same run, and the longest turn the main thread takes meanwhile.
//
// Counters: reload_ms (ours), read_split_ms (the reference), reload_ratio (goal <= 1.5),
// max_turn_ms (goal <= 16), and idle_max_turn_ms, the same gap measured while nothing runs (what a
// loaded machine costs every turn by itself).

#include "bench/QHBenchMain.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "Quillhive/Versions/QHVersionBrowserWindowController.h"
#include "Quillhive/Versions/QHVersionList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int versionCount = 500;
constexpr int bodyBytes = 200 * 1024;

double msSince(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

struct Fixture {
    QTemporaryDir folder;
    QList<QHFileVersion> versions;

    Fixture()
    {
        QString body;
        int paragraph = 0;
        while (body.size() < bodyBytes)
            body += QStringLiteral("Paragraph %1 of the long note, with a few words that change now and then.\n\n")
                        .arg(paragraph++);
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
        for (int i = 0; i < versionCount; ++i) {
            // Every other save leaves the body as it was; the others change one paragraph.
            QString text = body;
            text.replace(QStringLiteral("Paragraph %1 ").arg(i / 2), QStringLiteral("Edited paragraph %1 ").arg(i / 2));
            const QByteArray bytes = ("---\nid: 3C0A0000-0000-4000-8000-0000000000AD\ncreated: 2025-01-01T00:00:00Z\ntitle: Long\nqh-cursor: "
                                         + QString::number(i) + "\n---\n" + text)
                                         .toUtf8();
            QHFileVersion version;
            version.kind = QHFileVersion::Kind::stored;
            version.path = folder.filePath(QStringLiteral("v%1.md").arg(i));
            version.modificationDate = start.addSecs(i * 660);
            QFile out(version.path);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            versions.append(version);
        }
    }
};

Fixture &fixture()
{
    static Fixture shared;
    return shared;
}

// The reference: every version file read as UTF-8 and split at its front matter, one after another.
double readAndSplit(const QList<QHFileVersion> &versions)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype total = 0;
    for (const QHFileVersion &version : versions) {
        QFile file(version.path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(file.readAll());
        total += QHFileFrontMatter::parseDocument(text).body.size();
    }
    benchmark::DoNotOptimize(total);
    return msSince(timer);
}

void BM_Reload(benchmark::State &state)
{
    Fixture &shared = fixture();
    QHVersionBrowserWindowController::versionStore().otherVersions
        = [&shared](const QString &) { return shared.versions; };
    QHVersionHistoryRequest request;
    request.fileURL = shared.folder.filePath(QStringLiteral("Long.md"));
    request.noteTitle = QStringLiteral("Long");
    request.currentText = QStringLiteral("Now\n");
    QHVersionBrowserWindowController *browser = QHVersionBrowserWindowController::show(request);

    // The longest gap between two turns of a timer that fires on every turn of the main loop.
    double maxTurn = 0;
    QElapsedTimer turn;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        maxTurn = std::max(maxTurn, msSince(turn));
        turn.restart();
    });
    const auto waitUntilShown = [&] {
        while (browser->isLoading() || browser->pills().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    waitUntilShown();

    double ours = 0;
    double reference = 0;
    double listing = 0;
    for (auto _ : state) {
        reference = readAndSplit(shared.versions);
        QElapsedTimer list;
        list.start();
        benchmark::DoNotOptimize(QHVersionList::build(shared.versions, {}));
        listing = msSince(list);
        QElapsedTimer timer;
        timer.start();
        turn.start();
        heartbeat.start();
        browser->reloadVersions();
        waitUntilShown();
        ours = msSince(timer);
        heartbeat.stop();
        state.SetIterationTime(ours / 1000.0);
    }
    state.counters["reload_ms"] = ours;
    state.counters["read_split_ms"] = reference;
    // The list alone (read, split, fold), on one thread as the reference.
    state.counters["list_ms"] = listing;
    state.counters["reload_ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["max_turn_ms"] = maxTurn;
    // The floor of the same measure on this machine: the longest gap while the loop has nothing
    // to do for as long as a reload took.
    double idleTurn = 0;
    QElapsedTimer idle;
    idle.start();
    turn.start();
    QObject::disconnect(&heartbeat, nullptr, nullptr, nullptr);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        idleTurn = std::max(idleTurn, msSince(turn));
        turn.restart();
    });
    heartbeat.start();
    while (msSince(idle) < ours)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    heartbeat.stop();
    state.counters["idle_max_turn_ms"] = idleTurn;
    state.counters["pills"] = double(browser->pills().size());
    delete browser;
}
BENCHMARK(BM_Reload)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, [](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
        // Web views share one context with the widgets; set before the application exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return std::make_unique<QApplication>(count, arguments);
    });
}
