#pragma once
// The Repeat menu of a task: "No Repeat", the common rules for the task's day with the current
// one ticked, the current rule when it is none of them, and "Custom…". Each rule item carries its
// QHRepeatChoice. Main thread only.

#include "QHCore/Tasks/QHTaskRepeat.h"

#include <QDateTime>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QObject;

class QHRepeatChoice {
public:
    // No rule stands for no repeat.
    explicit QHRepeatChoice(std::optional<QHTaskRepeat> rule) : rule(std::move(rule)) { }

    std::optional<QHTaskRepeat> rule;

    // The menu, titled "Repeat" with the repeat symbol (its menuAction() is the item); the caller
    // owns it and pops it up under its own button. choose gets the chosen rule item, custom the
    // "Custom…" item. The anchor is the start of the task's due day, else its planned day, else
    // today.
    static QMenu *menu(const std::optional<QHTaskRepeat> &rule, const QDateTime &anchor,
        std::function<void(QAction *)> choose, std::function<void(QAction *)> custom);
    // The choice an item of the menu carries; none for "Custom…".
    static std::optional<QHRepeatChoice> of(const QAction *item);
};
