#pragma once
// An alert that asks for one line of text: its message, informative text and buttons as an
// alert's, with a text field below that holds the focus. run waits for the answer. Tests put a
// presenter of their own in place of the box: it answers the button and may change the text.

#include "Quillhive/Widgets/QHAlert.h"

#include <QSize>

#include <functional>

struct QHTextPrompt {
    QHAlert alert;
    // What the field holds at first and, after run, what the user left in it.
    QString text;
    QString placeholder;
    QSize fieldSize { 240, 22 };

    // The index of the chosen button (0 for the first), -1 when the box was closed without one.
    int run();

    using Presenter = std::function<int(QHTextPrompt &)>;
    // Replaces the box for every later prompt; an empty presenter brings it back.
    static void setPresenter(Presenter presenter);
};
