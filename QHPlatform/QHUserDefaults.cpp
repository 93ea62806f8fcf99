/*
 * Reads one JSON object from disk at construction, answers typed readings from memory and writes
 * the whole object back after a change. The typed readings go through object(), which prefers
 * stored values to registered fallbacks, and convert what it returns. The setters all end in
 * setObject(), which changes the values and saves under the lock, then emits changed() once the
 * lock is released. A file that exists but could not be read is marked, and save() copies it aside
 * before replacing it.
 */
#include "QHUserDefaults.h"

#include "QHDamagedFile.h"
#include "QHXdgFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(qhDefaultsLog, "com.quillhive.defaults", QtInfoMsg)

// Whole part of a number, held to the range of the result so that a huge value cannot overflow.
qint64 wholePart(double number)
{
    // Converting NaN to an integer is undefined, and a text such as "nan" does read as one.
    if (std::isnan(number))
        return 0;
    // The largest double below 2^63, since the next one up no longer fits a qint64. So 3.9 gives
    // 3, -3.9 gives -3 and 1e300 gives the greatest qint64.
    constexpr double limit = 9.2233720368547748e18;
    if (number >= limit)
        return std::numeric_limits<qint64>::max();
    if (number <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(number);
}

} // namespace

// The store is made once, even when several threads ask first at the same time, and is not
// deleted. It has no parent, because an object with a parent cannot move to another thread.
QHUserDefaults &QHUserDefaults::standard()
{
    static QHUserDefaults *defaults = [] {
        auto *store = new QHUserDefaults(QHXdgFolders::configDirectory() + QStringLiteral("/settings.json"));
        // Observers on the main thread must hear changes made on other threads queued to them,
        // which needs the sender to live where the application does.
        if (QCoreApplication *app = QCoreApplication::instance())
            store->moveToThread(app->thread());
        return store;
    }();
    return *defaults;
}

QHUserDefaults::QHUserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    load();
}

// Runs from the constructor, before another thread can know the store, so it takes no lock. A
// missing file leaves the unreadable mark unset, and the first save simply creates it.
void QHUserDefaults::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(qhDefaultsLog) << "cannot read settings" << m_filePath << file.errorString();
        m_unreadableOnDisk = true;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Well-formed JSON whose root is not an object, such as an array, counts as damaged too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(qhDefaultsLog) << "settings file is damaged, starting from defaults:" << m_filePath
                                 << error.errorString();
        m_unreadableOnDisk = true;
        return;
    }
    m_values = document.object();
}

void QHUserDefaults::save()
{
    // The mark is cleared only after the copy succeeds. Until then changes live in memory alone,
    // and each later change tries the copy again.
    if (m_unreadableOnDisk) {
        const std::optional<QString> copy = QHDamagedFile::keepCopy(m_filePath);
        if (!copy) {
            qCWarning(qhDefaultsLog) << "damaged settings could not be kept aside; not replacing" << m_filePath;
            return;
        }
        qCWarning(qhDefaultsLog) << "damaged settings kept as" << *copy;
        m_unreadableOnDisk = false;
    }
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(m_filePath).path());
    // The text goes to a temporary file that takes the real name in commit(), so a failed write
    // leaves the old settings in place.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented)) < 0
        || !file.commit())
        qCWarning(qhDefaultsLog) << "cannot save settings" << m_filePath << file.errorString();
}

// Takes the lock itself, and the mutex is not recursive, so it must not be called with the lock
// held.
std::optional<QJsonValue> QHUserDefaults::object(const QString &key) const
{
    const QMutexLocker locker(&m_lock);
    if (auto it = m_values.constFind(key); it != m_values.constEnd())
        return *it;
    if (auto it = m_registered.constFind(key); it != m_registered.constEnd())
        return *it;
    return std::nullopt;
}

bool QHUserDefaults::hasStoredValue(const QString &key) const
{
    const QMutexLocker locker(&m_lock);
    return m_values.contains(key);
}

bool QHUserDefaults::boolForKey(const QString &key) const
{
    const std::optional<QJsonValue> value = object(key);
    if (!value)
        return false;
    if (value->isBool())
        return value->toBool();
    if (value->isDouble())
        return value->toDouble() != 0;
    // Text is compared without outer spaces or case: " Yes " is true, "0.0" is a number equal to
    // zero and so false, and "on" is neither and gives false.
    if (value->isString()) {
        const QString text = value->toString().trimmed().toLower();
        bool numeric = false;
        const double number = text.toDouble(&numeric);
        return numeric ? number != 0 : text == u"true" || text == u"yes";
    }
    return false;
}

qint64 QHUserDefaults::integerForKey(const QString &key) const
{
    const std::optional<QJsonValue> value = object(key);
    if (!value)
        return 0;
    if (value->isDouble())
        return wholePart(value->toDouble());
    if (value->isBool())
        return value->toBool() ? 1 : 0;
    // Text that is no number converts to 0, so it cannot be told from a stored zero.
    if (value->isString())
        return wholePart(value->toString().trimmed().toDouble());
    return 0;
}

double QHUserDefaults::doubleForKey(const QString &key) const
{
    const std::optional<QJsonValue> value = object(key);
    if (!value)
        return 0;
    if (value->isDouble())
        return value->toDouble();
    if (value->isBool())
        return value->toBool() ? 1 : 0;
    if (value->isString())
        return value->toString().trimmed().toDouble();
    return 0;
}

std::optional<QString> QHUserDefaults::stringForKey(const QString &key) const
{
    const std::optional<QJsonValue> value = object(key);
    if (!value)
        return std::nullopt;
    if (value->isString())
        return value->toString();
    // Written with the fewest digits that read back as the same double, so 0.1 gives "0.1".
    if (value->isDouble())
        return QString::number(value->toDouble(), 'g', QLocale::FloatingPointShortest);
    return std::nullopt;
}

std::optional<QStringList> QHUserDefaults::stringListForKey(const QString &key) const
{
    const std::optional<QJsonValue> value = object(key);
    if (!value || !value->isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : value->toArray()) {
        // One item of another type rejects the whole list rather than shortening it. An empty
        // array is still a list, not none.
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

std::optional<QByteArray> QHUserDefaults::dataForKey(const QString &key) const
{
    const std::optional<QJsonValue> value = object(key);
    if (!value || !value->isString())
        return std::nullopt;
    // Without the abort option, characters outside the Base64 alphabet would be skipped and
    // damaged text would come back as wrong bytes.
    const auto decoded = QByteArray::fromBase64Encoding(
        value->toString().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QDateTime> QHUserDefaults::dateForKey(const QString &key) const
{
    const std::optional<QJsonValue> value = object(key);
    if (!value || !value->isString())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value->toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    // Text with another offset is brought to UTC: 10:00+02:00 reads as 08:00 UTC.
    return date.toUTC();
}

void QHUserDefaults::setObject(const QString &key, const QJsonValue &value)
{
    {
        // The lock covers the save as well, so that writes from two threads reach the disk in the
        // order of their changes.
        const QMutexLocker locker(&m_lock);
        // After a removal, readings fall back to the registered value, if there is one.
        if (value.isNull() || value.isUndefined())
            m_values.remove(key);
        else
            m_values.insert(key, value);
        save();
    }
    // Emitted after the lock is released, so that a directly connected slot can read or change
    // settings without a deadlock. It comes even when the new value equals the old one.
    emit changed(key);
}

void QHUserDefaults::setStringList(const QString &key, const QStringList &value)
{
    setObject(key, QJsonArray::fromStringList(value));
}

void QHUserDefaults::setData(const QString &key, const QByteArray &value)
{
    setObject(key, QString::fromLatin1(value.toBase64()));
}

void QHUserDefaults::setDate(const QString &key, const QDateTime &value)
{
    // An invalid date has no text that would read back, so it clears the key instead.
    if (!value.isValid()) {
        removeObject(key);
        return;
    }
    setObject(key, value.toUTC().toString(Qt::ISODateWithMs));
}

void QHUserDefaults::removeObject(const QString &key)
{
    setObject(key, QJsonValue(QJsonValue::Null));
}

void QHUserDefaults::registerDefaults(const QJsonObject &defaults)
{
    const QMutexLocker locker(&m_lock);
    // Merges into the earlier fallbacks; a key registered again takes the newer value.
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        m_registered.insert(it.key(), it.value());
}
