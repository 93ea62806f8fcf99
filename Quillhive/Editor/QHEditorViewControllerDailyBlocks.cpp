// The generated blocks of a daily note: the day's activity and its overdue and due tasks,
// written between the no-index markers through the text view like any other edit.

#include "QHEditorViewController.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QTimer>

namespace {

// Builds generated sections from the index and writes them into the open daily note. Both commands
// first get their day from dailyNoteDay() and stop without one; they then fetch rows through a
// fresh context and let QHDailyNoteService compose the text. The shared replace-or-append step
// looks for an earlier block by its headings, so a block it finds is replaced where it stands
// instead of being added again. Each block range is computed from the same text it is then applied
// to, so nothing may edit the text in between.
template <class Row> QList<std::shared_ptr<Row>> fetchWhere(const QString &key, bool value)
{
    // A failed fetch counts as nothing found.
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        return context->template fetch<Row>({ QHPredicate::equal(key, value), {}, {} });
    } catch (const QHError &) {
        return {};
    }
}

} // namespace

// Gates both commands: there is no day without a document, for a note that has no dailyDate, or
// while the text can't be changed. Callers that got a day may therefore use currentDocument()
// without another null check, as refreshActivitySummary() does.
std::optional<QDateTime> QHEditorViewController::dailyNoteDay() const
{
    const QHDocument *document = currentDocument();
    if (!document || !document->dailyDate || !canChangeText())
        return std::nullopt;
    return QHDailyNoteService::localDay(*document->dailyDate, QHCalendar::current());
}

void QHEditorViewController::refreshActivitySummary()
{
    const std::optional<QDateTime> day = dailyNoteDay();
    if (!day)
        return;
    const QString block = QHDailyNoteService::activityBlock(*day, fetchWhere<QHNote>(QStringLiteral("isTrashed"), false),
        currentDocument()->noteID, QDateTime::currentDateTime());
    replaceOrAppendGeneratedBlock(block, { QHDailyNoteService::activityBlockHeading });
}

void QHEditorViewController::insertOverdueTasks()
{
    const std::optional<QDateTime> day = dailyNoteDay();
    if (!day)
        return;
    QString sections
        = QHDailyNoteService::taskSections(*day, fetchWhere<QHTask>(QStringLiteral("isComplete"), false));
    // Line breaks are cut from both ends so that the separator chosen in
    // replaceOrAppendGeneratedBlock() alone sets the spacing, and so that a result made of nothing
    // but line breaks counts as empty.
    while (sections.startsWith(u'\n') || sections.startsWith(u'\r'))
        sections.remove(0, 1);
    while (sections.endsWith(u'\n') || sections.endsWith(u'\r'))
        sections.chop(1);
    if (!sections.isEmpty()) {
        replaceOrAppendGeneratedBlock(sections, QHDailyNoteService::taskBlockHeadings);
        return;
    }
    // With no tasks left, a block from an earlier run is out of date and is removed without a
    // message. The alert appears only when there was neither anything to write nor anything to
    // remove.
    if (removeGeneratedBlock(QHDailyNoteService::taskBlockHeadings))
        return;
    QHAlert alert;
    alert.messageText = QStringLiteral("No overdue or due-today tasks");
    alert.informativeText = QStringLiteral("There's nothing to insert for this day.");
    alert.runModal();
}

void QHEditorViewController::replaceOrAppendGeneratedBlock(const QString &block, const QStringList &headings)
{
    const QString text = m_textView->string();
    if (const std::optional<QHRange> existing = QHDailyNoteService::generatedBlockRange(text, headings)) {
        m_textView->insertText(block, *existing);
    } else {
        // Leaves one blank line before the block: a text ending in "abc\n" gets one more line
        // break, a text ending in "abc" gets two.
        const QString separator = text.endsWith(u'\n') ? QStringLiteral("\n") : QStringLiteral("\n\n");
        m_textView->insertText(separator + block, QHRange { text.size(), 0 });
    }
    restyleLater();
}

// Returns whether a block was found, which insertOverdueTasks() uses to decide if it still has to
// tell the user something.
bool QHEditorViewController::removeGeneratedBlock(const QStringList &headings)
{
    const QString text = m_textView->string();
    const std::optional<QHRange> block = QHDailyNoteService::generatedBlockRange(text, headings);
    if (!block)
        return false;
    // What goes is the range removalRange() derives from the block and its surrounding text, not
    // simply the block's own range.
    m_textView->insertText(QString(), QHDailyNoteService::removalRange(*block, text));
    restyleLater();
    return true;
}

void QHEditorViewController::restyleLater()
{
    // A zero timer runs once control is back in the event loop, after the edit has finished.
    // Passing this as context cancels it if the controller is destroyed, and the model is checked
    // then because it may have gone in the meantime.
    QTimer::singleShot(0, this, [this] {
        if (m_documentModel)
            m_documentModel->restyleAllParagraphs();
    });
}
