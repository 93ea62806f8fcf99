// Any text handed over as a link: the router never crashes, and only the hosts "open", "task",
// "new" and "daily" start anything. A title switch is always answered "Cancel" here.

#include "Quillhive/Launch/QHLinkRouter.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Routes the input with callbacks that only count, then works out from the URL alone whether
// something should have started and compares the two. The counts are read right after the call, so
// the router has to act before it returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QUrl link(text);
    int started = 0;
    QHLinkRouter::Actions actions;
    actions.openLinkedNote = [&](const QUuid &note, const std::optional<QUuid> &, const std::optional<QUuid> &) {
        if (note.isNull())
            std::abort();
        ++started;
    };
    actions.openNoteByTitle = [&](const QString &title) {
        if (title.isEmpty())
            std::abort();
        ++started;
    };
    actions.createNote = [&] { ++started; };
    actions.openDailyNote = [&] { ++started; };
    // Counts as a start too, so an "open" or "task" link that leads to no note still has to give
    // exactly one reaction.
    actions.showNotFound = [&] { ++started; };
    actions.activeCollectionID = [] { return std::optional<QUuid>(); };
    actions.collections = [] { return QList<QHCollectionRecord>(); };
    actions.hasOpenDocuments = [] { return true; };
    actions.confirmSwitch = [](const QString &, const QString &) { return false; };
    // Must not be reached, since confirmSwitch above refuses each switch.
    actions.switchCollection = [](const QHCollectionRecord &, std::function<void()>) { std::abort(); };
    QHLinkRouter::route(link, actions);

    const QString host = link.host();
    const bool acts = link.isValid()
        && (host == u"new" || host == u"daily"
            || (link.scheme().toLower() == u"quillhive" && (host == u"open" || host == u"task")));
    if (started != (acts ? 1 : 0))
        std::abort();
    return 0;
}
