/*
 * Gives tests a document, an editor model and a view that work together without a window. The view
 * answers the model from plain fields and counts or lists the calls it gets, so a test sets a
 * selection or focus by writing a field and afterwards checks what the model asked for. Opening a
 * note fills the document first, then registers the view, then attaches the model; the destructor
 * takes back the last two steps. A test that waits for queued work pumps the event loop with one
 * of the two helpers.
 */
#pragma once
// A headless view on an editor model's storage, and a note opened in a model through one.

#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace {

// A view on the model's storage with a selection, typing attributes and an undo manager.
class HeadlessView : public QHEditorModelView {
public:
    explicit HeadlessView(QHUndoManager *manager = nullptr)
        : manager(manager)
    {
    }
    bool allowsUndo() const override { return manager; }
    void breakUndoCoalescing() override { ++breaks; }
    bool shouldChangeTextInRanges(const QList<QHRange> &, const QStringList &) override { return true; }
    void didChangeText() override { }
    QHRange selectedRange() const override { return selection; }
    void setSelectedRange(QHRange range) override { selection = range; }
    bool isFirstResponder() const override { return focused; }
    QHUndoManager *undoManager() const override { return manager; }
    QVariantMap typingAttributes() const override { return typing; }
    void setTypingAttributes(const QVariantMap &attributes) override { typing = attributes; }
    void setFocusSuppressed(bool suppressed) override { suppressions.append(suppressed); }
    void dropTableOffsets(const QList<Paragraph> &, const QList<FoldedSection> &) override { ++tableOffsetDrops; }
    void relayoutInlineImages() override { ++imageRelayouts; }
    void removeSpellingMarks(QHRange range) override { spellingCleared.append(range); }
    void refreshDecorations(std::optional<QHRange> range) override
    {
        ++decorationRefreshes;
        decoratedRanges.append(range);
    }

    QHUndoManager *manager;
    QList<bool> suppressions;
    int tableOffsetDrops = 0;
    int imageRelayouts = 0;
    QList<QHRange> spellingCleared;
    int decorationRefreshes = 0;
    // An empty entry records a refresh that was asked for without a range.
    QList<std::optional<QHRange>> decoratedRanges;
    QHRange selection;
    QVariantMap typing;
    bool focused = false;
    int breaks = 0;
};

// The editor's layout on the model's storage, counting the redraws it asks of its view.
struct CountingLayout {
    explicit CountingLayout(const std::shared_ptr<macOSDocumentModel> &model)
    {
        layout.setTextStorage(&model->storage());
        layout.setDataSource(model);
        layout.setContainerWidth(600);
        // The lambda keeps the address of this object, which stays valid because the layout is a
        // QObject and so can be neither copied nor moved.
        QObject::connect(&layout, &macOSLayoutManager::needsDisplay, [this](const QRectF &) { ++drawn; });
    }
    macOSLayoutManager layout;
    int drawn = 0;
};

inline void drainEvents()
{
    // One event may post another, so a single pass could stop too early.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Runs the event loop until the test holds or the time is up; true when it held.
inline bool runEventsUntil(const std::function<bool()> &test, int timeoutMS = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!test()) {
        // A test that holds at the start returns true before this check, even with a timeout of
        // zero.
        if (clock.elapsed() > timeoutMS)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

struct OpenNote {
    explicit OpenNote(const QString &text)
    {
        document.documentText = text;
        document.noteTitle = QStringLiteral("Plan");
        document.undoManager()->setGroupsByEvent(false);
        // The view has no manager until here, and without one it tells the model that undo is not
        // allowed.
        view.manager = document.undoManager();
        model->registerTextView(&view);
        model->attachToDocument(&document);
    }
    ~OpenNote()
    {
        model->unregisterTextView(&view);
        model->detachFromDocument();
    }

    // Members go in reverse order, so the note gives up its model before the view and document
    // that the model was given.
    QHDocument document;
    HeadlessView view;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
};

} // namespace
