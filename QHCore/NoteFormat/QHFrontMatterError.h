#pragma once
// A front matter that cannot be written without changing what it says: a property name that would
// start, end or merge entries of the block, or take the place of one of the note's own fields.

#include "QHPlatform/QHError.h"

#include <QString>

class QHFrontMatterError : public QHError {
public:
    enum class Case {
        unsafePropertyKey,
    };

    static QHFrontMatterError unsafePropertyKey(const QString &key)
    {
        return QHFrontMatterError(Case::unsafePropertyKey, key);
    }

    Case errorCase() const { return m_case; }
    QString key() const { return m_key; }

    QString errorDescription() const override;
    QString recoverySuggestion() const override;

private:
    QHFrontMatterError(Case errorCase, QString key)
        : m_case(errorCase)
        , m_key(std::move(key))
    {
    }

    Case m_case;
    QString m_key;
};
