// The board view's pictures, link previews and attachment cards: the picture cache and the link
// previews its cards ask, files and pictures put on the board, the attachment browser's inserts
// and the quick preview of a card's file.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "QHCore/Canvas/QHWhiteboardAttachments.h"
#include "QHCore/Attachments/QHAttachmentNaming.h"
#include "QHCore/Whiteboards/QHWhiteboardLinkPreviews.h"
#include "QHCore/Whiteboards/QHWhiteboardPictureDecoding.h"
#include "QHCore/Whiteboards/QHWhiteboardPictures.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"
#include "QHCore/Whiteboards/QHWhiteboardScratchDrops.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserViewController.h"
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserWindowController.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHQuickLookPanel.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The file when it lies directly in the folder, both taken canonically (no link leads out).
std::optional<QUrl> fileDirectlyIn(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    // A path that does not exist has an empty canonical form and is refused below. With the folder
    // /kept, /kept/a.png passes and /kept/sub/a.png does not, since its parent is /kept/sub; a
    // link in /kept to a file elsewhere is judged by where the file really lies.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(QFileInfo(path).canonicalFilePath());
    if (canonicalFolder.isEmpty() || !file.isFile() || file.absolutePath() != canonicalFolder)
        return std::nullopt;
    return QUrl::fromLocalFile(file.filePath());
}

QString describe(const std::exception &error)
{
    // The app's own errors carry a text meant for the user; others have what() alone, read here as
    // UTF-8.
    if (const auto *own = dynamic_cast<const QHError *>(&error))
        return own->errorDescription();
    return QString::fromUtf8(error.what());
}

// What a stored file became: its card's file value, or the line of the alert.
struct Stored {
    // Both lists can be filled by one drop: a file that fails does not stop the others.
    QStringList files;
    QStringList failures;
};

} // namespace

// Sets up what the other methods here rely on: the scratch drops, the picture cache with its
// resolver, and the observers. The drops come first because the resolver captures them.
void QHWhiteboardViewController::connectAttachments()
{
    m_scratchDrops = std::make_shared<QHWhiteboardScratchDrops>();
    const QHAttachmentManager::WhiteboardPictureSources sources = QHAttachmentManager::shared().makeWhiteboardPictures();
    QHWhiteboardPictures::Options options;
    const QString previews = QHWhiteboardLinkPreviews::shared().folder();
    // Held weakly, so the resolver does not keep the drops alive once the board has let them go; a
    // lookup then goes on to the preview folder.
    const std::weak_ptr<QHWhiteboardScratchDrops> drops = m_scratchDrops;
    // The collection's confined resolver, and besides it only the kept pictures of link previews
    // and this board's own drops, each a file directly in its folder.
    options.resolve = [resolve = sources.resolve, previews, drops](const QString &name) -> std::optional<QUrl> {
        // The two extra folders are tried for scratch names alone. Any other name, and a scratch
        // name found in neither folder, is left to the collection's resolver.
        if (QHWhiteboardAttachments::isScratch(name)) {
            if (const auto own = drops.lock())
                if (auto held = fileDirectlyIn(name, own->folder()))
                    return held;
            if (auto kept = fileDirectlyIn(name, previews))
                return kept;
        }
        return resolve(name);
    };
    options.allowsRemote = sources.allowsRemote;
    options.presenceRetryIntervals = sources.presenceRetryIntervals;
    m_pictures = QHWhiteboardPictures::create(std::move(options));
    // The cache is shared with work running off the main thread and may outlive the view, so its
    // callback checks for the view first.
    const QPointer<QHWhiteboardViewController> self(this);
    m_pictures->setOnChange([self](const QHWhiteboardPictures::Change &change) {
        if (self)
            self->picturesChanged(change.sizes, change.bitmaps);
    });

    // Web pictures turned on or off: asked again, or no longer fetched.
    connect(&QHUserDefaults::standard(), &QHUserDefaults::changed, this, [this](const QString &key) {
        if (key == QLatin1String("showExternalImages") && !m_tornDown)
            m_pictures->refresh();
    });

    // Activations are watched from now on: the board activated last takes the browser's inserts.
    QHEditorViewController::mainDocumentWindow();
    // A static initialiser runs once per process, so the target is set by the first board and not
    // again by later ones. The function captures no board; it asks for the front window each time
    // it is called.
    static const bool registered = [] {
        // An insert that goes to a sample board does not count as a use of the file.
        QHAttachmentBrowserViewController::setSampleBoardTarget([] {
            const auto *board = qobject_cast<QHWhiteboardWindowController *>(QHEditorViewController::mainDocumentWindow());
            return board && board->boardView() && board->boardView()->session().controller().isScratch;
        });
        return true;
    }();
    Q_UNUSED(registered)

    auto &center = QHNotificationCenter::defaultCenter();
    // Both observers ask for delivery on the main thread, since their handlers change cards and
    // layouts.
    center.addObserver(QHWhiteboardLinkPreviews::arrivedNotification, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &notification) {
            if (const auto address = qhUserInfoString(notification.userInfo, QStringLiteral("address")))
                linkPreviewArrived(*address);
        });
    center.addObserver(QHAttachmentBrowserViewController::insertAttachmentNotification, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &notification) {
            if (const auto filename = qhUserInfoString(notification.userInfo, QStringLiteral("filename")))
                insertAttachment(*filename);
        });
}

QHWhiteboardScratchDrops &QHWhiteboardViewController::scratchDrops()
{
    // Valid once connectAttachments() has run, which creates the drops.
    return *m_scratchDrops;
}

// Sorts the cards by what a picture's arrival means for them: a size that became known changes the
// layout, while new pixels need a repaint and no more. A card touched by both is laid out again
// and left out of the repaint set.
void QHWhiteboardViewController::picturesChanged(const QSet<QString> &sizes, const QSet<QString> &bitmaps)
{
    if (m_tornDown)
        return;
    bool relayout = false;
    QSet<QString> redraw;
    for (auto it = m_layouts.cbegin(); it != m_layouts.cend(); ++it) {
        if (it->pictureReferences.intersects(sizes)) {
            // Laid out again with the size now known.
            m_laidOutNodes.remove(it.key());
            relayout = true;
        } else if (it->pictureReferences.intersects(bitmaps)) {
            redraw.insert(it.key());
        }
    }
    if (!redraw.isEmpty())
        m_scene->redrawCards(redraw);
    // One pass after the loop covers all the cards marked above, however many there are.
    if (relayout)
        layoutCards();
}

// Several cards may show the same address, so the search goes through the whole document. The
// address must equal the card's url exactly.
void QHWhiteboardViewController::linkPreviewArrived(const QString &address)
{
    if (m_tornDown)
        return;
    bool relayout = false;
    for (const QHCanvasNode &node : m_controller.document().nodes)
        if (node.type == QLatin1String("link") && node.url == address) {
            m_laidOutNodes.remove(node.id);
            relayout = true;
        }
    if (relayout)
        layoutCards();
}

QPointF QHWhiteboardViewController::canvasCentre() const
{
    return QRectF(m_canvas->rect()).center();
}

// Undoes the canvas's pan and then its zoom: with an offset of 100,50 and a scale of 2, the canvas
// point 300,250 is the board point 100,100.
QPointF QHWhiteboardViewController::toBoard(const QPointF &canvasPoint) const
{
    return (canvasPoint - m_controller.offset()) / m_controller.scale();
}

// Adds one card for the file at a canvas point once the picture has been measured. A refused file
// calls then at once, so a chain of files goes on past it; when the board is torn down in the
// meantime, then is not called and the chain ends.
void QHWhiteboardViewController::addAttachment(const QString &file, const QPointF &point, std::function<void()> then)
{
    if (m_tornDown || m_controller.isReadOnly || !QHWhiteboardAttachments::canShow(file)) {
        if (then)
            then();
        return;
    }
    // Converted now, because the user may scroll or zoom while the file is being measured.
    const QPointF board = toBoard(point);
    // The job takes its own reference, so the cache lasts until measuring is done even if the view
    // goes away.
    const std::shared_ptr<QHWhiteboardPictures> pictures = m_pictures;
    const QPointer<QHWhiteboardViewController> self(this);
    qhOffMain(
        this, [pictures, file] { return pictures->measure(file); },
        [self, file, board, then = std::move(then)](const std::optional<QSizeF> &size) {
            if (!self || self->m_tornDown)
                return;
            // Text being typed in place is finished before the document changes under it.
            self->m_canvas->endEditing();
            if (const auto id = self->m_controller.addAttachment(file, board, size); id && self->onAttachmentAdded)
                self->onAttachmentAdded(*id);
            // Called even when the controller added no card, so that the next file still gets its
            // turn.
            if (then)
                then();
        });
}

// Adds the files one after another, starting the next when the one before has finished, so the
// cards are added in the order of the list although measuring runs off the main thread.
void QHWhiteboardViewController::addAttachmentsInTurn(QStringList files, QPointF point, int index)
{
    if (index >= files.size())
        return;
    // Measured from the first point each time: the third file, index 2, lands 48 to the right and
    // 48 below it. A refused file still uses up its step.
    const QPointF at = point + QPointF(24 * index, 24 * index);
    const QPointer<QHWhiteboardViewController> self(this);
    // Copied out before the list is moved into the callback below, which leaves the list here
    // unusable.
    const QString file = files.at(index);
    addAttachment(file, at, [self, files = std::move(files), point, index] {
        if (self)
            self->addAttachmentsInTurn(files, point, index + 1);
    });
}

void QHWhiteboardViewController::addDroppedFiles(const QStringList &paths, const QPointF &point)
{
    if (m_tornDown || m_controller.isReadOnly)
        return;
    QStringList shown;
    // Judged by file name, before anything is copied; files the board cannot show are passed over
    // without an alert.
    for (const QString &path : paths)
        if (QHWhiteboardAttachments::canShow(QFileInfo(path).fileName()))
            shown.append(path);
    if (shown.isEmpty())
        return;
    // Read here on the main thread; the job below works with these copies and does not touch the
    // controller.
    const bool sample = m_controller.isScratch;
    const std::shared_ptr<QHWhiteboardScratchDrops> drops = m_scratchDrops;
    // Copying reads the files: off the main thread, in drop order.
    qhOffMain(
        this,
        [shown, sample, drops] {
            Stored stored;
            for (const QString &path : shown) {
                // Caught file by file, so one failure becomes a line of the alert and the loop
                // goes on.
                try {
                    // A sample board holds its files in its own drops and leaves the user's
                    // collection alone; any other board imports them and refers to the stored
                    // name.
                    stored.files.append(sample ? drops->hold(path)
                                               : QHWhiteboardAttachments::reference(QHAttachmentManager::shared().importFile(path)));
                } catch (const std::exception &error) {
                    stored.failures.append(QFileInfo(path).fileName() + QStringLiteral(": ") + describe(error));
                }
            }
            return stored;
        },
        [this, point](const Stored &stored) {
            if (m_tornDown)
                return;
            if (!stored.failures.isEmpty())
                showAlert(stored.failures.size() == 1
                        ? QStringLiteral("Couldn't Add the File")
                        : QStringLiteral("Couldn't Add %1 Files").arg(stored.failures.size()),
                    stored.failures.join(QLatin1Char('\n')));
            // Runs after failures too, with the files that were stored; an empty list ends at
            // once.
            addAttachmentsInTurn(stored.files, point, 0);
        });
}

void QHWhiteboardViewController::addPastedPicture(const QByteArray &png, const QPointF &point)
{
    if (m_tornDown || m_controller.isReadOnly)
        return;
    const bool sample = m_controller.isScratch;
    const std::shared_ptr<QHWhiteboardScratchDrops> drops = m_scratchDrops;
    const QString boardName = m_session.file().name;
    // Either the file is set or the failure says why it is not.
    struct Pasted {
        std::optional<QString> file;
        QString failure;
    };
    qhOffMain(
        this,
        [png, sample, drops, boardName] {
            Pasted pasted;
            try {
                if (sample) {
                    // The folder made below is new and empty, so no name can be taken and the
                    // check answers false.
                    const QString name = QHAttachmentNaming::pastedImageName(boardName, QStringLiteral("png"), [](const QString &) { return false; });
                    // Deleted with its contents at the end of this block, so hold() has to be
                    // called before that.
                    QTemporaryDir folder;
                    if (!folder.isValid())
                        throw std::runtime_error(folder.errorString().toStdString());
                    QFile file(folder.filePath(name));
                    // A short write counts as a failure, and flush() is checked because a full
                    // disk may show up only when the buffer is written out.
                    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush())
                        throw std::runtime_error(file.errorString().toStdString());
                    file.close();
                    pasted.file = drops->hold(file.fileName());
                } else {
                    const QString folder = QHAttachmentManager::shared().attachmentsDirectory();
                    // Here the folder is shared with other attachments, so the naming asks for
                    // each candidate whether it already exists.
                    const QString name = QHAttachmentNaming::pastedImageName(boardName, QStringLiteral("png"),
                        [folder](const QString &candidate) { return QFileInfo::exists(QDir(folder).filePath(candidate)); });
                    pasted.file = QHWhiteboardAttachments::reference(QHAttachmentManager::shared().saveData(png, name));
                }
            } catch (const std::exception &error) {
                pasted.failure = describe(error);
            }
            return pasted;
        },
        [this, point](const Pasted &pasted) {
            if (m_tornDown)
                return;
            if (!pasted.file) {
                showAlert(QStringLiteral("Couldn't Paste the Picture"), pasted.failure);
                return;
            }
            addAttachment(*pasted.file, point);
        });
}

void QHWhiteboardViewController::addWebLink(const QString &address, const QPointF &point, const QString &undoName)
{
    if (m_tornDown)
        return;
    // Text that does not yield a single web address is dropped silently, and the card gets the
    // address returned here rather than the raw text.
    const auto single = QHWebAddress::single(address);
    if (!single)
        return;
    m_canvas->endEditing();
    m_controller.addWebLink(*single, toBoard(point), undoName);
}

void QHWhiteboardViewController::openAttachment(const QString &file)
{
    // Drawings come first: when this returns true the card has been dealt with and no preview is
    // opened.
    if (openDrawingCard(file))
        return;
    const std::optional<QUrl> url = m_pictures->resolve(file);
    // The preview takes a path on disk, so a name that resolves to nothing or to a web address
    // opens nothing.
    if (!url || !url->isLocalFile())
        return;
    showQuickLook(url->toLocalFile());
}

void QHWhiteboardViewController::showQuickLook(const QString &path)
{
    QHQuickLookPanel &panel = QHQuickLookPanel::shared();
    panel.showFile(path);
    // Taken from the panel rather than built from the path, so that the comparison in
    // quickLookURL() is with the panel's own form of it.
    m_quickLookURL = panel.url();
}

std::optional<QUrl> QHWhiteboardViewController::quickLookURL() const
{
    // Another window's file may have taken the shared preview over since.
    const QHQuickLookPanel *panel = QHQuickLookPanel::existing();
    if (!m_quickLookURL || !panel || panel->url() != m_quickLookURL)
        return std::nullopt;
    return m_quickLookURL;
}

// Opens the browser and nothing more. The chosen file comes back as a notification, which
// insertAttachment() handles.
void QHWhiteboardViewController::addPictureClicked()
{
    if (m_tornDown || m_controller.isReadOnly)
        return;
    QHAttachmentBrowserWindowController::shared().showForInsert(
        QHWhiteboardAttachments::types(), true, !m_controller.isScratch);
}

std::optional<QString> QHWhiteboardViewController::attachmentAt(const QPointF &canvasPoint) const
{
    const QPointF board = toBoard(canvasPoint);
    const QList<QHCanvasNode> &nodes = m_controller.document().nodes;
    // Goes backwards because later nodes are drawn over earlier ones, so the first hit is the card
    // on top. Frames are skipped, and a picture inside one is still found.
    for (auto it = nodes.crbegin(); it != nodes.crend(); ++it) {
        if (it->type == QLatin1String("group") || !it->frame().contains(board))
            continue;
        // The topmost card decides: a note or text card over a picture takes the click itself.
        if (it->type == QLatin1String("file") && it->file && !it->isNoteCard() && !it->isBoardCard()
            && QHWhiteboardAttachments::canShow(*it->file))
            return *it->file;
        // The search stops at the first card under the point, so a picture hidden beneath a text
        // card is not returned.
        return std::nullopt;
    }
    return std::nullopt;
}

// Every open board receives the browser's notification, so each has to decide for itself whether
// the file is meant for it.
void QHWhiteboardViewController::insertAttachment(const QString &filename)
{
    // Only the board in front takes it (its window active, or the main window while a tool
    // window such as the browser is), and not while a table's editor waits for it.
    if (m_tornDown || m_controller.isReadOnly || !window())
        return;
    const QWidget *active = QApplication::activeWindow();
    const bool isKey = active == window();
    // While a tool window is active, the board counts as in front if it is the main document
    // window.
    const bool isMain = active && active->windowType() == Qt::Tool && QHEditorViewController::mainDocumentWindow() == window();
    if (!isKey && !isMain)
        return;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QHTableEditorSheet *>(widget) && widget->isVisible())
            return;
    if (!QHWhiteboardAttachments::canShow(filename))
        return;
    // The browser sends a bare file name; the card needs the form reference() makes of it. There
    // is no pointer position to use, so it goes to the middle of what is visible.
    addAttachment(QHWhiteboardAttachments::reference(filename), canvasCentre());
}
