#pragma once
// The pane beside the project outline: for the selected project its name and summary, the
// archived banner, chips for its direct sub-projects with their counts, "Include sub-projects",
// and one painted list of its notes, their tasks and the tasks' comments (or the message that
// nothing refers to it), or the project's tasks on the task calendar, with "Strip project
// everywhere…" below. The index is read off the main thread; a newer population drops the result
// of an older one.
//
// A click on a task's circle moves it to its next status; a task's text and its comments are
// edited in place; the row menus open notes and tasks, edit a task in a popover, add and delete
// comments and take the project off one note or one task. The rows change at once; the change
// then goes to the note's file, the writes of one note one after another, and a failed write puts
// the old value back and says why. An open edit holds back every refresh until it ends. Main
// thread.

#include "QHCore/Projects/QHProjectFileRewrite.h"
#include "QHCore/Projects/QHProjectReferences.h"
#include "QHCore/Projects/QHProjectTree.h"
#include "Quillhive/TaskViews/QHTaskCalendarView.h"
#include "Quillhive/TaskWidgets/TaskCard.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace QHProjectDetailPaneRows {
class Model;
}

class QHProjectDetailPaneViewController : public QWidget {
    Q_OBJECT
public:
    explicit QHProjectDetailPaneViewController(QWidget *parent = nullptr);
    ~QHProjectDetailPaneViewController() override;

    // Called with the strip's project name by "Strip project everywhere…".
    std::function<void(const QString &)> onStripEverywhere;
    // Called with a sub-project's full name before the pane shows it.
    std::function<void(const QString &)> onDrillToProject;
    // Called after a command of the pane took the project out of a note file.
    std::function<void()> onReferencesChanged;

    void showProject(const std::optional<QHProjectTree::Row> &row);
    // Rows, header and calendar again from the groups held, without reading the index; held
    // back while an edit is open.
    void refreshAfterEdit();
    const std::optional<QHProjectTree::Row> &shownProject() const { return m_row; }
    const QList<QHProjectReferences::NoteGroup> &groups() const { return m_groups; }
    const QList<QHProjectReferences::Item> &items() const { return m_items; }
    int populationGeneration() const { return m_generation; }
    bool isPopulating() const { return m_populating; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QLabel *archivedBanner() const { return m_banner; }
    QCheckBox *subtreeToggle() const { return m_subtree; }
    QToolButton *calendarToggle() const { return m_calendarToggle; }
    QHTaskCalendarView *calendarView() const { return m_calendar; }
    QWidget *chipsStrip() const { return m_chips; }
    QListView *rows() const { return m_rows; }
    QPushButton *stripButton() const { return m_strip; }

    // The painted height of each row kind.
    static int rowHeight(const QHProjectReferences::Item &item);

    // ---- Edits ----
    // The group and the task's place in it, first match in order.
    std::optional<std::pair<int, int>> locateTask(const QUuid &taskID) const;
    void cycleStatus(const QUuid &taskID);
    void setStatus(const QUuid &taskID, int status);
    // Trimmed; an empty or unchanged text only shows the stored one again.
    void commitTaskText(const QUuid &taskID, const QString &text);
    // A draft adds the comment, a stored one is replaced, an empty text deletes it (or closes the
    // draft).
    void commitComment(const QHProjectReferences::CommentRef &comment, const QString &text);
    // A new, empty comment row under the task, its editor open.
    void beginDraftComment(const QHProjectReferences::TaskRef &task);
    const std::optional<QUuid> &draftCommentTaskID() const { return m_draftTaskID; }
    // Opens the editor of a task or comment row.
    void editRow(int row);
    // The open-edit count: the end of the last edit repopulates when a refresh was held back.
    void inlineEditBegan();
    void inlineEditEnded();
    int inlineEditingCount() const { return m_inlineEditing; }
    bool hasPendingRefresh() const { return m_pendingRefresh; }
    // Writes queued or running, for every note.
    int writesInFlight() const;

    // ---- Rows and commands ----
    // The menu of a row (empty below the last row or without a project); the caller owns it.
    QMenu *rowMenu(int row);
    // A click on a row: a note header opens its note in the main window.
    void rowClicked(int row);
    void openNoteInMainWindow(const QUuid &noteID);
    void openTaskInMainWindow(const QUuid &noteID, const QUuid &taskID, qint64 paragraphIndex);
    void editTask(const QHProjectReferences::TaskRef &task, int row);
    void removeTagFromNote(const QHProjectReferences::NoteRef &note);
    void clearProjectFromTask(const QHProjectReferences::TaskRef &task);

    // ---- Calendar ----
    bool isCalendarMode() const { return m_calendarMode; }
    void toggleCalendar();
    QList<TaskCard> calendarCards() const;
    // The task as the calendar and the task popover take it.
    static TaskCard card(const QHProjectReferences::TaskRef &task);

signals:
    // The rows of a population (comments included) are in place.
    void populated();

private:
    // The writes of each note file waiting behind the one that runs (the first of its list).
    struct WriteQueue {
        QHash<QString, QList<std::function<void(std::function<void()> done)>>> waiting;
        int count = 0;
    };
    using Revert = std::function<bool(QHProjectReferences::TaskRef &task)>;

    void populate();
    void groupsGathered(int generation, QList<QHProjectReferences::NoteGroup> groups);
    void rebuildItems();
    void updateHeader();
    void rebuildChips(const QStringList &names, const QList<int> &counts);
    void applyTheme();
    void applyCalendarMode();
    // The file edit, queued behind the earlier writes of the same note; on failure the revert runs
    // on the task found afresh, then the refresh and the alert.
    void write(const QString &file, const QUuid &taskID,
        std::function<void(std::function<void(bool)> answer)> edit, Revert revert);
    static void runFirstWrite(const std::shared_ptr<WriteQueue> &queue, const QString &file);
    void reportWriteFailure(int groupIndex, const QString &reason);
    // The project's name taken out of one note file; the groups change only once it was.
    void stripFromFile(const QString &file, const QHProjectTextRewrite::StripScope &scope, const QString &kind,
        std::function<void()> changeGroups);
    void reportCommandFailure(const QHProjectFileRewrite::Result &result, const QString &kind);

    std::optional<QHProjectTree::Row> m_row;
    QList<QHProjectReferences::NoteGroup> m_groups;
    QList<QHProjectReferences::Item> m_items;
    std::optional<QUuid> m_draftTaskID;
    bool m_includeSubtree = true;
    bool m_hasDescendants = false;
    bool m_calendarMode = false;
    int m_generation = 0;
    bool m_populating = false;
    int m_inlineEditing = 0;
    bool m_pendingRefresh = false;
    std::shared_ptr<WriteQueue> m_writes;

    QLabel *m_empty;
    QWidget *m_header;
    QLabel *m_title;
    QLabel *m_subtitle;
    QCheckBox *m_subtree;
    QToolButton *m_calendarToggle;
    QLabel *m_banner;
    QScrollArea *m_chipsScroll;
    QWidget *m_chips;
    QHBoxLayout *m_chipsLayout;
    QListView *m_rows;
    QHProjectDetailPaneRows::Model *m_model;
    QPointer<QHTaskCalendarView> m_calendar;
    QWidget *m_bottomBar;
    QPushButton *m_strip;
};
