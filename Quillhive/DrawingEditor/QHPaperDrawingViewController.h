#pragma once
// The drawing editor: a header with Cancel, Paper, the drawing's name (or a title), Convert to
// Text and Done over the tool palette and the canvas, which shows the chosen paper behind the
// ink. It keeps its own undo stack of the strokes, reads handwriting as text, and ends by handing
// a Finish to whoever shows it: in a sheet over a note's window, or laid over a board. Opening a
// stored drawing, starting a new one and storing what was drawn are here too. Main thread only;
// files are read and written on the thread pool.

#include "QHCore/Drawings/QHDrawingPaper.h"
#include "QHCore/Drawings/QHInkDrawing.h"
#include "QHPlatform/QHUndoManager.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "Quillhive/Widgets/QHPopover.h"

#include <QDialog>
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QHDrawingCanvasView;
class QHDrawingToolbar;
class QHPaperChooserViewController;
class QHPaperPageView;

// Why a drawing could not be opened: a sentence fragment in lower case.
class QHDrawingOpenFailure : public std::runtime_error {
public:
    enum class Case { missing, unreadable, notOurs };
    QHDrawingOpenFailure(Case which, const QString &reason);
    Case which() const { return m_case; }
    QString reason() const { return m_reason; }

private:
    Case m_case;
    QString m_reason;
};

class QHPaperDrawingViewController : public QWidget {
    Q_OBJECT
public:
    struct Finish {
        enum class Kind { save, cancel, keep };
        Kind kind = Kind::cancel;
        // What to write, for save.
        QHInkDrawing markup;
    };
    // Milliseconds on a clock that only goes forward.
    using Clock = std::function<qint64()>;

    static constexpr double pageWidth = 1200;
    static constexpr double pageHeight = 800;
    static constexpr double pageMargin = 24;

    QHPaperDrawingViewController(const std::optional<QHInkDrawing> &existing,
        const std::optional<QHDrawingPaper> &paper, bool showsName, QWidget *parent = nullptr);
    ~QHPaperDrawingViewController() override;

    std::function<void(const Finish &)> onFinish;
    bool isBusy = false;
    bool isReading = false;
    bool offersAddToNote = false;
    QStringList textForNote;
    QPointer<QWidget> sheetParent;

    const std::optional<QHInkDrawing> &existing() const { return m_existing; }
    const QHDrawingPaper &drawingPaper() const { return m_drawingPaper; }
    const std::optional<QHDrawingPaper> &openedPaper() const { return m_openedPaper; }
    QHDrawingCanvasView *canvas() const { return m_canvas; }
    QHPaperPageView *paperPage() const;
    QHDrawingToolbar *tools() const { return m_tools; }
    QHUndoManager &canvasUndo() { return m_canvasUndo; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *doneButton() const { return m_doneButton; }
    QPushButton *convertButton() const { return m_convertButton; }
    QPushButton *paperButton() const { return m_paperButton; }
    // None without showsName; the title label then.
    QLineEdit *nameField() const { return m_nameField; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QHPopover *paperPopover() const { return m_paperPopover; }
    QHPaperChooserViewController *paperChooser() const;
    bool strokeInFlight() const { return m_strokeInFlight; }
    bool doneIsWaiting() const { return m_doneIsWaiting; }
    bool recordsChanges() const { return m_recordsChanges; }
    void setRecordsChanges(bool records) { m_recordsChanges = records; }

    void setInitialName(const std::optional<QString> &name);
    void updateButtons();
    std::optional<QString> trimmedName() const;
    QWidget *canvasResponder() const;
    void focusCanvasNow();
    bool hasInk() const;
    // The page grown by the margin fills the canvas; the zoom range reaches below the fit.
    void fitPage(bool animated);
    bool zoomKey(QChar key);

    // Ending (Escape, Return, Ctrl+W, or the owner closing the window around the editor).
    void cancelClicked();
    void doneClicked();
    bool closeKey();
    void finishFromClose() { doneClicked(); }
    void finish();

    void paperClicked();
    void paperChanged(const QHDrawingPaper &paper);

    // Change tracking and undo.
    void recordChange();
    void setMarkup(const QHInkDrawing &markup, bool fitsPage);
    void restore(const QHInkDrawing &markup);
    void swapMarkup(const QHInkDrawing &to, const QHInkDrawing &from, const QString &actionName, bool fitsPage);
    void clearPage();
    bool undoKey(bool redo);

    // Handwriting to text.
    void convertClicked() { convertToText(); }
    void convertToText();
    void reviewText(const QString &text, const QRectF &writingFrame);
    void addTextBox(const QString &text, const QRectF &writingFrame);
    // The review sheet while it is shown.
    QDialog *reviewSheet() const { return m_review; }

    // Runs a step that encodes or stores a drawing: none when it worked, else the description of
    // its failure. Any thread.
    static std::optional<QString> failureOf(const std::function<void()> &step);
    // The PNG of the drawing on its paper, and its stroke file. Throws QHDrawingRenderer::Failure.
    static std::pair<QByteArray, QByteArray> encodeDrawing(const QHInkDrawing &markup, const QHDrawingPaper &paper);
    // The drawing whose picture is at the path, with the paper the picture records. Throws
    // QHDrawingOpenFailure. Reads files: call it off the main thread.
    static std::pair<QHInkDrawing, std::optional<QHDrawingPaper>> readDrawing(const QString &picturePath);

    // The one-time warning before a drawing is edited; the continuation runs once it is passed.
    static void inkWarningGate(QWidget *window, std::function<void()> continuation);
    // Opens the attachment's drawing in a sheet over the window. onSave runs after it was written
    // or renamed; onAddText gets the texts read from the handwriting for the note (none offers no
    // "Add to Note"); showPicture previews a drawing whose stroke file is another program's.
    using TextAdded = std::function<void(const QString &filename, const QStringList &texts)>;
    static void openDrawing(const QString &filename, QWidget *window, std::function<void()> onSave, TextAdded onAddText,
        std::function<void()> showPicture = {});
    // A new drawing in a sheet over the window; onInsert gets the stored file name, the name typed
    // and the texts for the note.
    using Inserted
        = std::function<void(const QString &filename, const std::optional<QString> &name, const QStringList &texts)>;
    static void newDrawing(QWidget *window, Inserted onInsert);
    // Presents the editor in a window-modal dialog over the window.
    void presentInSheet(QWidget *window);
    void closeSheet();
    QDialog *sheet() const { return m_sheet; }

    // Draw in the editor, double clicks on drawings in notes and "Edit Drawing…" in the attachment
    // browser open the editor from now on.
    static void registerWithApplication();

    static bool isOpening();
    static QList<QHPaperDrawingViewController *> openEditors();
    // Alerts of the editor, as a sheet on its window.
    void showAlert(const QString &title, const QString &message);
    // A warning of drawings whose reason, a sentence fragment, shows with its first letter
    // upper-cased, as a sheet on the view's window; nothing without a shown window.
    static void showAlert(QWidget *view, const QString &title, const QString &reason);

    static void setClockForTesting(Clock clock);
    // The wait for a stroke's change after Done, in milliseconds.
    static constexpr int strokeWait = 1000;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildView(bool showsName);
    void registerUndoCommands();
    void didBeginDrawing();
    void didChangeMarkup();
    void applyPaperAppearance();
    void readHandwriting(const QHInkDrawing &markup, bool fromSelection, const QRectF &writingFrame);
    void showNotice(const QString &title, const QString &message);
    QRectF pageRect() const;
    static qint64 now();
    // Handlers the presenters install.
    void saveNewDrawing(const QHInkDrawing &markup, Inserted onInsert);
    void saveOpenedDrawing(const Finish &finish, const QString &filename, std::function<void()> onSave,
        TextAdded onAddText, QPointer<QWidget> parentWindow);
    void showSaveAlert(const QString &description);
    // An undo step under the action name that runs while the editor exists.
    void registerStep(const QString &actionName, std::function<void(QHPaperDrawingViewController &)> step);

    std::optional<QHInkDrawing> m_existing;
    QHDrawingPaper m_drawingPaper;
    std::optional<QHDrawingPaper> m_openedPaper;
    QHDrawingCanvasView *m_canvas = nullptr;
    QHDrawingToolbar *m_tools = nullptr;
    QHUndoManager m_canvasUndo;
    QWidget *m_header = nullptr;
    QFrame *m_separator = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_doneButton = nullptr;
    QPushButton *m_convertButton = nullptr;
    QPushButton *m_paperButton = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPointer<QHPopover> m_paperPopover;
    QPointer<QDialog> m_review;
    QPointer<QDialog> m_sheet;
    QSize m_fittedSize;
    bool m_strokeInFlight = false;
    bool m_doneIsWaiting = false;
    std::optional<QHInkDrawing> m_shownMarkup;
    bool m_isSettingMarkup = false;
    qint64 m_lastSet;
    bool m_strokeSinceChange = false;
    qint64 m_lastChange;
    bool m_lastChangeWasStroke = false;
    bool m_recordsChanges = false;
    bool m_watchingClicks = false;
};
