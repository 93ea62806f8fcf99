#pragma once
// A modal alert as the application words them: a message, an informative text, a style and its
// buttons in order, the first being the default. Tests put a presenter of their own in place of
// the message box, so that no alert waits for a click that never comes.

#include <QString>
#include <QStringList>

#include <functional>

struct QHAlert {
    enum class Style { informational, warning, critical };

    QString messageText;
    QString informativeText;
    Style style = Style::informational;
    // No buttons gives a single "OK".
    QStringList buttons;

    // Shows the alert and waits; the index of the chosen button (0 for the first), -1 when it was
    // closed without one.
    int runModal() const;

    using Presenter = std::function<int(const QHAlert &)>;
    // Replaces the message box for every later alert; an empty presenter brings it back.
    static void setPresenter(Presenter presenter);
};
