#pragma once
// Alerts as sheets: shown on a view's window, modal to that window only (or modal to the
// application when the view is in no shown window), the call returning at once and the answer
// coming to a completion. An installed QHAlert presenter answers before the call returns.

#include "Quillhive/Widgets/QHAlert.h"

#include <functional>

class QWidget;

// The completion gets the index of the chosen button, -1 when the alert was closed without one.
void qhBeginAlertSheet(const QHAlert &alert, QWidget *view, std::function<void(int answer)> completion = {});
// With a pop-up of the items under the texts, the first selected; the completion also gets the
// item selected when it was answered (the first under a presenter).
void qhBeginAlertSheet(const QHAlert &alert, QWidget *view, const QStringList &popUpItems,
    std::function<void(int answer, int popUpIndex)> completion);
// The window shows a window-modal dialog of its own (an alert or another sheet).
bool qhWindowHasSheet(const QWidget *window);
