#pragma once
// The project manager's alerts: warning boxes shown as sheets on a view's window, nothing when
// the view is in no shown window. Main thread.

#include <QString>

#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace QHProjectAlerts {

// A warning box with the message and the informative text, no buttons yet.
QMessageBox *warningBox(const QString &message, const QString &informative);
// Shows the box as a sheet on the view's window; false (and the box is gone) without one.
bool presentOn(QWidget *view, QMessageBox *box, std::function<void(QAbstractButton *)> completion = {});
// The warning with one "OK" button.
void showMessage(QWidget *view, const QString &message, const QString &informative = {});

} // namespace QHProjectAlerts
