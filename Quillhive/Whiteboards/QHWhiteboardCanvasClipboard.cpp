// The canvas's Copy, Cut and Paste: copied cards as board file text on the clipboard, and what a
// paste takes from it, in order: copied cards, files a board can show, text, a picture.

#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"

#include "QHCore/Canvas/QHWhiteboardAttachments.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Whiteboards/QHWhiteboardTextView.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace {

const QString pngType = QStringLiteral("image/png");

QString cardsType()
{
    return QString::fromLatin1(QHWhiteboardCanvasView::cardsMimeType);
}

const QMimeData *clipboardData()
{
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

// The picture on the clipboard as PNG: PNG data as it is, any other picture converted; none when
// there is none or it cannot be converted.
std::optional<QByteArray> pastedPicture(const QMimeData *data)
{
    if (data->hasFormat(pngType)) {
        const QByteArray png = data->data(pngType);
        if (!png.isEmpty())
            return png;
    }
    if (!data->hasImage())
        return std::nullopt;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// While a card's text is typed in place, the Edit menu works on that text.
void registerTextViewCommands()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const auto view = [](QObject *object) { return static_cast<QHWhiteboardTextView *>(object); };
    const auto hasSelection = [view](QObject *object, QAction *) { return view(object)->textCursor().hasSelection(); };
    QHCommandRouter::registerClassHandlers(QHWhiteboardTextView::staticMetaObject,
        {
            { QStringLiteral("cut:"), { [view](QObject *object, QAction *) { view(object)->cut(); }, hasSelection } },
            { QStringLiteral("copy:"), { [view](QObject *object, QAction *) { view(object)->copy(); }, hasSelection } },
            { QStringLiteral("paste:"),
                { [view](QObject *object, QAction *) { view(object)->paste(); },
                    [view](QObject *object, QAction *) { return view(object)->canPaste(); } } },
        });
}

} // namespace

QStringList QHWhiteboardCanvasView::showableFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QHWhiteboardAttachments::canShow(QFileInfo(path).fileName()))
            paths.append(path);
    }
    return paths;
}

void QHWhiteboardCanvasView::registerClipboardCommands()
{
    registerTextViewCommands();
    const auto canCut = [this] { return !m_controller.isReadOnly && !m_controller.selectedNodes().isEmpty(); };
    QHCommandRouter::registerHandlers(this,
        {
            // Read-only boards copy too; a sample board's selection of notes alone has nothing to copy.
            { QStringLiteral("copy:"),
                { [this](QAction *) { copySelection(); },
                    [this](QAction *) { return m_controller.copiedSelection().has_value(); } } },
            { QStringLiteral("cut:"),
                { [this](QAction *) { cutSelection(); }, [canCut](QAction *) { return canCut(); } } },
            // The board menu's item carries the point it was opened at.
            { QStringLiteral("paste:"),
                { [this](QAction *item) {
                     const QVariant at = item ? item->data() : QVariant();
                     paste(at.typeId() == QMetaType::QPointF ? std::optional(at.toPointF()) : std::nullopt);
                 },
                    [this](QAction *) { return canPaste(); } } },
        });
}

void QHWhiteboardCanvasView::copySelection()
{
    const std::optional<QByteArray> cards = m_controller.copiedSelection();
    // Nothing to copy leaves the clipboard as it was.
    if (!cards)
        return;
    auto *data = new QMimeData;
    data->setData(cardsType(), *cards);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void QHWhiteboardCanvasView::cutSelection()
{
    if (m_controller.isReadOnly)
        return;
    copySelection();
    m_controller.deleteSelection();
}

bool QHWhiteboardCanvasView::canPaste() const
{
    if (m_controller.isReadOnly)
        return false;
    const QMimeData *data = clipboardData();
    if (!data)
        return false;
    const auto hasLocalFile = [data] {
        const QList<QUrl> urls = data->urls();
        return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
    };
    return data->hasFormat(cardsType()) || data->hasText() || data->hasImage() || data->hasFormat(pngType)
        || hasLocalFile();
}

void QHWhiteboardCanvasView::paste(const std::optional<QPointF> &at)
{
    if (m_controller.isReadOnly)
        return;
    const QMimeData *data = clipboardData();
    if (!data)
        return;
    const QPointF pointer = mapFromGlobal(QCursor::pos());
    const QPointF point = at ? *at : rect().contains(pointer.toPoint()) ? pointer : QRectF(rect()).center();
    endEditing();

    if (data->hasFormat(cardsType()) && m_controller.paste(data->data(cardsType()), point))
        return;
    // Copied cards the board refuses fall through to what else the clipboard holds.
    if (onDropFiles) {
        const QStringList files = showableFiles(data);
        if (!files.isEmpty()) {
            onDropFiles(files, point);
            return;
        }
    }
    if (data->hasText()) {
        m_controller.pasteText(data->text(), point);
        return;
    }
    if (!onPastePicture)
        return;
    if (const std::optional<QByteArray> png = pastedPicture(data))
        onPastePicture(*png, point);
}
