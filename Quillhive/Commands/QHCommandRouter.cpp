/*
 * Routes named actions from menu items, or from plain strings, to the object that should handle
 * them. An item carries its action, tag and target as dynamic properties, and the handlers sit in
 * one shared registry, by object or by class. targetForAction picks the receiver, either the
 * item's explicit target or the first object in the responder chain that has a handler. Validating
 * and sending both go through it, so an item is enabled by the same rule that later runs it. The
 * registry has no lock, so calls belong on the main thread with the widgets.
 */
#include "QHCommandRouter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <optional>

namespace {

const char actionProperty[] = "qhAction";
const char tagProperty[] = "qhTag";
const char targetProperty[] = "qhTarget";
const char applicationTargetProperty[] = "qhApplicationTarget";
// Set on items and on menus once they are connected, so that a second call does not connect them
// twice.
const char connectedProperty[] = "qhRouted";

struct Registry {
    // Keyed by plain address. registerHandlers removes the entry when the object is destroyed, so
    // a new object at the same address does not inherit old handlers.
    QHash<const QObject *, QHCommandRouter::Handlers> handlers;
    QList<std::pair<const QMetaObject *, QHCommandRouter::ClassHandlers>> classHandlers;
    QList<std::pair<QPointer<QObject>, QHCommandRouter::SupplementalTargets>> supplemental;
    QPointer<QObject> applicationDelegate;
};

Registry &registry()
{
    static Registry shared;
    return shared;
}

// The object's own handler, else the handler of its nearest class that has one.
std::optional<QHCommandRouter::Handler> handlerOf(QObject *object, const QString &action)
{
    if (!object)
        return std::nullopt;
    if (const auto found = registry().handlers.constFind(object); found != registry().handlers.constEnd()) {
        if (const auto handler = found->constFind(action); handler != found->constEnd())
            return *handler;
    }
    // Going from the most derived class upwards lets a subclass override its base: with one action
    // registered for both QWidget and QLineEdit, a line edit gets the QLineEdit handler. A class
    // entry that lacks the action is passed over, so a base class can still answer.
    for (const QMetaObject *type = object->metaObject(); type; type = type->superClass()) {
        for (const auto &[registered, handlers] : registry().classHandlers) {
            if (registered != type)
                continue;
            const auto handler = handlers.constFind(action);
            if (handler == handlers.constEnd())
                continue;
            // A class handler serves many objects, so it is bound to this one here. Through the
            // guarded pointer, a bound copy that is kept does nothing once the object is
            // destroyed.
            QPointer<QObject> guarded(object);
            const QHCommandRouter::ClassHandler shared = *handler;
            QHCommandRouter::Handler bound;
            bound.perform = [guarded, shared](QAction *item) {
                if (guarded && shared.perform)
                    shared.perform(guarded, item);
            };
            // Left empty when the class has no check, because a missing validate is read as
            // enabled.
            if (shared.validate) {
                bound.validate = [guarded, shared](QAction *item) { return guarded && shared.validate(guarded, item); };
            }
            return bound;
        }
    }
    return std::nullopt;
}

QWidget *windowFor(QWidget *window)
{
    // A child widget stands for its top-level window. Null means the active window, which can
    // itself be null.
    return window ? window->window() : QApplication::activeWindow();
}

} // namespace

// ---- Handlers ----

void QHCommandRouter::registerHandlers(QObject *object, const Handlers &handlers)
{
    if (!object)
        return;
    auto &registered = registry().handlers;
    // Repeated registrations add to one table under a single connection; an action that is
    // registered again replaces its earlier handler.
    if (!registered.contains(object)) {
        QObject::connect(object, &QObject::destroyed, [object] { registry().handlers.remove(object); });
    }
    Handlers &own = registered[object];
    for (auto it = handlers.constBegin(); it != handlers.constEnd(); ++it)
        own.insert(it.key(), it.value());
}

void QHCommandRouter::registerHandler(QObject *object, const QString &action, Handler handler)
{
    registerHandlers(object, { { action, std::move(handler) } });
}

void QHCommandRouter::unregisterHandlers(QObject *object)
{
    registry().handlers.remove(object);
}

bool QHCommandRouter::respondsTo(const QObject *object, const QString &action)
{
    return object && handlerOf(const_cast<QObject *>(object), action).has_value();
}

void QHCommandRouter::registerClassHandlers(const QMetaObject &type, const ClassHandlers &handlers)
{
    auto &list = registry().classHandlers;
    for (auto &[registered, own] : list) {
        if (registered == &type) {
            for (auto it = handlers.constBegin(); it != handlers.constEnd(); ++it)
                own.insert(it.key(), it.value());
            return;
        }
    }
    list.append({ &type, handlers });
}

void QHCommandRouter::addSupplementalTargets(QObject *owner, SupplementalTargets provider)
{
    // An owner has one provider at a time. A new one goes to the end of the list, so its targets
    // are asked after those of the other owners.
    removeSupplementalTargets(owner);
    registry().supplemental.append({ QPointer<QObject>(owner), std::move(provider) });
}

void QHCommandRouter::removeSupplementalTargets(QObject *owner)
{
    auto &list = registry().supplemental;
    // Entries whose owner has been destroyed are cleared out along the way.
    list.erase(std::remove_if(list.begin(), list.end(),
                   [owner](const auto &entry) { return !entry.first || entry.first == owner; }),
        list.end());
}

void QHCommandRouter::setApplicationDelegate(QObject *delegate)
{
    registry().applicationDelegate = delegate;
}

QObject *QHCommandRouter::applicationDelegate()
{
    return registry().applicationDelegate;
}

// ---- Items ----

QAction *QHCommandRouter::makeItem(const QString &title, const QString &action, QObject *parent)
{
    auto *item = new QAction(title, parent);
    setAction(item, action);
    return item;
}

void QHCommandRouter::setAction(QAction *item, const QString &action)
{
    item->setProperty(actionProperty, action);
}

QString QHCommandRouter::action(const QAction *item)
{
    return item ? item->property(actionProperty).toString() : QString();
}

void QHCommandRouter::setTag(QAction *item, int tag)
{
    item->setProperty(tagProperty, tag);
}

int QHCommandRouter::tag(const QAction *item)
{
    return item ? item->property(tagProperty).toInt() : 0;
}

void QHCommandRouter::setTarget(QAction *item, QObject *target)
{
    item->setProperty(targetProperty, QVariant::fromValue(QPointer<QObject>(target)));
}

QObject *QHCommandRouter::target(const QAction *item)
{
    if (!item)
        return nullptr;
    // The application flag wins over a stored target, and the delegate is looked up at each call,
    // so a change of delegate reaches existing items.
    if (item->property(applicationTargetProperty).toBool())
        return applicationDelegate();
    return item->property(targetProperty).value<QPointer<QObject>>();
}

void QHCommandRouter::setTargetsApplicationDelegate(QAction *item)
{
    item->setProperty(applicationTargetProperty, true);
}

// ---- Routing ----

QList<QObject *> QHCommandRouter::responderChain(QWidget *window)
{
    QList<QObject *> chain;
    window = windowFor(window);
    if (window) {
        QWidget *focus = QApplication::focusWidget();
        // Focus in another window is ignored. For a line edit in a panel the chain begins with the
        // line edit, then the panel, then the window.
        if (focus && focus->window() == window) {
            for (QWidget *widget = focus; widget && widget != window; widget = widget->parentWidget())
                chain.append(widget);
        }
        chain.append(window);
    }
    // The list is copied because a provider is outside code and may add or remove entries while it
    // is being asked.
    const auto supplemental = registry().supplemental;
    for (const auto &[owner, provider] : supplemental) {
        if (!owner)
            continue;
        for (QObject *target : provider(window)) {
            // An object that is already in the chain keeps its earlier, higher place.
            if (target && !chain.contains(target))
                chain.append(target);
        }
    }
    if (QObject *delegate = applicationDelegate(); delegate && !chain.contains(delegate))
        chain.append(delegate);
    return chain;
}

QObject *QHCommandRouter::targetForAction(const QString &action, QWidget *window, const QAction *item)
{
    if (action.isEmpty())
        return nullptr;
    const bool explicitTarget
        = item && (item->property(applicationTargetProperty).toBool() || item->property(targetProperty).isValid());
    // An explicit target is final: if it cannot respond, the chain is not tried. A stored target
    // that has been destroyed still counts as explicit, so its item ends up disabled instead of
    // reaching some other object.
    if (explicitTarget) {
        QObject *explicitObject = target(item);
        return respondsTo(explicitObject, action) ? explicitObject : nullptr;
    }
    for (QObject *responder : responderChain(window)) {
        if (respondsTo(responder, action))
            return responder;
    }
    return nullptr;
}

bool QHCommandRouter::validate(QAction *item, QWidget *window)
{
    const QString name = action(item);
    // Items without an action (submenus, headers) are enabled.
    if (name.isEmpty())
        return item->isEnabled();
    bool enabled = false;
    // No receiver means disabled, and a receiver without a validate means enabled. targetForAction
    // returns only objects that have a handler, so the optional is filled here.
    if (QObject *responder = targetForAction(name, window, item)) {
        const std::optional<Handler> handler = handlerOf(responder, name);
        enabled = !handler->validate || handler->validate(item);
    }
    item->setEnabled(enabled);
    return enabled;
}

bool QHCommandRouter::sendAction(QAction *item, QWidget *window)
{
    const QString name = action(item);
    if (name.isEmpty() || !validate(item, window))
        return false;
    // The receiver is looked up again because validation has just run handler code, which may have
    // moved the focus or changed the registry.
    QObject *responder = targetForAction(name, window, item);
    const std::optional<Handler> found = handlerOf(responder, name);
    if (!found)
        return false;
    // perform works from a copy, so it may unregister its own object while it runs.
    const Handler handler = *found;
    if (handler.perform)
        handler.perform(item);
    return true;
}

namespace {

// The handler that would run the action sent without an item, when its validation lets it.
std::optional<QHCommandRouter::Handler> enabledHandler(const QString &action, QWidget *window)
{
    QObject *responder = QHCommandRouter::targetForAction(action, window);
    if (!responder)
        return std::nullopt;
    // A temporary item that carries only the action name, so a validate that reads the tag gets 0.
    QAction item;
    QHCommandRouter::setAction(&item, action);
    const QHCommandRouter::Handler handler = *handlerOf(responder, action);
    if (handler.validate && !handler.validate(&item))
        return std::nullopt;
    return handler;
}

} // namespace

bool QHCommandRouter::isEnabled(const QString &action, QWidget *window)
{
    return enabledHandler(action, window).has_value();
}

bool QHCommandRouter::sendAction(const QString &action, QWidget *window)
{
    const std::optional<Handler> handler = enabledHandler(action, window);
    if (!handler)
        return false;
    // There is no item to pass, so perform has to accept null. The temporary one seen by validate
    // is already gone.
    if (handler->perform)
        handler->perform(nullptr);
    return true;
}

// ---- Menus ----

void QHCommandRouter::connectItem(QAction *item, QWidget *window)
{
    // The first call decides the window; later calls with another window change nothing.
    if (item->property(connectedProperty).toBool() || action(item).isEmpty())
        return;
    item->setProperty(connectedProperty, true);
    QObject::connect(item, &QAction::triggered, item, [item, window = QPointer<QWidget>(window)] {
        sendAction(item, window);
        // A closed menu's item stays enabled, so that its shortcut asks again next time.
        const QList<QObject *> holders = item->associatedObjects();
        // Validation inside sendAction may have disabled the item, and a disabled action's
        // shortcut does not fire. While a menu that holds the item is visible, the result is left
        // for the user to see.
        const bool shown = std::any_of(holders.begin(), holders.end(), [](QObject *holder) {
            auto *menu = qobject_cast<QMenu *>(holder);
            return menu && menu->isVisible();
        });
        if (!shown)
            item->setEnabled(true);
    });
}

void QHCommandRouter::validateMenu(QMenu *menu, QWidget *window)
{
    for (QAction *item : menu->actions()) {
        // Catches items that were added after attachMenu ran.
        connectItem(item, window);
        if (!item->isSeparator())
            validate(item, window);
    }
}

void QHCommandRouter::attachMenu(QMenu *menu, QWidget *window)
{
    if (menu->property(connectedProperty).toBool())
        return;
    menu->setProperty(connectedProperty, true);
    // The menu may outlive its window; the pointer is then null and the active window is used.
    QPointer<QWidget> guarded(window);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, guarded] { validateMenu(menu, guarded); });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        // Closed menus keep their shortcuts live; sendAction validates at the moment of the key.
        for (QAction *item : menu->actions()) {
            // Items without an action keep the state they were given elsewhere.
            if (!action(item).isEmpty())
                item->setEnabled(true);
        }
    });
    // Connecting now, and not only when the menu opens, lets shortcuts work before it has ever
    // been shown. Submenus get their own show and hide connections.
    for (QAction *item : menu->actions()) {
        connectItem(item, window);
        if (QMenu *submenu = item->menu())
            attachMenu(submenu, window);
    }
}
