// A picture dropped into an open outline package of an outside folder, with the real outline
// format registered: it is stored in the package's "assets", the row shows it at actual size,
// and the save writes that mode into the outline.

#include "QHEditorTextViewTestSupport.h"

#include "QHCore/Bike/QHBikeMarkdown.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/EditorTextView/QHBikedPackageFiles.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "tests/support/QHExternalFixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <gtest/gtest.h>

using namespace QHEditorTextViewTest;

namespace {

// Follows a picture from a drop on the view's viewport to the package's files and the saved
// outline. OutlineEditor joins a document, a model and a shown view, and its destructor takes them
// apart and clears the process-wide outline hooks. Those hooks must be installed before it is
// built, because its constructor already reads the package. The save answers through a callback,
// so the test runs the event loop until the answer comes or ten seconds pass.
struct OutlineEditor {
    explicit OutlineEditor(const QString &path)
    {
        document = std::make_unique<QHDocument>();
        document->initWithContentsOfURL(path, QHDocumentTypes::biked);
        model->attachToDocument(document.get());
        view.setEditorDelegate(&delegate);
        view.setViewControl(&control);
        control.view = &view;
        view.setDocumentModel(model);
        view.resize(640, 480);
        view.show();
        drainEvents();
    }
    ~OutlineEditor()
    {
        // The view lets go of the model before the model leaves the document, while all three
        // still exist. Clearing the hooks afterwards keeps the outline format and the asset store
        // out of later tests.
        view.setDocumentModel(nullptr);
        model->detachFromDocument();
        QHOutlineFiles::install(nullptr);
        QHBikeMarkdown::setReader(nullptr);
        QHBikedPackageAssets::setShared(nullptr);
    }

    void dropAtStart(const QString &file)
    {
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(file) });
        // The first line's rectangle is only meaningful once the text has been laid out.
        view.layoutManager().ensureLayout(QRectF(0, 0, 2000, 100000));
        const QRectF line = view.layoutManager().lineFragment(0).rect;
        // Turns the line's middle from the layout's coordinates into the viewport's: out go the
        // layout's origin and the scroll offset, in comes the view's origin. With the view
        // scrolled down by 30, the point lies 30 higher.
        const QPointF where = QPointF(0, line.center().y()) - view.layoutManager().textContainerOrigin()
            + view.textContainerOrigin() - QPointF(0, view.verticalScrollBar()->value());
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &drop);
    }

    // Members are destroyed in reverse order, so the view, declared last, goes first, while the
    // model, delegate and control it was given still exist.
    std::unique_ptr<QHDocument> document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
    RecordingDelegate delegate;
    RecordingControl control;
    QHEditorTextView view;
};

} // namespace

TEST(QHEditorTextViewOutlines, APictureDroppedOnAPackageLandsInItsAssetsShownAtActualSize)
{
    QHBikeOutlineFiles::registerAll();
    QHBikedPackageAssets::setShared(&QHBikedPackageFiles::instance());
    const QHExternalFixture fixture;
    const QString package = fixture.path(QStringLiteral("x.biked"));
    QTemporaryDir sources;
    const QString picture = sources.filePath(QStringLiteral("Holiday Photo.png"));
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "PNG"));

    OutlineEditor editor(package);
    ASSERT_TRUE(editor.document->isBikedPackage);
    ASSERT_EQ(editor.view.string(), QStringLiteral("packaged"));
    editor.dropAtStart(picture);

    // The stored name is in lower case with a hyphen for the space, while the link's text keeps
    // the name of the dropped file.
    const QString stored = QStringLiteral("assets/holiday-photo.png");
    // The bytes must match: the picture is copied, not encoded again.
    EXPECT_EQ(QHTest::readFile(package + u'/' + stored), QHTest::readFile(picture));
    EXPECT_TRUE(editor.view.string().contains(QStringLiteral("![Holiday Photo.png](") + stored + u')'))
        << editor.view.string().toStdString();
    bool actual = false;
    // The row that took the picture isn't known here, so every paragraph's modes are searched for
    // the stored path.
    for (const Paragraph &paragraph : editor.model->core()->paragraphs())
        actual = actual || editor.document->externalRoundTrip->attachmentModes(paragraph.id).value(stored) == u"actual";
    EXPECT_TRUE(actual);

    bool saved = false;
    std::shared_ptr<const QHError> failure;
    editor.document->saveDocument([&](const std::shared_ptr<const QHError> &error) {
        failure = error;
        saved = true;
    });
    QElapsedTimer timer;
    timer.start();
    // A bounded wait: a save that doesn't answer fails the assertion below instead of hanging the
    // run.
    while (!saved && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(saved);
    ASSERT_EQ(failure, nullptr);
    const QByteArray text = QHTest::readFile(package + QStringLiteral("/text.bike"));
    EXPECT_TRUE(text.contains("<span mode=\"actual\"><img src=\"" + stored.toUtf8() + "\"")) << text.constData();
}
