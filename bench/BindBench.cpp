// A 150,000-word manuscript of 300 chapter notes with pictures bound as an EPUB book and as a Word
// document, each against pandoc turning the same assembled Markdown into the same format with the
// same picture folder, in the same run ("epub_to_pandoc", "docx_to_pandoc"; at most 1).

#include "QHCore/Bind/QHBindAssembler.h"
#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHCore/Bind/QHBindEPUBBuilder.h"
#include "QHCore/Bind/QHBindEngine.h"
#include "bench/QHBenchMain.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times the program's own EPUB and Word builders against a pandoc process over one shared
// manuscript. Both benchmarks take the same path: build the book in-process on the clock, assemble
// the same notes to Markdown off the clock, write that to manuscript.md, then time pandoc from its
// start to its exit. Only the first span becomes the iteration time; pandoc's appears in the
// counters. A missing pandoc or a failing exit code ends the benchmark with an error in place of
// figures.
constexpr int kNotes = 300;
// 300 notes of 500 words make the 150,000, with headings, captions and code not counted.
constexpr int kWordsPerNote = 500;
// Notes 0, 5, 10 and so on get a picture, 60 in all.
constexpr int kPictureEvery = 5;

const QStringList &words()
{
    static const QStringList list = QStringLiteral(
        "the road ran on past orchard and old mill while light held a little longer over fields where "
        "she walked with her brother toward town carrying letters that nobody had read since winter came")
                                        .split(u' ');
    return list;
}

// The notes name their pictures only by file name, so the folder must stay in place as long as the
// notes are used.
struct Manuscript {
    QTemporaryDir folder;
    QList<QHBindNoteInput> notes;
};

// The notes and their pictures (noise, so they compress as photographs do), made once.
const Manuscript &manuscript()
{
    static const Manuscript *made = [] {
        auto *m = new Manuscript;
        QDir(m->folder.path()).mkpath(QStringLiteral(".attachments"));
        // A fixed seed gives the same words and pixels on every run, which keeps times and file
        // sizes comparable.
        QRandomGenerator random(20261228);
        for (int n = 0; n < kNotes; ++n) {
            QString body = QStringLiteral("# Chapter %1\n\n").arg(n + 1);
            for (int w = 0; w < kWordsPerNote; ++w) {
                body += words().at(int(random.bounded(qsizetype(words().size()))));
                // Ends a paragraph after every 60th word, so 500 words give eight full paragraphs
                // and one of 20.
                body += (w % 60 == 59) ? QStringLiteral("\n\n") : QStringLiteral(" ");
            }
            if (n % kPictureEvery == 0) {
                const QString name = QStringLiteral("picture%1.png").arg(n);
                QImage image(320, 240, QImage::Format_RGB32);
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        image.setPixel(x, y, random.generate() | 0xff000000);
                image.save(m->folder.filePath(QStringLiteral(".attachments/") + name), "PNG");
                // The link holds the bare file name. The resolver in pictures() and pandoc's
                // resource path each add the .attachments folder.
                body += QStringLiteral("\n\n![A picture](") + name + QStringLiteral(")\n");
            }
            if (n % 10 == 0)
                body += QStringLiteral("\n```cpp\nint main() { return 0; }\n```\n");
            m->notes.append({ QStringLiteral("Chapter %1").arg(n + 1), body, QHBindNoteRole::chapter });
        }
        return m;
    }();
    return *made;
}

// Gives the EPUB builder a function that turns a link from the text into a file path, or into
// nothing when no such picture lies in the attachments folder. The prefix is captured by value, so
// the function may outlive this call.
QHBindEPUBBuilder::Pictures pictures(const QString &collection)
{
    QHBindEPUBBuilder::Pictures sources;
    // Canonical, because it is compared with canonical file paths below; a temporary folder
    // reached through a symbolic link would otherwise match none. The closing slash keeps a
    // neighbour such as .attachments2 from passing as the same folder.
    const QString attachments = QDir(collection).canonicalPath() + QStringLiteral("/.attachments/");
    sources.resolve = [attachments](const QString &source) -> std::optional<QString> {
        // Empty when the file does not exist. Links and ".." are resolved before the comparison,
        // so "../manuscript.md" becomes a path without the prefix and is turned down.
        const QString path = QFileInfo(attachments + source).canonicalFilePath();
        if (path.isEmpty() || !path.startsWith(attachments))
            return std::nullopt;
        return path;
    };
    return sources;
}

void epubAgainstPandoc(benchmark::State &state)
{
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    // Checked before manuscript() is called, so a machine without pandoc does not spend time on
    // making it.
    if (pandoc.isEmpty()) {
        state.SkipWithError("pandoc is not installed");
        return;
    }
    const Manuscript &m = manuscript();
    QHBindSpec spec = QHBindSpec::iOSStyles().at(1);
    spec.frontMatter.tableOfContents.include = true;
    const QString tag = QStringLiteral("novel");
    const QString author = QStringLiteral("A. B. Sample");
    // Taken once, so every iteration and both sides carry the same date.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QString ours = m.folder.filePath(QStringLiteral("ours.epub"));
    const QString theirs = m.folder.filePath(QStringLiteral("pandoc.epub"));
    double oursSeconds = 0;
    double pandocSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The timed span runs from the notes to the finished file: binding to HTML, then packing
        // it with the pictures.
        const QString html = QHBindEngine::bind(m.notes, spec, tag, author, date, locale, {});
        QHBindEPUBBuilder::buildEPUB(html, spec, tag, author, date, pictures(m.folder.path()), ours);
        const double bound = double(timer.nsecsElapsed()) / 1e9;
        oursSeconds += bound;
        state.SetIterationTime(bound);

        // pandoc starts from the assembled text, so its time holds none of the assembly.
        const QString markdown = QHBindAssembler::assemble(m.notes, spec, tag, author, date, locale);
        QFile input(m.folder.filePath(QStringLiteral("manuscript.md")));
        input.open(QIODevice::WriteOnly);
        input.write(markdown.toUtf8());
        // Closing writes out what is still buffered; pandoc must find the whole text.
        input.close();
        QProcess process;
        // The resource path passed below is relative, so it only leads to the pictures from this
        // directory.
        process.setWorkingDirectory(m.folder.path());
        // Restarted after the input is on disk, so pandoc's time holds its start, the conversion
        // and its exit.
        timer.restart();
        process.start(pandoc,
            { QStringLiteral("-f"), QStringLiteral("gfm"), QStringLiteral("-t"), QStringLiteral("epub3"),
                QStringLiteral("--resource-path=.attachments"), QStringLiteral("-o"), theirs, input.fileName() });
        // Waits without a time limit. The exit code has meaning only once the process has ended.
        process.waitForFinished(-1);
        pandocSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().constData());
            return;
        }
    }
    // A ratio of sums over all iterations: 6 s against 12 s gives 0.5.
    state.counters["epub_to_pandoc"] = pandocSeconds > 0 ? oursSeconds / pandocSeconds : 0;
    state.counters["pandoc_ms"] = pandocSeconds * 1000 / double(state.iterations());
    // Each iteration writes to the same path, so this is the size of the last book.
    state.counters["book_bytes"] = double(QFileInfo(ours).size());
}

// The Word document is made from the notes themselves; pandoc from the assembled Markdown.
void docxAgainstPandoc(benchmark::State &state)
{
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) {
        state.SkipWithError("pandoc is not installed");
        return;
    }
    const Manuscript &m = manuscript();
    QHBindDOCXBuilder::Input input;
    input.notes = m.notes;
    input.spec = QHBindSpec::iOSStyles().at(1);
    input.spec.frontMatter.tableOfContents.include = true;
    input.tagName = QStringLiteral("novel");
    input.author = QStringLiteral("A. B. Sample");
    input.date = QDateTime::currentDateTimeUtc();
    // The Word builder is given the root of the collection, where the EPUB builder takes a
    // resolving function.
    input.collectionRoot = m.folder.path();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QString ours = m.folder.filePath(QStringLiteral("ours.docx"));
    const QString theirs = m.folder.filePath(QStringLiteral("pandoc.docx"));
    double oursSeconds = 0;
    double pandocSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QHBindDOCXBuilder::buildDOCX(input, ours);
        const double bound = double(timer.nsecsElapsed()) / 1e9;
        oursSeconds += bound;
        state.SetIterationTime(bound);

        // Assembled from the fields of the same input, so pandoc gets the same notes, style,
        // author and date. The locale is used only here.
        const QString markdown
            = QHBindAssembler::assemble(m.notes, input.spec, input.tagName, input.author, input.date, locale);
        QFile text(m.folder.filePath(QStringLiteral("manuscript.md")));
        text.open(QIODevice::WriteOnly);
        text.write(markdown.toUtf8());
        text.close();
        QProcess process;
        process.setWorkingDirectory(m.folder.path());
        timer.restart();
        process.start(pandoc,
            { QStringLiteral("-f"), QStringLiteral("gfm"), QStringLiteral("-t"), QStringLiteral("docx"),
                QStringLiteral("--resource-path=.attachments"), QStringLiteral("-o"), theirs, text.fileName() });
        process.waitForFinished(-1);
        pandocSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().constData());
            return;
        }
    }
    state.counters["docx_to_pandoc"] = pandocSeconds > 0 ? oursSeconds / pandocSeconds : 0;
    state.counters["pandoc_ms"] = pandocSeconds * 1000 / double(state.iterations());
    state.counters["docx_bytes"] = double(QFileInfo(ours).size());
}

// Manual time is essential: without it the reported time would be that of the whole loop body,
// with the assembly and pandoc in it.
void registerBenchmarks()
{
    benchmark::RegisterBenchmark("Manuscript/EPUBAgainstPandoc", epubAgainstPandoc)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Manuscript/DOCXAgainstPandoc", docxAgainstPandoc)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

// registerBenchmarks is passed as a callback, so the runner decides when the two are registered.
int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, registerBenchmarks);
}
