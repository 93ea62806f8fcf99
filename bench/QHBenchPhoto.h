#pragma once
// The large photo the picture benchmarks decode, written into a temporary folder.

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>

// A 4000 x 3000 photo-like JPEG: gradients and shapes, so it does not compress to nothing.
inline QString qhBenchPhoto(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 97) % 3900, (i * 61) % 2900, 100, 100, QColor::fromHsv((i * 7) % 360, 200, 200));
    painter.end();
    image.save(path, "JPEG", 90);
    return path;
}
