#pragma once
// The stylesheet of a bound manuscript, written from its style (page box with running
// headers and footers, body, headings, scene breaks, code, title page, figures, diagrams, tables,
// contents, footnotes), and the themes laid over it.

#include "QHCore/Bind/QHBindSpec.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace QHBindCSSGenerator {

QString css(const QHBindSpec &spec, const QString &tagName, const QString &author, const QDateTime &date,
    const QLocale &locale);
// A font-family value: the name as an escaped CSS string, then a fallback stack that suits it.
QString fontStack(const QString &fontName);
// A CSS string in double quotes; "<" is escaped too, so the text cannot end the style element.
QString cssString(const QString &text);
// The content value of a margin box: the template resolved, "{page}" and "{pagecount}" as counters,
// "{title}" as the running part or chapter title; a placeholder without a value prints nothing.
QString marginBoxContent(const QString &templateText, const QHBindSpec &spec, const QString &tagName,
    const QString &author, const QDateTime &date, const QLocale &locale);
// The shortest form that reads back as the same number, whole numbers with ".0".
QString number(double value);

} // namespace QHBindCSSGenerator

namespace QHBindThemes {

struct Descriptor {
    QString id;
    QString displayName;
    friend bool operator==(const Descriptor &, const Descriptor &) = default;
};

const QList<Descriptor> &all();
// "Manuscript" for an id not in the list (compared exactly).
QString displayName(const QString &id);
// The theme's rules; empty for "manuscript" and unknown ids. The id is compared in lower case.
QString css(const QString &id);

} // namespace QHBindThemes
