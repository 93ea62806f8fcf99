#pragma once
// The rules about a drawing's files that need the file system: whether a picture is a drawing,
// which drawings a batch of changed files touches, and the one-time warning before drawings are
// edited in the stroke file that earlier versions do not know.

#include "QHCore/Attachments/QHDrawingAttachment.h"

#include <QSet>
#include <QString>
#include <QStringList>

class QHUserDefaults;

namespace QHDrawingAttachment {

// True when a live stroke file lies beside the picture (one not yet downloaded counts).
bool isDrawing(const QString &picturePath);
// The file names of the drawing pictures that the changed paths belong to. A stroke file need
// not exist any more: a deleted one still reports its picture.
QSet<QString> drawings(const QStringList &changedPaths);

} // namespace QHDrawingAttachment

namespace QHInkWarning {

inline const QString shownKey = QStringLiteral("QHInkWarningShown");
QString title();
QString continueTitle();
QString cancelTitle();
QString message();
// Whether the warning is still to be shown before a drawing is edited.
bool isNeeded(const QHUserDefaults &defaults);
void markShown(QHUserDefaults &defaults);

} // namespace QHInkWarning
