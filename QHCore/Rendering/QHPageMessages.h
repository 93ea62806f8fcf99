#pragma once
// The page side of script messages: a script element that defines
// `window.webkit.messageHandlers.<name>.postMessage` for each named handler over Qt WebChannel,
// so page scripts post their messages the same way whichever host shows the page. The host
// registers one channel object per name (with a `postMessage` method) and checks every message.

#include <QString>
#include <QStringList>

class QHPageMessages {
public:
    // Names that are not identifiers are left out. Without a channel in the page no handler is
    // defined, and page scripts post nothing.
    static QString shimScript(const QStringList &handlerNames);
    static bool isIdentifier(const QString &name);
};
