#pragma once
// A saved search: a search text the user named and kept, either plain text or a pattern with its
// three pattern options, and its JSON form, one object per file of the collection's ".searches"
// folder.

#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRegex.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

struct QHSavedSearch {
    // Stored as "regex" and "search".
    enum class Kind { regex, search };

    struct Options {
        bool caseInsensitive = false;
        // Anchors match at the start and end of every line.
        bool multiline = false;
        bool dotMatchesLineSeparators = false;

        // The QHRegex options of exactly the flags that are on.
        int nsOptions() const;
        friend bool operator==(const Options &, const Options &) = default;
    };

    QUuid id;
    QString name;
    // As the library was given it.
    QString pattern;
    Options options;
    Kind kind = Kind::regex;
    QDateTime createdDate;
    // When it was made or last renamed.
    QDateTime modifiedDate;

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(QStringView raw);

    // The pattern compiled with the options, whatever the kind; throws QHSavedSearchPatternError
    // with the engine's reason when it does not compile.
    QHRegex compiled() const;
    // A plain search needs text other than spaces and tabs; a pattern search needs a pattern
    // that compiles.
    bool isValid() const;

    // All seven keys; dates as whole-second UTC internet dates.
    QJsonObject toJson() const;
    // None when a key other than "kind" is missing or any value has the wrong type or form; a
    // missing or null "kind" reads as a pattern search. Unknown keys are ignored.
    static std::optional<QHSavedSearch> fromJson(const QJsonObject &object);
    // The file's bytes: indented, keys sorted.
    static QByteArray encode(const QHSavedSearch &search);
    static std::optional<QHSavedSearch> decode(const QByteArray &data);

    friend bool operator==(const QHSavedSearch &, const QHSavedSearch &) = default;
};

size_t qHash(const QHSavedSearch &search, size_t seed = 0);

class QHSavedSearchPatternError : public QHError {
public:
    explicit QHSavedSearchPatternError(QString reason)
        : m_reason(std::move(reason))
    {
    }
    QString errorDescription() const override { return m_reason; }

private:
    QString m_reason;
};
