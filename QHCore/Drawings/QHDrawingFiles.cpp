/*
 * Answers from the files on disk which pictures are drawings, and keeps the text and the shown
 * flag of the stroke file warning. A caller asks isNeeded before showing the warning and calls
 * markShown afterwards, since both use the same key.
 */
#include "QHCore/Drawings/QHDrawingFiles.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace QHDrawingAttachment {

bool isDrawing(const QString &picturePath)
{
    return liveInkFile(picturePath, &QHFileAvailability::isAtItsPlace).has_value();
}

QSet<QString> drawings(const QStringList &changedPaths)
{
    // Holds bare file names: a picture and its stroke file changed together give one entry, as do
    // pictures of the same name in different folders.
    QSet<QString> result;
    for (const QString &path : changedPaths) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (isSidecar(name)) {
            const QString picture = renderedName(name);
            // The picture must still be there; a stroke file left without one reports nothing.
            if (QHFileAvailability::isAtItsPlace(info.dir().filePath(picture)))
                result.insert(picture);
        } else if (canHaveSidecar(name) && isDrawing(path)) {
            // A changed picture counts only with a live stroke file beside it, so ordinary images
            // are passed over.
            result.insert(name);
        }
    }
    return result;
}

} // namespace QHDrawingAttachment

namespace QHInkWarning {

QString title() { return QStringLiteral("Update Quillhive on every device first"); }
QString continueTitle() { return QStringLiteral("Continue"); }
QString cancelTitle() { return QStringLiteral("Cancel"); }

QString message()
{
    // No earlier release here keeps stroke files, so no version is named.
    const QString subject = QStringLiteral("Earlier versions of Quillhive");
    return QStringLiteral("Drawings now keep their strokes in a second file. ") + subject
        + QStringLiteral(" can delete that file as unused, and the drawing then can't be edited again.\n\n"
                         "A drawing made here, or an older drawing you change here, can be viewed on every "
                         "device but edited only in Quillhive on this computer. Changing an older drawing "
                         "converts it.\n\nIf you're sure it's safe, continue.");
}

bool isNeeded(const QHUserDefaults &defaults)
{
    return !defaults.boolForKey(shownKey);
}

void markShown(QHUserDefaults &defaults)
{
    defaults.setBool(shownKey, true);
}

} // namespace QHInkWarning
