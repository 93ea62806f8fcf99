/*
 * Fills a ProjectWordsRewriter with callbacks into QHProjectRewriter: start carries the words pass
 * field by field into the rewriter's own Pass and starts it with the caller's done, while the busy
 * state and its notification are passed through directly.
 */
#include "QHProjectWordsRewriting.h"

#include "Quillhive/ProjectManager/QHProjectRewriter.h"

ProjectWordsRewriter qhProjectWordsRewriter()
{
    ProjectWordsRewriter rewriter;
    rewriter.start = [](ProjectWordsPass words, std::function<void(const QHProjectRewriter::Result &)> done) {
        QHProjectRewriter::Pass pass;
        pass.title = words.title;
        pass.transform = std::move(words.transform);
        pass.rankKey = std::move(words.rankKey);
        pass.templates = std::move(words.templates);
        pass.window = words.window;
        QHProjectRewriter::start(std::move(pass), std::move(done));
    };
    rewriter.isBusy = &QHProjectRewriter::isBusy;
    rewriter.busyChangedNotification = QHProjectRewriter::busyChangedNotification;
    return rewriter;
}
