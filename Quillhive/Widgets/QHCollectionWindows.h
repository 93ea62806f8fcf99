#pragma once
// The windows that show the active collection apart from the main windows: stand-alone editors,
// the database window, the task board, whiteboards and the tool panels. Each registers itself when
// it opens; a collection switch closes them kind by kind without knowing their classes. A window
// leaves the registry when it is destroyed.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHCollectionWindows {
public:
    // In the order a switch closes them.
    enum class Kind { editorOnly, database, taskBoard, whiteboard, panel };
    // How the window is closed; the database window saves its view first. Without one the window
    // is sent close.
    using Closer = std::function<void(QWidget *window)>;

    static void add(QWidget *window, Kind kind, Closer closer = {});
    static void remove(QWidget *window);
    static QList<QWidget *> windows(Kind kind);
    // Closes every window of the kind, from a copy of the list, so windows that leave the registry
    // while closing do not disturb it. Panels close only when visible; hidden ones stay.
    static void closeAll(Kind kind);
};
