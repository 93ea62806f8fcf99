#pragma once
// Regular expressions with ICU's engine: Unicode-aware classes, "\b" and case folding as the
// note formats expect, "$1" templates for replacement.

#include "QHRange.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct URegularExpression;

class QHRegex {
public:
    enum Option {
        NoOptions = 0,
        CaseInsensitive = 1 << 0,
        DotMatchesLineSeparators = 1 << 1,
        AnchorsMatchLines = 1 << 2,
        AllowCommentsAndWhitespace = 1 << 3,
    };

    struct Match {
        // Group 0 is the whole match; a group that took no part has location -1.
        QList<QHRange> groups;

        QHRange range() const { return groups.value(0, QHNotFoundRange); }
        QHRange group(int index) const { return groups.value(index, QHNotFoundRange); }
        QString captured(const QString &subject, int index = 0) const;
    };

    explicit QHRegex(const QString &pattern, int options = NoOptions);
    QHRegex(const QHRegex &other);
    QHRegex &operator=(const QHRegex &other);
    ~QHRegex();

    bool isValid() const { return m_compiled != nullptr; }
    // Bounds each match attempt to about this many milliseconds of the engine's steps (0: no
    // bound), so that a pattern that backtracks without end cannot hang a search. A subject whose
    // match runs out of time counts as matching nothing.
    void setTimeLimit(int milliseconds) { m_timeLimit = milliseconds; }
    int timeLimit() const { return m_timeLimit; }
    QString errorString() const { return m_error; }
    QString pattern() const { return m_pattern; }

    std::optional<Match> firstMatch(const QString &subject) const;
    std::optional<Match> firstMatch(const QString &subject, QHRange within) const;
    QList<Match> allMatches(const QString &subject) const;
    bool matchesAnywhere(const QString &subject) const { return firstMatch(subject).has_value(); }
    // True when the whole subject matches.
    bool matchesWhole(const QString &subject) const;
    // Replaces every match; "$n" in the template stands for group n, "\$" for a dollar sign.
    QString replace(const QString &subject, const QString &replacementTemplate) const;

    // The pattern that matches the text literally.
    static QString escapedPattern(const QString &text);
    // The template that inserts the text literally.
    static QString escapedTemplate(const QString &text);

    // The classes "\s", "\w" and "\d" and the boundary "\b" as this engine reads them, for
    // scanners that must find exactly what a pattern would.
    static bool isSpaceClass(char32_t c);
    static bool isWordClass(char32_t c);
    static bool isDigitClass(char32_t c);
    // Whether "\b" holds before the code unit at `at` (the text's end included).
    static bool isWordBoundary(QStringView text, qsizetype at);

private:
    void compile();

    QString m_pattern;
    int m_options = 0;
    int m_timeLimit = 0;
    QString m_error;
    URegularExpression *m_compiled = nullptr;
};
