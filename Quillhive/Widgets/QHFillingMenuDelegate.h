#pragma once
// Fills a menu only when it is about to open: the fill closure removes and re-creates the items
// each time. Typing a shortcut never fills it, and the items it makes answer no shortcut while
// the menu is closed.

#include <QObject>

#include <functional>

class QMenu;

class QHFillingMenuDelegate : public QObject {
public:
    using Fill = std::function<void(QMenu *menu)>;

    explicit QHFillingMenuDelegate(Fill fill, QObject *parent = nullptr);

    // Fills the menu before every showing.
    void attach(QMenu *menu);
    void menuNeedsUpdate(QMenu *menu);
    // Shortcuts are never looked up among the items.
    static constexpr bool menuHasKeyEquivalent() { return false; }

    Fill fill;
};
