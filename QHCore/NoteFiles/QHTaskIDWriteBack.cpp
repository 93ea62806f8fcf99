#include "QHTaskIDWriteBack.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHRegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

QString QHTaskIDWriteBack::fingerprint(const QString &text)
{
    return QHFileFrontMatter::computeRawDigest(text.toUtf8());
}

QHTaskIDWriteBack::Outcome QHTaskIDWriteBack::write(
    const QByteArray &contents, const QString &path, const QString &ifUnchangedSince)
{
    Outcome outcome = Outcome::failed;
    const auto coordinatorError = QHFileCoordinator::coordinateWriting(path, [&](const QString &u) {
        QByteArray data;
        try {
            data = QHRegularFile::readAll(u);
        } catch (const QHSystemError &) {
            outcome = Outcome::fileChanged;
            return;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(data);
        if (decoder.hasError() || fingerprint(text) != ifUnchangedSince) {
            outcome = Outcome::fileChanged;
            return;
        }
        const std::optional<QHFileTime> modified = qhContentModificationTime(u);
        try {
            QHFileWrite::atomicallyIfUnchanged(contents, u, QHFileFrontMatter::computeRawDigest(data));
        } catch (const QHSyncError &) {
            // Changed between this read and the write, by a process that locks elsewhere.
            outcome = Outcome::fileChanged;
            return;
        } catch (const QHError &error) {
            qCCritical(qhWriteDiag, "task-id write-back failed for %s: %s", qUtf8Printable(u),
                qUtf8Printable(error.errorDescription()));
            return;
        }
        if (modified)
            qhSetContentModificationTime(u, *modified);
        outcome = Outcome::written;
    });
    if (coordinatorError) {
        qCCritical(qhWriteDiag, "task-id write-back: coordinator error for %s: %s", qUtf8Printable(path),
            qUtf8Printable(coordinatorError->errorDescription()));
        return Outcome::failed;
    }
    if (outcome == Outcome::fileChanged)
        qCInfo(qhWriteDiag, "task-id write-back skipped \u2014 %s changed since it was read",
            qUtf8Printable(QFileInfo(path).fileName()));
    return outcome;
}
