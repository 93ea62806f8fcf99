// The editor's commands for other states of a note: the version history, snapshots the user
// names, the comparison with another note, and the alert after a damaged front matter was
// salvaged.

#include "QHEditorViewController.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Versions/QHDiffViewerWindowController.h"
#include "Quillhive/Versions/QHNotePickerPanel.h"
#include "Quillhive/Versions/QHSnapshotNames.h"
#include "Quillhive/Versions/QHVersionHistory.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Offers a note's other states: saving a named snapshot, comparing with another note, opening the
// version history, and reporting a damaged front matter. Each command starts from the current
// document and answers with a beep when it has none to work on. Dialogs and pickers let the event
// loop run, so the editor and the document are held through guarded pointers and tested again
// afterwards. The recovery alert can lead on to the version history, whose restore puts the chosen
// text back into the open note.
const QString markdownType = QStringLiteral("net.daringfireball.markdown");

// The snapshot dialog: a name field under the question, Save and Cancel.
std::optional<QString> askSnapshotName(QWidget *window)
{
    QDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("Save Snapshot"));
    auto *message = new QLabel(QStringLiteral("<b>Save Snapshot</b>"), &dialog);
    auto *informative = new QLabel(QStringLiteral("Give this snapshot a name so you can find it later."), &dialog);
    auto *field = new QLineEdit(&dialog);
    field->setPlaceholderText(QStringLiteral("e.g. Before restructure"));
    field->setMinimumWidth(260);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Return in the name field saves, as this is the default button.
    save->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addWidget(field);
    layout->addWidget(buttons);
    field->setFocus();
    dialog.setWindowModality(Qt::ApplicationModal);
    // Cancel gives no value, while Save with an empty field gives an empty string. saveSnapshot
    // depends on the difference: the first stops it, the second saves without a name.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}

void showSnapshotError(const QString &detail)
{
    QHAlert alert;
    alert.messageText = QStringLiteral("Could not save snapshot");
    alert.informativeText = detail;
    alert.style = QHAlert::Style::warning;
    alert.runModal();
}

} // namespace

// Returns a reference, so the prompt can be replaced; until then it is the dialog above. The one
// function serves all editors.
QHEditorViewController::SnapshotNamePrompt &QHEditorViewController::snapshotNamePrompt()
{
    static SnapshotNamePrompt prompt = askSnapshotName;
    return prompt;
}

// Replaceable in the same way. Callers write two pairs of brackets, the first to get the function
// and the second to call it.
std::function<void()> &QHEditorViewController::versionCommandBeep()
{
    static std::function<void()> sound = [] { QApplication::beep(); };
    return sound;
}

void QHEditorViewController::registerVersionCommands()
{
    using Handler = QHCommandRouter::Handler;
    // Asked each time a command is validated, so the answer follows the note now shown.
    const auto editable = [this](QAction *) { return isEditableNote(); };
    QHCommandRouter::registerHandlers(this,
        {
            { QStringLiteral("saveSnapshot:"), Handler { [this](QAction *) { saveSnapshot(); }, editable } },
            { QStringLiteral("compareNotes:"), Handler { [this](QAction *) { compareNotes(); }, editable } },
            // Until the version history window is there, nothing offers it.
            { QStringLiteral("showVersionHistory:"),
                Handler { [this](QAction *) { showVersionHistory(); },
                    [this](QAction *) { return QHVersionHistory::isAvailable() && isEditableNote(); } } },
        });
}

// ---- Snapshots ----

void QHEditorViewController::saveSnapshot()
{
    QHDocument *document = currentDocument();
    if (!document || !document->fileURL()) {
        versionCommandBeep()();
        return;
    }
    // The prompt runs its own event loop, and the document can be closed meanwhile. The guarded
    // pointer then turns null and the snapshot is dropped.
    QPointer<QHDocument> held(document);
    const std::optional<QString> answer = snapshotNamePrompt()(window());
    if (!answer || !held || !held->fileURL())
        return;
    // Spaces and tabs come off both ends; line feeds stay.
    const QString name = QHUnicode::trimmedWhitespace(*answer);
    const QString fileURL = *held->fileURL();
    // A document that reports no type is written as Markdown.
    const QString type = held->fileType().isEmpty() ? markdownType : held->fileType();

    // The copy is made in a folder of our own that nobody else can enter, never under a name
    // another user could foresee in the shared temporary folder.
    QTemporaryDir folder;
    // The folder is deleted with everything in it when this method returns, by whichever path, so
    // the copy needs no clean-up of its own.
    if (!folder.isValid()) {
        showSnapshotError(folder.errorString());
        return;
    }
    // The copy keeps the note's file name, inside the new folder.
    const QString copy = folder.filePath(QFileInfo(fileURL).fileName());
    std::optional<QHFileVersion> version;
    try {
        // The document writes itself to the copy, and the bytes read back from there become the
        // snapshot, so it holds what the document writes out now and not what the note's file last
        // held.
        held->writeCopy(copy, type);
        QFile written(copy);
        // Thrown so that a copy that cannot be read ends in the same handlers as a failed write.
        if (!written.open(QIODevice::ReadOnly))
            throw QHSystemError(QStringLiteral("open"), int(written.error()), written.errorString());
        version = QHFileVersions::addSnapshot(fileURL, name, written.readAll());
    } catch (const QHError &error) {
        // This handler must stand before the general one, which would otherwise take these errors
        // too and lose their own description.
        showSnapshotError(error.errorDescription());
        return;
    } catch (const std::exception &error) {
        showSnapshotError(QString::fromUtf8(error.what()));
        return;
    }
    // The store can also decline without throwing, and that is reported as a failure too.
    if (!version) {
        showSnapshotError(
            QStringLiteral("The version store could not keep a copy of “%1”.").arg(QFileInfo(fileURL).fileName()));
        return;
    }
    // A snapshot without a name is still kept; just the name is left out. The date is needed
    // because names are filed under the note's file and the version's date.
    if (name.isEmpty() || !version->modificationDate)
        return;
    QHSnapshotNames::shared().setName(name, fileURL, *version->modificationDate);
}

// ---- Comparing notes ----

void QHEditorViewController::compareNotes()
{
    QHDocument *document = currentDocument();
    if (!document || !window()) {
        versionCommandBeep()();
        return;
    }
    // The picker opens without waiting, so its answer comes after this method has returned. If the
    // editor is gone nothing happens; if only the document is gone, compareWithNote gets null and
    // returns.
    QPointer<QHEditorViewController> self(this);
    QPointer<QHDocument> held(document);
    auto *picker = new QHNotePickerPanel(
        document->noteID,
        [self, held](const QString &fileURL, const QString &title) {
            if (self)
                self->compareWithNote(fileURL, title, held);
        },
        window());
    // Nothing here deletes the picker, so it must delete itself on closing.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowTitle(QStringLiteral("Compare With…"));
    picker->setWindowModality(Qt::WindowModal);
    picker->open();
}

// Reads the other note from disk and sets it beside the open one. A file that cannot be opened or
// is not valid UTF-8 ends in a beep, not in a comparison of damaged text.
void QHEditorViewController::compareWithNote(const QString &fileURL, const QString &title, QHDocument *document)
{
    if (!document)
        return;
    QFile file(fileURL);
    if (!file.open(QIODevice::ReadOnly)) {
        versionCommandBeep()();
        return;
    }
    const QByteArray bytes = file.readAll();
    // Stateless makes a character cut off at the end of the file count as an error; otherwise the
    // decoder would wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString whole = decoder(bytes);
    // Asked only after the result has been turned into a string, since that is when the decoding
    // takes place.
    if (decoder.hasError()) {
        versionCommandBeep()();
        return;
    }
    std::optional<QHFileFrontMatter> theirFrontMatter;
    QString theirText;
    try {
        const QHFileFrontMatter::Document parsed = QHFileFrontMatter::parseDocument(whole);
        theirFrontMatter = parsed.frontMatter;
        theirText = parsed.body;
    } catch (const std::exception &) {
        // A front matter that cannot be parsed does not stop the comparison: the whole file is
        // shown as text, and the other side has no front matter.
        theirText = whole;
    }
    // The open note's side comes from the document in memory, the other side from its file.
    QHDiffViewerWindowController::showNoteComparison(document->noteTitle + QStringLiteral(" vs ") + title,
        document->documentText, document->currentFrontMatter(), document->noteTitle, theirText, theirFrontMatter, title,
        window());
}

// ---- Version history and the recovery alert ----

void QHEditorViewController::showVersionHistory()
{
    QHDocument *document = currentDocument();
    if (!document || !document->fileURL() || !QHVersionHistory::isAvailable()) {
        versionCommandBeep()();
        return;
    }
    QHVersionHistoryRequest request;
    request.fileURL = *document->fileURL();
    // Taken from the document in memory, so the history compares with the text as it stands in the
    // editor.
    request.currentText = document->documentText;
    request.currentFrontMatter = document->currentFrontMatter();
    request.noteTitle = document->noteTitle;
    // For a note that is not an outside file the owner is left as the request sets it by default.
    if (document->isExternalBike)
        request.externalOwner = QStringLiteral("Bike");
    else if (document->isExternalPlain)
        request.externalOwner = QStringLiteral("the app that owns it");
    QPointer<QHEditorViewController> self(this);
    // The note takes the text while its editor still shows it; its front matter stays as it is.
    request.onRestore = [self](const QString &text, const QHFileFrontMatter &) {
        // The history calls this later, perhaps after the editor or its note has gone; false then
        // says that nothing was restored.
        if (!self || !self->documentModel())
            return false;
        QHDocument *current = self->currentDocument();
        if (!current)
            return false;
        // The order matters: the document gets the text first, the model then reloads from the
        // document, and last the document is marked as changed so that the restored text counts as
        // an edit to be saved.
        current->documentText = text;
        self->documentModel()->reloadFromDocument();
        current->updateChangeCount(QHBaseDocument::ChangeType::done);
        return true;
    };
    request.parentWindow = window();
    QHVersionHistory::open(request);
}

void QHEditorViewController::showRecoveryAlertIfNeeded()
{
    QHDocument *document = currentDocument();
    // Returning before the level is reset keeps the alert waiting: a call made once the window is
    // visible can still show it.
    if (!document || !window() || !window()->isVisible())
        return;
    using Level = QHDocument::FrontMatterRecoveryLevel;
    const Level level = document->frontMatterRecoveryLevel;
    if (level != Level::partial && level != Level::corrupted)
        return;
    // Cleared before the alert goes up, so another call while it is open, or later, finds nothing
    // to report.
    document->frontMatterRecoveryLevel = Level::none;

    auto *box = new QMessageBox(window());
    if (level == Level::partial) {
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Note Content Modified Externally"));
        box->setInformativeText(QStringLiteral(
            "This note's identity was recovered, but the text appears to have been modified outside Quillhive. Task "
            "identities and fold state have been reset as they may no longer match the current content."));
        box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QHAlert::present(box, this);
        return;
    }
    // Older versions can only be opened where the version history window is.
    const bool hasVersions = document->fileURL() && !QHFileVersions::otherVersions(*document->fileURL()).isEmpty()
        && QHVersionHistory::isAvailable();
    // From here on the level is corrupted. The text and the buttons depend on whether there are
    // older versions and a window to show them in.
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Note Metadata Corrupted"));
    box->setInformativeText(
        QStringLiteral("This note's front matter could not be read. Task identities, folded sections, and other "
                       "metadata have been reset. The note text is intact but a new internal ID has been assigned.")
        + (hasVersions ? QStringLiteral("\n\nOlder versions of this note are available. You can restore one to "
                                        "recover the original metadata.")
                       : QStringLiteral("\n\nNo previous versions are available to restore from.")));
    // Stays null without older versions; the default button and the handler below both rely on
    // that.
    QAbstractButton *open = nullptr;
    if (hasVersions)
        open = box->addButton(QStringLiteral("Open Version History"), QMessageBox::AcceptRole);
    // Beside the button for the history, OK is the way to decline and gets the reject role; alone,
    // it is the accepting answer.
    QAbstractButton *ok
        = box->addButton(QStringLiteral("OK"), hasVersions ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    // Opening the history is the default when it is offered, otherwise OK.
    box->setDefaultButton(qobject_cast<QPushButton *>(open ? open : ok));
    QPointer<QHEditorViewController> self(this);
    // The answer may come after the editor has gone, hence the guarded pointer. The button is only
    // compared by address, and a null one never matches, so OK simply closes the alert.
    QHAlert::present(box, this, [self, open](QAbstractButton *chosen) {
        if (open && chosen == open && self)
            self->showVersionHistory();
    });
}
