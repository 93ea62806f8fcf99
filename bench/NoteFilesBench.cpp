// The cost of reading and saving a large note (200 KB, 50 properties, 2,000 task entries) in
// memory and through a real file, and of giving 5,000 shuffled tasks their identities back.

#include "QHCore/NoteFormat/QHDocumentFile.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int kProperties = 50;
constexpr int kNoteTasks = 2000;
constexpr int kNoteBytes = 200 * 1024;
constexpr int kMatchedTasks = 5000;

QString taskLine(int i)
{
    static const char *const verbs[] = { "Call", "Write", "Review", "Plan", "Book", "Send", "Fix", "Read" };
    QString line = QStringLiteral("- [%1] %2 item %3")
                       .arg(QChar(i % 3 == 0 ? u'x' : u' '))
                       .arg(QLatin1String(verbs[i % 8]))
                       .arg(i);
    if (i % 4 == 0)
        line += QStringLiteral(" due:2025-%1-%2")
                    .arg(1 + i % 12, 2, 10, QChar(u'0'))
                    .arg(1 + i % 28, 2, 10, QChar(u'0'));
    if (i % 3 == 0)
        line += QStringLiteral(" done:2025-01-02");
    return line;
}

// A note of 200 KB whose block holds 50 properties (some as block lists and multi-line values)
// and an entry for each of its 2,000 tasks, with prose after the tasks to make up the size.
QString largeNote()
{
    QStringList body;
    for (int i = 0; i < kNoteTasks; ++i) {
        body.append(taskLine(i));
        if (i % 50 == 0)
            body.append(QStringLiteral("\tNotes on item %1: the quick brown fox jumps over the lazy dog.").arg(i));
    }

    QHFileFrontMatter fm { .id = QUuid::createUuid(), .created = QDateTime(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC) };
    fm.title = QStringLiteral("Large note");
    fm = fm.datingNewNoteTasks(body.join(u'\n'), QDateTime(QDate(2025, 1, 2), QTime(9, 0), Qt::UTC));
    for (int i = 0; i < kProperties; ++i)
        fm.userProperties.insert(
            QStringLiteral("property%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("value %1").arg(i));

    qsizetype missing = kNoteBytes - fm.serialize(body.join(u'\n'), QHCollectionMode::quillhive).toUtf8().size();
    for (int i = 0; missing > 0; ++i) {
        body.append(QStringLiteral("Paragraph %1 of plain prose with [[Links]] and a #tag to fill the note.").arg(i));
        missing -= body.last().size() + 1;
    }
    QString text = fm.serialize(body.join(u'\n') + u'\n', QHCollectionMode::quillhive);
    // Some properties as other tools write them: block lists and values of several lines.
    for (int i = 0; i < kProperties; i += 10) {
        const QString key = QStringLiteral("property%1").arg(i, 2, 10, QChar(u'0'));
        text.replace(key + QStringLiteral(": value %1\n").arg(i), key + QStringLiteral(":\n  - alpha\n  - \"b: c\"\n"));
        text.replace(QStringLiteral("property%1: value %2\n").arg(i + 1, 2, 10, QChar(u'0')).arg(i + 1),
            QStringLiteral("property%1: first\n  continued\n").arg(i + 1, 2, 10, QChar(u'0')));
    }
    return text;
}

const QString &note()
{
    static const QString text = largeNote();
    return text;
}

void BM_ReadLargeNote(benchmark::State &state)
{
    state.counters["bytes"] = double(note().toUtf8().size());
    state.counters["tasks"] = double(QHFileFrontMatter::parseDocument(note()).frontMatter.taskEntries.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(QHFileFrontMatter::parseDocument(note()));
    state.SetBytesProcessed(state.iterations() * note().toUtf8().size());
}
BENCHMARK(BM_ReadLargeNote)->Unit(benchmark::kMillisecond);

void BM_WriteLargeNote(benchmark::State &state)
{
    const auto document = QHFileFrontMatter::parseDocument(note());
    for (auto _ : state)
        benchmark::DoNotOptimize(document.frontMatter.serialize(document.body, QHCollectionMode::quillhive));
    state.SetBytesProcessed(state.iterations() * note().toUtf8().size());
}
BENCHMARK(BM_WriteLargeNote)->Unit(benchmark::kMillisecond);

// A save as the sync engine makes it: read the file, derive task identities, write it atomically.
void BM_ReadAndSaveLargeNoteFile(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Large note.md"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(note().toUtf8());
    file.close();
    for (auto _ : state) {
        const QHDocumentFile record = QHDocumentFile::parse(path);
        record.write(path);
    }
}
BENCHMARK(BM_ReadAndSaveLargeNoteFile)->Unit(benchmark::kMillisecond);

struct Shuffled {
    QString body;
    QList<QHFileFrontMatter::TaskEntry> stored;
    QList<QHFileFrontMatter::LiveTask> live;
};

// 5,000 tasks with stored entries, then shuffled and a third of them checked off with a date.
const Shuffled &shuffled()
{
    static const Shuffled instance = [] {
        Shuffled s;
        QStringList lines;
        for (int i = 0; i < kMatchedTasks; ++i)
            lines.append(taskLine(i).replace(QStringLiteral("- [x]"), QStringLiteral("- [ ]")));
        s.stored = QHFileFrontMatter::deriveTaskEntries(lines.join(u'\n'), {});
        QRandomGenerator random(42);
        std::shuffle(lines.begin(), lines.end(), random);
        for (QString &line : lines) {
            if (random.bounded(3) == 0)
                line.replace(QStringLiteral("- [ ]"), QStringLiteral("- [x]"))
                    .append(QStringLiteral(" done:2025-02-01"));
        }
        s.body = lines.join(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringList candidates = QHFileFrontMatter::taskHashCandidates(lines[i]);
            const QString hash = candidates.takeFirst();
            s.live.append({ i, hash, candidates });
        }
        return s;
    }();
    return instance;
}

void BM_MatchShuffledTasks(benchmark::State &state)
{
    const Shuffled &s = shuffled();
    for (auto _ : state)
        benchmark::DoNotOptimize(QHFileFrontMatter::matchTaskEntries(s.live, s.stored));
    state.SetItemsProcessed(state.iterations() * kMatchedTasks);
}
BENCHMARK(BM_MatchShuffledTasks)->Unit(benchmark::kMillisecond);

// Hashing every line as well as matching: what a save of such a note costs for its tasks.
void BM_DeriveShuffledTaskEntries(benchmark::State &state)
{
    const Shuffled &s = shuffled();
    for (auto _ : state)
        benchmark::DoNotOptimize(QHFileFrontMatter::deriveTaskEntries(s.body, s.stored));
    state.SetItemsProcessed(state.iterations() * kMatchedTasks);
}
BENCHMARK(BM_DeriveShuffledTaskEntries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
