/*
 * Keeps copies of dropped files and new drawings in one temporary folder, made by the first hold
 * and shared by the later ones. hold() and holdDrawing() get the folder from ensureFolder() and
 * return paths inside it; replaceDrawing() takes such a path back and rewrites the picture with
 * its stroke file. The public methods take m_lock themselves and the mutex is not recursive, so
 * code that already holds it reads m_folder directly instead of calling folder(). A copy or write
 * that fails is thrown as an Error.
 */
#include "QHCore/Whiteboards/QHWhiteboardScratchDrops.h"

#include "QHCore/Attachments/QHDrawingAttachment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// Eight random hex digits, so that two files of the same name can be held side by side: "a.png"
// may become "1b2c3d4e-a.png".
QString shortID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

// A short write counts as a failure. The flush brings out an error such as a full disk here, where
// it can still be thrown, and not when the file closes.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw QHWhiteboardScratchDrops::Error(
            QStringLiteral("Couldn't write “%1”: %2").arg(QFileInfo(path).fileName(), file.errorString()).toStdString());
}

} // namespace

QHWhiteboardScratchDrops::QHWhiteboardScratchDrops() = default;

QHWhiteboardScratchDrops::~QHWhiteboardScratchDrops()
{
    // Only discard() empties the folder; the board's window calls it when it closes.
    if (m_folder)
        m_folder->setAutoRemove(false);
}

QString QHWhiteboardScratchDrops::folder() const
{
    QMutexLocker lock(&m_lock);
    return m_folder ? m_folder->path() : QString();
}

QString QHWhiteboardScratchDrops::ensureFolder()
{
    // A folder that was deleted from outside is replaced as well, so a hold still works after the
    // temporary files were cleared.
    if (!m_folder || !QFileInfo(m_folder->path()).isDir()) {
        // QTemporaryDir makes a new folder of its own with mode 0700, never one that is there.
        auto made = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("Quillhive Sample Drops-XXXXXX")));
        if (!made->isValid())
            throw Error(QStringLiteral("Couldn't make a folder for the sample board: %1").arg(made->errorString()).toStdString());
        made->setAutoRemove(false);
        m_folder = std::move(made);
    }
    // Canonical, because replaceDrawing() compares a picture's canonical parent with this form of
    // the path.
    return QFileInfo(m_folder->path()).canonicalFilePath();
}

QString QHWhiteboardScratchDrops::hold(const QString &path)
{
    QMutexLocker lock(&m_lock);
    const QString folder = ensureFolder();
    const QString target = QDir(folder).filePath(shortID() + QLatin1Char('-') + QFileInfo(path).fileName());
    QFile source(path);
    // QFile::copy() does not overwrite, so a name that is already taken ends in an Error and the
    // earlier file stays.
    if (!source.copy(target))
        throw Error(QStringLiteral("Couldn't copy “%1”: %2").arg(QFileInfo(path).fileName(), source.errorString()).toStdString());
    return target;
}

QString QHWhiteboardScratchDrops::holdDrawing(const QByteArray &png, const QByteArray &ink)
{
    QMutexLocker lock(&m_lock);
    const QString folder = ensureFolder();
    const QString name = QHDrawingAttachment::generatedNamePrefix + shortID() + QStringLiteral(".png");
    const QString picture = QDir(folder).filePath(name);
    const QString inkFile = QDir(folder).filePath(QHDrawingAttachment::paperKitName(name));
    // The strokes go first. If the picture then fails, they are removed again, so no stroke file
    // is left without its picture.
    write(inkFile, ink);
    try {
        write(picture, png);
    } catch (...) {
        QFile::remove(inkFile);
        throw;
    }
    return picture;
}

void QHWhiteboardScratchDrops::replaceDrawing(const QString &path, const QByteArray &png, const QByteArray &ink)
{
    QMutexLocker lock(&m_lock);
    const QString folder = m_folder ? QFileInfo(m_folder->path()).canonicalFilePath() : QString();
    const QFileInfo info(path);
    // Compared canonically: a link inside the folder that points elsewhere is refused too.
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that does not exist, so a drawing has to be there
    // already. Its parent must be the folder itself; a file in a subfolder is refused.
    if (folder.isEmpty() || canonical.isEmpty() || info.isSymLink() || QFileInfo(canonical).absolutePath() != folder
        || info.suffix().toLower() != QLatin1String("png"))
        throw Error("You don't have permission to save the drawing there.");
    const QString inkFile = QDir(folder).filePath(QHDrawingAttachment::paperKitName(QFileInfo(canonical).fileName()));
    if (QFileInfo(inkFile).isSymLink())
        throw Error("You don't have permission to save the drawing there.");
    write(inkFile, ink);
    write(canonical, png);
}

void QHWhiteboardScratchDrops::discard()
{
    QMutexLocker lock(&m_lock);
    if (!m_folder)
        return;
    QDir(m_folder->path()).removeRecursively();
    // With the pointer gone, folder() is empty again and replaceDrawing() refuses every path until
    // the next hold.
    m_folder.reset();
}
