// A 150,000-word manuscript of 300 notes with pictures bound as a Word file, against pandoc
// writing the same document from the assembled Markdown with the same picture folder, in the
// same run (docx_to_pandoc, goal at most 1).

#include "QHCore/Bind/QHBindAssembler.h"
#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "bench/QHBenchMain.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Makes a corpus of notes, pictures and assembled Markdown once, then times the Word builder and
// pandoc on it in turn. The builder gets the notes and the folder; pandoc gets book.md, which
// corpus() writes beforehand, so no assembly or file writing for pandoc takes place inside the
// loop. The builder's span is the iteration time, and the comparison is reported as a ratio of the
// two sums.
constexpr int kNotes = 300;
constexpr int kWordsPerNote = 500;
// As many as there are notes with a picture, 300 / 10, so each picture is used once.
constexpr int kPictures = 30;

struct Corpus {
    QTemporaryDir folder;
    QList<QHBindNoteInput> notes;
    QString markdown;
};

const Corpus &corpus()
{
    static Corpus *made = [] {
        auto *c = new Corpus;
        const QString root = c->folder.path();
        QDir(root).mkpath(QStringLiteral(".attachments"));
        for (int p = 0; p < kPictures; ++p) {
            QImage image(800, 600, QImage::Format_RGB32);
            // Steps the hue by 11, up to 29 * 11 = 319, so the 30 pictures differ in colour. Being
            // of one colour each, they compress to very little.
            image.fill(QColor::fromHsv(p * 11 % 360, 160, 200));
            image.save(root + QStringLiteral("/.attachments/picture%1.png").arg(p), "PNG");
        }
        const QStringList words = QStringLiteral("the road ran on past the orchard and old mill while light held "
                                                 "a little longer over *quiet* fields where **nobody** walked")
                                      .split(u' ');
        for (int n = 0; n < kNotes; ++n) {
            QString body = QStringLiteral("# Chapter title %1\n\n").arg(n);
            int written = 0;
            // Shifts the starting word, so each paragraph of a note begins one word further along
            // the list than the one before.
            int sentence = 0;
            // The inner loop stops at 60 words or at the note's total, whichever comes first:
            // eight paragraphs of 60 and a last one of 20.
            while (written < kWordsPerNote) {
                QString paragraph;
                for (int w = 0; w < 60 && written < kWordsPerNote; ++w, ++written)
                    paragraph += words[(n + w + sentence) % words.size()] + u' ';
                body += paragraph.trimmed() + QStringLiteral(".\n\n");
                ++sentence;
            }
            // Note 120 shows picture 120 / 10 = 12. The quotient ends at 29, so the modulo matters
            // only if there are fewer pictures than such notes.
            if (n % 10 == 0)
                body += QStringLiteral("![picture](attachments/picture%1.png)\n\n").arg(n / 10 % kPictures);
            if (n % 7 == 0)
                body += QStringLiteral("> A quoted line.\n\n- one\n- two\n\n");
            c->notes.append({ QStringLiteral("Note %1").arg(n), body, QHBindNoteRole::chapter });
        }
        QHBindSpec spec = QHBindSpec::iOSStandardManuscript();
        c->markdown = QHBindAssembler::assemble(
            c->notes, spec, QStringLiteral("novel"), QStringLiteral("A. B. Sample"), QDateTime::currentDateTimeUtc(), QLocale());
        // pandoc reads the pictures by the same folder the writer resolves them in.
        c->markdown.replace(QStringLiteral("](attachments/"), QStringLiteral("](.attachments/"));
        // Closed by its destructor when the lambda returns, so the text is fully written before a
        // benchmark can start pandoc on it.
        QFile file(root + QStringLiteral("/book.md"));
        file.open(QIODevice::WriteOnly);
        file.write(c->markdown.toUtf8());
        return c;
    }();
    return *made;
}

void BM_DOCXAgainstPandoc(benchmark::State &state)
{
    // Called ahead of the loop, so the corpus is not part of any measured time.
    const Corpus &c = corpus();
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) {
        state.SkipWithError("pandoc is not installed");
        return;
    }
    QHBindDOCXBuilder::Input input;
    input.notes = c.notes;
    input.spec = QHBindSpec::iOSStandardManuscript();
    input.tagName = QStringLiteral("novel");
    input.author = QStringLiteral("A. B. Sample");
    input.date = QDateTime::currentDateTimeUtc();
    // The folder that holds .attachments, which is where the links in the notes lead.
    input.collectionRoot = c.folder.path();
    const QString ours = c.folder.filePath(QStringLiteral("ours.docx"));
    const QString theirs = c.folder.filePath(QStringLiteral("pandoc.docx"));
    double oursMs = 0, pandocMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QHBindDOCXBuilder::buildDOCX(input, ours);
        const double o = double(timer.nsecsElapsed()) / 1e6;
        // Covers the creation of the process as well, so pandoc's start-up counts towards its
        // time.
        timer.restart();
        QProcess process;
        process.setWorkingDirectory(c.folder.path());
        // The resource path is the root and not the picture folder, because the links in book.md
        // already begin with .attachments/.
        process.start(pandoc, { QStringLiteral("-f"), QStringLiteral("gfm"), QStringLiteral("-t"), QStringLiteral("docx"),
                                  QStringLiteral("--resource-path"), c.folder.path(), QStringLiteral("-o"), theirs,
                                  c.folder.filePath(QStringLiteral("book.md")) });
        // Waits for at most ten minutes.
        process.waitForFinished(600000);
        const double p = double(timer.nsecsElapsed()) / 1e6;
        if (process.exitCode() != 0) {
            state.SkipWithError("pandoc failed");
            return;
        }
        // Added only after the exit code was checked, so a failed round enters neither sum.
        oursMs += o;
        pandocMs += p;
        // Google Benchmark expects seconds here: 250 ms is passed as 0.25.
        state.SetIterationTime(o / 1000.0);
    }
    state.counters["docx_to_pandoc"] = pandocMs > 0 ? oursMs / pandocMs : 0;
    state.counters["docx_ms"] = oursMs / double(state.iterations());
    state.counters["pandoc_ms"] = pandocMs / double(state.iterations());
    state.counters["docx_bytes"] = double(QFileInfo(ours).size());
}
// Manual time keeps pandoc's run out of the reported time, and three iterations bound the length
// of the whole run.
BENCHMARK(BM_DOCXAgainstPandoc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
