#pragma once
// The small square pictures that stand for attachment files in lists (the attachment browser, the
// external file list, the note list): pictures scaled down from the file without decoding it
// whole, first pages of PDF files, a drawn placeholder for audio, and the file type's icon for
// everything else. Work runs on a small pool of its own and never blocks the caller.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

class QThreadPool;

class QHAttachmentThumbnailer {
public:
    // Receives the thumbnail, its device pixel ratio set so that its logical size fits the square;
    // a null image when there is none.
    using Completion = std::function<void(const QImage &thumbnail)>;

    // Returns at once. The completion runs exactly once: before this returns for audio files,
    // on the main thread for everything else, and not at all once the receiver (when one is
    // given) is gone.
    static void thumbnail(const QString &path, qreal size, Completion completion, QObject *receiver = nullptr);

    // The pool decoding runs on; requests beyond its width wait their turn.
    static QThreadPool &pool();
    static int poolWidth();

    // The steps, for any thread but the icon's; each gives a null image when it makes nothing.
    // A picture fit into the square of side × scale pixels, never enlarged, upright.
    static QImage picture(const QString &path, qreal side, qreal scale);
    // The same from bytes already open (a picture fetched from the web).
    static QImage picture(QIODevice *device, qreal side, qreal scale);
    // The picture's size upright, from its header where the format allows; none when unreadable.
    static std::optional<QSize> pictureSize(const QString &path);
    static std::optional<QSize> pictureSize(QIODevice *device);
    static QImage pdfFirstPage(const QString &path, qreal side, qreal scale);
    // The "waveform" symbol at 0.62 of the side, centred in the square, in the secondary label
    // colour. Main thread.
    static QImage audioPlaceholder(qreal side, qreal scale);
    // The file type's theme icon. Main thread.
    static QImage typeIcon(const QString &path, qreal side, qreal scale);

    // Whether drawings are shown darkened now: the theme is dark. Main thread.
    static bool drawingsShownDark();
    // The picture as shown: a drawing's dark version while dark, unless its paper stays light.
    // Reads the picture's files; any thread.
    static QImage shownPicture(const QImage &image, const QString &path, bool dark);
    // The same for a picture file's bytes: a drawing's dark version as PNG, or none when the
    // picture is shown as it is stored (also when it cannot be decoded). Any thread.
    static std::optional<QByteArray> shownPictureData(const QByteArray &data, const QString &path, bool dark);

    // The device pixel ratio of the primary screen; 2 without one.
    static qreal screenScale();
};
