// Indexing a generated collection of 10,000 notes into a fresh index store (note, task, tag and
// link rows), beside cmark-gfm parsing the same files: the ratio of the two is the figure to
// watch. A second pass over the unchanged files must recognise every row and write nothing.

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTagLookup.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHDocumentReference.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "bench/QHCmarkTiming.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

// Times how fast an empty index fills from Markdown files, then checks that a second look finds
// nothing to do. The files are written once per process. BM_IndexCollection opens an empty store,
// and RowBuilder turns each file into rows in one QHModelContext, saved together at the end.
// Outside that timed span the same files go through cmark-gfm, and secondPass runs on a new
// context over the same store, so it checks what was saved and not the builder's own objects.
constexpr int kNotes = 10'000;
constexpr quint64 kSeed = 20240105;

struct Collection {
    QTemporaryDir folder;
    QStringList files;

    Collection()
    {
        QString error;
        if (!QHCorpus::writeCollection(folder.path(), { kNotes, kSeed }, &error))
            qFatal("corpus: %s", qPrintable(error));
        for (const QFileInfo &info : QDir(folder.path()).entryInfoList({ "*.md" }, QDir::Files, QDir::Name))
            files.append(info.absoluteFilePath());
    }
};

const Collection &collection()
{
    static const Collection instance;
    return instance;
}

double peakResidentMB()
{
    // Linux gives ru_maxrss in kilobytes, so 204,800 becomes 200 MB. It is the high-water mark of
    // the whole process, so writing the corpus and the cmark-gfm pass count towards it too.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The per-file row builder of a cold build: the note row, then its tags, tasks and links.
class RowBuilder {
public:
    explicit RowBuilder(QHModelContext &context)
        : m_context(context)
    {
    }

    // A file that can't be opened or parsed leaves no row and isn't counted in notes; secondPass
    // then finds no row for it and counts a mismatch.
    void add(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        QHFileFrontMatter::Document document;
        try {
            document = QHFileFrontMatter::parseDocument(QString::fromUtf8(bytes));
        } catch (...) {
            return;
        }
        const QFileInfo info(path);
        auto note = QHNote::create();
        note->setId(document.frontMatter.id);
        note->syncProperties(path, document.frontMatter.title.value_or(info.completeBaseName()),
            info.lastModified().toUTC(), document.frontMatter, document.body, std::nullopt);
        // Taken over the bytes as read, not the decoded text, which can differ where a file isn't
        // valid UTF-8.
        note->setFileDigest(QHFileFrontMatter::computeRawDigest(bytes));
        m_context.insert(note);

        const QHTagExtractor::ExtractionResult extracted = QHTagExtractor::extract(document.body);
        for (const QString &text : extracted.tags)
            note->addTag(tag(text));
        // Maps a paragraph's index to the id the front matter keeps for its task, so the task has
        // the same id in each build. With one entry, for paragraph 4, the task at 4 takes that id
        // and a task at 7 gets a new random one.
        QHash<qint64, QUuid> taskIDs;
        for (const auto &entry : std::as_const(document.frontMatter.taskEntries))
            taskIDs.insert(entry.paragraphIndex, entry.id);
        for (const auto &info : extracted.tasks) {
            auto task = QHTask::create(
                taskIDs.value(info.paragraphIndex, QUuid::createUuid()), info.text, info.paragraphIndex);
            task->setIsComplete(info.isComplete);
            task->setStatusRaw(info.statusRaw);
            task->setDateDue(info.dueDate);
            task->setDateCompleted(info.doneDate);
            task->setPriority(info.priority);
            task->setContexts(info.contexts);
            task->setDetail(info.detail);
            task->setDateScheduled(info.scheduledDate);
            task->setHeadingPath(info.headingPath);
            task->setProject(info.project);
            task->setNote(note);
            m_context.insert(task);
        }
        for (const QString &reference : extracted.backlinks + extracted.dateRefs) {
            auto link = QHBackLink::create({}, 0, std::nullopt, reference);
            link->setNote(note);
            m_context.insert(link);
        }
        ++notes;
    }

    qint64 notes = 0;

private:
    // Gives one shared QHTag per text. Until m_loadedAll is set, a text not in m_tags is looked up
    // in the store; the first one the store lacks makes all stored tags load. From then on m_tags
    // is complete, and a miss creates a tag without a query. On an empty store that means one
    // lookup and one fetch, however many tags follow.
    std::shared_ptr<QHTag> tag(const QString &text)
    {
        if (auto found = m_tags.value(text))
            return found;
        if (!m_loadedAll) {
            if (auto stored = QHTagLookup::existingTag(text, m_context)) {
                m_tags.insert(text, stored);
                return stored;
            }
            for (const auto &stored : m_context.fetch<QHTag>())
                m_tags.insert(stored->text(), stored);
            m_loadedAll = true;
            if (auto found = m_tags.value(text))
                return found;
        }
        auto made = QHTag::create(text);
        m_context.insert(made);
        m_tags.insert(text, made);
        return made;
    }

    QHModelContext &m_context;
    QHash<QString, std::shared_ptr<QHTag>> m_tags;
    bool m_loadedAll = false;
};

// Rows whose file changed, as a warm launch finds them; none are re-read here.
qint64 secondPass(QHModelContext &context, const QStringList &files, bool &wroteSomething)
{
    QHash<QString, std::shared_ptr<QHNote>> byFile;
    for (const auto &note : context.fetch<QHNote>()) {
        if (const auto file = note->fileURL())
            byFile.insert(*file, note);
    }
    qint64 mismatches = 0;
    for (const QString &path : files) {
        QHDocumentReference reference;
        reference.fileURL = path;
        // In UTC, as RowBuilder::add stored it, and from the file's metadata alone: no note is
        // opened in this pass.
        reference.modifiedDate = QFileInfo(path).lastModified().toUTC();
        const auto note = byFile.value(path);
        if (!note || !note->matchesOnLaunch(reference))
            ++mismatches;
    }
    // Asked before the save, while changes are still pending.
    wroteSomething = context.hasChanges();
    context.save();
    return mismatches;
}

void BM_IndexCollection(benchmark::State &state)
{
    const QStringList &files = collection().files;
    double indexSeconds = 0;
    double cmark = 0;
    qint64 notes = 0;
    qint64 tasks = 0;
    qint64 mismatches = 0;
    bool wrote = false;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const auto store = QHStoreOpener::open(QDir(folder.path()).filePath("bench.store")).store;
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        {
            QHModelContext context(store);
            RowBuilder builder(context);
            for (const QString &path : files)
                builder.add(path);
            context.save();
            notes = builder.notes;
        }
        // Read after the block closes, so the save and the teardown of the context and its rows
        // are part of the figure.
        indexSeconds += double(timer.nsecsElapsed()) / 1e9;

        state.PauseTiming();
        cmark += cmarkSeconds(files);
        QHModelContext warm(store);
        tasks = warm.fetchCount<QHTask>();
        mismatches = secondPass(warm, files, wrote);
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["notes"] = double(notes);
    state.counters["tasks"] = double(tasks);
    // notes is one iteration's count but indexSeconds a sum over them all, hence the factor:
    // 10,000 notes in one iteration of 4 s give 2,500 per second. index_to_cmark divides two sums
    // and needs none.
    state.counters["notes_per_s"] = double(notes) * iterations / indexSeconds;
    state.counters["cmark_s"] = cmark / iterations;
    state.counters["index_to_cmark"] = indexSeconds / cmark;
    state.counters["peak_rss_MB"] = peakResidentMB();
    state.counters["second_pass_rereads"] = double(mismatches);
    state.counters["second_pass_writes"] = wrote ? 1 : 0;
    if (mismatches != 0 || wrote)
        state.SkipWithError("the second pass over unchanged files found work to do");
}

BENCHMARK(BM_IndexCollection)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
