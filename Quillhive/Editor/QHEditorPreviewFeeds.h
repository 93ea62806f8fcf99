#pragma once
// What the editor hands a rendered preview of its note: the live text the page is rebuilt from,
// the properties shown above the body, and the task toggle behind a task box clicked in the page.
// A task whose row the editor hides (folded or outside the hoisted row) is changed in the note's
// file by the task file editor the application registers; without one that click does nothing.
// Main thread only.

#include "QHCore/Lexer/Paragraph.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QHEditorViewController;

// The note as the preview rebuilds it while the user types.
struct QHPreviewLiveText {
    QString markdown;
    QList<QUuid> taskIDs;
    QList<Paragraph> paragraphs;
    // The rows as the editor shows them (folds, hoist); only the docked preview mirrors them.
    std::optional<QList<Paragraph>> displayRows;
};

class QHEditorPreviewFeeds {
public:
    // Sets a task of a note file to a status (0 to 3), falling back to the paragraph index when
    // the id is not found; true when the note changed.
    using TaskFileSurgeon = std::function<bool(
        const QString &filePath, const QUuid &taskID, qsizetype fallbackParagraphIndex, int status)>;
    static TaskFileSurgeon &taskFileSurgeon();

    // The catch-up after a file edit: a pause before each look at the editor's rows, and how many.
    static constexpr int catchUpPauseMS = 80;
    static constexpr int catchUpChecks = 30;

    explicit QHEditorPreviewFeeds(QHEditorViewController *editor);

    // None without a document model or when the editor's text is not available now.
    std::optional<QHPreviewLiveText> liveTextForPreview(bool includingDisplayRows) const;
    // The note's properties as a read-only table for the top of the page; empty when it has none.
    QString previewPropertiesHTML() const;
    // Cycles the task to its next status; refresh rebuilds the asking preview once the change is
    // in the editor's rows (or after the catch-up gave up waiting).
    void cyclePreviewTask(const QUuid &taskID, std::function<void()> refresh);

    // The status after a toggle of a task paragraph of that type; none for other types.
    static std::optional<int> nextStatus(const ParagraphType &type);
    static std::optional<int> status(const ParagraphType &type);

private:
    QPointer<QHEditorViewController> m_editor;
};
