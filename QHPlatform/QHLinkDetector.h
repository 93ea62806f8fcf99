#pragma once
// The one link recogniser of the system: finds web addresses with a scheme, "www." addresses
// and e-mail addresses in plain text, with their ranges in UTF-16 units.

#include "QHRange.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QHLinkDetector {
public:
    enum class Kind { schemeURL, www, email };

    struct Match {
        QHRange range;
        Kind kind = Kind::schemeURL;
        // The address the match stands for: "www." gains "http://", an e-mail address "mailto:".
        QUrl url;
    };

    // Every link in the text, in order, none overlapping.
    static QList<Match> links(const QString &text);
    // The first link in the text, if any.
    static std::optional<Match> firstLink(const QString &text);
    // True when the whole text is one link and nothing else.
    static bool isWholeLink(const QString &text);
};
