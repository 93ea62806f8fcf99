#pragma once
// Menu and toolbar commands, each named by its action ("copy:", "changeSortOrder:"), travel to
// whoever answers them: the focus widget and its parents up to the window (the window itself is
// its controller), then the supplemental targets of the window, then the application delegate.
// Objects answer by registering handlers for action names; an item whose action nobody answers
// is disabled. Validation runs on every menu's aboutToShow and again before a shortcut or a
// click dispatches, so a handler only ever runs for an item it calls enabled.
// An item is a QAction that carries its action, tag and an optional explicit target; its data()
// is the represented object. Main thread only.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QAction;
class QMenu;
struct QMetaObject;
class QObject;
class QWidget;

class QHCommandRouter {
public:
    struct Handler {
        // Runs the command; the item is the sender (null when the command is sent without one).
        std::function<void(QAction *item)> perform;
        // Whether the item is enabled; it may retitle and tick the item. Empty means enabled.
        std::function<bool(QAction *item)> validate;
    };
    using Handlers = QHash<QString, Handler>;

    // The object answers the actions; handlers of the same names registered before are replaced.
    // They are forgotten when the object is destroyed.
    static void registerHandlers(QObject *object, const Handlers &handlers);
    static void registerHandler(QObject *object, const QString &action, Handler handler);
    static void unregisterHandlers(QObject *object);
    static bool respondsTo(const QObject *object, const QString &action);

    // Handlers shared by every object of a class (and its subclasses), which get the object.
    struct ClassHandler {
        std::function<void(QObject *object, QAction *item)> perform;
        std::function<bool(QObject *object, QAction *item)> validate;
    };
    using ClassHandlers = QHash<QString, ClassHandler>;
    static void registerClassHandlers(const QMetaObject &type, const ClassHandlers &handlers);

    // Targets asked after the window's own chain, for panes and controllers that are not the focus
    // widget's parents (the hook is asked each time, with the window the command is for).
    using SupplementalTargets = std::function<QList<QObject *>(QWidget *window)>;
    static void addSupplementalTargets(QObject *owner, SupplementalTargets provider);
    static void removeSupplementalTargets(QObject *owner);
    // The last responder; null removes it.
    static void setApplicationDelegate(QObject *delegate);
    static QObject *applicationDelegate();

    // ---- Items ----
    static QAction *makeItem(const QString &title, const QString &action, QObject *parent);
    static void setAction(QAction *item, const QString &action);
    static QString action(const QAction *item);
    static void setTag(QAction *item, int tag);
    static int tag(const QAction *item);
    // The item goes to this target only (held weakly).
    static void setTarget(QAction *item, QObject *target);
    static QObject *target(const QAction *item);
    // Marks the item as the application delegate's.
    static void setTargetsApplicationDelegate(QAction *item);

    // ---- Routing ----
    // The chain of responders for a command in the window (the active window when null).
    static QList<QObject *> responderChain(QWidget *window);
    // The first responder that answers the action; the item's explicit target when it has one.
    static QObject *targetForAction(const QString &action, QWidget *window, const QAction *item = nullptr);
    // Validates the item, sets its enabled state and returns it.
    static bool validate(QAction *item, QWidget *window);
    // Validates the item and, when it is enabled, runs its command; false when nothing ran.
    static bool sendAction(QAction *item, QWidget *window);
    // Sends a command without an item (a toolbar button, a key, a test).
    static bool sendAction(const QString &action, QWidget *window);
    // Whether a command sent without an item would run now.
    static bool isEnabled(const QString &action, QWidget *window);

    // ---- Menus ----
    // The menu's items are validated before it shows and enabled again after it hides, so that
    // their shortcuts reach sendAction, which validates at that moment. Its items' triggers send
    // their actions in the window. Submenus are attached too.
    static void attachMenu(QMenu *menu, QWidget *window);
    static void validateMenu(QMenu *menu, QWidget *window);
    // The item was triggered in the window: validate it and send its action.
    static void connectItem(QAction *item, QWidget *window);
};
