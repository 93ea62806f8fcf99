#pragma once
// The placeholders of a manuscript's templates ("Chapter {n}\n{title}", "{author_surname}",
// "{tag_name} - {date_iso}.{ext}"): the values they are filled from and the one pass that fills them.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

struct QHBindTokenContext {
    QString tagName;
    QString author;
    QDateTime date;
    QLocale locale;
    std::optional<qint64> chapterNumber;
    std::optional<QString> chapterTitle;
    std::optional<QString> noteTitle;
    std::optional<qint64> partNumber;
    std::optional<qint64> wordcount;
    friend bool operator==(const QHBindTokenContext &, const QHBindTokenContext &) = default;
};

namespace QHBindTokenResolver {

// Every placeholder with a value replaced; one without stays as written, braces included.
// "{{" and "}}" write one brace. Inserted values are not scanned again.
QString resolve(const QString &templateText, const QHBindTokenContext &context);
// 1 to 3999 in capitals; none outside.
std::optional<QString> romanNumeral(qint64 number);
// The first letter of every word upper case, the others lower.
QString capitalised(const QString &text);

} // namespace QHBindTokenResolver
