#pragma once
// Turns a template's title or body text into a new note's text: the cursor marker taken out and
// its place reported, date and time placeholders written for a moment, parameter values put in.

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

class QHTemplateResolver {
public:
    struct Result {
        QString text;
        // Where "{{cursor}}" stood, in user-perceived characters of `text`; none without a marker.
        std::optional<qsizetype> cursorOffset;

        friend bool operator==(const Result &, const Result &) = default;
    };

    // Values inserted for parameters are searched again, so one value may refer to another;
    // values that refer to each other in a ring stop after this many insertions (or once the
    // text has grown by maxGrowth characters), leaving what remains as written.
    static constexpr int maxReplacements = 4096;
    static constexpr qsizetype maxGrowth = 1 << 20;

    // localeName: ICU's name of the locale for "{{time}}" and free date formats ("en_GB").
    static Result resolve(
        const QString &text, const QMap<QString, QString> &values, const QDateTime &date, const QString &localeName);
};
