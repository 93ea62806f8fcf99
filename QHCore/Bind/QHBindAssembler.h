#pragma once
// The notes of one bind assembled into one manuscript text: Markdown with the HTML marker blocks
// of page breaks, title pages and part and chapter headings. Notes are sorted by role, filtered,
// numbered and headed from the style's heading templates; a book note is split at its
// level-1 headings.

#include "QHCore/Bind/QHBindNoteRole.h"
#include "QHCore/Bind/QHBindSpec.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace QHBindAssembler {

struct BookBodySection {
    QHBindNoteRole role = QHBindNoteRole::chapter;
    QString title;
    QString body;
    friend bool operator==(const BookBodySection &, const BookBodySection &) = default;
};

struct LeadingHeading {
    std::optional<QString> title;
    QString rest;
};

struct BookBody {
    QString preamble;
    QList<BookBodySection> sections;
};

QString assemble(const QList<QHBindNoteInput> &notes, const QHBindSpec &spec, const QString &tagName,
    const QString &author, const QDateTime &date, const QLocale &locale);
// The first non-blank line when it is "# " (not "## "), and the text without it and the blank
// line after it.
LeadingHeading extractLeadingH1(const QString &text);
// The text before the first level-1 heading and one section per such heading; headings inside
// code fences open none.
BookBody splitBookBody(const QString &text);
// "&", "<", ">", '"' and "'" as entities.
QString escapeHTML(const QString &text);

} // namespace QHBindAssembler
