#pragma once
// The tag words of a search: how a typed tag name is cleaned and matched against a note's tags,
// the "tag:" word under the caret of the search field with the edit a chosen tag makes, and the
// qualifier pills with the edits of the search text they make. Pure functions of their arguments.
// Positions and lengths count UTF-16 units, as the text fields' selections do.

#include "QHPlatform/QHRange.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QHSearchTagRule {
public:
    // A path names a tag of the hierarchy and matches it and every tag below it ("/" separates
    // the levels); a prefix matches every tag whose name begins with it.
    enum class Mode { path, prefix };

    QHSearchTagRule(const QString &value, Mode mode);

    const QString &value() const { return m_value; }
    Mode mode() const { return m_mode; }
    const QString &lowered() const { return m_lowered; }

    // The typed value without surrounding quotes, leading "#" signs and trailing "/" signs; white
    // space and letter case stay. May be empty.
    static QString cleaned(const QString &raw);
    // A path rule when a known name is the name or lies below it (ignoring case), else a prefix
    // rule; the first deciding name ends the walk.
    static QHSearchTagRule resolve(const QString &name, const QStringList &knownNames);
    // Whether the rule accepts a tag of a note, ignoring case.
    bool matches(const QString &tagName) const;

    friend bool operator==(const QHSearchTagRule &a, const QHSearchTagRule &b)
    {
        return a.m_value == b.m_value && a.m_mode == b.m_mode;
    }

private:
    QString m_value;
    Mode m_mode;
    QString m_lowered;
};

// The quote characters cleaning strips from tag values: " ' “ ” ‘ ’ „ « ».
bool isSearchTagQuote(QChar c);

struct QHSearchTagToken {
    // The value behind "tag:" to the end of the word, whatever the caret.
    QHRange valueRange;
    // The value up to the caret without leading quotes and "#" signs: what completion filters by.
    QString filter;

    // The "tag:" word (any letter case) around the caret, when the caret stands in its value.
    static std::optional<QHSearchTagToken> at(qsizetype caret, const QString &text);
    // The text with the chosen name in place of the whole value, and the caret behind the name;
    // a final choice also leaves the caret behind a space (the one that follows, or one added).
    std::pair<QString, qsizetype> replacing(const QString &text, const QString &name, bool finished) const;

    friend bool operator==(const QHSearchTagToken &a, const QHSearchTagToken &b)
    {
        return a.valueRange.location == b.valueRange.location && a.valueRange.length == b.valueRange.length
            && a.filter == b.filter;
    }
};

namespace QHSearchQualifierPills {

inline const QString tagPill = QStringLiteral("tag:");
const QStringList &togglePills();

// Whether a word of the text is the pill's qualifier (ignoring case; "is:favorite" counts as
// "is:favourite").
bool contains(const QString &pill, const QString &text);
// The words of the text with the qualifier taken out when present, else with the pill added
// at the end; joined by single spaces.
QString toggling(const QString &pill, const QString &text);
// The text ending in a bare "tag:" word, and the caret behind it.
std::pair<QString, qsizetype> startingTag(const QString &text);

} // namespace QHSearchQualifierPills
