// Saving a large note in place with everything that follows on the main thread (the index row,
// tags, link rows, task rows, widget snapshot and search entry) must not grow with the collection:
// a note of 5,000 lines with 500 tasks and 200 links is saved in a collection of 100 indexed notes
// and in one of 10,000, interleaved in the same run. Only main-thread time counts (the thread's
// CPU time, so that other work on the machine does not blur it): the chain that takes the fields
// when the save starts, and everything from the written file's hand-back to the save's
// completion. "ratio" is the time at 10,000 over the time at 100; "within_bound" is 1 when
// it is at most 1.2.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr quint64 kSeed = 20261217;
constexpr int kLines = 5000;
constexpr int kTasks = 500;
constexpr int kLinks = 200;
constexpr double kBound = 1.2;

const QTemporaryDir &home()
{
    static const std::unique_ptr<QTemporaryDir> made = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            qputenv(name, QFile::encodeName(dir->filePath(QString::fromLatin1(name))));
        return dir;
    }();
    return *made;
}

// The day of December 2026 the task of that number is due.
int dueDay(int task)
{
    return 1 + task % 28;
}

// Stops the run unless every task line of the body reads as an open task due on its day: a body
// whose due dates do not read would measure saves without due tasks.
void checkTaskLines(const QString &body)
{
    const QList<QHTagExtractor::TaskInfo> tasks = QHTagExtractor::extract(body).tasks;
    if (tasks.size() != kTasks)
        qFatal("the note body holds %d task lines, not %d", int(tasks.size()), kTasks);
    for (int task = 0; task < kTasks; ++task) {
        const std::optional<QDateTime> &due = tasks.at(task).dueDate;
        if (tasks.at(task).isComplete || !due || QHCalendar::current().day(*due) != QDate(2026, 12, dueDay(task)))
            qFatal("task %d of the note body does not read as open and due on 2026-12-%02d", task, dueDay(task));
    }
}

// The body of the saved note: headings and prose, every tenth line a task, every 25th a link.
QString largeBody()
{
    QString body;
    int tasks = 0;
    int links = 0;
    for (int line = 0; line < kLines; ++line) {
        if (line % 10 == 5 && tasks < kTasks) {
            body += QStringLiteral("- [ ] Task %1 due:2026-12-%2 #plan\n")
                        .arg(tasks)
                        .arg(dueDay(tasks), 2, 10, QLatin1Char('0'));
            ++tasks;
        } else if (line % 25 == 3 && links < kLinks)
            body += QStringLiteral("See [[Note %1]] for the details of part %2.\n").arg(links++).arg(line);
        else if (line % 100 == 0)
            body += QStringLiteral("## Section %1\n").arg(line / 100);
        else
            body += QStringLiteral("Line %1 of a long note, with words enough to be prose #topic%2\n").arg(line).arg(line % 7);
    }
    return body;
}

struct Collection {
    QHCollectionRecord record;
    QString notePath;
    std::unique_ptr<QHDocument> document;
};

// A collection with that many indexed notes (each with tags and tasks) and the large note.
Collection makeCollection(int notes)
{
    const QString folder = home().filePath(QStringLiteral("Notes %1").arg(notes));
    QDir().mkpath(folder);
    Collection made;
    made.record = QHCollectionStore::shared().registerCollection(QStringLiteral("Bench %1").arg(notes), std::nullopt,
        folder, false, QHCollectionMode::quillhive, std::nullopt, false, false);
    QHCollectionStore::shared().setActive(made.record.id);
    QHModelContainer::shared().switchToCollection(made.record.id);

    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    QList<std::shared_ptr<QHTag>> tags;
    for (int t = 0; t < 40; ++t) {
        tags.append(QHTag::create(QStringLiteral("tag%1").arg(t)));
        context->insert(tags.last());
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < notes; ++i) {
        const QHCorpus::Note generated = QHCorpus::generateNote(kSeed, i);
        auto note = QHNote::create(QStringLiteral("Note %1").arg(i), generated.text);
        note->setFileURL(folder + QStringLiteral("/Note %1.md").arg(i));
        note->setModifiedDate(now.addSecs(-60 * i));
        context->insert(note);
        note->addTag(tags[i % tags.size()]);
        note->addTag(tags[(i * 7 + 3) % tags.size()]);
        for (int t = 0; t < 3; ++t) {
            auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Task %1 of %2").arg(t).arg(i), t);
            task->setDateDue(now.addSecs(3600LL * ((i * 3 + t) % 720 - 360)));
            task->setNote(note);
            context->insert(task);
        }
    }
    QHFileFrontMatter fm;
    fm.id = QUuid::createUuid();
    fm.created = now;
    const QString body = largeBody();
    checkTaskLines(body);
    // The task lines carry their identities, as the editor gives them.
    fm.taskEntries = QHFileFrontMatter::deriveTaskEntries(body, {});
    made.notePath = folder + QStringLiteral("/Large.md");
    QFile file(made.notePath);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(fm.serialize(body, QHCollectionMode::quillhive).toUtf8());
    file.close();
    auto row = QHNote::create(QStringLiteral("Large"));
    row->setId(fm.id);
    row->setFileURL(made.notePath);
    context->insert(row);
    context->save();

    made.document = std::make_unique<QHDocument>();
    made.document->initWithContentsOfURL(made.notePath, QHDocumentTypes::markdown);
    return made;
}

void activate(const Collection &collection)
{
    QHCollectionStore::shared().setActive(collection.record.id);
    QHModelContainer::shared().switchToCollection(collection.record.id);
}

// The CPU time of the calling thread: what the main thread spends, whatever else the machine
// runs meanwhile.
qint64 threadNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// One edit and save; the main thread's share of it in nanoseconds.
qint64 saveOnce(QHDocument &document, int round)
{
    document.documentText += QStringLiteral("Typed line %1\n").arg(round);
    document.updateChangeCount(QHBaseDocument::ChangeType::done);
    qint64 mainThread = 0;
    qint64 start = threadNanoseconds();
    bool done = false;
    // The write itself runs on a thread of its own; the hand-back restarts the count.
    const QMetaObject::Connection saved
        = QObject::connect(&document, &QHBaseDocument::documentSaved, [&] { start = threadNanoseconds(); });
    document.saveDocument([&](const std::shared_ptr<const QHError> &) {
        mainThread += threadNanoseconds() - start;
        done = true;
    });
    mainThread += threadNanoseconds() - start;
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QObject::disconnect(saved);
    return mainThread;
}

void BM_SaveAndPostSaveChain(benchmark::State &state)
{
    static Collection small = makeCollection(100);
    static Collection large = makeCollection(10'000);
    // The first save makes the link and task rows; the timed ones keep them in step.
    for (Collection *collection : { &small, &large }) {
        activate(*collection);
        saveOnce(*collection->document, 0);
    }
    qint64 smallNS = 0;
    qint64 largeNS = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        activate(small);
        smallNS += saveOnce(*small.document, round);
        activate(large);
        largeNS += saveOnce(*large.document, round);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    const double smallMS = double(smallNS) / 1e6 / double(state.iterations());
    const double largeMS = double(largeNS) / 1e6 / double(state.iterations());
    state.counters["main_ms_100"] = smallMS;
    state.counters["main_ms_10000"] = largeMS;
    state.counters["ratio"] = largeMS / std::max(smallMS, 1e-6);
    state.counters["within_bound"] = largeMS <= kBound * smallMS ? 1 : 0;
}
BENCHMARK(BM_SaveAndPostSaveChain)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    home();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
