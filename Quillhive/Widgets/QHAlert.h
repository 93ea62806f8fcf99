#pragma once
// Alerts asked of the user about a view: a sheet on the view's window (modal to that window
// only), or, when the view is in no shown window, modal to the application before the call
// returns. The box deletes itself once answered.

#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace QHAlert {

// The completion gets the button the user chose; none when the box was closed otherwise.
void present(QMessageBox *box, QWidget *view, std::function<void(QAbstractButton *)> completion = {});

} // namespace QHAlert
