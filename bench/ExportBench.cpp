// Exporting a collection of 10,000 generated notes against writing the same files into a ZIP
// archive with libzip directly, in the same run (goal: "ratio" at most 1.5).

#include "bench/QHBenchMain.h"
#include "QHCore/Export/QHCollectionExporter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kNotes = 10000;

// Notes of about 1.6 KB with front matter, a tag and a task, in the collection folder.
struct Collection {
    QTemporaryDir dir;
    Collection()
    {
        QByteArray body;
        for (int line = 0; line < 20; ++line)
            body += "Notes about the garden, the weather and the plans for the week ahead. #garden\n";
        for (int i = 0; i < kNotes; ++i) {
            QFile file(dir.path() + QStringLiteral("/Note %1.md").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write("---\nid: " + QByteArray::number(i) + "\ncreated: 2026-01-01\n---\n# Note "
                + QByteArray::number(i) + "\n\n" + body + "- [ ] water the plants\n");
        }
    }
};

const Collection &collection()
{
    static Collection made;
    return made;
}

// Every note file read and added under its name, then the archive closed.
void plainZip(const QString &folder, const QString &destination)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(destination).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        std::abort();
    QDirIterator it(folder, { QStringLiteral("*.md") }, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        void *copy = std::malloc(size_t(bytes.size()));
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
        if (zip_file_add(archive, it.fileName().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            zip_source_free(source);
    }
    if (zip_close(archive) < 0)
        std::abort();
}

// How many entries the archive holds, so that both sides are seen to write the same files.
zip_int64_t entryCount(const QString &path)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return -1;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_discard(archive);
    return count;
}

void BM_ExportCollection(benchmark::State &state)
{
    const QString folder = collection().dir.path();
    QTemporaryDir out;
    const QString ours = out.filePath(QStringLiteral("ours.zip"));
    const QString plain = out.filePath(QStringLiteral("plain.zip"));
    double ourSeconds = 0;
    double plainSeconds = 0;
    zip_int64_t ourEntries = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QHCollectionExporter::exportCollection(folder, ours, QHExportOptions(true, true));
        ourSeconds += timer.nsecsElapsed() / 1e9;
        ourEntries = entryCount(ours);

        timer.restart();
        plainZip(folder, plain);
        plainSeconds += timer.nsecsElapsed() / 1e9;
        QFile::remove(ours);
        QFile::remove(plain);
    }
    state.counters["notes"] = kNotes;
    state.counters["ourEntries"] = double(ourEntries);
    state.counters["ourMs"] = 1000 * ourSeconds / double(state.iterations());
    state.counters["plainMs"] = 1000 * plainSeconds / double(state.iterations());
    state.counters["ratio"] = plainSeconds > 0 ? ourSeconds / plainSeconds : 0;
}
BENCHMARK(BM_ExportCollection)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
