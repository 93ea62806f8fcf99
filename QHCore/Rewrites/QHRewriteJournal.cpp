/*
 * Stores a run in two forms: a small JSON file replaced whole whenever the state or the schema
 * digests change, and a list of JSON lines that only grows. The caller takes a path from
 * nextOriginal(), fills it with keep(), then hands the entry to append(), and may replace the note
 * only once append() has returned. After a restart read() rebuilds the journal from the first file
 * and entries() parses the second. Failed writes throw, while unreadable records come back as null
 * or as an empty list.
 */
#include "QHRewriteJournal.h"

#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString runFile = QStringLiteral("run.json");
const QString filesFile = QStringLiteral("files.jsonl");
const QString originalsFolder = QStringLiteral("originals");

// Works for files and folders alike, since a folder can be opened for reading only and fsync
// accepts such a descriptor. Syncing a folder makes the names created or renamed in it last
// through a power loss.
void syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw QHSystemError::fromErrno(errno);
    const int result = ::fsync(fd);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw QHSystemError::fromErrno(error);
}

// None is written as JSON null, so it stays distinct from an empty text when read back.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Null, a missing key and a value of another type all give none; an empty string stays a set
// value.
std::optional<QString> optionalText(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

QJsonObject mapObject(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QMap<QString, QString> objectMap(const QJsonObject &object)
{
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

} // namespace

QString QHRewriteJournal::rewritesFolder()
{
    return QHXdgFolders::applicationDataDirectory() + QStringLiteral("/rewrites");
}

// These names are the stored format that read() compares against, so renaming one changes how
// journals already on disk are understood.
QString QHRewriteJournal::stateName(State state)
{
    switch (state) {
    case State::writing:
        return QStringLiteral("writing");
    case State::puttingBack:
        return QStringLiteral("puttingBack");
    case State::committed:
        return QStringLiteral("committed");
    }
    return {};
}

// run.json is written last, after the schema copy and the empty files.jsonl, because read() takes
// a folder without it for no journal. A run that stops halfway through here therefore leaves
// nothing that could be read as a started one.
std::unique_ptr<QHRewriteJournal> QHRewriteJournal::open(
    const QString &collection, const QString &title, const QString &schemaPath)
{
    std::unique_ptr<QHRewriteJournal> journal(new QHRewriteJournal);
    journal->m_folder = rewritesFolder() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    journal->m_collection = collection;
    journal->m_title = title;
    journal->m_schema.path = schemaPath;
    if (!QDir().mkpath(journal->m_folder + u'/' + originalsFolder))
        throw QHSystemError::fromErrno(errno ? errno : EACCES);
    try {
        const QByteArray schema = QHRegularFile::readAll(schemaPath);
        const QString original = originalsFolder + QStringLiteral("/schema.json");
        QHFileWrite::atomically(schema, journal->m_folder + u'/' + original);
        journal->m_schema.original = original;
        journal->m_schema.beforeDigest = QHFileFrontMatter::computeRawDigest(schema);
    } catch (const QHSystemError &error) {
        // A collection without a schema file is allowed: original and beforeDigest stay none,
        // which records that there was no file before the run. Any other error ends the opening.
        if (error.code() != ENOENT)
            throw;
    }
    QFile files(journal->m_folder + u'/' + filesFile);
    if (!files.open(QIODevice::WriteOnly))
        throw QHSystemError::fromErrno(EACCES);
    files.close();
    journal->writeRun();
    // Makes the new run folder's own name durable in its parent; writeRun() has synced only what
    // lies inside it.
    syncPath(rewritesFolder());
    return journal;
}

std::unique_ptr<QHRewriteJournal> QHRewriteJournal::read(const QString &folder)
{
    QByteArray data;
    try {
        data = QHRegularFile::readAll(folder + u'/' + runFile);
    } catch (const QHSystemError &) {
        return nullptr;
    }
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    // Damaged JSON, or JSON that is no object, parses to an empty object and ends here too.
    if (object.isEmpty())
        return nullptr;
    std::unique_ptr<QHRewriteJournal> journal(new QHRewriteJournal);
    journal->m_folder = folder;
    journal->m_collection = object.value(QStringLiteral("collection")).toString();
    journal->m_title = object.value(QStringLiteral("title")).toString();
    const QString state = object.value(QStringLiteral("state")).toString();
    // An unknown or missing state counts as writing, so the run is treated as unfinished rather
    // than as committed.
    journal->m_state = state == QStringLiteral("committed") ? State::committed
        : state == QStringLiteral("puttingBack")            ? State::puttingBack
                                                            : State::writing;
    const QJsonObject schema = object.value(QStringLiteral("schema")).toObject();
    journal->m_schema.path = schema.value(QStringLiteral("path")).toString();
    journal->m_schema.original = optionalText(schema.value(QStringLiteral("original")));
    journal->m_schema.beforeDigest = optionalText(schema.value(QStringLiteral("beforeDigest")));
    journal->m_schema.afterDigest = optionalText(schema.value(QStringLiteral("afterDigest")));
    // Lets nextOriginal() go on numbering after the files already there. The schema copy is
    // counted as well: with schema.json and 000001 to 000003 the count is 4 and the next name is
    // 000005, which skips a number but hits no existing file.
    journal->m_originals = QDir(folder + u'/' + originalsFolder).entryList(QDir::Files | QDir::Hidden).size();
    return journal;
}

// Writes every field anew from the members, so a change to any of them reaches the disk only
// through this call. The folder is synced afterwards to make the replaced name durable.
void QHRewriteJournal::writeRun()
{
    QJsonObject schema {
        { QStringLiteral("path"), m_schema.path },
        { QStringLiteral("original"), optionalText(m_schema.original) },
        { QStringLiteral("beforeDigest"), optionalText(m_schema.beforeDigest) },
        { QStringLiteral("afterDigest"), optionalText(m_schema.afterDigest) },
    };
    const QJsonObject object {
        { QStringLiteral("collection"), m_collection },
        { QStringLiteral("title"), m_title },
        { QStringLiteral("state"), stateName(m_state) },
        { QStringLiteral("schema"), schema },
    };
    QHFileWrite::atomically(QJsonDocument(object).toJson(QJsonDocument::Indented), m_folder + u'/' + runFile);
    syncPath(m_folder);
}

// Takes the digest from the file on disk, so it must be called after the new schema has been
// written. If the file can't be read, the digest becomes none.
void QHRewriteJournal::schemaChanged()
{
    try {
        m_schema.afterDigest = QHFileFrontMatter::computeRawDigest(QHRegularFile::readAll(m_schema.path));
    } catch (const QHSystemError &) {
        m_schema.afterDigest.reset();
    }
    writeRun();
}

void QHRewriteJournal::setState(State state)
{
    m_state = state;
    writeRun();
}

// Raises the counter on each call, so calling it twice gives two different paths. Names are padded
// to six digits: the first of a new run is originals/000001.
QString QHRewriteJournal::nextOriginal()
{
    return m_folder + u'/' + originalsFolder + QStringLiteral("/%1").arg(++m_originals, 6, 10, QLatin1Char('0'));
}

// A link costs no copying, but it holds the old bytes only if the file is later replaced by a new
// one under its name; writing into the file in place would change the original too. Where linking
// fails, as across file systems, the bytes are copied and synced.
void QHRewriteJournal::keep(const QString &path, const QString &into)
{
    const QByteArray target = QFile::encodeName(QHFileWrite::resolvedTarget(path));
    if (::link(target.constData(), QFile::encodeName(into).constData()) == 0)
        return;
    const QByteArray data = QHRegularFile::readAll(path);
    QFile copy(into);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(data) != data.size())
        throw QHSystemError::fromErrno(errno ? errno : EIO);
    copy.flush();
    if (::fsync(copy.handle()) != 0)
        throw QHSystemError::fromErrno(errno);
}

// Reads the modification time and keeps the original before the digest is taken, and takes that
// digest from the kept file, so digest and original agree even if the path is replaced in between.
// The entry has no id and no properties, so it carries no keys for a key-wise put-back.
void QHRewriteJournal::appendReplaced(const QString &path, const QByteArray &after, const QString &title)
{
    Entry entry;
    entry.path = path;
    entry.title = title;
    entry.mtimeNs = qhContentModificationTime(path).value_or(QHFileTime {}).sinceEpoch();
    entry.original = nextOriginal();
    keep(path, *entry.original);
    entry.beforeDigest = QHFileFrontMatter::computeRawDigest(QHRegularFile::readAll(*entry.original));
    entry.afterDigest = QHFileFrontMatter::computeRawDigest(after);
    append({ entry });
}

// Builds the lines of all entries first and writes them together, so a batch costs one sync of the
// list instead of one per note. An empty list touches nothing.
void QHRewriteJournal::append(const QList<Entry> &entries)
{
    if (entries.isEmpty())
        return;
    QByteArray lines;
    for (const Entry &entry : entries) {
        // The original is stored relative to the run folder, as in originals/000001, and entries()
        // puts the folder in front again. The time is stored as text because JSON numbers are
        // doubles, exact only to about 9.0e15, while present-day nanosecond times are near 1.7e18.
        QJsonObject object {
            { QStringLiteral("path"), entry.path },
            { QStringLiteral("original"),
                optionalText(entry.original ? std::optional<QString>(QDir(m_folder).relativeFilePath(*entry.original))
                                            : std::nullopt) },
            { QStringLiteral("beforeDigest"), entry.beforeDigest },
            { QStringLiteral("afterDigest"), entry.afterDigest },
            { QStringLiteral("mtimeNs"), QString::number(entry.mtimeNs) },
            { QStringLiteral("id"), entry.id.toString(QUuid::WithoutBraces) },
            { QStringLiteral("title"), entry.title },
        };
        // The presence of "keys" is what tells entries() to rebuild the properties, even when the
        // list is empty.
        if (entry.properties) {
            object.insert(QStringLiteral("keys"), QJsonArray::fromStringList(entry.properties->keys));
            object.insert(QStringLiteral("before"), mapObject(entry.properties->before));
            object.insert(QStringLiteral("after"), mapObject(entry.properties->after));
        }
        lines += QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    QFile files(m_folder + u'/' + filesFile);
    if (!files.open(QIODevice::WriteOnly | QIODevice::Append) || files.write(lines) != lines.size() || !files.flush())
        throw QHSystemError::fromErrno(errno ? errno : EIO);
    if (::fsync(files.handle()) != 0)
        throw QHSystemError::fromErrno(errno);
    files.close();
    // The links of the originals are entries of their folder.
    syncPath(m_folder + u'/' + originalsFolder);
}

// Parses the file afresh on each call. A missing or unreadable list gives no entries, and the
// empty piece after the last newline is skipped like a broken line.
QList<QHRewriteJournal::Entry> QHRewriteJournal::entries() const
{
    QList<Entry> entries;
    QByteArray data;
    try {
        data = QHRegularFile::readAll(m_folder + u'/' + filesFile);
    } catch (const QHSystemError &) {
        return entries;
    }
    for (const QByteArray &line : data.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // A line cut short by a kill names a file that was never replaced.
        if (object.isEmpty())
            continue;
        Entry entry;
        entry.path = object.value(QStringLiteral("path")).toString();
        if (const auto original = optionalText(object.value(QStringLiteral("original"))))
            entry.original = m_folder + u'/' + *original;
        entry.beforeDigest = object.value(QStringLiteral("beforeDigest")).toString();
        entry.afterDigest = object.value(QStringLiteral("afterDigest")).toString();
        entry.mtimeNs = object.value(QStringLiteral("mtimeNs")).toString().toLongLong();
        entry.id = QUuid(object.value(QStringLiteral("id")).toString());
        entry.title = object.value(QStringLiteral("title")).toString();
        if (object.contains(QStringLiteral("keys"))) {
            // The id, title and path are not stored twice; they are filled in from the entry
            // itself.
            QHPropertyRewriter::WrittenNote note;
            note.id = entry.id;
            note.title = entry.title;
            note.url = entry.path;
            for (const QJsonValue &key : object.value(QStringLiteral("keys")).toArray())
                note.keys.append(key.toString());
            note.before = objectMap(object.value(QStringLiteral("before")).toObject());
            note.after = objectMap(object.value(QStringLiteral("after")).toObject());
            entry.properties = note;
        }
        entries.append(entry);
    }
    return entries;
}

// Deletes the originals with the rest, so nothing can be put back from this run afterwards. Where
// an original is a hard link, only that name goes and the note keeps its bytes.
void QHRewriteJournal::remove()
{
    QDir(m_folder).removeRecursively();
}
