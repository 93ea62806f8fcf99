#pragma once
// Alerts as the application words them: a message, an informative text, a style and its buttons
// in order, the first being the default. runModal waits for the answer; present shows a box as a
// sheet on a view's window (modal to that window only) or, when the view is in no shown window,
// modal to the application before the call returns. Tests put a presenter of their own in place
// of runModal's message box, so that no alert waits for a click that never comes.

#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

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
    // Replaces runModal's message box for every later alert; an empty presenter brings it back.
    static void setPresenter(Presenter presenter);

    // The box deletes itself once answered; the completion gets the button the user chose, none
    // when the box was closed otherwise.
    static void present(QMessageBox *box, QWidget *view, std::function<void(QAbstractButton *)> completion = {});
};
