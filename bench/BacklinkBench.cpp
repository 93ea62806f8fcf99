// The check of an open note's wiki links against the index, each pair timed interleaved in one
// run. BM_VerifyManyAgainstFewLinks: the main thread's time per link (its CPU time from the start
// of the check to its end, the lookups waited for without spinning) for a note with 2,000 links
// against one with 20; reports the ratio (at most 1.5), "main_us_per_link" for the large note
// and "lookups_on_main_thread" (0: every lookup ran off it).

#include "bench/QHBenchMain.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSBacklinkVerifier.h"
#include "Quillhive/Documents/macOSDocumentModel.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

constexpr int kTitles = 200;

// Looks up as the editor does, counting the lookups made on the main thread.
class CountingVerifier : public macOSBacklinkVerifier {
public:
    CountingVerifier()
        : macOSBacklinkVerifier(QHModelContainer::shared().container())
    {
    }
    QHBacklinkState lookupTarget(const QString &title) const override
    {
        count();
        return macOSBacklinkVerifier::lookupTarget(title);
    }
    QHBacklinkState lookupTarget(const QUuid &id) const override
    {
        count();
        return macOSBacklinkVerifier::lookupTarget(id);
    }
    mutable QAtomicInt onMainThread = 0;

private:
    void count() const
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onMainThread.ref();
    }
};

void fillIndex()
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    for (int i = 0; i < kTitles; ++i)
        context->insert(QHNote::create(QStringLiteral("Note %1").arg(i)));
    context->save();
}

QString noteWithLinks(int links)
{
    QString text;
    for (int i = 0; i < links; ++i)
        text += QStringLiteral("Line %1 points to [[Note %2]] and on.\n").arg(i).arg(i % (kTitles + 10));
    return text;
}

double mainThreadCPUMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

struct Open {
    Open(const QString &text, std::shared_ptr<CountingVerifier> verifier)
    {
        document.documentText = text;
        model->setBacklinkVerifier(std::move(verifier));
        model->attachToDocument(&document);
        settle();
    }
    ~Open() { model->detachFromDocument(); }

    void settle()
    {
        while (model->presentationPending() || !model->backlinkVerificationsFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // One check of every link, from unchecked, in main-thread microseconds.
    double verifyMicroseconds()
    {
        model->restyleAllParagraphs();
        QCoreApplication::processEvents();
        const double start = mainThreadCPUMicroseconds();
        model->scheduleBacklinkVerification({ 0, model->storage().length() }, true);
        settle();
        return mainThreadCPUMicroseconds() - start;
    }

    QHDocument document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
};

void BM_VerifyManyAgainstFewLinks(benchmark::State &state)
{
    static const bool filled = (fillIndex(), true);
    Q_UNUSED(filled)
    auto verifier = std::make_shared<CountingVerifier>();
    constexpr int kMany = 2000;
    constexpr int kFew = 20;
    Open many(noteWithLinks(kMany), verifier);
    Open few(noteWithLinks(kFew), verifier);
    double manyUS = 0;
    double fewUS = 0;
    for (auto _ : state) {
        const double m = many.verifyMicroseconds();
        manyUS += m;
        fewUS += few.verifyMicroseconds();
        state.SetIterationTime(m / 1e6);
    }
    const double manyPerLink = manyUS / double(state.iterations()) / kMany;
    const double fewPerLink = fewUS / double(state.iterations()) / kFew;
    state.counters["ratio"] = fewPerLink > 0 ? manyPerLink / fewPerLink : 0;
    state.counters["main_us_per_link"] = manyPerLink;
    state.counters["lookups_on_main_thread"] = verifier->onMainThread.loadRelaxed();
}
BENCHMARK(BM_VerifyManyAgainstFewLinks)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
