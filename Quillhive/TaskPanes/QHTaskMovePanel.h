#pragma once
// The panel in which the user chooses where a task goes: a note found as they type (the task's
// project notes, the recent destinations, a new note, all notes), then the end of the note or one
// of its headings; or the name of a new note. It is a frameless sheet over the window it is shown
// on, driven from its search field: Up and Down walk the rows, Return proceeds, Escape goes back
// from the name or closes. It hands back exactly one choice, after it has closed, or none when
// cancelled; it moves nothing itself. perform() carries out a move with its undo and its failure
// alert. The note list and a note's headings are read off the main thread. Main thread only.

#include "QHCore/TaskEdits/QHTaskMove.h"
#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QHUndoManager;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;

class QHTaskMovePanel : public QDialog {
    Q_OBJECT

public:
    // What is being placed.
    struct Subject {
        QString words;
        // The note the task is in, left out of the list; none for a new task.
        std::optional<QUuid> fromNoteID;
        std::optional<QString> project;
        // The panel chooses where a new task goes: only its titles and texts differ.
        bool isNewTask = false;
    };

    struct Note {
        QUuid id;
        QString title;
        QString url;
        friend bool operator==(const Note &, const Note &) = default;
    };

    // What the panel hands back: a place in an existing note, or a note to be made with that name
    // (trimmed), the task going at its end.
    struct Choice {
        enum class Kind { note, newNote };
        Kind kind = Kind::note;
        Note note;
        QHTaskMovePlace place;
        QString name;

        static Choice inNote(const Note &note, const QHTaskMovePlace &place) { return { Kind::note, note, place, {} }; }
        static Choice newNote(const QString &name) { return { Kind::newNote, {}, {}, name }; }
        friend bool operator==(const Choice &, const Choice &) = default;
    };

    enum class Step { places, notes, naming };

    struct Row {
        enum class Kind { group, note, newNote, place };
        Kind kind = Kind::group;
        // A group's title, a note's or heading's title, or the new note's name.
        QString title;
        Note note;
        QHTaskMovePlace place;
        // The heading's level; 0 for the end of the note.
        int level = 0;
        friend bool operator==(const Row &, const Row &) = default;
    };

    using OnChoose = std::function<void(const Choice &choice)>;

    // Opens in the note list; shown with begin().
    QHTaskMovePanel(const Subject &subject, OnChoose onChoose, QWidget *window);
    ~QHTaskMovePanel() override;

    // Shows the panel as a sheet of its window; it closes and deletes itself.
    void begin();

    // Moves the item's task to the choice (a new note is made first), remembers the destination
    // and registers the undo, named "Move to Note", on the undo manager with the window as its
    // target; a failure is shown on the window. Returns at once.
    static void perform(const Choice &choice, const QHTaskListItem &item, QWidget *window, QHUndoManager *undoManager);
    // "Couldn't move …" with the reason (none: the note could not be written), capitalised.
    static void showMoveFailure(const QString &words, const std::optional<QString> &reason, QWidget *window);
    // Makes a note of that title (and a heading of it) in the active collection, off the main
    // thread; done gets it, or none when it could not be made.
    static void makeNote(const QString &name, std::function<void(const std::optional<Note> &note)> done);
    // Shows the panel for the task lists' and task pane's "Move to Note…" from now on.
    static void registerShower();

    // ---- Actions ----
    // Proceeds on the selected row (Return, a double click, the button).
    void goClicked();
    void backClicked();
    void cancelClicked();

    // ---- What it shows ----
    Step step() const { return m_step; }
    const QList<Row> &rows() const { return m_rows; }
    // The rows' labels as shown, a group's title between "[" and "]".
    QStringList rowLabels() const;
    // -1 when none.
    int selectedRow() const;
    // Whether rows asked for are still being read.
    bool isLoading() const { return m_loading > 0; }
    QString quotedWords() const;

    QLabel *headline = nullptr;
    QLineEdit *searchField = nullptr;
    QLineEdit *nameField = nullptr;
    QLabel *nameHint = nullptr;
    QListView *tableView = nullptr;
    QPushButton *backButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *goButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void buildContent();
    void showNotes();
    void reloadNotes(const QString &query);
    void showPlaces(const Note &note);
    void showNaming(const QString &name);
    void setRows(const QList<Row> &rows);
    void selectFirstSelectableRow();
    // From the row after (or before) the selected one, the first that is not a group.
    void moveSelection(int direction);
    void select(int row);
    void choose(const Choice &choice);

    Subject m_subject;
    OnChoose m_onChoose;
    Step m_step = Step::notes;
    Note m_placesNote;
    QList<Row> m_rows;
    // Read with the first note list.
    std::optional<QSet<QUuid>> m_archived;
    QStandardItemModel *m_model = nullptr;
    quint64 m_generation = 0;
    int m_loading = 0;
};
