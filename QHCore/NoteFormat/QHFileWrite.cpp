#include "QHFileWrite.h"

#include "QHCore/NoteFormat/QHOwnFileContent.h"
#include "QHPlatform/QHError.h"

#include <QFileInfo>
#include <QSaveFile>

QString QHFileWrite::resolvedTarget(const QString &path)
{
    QFileInfo info(path);
    // A bounded walk: a loop of links ends where it started and is written there.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.absoluteFilePath();
}

void QHFileWrite::atomically(const QByteArray &data, const QString &path)
{
    // Recorded before the bytes land, so that a watcher woken by the rename already knows them.
    QHOwnFileContent::record(data, path);

    const QString target = resolvedTarget(path);
    const QList<QHExtendedAttributes::Attribute> attributes = QHExtendedAttributes::savePreserved(target);

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw QHSystemError(QStringLiteral("QSaveFile"), int(file.error()), file.errorString());
    if (file.write(data) != data.size()) {
        const QHSystemError error(QStringLiteral("QSaveFile"), int(file.error()), file.errorString());
        file.cancelWriting();
        throw error;
    }
    // Set on the temporary file, so that the note never appears without them.
    QHExtendedAttributes::apply(file.handle(), attributes);
    if (!file.commit())
        throw QHSystemError(QStringLiteral("QSaveFile"), int(file.error()), file.errorString());
}
