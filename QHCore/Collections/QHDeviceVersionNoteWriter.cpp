/*
 * Decides when this installation's version note is due and writes it without blocking the main
 * thread. Settling starts a single-shot timer; when it fires, a chain of checks may hand the file
 * write to the thread pool, and the result is queued back to the main thread to be recorded. The
 * user defaults hold the device id and a map from collection id to the last written stamp, which
 * is how repeated writes are avoided. A flag allows one write at a time.
 */
#include "QHDeviceVersionNoteWriter.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>

QHDeviceVersionNoteWriter &QHDeviceVersionNoteWriter::shared()
{
    // Allocated and not deleted, so no destructor runs during static destruction, when the
    // application object may already be gone.
    static QHDeviceVersionNoteWriter *writer = new QHDeviceVersionNoteWriter;
    return *writer;
}

QHDeviceVersionNoteWriter::QHDeviceVersionNoteWriter(QObject *parent)
    : QObject(parent)
    , model(machineModel())
    , defaults(&QHUserDefaults::standard())
{
}

QString QHDeviceVersionNoteWriter::machineModel()
{
    QFile product(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
    if (product.open(QIODevice::ReadOnly)) {
        // Trimming removes the line break that ends the system file's value; a name left empty
        // falls through to the host name.
        const QString name = QString::fromUtf8(product.read(256)).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QSysInfo::machineHostName();
}

QUuid QHDeviceVersionNoteWriter::deviceID()
{
    if (const auto stored = defaults->stringForKey(deviceKey)) {
        const QUuid id = QUuid::fromString(*stored);
        if (!id.isNull())
            return id;
    }
    // Reached when nothing is stored or the stored text doesn't parse. The new id is saved at
    // once, since a changing id would give this install a new file name each time.
    const QUuid id = QUuid::createUuid();
    defaults->setString(deviceKey, id.toString(QUuid::WithoutBraces).toUpper());
    return id;
}

QHDeviceVersionNote QHDeviceVersionNoteWriter::currentNote(const QDateTime &today)
{
    // The values are positional and must follow the member order of QHDeviceVersionNote; the empty
    // string is the build.
    return QHDeviceVersionNote { deviceID(), platformName, model, QCoreApplication::applicationVersion(), QString(),
        QHDeviceVersionNote::propertiesFormatCurrent, QHDateOnly::local().string(today),
        QHDeviceVersionNote::aboutText() };
}

void QHDeviceVersionNoteWriter::appSettled()
{
    // Dropping the old timer makes the quiet time start again from zero. quietTime is read here,
    // so changing it later doesn't affect a running timer; 10.0 gives 10000 milliseconds.
    delete m_timer;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(static_cast<int>(quietTime * 1000));
    connect(m_timer, &QTimer::timeout, this, &QHDeviceVersionNoteWriter::writeCheck);
    m_timer->start();
}

void QHDeviceVersionNoteWriter::appBusy()
{
    delete m_timer;
    m_timer = nullptr;
}

QJsonObject QHDeviceVersionNoteWriter::writtenMap() const
{
    const std::optional<QJsonValue> stored = defaults->object(writtenKey);
    if (!stored || !stored->isObject())
        return {};
    const QJsonObject map = stored->toObject();
    // One value that isn't a string discards the whole map, which at worst leads to notes being
    // written again.
    for (auto it = map.begin(); it != map.end(); ++it)
        if (!it->isString())
            return {};
    return map;
}

void QHDeviceVersionNoteWriter::writeCheck()
{
    if (m_timer) {
        // This runs inside the timer's own timeout signal, so deletion is put off until control
        // returns to the event loop. Clearing the pointer keeps appSettled and appBusy from
        // deleting it a second time.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_isWriting)
        return;
    if (isSettled && !isSettled())
        return;
    QHCollectionStore &collections = QHCollectionStore::shared();
    if (!collections.isActiveCollectionWritable())
        return;
    const std::optional<QHCollectionRecord> active = collections.activeCollection();
    if (!active)
        return;
    const QString root = active->path;
    const QString key = active->id.toString(QUuid::WithoutBraces).toUpper();

    const QHDeviceVersionNote note = currentNote(QDateTime::currentDateTimeUtc());
    const QString stamp = note.writtenStamp();
    if (writtenMap().value(key).toString() == stamp)
        return;

    m_isWriting = true;
    QPointer<QHDeviceVersionNoteWriter> self(this);
    // The worker uses copies of the note and path and doesn't touch the writer. The QPointer is
    // tested back on the main thread, and the call goes to the application object because the
    // writer may be gone by then.
    QThreadPool::globalInstance()->start([self, note, root, key, stamp] {
        const bool succeeded = QHDeviceVersionNote::write(note, root);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, succeeded, key, stamp] {
                if (self)
                    self->completeWrite(succeeded, key, stamp);
            },
            Qt::QueuedConnection);
    });
}

void QHDeviceVersionNoteWriter::completeWrite(bool succeeded, const QString &collectionKey, const QString &stamp)
{
    m_isWriting = false;
    if (succeeded) {
        // The map is read afresh so that other collections' entries survive. After a failure it
        // stays unchanged, so the next quiet time tries again.
        QJsonObject map = writtenMap();
        map.insert(collectionKey, stamp);
        defaults->setObject(writtenKey, map);
    }
    emit writeFinished(succeeded);
}
