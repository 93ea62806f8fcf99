/*
 * Supplies the EPUB format of the Bind sheet: the registered function takes a finished job,
 * derives the picture callbacks from the job's collection folder and hands both to the EPUB
 * builder.
 */
#include "QHBindEPUBWriter.h"

#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHHeifImage.h"

#include <QDateTime>
#include <QDir>
#include <QUrl>

namespace {

// The longest side a converted HEIF picture keeps; larger ones are scaled down to it.
constexpr qreal largestConvertedSide = 8192;

} // namespace

QHBindEPUBBuilder::Pictures QHBindEPUBWriter::collectionPictures(const QString &collectionFolder)
{
    QHBindEPUBBuilder::Pictures pictures;
    pictures.decode = [](const QByteArray &bytes) {
        // The first 12 bytes decide whether the data is HEIF; other data gives a null image
        // without a decoding attempt.
        return QHHeifImage::isHeif(bytes.left(12)) ? QHHeifImage::decode(bytes, largestConvertedSide) : QImage();
    };
    // Without a collection no local picture may be packaged.
    if (collectionFolder.isEmpty()) {
        pictures.resolve = [](const QString &) { return std::optional<QString>(); };
        return pictures;
    }
    const QHAttachmentManager::ResolveContext context { QDir::cleanPath(collectionFolder) + QStringLiteral("/.attachments") };
    // The context is captured by copy because the callback is used after this function has
    // returned.
    pictures.resolve = [context](const QString &source) -> std::optional<QString> {
        const std::optional<QUrl> url = QHAttachmentManager::resolve(source, context);
        // A source that resolves to anything but a local file, such as a web address, yields no
        // path.
        if (!url || !url->isLocalFile())
            return std::nullopt;
        return url->toLocalFile();
    };
    return pictures;
}

void QHBindEPUBWriter::registerWriter()
{
    QHBindSheetViewController::setFormatWriter(
        QHBindSheetViewController::BindFormat::epub, [](const QHBindSheetViewController::Job &job) {
            QHBindEPUBBuilder::buildEPUB(job.html, job.spec, job.sourceName, job.author,
                QDateTime::currentDateTimeUtc(), collectionPictures(job.collectionRoot), job.path);
        });
}
