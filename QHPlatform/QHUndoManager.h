#pragma once
// Undo and redo as the editor needs them: a step is a closure registered for a target; steps
// registered together form a group, groups nest, and only a top-level group is an entry of the
// undo or redo list. Steps registered while a step is undone form the redo entry (and while one
// is redone, the next undo entry), so a step that puts something back registers its own reverse.
// Steps registered with no group open gather in a group of their own that closes when the current
// turn of the event loop ends. Main thread only.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QHUndoManager : public QObject {
    Q_OBJECT

public:
    explicit QHUndoManager(QObject *parent = nullptr);
    ~QHUndoManager() override;

    // Adds a step to the open group; a step outside an undo or redo clears the redo list. Nothing
    // happens while registration is off.
    void registerUndo(const void *target, std::function<void()> step);

    // A name given to a group names its top-level group, unless a group opened around it by a
    // caller (not the event loop's group) already did: nested groups do not rename the action.
    void beginUndoGrouping(const QString &actionName = QString());
    void endUndoGrouping();
    int groupingLevel() const { return int(m_open.size()); }
    // Names the top-level group being built, or the last undo entry when no group is open.
    void setActionName(const QString &actionName);
    QString undoActionName() const;
    QString redoActionName() const;

    // Whether steps registered outside any group gather in a group per event-loop turn (on by
    // default); otherwise such a step is an entry of its own.
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }

    bool canUndo() const;
    bool canRedo() const;
    // Closes a group left open at level 1 first; with deeper groups open nothing happens.
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    // Runs work once the undo or redo under way has finished, before undo() or redo() returns;
    // with none under way, at the next turn of the event loop.
    void afterCurrentStep(std::function<void()> work);

    void removeAllActions();
    void removeAllActions(const void *target);

    // Registration off and on, counted.
    void disableUndoRegistration() { ++m_disabled; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    // How many top-level entries each list keeps; 0 keeps all.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);

    // Moves on whenever a step is registered, undone, redone or removed (not when a group merely
    // closes), so that whoever registered the last step can tell that it still is the last one.
    quint64 revision() const { return m_revision; }

signals:
    // Something that the undo and redo commands show may have changed.
    void changed();
    // A top-level group closed with steps and became the last undo entry: a change was made.
    void didCloseUndoGroup();
    // An entry was undone, or redone.
    void didUndoChange();
    void didRedoChange();

private:
    struct Step {
        const void *target = nullptr;
        std::function<void()> run;
    };
    struct Group {
        QString actionName;
        std::vector<Step> steps;
        bool eventGroup = false;
    };

    void openEventGroup();
    void closeEventGroup();
    void push(std::vector<Group> &list, Group group);
    void trim(std::vector<Group> &list) const;
    void replay(std::vector<Group> &from, std::vector<Group> &to, bool &flag);
    void assertMainThread(const char *where) const;

    std::vector<Group> m_undoList;
    std::vector<Group> m_redoList;
    // Open groups, outermost first.
    std::vector<Group> m_open;
    bool m_undoing = false;
    bool m_redoing = false;
    bool m_groupsByEvent = true;
    int m_disabled = 0;
    int m_levelsOfUndo = 0;
    quint64 m_revision = 0;
    std::vector<std::function<void()>> m_afterStep;
};
