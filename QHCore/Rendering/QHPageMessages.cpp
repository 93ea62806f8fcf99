/*
 * Builds the script that gives page code its message handlers and passes their messages to the
 * channel objects of the same names. The page must have loaded Qt's QWebChannel script before this
 * one runs, since the script checks for it once and gives up without it.
 */
#include "QHPageMessages.h"

#include "QHPlatform/QHRegex.h"

bool QHPageMessages::isIdentifier(const QString &name)
{
    // No name that passes can hold a quote or a backslash, so it can stand in a script string
    // without escaping.
    static const QHRegex identifier(QStringLiteral("[A-Za-z_$][A-Za-z0-9_$]*"));
    return identifier.matchesWhole(name);
}

QString QHPageMessages::shimScript(const QStringList &handlerNames)
{
    QStringList names;
    for (const QString &name : handlerNames)
        if (isIdentifier(name))
            names.append(u'\'' + name + u'\'');
    // The channel connects asynchronously, so up to 100 early messages wait and are sent in order
    // once its objects arrive; further ones are dropped, as are messages to a name without an
    // object. Other handlers already on the page are kept.
    return QStringLiteral(
               "<script>\n"
               "(function() {\n"
               "  if (typeof QWebChannel !== 'function' || !window.qt || !window.qt.webChannelTransport) return;\n"
               "  var names = [")
        + names.join(QStringLiteral(", "))
        + QStringLiteral("];\n"
                         "  var objects = null, queue = [];\n"
                         "  function send(name, message) { if (objects[name]) objects[name].postMessage(message); }\n"
                         "  window.webkit = window.webkit || {};\n"
                         "  window.webkit.messageHandlers = window.webkit.messageHandlers || {};\n"
                         "  names.forEach(function(name) {\n"
                         "    window.webkit.messageHandlers[name] = { postMessage: function(message) {\n"
                         "      if (objects) send(name, message);\n"
                         "      else if (queue.length < 100) queue.push([name, message]);\n"
                         "    } };\n"
                         "  });\n"
                         "  new QWebChannel(window.qt.webChannelTransport, function(channel) {\n"
                         "    objects = channel.objects;\n"
                         "    queue.splice(0).forEach(function(item) { send(item[0], item[1]); });\n"
                         "  });\n"
                         "})();\n"
                         "</script>");
}
