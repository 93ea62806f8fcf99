// The editor with its preview docked beside it. BM_KeyToPaintWithDockedPreview: one character
// typed mid-note, from the key event to the end of the paint that follows it, with the preview
// following the editor, in a 1 MB note against a 1 KB note, interleaved in one run; reports the
// ratio (at most 2): the page's rebuilds are coalesced and built off the keystroke's path.

#include "bench/QHBenchMain.h"
#include "bench/QHEditorKeystroke.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Preview/QHEditorPreviewController.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

struct DockedPane {
    explicit DockedPane(const QString &text)
    {
        document.documentText = text;
        document.undoManager()->setGroupsByEvent(false);
        editor = new QHEditorViewController;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        dock = new QHEditorPreviewSplitViewController(editor, false, &window);
        layout->addWidget(dock);
        window.resize(1400, 800);
        window.show();
        editor->attachDocument(&document, NotePresentation::top());
        while (editor->documentModel()->presentationPending())
            QCoreApplication::processEvents();
        QHEditorPreviewController::of(editor)->togglePreviewBesideEditor();
        // The page is loaded before anything is timed.
        QElapsedTimer loading;
        loading.start();
        while (dock->previewPane() && !dock->previewPane()->pageIsLoaded() && loading.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        editor->textView()->setFocus();
        qhPlaceCaretMidNote(*editor->textView());
        QCoreApplication::processEvents();
    }
    ~DockedPane() { editor->detach(); }

    double keystrokeMS()
    {
        const double ms = qhTimeKeystroke(*editor->textView(), *editor->documentModel(), document);
        // The caret's move is synced on the next turn of the event loop; it belongs to the
        // keystroke's main-thread work too.
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents();
        return ms + double(timer.nsecsElapsed()) / 1e6;
    }

    QHDocument document;
    QWidget window;
    QHEditorViewController *editor = nullptr;
    QHEditorPreviewSplitViewController *dock = nullptr;
};

void BM_KeyToPaintWithDockedPreview(benchmark::State &state)
{
    qhKeyToPaintAgainstSmallNote<DockedPane>(state);
}
BENCHMARK(BM_KeyToPaintWithDockedPreview)->UseManualTime()->Iterations(60);

} // namespace

int main(int argc, char **argv)
{
    // The web engine's sandbox refuses to start as root (containers, build machines).
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QHAttachmentSchemeHandler::registerScheme();
    return qhRunBenchmarks(argc, argv, {}, [](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, arguments);
    });
}
