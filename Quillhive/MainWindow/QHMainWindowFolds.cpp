// The window's fold commands, sent on to the document core of the editor's note, and Bind
// Manuscript, started with the tag the note list shows.

#include "QHRootSplitViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"

#include <QRegularExpression>

// Returns false only when the action is not a fold command. A fold command with no document core
// to act on does nothing and still returns true.
bool QHRootSplitViewController::performFoldCommand(const QString &action)
{
    static const QRegularExpression levelCommand(QStringLiteral("^(un)?foldAllLevel([1-6]):$"));
    const QRegularExpressionMatch level = levelCommand.match(action);
    if (!level.hasMatch() && action != QStringLiteral("foldAll:") && action != QStringLiteral("unfoldAll:"))
        return false;
    QHEditorViewController *editor = editorViewController();
    const std::shared_ptr<macOSDocumentModel> model = editor ? editor->documentModel() : nullptr;
    QHDocumentCore *core = model ? model->core() : nullptr;
    if (!core)
        return true;
    if (level.hasMatch()) {
        // "unfoldAllLevel3:" captures "un" and 3 and unfolds headings with 3; "foldAllLevel3:"
        // leaves the first group empty and folds to level 3.
        const int number = level.captured(2).toInt();
        if (level.capturedLength(1) > 0)
            core->unfoldAllHeadings(number);
        else
            core->foldToLevel(number);
    } else if (action == QStringLiteral("foldAll:")) {
        core->foldAll();
    } else {
        core->unfoldAll();
    }
    return true;
}

void QHRootSplitViewController::bindManuscript()
{
    const QHDocListFilter &filter = m_docList->currentFilter();
    // Stays empty for any filter other than a tag, and the sheet then starts without one.
    std::optional<QString> tag;
    if (filter.kind() == QHDocListFilter::Kind::tag)
        tag = filter.text();
    bindManuscript(tag);
}

void QHRootSplitViewController::bindManuscript(const std::optional<QString> &initialTag)
{
    // No sheet means nothing is shown. The size hint is raised to at least 440 by 460, so a hint
    // of 500 by 300 becomes 500 by 460.
    if (QWidget *sheet = QHTaskWindows::makeBindSheet(initialTag))
        showSheet(sheet, QStringLiteral("Bind Manuscript"), sheet->sizeHint().expandedTo({ 440, 460 }));
}

bool QHRootSplitViewController::canBindManuscript()
{
    return QHTaskWindows::canMakeBindSheet();
}

void QHRootSplitViewController::bindManuscript(const QString &tagPath)
{
    // The explicit optional selects the other overload; passing tagPath itself would call this
    // function again without end.
    bindManuscript(std::optional<QString>(tagPath));
}
