/*
 * Maps template ids to files in the active collection's template folder and reads, lists, writes
 * and deletes them. The folder is worked out anew on each call and nothing is cached, so a switch
 * of the active collection takes effect at the next call. Loading goes through one reader, which
 * turns an unreadable or undecodable file into no template. Saving and removing change the disk
 * first and post the change notice afterwards, so observers that reload find the new state.
 */
#include "QHTemplateStore.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHUuidText.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

QHTemplateStore &QHTemplateStore::shared()
{
    static QHTemplateStore store;
    return store;
}

QString QHTemplateStore::directory() const
{
    return QHCollectionPath::activeDocumentsDirectory() + QStringLiteral("/.templates");
}

QString QHTemplateStore::fileURL(const QUuid &id) const
{
    return directory() + u'/' + QHUuidText::canonical(id) + QStringLiteral(".json");
}

std::optional<QHTemplate> QHTemplateStore::read(const QString &path)
{
    // Every file of a Linux collection is on the disk, so there is no download to wait for.
    QFile file(path);
    // A file that cannot be opened gives none without a message; only content that fails to decode
    // is reported below.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    std::optional<QHTemplate> result;
    // Invalid JSON, a top level that is not an object, and an object the template type rejects all
    // end in the same empty result.
    if (error.error == QJsonParseError::NoError && document.isObject())
        result = QHTemplate::fromJson(document.object());
    if (!result) {
        const QByteArray line
            = "⚠️ QHTemplateStore: Cannot decode template at " + QFileInfo(path).fileName().toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
    return result;
}

std::optional<QHTemplate> QHTemplateStore::load(const QUuid &id) const
{
    return read(fileURL(id));
}

QList<QHTemplate> QHTemplateStore::loadAll() const
{
    return loadAll(directory());
}

QList<QHTemplate> QHTemplateStore::loadAll(const QString &folder)
{
    QList<QHTemplate> templates;
    const QDir dir(folder);
    if (!dir.exists())
        return templates;
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // The suffix is what follows the last dot and is compared case-sensitively, so "a.b.json"
        // is read and "a.JSON" is skipped.
        if (entry.suffix() != QStringLiteral("json") || entry.isDir())
            continue;
        // One bad file is left out and the rest of the list still loads.
        if (std::optional<QHTemplate> loaded = read(entry.absoluteFilePath()))
            templates.append(*loaded);
    }
    QCollator collator { QLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(templates.begin(), templates.end(),
        [&collator](const QHTemplate &a, const QHTemplate &b) { return collator.compare(a.name, b.name) < 0; });
    return templates;
}

QByteArray QHTemplateStore::encode(const QHTemplate &noteTemplate)
{
    // A JSON object keeps its members sorted by key, so the indented form is already in key order.
    return QJsonDocument(noteTemplate.toJson()).toJson(QJsonDocument::Indented);
}

void QHTemplateStore::save(const QHTemplate &noteTemplate) const
{
    // The folder has to exist before the write, since a collection without templates may not have
    // one yet.
    QDir().mkpath(directory());
    // Replaced as a whole: a template being rewritten is never seen half written.
    QHFileWrite::atomically(encode(noteTemplate), fileURL(noteTemplate.id));
    QHNotificationCenter::defaultCenter().post(qhTemplatesChanged);
}

void QHTemplateStore::remove(const QUuid &id) const
{
    // errno is read straight after the failed call, before other calls can overwrite it.
    if (::unlink(QFile::encodeName(fileURL(id)).constData()) != 0)
        throw QHSystemError::fromErrno(errno);
    QHNotificationCenter::defaultCenter().post(qhTemplatesChanged);
}
