// Opening a stored drawing and starting a new one in a sheet over a window, the warning before
// the first edit, reading a drawing's files, and storing what the editor finished with.

#include "Quillhive/DrawingEditor/QHPaperDrawingViewController.h"

#include "QHCore/Attachments/QHAttachmentNaming.h"
#include "QHCore/Drawings/QHDrawingFiles.h"
#include "QHCore/Drawings/QHDrawingRenderer.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserViewController.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHAlertSheet.h"
#include "Quillhive/Widgets/QHQuickLookPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include <variant>

Q_LOGGING_CATEGORY(qhDrawingOpeningLog, "com.quillhive.DrawingEditor.opening")

namespace {

// True from just before a stored drawing's background read is queued until its completion runs.
// openDrawing turns away a second request meanwhile; newDrawing doesn't consult it.
bool &openingFlag()
{
    static bool opening = false;
    return opening;
}

// Editors now in a sheet, appended by presentInSheet and taken out by closeSheet. The pointers are
// weak, so an editor destroyed with its parent window leaves a null entry that readers must skip.
QList<QPointer<QHPaperDrawingViewController>> &presented()
{
    static QList<QPointer<QHPaperDrawingViewController>> editors;
    return editors;
}

// The sheet around an editor: closing it as a window is Cancel, and nothing while a save runs.
class DrawingSheet : public QDialog {
public:
    explicit DrawingSheet(QWidget *parent)
        : QDialog(parent)
    {
    }
    QPointer<QHPaperDrawingViewController> editor;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // While the editor still counts this sheet as its own, the event is ignored so that Qt
        // doesn't hide the sheet by itself; whether it goes away is left to cancelClicked. Once
        // closeSheet has let go of the sheet, the plain dialog behaviour applies.
        if (editor && editor->sheet() == this) {
            event->ignore();
            editor->cancelClicked();
            return;
        }
        QDialog::closeEvent(event);
    }
    // Escape reaches a QDialog through reject and not through closeEvent, so it needs the same
    // detour; otherwise it would hide the sheet without the editor hearing of it.
    void reject() override
    {
        if (editor && editor->sheet() == this)
            editor->cancelClicked();
        else
            QDialog::reject();
    }
};

const QString openedReason = QStringLiteral("its original couldn't be read.");

// What a successful background read hands to the main thread. The paper stays empty when the
// picture gave none, which doesn't stop the drawing from opening.
struct Read {
    QHInkDrawing markup;
    std::optional<QHDrawingPaper> paper;
};

} // namespace

QHDrawingOpenFailure::QHDrawingOpenFailure(Case which, const QString &reason)
    : std::runtime_error(reason.toStdString())
    , m_case(which)
    , m_reason(reason)
{
}

// Hands the editor and the attachment browser callbacks that lead here. The browser passes an
// empty text callback, so openDrawing sets offersAddToNote to false for drawings opened from
// there.
void QHPaperDrawingViewController::registerWithApplication()
{
    QHEditorViewController::setDrawingEditor({
        [](QWidget *window, QHEditorViewController::DrawingInserted onInsert) {
            newDrawing(window, std::move(onInsert));
        },
        [](QWidget *window, const QString &filename, std::function<void()> onSave,
            QHEditorViewController::DrawingTextAdded onAddText, std::function<void()> showPicture) {
            openDrawing(filename, window, std::move(onSave), std::move(onAddText), std::move(showPicture));
        },
    });
    QHAttachmentBrowserViewController::setDrawingOpener(
        [](QWidget *window, const QString &filename, std::function<void()> onSave) {
            // A drawing another program made shows in the quick preview.
            const auto showPicture = [filename] {
                const std::optional<QUrl> url = QHAttachmentManager::shared().resolveURL(filename);
                if (url && url->isLocalFile())
                    QHQuickLookPanel::shared().showFile(url->toLocalFile());
            };
            openDrawing(filename, window, std::move(onSave), {}, showPicture);
        });
}

// Runs the step and gives back nothing on success, or else the sentence to show. Background work
// uses it to return a failure as a value for the main thread to present. The std::exception
// handler has to stay last, because it would also take any more specific type derived from it.
std::optional<QString> QHPaperDrawingViewController::failureOf(const std::function<void()> &step)
{
    try {
        step();
        return std::nullopt;
    } catch (const QHDrawingRenderer::Failure &) {
        return QStringLiteral("the drawing couldn't be made into a picture.");
    } catch (const QHError &error) {
        return error.errorDescription();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

bool QHPaperDrawingViewController::isOpening()
{
    return openingFlag();
}

QList<QHPaperDrawingViewController *> QHPaperDrawingViewController::openEditors()
{
    QList<QHPaperDrawingViewController *> editors;
    for (const QPointer<QHPaperDrawingViewController> &editor : std::as_const(presented()))
        if (editor)
            editors.append(editor);
    return editors;
}

// Finds the ink file that belongs to the picture, parses it and makes sure the markup has a page.
// Each way to fail throws its own case: missing without an ink file, unreadable when its bytes
// can't be read, notOurs when they don't parse. openDrawing runs it off the main thread, so it
// must not touch widgets.
std::pair<QHInkDrawing, std::optional<QHDrawingPaper>> QHPaperDrawingViewController::readDrawing(
    const QString &picturePath)
{
    const std::optional<QPair<QString, QHDrawingAttachment::Ink>> ink = QHDrawingAttachment::liveInkFile(
        picturePath, [](const QString &path) { return QHFileAvailability::isAtItsPlace(path); });
    if (!ink)
        throw QHDrawingOpenFailure(
            QHDrawingOpenFailure::Case::missing, QStringLiteral("its original isn't in this collection."));
    QByteArray bytes;
    try {
        // Only a plain file is read: a pipe or a device under the sidecar's name would block.
        bytes = QHRegularFile::readAll(ink->first);
    } catch (const QHError &) {
        throw QHDrawingOpenFailure(QHDrawingOpenFailure::Case::unreadable, openedReason);
    }
    std::optional<QHInkDrawing> markup = QHInkDrawing::read(bytes);
    if (!markup)
        throw QHDrawingOpenFailure(QHDrawingOpenFailure::Case::notOurs, QHDrawingEditing::paperKitUnavailableMessage());
    // Markup without a page gets the default one, grown to take in strokes outside it: with bounds
    // starting at x = -20 the page starts at -20 instead of 0. Non-finite or empty bounds are
    // passed over, since they would spoil the union or add nothing.
    if (!markup->page) {
        QRectF page(0, 0, pageWidth, pageHeight);
        const QRectF bounds = markup->bounds();
        if (QHDrawingPaper::isFinite(bounds) && bounds.width() > 0 && bounds.height() > 0)
            page = page.united(bounds);
        markup->page = page;
    }
    // The paper is read from the picture, not from the ink. A QHError here is swallowed on
    // purpose: the strokes are already in hand, and the caller gets an empty paper.
    std::optional<QHDrawingPaper> paper;
    try {
        paper = QHDrawingPaper::read(QHRegularFile::readAll(picturePath));
    } catch (const QHError &) {
    }
    return { *markup, paper };
}

// Runs the continuation at once when no warning is needed, otherwise only after the user chooses
// to continue. Callers must expect both timings and check their window again inside the
// continuation.
void QHPaperDrawingViewController::inkWarningGate(QWidget *window, std::function<void()> continuation)
{
    if (!QHInkWarning::isNeeded(QHUserDefaults::standard())) {
        continuation();
        return;
    }
    QHAlert alert;
    alert.messageText = QHInkWarning::title();
    alert.informativeText = QHInkWarning::message();
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QHInkWarning::continueTitle(), QHInkWarning::cancelTitle() };
    qhBeginAlertSheet(alert, window, [continuation = std::move(continuation)](int answer) {
        // The answer is an index into the buttons above, so 0 is Continue. Cancelling returns
        // before markShown, and the warning isn't recorded as shown.
        if (answer != 0)
            return;
        QHInkWarning::markShown(QHUserDefaults::standard());
        // Put off to the next turn of the event loop so that the alert can finish closing. The
        // continuations give up when the window has a sheet, and the alert could still count as
        // one here.
        QTimer::singleShot(0, qApp, continuation);
    });
}

// Opens a stored drawing in stages: the warning gate, a read off the main thread, then the sheet.
// A request is dropped silently if another drawing is opening, or if the window is null or already
// has a sheet.
void QHPaperDrawingViewController::openDrawing(const QString &filename, QWidget *window, std::function<void()> onSave,
    TextAdded onAddText, std::function<void()> showPicture)
{
    if (openingFlag() || !window || qhWindowHasSheet(window))
        return;
    const QPointer<QWidget> parent(window);
    inkWarningGate(window, [parent, filename, onSave, onAddText, showPicture] {
        // Asked again because the warning may have been up for a while: the window may be gone, or
        // another opening may have started.
        if (openingFlag() || !parent || qhWindowHasSheet(parent))
            return;
        const QString folder = QHAttachmentManager::shared().attachmentsDirectory();
        // This has to come before the flag is set, because returning here runs no completion that
        // would clear it.
        if (!QHHiddenDirReconciler::ensureDirectoryExists(folder)) {
            qCCritical(qhDrawingOpeningLog, "QHAttachmentManager: .attachments not confirmed (deferring, not forking)");
            return;
        }
        openingFlag() = true;
        const QString picture = QDir(folder).filePath(filename);
        using Outcome = std::variant<Read, QHDrawingOpenFailure>;
        // The application is the context: the flag is cleared whenever the read ends, also when the
        // window went away meanwhile.
        qhOffMain(
            qApp,
            [picture]() -> Outcome {
                // Exceptions become an outcome inside the worker, so the completion gets a value
                // either way and can clear the flag. A QHDrawingOpenFailure keeps its case; any
                // other standard exception counts as unreadable.
                try {
                    auto [markup, paper] = readDrawing(picture);
                    return Read { markup, paper };
                } catch (const QHDrawingOpenFailure &failure) {
                    return failure;
                } catch (const std::exception &) {
                    return QHDrawingOpenFailure(QHDrawingOpenFailure::Case::unreadable, openedReason);
                }
            },
            [parent, filename, onSave, onAddText, showPicture](const Outcome &outcome) {
                openingFlag() = false;
                if (!parent)
                    return;
                if (const auto *failure = std::get_if<QHDrawingOpenFailure>(&outcome)) {
                    // Only a file that was read but isn't in the editor's format goes to
                    // showPicture. Missing and unreadable files get the alert, as does a foreign
                    // one when no callback was given.
                    if (failure->which() == QHDrawingOpenFailure::Case::notOurs && showPicture)
                        showPicture();
                    else
                        showAlert(parent, QStringLiteral("Couldn't Open the Drawing"), failure->reason());
                    return;
                }
                // Another sheet may have come up during the read; the result is then dropped.
                if (qhWindowHasSheet(parent))
                    return;
                const Read &read = std::get<Read>(outcome);
                auto *editor = new QHPaperDrawingViewController(read.markup, read.paper, true);
                editor->offersAddToNote = bool(onAddText);
                // A name the user gave is offered for editing, "Sketch" for "Sketch.png"; a
                // generated one is left out of the name field.
                if (!QHDrawingAttachment::hasGeneratedName(filename))
                    editor->setInitialName(QFileInfo(filename).completeBaseName());
                // The editor itself holds onFinish, so the callback refers back to it weakly.
                const QPointer<QHPaperDrawingViewController> weak(editor);
                editor->onFinish = [weak, filename, onSave, onAddText, parent](const Finish &finish) {
                    if (weak)
                        weak->saveOpenedDrawing(finish, filename, onSave, onAddText, parent);
                };
                editor->presentInSheet(parent);
            });
    });
}

// Starts an editor with neither markup nor paper, behind the same warning gate. Nothing is stored
// until the user saves; any other finish just closes the sheet.
void QHPaperDrawingViewController::newDrawing(QWidget *window, Inserted onInsert)
{
    if (!window || qhWindowHasSheet(window))
        return;
    const QPointer<QWidget> parent(window);
    inkWarningGate(window, [parent, onInsert] {
        if (!parent || qhWindowHasSheet(parent))
            return;
        auto *editor = new QHPaperDrawingViewController(std::nullopt, std::nullopt, true);
        editor->offersAddToNote = true;
        const QPointer<QHPaperDrawingViewController> weak(editor);
        editor->onFinish = [weak, onInsert](const Finish &finish) {
            if (!weak)
                return;
            if (finish.kind == Finish::Kind::save)
                weak->saveNewDrawing(finish.markup, onInsert);
            else
                weak->closeSheet();
        };
        editor->presentInSheet(parent);
    });
}

// Wraps the editor in a window-modal sheet and records it as open. Adding the editor to the layout
// makes it a child of the sheet, so from here on the sheet's deletion deletes the editor too.
void QHPaperDrawingViewController::presentInSheet(QWidget *window)
{
    auto *sheet = new DrawingSheet(window);
    sheet->setObjectName(QStringLiteral("drawingSheet"));
    sheet->editor = this;
    sheet->setWindowTitle(m_existing ? QStringLiteral("Drawing") : QStringLiteral("New Drawing"));
    sheet->setWindowModality(Qt::WindowModal);
    // Deletion is left to closeSheet, which first takes the editor off the list.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    sheet->setMinimumSize(640, 480);
    const QSize parentSize = window->window()->size();
    // Slightly smaller than the window but never below 720 by 560: a 1200 by 800 window gives 1152
    // by 776, a 700 by 500 one gives 720 by 560.
    sheet->resize(std::max(parentSize.width() - 48, 720), std::max(parentSize.height() - 24, 560));
    m_sheet = sheet;
    sheetParent = window;
    presented().append(this);
    sheet->open();
    focusCanvasNow();
}

// Takes the editor off the list, along with entries that have gone null, and lets go of the sheet.
// A second call finds m_sheet null and does nothing more.
void QHPaperDrawingViewController::closeSheet()
{
    presented().removeIf(
        [this](const QPointer<QHPaperDrawingViewController> &editor) { return !editor || editor == this; });
    if (QDialog *sheet = m_sheet) {
        m_sheet = nullptr;
        sheetParent = nullptr;
        sheet->hide();
        // Deferred because the sheet owns this editor: deleting it now would destroy the object
        // whose method is still running, and callers go on after closeSheet.
        sheet->deleteLater();
    }
}

// Encodes and stores off the main thread, then closes the sheet and passes on the stored name.
// Markup, paper and name are copied first so that the worker never reaches into the editor.
void QHPaperDrawingViewController::saveNewDrawing(const QHInkDrawing &markup, Inserted onInsert)
{
    isBusy = true;
    updateButtons();
    const QHDrawingPaper paper = m_drawingPaper;
    const std::optional<QString> name = trimmedName();
    const QPointer<QHPaperDrawingViewController> self(this);
    qhOffMain(
        qApp,
        [markup, paper, name]() -> std::pair<QString, std::optional<QString>> {
            QString stored;
            const std::optional<QString> failure = failureOf([&] {
                const auto [png, ink] = encodeDrawing(markup, paper);
                stored = QHAttachmentManager::shared().saveNewDrawing(png, ink, name);
            });
            return { stored, failure };
        },
        [self, name, onInsert](const std::pair<QString, std::optional<QString>> &result) {
            if (!self)
                return;
            // On failure the sheet stays open with the drawing in it, and onInsert isn't called.
            if (result.second) {
                self->showSaveAlert(*result.second);
                return;
            }
            // Taken before closeSheet, which schedules the editor's deletion.
            const QStringList texts = self->textForNote;
            self->isBusy = false;
            self->closeSheet();
            if (onInsert)
                onInsert(result.first, name, texts);
        });
}

// Ends the editing of a stored drawing. Cancel only closes; otherwise the new name is checked
// first, then changed strokes are written under the old name, and the file is renamed last. The
// callbacks run once the sheet is closed, onSave before onAddText.
void QHPaperDrawingViewController::saveOpenedDrawing(const Finish &finish, const QString &filename,
    std::function<void()> onSave, TextAdded onAddText, QPointer<QWidget> parentWindow)
{
    if (finish.kind == Finish::Kind::cancel) {
        closeSheet();
        return;
    }
    const QFileInfo file(filename);
    const QString stem = file.completeBaseName();
    const QString extension = file.suffix();
    std::optional<QString> target;
    // The extension is kept and only the stem can change: "Plan" typed for "Sketch.png" gives
    // "Plan.png". No rename is planned if the name is unchanged, sanitises to nothing, or
    // sanitises back to the current file name.
    if (const std::optional<QString> wanted = trimmedName(); wanted && *wanted != stem) {
        const QString sanitized = QHAttachmentNaming::sanitizeFilename(*wanted);
        const QString candidate = sanitized + u'.' + extension;
        if (!sanitized.isEmpty() && candidate != filename) {
            const QString folder = QHAttachmentManager::shared().attachmentsDirectory();
            // A clash is caught before anything is written, and the sheet stays open for another
            // name.
            if (QHFileAvailability::isAtItsPlace(QDir(folder).filePath(candidate))) {
                QHAlert alert;
                alert.messageText = QStringLiteral("Name Already Used");
                alert.informativeText = QStringLiteral("A drawing called ") + sanitized
                    + QStringLiteral(" already exists. Choose another name.");
                alert.style = QHAlert::Style::warning;
                qhBeginAlertSheet(alert, this);
                return;
            }
            target = candidate;
        }
    }
    const QStringList texts = textForNote;
    const bool rewrites = finish.kind == Finish::Kind::save;
    // With no strokes to write and no new name there is no background work, but text collected for
    // the note is still delivered.
    if (!rewrites && !target) {
        closeSheet();
        if (!texts.isEmpty() && onAddText)
            onAddText(filename, texts);
        return;
    }
    isBusy = true;
    updateButtons();
    const QHInkDrawing markup = finish.markup;
    const QHDrawingPaper paper = m_drawingPaper;
    const QPointer<QHPaperDrawingViewController> self(this);
    qhOffMain(
        qApp,
        [rewrites, markup, paper, filename]() -> std::optional<QString> {
            // For a rename alone the worker has nothing to write; the completion below does the
            // renaming.
            if (!rewrites)
                return std::nullopt;
            return failureOf([&] {
                const auto [png, ink] = encodeDrawing(markup, paper);
                QHAttachmentManager::shared().saveDrawing(png, ink, filename);
            });
        },
        [self, filename, target, texts, onSave, onAddText, parentWindow](const std::optional<QString> &error) {
            if (!self)
                return;
            if (error) {
                self->showSaveAlert(*error);
                return;
            }
            bool moved = false;
            // The rename follows the write because saveDrawing stores under the old name. If it
            // throws, the sheet stays open although the new strokes are already stored.
            if (target && *target != filename) {
                if (const std::optional<QString> failure
                    = failureOf([&] { moved = QHAttachmentManager::shared().renameAttachment(filename, *target); })) {
                    self->showSaveAlert(*failure);
                    return;
                }
                // References change only once the file has really moved, or notes would point at a
                // name that doesn't exist.
                if (moved)
                    QHAttachmentManager::shared().updateReferences(filename, *target);
            }
            const QString finalName = moved ? *target : filename;
            self->isBusy = false;
            self->closeSheet();
            if (onSave)
                onSave();
            if (!texts.isEmpty() && onAddText)
                onAddText(finalName, texts);
            // Reached when the name looked free at the first check but the rename reported no
            // move. The sheet is closed by now, so the alert goes on the parent window.
            if (target && !moved && parentWindow) {
                QHAlert alert;
                alert.messageText = QStringLiteral("Name Already Used");
                alert.informativeText = QStringLiteral("A drawing called ") + QFileInfo(*target).completeBaseName()
                    + QStringLiteral(" already exists, so it keeps its name.");
                alert.style = QHAlert::Style::warning;
                qhBeginAlertSheet(alert, parentWindow);
            }
        });
}
