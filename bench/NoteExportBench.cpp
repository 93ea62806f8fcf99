// Embedding the pictures of a note page as the HTML export does (50 generated JPEGs of 2 MB,
// read four at a time and put into the page as data addresses) against reading and Base64-encoding
// the same files one after another, in the same run (goal: "embed_ratio" at most 1; "floor_ratio"
// is what encoding four files at a time and one copy into the page cost on this machine). And a
// 4000 x 3000 photo prepared for mail at 1600 pixels against a full decode of the same file
// (goal: "mail_picture_ratio" at most 0.5).

#include "bench/QHBenchMain.h"
#include "QHCore/Export/QHMailAttachments.h"
#include "QHCore/Export/QHPagePictures.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <limits>

namespace {

constexpr int kPictures = 50;
constexpr qsizetype kBytes = 2 * 1024 * 1024;

// Files named ".jpg" of 2 MB each (a JPEG header, then noise, which is all the encoder reads),
// and the page that shows them.
struct Pictures {
    QTemporaryDir dir;
    QMap<QString, QString> files;
    QString page;
    Pictures()
    {
        QRandomGenerator random(7);
        for (int i = 0; i < kPictures; ++i) {
            QByteArray bytes(kBytes, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            bytes[0] = char(0xFF);
            bytes[1] = char(0xD8);
            const QString name = QStringLiteral("photo %1.jpg").arg(i);
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            files.insert(name, file.fileName());
            page += QStringLiteral("<p><img src=\"photo%20") + QString::number(i) + QStringLiteral(".jpg\"></p>\n");
        }
    }
};

const Pictures &pictures()
{
    static Pictures made;
    return made;
}

void BM_EmbedPictures(benchmark::State &state)
{
    const Pictures &set = pictures();
    double ourSeconds = 0;
    double plainSeconds = 0;
    double encodeSeconds = 0;
    double copySeconds = 0;
    qsizetype ourLength = 0;
    qsizetype plainLength = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray page = QHPagePictures::replacingPictureSources(
            set.page, QHPagePictures::dataURIs(set.files), std::numeric_limits<qsizetype>::max());
        ourSeconds += timer.nsecsElapsed() / 1e9;
        ourLength = page.size();

        timer.restart();
        const QHash<QString, QByteArray> uris = QHPagePictures::dataURIs(set.files);
        encodeSeconds += timer.nsecsElapsed() / 1e9;
        // What no page can do without: the encoded pictures copied once into one new buffer.
        timer.restart();
        qsizetype total = set.page.size();
        for (const QByteArray &uri : uris)
            total += uri.size();
        QByteArray joined;
        joined.reserve(total);
        for (const QByteArray &uri : uris)
            joined += uri;
        benchmark::DoNotOptimize(joined.data());
        copySeconds += timer.nsecsElapsed() / 1e9;

        timer.restart();
        plainLength = 0;
        for (const QString &path : set.files) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            plainLength += file.readAll().toBase64().size();
        }
        plainSeconds += timer.nsecsElapsed() / 1e9;
    }
    state.counters["pictures"] = kPictures;
    state.counters["ourChars"] = double(ourLength);
    state.counters["plainChars"] = double(plainLength);
    state.counters["ourMs"] = 1000 * ourSeconds / double(state.iterations());
    state.counters["plainMs"] = 1000 * plainSeconds / double(state.iterations());
    // The floor: encoding four files at a time, then one copy of the addresses into the page.
    state.counters["encodeMs"] = 1000 * encodeSeconds / double(state.iterations());
    state.counters["copyMs"] = 1000 * copySeconds / double(state.iterations());
    state.counters["floor_ratio"] = plainSeconds > 0 ? (encodeSeconds + copySeconds) / plainSeconds : 0;
    state.counters["embed_ratio"] = plainSeconds > 0 ? ourSeconds / plainSeconds : 0;
}
BENCHMARK(BM_EmbedPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}

void BM_MailPicture(benchmark::State &state)
{
    // A photo-like picture: smooth gradients with some detail, as a camera's JPEG holds.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 4000, 3000);
        sky.setColorAt(0, QColor(40, 90, 160));
        sky.setColorAt(1, QColor(230, 180, 120));
        painter.fillRect(image.rect(), sky);
        QRandomGenerator random(11);
        for (int i = 0; i < 4000; ++i) {
            painter.setPen(QColor::fromRgb(random.generate()));
            painter.drawLine(random.bounded(4000), random.bounded(3000), random.bounded(4000), random.bounded(3000));
        }
        painter.end();
        image.save(path, "JPEG", 90);
    }
    double mailSeconds = 0;
    double decodeSeconds = 0;
    qsizetype mailBytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        mailBytes = QHMailAttachments::pictureData(path, QHMailAttachments::pictureEdge).value_or(QByteArray()).size();
        mailSeconds += timer.nsecsElapsed() / 1e9;
        timer.restart();
        const QImage full(path);
        benchmark::DoNotOptimize(full.constBits());
        decodeSeconds += timer.nsecsElapsed() / 1e9;
    }
    state.counters["mailBytes"] = double(mailBytes);
    state.counters["mailMs"] = 1000 * mailSeconds / double(state.iterations());
    state.counters["decodeMs"] = 1000 * decodeSeconds / double(state.iterations());
    state.counters["mail_picture_ratio"] = decodeSeconds > 0 ? mailSeconds / decodeSeconds : 0;
}
BENCHMARK(BM_MailPicture)->Unit(benchmark::kMillisecond)->Iterations(5);
