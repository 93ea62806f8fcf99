#pragma once
// Links to outlines and to single rows in them, in the outliner's own "bike://" scheme: the root
// list's id, then a row's id. Built, parsed back, given short labels; and the texts of the alert
// shown when a linked row cannot be found.

#include <QString>
#include <QUrl>

#include <optional>

namespace QHBikeLink {

struct Parsed {
    QString rootID;
    std::optional<QString> rowID;
    // "bike://root/row" focuses the row; "bike://root/#row" selects it.
    bool focusesRow = false;
    friend bool operator==(const Parsed &, const Parsed &) = default;
};

inline const QString problemOpeningLinkTitle = QStringLiteral("Problem Opening Link");

// The scheme in any case; root and row keep theirs. A query part is ignored.
std::optional<Parsed> parse(const QString &link);
std::optional<Parsed> parse(const QUrl &url);
QString documentHref(const QString &rootID);
QString rowHref(const QString &rootID, const QString &rowID);
QString markdown(const QString &label, const QString &href);
// A row's text or a file's base name without list marks, heading marks and "]", at most 30
// characters (user-perceived), cut at a space and ended with "…" when longer.
QString label(const QString &text);
QString missingRowMessage(const QString &outlineName);

} // namespace QHBikeLink
