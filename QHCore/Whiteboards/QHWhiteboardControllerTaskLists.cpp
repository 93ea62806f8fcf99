// The controller's side of task-list cards: the cards of the document, the rows they show and
// the holds over them, and the requests their rows make of the window.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

QHWhiteboardController::QHWhiteboardController()
    : m_taskActions(std::make_unique<QHWhiteboardTaskActions>())
{
}
