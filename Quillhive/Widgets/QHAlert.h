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
    // When not empty, a pop-up of these items under the text, the first selected.
    QStringList popUpItems {};

    // Shows the alert and waits; the index of the chosen button (0 for the first), -1 when it was
    // closed without one.
    int runModal() const;

    // Shows the alert as a sheet on the view's window (modal to that window only), or modal to the
    // application when the view is in no shown window, and returns at once; the completion gets
    // the index of the chosen button, -1 when the alert was closed without one. An installed
    // presenter answers before the call returns.
    void beginSheet(QWidget *view, std::function<void(int)> completion = {}) const;
    // The same with the pop-up's selected item as it was answered (-1 without one); an installed
    // presenter leaves the first selected.
    void beginSheet(QWidget *view, std::function<void(int answer, int popUpIndex)> completion) const;
    // The window shows a window-modal dialog of its own (an alert or another sheet).
    static bool hasSheet(const QWidget *window);

    using Presenter = std::function<int(const QHAlert &)>;
    // Replaces runModal's message box for every later alert; an empty presenter brings it back.
    static void setPresenter(Presenter presenter);

    // The box deletes itself once answered; the completion gets the button the user chose, none
    // when the box was closed otherwise.
    static void present(QMessageBox *box, QWidget *view, std::function<void(QAbstractButton *)> completion = {});
};
