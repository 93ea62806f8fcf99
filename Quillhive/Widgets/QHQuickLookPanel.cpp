/*
 * Shows one file or picture at a time in a reusable window. Both entry points go through bringUp,
 * which clears the previous state and raises the window; showPicture then draws at once, while
 * showFile decodes on another thread and draws when the result returns. A generation counter,
 * raised on each showing and each close, lets a late result recognise that it is no longer wanted.
 * Apart from decode, the members work on widgets and belong on the main thread.
 */
#include "Quillhive/Widgets/QHQuickLookPanel.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Whiteboards/QHWhiteboardPictureDecoding.h"
#include "QHPlatform/QHOffMain.h"

#include <QFileInfo>
#include <QApplication>
#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int iconSide = 128;

// The file type's icon, judged by the name alone so that nothing is read on the main thread.
QImage typeIcon(const QString &path, const QWidget &widget)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = widget.style()->standardIcon(QStyle::SP_FileIcon);
    return icon.pixmap(QSize(iconSide, iconSide), widget.devicePixelRatioF()).toImage();
}

} // namespace

QHQuickLookPanel &QHQuickLookPanel::shared()
{
    // The panel has no parent and is hidden rather than deleted on closing, so it stays among the
    // top-level widgets and is found again here.
    if (QHQuickLookPanel *panel = existing())
        return *panel;
    return *new QHQuickLookPanel;
}

QHQuickLookPanel *QHQuickLookPanel::existing()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *panel = qobject_cast<QHQuickLookPanel *>(widget))
            return panel;
    return nullptr;
}

QHQuickLookPanel::QHQuickLookPanel()
    : QDialog(nullptr, Qt::Tool)
{
    setObjectName(QStringLiteral("QHQuickLookPanel"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *column = new QVBoxLayout(this);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(200, 150);
    column->addWidget(m_picture, 1);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    m_caption->hide();
    column->addWidget(m_caption);
}

QString QHQuickLookPanel::caption() const
{
    return m_showsIcon ? m_caption->text() : QString();
}

QImage QHQuickLookPanel::decode(const QString &path, int pixels)
{
    // The reader keeps its allocation limit: a picture claiming a huge size is refused, not decoded.
    const auto decoded = QHAttachmentTypes::extensionOf(path) == u"pdf"
        ? QHWhiteboardPictureDecoding::firstPage(path, pixels)
        : QHWhiteboardPictureDecoding::thumbnail(path, pixels);
    return decoded ? decoded->image : QImage();
}

void QHQuickLookPanel::bringUp(const QString &title)
{
    // Any decode still running carries an older number, so its result is dropped even when the new
    // content comes through showPicture.
    ++m_generation;
    setWindowTitle(title);
    m_shown = QImage();
    m_showsIcon = false;
    m_picture->setPixmap({});
    m_picture->setText(QStringLiteral("…"));
    m_caption->hide();
    show();
    raise();
    activateWindow();
}

void QHQuickLookPanel::showFile(const QString &path)
{
    bringUp(QFileInfo(path).fileName());
    m_url = QUrl::fromLocalFile(path);
    // Read after bringUp has raised the counter; taken earlier, it would never match and the
    // picture would not appear.
    const quint64 generation = m_generation;
    const QPointer<QHQuickLookPanel> self(this);
    // The work captures only the path and calls a static function, so it touches no panel state
    // from the other thread. The weak pointer covers a panel destroyed before the result arrives.
    qhOffMain(
        this, [path] { return decode(path, decodedPixels); },
        [self, path, generation](const QImage &image) {
            // Another file was asked for meanwhile.
            if (self && self->m_generation == generation)
                self->showDecoded(image, path);
        });
}

void QHQuickLookPanel::showPicture(const QUrl &url, const QImage &image, const QString &title)
{
    bringUp(title);
    m_url = url;
    showDecoded(image, url.fileName());
}

void QHQuickLookPanel::showDecoded(const QImage &image, const QString &path)
{
    m_picture->setText({});
    // A null image means there is no picture to show, so the type's icon and the file name take
    // its place.
    if (image.isNull()) {
        m_showsIcon = true;
        m_shown = typeIcon(path, *this);
        m_caption->setText(QFileInfo(path).fileName());
        m_caption->show();
        m_picture->setPixmap(QPixmap::fromImage(m_shown));
        adjustSize();
        return;
    }
    m_shown = image;
    const QSize room = screen() ? screen()->availableSize() * 0.8 : QSize(1200, 900);
    // Compared in logical size: an image 3000 pixels wide at ratio 2 counts as 1500. With 1920 by
    // 1080 available the room is 1536 by 864, so a 2048 by 1024 image at ratio 1 shrinks to 1536
    // by 768. Smaller pictures are never enlarged.
    const QSize logical = (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
    const QImage fitted = logical.boundedTo(room) == logical
        ? image
        : image.scaled(room * image.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_picture->setPixmap(QPixmap::fromImage(fitted));
    adjustSize();
}

void QHQuickLookPanel::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    // Raised on closing too, so a decode finishing later cannot fill the closed panel. The address
    // is cleared before the signal, so listeners already find none.
    ++m_generation;
    m_url.reset();
    emit ended();
}
