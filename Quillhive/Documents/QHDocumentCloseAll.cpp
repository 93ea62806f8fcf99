// Closing every open document at once, all or none: the questions run one after the other, since
// each document may save before it answers.

#include "QHBaseDocument.h"
#include "QHDocumentController.h"

namespace {

// Puts the question to one document per call and calls itself again from that document's answer,
// reading the controller's list afresh each round. With A and B open, asked goes from empty to A,
// then to A and B, and the next round finds nobody left and closes both.
void askFrom(QPointer<QHDocumentController> controller, QList<QPointer<QHBaseDocument>> asked,
    std::function<void()> beforeClosing, std::function<void(bool)> done)
{
    if (!controller) {
        done(false);
        return;
    }
    QHBaseDocument *next = nullptr;
    for (QHBaseDocument *document : controller->documents()) {
        if (!document->isClosed() && !asked.contains(document)) {
            next = document;
            break;
        }
    }
    if (!next) {
        if (beforeClosing)
            beforeClosing();
        // documents() returns a list of its own, so a document that leaves the controller while
        // closing does not disturb the loop.
        for (QHBaseDocument *document : controller->documents())
            document->close();
        done(true);
        return;
    }
    asked.append(next);
    // The lambda moves its captures into the next round, so the answer may come only once.
    next->canClose([controller, asked, beforeClosing = std::move(beforeClosing), done = std::move(done)](
                       bool shouldClose) mutable {
        if (!shouldClose) {
            done(false);
            return;
        }
        askFrom(controller, std::move(asked), std::move(beforeClosing), std::move(done));
    });
}

} // namespace

void QHDocumentController::closeAllDocuments(
    std::function<void()> beforeClosing, std::function<void(bool allClosed)> done)
{
    askFrom(this, {}, std::move(beforeClosing), std::move(done));
}
