/*
 * Finds the sample boards and notes in a resource folder and answers lookups on them. directory()
 * locates the folder, load() turns its Markdown files into notes with parsed card content, and
 * notes() keeps that list for the life of the process. Lookups by id, by title and by a card's
 * file all search a list of this kind, and the versions that take a context and a callback hand
 * the loading to qhOffMain. Ids are computed from file names, so nothing about them has to be
 * stored.
 */
#include "QHCore/Whiteboards/QHWhiteboardSamples.h"

#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHPlatform/QHCoreResources.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QMetaObject>
#include <QMutex>

#include <algorithm>

namespace {

QString lastComponent(const QString &path)
{
    return path.section(u'/', -1);
}

// The name without what follows its last ".".
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 does not start an extension, so ".hidden" stays whole, as does a name
    // without a dot, where the position is -1. "a.b.md" becomes "a.b".
    return dot <= 0 ? name : name.left(dot);
}

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QString standardised(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The file's text as notes are read; none when it cannot be read or is not UTF-8.
std::optional<QString> noteText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QHNoteFileText::decode(file.readAll());
}

} // namespace

bool QHWhiteboardSamples::isShown()
{
    const std::optional<QJsonValue> stored = QHUserDefaults::standard().object(showKey);
    // A missing value and one that is not a boolean both count as shown; only a stored false hides
    // the samples.
    return stored && stored->isBool() ? stored->toBool() : true;
}

QStringList QHWhiteboardSamples::names()
{
    return { QStringLiteral("Try a Whiteboard"), QStringLiteral("Welcome to Whiteboards"),
        QStringLiteral("How Quillhive Fits Together") };
}

std::optional<QString> QHWhiteboardSamples::directory()
{
    // Kept once found; a miss (the resource folder not found yet) is looked up again.
    static QHCoreResources::Locator locator([]() -> std::optional<QString> {
        const std::optional<QString> found = QHCoreResources::resource(folderName);
        if (!found || !QFileInfo(*found).isDir())
            return std::nullopt;
        return standardised(*found);
    });
    return locator.get();
}

std::optional<QHWhiteboardFile> QHWhiteboardSamples::file(const QString &name)
{
    const std::optional<QString> folder = directory();
    if (!folder)
        return std::nullopt;
    return QHWhiteboardFile::at(QDir(*folder).filePath(name + QStringLiteral(".canvas")));
}

bool QHWhiteboardSamples::isSample(const QUrl &url)
{
    return isSample(url, directory());
}

bool QHWhiteboardSamples::isSample(const QUrl &url, const std::optional<QString> &directory)
{
    if (!directory || !url.isLocalFile())
        return false;
    // Only the direct parent is compared, so a file in a subfolder of the samples folder is not a
    // sample. Both sides are cleaned first, which makes "x/../a.md" and "a.md" agree.
    const QString parent = QFileInfo(standardised(url.toLocalFile())).absolutePath();
    if (parent == standardised(*directory))
        return true;
    // The same folder reached through a link.
    const QString canonical = QFileInfo(parent).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; without the first test, two
    // missing folders would count as the same one.
    return !canonical.isEmpty() && canonical == QFileInfo(*directory).canonicalFilePath();
}

// The same file name gives the same id in every run, and case makes no difference. The id is the
// first 16 bytes of the hash, so changing the prefix or the lowercasing would change the ids of
// all samples.
QUuid QHWhiteboardSamples::noteID(const QString &fileName)
{
    QByteArray bytes = QCryptographicHash::hash(
        (QStringLiteral("quillhive-sample:") + fileName.toLower()).toUtf8(), QCryptographicHash::Sha256)
                           .left(16);
    // These two lines set the version and variant bits of a UUID and keep the other bits of the
    // hash. A byte 6 of 0xAB becomes 0x0B | 0x50 = 0x5B, and a byte 8 of 0xFF becomes 0x3F | 0x80
    // = 0xBF.
    bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x50);
    bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

QList<QHWhiteboardSamples::Note> QHWhiteboardSamples::load(const std::optional<QString> &folder)
{
    QList<Note> notes;
    if (!folder)
        return notes;
    const QDir dir(*folder);
    QStringList names;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
        if (!name.startsWith(u'.') && extensionOf(name).toLower() == QLatin1String("md"))
            names.append(name);
    // Plain string order does not depend on the locale or the file system, so the notes come in
    // the same order everywhere; uppercase sorts before lowercase.
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        const std::optional<QString> body = noteText(dir.filePath(name));
        // A file that cannot be read or decoded is left out and the rest still load.
        if (!body)
            continue;
        Note note;
        note.id = noteID(name);
        note.title = withoutExtension(name);
        note.fileName = name;
        note.body = *body;
        const QHTagExtractor::ExtractionResult extracted = QHTagExtractor::extract(*body, std::nullopt);
        QStringList texts(extracted.tags.begin(), extracted.tags.end());
        // Sorted so that the tags of a card keep a fixed order, whatever order the extractor
        // returns them in.
        std::sort(texts.begin(), texts.end());
        QList<QHCanvasTag> tags;
        for (const QString &text : texts)
            tags.append(QHCanvasTag::resolve(text, {}));
        note.content = QHCanvasNoteContent::parse(note.id, note.title, *body, tags, std::nullopt,
            int(extracted.activeTaskCount), int(extracted.doneTaskCount), 0);
        notes.append(note);
    }
    return notes;
}

QList<QHWhiteboardSamples::Note> QHWhiteboardSamples::notes()
{
    // Loaded under the lock, so two first calls at once read the folder once.
    static QMutex lock;
    static std::optional<QList<Note>> cached;
    QMutexLocker locker(&lock);
    if (!cached)
        cached = load(directory());
    // The copy is made while the lock is still held. QList shares its data until one side changes,
    // so this is cheap and a caller cannot alter the cached list.
    return *cached;
}

std::optional<QHWhiteboardSamples::Note> QHWhiteboardSamples::note(const QList<Note> &notes, const QUuid &id)
{
    const auto found = std::find_if(notes.cbegin(), notes.cend(), [&id](const Note &note) { return note.id == id; });
    return found == notes.cend() ? std::nullopt : std::optional(*found);
}

std::optional<QHWhiteboardSamples::Note> QHWhiteboardSamples::note(const QList<Note> &notes, const QString &titled)
{
    // Accepts a link target or path as well as a title: "Samples/Plan.md" is reduced to "Plan" and
    // then compared without regard to case.
    const QString key = withoutExtension(lastComponent(titled));
    const auto found = std::find_if(notes.cbegin(), notes.cend(),
        [&key](const Note &note) { return note.title.compare(key, Qt::CaseInsensitive) == 0; });
    return found == notes.cend() ? std::nullopt : std::optional(*found);
}

void QHWhiteboardSamples::notes(QObject *context, std::function<void(QList<Note>)> done)
{
    qhOffMain(
        context, [] { return notes(); }, std::move(done));
}

void QHWhiteboardSamples::note(const QUuid &id, QObject *context, std::function<void(std::optional<Note>)> done)
{
    // The id and the callback are moved or copied into the lambda because the answer can arrive
    // after this call has returned.
    notes(context, [id, done = std::move(done)](const QList<Note> &all) { done(note(all, id)); });
}

void QHWhiteboardSamples::note(const QString &titled, QObject *context, std::function<void(std::optional<Note>)> done)
{
    notes(context, [titled, done = std::move(done)](const QList<Note> &all) { done(note(all, titled)); });
}

QHWhiteboardNoteSource::Answer QHWhiteboardSamples::resolve(
    const QList<Note> &notes, const QList<QHWhiteboardNoteRef> &cards)
{
    // The map points into the caller's list, which outlives it here, so no note is copied for the
    // lookup. Should two file names differ only in case, the later one wins.
    QHash<QString, const Note *> byFile;
    for (const Note &note : notes)
        byFile.insert(note.fileName.toLower(), &note);
    QHWhiteboardNoteSource::Answer answer;
    for (const QHWhiteboardNoteRef &card : cards) {
        if (!card.file)
            continue;
        // The folder part of the card's path is ignored. A card without a file or without a
        // matching note gets no entry in the answer, so callers must expect missing node ids.
        if (const Note *note = byFile.value(lastComponent(*card.file).toLower()))
            answer.insert(card.nodeID, { note->content, note->fileName });
    }
    return answer;
}

void QHWhiteboardSampleNoteSource::resolve(
    const QList<QHWhiteboardNoteRef> &cards, QObject *context, std::function<void(Answer)> done)
{
    qhOffMain(
        context, [cards] { return QHWhiteboardSamples::resolve(QHWhiteboardSamples::notes(), cards); },
        std::move(done));
}

void QHWhiteboardSampleNoteSource::allNotes(QObject *context, std::function<void(QList<QHWhiteboardNoteRow>)> done)
{
    // The samples offer no rows, so the answer is an empty list. It is queued so that the callback
    // never runs inside this call, and it is dropped if the context is destroyed first.
    QMetaObject::invokeMethod(
        context, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
}
