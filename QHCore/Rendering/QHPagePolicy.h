#pragma once
// The content security policy of pages built from notes: only the script elements that we wrote
// run, each allowed by the SHA-256 hash of its text; styles may be inline (Mermaid writes them);
// nothing is loaded from the network.

#include <QString>
#include <QStringList>

class QHPagePolicy {
public:
    // "'sha256-…'" for the text of each script element of a page piece of ours.
    static QStringList scriptHashes(const QString &piece);
    // The policy text for a meta element or a response header. Pictures may come from the given
    // sources (for example "data:" and our asset scheme).
    static QString policy(const QStringList &scriptHashes, const QStringList &imageSources = { "data:" });
    // The meta element that carries the policy, for the page's head.
    static QString metaElement(const QString &policy);
};
