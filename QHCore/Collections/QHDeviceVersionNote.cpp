#include "QHDeviceVersionNote.h"

#include "QHCore/Collections/QHCalendar.h"
#include "QHCore/Collections/QHDateOnly.h"
#include "QHCore/NoteFiles/QHFileWrite.h"
#include "QHPlatform/QHFileCoordinator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kConfigFolder = QStringLiteral(".config");

std::optional<QString> stringMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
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
    return QStringLiteral("device-") + device.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
}

QString QHDeviceVersionNote::writtenStamp() const
{
    return QStringList { lastUsed, appVersion, build, QString::number(propertiesFormat) }.join(QLatin1Char('|'));
}

QByteArray QHDeviceVersionNote::encoded() const
{
    QJsonObject object;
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
    const QJsonObject object = document.object();

    const auto appVersion = stringMember(object, QStringLiteral("appVersion"));
    const auto build = stringMember(object, QStringLiteral("build"));
    const auto deviceText = stringMember(object, QStringLiteral("device"));
    const auto lastUsed = stringMember(object, QStringLiteral("lastUsed"));
    const auto model = stringMember(object, QStringLiteral("model"));
    const auto platform = stringMember(object, QStringLiteral("platform"));
    const QJsonValue format = object.value(QStringLiteral("propertiesFormat"));
    if (!appVersion || !build || !deviceText || !lastUsed || !model || !platform || !format.isDouble())
        return std::nullopt;
    const double formatNumber = format.toDouble();
    if (formatNumber != static_cast<double>(static_cast<int>(formatNumber)))
        return std::nullopt;
    const QUuid device = QUuid::fromString(*deviceText);
    if (device.isNull())
        return std::nullopt;

    std::optional<QString> about;
    const QJsonValue aboutValue = object.value(QStringLiteral("about"));
    if (aboutValue.isString())
        about = aboutValue.toString();
    else if (!aboutValue.isUndefined() && !aboutValue.isNull())
        return std::nullopt;

    return QHDeviceVersionNote { device, *platform, *model, *appVersion, *build, static_cast<int>(formatNumber),
        *lastUsed, about };
}

bool QHDeviceVersionNote::write(const QHDeviceVersionNote &note, const QString &toCollection)
{
    const QDir root(toCollection);
    // Only ".config" is made: a collection folder that is missing (an unmounted drive) stays so.
    if (!root.exists() || !(root.exists(kConfigFolder) || root.mkdir(kConfigFolder)))
        return false;
    const QString folder = root.filePath(kConfigFolder);
    if (!QFileInfo(folder).isDir())
        return false;

    const QByteArray bytes = note.encoded();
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
    names.sort();
    QList<QHDeviceVersionNote> notes;
    for (const QString &name : std::as_const(names)) {
        if (!name.startsWith(QStringLiteral("device-")) || !name.endsWith(QStringLiteral(".json")))
            continue;
        // Every file of a collection on this system is on the disk, so each is read at once.
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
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
    const QString cutoffDay = QHDateOnly::local().string(cutoff.isValid() ? calendar.startOfDay(cutoff) : today);
    QList<QHDeviceVersionNote> behind;
    for (const QHDeviceVersionNote &note : notes) {
        if (note.propertiesFormat >= needing)
            continue;
        const bool readable = QHDateOnly::local().date(note.lastUsed).has_value();
        if (!readable || note.lastUsed >= cutoffDay)
            behind.append(note);
    }
    return behind;
}

size_t qHash(const QHDeviceVersionNote &note, size_t seed)
{
    return qHashMulti(seed, note.device, note.platform, note.model, note.appVersion, note.build, note.propertiesFormat,
        note.lastUsed, note.about.value_or(QString()), note.about.has_value());
}
