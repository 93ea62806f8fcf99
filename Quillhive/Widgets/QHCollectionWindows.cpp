/*
 * Keeps one process-wide list of weak window pointers, each with a kind and an optional closer.
 * Adding a window replaces its earlier entry, and both looking up and closing by kind drop the
 * entries of destroyed windows before reading the list.
 */
#include "QHCollectionWindows.h"

namespace {

struct Entry {
    QPointer<QWidget> window;
    QHCollectionWindows::Kind kind;
    QHCollectionWindows::Closer closer;
};

QList<Entry> &entries()
{
    static QList<Entry> list;
    return list;
}

void prune()
{
    entries().removeIf([](const Entry &entry) { return !entry.window; });
}

} // namespace

void QHCollectionWindows::add(QWidget *window, Kind kind, Closer closer)
{
    if (!window)
        return;
    remove(window);
    entries().append(Entry { window, kind, std::move(closer) });
    // QPointers to a QObject are cleared before destroyed is emitted, so prune already sees this
    // entry as empty.
    QObject::connect(window, &QObject::destroyed, [] { prune(); });
}

void QHCollectionWindows::remove(QWidget *window)
{
    entries().removeIf([window](const Entry &entry) { return !entry.window || entry.window == window; });
}

QList<QWidget *> QHCollectionWindows::windows(Kind kind)
{
    prune();
    QList<QWidget *> result;
    for (const Entry &entry : std::as_const(entries()))
        if (entry.kind == kind)
            result.append(entry.window);
    return result;
}

void QHCollectionWindows::closeAll(Kind kind)
{
    prune();
    QList<Entry> chosen;
    for (const Entry &entry : std::as_const(entries()))
        if (entry.kind == kind)
            chosen.append(entry);
    for (const Entry &entry : chosen) {
        // A closer run earlier in this loop may have deleted this window; the copied QPointer then
        // reads null.
        if (!entry.window)
            continue;
        if (kind == Kind::panel && !entry.window->isVisible())
            continue;
        if (entry.closer)
            entry.closer(entry.window);
        else
            entry.window->close();
    }
}
