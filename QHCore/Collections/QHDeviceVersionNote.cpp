/*
 * Converts a device's version note to and from JSON, stores it in the collection's config folder,
 * and finds devices still on an older properties format. A note goes out through encoding and a
 * coordinated atomic write; it comes back through a folder scan that decodes each matching file
 * and skips what it can't read. The list from that scan is what the search for lagging devices
 * works on. No state is kept between calls, so callers decide when a rewrite is due by comparing
 * stamps.
 */
#include "QHDeviceVersionNote.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHJsonFields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kConfigFolder = QStringLiteral(".config");

// Any form QUuid reads (with or without braces), not only the upper-case one this file writes.
std::optional<QUuid> deviceId(const QString &text)
{
    // Text that doesn't parse becomes the null UUID, and so does a UUID of all zeros, so decode
    // refuses both.
    const QUuid device = QUuid::fromString(text);
    return device.isNull() ? std::nullopt : std::optional(device);
}

} // namespace

const QString &QHDeviceVersionNote::aboutText()
{
    static const QString text = QStringLiteral(
        "Quillhive keeps this file so your devices can tell which version each one runs. The id is a random one "
        "Quillhive made for this install, not your device's ID. The file stays in your collection and is never sent "
        "anywhere.");
    return text;
}

QString QHDeviceVersionNote::fileName(const QUuid &device)
{
    // The name depends on the device alone, so a later write replaces that device's file instead
    // of adding another. readAll finds files by this prefix and suffix; change them together.
    return QStringLiteral("device-") + device.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
}

QString QHDeviceVersionNote::writtenStamp() const
{
    // Platform, model and about are left out, so a change in those alone doesn't cause a rewrite.
    // With version 2.4, an empty build and format 1 the stamp is the day followed by "|2.4||1".
    return QStringList { lastUsed, appVersion, build, QString::number(propertiesFormat) }.join(QLatin1Char('|'));
}

QByteArray QHDeviceVersionNote::encoded() const
{
    QJsonObject object;
    // An absent text leaves the key out altogether, and decode then gives back an absent one.
    if (about)
        object.insert(QStringLiteral("about"), *about);
    object.insert(QStringLiteral("appVersion"), appVersion);
    object.insert(QStringLiteral("build"), build);
    object.insert(QStringLiteral("device"), device.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("lastUsed"), lastUsed);
    object.insert(QStringLiteral("model"), model);
    object.insert(QStringLiteral("platform"), platform);
    object.insert(QStringLiteral("propertiesFormat"), propertiesFormat);
    // QJsonObject keeps its keys sorted, and the indented form puts each member on its own line.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<QHDeviceVersionNote> QHDeviceVersionNote::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHJsonFields read(document.object());
    // The fields are all read before ok() is asked, so a half-filled note can exist here but isn't
    // returned. The limits given for propertiesFormat are those of int, so a number within them
    // survives the cast.
    QHDeviceVersionNote note {
        .device = read.string("device", deviceId),
        .platform = read.string("platform"),
        .model = read.string("model"),
        .appVersion = read.string("appVersion"),
        .build = read.string("build"),
        .propertiesFormat = static_cast<int>(
            read.integer("propertiesFormat", std::numeric_limits<int>::min(), std::numeric_limits<int>::max())),
        .lastUsed = read.string("lastUsed"),
        .about = read.optionalString("about"),
    };
    if (!read.ok())
        return std::nullopt;
    return note;
}

bool QHDeviceVersionNote::write(const QHDeviceVersionNote &note, const QString &toCollection)
{
    const QDir root(toCollection);
    // Only ".config" is made: a collection folder that is missing (an unmounted drive) stays so.
    if (!root.exists() || !(root.exists(kConfigFolder) || root.mkdir(kConfigFolder)))
        return false;
    const QString folder = root.filePath(kConfigFolder);
    // The existence test above also passes for a plain file called ".config"; this one stops
    // before a path is built beneath it.
    if (!QFileInfo(folder).isDir())
        return false;

    const QByteArray bytes = note.encoded();
    // Starts as false so that a closure that isn't run counts as a failed write. The closure sets
    // it by reference and catches QHError itself, so that error doesn't pass through the
    // coordinator.
    bool written = false;
    const auto failure
        = QHFileCoordinator::coordinateWriting(QDir(folder).filePath(fileName(note.device)), [&](const QString &path) {
              try {
                  QHFileWrite::atomically(bytes, path);
                  written = true;
              } catch (const QHError &) {
                  written = false;
              }
          });
    return written && !failure;
}

QList<QHDeviceVersionNote> QHDeviceVersionNote::readAll(const QString &inCollection)
{
    const QDir folder(QDir(inCollection).filePath(kConfigFolder));
    if (!folder.exists())
        return {};
    QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // This sort compares code units, so the order doesn't depend on locale or on how QDir sorted
    // the entries.
    names.sort();
    QList<QHDeviceVersionNote> notes;
    for (const QString &name : std::as_const(names)) {
        if (!name.startsWith(QStringLiteral("device-")) || !name.endsWith(QStringLiteral(".json")))
            continue;
        // Every file of a collection on this system is on the disk, so each is read at once.
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The device is taken from the content and not checked against the file name. A file that
        // doesn't decode is passed over without hiding the others.
        if (auto note = decode(file.readAll()))
            notes.append(*note);
    }
    return notes;
}

QList<QHDeviceVersionNote> QHDeviceVersionNote::devicesBehind(
    const QList<QHDeviceVersionNote> &notes, int needing, const QDateTime &today, int withinDays)
{
    const QHCalendar calendar = QHCalendar::current();
    const QDate cutoff = calendar.day(today).addDays(-withinDays);
    // Days written as "yyyy-MM-dd" sort as text in date order, so plain string comparison is
    // enough below. If the subtraction leaves the valid date range, today becomes the cutoff.
    const QString cutoffDay = QHDateOnly::local().string(cutoff.isValid() ? calendar.startOfDay(cutoff) : today);
    QList<QHDeviceVersionNote> behind;
    for (const QHDeviceVersionNote &note : notes) {
        if (note.propertiesFormat >= needing)
            continue;
        const bool readable = QHDateOnly::local().date(note.lastUsed).has_value();
        // The cutoff day itself counts: with 30 days and today the 31st, the cutoff is the 1st, so
        // a note last used on the 1st is kept and one from the day before is dropped. An
        // unreadable day can't be compared, so its device is reported rather than missed.
        if (!readable || note.lastUsed >= cutoffDay)
            behind.append(note);
    }
    return behind;
}

size_t qHash(const QHDeviceVersionNote &note, size_t seed)
{
    // Covers the same fields as operator==, so equal notes hash alike. Whether about is present is
    // hashed separately, because value_or makes an absent text look like an empty one.
    return qHashMulti(seed, note.device, note.platform, note.model, note.appVersion, note.build, note.propertiesFormat,
        note.lastUsed, note.about.value_or(QString()), note.about.has_value());
}
