#include "QHTaskFileEditor.h"

#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/macOSDocumentModel.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace {

// A save in flight is looked at again every 50 ms, 20 times: about one second in all.
constexpr int savingCheckMilliseconds = 50;
constexpr int savingChecks = 20;

QHBaseDocument *openDocument(const QString &path)
{
    const QHDocumentController *controller = QHDocumentController::shared();
    return controller ? controller->documentForURL(path) : nullptr;
}

// Answers once the document of the file (looked up again each time) is not saving, or no after
// the last check.
void answerWhenNotSaving(const QString &path, int sleepsLeft, const QHTaskFileSurgeon::Answer &answer)
{
    const QHBaseDocument *document = openDocument(path);
    if (!document || !document->isSavingInProgress()) {
        answer(true);
        return;
    }
    if (sleepsLeft == 0) {
        answer(false);
        return;
    }
    QTimer::singleShot(savingCheckMilliseconds, QCoreApplication::instance(),
        [path, sleepsLeft, answer] { answerWhenNotSaving(path, sleepsLeft - 1, answer); });
}

void prepareOpenNote(const QString &path, const QHTaskFileSurgeon::Answer &answer)
{
    QHBaseDocument *document = openDocument(path);
    if (document && document->hasUnautosavedChanges()) {
        // A failed autosave still lets the edit go on once no save is running.
        document->autosave([path, answer](const std::shared_ptr<const QHError> &) {
            answerWhenNotSaving(path, savingChecks, answer);
        });
        return;
    }
    answerWhenNotSaving(path, savingChecks, answer);
}

void applyStatusToOpenNote(
    const QString &path, const QUuid &taskID, int status, const QHTaskFileSurgeon::Answer &answer)
{
    auto *document = qobject_cast<QHDocument *>(openDocument(path));
    const auto model = document ? std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel) : nullptr;
    QHDocumentCore *core = model ? model->core() : nullptr;
    if (!core || !core->setTaskStatus(taskID, status)) {
        answer(false);
        return;
    }
    document->updateChangeCount(QHBaseDocument::ChangeType::done);
    document->autosave();
    answer(true);
}

} // namespace

void QHTaskFileEditor::installHooks()
{
    QHTaskFileSurgeon::setPrepareForWrite(prepareOpenNote);
    QHTaskFileSurgeon::setApplyStatusToOpenNote(applyStatusToOpenNote);
}

void QHTaskFileEditor::prepareForWrite(const QString &path, const std::function<void(bool mayWrite)> &answer)
{
    prepareOpenNote(path, answer);
}
