/*
 * Translates the project words between a JSON object and a snapshot, and guards the file that
 * holds them. encode and decode work on bytes alone; load and change put the disk around them.
 * Both make sure the file can be read now before they open it, but they fail differently: load
 * answers none, while change throws, so that words it could not read are not replaced by new ones.
 */
#include "QHProjectTermsFile.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHRegularFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString configFolder()
{
    return QHCollectionPath::activeDocumentsDirectory() + QStringLiteral("/.config");
}

QString unreadable()
{
    return QStringLiteral("Quillhive can't read this collection's project words, so it won't change them.");
}

// A missing key counts as an empty list, since encode leaves an empty list out. A value of another
// kind, JSON null included, or one item that is not a string fails the whole decode, so that a
// later change cannot write the list back with items lost.
std::optional<QStringList> words(const QJsonValue &value)
{
    if (value.isUndefined())
        return QStringList();
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

} // namespace

QString QHProjectTermsFile::fileURL()
{
    return configFolder() + QStringLiteral("/terminology.json");
}

QByteArray QHProjectTermsFile::encode(const QHProjectTermsSnapshot &terms)
{
    QJsonObject object;
    object.insert(QStringLiteral("singular"), terms.singular);
    object.insert(QStringLiteral("plural"), terms.plural);
    if (!terms.previousSingulars.isEmpty())
        object.insert(QStringLiteral("previousSingulars"), QJsonArray::fromStringList(terms.previousSingulars));
    if (!terms.previousPlurals.isEmpty())
        object.insert(QStringLiteral("previousPlurals"), QJsonArray::fromStringList(terms.previousPlurals));
    return QHJsonText::pretty(object);
}

std::optional<QHProjectTermsSnapshot> QHProjectTermsFile::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue singular = object.value(QStringLiteral("singular"));
    const QJsonValue plural = object.value(QStringLiteral("plural"));
    const std::optional<QStringList> singulars = words(object.value(QStringLiteral("previousSingulars")));
    const std::optional<QStringList> plurals = words(object.value(QStringLiteral("previousPlurals")));
    // The two current words have no default: a missing key reads as undefined, which is not a
    // string, and the file then counts as undecodable.
    if (!singular.isString() || !plural.isString() || !singulars || !plurals)
        return std::nullopt;
    return QHProjectTermsSnapshot(singular.toString(), plural.toString(), *singulars, *plurals);
}

std::optional<QHProjectTermsSnapshot> QHProjectTermsFile::load()
{
    const QString path = fileURL();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    // A file can exist and still not be ready to read. load asks for its download and returns at
    // once, so only a later call can find the words.
    if (!QHFileAvailability::isSafeToReadNow(path)) {
        QHFileAvailability::startDownloading(path);
        return std::nullopt;
    }
    try {
        return decode(QHRegularFile::readAll(path));
    } catch (const QHSystemError &) {
        return std::nullopt;
    }
}

void QHProjectTermsFile::change(
    const std::function<std::optional<QHProjectTermsSnapshot>(const std::optional<QHProjectTermsSnapshot> &)> &next)
{
    const QString path = fileURL();
    QHNoteFileService::ensureCollectionWritable(path);
    const std::optional<QHSystemError> refused = QHFileCoordinator::coordinateWriting(path, [&](const QString &) {
        std::optional<QHProjectTermsSnapshot> stored;
        // Tells a collection without a file, where next receives none and can supply the first
        // words, from a file that is at its place but cannot be read yet. Taking the second for
        // the first would overwrite stored words.
        if (QFileInfo::exists(path) || QHFileAvailability::isAtItsPlace(path)) {
            if (!QFileInfo::exists(path) || !QHFileAvailability::isSafeToReadNow(path)) {
                QHFileAvailability::startDownloading(path);
                throw QHProjectTermsError(unreadable());
            }
            try {
                stored = decode(QHRegularFile::readAll(path));
            } catch (const QHSystemError &) {
            }
            // A failed read and a failed decode both arrive here with nothing stored, which is why
            // the catch above can stay empty.
            if (!stored)
                throw QHProjectTermsError(unreadable());
        }
        // next sees the words as just read inside the coordinated write. When it returns none, the
        // change ends without a write and without an error.
        const std::optional<QHProjectTermsSnapshot> words = next(stored);
        if (!words)
            return;
        const QByteArray bytes = encode(*words);
        QHHiddenDirReconciler::ensureDirectoryExists(configFolder());
        QHFileWrite::atomically(bytes, path);
    });
    // The coordination hands back its own refusal as a value, so it is thrown here to reach the
    // caller as an exception.
    if (refused)
        throw *refused;
}
