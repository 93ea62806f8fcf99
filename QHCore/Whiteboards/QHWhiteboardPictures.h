#pragma once
// The bitmaps behind a board's picture cards, one cache per board window. Drawing never waits:
// it asks for whatever bitmap is ready, says which size it would like, and is told later, in one
// change per turn of the main loop, which pictures got new sizes or new bitmaps. Pictures are
// decoded at one of five sizes (192, 384, 768, 1536, 2048 pixels) on a pool of three threads;
// drawings also get the dark form of dark themes; web pictures are fetched only while allowed.
// Every operation may be called from any thread; one mutex guards the state, and nothing slow
// runs under it.

#include "QHCore/Attachments/QHAttachmentPresence.h"
#include "QHCore/CanvasCards/QHCanvasPictureSource.h"

#include <QByteArray>
#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QSizeF>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QHWhiteboardPictures : public QHCanvasPictureSource, public std::enable_shared_from_this<QHWhiteboardPictures> {
public:
    // Pictures whose size became known, changed or was forgotten (their cards are laid out again)
    // and pictures with new bitmaps at an unchanged size (their cards are only drawn again). A
    // delivered change never names a picture in both.
    struct Change {
        QSet<QString> sizes;
        QSet<QString> bitmaps;
        bool isEmpty() const { return sizes.isEmpty() && bitmaps.isEmpty(); }
        friend bool operator==(const Change &, const Change &) = default;
    };

    using RemoteFetch = std::function<void(const QString &address, std::function<void(std::optional<QByteArray>)>)>;

    struct Options {
        // A picture name to its file or web address; none when it names nothing there.
        std::function<std::optional<QUrl>(const QString &name)> resolve;
        // Asked before each web fetch.
        std::function<bool()> allowsRemote;
        // Where changes reach the handler: the main thread.
        QHWorkQueue deliveryQueue = QHWorkQueue::main();
        QList<double> presenceRetryIntervals { 2, 4, 8, 10 };
        // The web fetch; the application's picture fetch by default.
        RemoteFetch fetchRemote;
        // Runs on the decode thread just before a local file is decoded; tests hold a decode here.
        std::function<void(const QString &name)> beforeDecode;
    };

    static constexpr qint64 costLimit = 100663296;
    static constexpr int buckets[] = { 192, 384, 768, 1536, 2048 };

    // Throws std::invalid_argument for an empty retry schedule.
    static std::shared_ptr<QHWhiteboardPictures> create(Options options);
    ~QHWhiteboardPictures() override;

    static int bucket(qreal pixels);
    // "generation bucket name", the key of a bitmap and of its decode job.
    static QString jobKey(int generation, int bucket, const QString &name);

    std::optional<QSize> size(const QString &name) const override;
    void want(const QString &name, qreal pixels) override;
    QImage image(const QString &name, qreal pixels, bool dark) const override;

    // Called on the delivery queue with each batch of changes.
    void setOnChange(std::function<void(const Change &)> handler);
    // The file or web address the name stands for, by the resolver given; blocks on the file.
    std::optional<QUrl> resolve(const QString &name) const;
    // The size read straight from the file, without decoding pixels or touching the cache; any
    // thread, and it blocks on the file.
    std::optional<QSizeF> measure(const QString &name) const;
    // Looks at every picture again: files that appeared, changed or went, and web pictures now
    // allowed.
    void refresh();
    // Stops: nothing more is decoded or delivered; cached bitmaps can still be read.
    void close();

    // Decode jobs and web fetches started so far.
    int jobsStarted() const;
    // Waits for the decode pool to run dry; for tests and benchmarks.
    static void waitForDecodes();

private:
    struct Bitmap {
        QImage image;
        QImage dark;
    };
    struct Job {
        QString name;
        int bucket = 0;
        QString key;
        int generation = 0;
    };

    explicit QHWhiteboardPictures(Options options);
    void start();
    bool hasSufficientBitmap(const QString &name, int bucket) const;
    void runJob(const Job &job);
    void fetchRemote(const Job &job);
    void store(const Job &job, std::optional<QSizeF> naturalSize, QImage image, QImage dark,
        std::optional<QDateTime> modified);
    void post(const QSet<QString> &sizes, const QSet<QString> &bitmaps);
    void deliver();
    void presenceChanged(const QSet<QString> &names);
    void armRetry();
    void fireRetry();
    void findChangedFiles();

    Options m_options;
    std::unique_ptr<QHAttachmentPresence<int>> m_presence;

    mutable QMutex m_lock;
    QCache<QString, Bitmap> m_cache { int(costLimit) };
    std::function<void(const Change &)> m_changeHandler;
    QHash<QString, QSizeF> m_sizes;
    QHash<QString, QSet<int>> m_made;
    QHash<QString, int> m_generations;
    QSet<QString> m_inFlight;
    QHash<QString, int> m_waiting;
    QSet<QString> m_downloading;
    QSet<QString> m_failed;
    QHash<QString, QDateTime> m_modified;
    Change m_pending;
    bool m_isDeliveryArmed = false;
    bool m_isRetryArmed = false;
    int m_retryStep = 0;
    bool m_isClosed = false;
    int m_jobsStarted = 0;
};
