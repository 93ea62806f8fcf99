#pragma once
// A note open in the editor over a collection that is the active one, with inline pictures on,
// files put into its attachments folder, and the editor's pixels read back.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "tests/EditorTextView/QHEditorTextViewTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QThread>
#include <QUuid>

namespace QHInlineImagesTest {

inline bool waitUntil(const std::function<bool()> &condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A name no earlier test of the process used: the inline image store lives as long as the process.
inline QString freshName(const QString &stem, const QString &extension)
{
    return stem + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(8) + u'.' + extension;
}

inline QImage solidPicture(QSize size, QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct PictureEditor : QHEditorTextViewTest::OpenEditor {
    explicit PictureEditor(const QString &text, bool external = false)
        : OpenEditor(text)
    {
        QHEditorSettings::shared().setShowInlineImages(true);
        QHEditorSettings::shared().setShowExternalImages(external);
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        QDir().mkpath(attachments());
        view.layoutManager().setDataSource(model);
    }
    ~PictureEditor() { view.layoutManager().setDataSource({}); }

    QString attachments() const { return collection.path(QStringLiteral(".attachments")); }
    QString attachment(const QString &name) const { return attachments() + u'/' + name; }
    void putPicture(const QString &name, QSize size, QColor colour = Qt::red) const
    {
        ASSERT_TRUE(solidPicture(size, colour).save(attachment(name)));
    }
    QImage grab()
    {
        view.viewport()->repaint();
        return view.viewport()->grab().toImage();
    }
    // The bounding box of the pixels of the colour in the editor.
    QRect boxOf(QColor colour)
    {
        const QImage image = grab().convertToFormat(QImage::Format_RGB32);
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    }
};

} // namespace QHInlineImagesTest
