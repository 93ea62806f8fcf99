/*
 * Feeds the note preview from the live editor and carries task clicks back. Text and rows come
 * from the document core, properties from the current document, so both follow what is being
 * edited. A clicked task that has a row in the editor is changed through the core; one found only
 * among the full rows is changed in the file, and a timer then waits for the editor to catch up
 * before the preview is refreshed.
 */
#include "Quillhive/Editor/QHEditorPreviewFeeds.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHCore/PropertyStores/QHPropertiesBlockHTML.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(qhPreviewLog, "com.quillhive.Preview")

QHEditorPreviewFeeds::TaskFileSurgeon &QHEditorPreviewFeeds::taskFileSurgeon()
{
    // Handed out by reference so that the application can put its function in. While it is empty,
    // cyclePreviewTask leaves tasks without a row in the editor alone.
    static TaskFileSurgeon surgeon;
    return surgeon;
}

QHEditorPreviewFeeds::QHEditorPreviewFeeds(QHEditorViewController *editor)
    : m_editor(editor)
{
}

// A snapshot of the text, task ids and rows. Nothing is returned without an editor, model, core or
// visible text; failed unfolding only leaves the paragraphs empty.
std::optional<QHPreviewLiveText> QHEditorPreviewFeeds::liveTextForPreview(bool includingDisplayRows) const
{
    const std::shared_ptr<macOSDocumentModel> model = m_editor ? m_editor->documentModel() : nullptr;
    QHDocumentCore *core = model ? model->core() : nullptr;
    if (!core)
        return std::nullopt;
    std::optional<QString> text = core->visibleDocumentText();
    if (!text)
        return std::nullopt;
    QHPreviewLiveText live;
    live.markdown = std::move(*text);
    live.taskIDs = core->orderedTaskUUIDs();
    live.paragraphs = core->virtualUnfoldAll().value_or(QList<Paragraph>());
    if (includingDisplayRows)
        live.displayRows = core->paragraphs().toList();
    return live;
}

QString QHEditorPreviewFeeds::previewPropertiesHTML() const
{
    const QHDocument *document = m_editor ? m_editor->currentDocument() : nullptr;
    if (!document)
        return {};
    const QHPropertiesBlockModel model = QHPropertiesBlockModel::fromFrontMatter(
        QHPropertySchemaSource::registered()->loadAll(), document->userProperties, document->preservedProperties, true);
    const QString html = QHPropertiesBlockHTML::html(model, QLocale::system());
    if (!html.isEmpty())
        qCDebug(qhPreviewLog, "preview properties: %d rows", int(model.rows().size()));
    return html;
}

// Numbers the task states in the order a click steps through them; other paragraph types have no
// number.
std::optional<int> QHEditorPreviewFeeds::status(const ParagraphType &type)
{
    if (type == ParagraphType::task())
        return 0;
    if (type == ParagraphType::inProgressTask())
        return 1;
    if (type == ParagraphType::doneTask())
        return 2;
    if (type == ParagraphType::cancelledTask())
        return 3;
    return std::nullopt;
}

std::optional<int> QHEditorPreviewFeeds::nextStatus(const ParagraphType &type)
{
    const std::optional<int> now = status(type);
    if (!now)
        return std::nullopt;
    // Wraps around: a cancelled task, 3, goes to (3 + 1) % 4 = 0 and is open again.
    return (*now + 1) % 4;
}

namespace {

std::optional<Paragraph> fullRow(QHDocumentCore &core, const QUuid &id)
{
    for (const Paragraph &row : core.virtualFullParagraphs())
        if (row.id == id)
            return row;
    return std::nullopt;
}

// Looks at the editor's rows until the task shows the status or the checks run out, then
// refreshes the preview.
void catchUp(
    QPointer<QHEditorViewController> editor, QUuid taskID, int status, int checksLeft, std::function<void()> refresh)
{
    // Each check is a timer of its own, so the event loop runs in between and the rows can change.
    // The captures are copies, the editor a weak one, since the caller has long returned.
    QTimer::singleShot(QHEditorPreviewFeeds::catchUpPauseMS, [=] {
        const std::shared_ptr<macOSDocumentModel> model = editor ? editor->documentModel() : nullptr;
        QHDocumentCore *core = model ? model->core() : nullptr;
        // The last round refreshes without looking: starting with 3 checks, the row is examined at
        // 3 and 2, and at 1 the wait ends. A vanished editor or core ends it too.
        bool done = !core || checksLeft <= 1;
        if (core && !done) {
            const std::optional<Paragraph> row = fullRow(*core, taskID);
            done = row && QHEditorPreviewFeeds::status(row->type) == status;
        }
        if (!done) {
            catchUp(editor, taskID, status, checksLeft - 1, refresh);
            return;
        }
        if (refresh)
            refresh();
    });
}

} // namespace

void QHEditorPreviewFeeds::cyclePreviewTask(const QUuid &taskID, std::function<void()> refresh)
{
    const std::shared_ptr<macOSDocumentModel> model = m_editor ? m_editor->documentModel() : nullptr;
    QHDocumentCore *core = model ? model->core() : nullptr;
    if (!core)
        return;
    // The task has a row in the editor, so the core cycles it as an edit. This route returns
    // without calling refresh.
    if (const std::optional<qsizetype> index = core->indexForParagraphId(taskID)) {
        const qsizetype location = core->paragraphs()[*index].range.location;
        if (!core->cycleTaskCheckbox(location))
            return;
        QHDocument *document = m_editor->currentDocument();
        if (document && document->noteID) {
            // The index update below reads the document's text, so the edited state has to be
            // handed over first.
            model->handStateToDocument();
            QHDocument::updateIndexedNote(*document->noteID, document->documentText, document->userProperties);
        }
        return;
    }
    QHDocument *document = m_editor->currentDocument();
    const std::optional<QString> file = document ? document->fileURL() : std::nullopt;
    if (!file)
        return;
    // The task isn't among the editor's rows, so it is looked up in the full list, and its
    // position there goes to the surgeon along with its id.
    const QList<Paragraph> rows = core->virtualFullParagraphs();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Paragraph &p) { return p.id == taskID; });
    if (row == rows.end())
        return;
    const std::optional<int> next = nextStatus(row->type);
    if (!next)
        return;
    const TaskFileSurgeon &surgeon = taskFileSurgeon();
    if (!surgeon || !surgeon(*file, taskID, qsizetype(row - rows.begin()), *next))
        return;
    // The file has changed but the editor's rows may still show the old status, so the refresh
    // waits for them.
    catchUp(m_editor, taskID, *next, catchUpChecks, std::move(refresh));
}
