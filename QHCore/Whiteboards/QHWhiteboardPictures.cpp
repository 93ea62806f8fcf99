/*
 * Keeps the pictures of a board as bitmaps in a few fixed sizes, decoded in the background and
 * announced in batches. want() queues a job, runJob() reads the file or starts a fetch, store()
 * files the result, and post() and deliver() report it on the delivery queue, after which image()
 * finds it. The lock guards the maps these steps share, and it is released before calling other
 * methods that take it. A generation number for each name makes results from an outdated file
 * recognisable. Queued work holds weak pointers, so a forgotten board is not kept alive by it.
 */
#include "QHCore/Whiteboards/QHWhiteboardPictures.h"

#include "QHCore/Drawings/QHDrawingTheme.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/Rendering/QHRemoteImageFetch.h"
#include "QHCore/Whiteboards/QHWhiteboardPictureDecoding.h"

#include <QBuffer>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

namespace Decoding = QHWhiteboardPictureDecoding;

// The delays of download retries, the last one repeated, and how many there are at most before a
// refresh.
constexpr double downloadRetryDelays[] = { 2, 4, 8, 15, 30 };
// The delays add up to 2 + 4 + 8 + 15 and then 16 times 30, or 509 seconds of waiting, before
// retries stop.
constexpr int downloadRetryLimit = 20;

// The longest side as a whole number; no limit while the size is not known.
int longestSide(const std::optional<QSizeF> &size)
{
    // The caller takes the minimum of this and the bucket, so an unknown size leaves the bucket as
    // the limit.
    if (!size)
        return std::numeric_limits<int>::max();
    return int(std::max(size->width(), size->height()));
}

// The decode queue all boards share, at most three decodes at a time. Never deleted: a cache may
// end on one of its threads, and work still queued at exit finds it there.
QThreadPool &decodeQueue()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("com.quillhive.whiteboard-pictures"));
        made->setMaxThreadCount(3);
        return made;
    }();
    return *pool;
}

// Bytes held in memory, with the padding of the lines. A missing dark variant is a null image and
// adds nothing.
qint64 costOf(const QImage &image)
{
    return image.isNull() ? 0 : qint64(image.bytesPerLine()) * image.height();
}

} // namespace

// Built in two steps because weak_from_this() yields nothing inside a constructor; start() needs
// the shared pointer to exist.
std::shared_ptr<QHWhiteboardPictures> QHWhiteboardPictures::create(Options options)
{
    std::shared_ptr<QHWhiteboardPictures> pictures(new QHWhiteboardPictures(std::move(options)));
    pictures->start();
    return pictures;
}

QHWhiteboardPictures::QHWhiteboardPictures(Options options)
    : m_options(std::move(options))
{
    if (!m_options.fetchRemote)
        m_options.fetchRemote = &QHRemoteImageFetch::data;
    // Without a say from the owner, remote pictures are not fetched.
    if (!m_options.allowsRemote)
        m_options.allowsRemote = [] { return false; };
    // Copied so that the presence's lookup does not reach back into this object.
    const auto resolve = m_options.resolve;
    m_presence = std::make_unique<QHAttachmentPresence<int>>(
        [resolve](const QString &name, const int &) { return resolve ? resolve(name) : std::nullopt; },
        m_options.deliveryQueue, QHWorkQueue::serial(), m_options.presenceRetryIntervals, 300);
}

void QHWhiteboardPictures::start()
{
    // The presence belongs to this object; a strong pointer in its handler would form a cycle and
    // keep both alive.
    const std::weak_ptr<QHWhiteboardPictures> weak = weak_from_this();
    m_presence->setChangeHandler([weak](const QSet<QString> &names) {
        if (const auto live = weak.lock())
            live->presenceChanged(names);
    });
}

QHWhiteboardPictures::~QHWhiteboardPictures()
{
    close();
}

// The first bucket that covers the pixels, which relies on the buckets being in ascending order.
// Anything beyond the largest gets the largest.
int QHWhiteboardPictures::bucket(qreal pixels)
{
    for (int size : buckets)
        if (pixels <= size)
            return size;
    return buckets[std::size(buckets) - 1];
}

// The name comes last, after two plain numbers, so spaces in it cause no confusion: generation 2,
// bucket 512 and "a b.png" give "2 512 a b.png".
QString QHWhiteboardPictures::jobKey(int generation, int bucket, const QString &name)
{
    return QString::number(generation) + QLatin1Char(' ') + QString::number(bucket) + QLatin1Char(' ') + name;
}

std::optional<QSize> QHWhiteboardPictures::size(const QString &name) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_sizes.constFind(name);
    if (it == m_sizes.cend())
        return std::nullopt;
    // Rounds to whole numbers, so 595.3 x 841.9 is given as 595 x 842.
    return it->toSize();
}

// Under the lock.
bool QHWhiteboardPictures::hasSufficientBitmap(const QString &name, int bucket) const
{
    const auto made = m_made.constFind(name);
    if (made == m_made.cend())
        return false;
    const auto known = m_sizes.constFind(name);
    // A decoded bitmap is never larger than its picture, so more than the picture's own length is
    // not asked for: with a longest side of 800 and a wanted bucket of 2048, one made for 1024
    // suffices.
    const int threshold
        = std::min(bucket, longestSide(known == m_sizes.cend() ? std::nullopt : std::optional(*known)));
    const int generation = m_generations.value(name, 0);
    // The record of sizes made outlives the bitmaps, which the cache may have evicted, so both are
    // asked.
    for (int size : *made)
        if (size >= threshold && m_cache.contains(jobKey(generation, size, name)))
            return true;
    return false;
}

// Returns at once and gives no result; the bitmap is announced later. A name that failed is
// refused until its file goes missing or is seen to have changed.
void QHWhiteboardPictures::want(const QString &name, qreal pixels)
{
    const int wanted = bucket(pixels);
    Job job;
    {
        QMutexLocker lock(&m_lock);
        if (m_isClosed || m_failed.contains(name) || hasSufficientBitmap(name, wanted))
            return;
        const int generation = m_generations.value(name, 0);
        // Recorded before the check for a running job, and only ever raised, so that retries and
        // presence reports ask for the largest size still owed.
        m_waiting[name] = std::max(m_waiting.value(name, 0), wanted);
        const QString key = jobKey(generation, wanted, name);
        if (m_inFlight.contains(key))
            return;
        // Checked and inserted under one lock, so two threads asking for the same size start one
        // job.
        m_inFlight.insert(key);
        ++m_jobsStarted;
        job = Job { name, wanted, key, generation };
    }
    const std::weak_ptr<QHWhiteboardPictures> weak = weak_from_this();
    decodeQueue().start([weak, job] {
        if (const auto live = weak.lock())
            live->runJob(job);
    });
}

// Walks the cached sizes upwards and stops at the first that covers the request. With 256 and 1024
// cached, a request for 512 gets 1024, and so does one for 2048, as the best there is. A null
// image means that nothing is cached yet. The result shares its pixels and stays valid after the
// cache drops its entry.
QImage QHWhiteboardPictures::image(const QString &name, qreal pixels, bool dark) const
{
    const int wanted = bucket(pixels);
    QMutexLocker lock(&m_lock);
    QList<int> sizes = m_made.value(name).values();
    std::sort(sizes.begin(), sizes.end());
    const int generation = m_generations.value(name, 0);
    QImage chosen;
    for (int size : sizes) {
        const Bitmap *entry = m_cache.object(jobKey(generation, size, name));
        if (!entry)
            continue;
        // A picture without a dark variant shows its ordinary bitmap in dark mode as well.
        chosen = dark && !entry->dark.isNull() ? entry->dark : entry->image;
        if (size >= wanted)
            break;
    }
    return chosen;
}

void QHWhiteboardPictures::setOnChange(std::function<void(const Change &)> handler)
{
    QMutexLocker lock(&m_lock);
    // Changes still pending go to whichever handler is set when they are delivered.
    m_changeHandler = std::move(handler);
}

std::optional<QUrl> QHWhiteboardPictures::resolve(const QString &name) const
{
    return m_options.resolve ? m_options.resolve(name) : std::nullopt;
}

// Reads on the calling thread and records nothing. A file that cannot be read right now gives
// none, and no download is started for it.
std::optional<QSizeF> QHWhiteboardPictures::measure(const QString &name) const
{
    const std::optional<QUrl> url = resolve(name);
    if (!url || !url->isLocalFile())
        return std::nullopt;
    const QString path = url->toLocalFile();
    if (!QHFileAvailability::isSafeToReadNow(path))
        return std::nullopt;
    return Decoding::naturalSize(path);
}

// Runs on a decode thread. Each way out takes the job's key from m_inFlight, here or in store(); a
// key left behind would make want() ignore that size.
void QHWhiteboardPictures::runJob(const Job &job)
{
    {
        // Jobs queued before close() end here without reading anything.
        QMutexLocker lock(&m_lock);
        if (m_isClosed) {
            m_inFlight.remove(job.key);
            return;
        }
    }
    if (QHRemoteImageFetch::isRemote(job.name)) {
        if (!m_options.allowsRemote()) {
            // Neither fetched nor failed: the next refresh asks again.
            QMutexLocker lock(&m_lock);
            m_inFlight.remove(job.key);
            return;
        }
        fetchRemote(job);
        return;
    }
    // The name stays in m_waiting when the file is absent, which is how presenceChanged() knows
    // what size to ask for again.
    const auto answer = m_presence->answer(job.name, 0);
    if (!answer.isPresent() || !answer.url().isLocalFile()) {
        // The presence reports the name once its file is found.
        QMutexLocker lock(&m_lock);
        m_inFlight.remove(job.key);
        return;
    }
    const QString path = answer.url().toLocalFile();
    if (!QHFileAvailability::isSafeToReadNow(path)) {
        QHFileAvailability::startDownloading(path);
        {
            QMutexLocker lock(&m_lock);
            // Marked before the retry is armed, since armRetry() does nothing while no name is
            // downloading. It takes the lock itself, so it is called after the block.
            m_downloading.insert(job.name);
            m_inFlight.remove(job.key);
        }
        armRetry();
        return;
    }
    if (m_options.beforeDecode)
        m_options.beforeDecode(job.name);
    // Taken before decoding: if the file changes meanwhile, the older date is kept and
    // findChangedFiles() notices the difference.
    const std::optional<QDateTime> modified = Decoding::modificationDate(path);
    std::optional<Decoding::Decoded> decoded;
    QImage dark;
    if (QFileInfo(path).suffix().toLower() == QLatin1String("pdf")) {
        decoded = Decoding::firstPage(path, job.bucket);
    } else {
        decoded = Decoding::thumbnail(path, job.bucket);
        if (decoded && QHDrawingTheme::darkens(path))
            dark = QHDrawingTheme::darkened(decoded->image);
    }
    if (!decoded) {
        // A result without an image is how store() learns of a failure.
        store(job, std::nullopt, {}, {}, std::nullopt);
        return;
    }
    store(job, decoded->naturalSize, std::move(decoded->image), std::move(dark), modified);
}

void QHWhiteboardPictures::fetchRemote(const Job &job)
{
    const std::weak_ptr<QHWhiteboardPictures> weak = weak_from_this();
    // The completion may come on a thread of the fetch, so decoding moves to the shared queue. No
    // date is stored, which leaves remote pictures out of the search for changed files.
    m_options.fetchRemote(job.name, [weak, job](std::optional<QByteArray> bytes) {
        const auto live = weak.lock();
        if (!live)
            return;
        decodeQueue().start([weak, job, bytes = std::move(bytes)] {
            const auto again = weak.lock();
            if (!again)
                return;
            std::optional<Decoding::Decoded> decoded;
            if (bytes) {
                // The buffer only points at these bytes, so they must outlive it.
                QByteArray data = *bytes;
                QBuffer buffer(&data);
                if (buffer.open(QIODevice::ReadOnly))
                    decoded = Decoding::thumbnail(buffer, job.bucket);
            }
            if (decoded)
                again->store(job, decoded->naturalSize, std::move(decoded->image), {}, std::nullopt);
            else
                again->store(job, std::nullopt, {}, {}, std::nullopt);
        });
    });
}

void QHWhiteboardPictures::store(const Job &job, std::optional<QSizeF> naturalSize, QImage image, QImage dark,
    std::optional<QDateTime> modified)
{
    QSet<QString> sizes;
    QSet<QString> bitmaps;
    {
        QMutexLocker lock(&m_lock);
        m_inFlight.remove(job.key);
        // The file went missing or changed while this job ran; its result belongs to the old
        // generation and is dropped without marking the name as failed.
        if (m_isClosed || m_generations.value(job.name, 0) != job.generation)
            return;
        if (image.isNull() || !naturalSize) {
            // Also ends the waiting and the download retries, so that a broken file is not decoded
            // over and over.
            m_failed.insert(job.name);
            m_waiting.remove(job.name);
            m_downloading.remove(job.name);
            return;
        }
        // The first bitmap or a different size is reported as a size change, which may alter the
        // layout; a known size reports just a new bitmap.
        const auto known = m_sizes.constFind(job.name);
        if (known != m_sizes.cend() && *known == *naturalSize)
            bitmaps.insert(job.name);
        else
            sizes.insert(job.name);
        m_sizes.insert(job.name, *naturalSize);
        m_made[job.name].insert(job.bucket);
        // Only a job at least as large as the request settles it: with 1024 waiting, a finished
        // 512 leaves it open.
        const auto waiting = m_waiting.constFind(job.name);
        if (waiting != m_waiting.cend() && job.bucket >= *waiting)
            m_waiting.remove(job.name);
        m_downloading.remove(job.name);
        if (modified)
            m_modified.insert(job.name, *modified);
        // Worked out before the images are moved away. The cache owns the new entry and may drop
        // it at once if it costs more than the cache holds.
        const qint64 cost = costOf(image) + costOf(dark);
        m_cache.insert(job.key, new Bitmap { std::move(image), std::move(dark) }, cost);
    }
    post(sizes, bitmaps);
}

// Gathers changes until the delivery queue gets to them. While a delivery is armed, further names
// just join the pending sets and go out with it.
void QHWhiteboardPictures::post(const QSet<QString> &sizes, const QSet<QString> &bitmaps)
{
    if (sizes.isEmpty() && bitmaps.isEmpty())
        return;
    {
        QMutexLocker lock(&m_lock);
        m_pending.sizes.unite(sizes);
        m_pending.bitmaps.unite(bitmaps);
        if (m_isDeliveryArmed)
            return;
        m_isDeliveryArmed = true;
    }
    const std::weak_ptr<QHWhiteboardPictures> weak = weak_from_this();
    m_options.deliveryQueue.async([weak] {
        if (const auto live = weak.lock())
            live->deliver();
    });
}

void QHWhiteboardPictures::deliver()
{
    Change change;
    std::function<void(const Change &)> handler;
    {
        QMutexLocker lock(&m_lock);
        // Taken and disarmed under the same lock, so a change posted a moment later arms a
        // delivery of its own and is not lost.
        change = std::exchange(m_pending, Change {});
        m_isDeliveryArmed = false;
        handler = m_changeHandler;
    }
    // A size change already covers the new bitmap, so a name is reported in one set only. The
    // handler runs outside the lock and may call want() or image().
    change.bitmaps.subtract(change.sizes);
    if (handler && !change.isEmpty())
        handler(change);
}

void QHWhiteboardPictures::presenceChanged(const QSet<QString> &names)
{
    QSet<QString> sizes;
    QList<std::pair<QString, int>> wanted;
    {
        QMutexLocker lock(&m_lock);
        for (const QString &name : names) {
            // Asked outside the lock would race with a newer answer; the presence only reads its
            // own map here, without calling back.
            const auto answer = m_presence->answer(name, 0);
            if (answer.kind() == QHAttachmentPresence<int>::Answer::Kind::missing) {
                // Forgets the picture and raises its generation, so that a decode still running
                // for the vanished file cannot bring it back. Names whose size was never known
                // have nothing to withdraw.
                if (m_sizes.remove(name)) {
                    m_made.remove(name);
                    m_generations[name] = m_generations.value(name, 0) + 1;
                    sizes.insert(name);
                }
                // A file that comes back under this name gets a new try.
                m_failed.remove(name);
            } else if (const auto waiting = m_waiting.constFind(name); waiting != m_waiting.cend()) {
                wanted.append({ name, *waiting });
            }
        }
    }
    post(sizes, {});
    // Done after the lock is released, because want() takes it.
    for (const auto &[name, size] : wanted)
        want(name, size);
}

// Keeps at most one timer armed for all downloading names together. The steps 0, 1 and 2 wait 2, 4
// and 8 seconds, and from step 4 on the wait is 30.
void QHWhiteboardPictures::armRetry()
{
    double delay = 0;
    {
        QMutexLocker lock(&m_lock);
        if (m_isRetryArmed || m_isClosed || m_retryStep >= downloadRetryLimit || m_downloading.isEmpty())
            return;
        m_isRetryArmed = true;
        delay = downloadRetryDelays[std::min<int>(m_retryStep, int(std::size(downloadRetryDelays)) - 1)];
        ++m_retryStep;
    }
    const std::weak_ptr<QHWhiteboardPictures> weak = weak_from_this();
    m_options.deliveryQueue.after(delay, [weak] {
        if (const auto live = weak.lock())
            live->fireRetry();
    });
}

void QHWhiteboardPictures::fireRetry()
{
    QList<std::pair<QString, int>> wanted;
    {
        QMutexLocker lock(&m_lock);
        // Cleared before asking again, so that a job which still finds its file not downloaded can
        // arm the next retry.
        m_isRetryArmed = false;
        // Names stay in the set until store() has a result; one that nobody waits for any more is
        // passed over.
        for (const QString &name : std::as_const(m_downloading))
            if (const auto waiting = m_waiting.constFind(name); waiting != m_waiting.cend())
                wanted.append({ name, *waiting });
    }
    for (const auto &[name, size] : wanted)
        want(name, size);
}

// Gives all that is still owed a new chance: presence is checked again, the retry count starts
// over and waiting sizes are asked for anew.
void QHWhiteboardPictures::refresh()
{
    m_presence->recheckAll();
    QHash<QString, int> waiting;
    {
        QMutexLocker lock(&m_lock);
        if (m_isClosed)
            return;
        m_retryStep = 0;
        // A copy, since want() changes m_waiting while the loop runs.
        waiting = m_waiting;
    }
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        want(it.key(), it.value());
    const std::weak_ptr<QHWhiteboardPictures> weak = weak_from_this();
    // The file dates are read on the decode queue, so the caller does not wait for the disk.
    decodeQueue().start([weak] {
        if (const auto live = weak.lock())
            live->findChangedFiles();
    });
}

void QHWhiteboardPictures::findChangedFiles()
{
    QHash<QString, QDateTime> modified;
    {
        QMutexLocker lock(&m_lock);
        // Copied so that the lock is not held while files are looked at.
        modified = m_modified;
    }
    QSet<QString> bitmaps;
    for (auto it = modified.cbegin(); it != modified.cend(); ++it) {
        const auto answer = m_presence->answer(it.key(), 0);
        if (!answer.isPresent() || !answer.url().isLocalFile())
            continue;
        const auto date = Decoding::modificationDate(answer.url().toLocalFile());
        if (!date || *date == it.value())
            continue;
        QMutexLocker lock(&m_lock);
        m_modified.insert(it.key(), *date);
        // The old bitmaps can no longer be found under the new generation, and running jobs of the
        // old one are refused. The known size stays until a new decode replaces it. No decode
        // starts here: the posted name tells the handler, whose next want() starts one.
        m_made.remove(it.key());
        m_generations[it.key()] = m_generations.value(it.key(), 0) + 1;
        m_failed.remove(it.key());
        bitmaps.insert(it.key());
    }
    post({}, bitmaps);
}

// Does not wait for running work: a decode under way finishes, but store() drops its result, and a
// delivery already queued finds no handler. Calling it twice is harmless.
void QHWhiteboardPictures::close()
{
    {
        QMutexLocker lock(&m_lock);
        m_isClosed = true;
        m_changeHandler = nullptr;
    }
}

int QHWhiteboardPictures::jobsStarted() const
{
    QMutexLocker lock(&m_lock);
    // Counts jobs queued by want(), whether or not they produced a bitmap.
    return m_jobsStarted;
}

void QHWhiteboardPictures::waitForDecodes()
{
    // The queue is shared, so this waits for the decodes of other boards too, but not for a remote
    // fetch that has yet to answer. Called from a decode thread it would wait for itself.
    decodeQueue().waitForDone();
}
