// Preference reads as views make them while styling, and the date texts of a long note list.

#include "bench/QHBenchMain.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHRelativeDateText.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_MillionPreferenceReads(benchmark::State &state)
{
    QTemporaryDir dir;
    QHUserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
    QHEditorSettings::registerDefaults(defaults);
    const QHEditorSettings settings(defaults);
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < 1'000'000; ++i) {
            total += settings.fontSize();
            total += settings.showInlineImages() ? 1 : 0;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 2'000'000);
}
BENCHMARK(BM_MillionPreferenceReads)->Unit(benchmark::kMillisecond);

void BM_RelativeDateTextForTenThousandRows(benchmark::State &state)
{
    const QDateTime now(QDate(2025, 12, 8), QTime(12, 0), Qt::UTC);
    const QHCalendar calendar = QHCalendar::utc();
    const QLocale locale(QStringLiteral("en_GB"));
    // Rows modified over the last two years, a few minutes to many days apart, as a list shows them.
    std::vector<QDateTime> dates;
    dates.reserve(10'000);
    for (int row = 0; row < 10'000; ++row)
        dates.push_back(now.addSecs(-qint64(row) * row * 7 - 30));
    for (auto _ : state) {
        for (const QDateTime &date : dates)
            benchmark::DoNotOptimize(relativeDateText(date, now, calendar, locale));
    }
    state.SetItemsProcessed(state.iterations() * dates.size());
}
BENCHMARK(BM_RelativeDateTextForTenThousandRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
